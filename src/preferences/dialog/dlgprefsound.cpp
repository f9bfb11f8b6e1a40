/*
 * Edits a working copy of the sound setup, m_config, and hands it to the sound manager on Apply.
 * The boxes for the devices' setup write into the copy through their slots, while the rows of the
 * single outputs and inputs are reached by signals: loadPaths shows a setup in them and writePaths
 * collects it again. loadSettings() fills the page from a setup, with m_loading set while the
 * boxes change so that this does not count as editing. The delays, the mix, mono and microphone
 * choices bypass the copy and go straight to controls.
 */
#include "preferences/dialog/dlgprefsound.h"

#include <QMessageBox>
#include <QSignalBlocker>

#include "control/controlobject.h"
#include "control/controlproxy.h"
#include "engine/engine.h"
#include "preferences/dialog/dlgprefsounditem.h"
#include "soundio/sounddevice.h"
#include "soundio/devices/soundmanager.h"
#include "util/logger.h"
#include "util/scopedwaitcursor.h"
#include "util/versioninfo.h"

namespace {

const tarvo::Logger kLogger("DlgPrefSound");
const char kMasterGroup[] = "[Master]";
const QString kNoneAPI = QStringLiteral("None");
const QString kJackAPI = QStringLiteral("JACK Audio Connection Kit");
// Names both the stored setting and the live control; slotApply() writes the two together.
const ConfigKey kKeylockEngineKey(kMasterGroup, "keylock_engine");

// The master's talkover-mix numbers ("[Master]" "talkover_mix").
constexpr int kMicMonitorMain = 0;
constexpr int kMicMonitorDirect = 1;
constexpr int kMicMonitorMainAndBooth = 2;

const QString kWarningPrefix = QStringLiteral(
        "<html><img src=':/images/preferences/ic_preferences_warning.png' "
        "width='20' height='20'></html> ");
const QString kWarningSeparator = QStringLiteral("<br/>");

// The entry of the box whose data is the value, else the first.
int entryOrFirst(const QComboBox* pBox, int value) {
    // findData() gives -1 for a value that no entry holds, and as a current index that would leave
    // the box blank.
    const int index = pBox->findData(value);
    return index >= 0 ? index : 0;
}

} // namespace

