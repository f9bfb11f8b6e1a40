/*
 * Lists the sound devices PortAudio offers plus one network stream device, matches them with the
 * configuration and opens those that have a path to carry. One opened device is the clock
 * reference, whose callback drives the engine and serves the other devices. Setup, closing and the
 * watch for ended streams share the device list and the registered sources and destinations, so a
 * stream has to be closed before the list or a buffer goes. Two configurations are kept: the one
 * in use, which may be repaired to suit this run, and the stored one that goes to disk. When no
 * sound card can be opened, the network device takes over as clock so that the engine keeps
 * running.
 */
#include "soundio/devices/soundmanager.h"

#include <QDir>
#include <algorithm>

#include "control/controlproxy.h"
#include "engine/engine.h"
#include "engine/enginemaster.h"
#include "engine/sidechain/enginenetworkstream.h"
#include "soundio/devices/portaudiobackend.h"
#include "soundio/devices/sounddevicenetwork.h"
#include "soundio/devices/sounddeviceportaudio.h"
#include "util/cmdlineargs.h"
#include "util/logger.h"
#include "util/sampleutil.h"
#include "util/versioninfo.h"

namespace {

const tarvo::Logger kLogger("SoundManager");

// Matches no PortAudio host API: getDeviceList answers it with an empty list, and checkConfig
// falls back to it before asking for defaults.
const QString kNoneAPI = QStringLiteral("None");
// Compared with the name PortAudio reports for the host API, so the spelling has to stay exactly
// the same.
const QString kJackAPI = QStringLiteral("JACK Audio Connection Kit");
const QString kSkeletonAPI = QStringLiteral("skeleton implementation");
const QString kConfigFileName = QStringLiteral("soundconfig.xml");

// The network stream carries the stereo master mix; it has no input.
constexpr int kNetworkOutputChannels = 2;
constexpr int kNetworkInputChannels = 0;

// An ended stream is noticed up to about this much later. The timer fires in the event loop, not
// in an audio callback.
constexpr int kDeviceWatchIntervalMs = 200;

} // namespace

// Opens no device; openAtStart does that once the players have registered. The device query comes
// before the configuration is read, because loading defaults and checking both consult this
// manager's lists.
SoundManager::SoundManager(
        UserSettingsPointer pConfig, EngineMaster* pMaster, PortAudioBackend* pBackend)
        : m_pMaster(pMaster),
          m_pConfig(pConfig),
          m_pBackend(pBackend ? pBackend : PortAudioBackend::system()),
          m_samplerates({44100, 48000, 96000}),
          m_jackSampleRate(0),
          m_config(this),
          m_storedConfig(this),
          m_pNetworkStream(QSharedPointer<EngineNetworkStream>::create(
                  kNetworkOutputChannels, kNetworkInputChannels)),
          m_underflowHappened(0),
          m_underflowUpdateCount(0),
          m_pMasterAudioLatencyOverloadCount(
                  std::make_unique<ControlProxy>("[Master]", "audio_latency_overload_count")),
          m_pMasterAudioLatencyOverload(
                  std::make_unique<ControlProxy>("[Master]", "audio_latency_overload")),
          m_paInitialized(false),
          m_pDeviceWatch(new QTimer(this)),
          m_paHoldsEndedStream(false) {
    // Only prepared here: setupDevices starts the watch and closeDevices stops it.
    m_pDeviceWatch->setInterval(kDeviceWatchIntervalMs);
    connect(m_pDeviceWatch, &QTimer::timeout, this, &SoundManager::slotCheckDevices);
    // The registration signals carry these by value.
    qRegisterMetaType<AudioOutput>("AudioOutput");
    qRegisterMetaType<AudioInput>("AudioInput");
    qRegisterMetaType<AudioSource*>("AudioSource*");
    qRegisterMetaType<AudioDestination*>("AudioDestination*");
    if (m_pConfig) {
        m_config.setConfigFile(
                QFileInfo(QDir(m_pConfig->getSettingsPath()).filePath(kConfigFileName)));
    }
    clearAndQueryDevices();
    m_configFromFile = m_config.readFromDisk();
    if (!m_configFromFile) {
        m_config.loadDefaults(this, SoundManagerConfig::ALL);
    }
    // Copied before checkConfig, which may replace an API that is absent today. The stored copy
    // keeps the user's choice, so a run without the usual card does not overwrite it.
    m_storedConfig = m_config;
    m_storedConfigSaved = m_configFromFile;
    // The deck count the file is taken to hold; saveStoredConfig writes when the stored
    // configuration differs from it.
    m_storedDeckCount = m_storedConfig.getDeckCount();
    checkConfig();
}

