#pragma once

#include <QFileInfo>
#include <QMultiHash>
#include <QSet>
#include <QString>

#include "soundio/audiopath.h"
#include "soundio/sounddeviceid.h"

class SoundManager;

// The sound setup: host API, sample rate, latency, deck count and the
// output and input paths of every device. A value type; the sound manager
// keeps one and the preference page edits a copy.
class SoundManagerConfig {
  public:
    explicit SoundManagerConfig(SoundManager* pSoundManager = nullptr);

    const QFileInfo& getConfigFile() const {
        return m_configFile;
    }
    void setConfigFile(const QFileInfo& file) {
        m_configFile = file;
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

    // Writes the configuration file; false when it cannot be written.
    bool writeToDisk() const;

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
    SoundManager* m_pSoundManager; // borrowed, may be null
};