DlgPrefSound::DlgPrefSound(
        QWidget* pParent, SoundManager* pSoundManager, UserSettingsPointer pConfig)
        : DlgPreferencePage(pParent),
          m_pSoundManager(pSoundManager),
          m_pConfig(pConfig),
          m_config(pSoundManager) {
    setupUi(this);

    apiComboBox->addItem(tr("None"), kNoneAPI);
    connect(apiComboBox,
            QOverload<int>::of(&QComboBox::currentIndexChanged),
            this,
            &DlgPrefSound::apiChanged);
    connect(apiComboBox,
            QOverload<int>::of(&QComboBox::currentIndexChanged),
            this,
            &DlgPrefSound::settingChanged);

    for (unsigned int rate : m_pSoundManager->getSampleRates(QString())) {
        // The buffer lengths are computed by dividing by the rate, so a rate of 0 gets no entry.
        if (rate > 0) {
            sampleRateComboBox->addItem(tr("%1 Hz").arg(rate), rate);
        }
    }
    connect(sampleRateComboBox,
            QOverload<int>::of(&QComboBox::currentIndexChanged),
            this,
            &DlgPrefSound::sampleRateChanged);
    // Qt calls slots in the order of their connection, so m_config already has the new rate when
    // the buffer list is rebuilt.
    connect(sampleRateComboBox,
            QOverload<int>::of(&QComboBox::currentIndexChanged),
            this,
            &DlgPrefSound::updateAudioBufferSizes);
    connect(audioBufferComboBox,
            QOverload<int>::of(&QComboBox::currentIndexChanged),
            this,
            &DlgPrefSound::audioBufferChanged);

    // The sync box lists 2, 0 and 1 sync buffers.
    deviceSyncComboBox->addItem(tr("Default (long delay)"));
    deviceSyncComboBox->addItem(tr("Experimental (no delay)"));
    deviceSyncComboBox->addItem(tr("Disabled (short delay)"));
    // Chosen before the connection below, so that building the box does not write a sync choice
    // into m_config.
    deviceSyncComboBox->setCurrentIndex(2);
    connect(deviceSyncComboBox,
            QOverload<int>::of(&QComboBox::currentIndexChanged),
            this,
            &DlgPrefSound::syncBuffersChanged);

    // The order is fixed by engineClockChanged() and loadSettings(), which take index 0 as the
    // sound card and 1 as the network clock.
    engineClockComboBox->addItem(tr("Soundcard Clock"));
    engineClockComboBox->addItem(tr("Network Clock"));
    connect(engineClockComboBox,
            QOverload<int>::of(&QComboBox::currentIndexChanged),
            this,
            &DlgPrefSound::engineClockChanged);

    // The index of an entry is the number that slotApply() stores and sets as the engine, so
    // reordering the entries would change the meaning of stored settings.
    keylockComboBox->addItem(tr("Soundtouch (faster)"));
    keylockComboBox->addItem(tr("Rubberband (better)"));

    for (QComboBox* pBox : {deviceSyncComboBox, engineClockComboBox, keylockComboBox}) {
        connect(pBox,
                QOverload<int>::of(&QComboBox::currentIndexChanged),
                this,
                &DlgPrefSound::settingChanged);
    }

    // The slots use these proxies without a null check. They must exist before a change of a box
    // can reach checkLatencyCompensation() or showJackBuffer().
    m_pMasterDelay = std::make_unique<ControlProxy>(kMasterGroup, "delay");
    m_pHeadDelay = std::make_unique<ControlProxy>(kMasterGroup, "headDelay");
    m_pBoothDelay = std::make_unique<ControlProxy>(kMasterGroup, "boothDelay");
    m_pLatencyCompensation =
            std::make_unique<ControlProxy>(kMasterGroup, "microphoneLatencyCompensation");
    m_pMasterEnabled = std::make_unique<ControlProxy>(kMasterGroup, "enabled");
    m_pMasterMonoMixdown = std::make_unique<ControlProxy>(kMasterGroup, "mono_mixdown");
    m_pMicMonitorMode = std::make_unique<ControlProxy>(kMasterGroup, "talkover_mix");
    m_pMasterLatency = std::make_unique<ControlProxy>(kMasterGroup, "latency");
    m_pUnderflowCount = std::make_unique<ControlProxy>(kMasterGroup, "audio_latency_overload_count");

    masterMixComboBox->addItem(tr("Off"));
    masterMixComboBox->addItem(tr("On"));
    masterOutputModeComboBox->addItem(tr("Stereo"));
    masterOutputModeComboBox->addItem(tr("Mono"));
    micMonitorModeComboBox->addItem(tr("Main output only"),
            kMicMonitorMain);
    micMonitorModeComboBox->addItem(tr("Main and booth outputs"),
            kMicMonitorMainAndBooth);
    micMonitorModeComboBox->addItem(tr("Direct monitor (recording and broadcasting only)"),
            kMicMonitorDirect);
    latencyCompensationWarningLabel->hide();

    // The controls first show in their editors; only then do the editors
    // write back.
    masterEnabledChanged(m_pMasterEnabled->get());
    masterMonoMixdownChanged(m_pMasterMonoMixdown->get());
    micMonitorModeComboBox->setCurrentIndex(
            entryOrFirst(micMonitorModeComboBox, static_cast<int>(m_pMicMonitorMode->get())));
    masterDelaySpinBox->setValue(m_pMasterDelay->get());
    headDelaySpinBox->setValue(m_pHeadDelay->get());
    boothDelaySpinBox->setValue(m_pBoothDelay->get());
    latencyCompensationSpinBox->setValue(m_pLatencyCompensation->get());

    m_pMasterEnabled->connectValueChanged(this, &DlgPrefSound::masterEnabledChanged);
    m_pMasterMonoMixdown->connectValueChanged(this, &DlgPrefSound::masterMonoMixdownChanged);
    m_pMasterLatency->connectValueChanged(this, &DlgPrefSound::masterLatencyChanged);
    m_pUnderflowCount->connectValueChanged(this, &DlgPrefSound::bufferUnderflow);
    connect(masterMixComboBox,
            QOverload<int>::of(&QComboBox::currentIndexChanged),
            this,
            &DlgPrefSound::masterMixChanged);
    connect(masterOutputModeComboBox,
            QOverload<int>::of(&QComboBox::currentIndexChanged),
            this,
            &DlgPrefSound::masterOutputModeComboBoxChanged);
    connect(micMonitorModeComboBox,
            QOverload<int>::of(&QComboBox::currentIndexChanged),
            this,
            &DlgPrefSound::micMonitorModeComboBoxChanged);
    connect(masterDelaySpinBox,
            QOverload<double>::of(&QDoubleSpinBox::valueChanged),
            this,
            &DlgPrefSound::masterDelaySpinboxChanged);
    connect(headDelaySpinBox,
            QOverload<double>::of(&QDoubleSpinBox::valueChanged),
            this,
            &DlgPrefSound::headDelaySpinboxChanged);
    connect(boothDelaySpinBox,
            QOverload<double>::of(&QDoubleSpinBox::valueChanged),
            this,
            &DlgPrefSound::boothDelaySpinboxChanged);
    connect(latencyCompensationSpinBox,
            QOverload<double>::of(&QDoubleSpinBox::valueChanged),
            this,
            &DlgPrefSound::latencyCompensationSpinboxChanged);
    // The connections above report later changes, so the starting values are shown by direct
    // calls.
    masterLatencyChanged(m_pMasterLatency->get());
    bufferUnderflow(m_pUnderflowCount->get());

    connect(queryButton, &QPushButton::clicked, this, &DlgPrefSound::queryClicked);

    updateAPIs();

    // The rows have to exist before loadSettings() below, because they get their devices and paths
    // only through signals sent from there.
    for (const AudioOutput& output : m_pSoundManager->registeredOutputs()) {
        addPath(output);
    }
    for (const AudioInput& input : m_pSoundManager->registeredInputs()) {
        addPath(input);
    }
    // A lambda picks the overload of addPath(). With this page as the context object, the
    // connection ends when the page is destroyed.
    connect(m_pSoundManager,
            &SoundManager::outputRegistered,
            this,
            [this](const AudioOutput& output) { addPath(output); });
    connect(m_pSoundManager,
            &SoundManager::inputRegistered,
            this,
            [this](const AudioInput& input) { addPath(input); });

    loadSettings();
    // Filling the page can make the rows report changes, which are not the user's.
    m_settingsModified = false;
}