SoundManager::~SoundManager() {
    // Closing comes first, because pushInputBuffers reads the input routes from a running
    // callback.
    dropDevices();
    delete m_pInputRoutes;
    // A set published but not yet taken by the callback still belongs to the slot. The slot is
    // null if there is none, and deleting null does nothing.
    delete m_pPublishedInputRoutes.exchange(nullptr, std::memory_order_acquire);
}

// Leaves the device list empty and, where possible, PortAudio terminated, so that the next query
// enumerates afresh. No method here clears m_paHoldsEndedStream: once it is set, later queries
// work with the library as it was first initialised.
void SoundManager::dropDevices() {
    // Has to run before the list is cleared, since it walks that list, and before the test below,
    // since it may set m_paHoldsEndedStream.
    closeDevices();
    m_devices.clear();
    // This pointer would otherwise keep one device alive past the termination. From here on
    // getLastErrorMessage returns an empty string.
    m_pErrorDevice.clear();
    if (m_paInitialized && !m_paHoldsEndedStream) {
        m_pBackend->terminate();
        m_paInitialized = false;
    } else if (m_paInitialized) {
        // Terminating would close that stream, waiting for a callback that
        // never comes, and the JACK host API then aborts on deactivating a
        // client whose server went away. Initialising again only counts:
        // the host API keeps its dead client, so a server started again
        // cannot be reached from this process.
        kLogger.warning() << "PortAudio holds a stream that ended by itself: it stays initialised";
    }
}

// With both flags set neither one-sided test applies, so a device that only plays or only records
// stays in the list; findMissingParts relies on that.
QList<SoundDevicePointer> SoundManager::getDeviceList(
        const QString& filterAPI, bool bOutputDevices, bool bInputDevices) const {
    QList<SoundDevicePointer> filtered;
    if (filterAPI == kNoneAPI) {
        return filtered;
    }
    for (const SoundDevicePointer& pDevice : m_devices) {
        if (pDevice->getHostAPI() != filterAPI) {
            continue;
        }
        if ((bOutputDevices && !bInputDevices && pDevice->getNumOutputChannels() < 0) ||
                (bInputDevices && !bOutputDevices && pDevice->getNumInputChannels() < 0) ||
                (pDevice->getNumOutputChannels() < 0 && pDevice->getNumInputChannels() < 0)) {
            continue;
        }
        filtered.append(pDevice);
    }
    return filtered;
}

QList<QString> SoundManager::getHostAPIList() const {
    QList<QString> apiList;
    // Without an initialised library the count is taken as zero, so the list comes out empty and
    // PortAudio is not asked.
    const PaHostApiIndex count = m_paInitialized ? m_pBackend->getHostApiCount() : 0;
    for (PaHostApiIndex i = 0; i < count; ++i) {
        const PaHostApiInfo* pApi = m_pBackend->getHostApiInfo(i);
        if (pApi && QString::fromUtf8(pApi->name) != kSkeletonAPI) {
            apiList.append(QString::fromUtf8(pApi->name));
        }
    }
    return apiList;
}

// A JACK client cannot choose its rate, the server sets it, so that API offers exactly one. The
// value comes from the last device query that found a JACK device and is 0 before that.
QList<unsigned int> SoundManager::getSampleRates(const QString& api) const {
    if (api == kJackAPI) {
        return {m_jackSampleRate};
    }
    return m_samplerates;
}

SoundManagerConfig SoundManager::getConfig() const {
    return m_config;
}

// Returns the result of opening the requested devices, even if the fallback clock then starts in
// their place: the caller learns that the choice failed while the engine is running. A
// configuration with nothing to open gives OK and still ends on the fallback clock.
SoundDeviceError SoundManager::setConfig(const SoundManagerConfig& config) {
    // Both the old and the new API count, and the old one must be read before m_config is replaced
    // below.
    const bool onJack = m_config.getAPI() == kJackAPI || config.getAPI() == kJackAPI;
    closeDevices();
    if (onJack) {
        // PortAudio's JACK host numbers a stream's ports on from those of
        // the streams before it: opened afresh, the client and its ports
        // keep their names, and connections made by name hold.
        clearAndQueryDevices();
    }
    const QFileInfo configFile = m_config.getConfigFile();
    m_config = config;
    // The file and the device lists stay this sound manager's.
    m_config.setConfigFile(configFile);
    m_config.setSoundManager(this);
    checkConfig();
    // What the user applied is theirs, repaired or not.
    m_storedConfig = m_config;
    // A failed write does not undo an earlier success: if a file was read or written before,
    // saveStoredConfig goes on trying to update it.
    m_configFromFile = writeStoredConfig() || m_configFromFile;
    m_startProblem = StartProblem::None;
    m_startProblemSubject.clear();
    const SoundDeviceError err = setupDevices();
    if (err != SOUNDDEVICE_ERROR_OK || !m_pClkRefDevice) {
        // The decks go on, unheard.
        if (openFallbackClock() != SOUNDDEVICE_ERROR_OK) {
            kLogger.warning() << "The network clock does not start either";
        }
    }
    return err;
}

