#include "soundio/soundmanagerconfig.h"

#include <QDebug>
#include <QDomDocument>
#include <QSaveFile>
#include <algorithm>

namespace {

constexpr unsigned int kDefaultSampleRate = 48000;
constexpr unsigned int kDefaultAudioBufferSizeIndex = 5;
constexpr unsigned int kMaxAudioBufferSizeIndex = 7;
constexpr unsigned int kMaxSyncBuffers = 2;
constexpr int kDefaultDeckCount = 4;

} // namespace

SoundManagerConfig::SoundManagerConfig(SoundManager* pSoundManager)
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

void SoundManagerConfig::setSampleRate(unsigned int sampleRate) {
    m_sampleRate = sampleRate == 0 ? kDefaultSampleRate : sampleRate;
}

void SoundManagerConfig::setAudioBufferSizeIndex(unsigned int index) {
    m_audioBufferSizeIndex = std::min(std::max(index, 1u), kMaxAudioBufferSizeIndex);
}

void SoundManagerConfig::setSyncBuffers(unsigned int syncBuffers) {
    m_syncBuffers = std::min(syncBuffers, kMaxSyncBuffers);
}

void SoundManagerConfig::addOutput(const SoundDeviceId& device, const AudioOutput& output) {
    m_outputs.insert(device, output);
}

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

unsigned int SoundManagerConfig::getFramesPerBuffer() const {
    const unsigned int index = m_audioBufferSizeIndex == 0 ? 5 : m_audioBufferSizeIndex;
    unsigned int frames = 1;
    // m_sampleRate is never 0 (setSampleRate), but a division by it must not
    // loop for ever either.
    const double sampleRate = m_sampleRate > 0 ? m_sampleRate : kDefaultSampleRate;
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

    const QSet<SoundDeviceId> devices = getDevices();
    for (const SoundDeviceId& device : devices) {
        QDomElement devElement = doc.createElement(QStringLiteral("SoundDevice"));
        devElement.setAttribute(QStringLiteral("name"), device.name);
        devElement.setAttribute(QStringLiteral("portAudioIndex"), device.portAudioIndex);
        if (m_api == QLatin1String("ALSA")) {
            devElement.setAttribute(QStringLiteral("alsaHwDevice"), device.alsaHwDevice);
        }
        for (const AudioInput& input : m_inputs.values(device)) {
            devElement.appendChild(input.toXML(doc.createElement(QStringLiteral("input"))));
        }
        for (const AudioOutput& output : m_outputs.values(device)) {
            devElement.appendChild(output.toXML(doc.createElement(QStringLiteral("output"))));
        }
        docElement.appendChild(devElement);
    }

    // Written beside the old file and renamed over it, so that a failed
    // write keeps the previous configuration.
    QSaveFile file(m_configFile.absoluteFilePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    const QByteArray bytes = doc.toByteArray(1);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