DlgPrefSound::~DlgPrefSound() = default;

void DlgPrefSound::slotUpdate() {
    m_settingsModified = false;
    loadSettings();
    // Cleared a second time because loadSettings() sends loadPaths after m_loading is off again,
    // so a row that reports a change while loading would leave the flag set.
    m_settingsModified = false;
}

void DlgPrefSound::slotCancel() {
    slotUpdate();
}

void DlgPrefSound::slotApply() {
    // After a lost device Apply tries again even with nothing changed, and
    // says how that went.
    if (!m_settingsModified && !m_pSoundManager->needsRestartToReopen() &&
            !m_pSoundManager->runsOnFallbackClock()) {
        return;
    }
    const int keylockEngine = keylockComboBox->currentIndex();
    m_pConfig->set(kKeylockEngineKey, ConfigValue(keylockEngine));
    ControlObject::set(kKeylockEngineKey, keylockEngine);

    // The rows write their current choice into the copy. Without clearing first, a path that the
    // user has removed from a row would stay in the setup.
    if (!m_bSkipConfigClear) {
        m_config.clearOutputs();
        m_config.clearInputs();
    }
    emit writePaths(&m_config);

    // The lambda limits the wait cursor to the opening of the devices; it is gone before a message
    // box appears.
    const SoundDeviceError error = [this] {
        ScopedWaitCursor cursor;
        return m_pSoundManager->setConfig(m_config);
    }();
    if (error != SOUNDDEVICE_ERROR_OK) {
        QString text = m_pSoundManager->getLastErrorMessage().isEmpty()
                ? tr("The sound devices could not be opened.")
                : m_pSoundManager->getLastErrorMessage();
        if (m_pSoundManager->needsRestartToReopen()) {
            // What PortAudio says then is not the cause (it reports a
            // failed allocation): the log keeps it, the box says what to do.
            kLogger.warning() << "Reopening after a lost sound server failed:" << text;
            // arg() replaces all three places of %1 with the one name.
            text = tr("A sound server that stopped while %1 played cannot be reached again "
                      "until %1 restarts: please restart %1.")
                            .arg(VersionInfo::applicationName());
        }
        auto* pBox = new QMessageBox(QMessageBox::Warning,
                tr("Configuration error"),
                text,
                QMessageBox::Ok,
                this);
        pBox->setAttribute(Qt::WA_DeleteOnClose);
        // open() returns at once, so the page is reloaded below while the message still shows. The
        // attribute set above lets the box delete itself when closed.
        pBox->open();
    }
    m_settingsModified = false;
    m_bLatencyChanged = false;
    // Reloads after a failure too, so that the page shows the setup the sound manager now holds
    // and not the one that was asked for.
    loadSettings();
    m_settingsModified = false;
}