// The remembered deck count moves on only after a successful write. After a failure
// m_storedConfigSaved stays false, so the next saveStoredConfig tries again even if the count is
// unchanged.
bool SoundManager::writeStoredConfig() {
    m_storedConfigSaved = m_storedConfig.writeToDisk();
    if (m_storedConfigSaved) {
        m_storedDeckCount = m_storedConfig.getDeckCount();
    } else {
        kLogger.warning() << "Cannot write" << m_storedConfig.getConfigFile().absoluteFilePath();
    }
    return m_storedConfigSaved;
}

// Returns true without touching the disk when the file is up to date. With 2 decks on file and 4
// in the stored configuration it writes; called again afterwards, it does not.
bool SoundManager::saveStoredConfig() {
    if (!m_configFromFile) {
        return false;
    }
    if (m_storedConfigSaved && m_storedConfig.getDeckCount() == m_storedDeckCount) {
        return true;
    }
    return writeStoredConfig();
}

// Repairs m_config alone, and leaves it to the caller to decide whether the result is stored. The
// API comes first, because the sample rates on offer depend on it: a JACK server offers a single
// one.
void SoundManager::checkConfig() {
    if (!m_config.checkAPI()) {
        m_config.setAPI(kNoneAPI);
        m_config.loadDefaults(this, SoundManagerConfig::API | SoundManagerConfig::DEVICES);
    }
    if (!m_config.checkSampleRate(*this)) {
        m_config.setSampleRate(48000);
        m_config.loadDefaults(this, SoundManagerConfig::OTHER);
    }
    m_config.setCorrectDeckCount(m_config.getDeckCount());
}

// Puts the count into both configurations, so the stored one follows the players without taking
// over repairs made for this run. False means that a write was tried and failed; true also covers
// a write that was put off.
bool SoundManager::setConfiguredDeckCount(int count) {
    m_config.setCorrectDeckCount(count);
    checkConfig();
    m_storedConfig.setCorrectDeckCount(count);
    // The players grow one deck at a time before the devices open: the
    // count they end with is written then, a later change at once.
    if (!m_configFromFile || !m_openedAtStart) {
        return true;
    }
    return saveStoredConfig();
}

// The network device is appended even if PortAudio failed to start, so the list is not left empty
// and openFallbackClock has a device to use.
void SoundManager::clearAndQueryDevices() {
    dropDevices();
    queryDevicesPortaudio();
    m_devices.append(SoundDevicePointer(new SoundDeviceNetwork(m_pConfig, this, m_pNetworkStream)));
    emit devicesUpdated();
}

void SoundManager::queryDevicesPortaudio() {
    PaError err = paNoError;
    // PortAudio counts its initialisations and wants a terminate for each, so a library that was
    // left initialised must not be initialised again here.
    if (!m_paInitialized) {
        err = m_pBackend->initialize();
        if (err != paNoError) {
            kLogger.debug() << "Error:" << m_pBackend->getErrorText(err);
            return;
        }
        m_paInitialized = true;
    }
    const PaDeviceIndex deviceCount = m_pBackend->getDeviceCount();
    // PortAudio returns a negative error code here when it cannot count the devices.
    if (deviceCount < 0) {
        kLogger.debug() << "ERROR: Pa_CountDevices returned" << deviceCount;
        return;
    }

    // A host API's index holds only for this initialisation, while its type id is fixed by
    // PortAudio. The devices get the map to translate one into the other.
    QHash<PaHostApiIndex, PaHostApiTypeId> paApiIndexToTypeId;
    for (PaHostApiIndex i = 0; i < m_pBackend->getHostApiCount(); ++i) {
        const PaHostApiInfo* pApi = m_pBackend->getHostApiInfo(i);
        if (pApi && QString::fromUtf8(pApi->name) != kSkeletonAPI) {
            paApiIndexToTypeId.insert(i, pApi->type);
        }
    }

    for (PaDeviceIndex i = 0; i < deviceCount; ++i) {
        const PaDeviceInfo* pDeviceInfo = m_pBackend->getDeviceInfo(i);
        if (!pDeviceInfo) {
            continue;
        }
        const auto pDevice = SoundDevicePointer(new SoundDevicePortAudio(
                m_pConfig, this, pDeviceInfo, static_cast<unsigned int>(i),
                paApiIndexToTypeId, m_pBackend));
        m_devices.append(pDevice);
        // JACK devices share the server's rate, so it does not matter which of them is the last to
        // set it.
        if (pDevice->getHostAPI() == kJackAPI) {
            m_jackSampleRate = static_cast<unsigned int>(pDeviceInfo->defaultSampleRate);
        }
    }
}

