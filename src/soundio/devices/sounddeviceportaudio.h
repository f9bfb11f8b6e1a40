#pragma once

#include <portaudio.h>

#include <QHash>
#include <QString>
#include <atomic>
#include <memory>
#include <vector>

#include "soundio/sounddevice.h"
#include "util/fifo.h"

class PortAudioBackend;

// A sound card endpoint driven by a PortAudio stream. The clock reference
// runs the engine from its stream callback; another device exchanges its
// samples with the clock reference's thread through two FIFOs, filled and
// drained by its own callback (sync buffers 1 and 2) or by blocking reads
// and writes from the clock reference's callback (sync buffers 0).
class SoundDevicePortAudio : public SoundDevice {
  public:
    // pBackend null means the PortAudio library itself.
    SoundDevicePortAudio(UserSettingsPointer config,
            SoundManager* pSoundManager,
            const PaDeviceInfo* pDeviceInfo,
            unsigned int devIndex,
            const QHash<PaHostApiIndex, PaHostApiTypeId>& apiIndexToTypeId,
            PortAudioBackend* pBackend = nullptr);
    ~SoundDevicePortAudio() override;

    SoundDeviceError open(bool isClkRefDevice, int syncBuffers) override;
    bool isOpen() const override;
    SoundDeviceError close() override;
    void readProcess() override;
    void writeProcess() override;
    QString getError() const override;
    // Main thread: true when the stream runs no more although it was not
    // stopped, because its server or card went away; the last error then
    // says so.
    bool checkEnded();
    // A stream that ended by itself is left to PortAudio on close: its
    // stop and close would wait for a callback that never comes.
    bool abandonedStream() const {
        return m_abandonedStream;
    }
    unsigned int getDefaultSampleRate() const override;

    // Callback thread; each returns 0 (continue).
    int callbackProcess(unsigned long framesPerBuffer,
            float* pOutput,
            const float* pIn,
            const PaStreamCallbackTimeInfo* pTimeInfo,
            PaStreamCallbackFlags statusFlags);
    int callbackProcessDrift(unsigned long framesPerBuffer,
            float* pOutput,
            const float* pIn,
            const PaStreamCallbackTimeInfo* pTimeInfo,
            PaStreamCallbackFlags statusFlags);
    int callbackProcessClkRef(unsigned long framesPerBuffer,
            float* pOutput,
            const float* pIn,
            const PaStreamCallbackTimeInfo* pTimeInfo,
            PaStreamCallbackFlags statusFlags);

    // The drift flags of the two FIFOs; for diagnosis and tests.
    bool outputDrift() const {
        return m_outputDrift;
    }
    bool inputDrift() const {
        return m_inputDrift;
    }
    FIFO<CSAMPLE>* outputFifo() const {
        return m_outputFifo.get();
    }
    FIFO<CSAMPLE>* inputFifo() const {
        return m_inputFifo.get();
    }
    int invalidTimeInfoCount() const {
        return m_invalidTimeInfoCount;
    }

  private:
    // frames: of this callback, which with JACK is the server's period and
    // not the configured buffer size.
    void updateCallbackEntryToDacTime(
            const PaStreamCallbackTimeInfo* pTimeInfo, unsigned long frames);
    void setUpAudioThread(); // first clock-reference callback after open
    void reportUnderflow(int code);
    void readFromStream(CSAMPLE* pBuffer, SINT samples, int overflowCode);
    void writeToStream(const CSAMPLE* pBuffer, SINT samples, int underflowCode);

    PortAudioBackend* const m_pBackend;
    // Read by the callback (the sound manager's reads and writes of every
    // device), set and cleared by open and close on the main thread.
    std::atomic<PaStream*> m_pStream;
    // Taken from PortAudio's device info, which goes when PortAudio is
    // opened afresh while a page still holds this device.
    unsigned int m_defaultSampleRate;
    PaHostApiTypeId m_deviceTypeId;
    PaStreamParameters m_outputParams;
    PaStreamParameters m_inputParams;
    std::unique_ptr<FIFO<CSAMPLE>> m_outputFifo;
    std::unique_ptr<FIFO<CSAMPLE>> m_inputFifo;
    bool m_outputDrift;
    bool m_inputDrift;
    QString m_lastError;
    bool m_bSetupAudioThread;
    bool m_abandonedStream = false;
    // Takes the device out of the gate of a stream left to PortAudio.
    void abandonGate();
    int m_syncBuffers;
    int m_invalidTimeInfoCount;
    double m_lastCallbackEntrytoDacSecs;
    // The last delay the API's time stamps gave, replaced or not: the next
    // stamps are checked against it, so that one wrong estimate does not
    // make every later stamp look invalid.
    double m_lastReportedEntrytoDacSecs = 0;
    // The id's debug name, made once for the traces of the callbacks.
    QString m_debugName;
    // One frame of the widest direction, for the blocking drift repairs.
    std::vector<CSAMPLE> m_frame;

  public:
    // What PortAudio's callback reaches the device through. A stream left
    // to PortAudio keeps it after the device has let go of it (and may be
    // gone): the callback then only plays silence.
    struct CallbackGate {
        std::atomic<SoundDevicePortAudio*> pDevice{nullptr};
        std::atomic<int> callbacksInside{0};
        std::atomic<int> outputChannels{0};
    };

  private:
    // Owned, except once given up with an abandoned stream.
    CallbackGate* m_pGate = nullptr;
};