void DlgPrefSound::slotResetToDefaults() {
    SoundManagerConfig defaults(m_pSoundManager);
    // The fresh setup takes over the current one's file before the defaults are loaded into it.
    defaults.setConfigFile(m_config.getConfigFile());
    defaults.loadDefaults(m_pSoundManager, SoundManagerConfig::ALL);
    loadSettings(defaults);
    // Has to follow loadSettings(), which sets this box from the stored engine. The sound setup
    // and the engine wait for Apply, but the boxes and spin boxes below write to their controls at
    // once.
    keylockComboBox->setCurrentIndex(kDefaultKeylockEngine);
    masterMixComboBox->setCurrentIndex(1);
    masterOutputModeComboBox->setCurrentIndex(0);
    micMonitorModeComboBox->setCurrentIndex(entryOrFirst(
            micMonitorModeComboBox, kMicMonitorMain));
    masterDelaySpinBox->setValue(0);
    headDelaySpinBox->setValue(0);
    boothDelaySpinBox->setValue(0);
    latencyCompensationSpinBox->setValue(0);
    // Changes made while m_loading is set do not raise the flag, so it is raised here; otherwise
    // Apply could return early and the defaults would not be used.
    m_settingsModified = true;
}

// Keeps the rows sorted by type, and by index within an indexed type. pRow must be a
// DlgPrefSoundItem, as the cast is unchecked. The last item of the layout is not looked at and
// stays last: with rows of types 0, 2 and 3 before it, a new row of type 1 stops at position 1,
// and one of type 4 goes to position 3. An empty layout gives position 0.
void DlgPrefSound::insertItem(QWidget* pRow, QVBoxLayout* pLayout) {
    auto* pNew = static_cast<DlgPrefSoundItem*>(pRow);
    const bool indexed = AudioPath::isIndexed(pNew->type());
    int position = 0;
    for (; position < pLayout->count() - 1; ++position) {
        QLayoutItem* pItem = pLayout->itemAt(position);
        auto* pOther = pItem ? qobject_cast<DlgPrefSoundItem*>(pItem->widget()) : nullptr;
        // Items of the layout that are not rows take up a position but have no type to compare.
        if (!pOther) {
            continue;
        }
        if (pOther->type() > pNew->type() ||
                (indexed && pOther->type() == pNew->type() && pOther->index() > pNew->index())) {
            break;
        }
    }
    pLayout->insertWidget(position, pRow);
}

// Adds a row unless the tab has one for this path, so a path that is registered again does no
// harm. For a type without indexes the type alone decides, and the row gets index 0.
void DlgPrefSound::addPath(const AudioOutput& output) {
    const AudioPath::AudioPathType type = output.getType();
    const bool indexed = AudioPath::isIndexed(type);
    for (DlgPrefSoundItem* pRow : outputTab->findChildren<DlgPrefSoundItem*>()) {
        if (pRow->type() == type && (!indexed || pRow->index() == output.getIndex())) {
            return;
        }
    }
    // The tab is the parent: it owns the row, and the search above finds rows as its children. The
    // row starts with the current device list, since refreshOutputDevices is sent only when that
    // list is refreshed.
    auto* pRow = new DlgPrefSoundItem(
            outputTab, type, m_outputDevices, false, indexed ? output.getIndex() : 0);
    connect(this, &DlgPrefSound::refreshOutputDevices, pRow, &DlgPrefSoundItem::refreshDevices);
    insertItem(pRow, outputVLayout);
    connect(pRow, &DlgPrefSoundItem::settingChanged, this, &DlgPrefSound::deviceSettingChanged);
    connect(this, &DlgPrefSound::loadPaths, pRow, &DlgPrefSoundItem::loadPath);
    connect(this, &DlgPrefSound::writePaths, pRow, &DlgPrefSoundItem::writePath);
    connect(this, &DlgPrefSound::updatingAPI, pRow, &DlgPrefSoundItem::save);
    connect(this, &DlgPrefSound::updatedAPI, pRow, &DlgPrefSoundItem::reload);
}