// Also the way back from a half-finished setup: paths are undone on devices that never opened, as
// setupDevices connects them before it opens anything. The device list itself stays as it is, so
// callers may hold a reference into it.
void SoundManager::closeDevices() {
    m_fallbackClock = false;
    m_pDeviceWatch->stop();
    // Every stream is closed before any path is taken apart in the next loop. The clock
    // reference's callback reads and writes the other devices too, so their buffers stay in use
    // until it has stopped.
    for (const SoundDevicePointer& pDevice : qAsConst(m_devices)) {
        if (pDevice->isOpen()) {
            pDevice->close();
            // Asked after close, which is where a stream that ended by itself is given up.
            // dropDevices needs the answer later, when it decides whether to terminate.
            const auto* pPortAudio = dynamic_cast<const SoundDevicePortAudio*>(pDevice.data());
            if (pPortAudio && pPortAudio->abandonedStream()) {
                m_paHoldsEndedStream = true;
            }
        }
    }
    m_pClkRefDevice.clear();

    for (const SoundDevicePointer& pDevice : qAsConst(m_devices)) {
        for (const AudioInputBuffer& in : pDevice->inputs()) {
            const QList<AudioDestination*> destinations = m_registeredDestinations.values(in);
            for (AudioDestination* pDestination : destinations) {
                pDestination->onInputUnconfigured(in);
            }
            // Once per path, as it was connected: two destinations of one
            // microphone must not take two microphones off the count.
            if (m_pMaster && !destinations.isEmpty()) {
                m_pMaster->onInputDisconnected(in);
            }
        }
        for (const AudioOutputBuffer& out : pDevice->outputs()) {
            AudioSource* pSource = m_registeredSources.value(out, nullptr);
            if (pSource) {
                pSource->onOutputDisconnected(out);
            }
        }
        pDevice->clearInputs();
        pDevice->clearOutputs();
    }
    // Last, because the devices' input lists pointed into these buffers until they were cleared
    // above.
    freeInputBuffers();
}

void SoundManager::freeInputBuffers() {
    for (CSAMPLE* pBuffer : qAsConst(m_inputBuffers)) {
        SampleUtil::free(pBuffer);
    }
    m_inputBuffers.clear();
}

