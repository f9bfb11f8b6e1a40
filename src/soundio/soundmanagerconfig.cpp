/*
 * Holds the sound setup, fills it with defaults from the device catalog and moves it to and from
 * an XML file. Devices key two multi-hashes, one for output and one for input paths, and the add
 * and clear methods keep the microphone count and the record/broadcast mark in step with the
 * inputs. The writer and the reader must agree on attribute names and on the order of paths. The
 * API has to be set before devices or sample rates are asked for, since the catalog answers both
 * per API.
 */
#include "soundio/soundmanagerconfig.h"

#include <QDebug>
#include <QDomDocument>
#include <QFile>
#include <algorithm>

#include "soundio/sounddevicecatalog.h"
#include "util/logger.h"
#include "util/savefile.h"
#include "util/xmlparse.h"

namespace {

constexpr unsigned int kDefaultSampleRate = 48000;
// An index, not a size: at 48000 Hz index 5 gives 1024 frames, about 21 ms, and the highest index
// 7 gives 4096 frames, about 85 ms.
constexpr unsigned int kDefaultAudioBufferSizeIndex = 5;
constexpr unsigned int kMaxAudioBufferSizeIndex = 7;
constexpr unsigned int kMaxSyncBuffers = 2;
constexpr int kDefaultDeckCount = 4;

// PortAudio's host API that Linux systems have.
const QString kDefaultAPI = QStringLiteral("ALSA");

const tarvo::Logger kLogger("SoundManagerConfig");

// A path element's attributes, through the constructor's rules.
template<class Path>
Path pathFromXml(const QDomElement& element, AudioPath::AudioPathType type) {
    // A missing or non-numeric attribute reads as 0. Callers look at the built path's type to
    // learn whether it can be used.
    return Path(type,
            static_cast<unsigned char>(element.attribute(QStringLiteral("channel")).toUInt()),
            static_cast<unsigned char>(
                    element.attribute(QStringLiteral("channel_count")).toUInt()),
            static_cast<unsigned char>(element.attribute(QStringLiteral("index")).toUInt()));
}

// Tries each type from MASTER up to, but not including, INVALID, so a type placed after INVALID
// would not be found. A name that matches none yields INVALID, which readFromDisk takes as a sign
// to skip the path.
AudioPath::AudioPathType typeFromName(const QString& name) {
    for (int type = AudioPath::MASTER; type < AudioPath::INVALID; ++type) {
        const auto pathType = static_cast<AudioPath::AudioPathType>(type);
        if (AudioPath::getTypeName(pathType) == name) {
            return pathType;
        }
    }
    return AudioPath::INVALID;
}

} // namespace

SoundManagerConfig::SoundManagerConfig(const SoundDeviceCatalog* pSoundManager)
        : m_api(QStringLiteral("None")),
          m_sampleRate(kDefaultSampleRate),
          m_deckCount(kDefaultDeckCount),
          m_audioBufferSizeIndex(kDefaultAudioBufferSizeIndex),
          m_syncBuffers(kMaxSyncBuffers),
          m_forceNetworkClock(false),
          m_iNumMicInputs(0),
          m_bExternalRecordBroadcastConnected(false),
          m_pSoundManager(pSoundManager) {
}

// The 0 case also serves readFromDisk, where a missing or unreadable rate converts to 0 and so
// ends up as the default.
void SoundManagerConfig::setSampleRate(unsigned int sampleRate) {
    m_sampleRate = sampleRate == 0 ? kDefaultSampleRate : sampleRate;
}

void SoundManagerConfig::setAudioBufferSizeIndex(unsigned int index) {
    m_audioBufferSizeIndex = std::min(std::max(index, 1u), kMaxAudioBufferSizeIndex);
}

void SoundManagerConfig::setSyncBuffers(unsigned int syncBuffers) {
    m_syncBuffers = std::min(syncBuffers, kMaxSyncBuffers);
}

// The multi-hash adds and does not replace: one device can carry several paths, and a path added
// twice is stored twice.
void SoundManagerConfig::addOutput(const SoundDeviceId& device, const AudioOutput& output) {
    m_outputs.insert(device, output);
}

