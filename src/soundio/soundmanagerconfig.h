#pragma once

#include <QFileInfo>
#include <QMultiHash>
#include <QSet>
#include <QString>

#include "soundio/audiopath.h"
#include "soundio/sounddeviceid.h"

class SoundDeviceCatalog;

// The sound setup: host API, sample rate, latency, deck count and the
// output and input paths of every device. A value type; the sound manager
// keeps one and the preference page edits a copy.
class SoundManagerConfig {
  public:
    // What loadDefaults sets up.
    enum Defaults : unsigned int {
        API = 1 << 0,
        DEVICES = 1 << 1,
        OTHER = 1 << 2,
        ALL = API | DEVICES | OTHER,
    };

    // The sound manager answers checkAPI; it may be null.
    explicit SoundManagerConfig(const SoundDeviceCatalog* pSoundManager = nullptr);

    const QFileInfo& getConfigFile() const {
        return m_configFile;
    }
    void setConfigFile(const QFileInfo& file) {
        m_configFile = file;
    }

    void setSoundManager(const SoundDeviceCatalog* pSoundManager) {
        m_pSoundManager = pSoundManager;
    }

    QString getAPI() const {
        return m_api;
    }
    void setAPI(const QString& api) {
        m_api = api;
    }
    unsigned int getSampleRate() const {
        return m_sampleRate;
    }
    // 0 becomes 48000.
    void setSampleRate(unsigned int sampleRate);
    int getDeckCount() const {
        return m_deckCount;
    }
    unsigned int getAudioBufferSizeIndex() const {
        return m_audioBufferSizeIndex;
    }
    // Clamped to 1..7.
    void setAudioBufferSizeIndex(unsigned int index);
    unsigned int getSyncBuffers() const {
        return m_syncBuffers;
    }
    // At most 2.
    void setSyncBuffers(unsigned int syncBuffers);
    bool getForceNetworkClock() const {
        return m_forceNetworkClock;
    }
    void setForceNetworkClock(bool force) {
        m_forceNetworkClock = force;
    }

    // Adding a Microphone input counts it; a Record/Broadcast input marks
    // the external record/broadcast connection.
    void addOutput(const SoundDeviceId& device, const AudioOutput& output);
    void addInput(const SoundDeviceId& device, const AudioInput& input);
    void clearOutputs();
    // Also forgets the microphone count and the record/broadcast mark.
    void clearInputs();
    QMultiHash<SoundDeviceId, AudioOutput> getOutputs() const {
        return m_outputs;
    }
    QMultiHash<SoundDeviceId, AudioInput> getInputs() const {
        return m_inputs;
    }
    // Every device that carries an output or an input.
    QSet<SoundDeviceId> getDevices() const;
    bool hasMicInputs() const {
        return m_iNumMicInputs != 0;
    }
    bool hasExternalRecordBroadcast() const {
        return m_bExternalRecordBroadcastConnected;
    }

    // The configured deck count, raised to cover every Deck output and
    // every Vinyl Control or Auxiliary input.
    void setCorrectDeckCount(int configuredDeckCount);

    // Frames per device buffer: the smallest power of two that lasts at
    // least 1 ms, doubled (buffer size index - 1) times; index 0 counts as 5.
    unsigned int getFramesPerBuffer() const;

    // The host API ("ALSA" when the sound manager lists it, else its first
    // API), the first output device with at least two channels as Master,
    // and the sample rate and latency, as the flags say. Always turns the
    // forced network clock off and sets two sync buffers.
    void loadDefaults(const SoundDeviceCatalog* pSoundManager, unsigned int flags);
    // The sound manager lists the API, or the API is "None"; false without
    // a sound manager.
    bool checkAPI() const;
    bool checkSampleRate(const SoundDeviceCatalog& soundManager) const;

    // Writes the configuration file; false when it cannot be written.
    bool writeToDisk() const;
    // Reads the file that writeToDisk writes. A missing or malformed file
    // leaves the configuration unchanged and returns false.
    bool readFromDisk();

  private:
    QFileInfo m_configFile;
    QString m_api;
    unsigned int m_sampleRate;
    int m_deckCount;
    unsigned int m_audioBufferSizeIndex;
    unsigned int m_syncBuffers;
    bool m_forceNetworkClock;
    QMultiHash<SoundDeviceId, AudioOutput> m_outputs;
    QMultiHash<SoundDeviceId, AudioInput> m_inputs;
    int m_iNumMicInputs;
    bool m_bExternalRecordBroadcastConnected;
    const SoundDeviceCatalog* m_pSoundManager; // borrowed, may be null
};