// Works in two passes: first it connects the paths of each device that matches the configuration,
// then it opens those devices. OK does not mean that something plays: with nothing to open,
// m_pClkRefDevice stays null, which is why callers test both.
SoundDeviceError SoundManager::setupDevices() {
    closeDevices();
    const unsigned int framesPerBuffer = m_config.getFramesPerBuffer();
    const QMultiHash<SoundDeviceId, AudioOutput> outputs = m_config.getOutputs();
    const QMultiHash<SoundDeviceId, AudioInput> inputs = m_config.getInputs();

    bool haveSoundCardOutput = false;
    SoundDevicePointer pNetworkDevice;
    QList<SoundDevicePointer> toOpen;
    for (const SoundDevicePointer& pDevice : qAsConst(m_devices)) {
        const SoundDeviceId id = pDevice->getDeviceId();
        const bool isNetwork = pDevice->getHostAPI() == QLatin1String("Network stream");
        // The network device is considered under whichever API is configured; sound cards have to
        // belong to that API.
        if (!isNetwork && pDevice->getHostAPI() != m_config.getAPI()) {
            continue;
        }
        for (const AudioInput& in : inputs.values(id)) {
            const QList<AudioDestination*> destinations = m_registeredDestinations.values(in);
            // A configured path that nobody has registered for is passed over, and a device left
            // with no path at all is not opened.
            if (destinations.isEmpty()) {
                continue;
            }
            // One buffer for each input path, shared by all its destinations. It is cleared so
            // that silence is heard if it is read before the device has filled it.
            CSAMPLE* pBuffer = SampleUtil::alloc(MAX_BUFFER_LEN);
            SampleUtil::clear(pBuffer, MAX_BUFFER_LEN);
            m_inputBuffers.append(pBuffer);
            pDevice->addInput(AudioInputBuffer(in, pBuffer));
            for (AudioDestination* pDestination : destinations) {
                pDestination->onInputConfigured(in);
            }
            if (m_pMaster) {
                m_pMaster->onInputConnected(in);
            }
        }
        for (const AudioOutput& out : outputs.values(id)) {
            AudioSource* pSource = m_registeredSources.value(out, nullptr);
            if (!pSource) {
                continue;
            }
            pDevice->addOutput(AudioOutputBuffer(out, pSource->buffer(out)));
            pSource->onOutputConnected(out);
        }
        if (pDevice->outputs().isEmpty() && pDevice->inputs().isEmpty()) {
            continue;
        }
        pDevice->setSampleRate(m_config.getSampleRate());
        pDevice->setFramesPerBuffer(static_cast<int>(framesPerBuffer));
        if (isNetwork) {
            pNetworkDevice = pDevice;
        } else if (!pDevice->outputs().isEmpty()) {
            haveSoundCardOutput = true;
        }
        toOpen.append(pDevice);
    }

    // The first sound card with outputs drives the engine; without one, or
    // when forced, the network device's clock does.
    SoundDevicePointer pClkRef;
    // With a network output and a card that only records, the network drives. If the network
    // device has no path it is not a candidate, even when its clock is forced, and the card is
    // used.
    if (pNetworkDevice && (m_config.getForceNetworkClock() || !haveSoundCardOutput)) {
        pClkRef = pNetworkDevice;
    } else {
        for (const SoundDevicePointer& pDevice : qAsConst(toOpen)) {
            if (pDevice != pNetworkDevice && !pDevice->outputs().isEmpty()) {
                pClkRef = pDevice;
                break;
            }
        }
    }
    // Reached when only recording cards are to be opened, for example a microphone and no output:
    // the first of them then drives the engine.
    if (!pClkRef && !toOpen.isEmpty()) {
        pClkRef = toOpen.first();
    }

    // The others first: once the clock reference runs, their FIFOs are in
    // use.
    const int syncBuffers = static_cast<int>(m_config.getSyncBuffers());
    for (const SoundDevicePointer& pDevice : qAsConst(toOpen)) {
        if (pDevice == pClkRef) {
            continue;
        }
        if (pDevice->open(false, syncBuffers) != SOUNDDEVICE_ERROR_OK) {
            // Set before closing, which leaves it alone, so that getLastErrorMessage can still ask
            // the device for its reason.
            m_pErrorDevice = pDevice;
            closeDevices();
            return SOUNDDEVICE_ERROR_ERR;
        }
    }
    if (pClkRef) {
        if (pClkRef->open(true, syncBuffers) != SOUNDDEVICE_ERROR_OK) {
            m_pErrorDevice = pClkRef;
            closeDevices();
            return SOUNDDEVICE_ERROR_ERR;
        }
        m_pClkRefDevice = pClkRef;
    }
    m_pDeviceWatch->start();
    emit devicesSetup();
    return SOUNDDEVICE_ERROR_OK;
}

// Makes a configuration without opening or storing anything. JACK is chosen only if it also lists
// an output device, and its defaults are then used as they are; otherwise the master goes to the
// default output device of the default API.
SoundManagerConfig SoundManager::firstStartConfig() const {
    SoundManagerConfig config(this);
    config.setConfigFile(m_config.getConfigFile());
    config.loadDefaults(this, SoundManagerConfig::ALL);
    if (getHostAPIList().contains(kJackAPI) && !getDeviceList(kJackAPI, true, false).isEmpty()) {
        config.setAPI(kJackAPI);
        config.loadDefaults(this, SoundManagerConfig::DEVICES | SoundManagerConfig::OTHER);
        return config;
    }
    // The API's own default output device in place of its first one.
    PaDeviceIndex defaultIndex = paNoDevice;
    const PaHostApiIndex apiCount = m_paInitialized ? m_pBackend->getHostApiCount() : 0;
    for (PaHostApiIndex i = 0; i < apiCount; ++i) {
        const PaHostApiInfo* pApi = m_pBackend->getHostApiInfo(i);
        if (pApi && QString::fromUtf8(pApi->name) == config.getAPI()) {
            defaultIndex = pApi->defaultOutputDevice;
        }
    }
    for (const SoundDevicePointer& pDevice : getDeviceList(config.getAPI(), true, false)) {
        if (pDevice->getDeviceId().portAudioIndex != defaultIndex ||
                pDevice->getNumOutputChannels() < 2) {
            continue;
        }
        // Replaces the outputs the defaults chose. The master takes two channels, hence the test
        // above.
        config.clearOutputs();
        config.addOutput(pDevice->getDeviceId(), AudioOutput(AudioPath::MASTER, 0, 2, 0));
        const unsigned int rate = pDevice->getDefaultSampleRate();
        // A default rate of 44100 is taken over; one of 192000 is not in the list, so the rate
        // from the defaults stays.
        if (getSampleRates(config.getAPI()).contains(rate)) {
            config.setSampleRate(rate);
        }
        break;
    }
    return config;
}