// Keeps the count and the mark that hasMicInputs and hasExternalRecordBroadcast answer from, as
// neither looks through the hash. Inputs put into m_inputs by another way would go unnoticed
// there.
void SoundManagerConfig::addInput(const SoundDeviceId& device, const AudioInput& input) {
    m_inputs.insert(device, input);
    if (input.getType() == AudioPath::MICROPHONE) {
        ++m_iNumMicInputs;
    } else if (input.getType() == AudioPath::RECORD_BROADCAST) {
        m_bExternalRecordBroadcastConnected = true;
    }
}

void SoundManagerConfig::clearOutputs() {
    m_outputs.clear();
}

void SoundManagerConfig::clearInputs() {
    m_inputs.clear();
    m_iNumMicInputs = 0;
    m_bExternalRecordBroadcastConnected = false;
}

// Iterating a multi-hash meets a key once per path; the set folds these together, so a device with
// two outputs and one input comes out once.
QSet<SoundDeviceId> SoundManagerConfig::getDevices() const {
    QSet<SoundDeviceId> devices;
    for (auto it = m_outputs.constBegin(); it != m_outputs.constEnd(); ++it) {
        devices.insert(it.key());
    }
    for (auto it = m_inputs.constBegin(); it != m_inputs.constEnd(); ++it) {
        devices.insert(it.key());
    }
    return devices;
}

// Path indices count from 0, so a Deck output with index 5 needs 6 decks: a configured count of 4
// becomes 6, while a configured 8 stays 8. The paths must be in place before the call, since later
// additions do not raise the count.
void SoundManagerConfig::setCorrectDeckCount(int configuredDeckCount) {
    int minimumDeckCount = 0;
    const QSet<SoundDeviceId> devices = getDevices();
    for (const SoundDeviceId& device : devices) {
        for (const AudioInput& input : m_inputs.values(device)) {
            if ((input.getType() == AudioPath::VINYLCONTROL ||
                        input.getType() == AudioPath::AUXILIARY) &&
                    input.getIndex() + 1 > minimumDeckCount) {
                qDebug() << "Found an input connection above current deck count";
                minimumDeckCount = input.getIndex() + 1;
            }
        }
        for (const AudioOutput& output : m_outputs.values(device)) {
            if (output.getType() == AudioPath::DECK &&
                    output.getIndex() + 1 > minimumDeckCount) {
                qDebug() << "Found an output connection above current deck count";
                minimumDeckCount = output.getIndex() + 1;
            }
        }
    }
    m_deckCount = std::max(configuredDeckCount, minimumDeckCount);
}

// Two stages: find the shortest power of two lasting 1 ms, then double it per index step. At 44100
// Hz, 32 frames last 0.73 ms and 64 last 1.45 ms, so the base is 64, and index 5 doubles it four
// times to 1024. At 96000 Hz the base is 128 and the result 2048, which keeps the duration near
// that at 48000 Hz.
unsigned int SoundManagerConfig::getFramesPerBuffer() const {
    const unsigned int index = m_audioBufferSizeIndex == 0 ? 5 : m_audioBufferSizeIndex;
    unsigned int frames = 1;
    // m_sampleRate is never 0 (setSampleRate), but a division by it must not
    // loop for ever either.
    const double sampleRate = m_sampleRate > 0 ? m_sampleRate : kDefaultSampleRate;
    // The divisor is a double, so the quotient keeps its fraction; an integer division would give
    // 0 for every count below the rate.
    while (frames / sampleRate * 1000.0 < 1.0) {
        frames *= 2;
    }
    for (unsigned int i = 1; i < index; ++i) {
        frames *= 2;
    }
    return frames;
}

