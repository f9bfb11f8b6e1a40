#pragma once

#include <jack/jack.h>

#include <QString>
#include <array>
#include <atomic>
#include <cstddef>
#include <vector>

// The JACK dummy server that ctest's fixture starts for the sound-device
// tests (tools/jack-test-server): its name comes from JACK_DEFAULT_SERVER,
// its folder from TARVO_JACK_SERVER_DIR.
namespace jackserver {

// Empty when the tests can run, else why not.
QString unavailableReason();
bool isRunning();
// Stops the server (if it runs) and starts it again with these settings.
bool restart(int sampleRate, int framesPerPeriod);
bool stop();
// Back to the fixture's settings, started when it does not run.
bool ensureDefault();

constexpr int kDefaultSampleRate = 44100;
constexpr int kDefaultPeriod = 512;

} // namespace jackserver

// A client of the test's own on the server: records its two inputs and
// plays a tone or a click on its two outputs.
class JackProbe {
  public:
    explicit JackProbe(std::size_t capacityFrames);
    ~JackProbe();

    // Empty on success, else why it failed.
    QString open();
    void close();
    bool connect(const QString& source, const QString& destination);
    bool disconnect(const QString& source, const QString& destination);
    // Takes every connection of the port away.
    bool disconnectAll(const QString& port);
    QString portName(const char* shortName) const;
    // Every port of the server, for failure messages.
    QString ports() const;

    void startRecording();
    void stopRecording();
    std::size_t recorded() const {
        return m_recorded.load(std::memory_order_acquire);
    }
    // The server frame at which the recording's first frame arrived.
    long recordingStartFrame() const {
        return m_recordingStart.load(std::memory_order_acquire);
    }
    const std::vector<float>& left() const {
        return m_left;
    }
    const std::vector<float>& right() const {
        return m_right;
    }

    void playTone(double frequency, float amplitude);
    // A single sample of 1.0 at the start of the next period; the frame
    // it went out at is clickFrame() once it has.
    void playClick();
    long clickFrame() const {
        return m_clickFrame.load(std::memory_order_acquire);
    }
    long frame() const {
        return m_frame.load(std::memory_order_acquire);
    }
    bool shutDown() const {
        return m_shutDown.load();
    }
    // The cycles the server reported as missed (by any client) since open.
    int xruns() const {
        return m_xruns.load(std::memory_order_acquire);
    }
    // For each of the first kMaxXrunMarks of them, how many frames the
    // recording held when it was reported.
    std::vector<std::size_t> xrunRecordedFrames() const;
    static constexpr int kMaxXrunMarks = 256;

  private:
    static int process(jack_nframes_t frames, void* pArg);
    static void onShutdown(void* pArg);
    static int onXrun(void* pArg);

    jack_client_t* m_pClient = nullptr;
    jack_port_t* m_pIn[2] = {nullptr, nullptr};
    jack_port_t* m_pOut[2] = {nullptr, nullptr};
    std::vector<float> m_left;
    std::vector<float> m_right;
    std::atomic<bool> m_recording{false};
    std::atomic<std::size_t> m_recorded{0};
    std::atomic<long> m_recordingStart{-1};
    std::atomic<double> m_toneFrequency{0.0};
    std::atomic<float> m_toneAmplitude{0.0f};
    double m_phase = 0.0;
    std::atomic<bool> m_clickPending{false};
    std::atomic<long> m_clickFrame{-1};
    std::atomic<long> m_frame{0};
    std::atomic<bool> m_shutDown{false};
    std::atomic<int> m_xruns{0};
    std::array<std::atomic<std::size_t>, kMaxXrunMarks> m_xrunRecorded{};
    double m_sampleRate = 0.0;
};

#include <chrono>
#include <list>

#include "soundio/devices/portaudiobackend.h"

// PortAudio itself, with each stream's callback wrapped: while measuring,
// every callback on PortAudio's thread is timed, and what it allocates and
// locks there is counted.
class MeasuringPortAudioBackend : public PortAudioBackend {
  public:
    explicit MeasuringPortAudioBackend(std::size_t maxCallbacks);

    // Main thread, while the stream runs.
    void startMeasuring();
    void stopMeasuring();
    long callbacks() const {
        return m_callbacks.load(std::memory_order_acquire);
    }
    long allocations() const {
        return m_allocations.load(std::memory_order_acquire);
    }
    long locks() const {
        return m_locks.load(std::memory_order_acquire);
    }
    // Seconds per callback, in order; valid after stopMeasuring.
    std::vector<double> durations() const;
    unsigned long lastFrames() const {
        return m_frames.load(std::memory_order_acquire);
    }

    PaError initialize() override;
    PaError terminate() override;
    PaDeviceIndex getDeviceCount() override;
    const PaDeviceInfo* getDeviceInfo(PaDeviceIndex device) override;
    PaHostApiIndex getHostApiCount() override;
    const PaHostApiInfo* getHostApiInfo(PaHostApiIndex hostApi) override;
    const char* getErrorText(PaError error) override;
    PaError openStream(PaStream** ppStream,
            const PaStreamParameters* pInputParameters,
            const PaStreamParameters* pOutputParameters,
            double sampleRate,
            unsigned long framesPerBuffer,
            PaStreamFlags streamFlags,
            PaStreamCallback* pCallback,
            void* pUserData) override;
    PaError startStream(PaStream* pStream) override;
    PaError isStreamStopped(PaStream* pStream) override;
    PaError isStreamActive(PaStream* pStream) override;
    PaError stopStream(PaStream* pStream) override;
    PaError closeStream(PaStream* pStream) override;
    const PaStreamInfo* getStreamInfo(PaStream* pStream) override;
    signed long getStreamReadAvailable(PaStream* pStream) override;
    signed long getStreamWriteAvailable(PaStream* pStream) override;
    PaError readStream(PaStream* pStream, void* pBuffer, unsigned long frames) override;
    PaError writeStream(PaStream* pStream, const void* pBuffer, unsigned long frames) override;
    bool raiseThreadPriority() override;

  private:
    struct Wrapped {
        MeasuringPortAudioBackend* pBackend;
        PaStreamCallback* pCallback;
        void* pUserData;
    };
    static int measuredCallback(const void* pInput,
            void* pOutput,
            unsigned long frames,
            const PaStreamCallbackTimeInfo* pTimeInfo,
            PaStreamCallbackFlags statusFlags,
            void* pUserData);

    PortAudioBackend* const m_pSystem;
    std::list<Wrapped> m_wrapped; // main thread; outlives the streams
    std::vector<double> m_durations;
    std::atomic<bool> m_measuring{false};
    std::atomic<long> m_callbacks{0};
    std::atomic<long> m_allocations{0};
    std::atomic<long> m_locks{0};
    std::atomic<unsigned long> m_frames{0};
};