// Opens the devices once the players have set their deck count. Anything but OK means that no
// configured sound card is playing; the reason is kept for startProblemText and the fallback clock
// is tried.
SoundDeviceError SoundManager::openAtStart() {
    if (!m_configFromFile) {
        // Kept aside because firstStartConfig returns a new configuration that knows nothing of
        // the decks already made.
        const int deckCount = m_config.getDeckCount();
        m_config = firstStartConfig();
        m_config.setCorrectDeckCount(deckCount);
        checkConfig();
        m_storedConfig = m_config;
        m_configFromFile = writeStoredConfig();
        kLogger.info() << "First start on the sound API" << m_config.getAPI();
    } else {
        // The deck count the players ended with.
        saveStoredConfig();
    }
    m_openedAtStart = true;
    // Before the setup, so that a missing API or device keeps its place as the reason. OpenFailed
    // and NothingConfigured are set only if nothing was found here.
    findMissingParts();
    bool hasSoundCard = false;
    const QSet<SoundDeviceId> configured = m_config.getDevices();
    for (const SoundDeviceId& id : configured) {
        if (id.name != QLatin1String("Network stream")) {
            hasSoundCard = true;
        }
    }
    SoundDeviceError err = setupDevices();
    if (err != SOUNDDEVICE_ERROR_OK && m_startProblem == StartProblem::None) {
        m_startProblem = StartProblem::OpenFailed;
        m_startProblemSubject =
                m_pErrorDevice ? m_pErrorDevice->getDisplayName() : QString();
    }
    // A clock reference alone is not enough: with only the network stream configured, setup
    // succeeds and the network drives, yet there is no card to hear. That case goes on as
    // NothingConfigured.
    if (err == SOUNDDEVICE_ERROR_OK && m_pClkRefDevice && hasSoundCard) {
        return err;
    }
    if (err == SOUNDDEVICE_ERROR_OK) {
        // Nothing the engine could play on was configured.
        err = SOUNDDEVICE_ERROR_ERR;
        if (m_startProblem == StartProblem::None) {
            m_startProblem = StartProblem::NothingConfigured;
        }
    }
    if (openFallbackClock() != SOUNDDEVICE_ERROR_OK) {
        kLogger.warning() << "The network clock does not start either";
    }
    return err;
}

// Looks at the stored configuration, since m_config may have been repaired already and would show
// nothing missing. Stops at the first missing part; with several, which one is reported depends on
// the order of the set.
void SoundManager::findMissingParts() {
    m_startProblem = StartProblem::None;
    m_startProblemSubject.clear();
    if (!m_storedConfig.checkAPI()) {
        m_startProblem = StartProblem::ApiMissing;
        m_startProblemSubject = m_storedConfig.getAPI();
        kLogger.warning() << "The sound API" << m_storedConfig.getAPI()
                          << "is not there: this run plays on" << m_config.getAPI()
                          << "and the stored configuration stays";
        return;
    }
    const QList<SoundDevicePointer> listed = getDeviceList(m_storedConfig.getAPI(), true, true);
    const QSet<SoundDeviceId> configured = m_storedConfig.getDevices();
    for (const SoundDeviceId& id : configured) {
        if (id.name == QLatin1String("Network stream")) {
            continue;
        }
        const bool found = std::any_of(listed.begin(), listed.end(),
                [&id](const SoundDevicePointer& pDevice) { return pDevice->getDeviceId() == id; });
        if (!found) {
            m_startProblem = StartProblem::DeviceMissing;
            m_startProblemSubject = id.alsaHwDevice.isEmpty()
                    ? id.name
                    : QStringLiteral("%1 (%2)").arg(id.name, id.alsaHwDevice);
            kLogger.warning() << "The sound device" << id << "is not there";
            return;
        }
    }
}