// Works like the overload for outputs, but searches the other tab, so an input and an output of
// the same type do not shut each other out.
void DlgPrefSound::addPath(const AudioInput& input) {
    const AudioPath::AudioPathType type = input.getType();
    const bool indexed = AudioPath::isIndexed(type);
    for (DlgPrefSoundItem* pRow : inputTab->findChildren<DlgPrefSoundItem*>()) {
        if (pRow->type() == type && (!indexed || pRow->index() == input.getIndex())) {
            return;
        }
    }
    auto* pRow = new DlgPrefSoundItem(
            inputTab, type, m_inputDevices, true, indexed ? input.getIndex() : 0);
    connect(this, &DlgPrefSound::refreshInputDevices, pRow, &DlgPrefSoundItem::refreshDevices);
    insertItem(pRow, inputVLayout);
    connect(pRow, &DlgPrefSoundItem::settingChanged, this, &DlgPrefSound::deviceSettingChanged);
    connect(this, &DlgPrefSound::loadPaths, pRow, &DlgPrefSoundItem::loadPath);
    connect(this, &DlgPrefSound::writePaths, pRow, &DlgPrefSoundItem::writePath);
    connect(this, &DlgPrefSound::updatingAPI, pRow, &DlgPrefSoundItem::save);
    connect(this, &DlgPrefSound::updatedAPI, pRow, &DlgPrefSoundItem::reload);
}

void DlgPrefSound::loadSettings() {
    loadSettings(m_pSoundManager->getConfig());
}

void DlgPrefSound::loadSettings(const SoundManagerConfig& config) {
    // From here to the reset below, the slots still copy the boxes' values into m_config, but they
    // neither mark the page as modified nor collect the rows.
    m_loading = true;
    m_config = config;

    const int api = apiComboBox->findData(m_config.getAPI());
    // An API that is not in the list leaves the box as it is, while m_config keeps the name.
    if (api != -1) {
        apiComboBox->setCurrentIndex(api);
    }
    const int sampleRate = sampleRateComboBox->findData(m_config.getSampleRate());
    if (sampleRate != -1) {
        sampleRateComboBox->setCurrentIndex(sampleRate);
    }
    // If the rate was current already, setCurrentIndex() sends no signal and the list may never
    // have been built. It needs entries before the search below.
    if (audioBufferComboBox->count() == 0) {
        updateAudioBufferSizes(sampleRateComboBox->currentIndex());
    }
    const int buffer = audioBufferComboBox->findData(m_config.getAudioBufferSizeIndex());
    if (buffer != -1) {
        audioBufferComboBox->setCurrentIndex(buffer);
    }
    // The changes of rate and buffer above have set this flag, but showing a setup is not a change
    // of latency by the user.
    m_bLatencyChanged = false;

    // The inverse of syncBuffersChanged(): 0 buffers is entry 1, 1 buffer is entry 2, and 2 or
    // another number is entry 0.
    switch (m_config.getSyncBuffers()) {
    case 0:
        deviceSyncComboBox->setCurrentIndex(1);
        break;
    case 1:
        deviceSyncComboBox->setCurrentIndex(2);
        break;
    default:
        deviceSyncComboBox->setCurrentIndex(0);
        break;
    }
    engineClockComboBox->setCurrentIndex(m_config.getForceNetworkClock() ? 1 : 0);

    int keylockEngine = m_pConfig->getValue(kKeylockEngineKey, kDefaultKeylockEngine);
    // The stored number is used as an index, so one outside the list, such as -1 or 2 with two
    // entries, falls back to the default.
    if (keylockEngine < 0 || keylockEngine >= keylockComboBox->count()) {
        keylockEngine = kDefaultKeylockEngine;
    }
    keylockComboBox->setCurrentIndex(keylockEngine);

    m_loading = false;
    emit loadPaths(m_config);
    // The microphone controls follow the rows just loaded.
    const bool modified = m_settingsModified;
    checkLatencyCompensation();
    m_settingsModified = modified;
}