bool SoundManagerConfig::writeToDisk() const {
    QDomDocument doc(QStringLiteral("SoundManagerConfig"));
    QDomElement docElement = doc.createElement(QStringLiteral("SoundManagerConfig"));
    docElement.setAttribute(QStringLiteral("api"), m_api);
    docElement.setAttribute(QStringLiteral("samplerate"), m_sampleRate);
    docElement.setAttribute(QStringLiteral("latency"), m_audioBufferSizeIndex);
    docElement.setAttribute(QStringLiteral("sync_buffers"), m_syncBuffers);
    docElement.setAttribute(QStringLiteral("force_network_clock"), m_forceNetworkClock ? 1 : 0);
    docElement.setAttribute(QStringLiteral("deck_count"), m_deckCount);
    doc.appendChild(docElement);

    // The set has no fixed order, so the devices may be listed differently from one save to the
    // next; only the order of paths within a device matters to the reader.
    const QSet<SoundDeviceId> devices = getDevices();
    for (const SoundDeviceId& device : devices) {
        QDomElement devElement = doc.createElement(QStringLiteral("SoundDevice"));
        devElement.setAttribute(QStringLiteral("name"), device.name);
        devElement.setAttribute(QStringLiteral("portAudioIndex"), device.portAudioIndex);
        // For other APIs the attribute is left out, and the id then reads back with an empty
        // hardware device.
        if (m_api == QLatin1String("ALSA")) {
            devElement.setAttribute(QStringLiteral("alsaHwDevice"), device.alsaHwDevice);
        }
        // values() returns the most recently added path first, which is why readFromDisk walks the
        // children backwards.
        for (const AudioInput& input : m_inputs.values(device)) {
            devElement.appendChild(input.toXML(doc.createElement(QStringLiteral("input"))));
        }
        for (const AudioOutput& output : m_outputs.values(device)) {
            devElement.appendChild(output.toXML(doc.createElement(QStringLiteral("output"))));
        }
        docElement.appendChild(devElement);
    }

    return tarvo::saveFileWholeOwnerOnly(m_configFile.absoluteFilePath(), doc.toByteArray(1));
}

// The three parts build on each other: the API picked first selects the device list, and the
// chosen device's default rate is the first candidate for the sample rate. Without DEVICES that
// candidate is 48000. The deck count is left alone.
void SoundManagerConfig::loadDefaults(const SoundDeviceCatalog* pSoundManager, unsigned int flags) {
    if (pSoundManager && (flags & API)) {
        const QList<QString> apis = pSoundManager->getHostAPIList();
        if (!apis.isEmpty()) {
            m_api = apis.contains(kDefaultAPI) ? kDefaultAPI : apis.first();
        }
    }
    unsigned int defaultSampleRate = kDefaultSampleRate;
    if (pSoundManager && (flags & DEVICES)) {
        // The old paths go even when no device qualifies below, so the setup can end up with no
        // output.
        clearOutputs();
        clearInputs();
        const QList<SoundDevicePointer> devices =
                pSoundManager->getDeviceList(m_api, true, false);
        for (const SoundDevicePointer& pDevice : devices) {
            // Master is set up as a channel pair starting at channel 0, so devices with fewer than
            // two outputs are passed over and the first fitting one wins.
            if (pDevice->getNumOutputChannels() > 1) {
                addOutput(pDevice->getDeviceId(), AudioOutput(AudioPath::MASTER, 0, 2, 0));
                defaultSampleRate = pDevice->getDefaultSampleRate();
                break;
            }
        }
    }
    if (pSoundManager && (flags & OTHER)) {
        const QList<unsigned int> sampleRates = pSoundManager->getSampleRates(m_api);
        // The device's own rate comes first, then 48000, then whatever the catalog lists first.
        // With 44100, 48000 and 96000 on offer, a device default of 192000 leads to 48000.
        if (sampleRates.contains(defaultSampleRate)) {
            m_sampleRate = defaultSampleRate;
        } else if (sampleRates.contains(kDefaultSampleRate)) {
            m_sampleRate = kDefaultSampleRate;
        } else if (sampleRates.isEmpty()) {
            qWarning() << "got empty sample rate list from SoundManager, this is a bug";
            m_sampleRate = kDefaultSampleRate;
        } else {
            m_sampleRate = sampleRates.first();
        }
        m_audioBufferSizeIndex = kDefaultAudioBufferSizeIndex;
    }
    m_forceNetworkClock = false;
    m_syncBuffers = kMaxSyncBuffers;
}