// The OpenFailed text is put together at the time of the call from the failed device's own error,
// so it has to be fetched before dropDevices forgets that device.
QString SoundManager::startProblemText() const {
    switch (m_startProblem) {
    case StartProblem::None:
        return QString();
    case StartProblem::ApiMissing:
        if (m_startProblemSubject == kJackAPI) {
            return tr("The JACK server is not running.");
        }
        return tr("The sound API \"%1\" of the sound configuration is not available.")
                .arg(m_startProblemSubject);
    case StartProblem::DeviceMissing:
        return tr("The sound device \"%1\" named in the sound configuration is missing.")
                .arg(m_startProblemSubject);
    case StartProblem::OpenFailed: {
        const QString error = getLastErrorMessage();
        if (m_startProblemSubject.isEmpty()) {
            return error;
        }
        return tr("The sound device \"%1\" did not open: %2")
                .arg(m_startProblemSubject,
                        error.isEmpty() ? tr("no reason was given") : error);
    }
    case StartProblem::NothingConfigured:
        return tr("No sound output device is configured.");
    }
    return QString();
}

// Runs the engine from the network device with the master path alone, at the configured rate and
// buffer size. It fails if no source is registered for the master. The device watch stays stopped,
// as no PortAudio stream is open.
SoundDeviceError SoundManager::openFallbackClock() {
    closeDevices();
    SoundDevicePointer pNetwork;
    for (const SoundDevicePointer& pDevice : qAsConst(m_devices)) {
        if (pDevice->getHostAPI() == QLatin1String("Network stream")) {
            pNetwork = pDevice;
        }
    }
    const AudioOutput master(AudioPath::MASTER, 0, 2, 0);
    AudioSource* pSource = m_registeredSources.value(master, nullptr);
    if (!pNetwork || !pSource) {
        return SOUNDDEVICE_ERROR_ERR;
    }
    pNetwork->addOutput(AudioOutputBuffer(master, pSource->buffer(master)));
    pSource->onOutputConnected(master);
    pNetwork->setSampleRate(m_config.getSampleRate());
    pNetwork->setFramesPerBuffer(static_cast<int>(m_config.getFramesPerBuffer()));
    if (pNetwork->open(true, static_cast<int>(m_config.getSyncBuffers())) !=
            SOUNDDEVICE_ERROR_OK) {
        // Undoes the connection just made, so that the source is told it is disconnected again.
        closeDevices();
        return SOUNDDEVICE_ERROR_ERR;
    }
    m_pClkRefDevice = pNetwork;
    // Set only now, because closeDevices at the top resets it.
    m_fallbackClock = true;
    kLogger.warning() << "No sound device is open: the engine runs on the network clock";
    emit devicesSetup();
    return SOUNDDEVICE_ERROR_OK;
}

// Handles the first ended stream it finds and returns, since that closes all the others as well.
// The reference pDevice stays valid throughout: neither closing nor the fallback changes the list.
void SoundManager::slotCheckDevices() {
    for (const SoundDevicePointer& pDevice : qAsConst(m_devices)) {
        auto* pPortAudio = dynamic_cast<SoundDevicePortAudio*>(pDevice.data());
        if (!pPortAudio || !pPortAudio->checkEnded()) {
            continue;
        }
        m_pErrorDevice = pDevice;
        kLogger.warning() << pDevice->getError();
        // Stops the watch: one report until the next setup.
        closeDevices();
        // Positions, loops and a recording's timeline go on.
        if (openFallbackClock() != SOUNDDEVICE_ERROR_OK) {
            kLogger.warning() << "The network clock does not start either";
        }
        const QString lost = pDevice->getHostAPI() == kJackAPI
                ? tr("The JACK server stopped: the sound device \"%1\" is lost.")
                          .arg(pDevice->getDisplayName())
                : tr("The sound device \"%1\" stopped: its sound server or card went away.")
                          .arg(pDevice->getDisplayName());
        const QString todo = needsRestartToReopen()
                ? tr("Start the sound server again (or reconnect the card) and restart %1 "
                     "to hear it, or choose another device in the sound hardware "
                     "preferences.")
                          .arg(VersionInfo::applicationName())
                : tr("Choose a device in the sound hardware preferences.");
        // Emitted last, with the fallback clock already tried, because a directly connected slot
        // may call back into this manager.
        emit deviceError(tr("%1\nTracks go on playing, but nothing is heard. %2").arg(lost, todo));
        return;
    }
}

QString SoundManager::getLastErrorMessage() const {
    return m_pErrorDevice ? m_pErrorDevice->getError() : QString();
}

// Only records the source. It is given to a device by the next setupDevices or openFallbackClock.
void SoundManager::registerOutput(const AudioOutput& output, AudioSource* pSource) {
    if (m_registeredSources.contains(output)) {
        kLogger.debug() << "WARNING: AudioOutput already registered!";
    }
    m_registeredSources.insert(output, pSource);
    emit outputRegistered(output, pSource);
}