void DlgPrefSound::apiChanged(int index) {
    if (index < 0) {
        return;
    }
    // Read before setAPI() overwrites it; the comparison below needs both the old and the new API.
    const bool wasJack = m_config.getAPI() == kJackAPI;
    m_config.setAPI(apiComboBox->itemData(index).toString());
    // Uses the API in m_config, so it must follow setAPI().
    refreshDevices();
    const bool jack = m_config.getAPI() == kJackAPI;
    // The JACK server sets the rate and the buffer size.
    sampleRateComboBox->setEnabled(!jack);
    audioBufferComboBox->setEnabled(!jack);
    deviceSyncComboBox->setEnabled(!jack);
    if (jack != wasJack) {
        updateAudioBufferSizes(sampleRateComboBox->currentIndex());
        const int buffer = audioBufferComboBox->findData(m_config.getAudioBufferSizeIndex());
        if (buffer != -1) {
            const QSignalBlocker blocker(audioBufferComboBox);
            audioBufferComboBox->setCurrentIndex(buffer);
        }
    }
}

void DlgPrefSound::updateAPIs() {
    // Remembered because the entry is removed and added again below. The rows' save() and reload()
    // are called around the rebuild, as the device lists may change in between.
    const QString currentAPI = apiComboBox->currentData().toString();
    emit updatingAPI();
    // None is the first entry and stays. When the current entry is removed, the box moves to the
    // one before it, so it ends at None and apiChanged() runs on the way.
    while (apiComboBox->count() > 1) {
        apiComboBox->removeItem(apiComboBox->count() - 1);
    }
    for (const QString& api : m_pSoundManager->getHostAPIList()) {
        apiComboBox->addItem(api, api);
    }
    const int index = apiComboBox->findData(currentAPI);
    // An API that the new list no longer has leaves the box at None.
    if (index != -1) {
        apiComboBox->setCurrentIndex(index);
    }
    emit updatedAPI();
}

void DlgPrefSound::sampleRateChanged(int index) {
    if (index < 0) {
        return;
    }
    m_config.setSampleRate(sampleRateComboBox->itemData(index).toUInt());
    // A round trip measured earlier need not hold for another rate or buffer;
    // checkLatencyCompensation() uses this flag to ask for a new measurement.
    m_bLatencyChanged = true;
    // While a setup loads, the rows still show the old one: writing them
    // back would replace the loaded paths. Loading checks at its end.
    if (!m_loading) {
        checkLatencyCompensation();
    }
}

void DlgPrefSound::audioBufferChanged(int index) {
    if (index < 0) {
        return;
    }
    m_config.setAudioBufferSizeIndex(audioBufferComboBox->itemData(index).toUInt());
    m_bLatencyChanged = true;
    if (!m_loading) {
        checkLatencyCompensation();
    }
}