bool SoundManagerConfig::checkAPI() const {
    if (!m_pSoundManager) {
        return false;
    }
    return m_api == QLatin1String("None") || m_pSoundManager->getHostAPIList().contains(m_api);
}

// Needs an exact match among the rates of the current API, so the answer can change after setAPI.
bool SoundManagerConfig::checkSampleRate(const SoundDeviceCatalog& soundManager) const {
    return soundManager.getSampleRates(m_api).contains(m_sampleRate);
}

bool SoundManagerConfig::readFromDisk() {
    QFile file(m_configFile.absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    QDomDocument doc;
    QString error;
    if (!XmlParse::setContent(&doc, &file, &error)) {
        kLogger.warning() << "Cannot parse" << m_configFile.absoluteFilePath() << error;
        return false;
    }
    const QDomElement root = doc.documentElement();
    if (root.tagName() != QLatin1String("SoundManagerConfig")) {
        kLogger.warning() << "Not a sound configuration:" << m_configFile.absoluteFilePath();
        return false;
    }
    // Read into a copy, so that nothing is applied unless all is read.
    SoundManagerConfig config(*this);
    // Without the attribute the present API stays. The name is not compared with the catalog here;
    // checkAPI does that.
    config.setAPI(root.attribute(QStringLiteral("api"), m_api));
    config.setSampleRate(root.attribute(QStringLiteral("samplerate")).toUInt());
    config.setAudioBufferSizeIndex(root.attribute(QStringLiteral("latency")).toUInt());
    config.setSyncBuffers(root.attribute(QStringLiteral("sync_buffers"),
                                      QString::number(kMaxSyncBuffers))
                                  .toUInt());
    config.setForceNetworkClock(
            root.attribute(QStringLiteral("force_network_clock")).toInt() != 0);
    // Assigned directly because setCorrectDeckCount would also weigh the paths, and those of the
    // file are not read yet.
    config.m_deckCount = root.attribute(QStringLiteral("deck_count"),
                                     QString::number(kDefaultDeckCount))
                                 .toInt();
    // The copy still holds the present paths; without clearing, the file's paths would be added to
    // them and the microphone count would run on.
    config.clearOutputs();
    config.clearInputs();
    const QDomNodeList devices = root.elementsByTagName(QStringLiteral("SoundDevice"));
    for (int i = 0; i < devices.count(); ++i) {
        const QDomElement devElement = devices.at(i).toElement();
        // Absent attributes give the same values as a default-constructed id: no hardware device
        // and index -1.
        const SoundDeviceId id(devElement.attribute(QStringLiteral("name")),
                devElement.attribute(QStringLiteral("alsaHwDevice")),
                devElement.attribute(QStringLiteral("portAudioIndex"), QStringLiteral("-1"))
                        .toInt());
        // The file lists the most recently added path of a device first:
        // adding from the end restores that order.
        const QDomNodeList paths = devElement.childNodes();
        // If A was added before B, the file lists B, A; going from the end adds A and then B
        // again, so the next save writes the same order.
        for (int j = paths.count() - 1; j >= 0; --j) {
            // Child nodes can also be comments or text. Those convert to a null element, whose tag
            // name matches neither branch below.
            const QDomElement path = paths.at(j).toElement();
            const AudioPath::AudioPathType type =
                    typeFromName(path.attribute(QStringLiteral("type")));
            if (path.tagName() == QLatin1String("input")) {
                const AudioInput input = pathFromXml<AudioInput>(path, type);
                if (input.getType() != AudioPath::INVALID) {
                    // Going through addInput rebuilds the microphone count and the
                    // record/broadcast mark, which the file does not store.
                    config.addInput(id, input);
                }
            } else if (path.tagName() == QLatin1String("output")) {
                const AudioOutput output = pathFromXml<AudioOutput>(path, type);
                if (output.getType() != AudioPath::INVALID) {
                    config.addOutput(id, output);
                }
            }
        }
    }
    *this = config;
    // The copy began with this object's file and catalog pointer, so both survive the assignment.
    return true;
}
