#pragma once

#include <QSharedPointer>
#include <QThread>
#include <atomic>
#include <memory>
#include <vector>

#include "soundio/sounddevice.h"
#include "util/fifo.h"

class EngineNetworkStream;
class NetworkOutputStreamWorker;
class SoundDeviceNetworkThread;

// A sound device without a sound card: its outputs feed the workers of the
// network stream and its inputs read from the stream. As clock reference
// it runs a thread of its own that paces the engine by the stream's clock.
class SoundDeviceNetwork : public SoundDevice {
  public:
    SoundDeviceNetwork(UserSettingsPointer config,
            SoundManager* pSoundManager,
            QSharedPointer<EngineNetworkStream> pNetworkStream);
    ~SoundDeviceNetwork() override;

    SoundDeviceError open(bool isClkRefDevice, int syncBuffers) override;
    bool isOpen() const override;
    SoundDeviceError close() override;
    void readProcess() override;
    void writeProcess() override;
    QString getError() const override;
    unsigned int getDefaultSampleRate() const override {
        return 44100;
    }

    // Clock thread: runs the engine until the thread is asked to stop.
    void callbackProcessClkRef(const SoundDeviceNetworkThread& thread);
    // One pass of the clock loop: one buffer through the engine and every
    // device. Returns the microseconds to sleep before the next pass.
    qint64 processClkRefPass();

  private:
    void workerWrite(NetworkOutputStreamWorker* pWorker,
            SINT chunk,
            SINT readAvailable,
            const CSAMPLE* pRegion1,
            SINT size1,
            const CSAMPLE* pRegion2,
            SINT size2);
    // Frames of pBuffer, or of silence when it is null, into the worker's
    // FIFO while its thread waits; what does not fit is lost.
    void workerWriteFrames(NetworkOutputStreamWorker* pWorker, const CSAMPLE* pBuffer, SINT frames);
    void reportUnderflow(int code);

    QSharedPointer<EngineNetworkStream> m_pNetworkStream;
    std::unique_ptr<FIFO<CSAMPLE>> m_outputFifo;
    std::unique_ptr<FIFO<CSAMPLE>> m_inputFifo;
    bool m_outputDrift;
    bool m_inputDrift;
    bool m_denormals;
    qint64 m_audioBufferTimeNs;
    std::unique_ptr<SoundDeviceNetworkThread> m_pThread;
    qint64 m_targetTimeUs;
    QString m_debugName;
    // One input frame for the drift repairs, sized at open.
    std::vector<CSAMPLE> m_frame;
};

// The clock thread of the network device.
class SoundDeviceNetworkThread : public QThread {
    Q_OBJECT
  public:
    explicit SoundDeviceNetworkThread(SoundDeviceNetwork* pParent)
            : m_pParent(pParent) {
    }
    void stop() {
        m_stop.store(true);
    }
    bool stopRequested() const {
        return m_stop.load();
    }
    // After QThread::wait: true, and everything the thread did is visible
    // (also to the thread sanitizer, which does not see into Qt's wait).
    bool done() const {
        return m_done.load(std::memory_order_acquire);
    }

  protected:
    void run() override {
        m_pParent->callbackProcessClkRef(*this);
        m_done.store(true, std::memory_order_release);
    }

  private:
    SoundDeviceNetwork* m_pParent; // not owned
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
};