void DlgPrefSound::updateAudioBufferSizes(int sampleRateIndex) {
    if (m_config.getAPI() == kJackAPI) {
        showJackBuffer();
        return;
    }
    // An index of -1 has no data and reads as 0, which the test below stops before the division.
    const double sampleRate = sampleRateComboBox->itemData(sampleRateIndex).toDouble();
    if (!(sampleRate > 0)) {
        return;
    }
    if (audioBufferComboBox->count() == 1) {
        // The JACK server's entry: the stored choice comes back with the list.
        const QSignalBlocker blocker(audioBufferComboBox);
        audioBufferComboBox->clear();
    }
    // Read before the list is cleared, so that the same position can be chosen again. The fifth
    // entry is 1024 frames or 23.2 ms at 44100 Hz, and 2048 frames or 21.3 ms at 96000 Hz, so the
    // latency stays close.
    int oldIndex = audioBufferComboBox->currentIndex();
    unsigned int framesPerBuffer = 1;
    // Finds the smallest power of two that lasts at least 1 ms. At 44100 Hz, 32 frames last 0.73
    // ms and 64 last 1.45 ms, so the list starts at 64.
    while (framesPerBuffer * 1000.0 / sampleRate < 1.0) {
        framesPerBuffer *= 2;
    }
    // Clearing a filled box reports index -1, which audioBufferChanged() ignores.
    audioBufferComboBox->clear();
    // The stored value is the step from 1 to 7, not a number of frames. Each step doubles the
    // length: at 44100 Hz the list runs from 1.45 ms to 92.9 ms.
    for (unsigned int i = 1; i <= 7; ++i) {
        const double latency = framesPerBuffer * 1000.0 / sampleRate;
        audioBufferComboBox->addItem(tr("%1 ms").arg(QString::number(latency, 'g', 3)), i);
        framesPerBuffer *= 2;
    }
    // A box that was empty has index -1 and gets the last entry, the longest buffer.
    if (oldIndex < 0 || oldIndex >= audioBufferComboBox->count()) {
        oldIndex = audioBufferComboBox->count() - 1;
    }
    audioBufferComboBox->setCurrentIndex(oldIndex);
}

// Entries 0, 1 and 2 stand for 2, 0 and 1 sync buffers; loadSettings() holds the inverse and must
// change along with this.
void DlgPrefSound::syncBuffersChanged(int index) {
    if (index == 0) {
        m_config.setSyncBuffers(2);
    } else if (index == 1) {
        m_config.setSyncBuffers(0);
    } else {
        m_config.setSyncBuffers(1);
    }
}

void DlgPrefSound::engineClockChanged(int index) {
    m_config.setForceNetworkClock(index != 0);
}

void DlgPrefSound::refreshDevices() {
    // None has no devices to ask for, but the empty lists are still sent below, so that the rows
    // drop the devices of the former API.
    if (m_config.getAPI() == kNoneAPI) {
        m_outputDevices.clear();
        m_inputDevices.clear();
    } else {
        m_outputDevices = m_pSoundManager->getDeviceList(m_config.getAPI(), true, false);
        m_inputDevices = m_pSoundManager->getDeviceList(m_config.getAPI(), false, true);
    }
    emit refreshOutputDevices(m_outputDevices);
    emit refreshInputDevices(m_inputDevices);
}

void DlgPrefSound::settingChanged() {
    if (m_loading) {
        return;
    }
    m_settingsModified = true;
}

void DlgPrefSound::deviceSettingChanged() {
    if (m_loading) {
        return;
    }
    // Collects the rows into m_config, so the microphone controls react to a new device at once
    // and not only after Apply.
    checkLatencyCompensation();
    m_settingsModified = true;
}

void DlgPrefSound::queryClicked() {
    ScopedWaitCursor cursor;
    m_pSoundManager->clearAndQueryDevices();
    // The new query may have changed the APIs on offer, so the box is rebuilt from it.
    updateAPIs();
}

void DlgPrefSound::bufferUnderflow(double count) {
    bufferUnderflowCount->setText(QString::number(count, 'g', 6));
    update();
}

void DlgPrefSound::masterLatencyChanged(double latency) {
    currentLatency->setText(QStringLiteral("%1 ms").arg(latency));
    // With JACK the buffer field shows this latency too, so it has to follow.
    if (m_config.getAPI() == kJackAPI) {
        showJackBuffer();
    }
    update();
}

// The JACK server chooses the buffer: the greyed field shows the one its
// open stream runs with, and holds the stored size as its data so that the
// stored choice is kept.
void DlgPrefSound::showJackBuffer() {
    const SoundDevicePointer pClock = m_pSoundManager->clockReferenceDevice();
    const double latency = m_pMasterLatency->get();
    // JACK can be chosen on the page while the running stream still belongs to another API, or no
    // clock device exists yet. The latency then says nothing about JACK's buffer, and the text is
    // shown instead.
    const bool open = pClock && pClock->isOpen() && pClock->getHostAPI() == kJackAPI &&
            latency > 0;
    // Without the blocker, clearing and refilling the box would reach audioBufferChanged() and
    // count as a change of latency.
    const QSignalBlocker blocker(audioBufferComboBox);
    audioBufferComboBox->clear();
    audioBufferComboBox->addItem(open
                    ? tr("%1 ms").arg(QString::number(latency, 'g', 3))
                    : tr("Set by the JACK server"),
            m_config.getAudioBufferSizeIndex());
    audioBufferComboBox->setCurrentIndex(0);
}