// Several destinations may share one input, and each receives its samples. A callback already
// running picks up the new one through the published routes, but the device and its path are set
// up only by the next setupDevices.
void SoundManager::registerInput(const AudioInput& input, AudioDestination* pDestination) {
    if (m_registeredDestinations.contains(input)) {
        kLogger.debug() << "WARNING: AudioInput already registered!";
    }
    m_registeredDestinations.insert(input, pDestination);
    publishInputRoutes();
    emit inputRegistered(input, pDestination);
}

// Hands the callback a complete copy of the routes without a lock. The slot holds at most one set:
// if two inputs are registered before the callback looks, the first set is deleted here and the
// second, which holds both, is taken.
void SoundManager::publishInputRoutes() {
    // Sets the callback has finished with are freed on this side, because freeing memory could
    // hold up the audio thread.
    m_retiredInputRoutes.freeAll();
    auto* pRoutes = new InputRoutes;
    pRoutes->destinations = m_registeredDestinations;
    // Its own nodes: the next registration must not share them.
    pRoutes->destinations.detach();
    // One the callback has not taken yet is not in use.
    delete m_pPublishedInputRoutes.exchange(pRoutes, std::memory_order_acq_rel);
}

void SoundManager::onDeviceOutputCallback(SINT iFramesPerBuffer) {
    if (m_pMaster) {
        // The engine counts samples of a stereo buffer, so 1024 frames become 2048.
        m_pMaster->process(iFramesPerBuffer * 2);
    }
}

// Runs in the callback. Exchanging the slot for null takes ownership of the newest set, so
// publishInputRoutes can no longer delete it; the set used until now is retired, not deleted.
// Before the first registration there are no routes and the samples go nowhere.
void SoundManager::pushInputBuffers(const QList<AudioInputBuffer>& inputs, SINT iFramesPerBuffer) {
    InputRoutes* pNewest = m_pPublishedInputRoutes.exchange(nullptr, std::memory_order_acq_rel);
    if (pNewest) {
        if (m_pInputRoutes) {
            m_retiredInputRoutes.retire(m_pInputRoutes);
        }
        m_pInputRoutes = pNewest;
    }
    if (!m_pInputRoutes) {
        return;
    }
    const QMultiHash<AudioInput, AudioDestination*>& destinations = m_pInputRoutes->destinations;
    for (const AudioInputBuffer& in : inputs) {
        // Equal keys are adjacent in the hash: no list is made.
        for (auto it = destinations.constFind(in);
                it != destinations.constEnd() && it.key() == in;
                ++it) {
            it.value()->receiveBuffer(in, in.getBuffer(), static_cast<unsigned int>(iFramesPerBuffer));
        }
    }
}

// Goes through every device, open or not. As the list is walked from a callback, it may change
// only while no stream runs; dropDevices closes first for that reason.
void SoundManager::readProcess() {
    for (const SoundDevicePointer& pDevice : qAsConst(m_devices)) {
        pDevice->readProcess();
    }
}

void SoundManager::writeProcess() {
    for (const SoundDevicePointer& pDevice : qAsConst(m_devices)) {
        pDevice->writeProcess();
    }
}

// Can be called from any callback. Several underflows before the next check merge into one, as
// only a flag is set.
void SoundManager::underflowHappened(int code) {
    m_underflowHappened.store(1, std::memory_order_relaxed);
    if (CommandLineArgs::instance().getDeveloper()) {
        kLogger.warning() << "underflowHappened code:" << code;
    }
}

// Meant to run once per buffer. After an underflow the overload control stays at 1 for about half
// a second, counted in buffers. The flag is not read meanwhile, so underflows in that time are
// counted once, when the hold ends.
void SoundManager::processUnderflowHappened() {
    if (m_underflowUpdateCount > 0) {
        --m_underflowUpdateCount;
        return;
    }
    if (m_underflowHappened.load(std::memory_order_relaxed)) {
        m_pMasterAudioLatencyOverload->set(1.0);
        m_pMasterAudioLatencyOverloadCount->set(m_pMasterAudioLatencyOverloadCount->get() + 1);
        // 500 ms in buffers, rounded down: 48000 * 500 / 1024 / 1000 gives 23. Multiplying first
        // keeps the integer divisions from losing more.
        m_underflowUpdateCount = static_cast<int>(m_config.getSampleRate() * 500 /
                m_config.getFramesPerBuffer() / 1000);
        m_underflowHappened.store(0, std::memory_order_relaxed);
    } else if (m_pMasterAudioLatencyOverload->get() != 0.0) {
        // Written only when it changes: a set costs more than a read.
        m_pMasterAudioLatencyOverload->set(0.0);
    }
}