void DlgPrefSound::latencyCompensationSpinboxChanged(double value) {
    m_pLatencyCompensation->set(value);
    checkLatencyCompensation();
}

void DlgPrefSound::masterDelaySpinboxChanged(double value) {
    m_pMasterDelay->set(value);
}

void DlgPrefSound::headDelaySpinboxChanged(double value) {
    m_pHeadDelay->set(value);
}

void DlgPrefSound::boothDelaySpinboxChanged(double value) {
    m_pBoothDelay->set(value);
}

void DlgPrefSound::masterMixChanged(int value) {
    m_pMasterEnabled->set(value);
}

void DlgPrefSound::masterEnabledChanged(double value) {
    // The box signals only when its index changes, so the write back to the control by
    // masterMixChanged() does not go round in a circle.
    masterMixComboBox->setCurrentIndex(value != 0 ? 1 : 0);
}

void DlgPrefSound::masterOutputModeComboBoxChanged(int value) {
    m_pMasterMonoMixdown->set(value);
}

void DlgPrefSound::masterMonoMixdownChanged(double value) {
    masterOutputModeComboBox->setCurrentIndex(value != 0 ? 1 : 0);
}

void DlgPrefSound::micMonitorModeComboBoxChanged(int value) {
    // The position is not the mode: entry 1 holds mode 2 and entry 2 holds mode 1. The control is
    // set first because checkLatencyCompensation() reads the mode from there.
    m_pMicMonitorMode->set(micMonitorModeComboBox->itemData(value).toInt());
    checkLatencyCompensation();
}

// Rebuilds the paths in m_config from the rows, then sets the microphone controls and the warning
// to match. It must not run while loadSettings() fills the boxes, because the rows still show the
// former setup.
void DlgPrefSound::checkLatencyCompensation() {
    const int micMonitorMode = static_cast<int>(m_pMicMonitorMode->get());
    if (!m_bSkipConfigClear) {
        m_config.clearOutputs();
        m_config.clearInputs();
    }
    emit writePaths(&m_config);

    // Without a microphone, or with an external path for recording and broadcasting, neither the
    // mode nor the compensation can be chosen.
    if (!m_config.hasMicInputs() || m_config.hasExternalRecordBroadcast()) {
        micMonitorModeComboBox->setEnabled(false);
        latencyCompensationSpinBox->setEnabled(false);
        latencyCompensationWarningLabel->hide();
        return;
    }
    micMonitorModeComboBox->setEnabled(true);
    // The compensation can be edited only with direct monitoring, so the other modes need no
    // warning.
    if (micMonitorMode != kMicMonitorDirect) {
        latencyCompensationSpinBox->setEnabled(false);
        latencyCompensationWarningLabel->hide();
        return;
    }
    latencyCompensationSpinBox->setEnabled(true);
    const QString manual = tr("Refer to the Tarvo User Manual for details.");
    // A value of 0 means that nothing has been entered, and this comes before the flag: with both
    // true, the first measurement is asked for and not a new one.
    if (latencyCompensationSpinBox->value() == 0) {
        latencyCompensationWarningLabel->setText(kWarningPrefix +
                tr("Microphone inputs are out of time in the record & broadcast signal "
                   "compared to what you hear.") +
                kWarningSeparator +
                tr("Measure round trip latency and enter it above for Microphone Latency "
                   "Compensation to align microphone timing.") +
                kWarningSeparator + manual + QStringLiteral("</html>"));
        latencyCompensationWarningLabel->show();
    } else if (m_bLatencyChanged) {
        latencyCompensationWarningLabel->setText(kWarningPrefix +
                tr("Configured latency has changed.") + kWarningSeparator +
                tr("Remeasure round trip latency and enter it above for Microphone Latency "
                   "Compensation to align microphone timing.") +
                kWarningSeparator + manual + QStringLiteral("</html>"));
        latencyCompensationWarningLabel->show();
    } else {
        latencyCompensationWarningLabel->hide();
    }
}
