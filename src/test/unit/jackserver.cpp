/*
 * Gives tests a JACK server under their control, a client that listens and plays on it, and a
 * PortAudio backend that times callbacks. The server functions run a script and command line
 * tools, taking the server's name and directory from the environment. The probe's process callback
 * runs on JACK's thread and exchanges recordings, tone settings and clicks with the test through
 * atomics. The backend forwards to the system one but puts its own callback in front of the
 * stream's, which fills preallocated storage while measuring is on. In both, data is written
 * before the counter that announces it.
 */
#include "test/unit/jackserver.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <thread>

#include "test/unit/allocationcounter.h"
#include "test/unit/lockcounter.h"

namespace {

QString serverName() {
    return qEnvironmentVariable("JACK_DEFAULT_SERVER");
}

QString serverDir() {
    return qEnvironmentVariable("TARVO_JACK_SERVER_DIR");
}

// The script's own waits end it on a busy machine too: it gets its
// longest time, a stop's and two starts', and more.
constexpr int kScriptTimeoutMs = 300000;
// A server that runs answers at once; a busy machine may take seconds.
constexpr int kAnswerTimeoutMs = 60000;

// The script's path is relative, so the working directory must be the one that contains tools. A
// script that cannot start, times out, crashes or exits with a non-zero code gives false.
bool runScript(const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QStringLiteral("tools/jack-test-server"), arguments);
    return process.waitForFinished(kScriptTimeoutMs) &&
            process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

namespace jackserver {

// An empty string means that the server can be used; otherwise the text is ready to show as a
// reason for skipping.
QString unavailableReason() {
    if (QStandardPaths::findExecutable(QStringLiteral("jackd")).isEmpty()) {
        return QStringLiteral("jackd is not installed (Debian's jackd2): no JACK server");
    }
    if (serverName().isEmpty() || serverDir().isEmpty()) {
        return QStringLiteral(
                "JACK_DEFAULT_SERVER and TARVO_JACK_SERVER_DIR are not set: "
                "run through ctest, whose fixture starts the server");
    }
    return QString();
}

// Compares the whole answer, so "not running" does not pass. A missing or unresponsive jack_wait
// also counts as not running.
bool isRunning() {
    QProcess process;
    process.start(QStringLiteral("jack_wait"),
            {QStringLiteral("-s"), serverName(), QStringLiteral("-c")});
    if (!process.waitForFinished(kAnswerTimeoutMs)) {
        return false;
    }
    return process.readAllStandardOutput().trimmed() == "running";
}

bool restart(int sampleRate, int framesPerPeriod) {
    return runScript({QStringLiteral("start"),
            serverDir(),
            serverName(),
            QString::number(sampleRate),
            QString::number(framesPerPeriod)});
}

bool stop() {
    return runScript({QStringLiteral("stop"), serverDir()});
}

bool ensureDefault() {
    return restart(kDefaultSampleRate, kDefaultPeriod);
}

} // namespace jackserver

// Both channels get their full size here because the process callback must not allocate. The
// capacity bounds a recording's length.
JackProbe::JackProbe(std::size_t capacityFrames)
        : m_left(capacityFrames, 0.0f),
          m_right(capacityFrames, 0.0f) {
}

JackProbe::~JackProbe() {
    close();
}

// Returns an empty string on success, else the reason. After a later step fails the client stays
// open until close() or the destructor.
QString JackProbe::open() {
    jack_status_t status;
    // JackNoStartServer makes this fail when no server runs, instead of launching one with
    // settings of its own.
    m_pClient = jack_client_open("tarvo-probe", JackNoStartServer, &status);
    if (!m_pClient) {
        return QStringLiteral("cannot open a JACK client (status 0x%1)").arg(status, 0, 16);
    }
    // Read before activation, since process() divides by it.
    m_sampleRate = jack_get_sample_rate(m_pClient);
    const char* inNames[2] = {"in_1", "in_2"};
    const char* outNames[2] = {"out_1", "out_2"};
    for (int i = 0; i < 2; ++i) {
        m_pIn[i] = jack_port_register(
                m_pClient, inNames[i], JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        m_pOut[i] = jack_port_register(
                m_pClient, outNames[i], JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        if (!m_pIn[i] || !m_pOut[i]) {
            return QStringLiteral("cannot register the probe's ports");
        }
    }
    // JACK wants its callbacks set before the client is activated. They receive this object's
    // address, so it must stay in place until close().
    jack_set_process_callback(m_pClient, &JackProbe::process, this);
    jack_on_shutdown(m_pClient, &JackProbe::onShutdown, this);
    jack_set_xrun_callback(m_pClient, &JackProbe::onXrun, this);
    if (jack_activate(m_pClient) != 0) {
        return QStringLiteral("cannot activate the probe");
    }
    return QString();
}

// Can be called repeatedly, as the pointer is cleared. Once the server has shut down there is
// nothing to deactivate, but the client still has to be closed to free it.
void JackProbe::close() {
    if (m_pClient) {
        if (!m_shutDown.load()) {
            jack_deactivate(m_pClient);
        }
        jack_client_close(m_pClient);
        m_pClient = nullptr;
    }
}

// Takes full port names, the output first and the input second. JACK reports an existing
// connection as an error, so connecting twice gives false the second time.
bool JackProbe::connect(const QString& source, const QString& destination) {
    return m_pClient &&
            jack_connect(m_pClient, source.toUtf8().constData(), destination.toUtf8().constData()) ==
            0;
}

bool JackProbe::disconnect(const QString& source, const QString& destination) {
    return m_pClient &&
            jack_disconnect(m_pClient,
                    source.toUtf8().constData(),
                    destination.toUtf8().constData()) == 0;
}

// Treats the port as the destination, so it is meant for input ports. A port without connections
// gives true, an unknown one false.
bool JackProbe::disconnectAll(const QString& port) {
    jack_port_t* pPort = m_pClient ? jack_port_by_name(m_pClient, port.toUtf8().constData())
                                   : nullptr;
    if (!pPort) {
        return false;
    }
    const char** ppConnections = jack_port_get_all_connections(m_pClient, pPort);
    bool ok = true;
    for (const char** pp = ppConnections; pp && *pp; ++pp) {
        // disconnect() stands first so that it still runs after an earlier one has failed.
        ok = disconnect(QString::fromUtf8(*pp), port) && ok;
    }
    jack_free(ppConnections);
    return ok;
}

QString JackProbe::ports() const {
    QString list;
    const char** ppPorts = m_pClient ? jack_get_ports(m_pClient, nullptr, nullptr, 0) : nullptr;
    for (const char** pp = ppPorts; pp && *pp; ++pp) {
        list += QString::fromUtf8(*pp) + QLatin1Char(' ');
    }
    // JACK allocates the list, so it is released with jack_free().
    jack_free(ppPorts);
    return list;
}

// The prefix must match the client name that open() asks for.
QString JackProbe::portName(const char* shortName) const {
    return QStringLiteral("tarvo-probe:") + QString::fromLatin1(shortName);
}

// The flag goes down first and up last, so a callback that sees it raised again also sees the
// reset counters. A start of -1 means that no frame has been recorded yet. The xrun count and
// marks are not reset.
void JackProbe::startRecording() {
    m_recording.store(false);
    m_recordingStart.store(-1);
    m_recorded.store(0);
    m_recording.store(true);
}

// Does not wait: a callback already under way may still add its period.
void JackProbe::stopRecording() {
    m_recording.store(false);
}

// Takes effect from the next period that reads the values; an amplitude of 0 gives silence. The
// phase carries on, so changing the frequency does not restart the wave.
void JackProbe::playTone(double frequency, float amplitude) {
    m_toneFrequency.store(frequency);
    m_toneAmplitude.store(amplitude);
}

void JackProbe::playClick() {
    // Cleared before the request is made, so a value other than -1 belongs to this click.
    m_clickFrame.store(-1);
    m_clickPending.store(true);
}

// static
int JackProbe::process(jack_nframes_t frames, void* pArg) {
    // Runs on JACK's thread, so it takes no locks and allocates nothing. Relaxed loads suffice for
    // m_frame because this is where it is advanced.
    auto* pThis = static_cast<JackProbe*>(pArg);
    const long frame = pThis->m_frame.load(std::memory_order_relaxed);
    if (pThis->m_recording.load(std::memory_order_acquire)) {
        // Port buffers are valid for the current cycle alone, so they are fetched anew each time.
        const auto* pLeft = static_cast<const float*>(jack_port_get_buffer(pThis->m_pIn[0], frames));
        const auto* pRight =
                static_cast<const float*>(jack_port_get_buffer(pThis->m_pIn[1], frames));
        const std::size_t done = pThis->m_recorded.load(std::memory_order_relaxed);
        if (done == 0) {
            // Ties index 0 of the recording to the probe's frame count, so recorded positions can
            // be compared with m_clickFrame.
            pThis->m_recordingStart.store(frame, std::memory_order_release);
        }
        // The last period is cut to fit: with room for 1000 frames and 768 done, a period of 256
        // adds 232. Once full, n is 0 and nothing more is stored.
        const std::size_t n = std::min<std::size_t>(frames, pThis->m_left.size() - done);
        std::copy(pLeft, pLeft + n, pThis->m_left.begin() + static_cast<long>(done));
        std::copy(pRight, pRight + n, pThis->m_right.begin() + static_cast<long>(done));
        // Stored after the samples with release, so a reader that acquires the count finds that
        // many samples complete.
        pThis->m_recorded.store(done + n, std::memory_order_release);
    }
    auto* pOut1 = static_cast<float*>(jack_port_get_buffer(pThis->m_pOut[0], frames));
    auto* pOut2 = static_cast<float*>(jack_port_get_buffer(pThis->m_pOut[1], frames));
    const double frequency = pThis->m_toneFrequency.load(std::memory_order_relaxed);
    const float amplitude = pThis->m_toneAmplitude.load(std::memory_order_relaxed);
    // The phase advance per frame: 441 Hz at 44100 gives a hundredth of a turn. The fmod below
    // keeps the phase under one turn, so precision does not fade over a long run.
    const double step = 2.0 * M_PI * frequency / pThis->m_sampleRate;
    for (jack_nframes_t i = 0; i < frames; ++i) {
        pOut1[i] = amplitude * static_cast<float>(std::sin(pThis->m_phase));
        pOut2[i] = pOut1[i];
        pThis->m_phase = std::fmod(pThis->m_phase + step, 2.0 * M_PI);
    }
    // exchange() takes the request and clears it in one step, giving one click per request. It
    // overwrites the tone on the period's first frame, which makes the stored frame exact.
    if (pThis->m_clickPending.exchange(false, std::memory_order_acq_rel)) {
        pOut1[0] = 1.0f;
        pOut2[0] = 1.0f;
        pThis->m_clickFrame.store(frame, std::memory_order_release);
    }
    pThis->m_frame.store(frame + static_cast<long>(frames), std::memory_order_release);
    return 0;
}

// static
void JackProbe::onShutdown(void* pArg) {
    // Just notes the loss of the server; close() reads the flag and does the releasing.
    static_cast<JackProbe*>(pArg)->m_shutDown.store(true);
}

// static
int JackProbe::onXrun(void* pArg) {
    auto* pThis = static_cast<JackProbe*>(pArg);
    // Marks where in the recording the dropout fell, as the number of frames stored so far. Beyond
    // kMaxXrunMarks dropouts are still counted but not marked.
    const std::size_t recorded = pThis->m_recorded.load(std::memory_order_acquire);
    const int index = pThis->m_xruns.load(std::memory_order_relaxed);
    if (index < kMaxXrunMarks) {
        pThis->m_xrunRecorded[index].store(recorded, std::memory_order_relaxed);
    }
    // Raised after the mark is written, so a reader who sees the new count can read its mark.
    pThis->m_xruns.fetch_add(1, std::memory_order_acq_rel);
    return 0;
}

// The count may exceed the marks kept, hence the minimum.
std::vector<std::size_t> JackProbe::xrunRecordedFrames() const {
    const int count = std::min(xruns(), kMaxXrunMarks);
    std::vector<std::size_t> frames;
    for (int i = 0; i < count; ++i) {
        frames.push_back(m_xrunRecorded[i].load(std::memory_order_relaxed));
    }
    return frames;
}

// One slot per expected callback, allocated here so that the audio thread has nothing to allocate
// for storing times.
MeasuringPortAudioBackend::MeasuringPortAudioBackend(std::size_t maxCallbacks)
        : m_pSystem(PortAudioBackend::system()),
          m_durations(maxCallbacks, 0.0) {
}

// Counters are reset while the flag is down, then the release store makes them visible to the
// callback that sees it up. Old durations stay in place but lie beyond the new count.
void MeasuringPortAudioBackend::startMeasuring() {
    m_measuring.store(false);
    m_callbacks.store(0);
    m_allocations.store(0);
    m_locks.store(0);
    m_measuring.store(true, std::memory_order_release);
}

void MeasuringPortAudioBackend::stopMeasuring() {
    m_measuring.store(false, std::memory_order_release);
    // A callback that saw the flag set ends within its period.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// Callbacks past the capacity are counted without being stored, so the count is cut to the
// storage. Call it after stopMeasuring().
std::vector<double> MeasuringPortAudioBackend::durations() const {
    const std::size_t n = std::min<std::size_t>(
            static_cast<std::size_t>(callbacks()), m_durations.size());
    return std::vector<double>(m_durations.begin(), m_durations.begin() + static_cast<long>(n));
}

// static
int MeasuringPortAudioBackend::measuredCallback(const void* pInput,
        void* pOutput,
        unsigned long frames,
        const PaStreamCallbackTimeInfo* pTimeInfo,
        PaStreamCallbackFlags statusFlags,
        void* pUserData) {
    const auto* pWrapped = static_cast<const Wrapped*>(pUserData);
    MeasuringPortAudioBackend* pThis = pWrapped->pBackend;
    // Outside a measurement the stream's callback is called directly, with its own user data.
    if (!pThis->m_measuring.load(std::memory_order_acquire)) {
        return pWrapped->pCallback(
                pInput, pOutput, frames, pTimeInfo, statusFlags, pWrapped->pUserData);
    }
    t_allocations = 0;
    t_locks = 0;
    const auto start = std::chrono::steady_clock::now();
    // Counting is on just around the wrapped call, so this function's own bookkeeping is left out
    // of the allocation and lock figures.
    t_countAllocations = true;
    t_countLocks = true;
    const int result = pWrapped->pCallback(
            pInput, pOutput, frames, pTimeInfo, statusFlags, pWrapped->pUserData);
    t_countLocks = false;
    t_countAllocations = false;
    const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long index = pThis->m_callbacks.load(std::memory_order_relaxed);
    if (static_cast<std::size_t>(index) < pThis->m_durations.size()) {
        pThis->m_durations[static_cast<std::size_t>(index)] = seconds;
    }
    pThis->m_allocations.fetch_add(t_allocations, std::memory_order_relaxed);
    pThis->m_locks.fetch_add(t_locks, std::memory_order_relaxed);
    pThis->m_frames.store(frames, std::memory_order_relaxed);
    // Raised last with release: whoever reads the count finds the duration and totals of that
    // callback written.
    pThis->m_callbacks.store(index + 1, std::memory_order_release);
    return result;
}

// Device queries and stream control go straight to the system backend; openStream() is where this
// class steps in.
PaError MeasuringPortAudioBackend::initialize() {
    return m_pSystem->initialize();
}
PaError MeasuringPortAudioBackend::terminate() {
    return m_pSystem->terminate();
}
PaDeviceIndex MeasuringPortAudioBackend::getDeviceCount() {
    return m_pSystem->getDeviceCount();
}
const PaDeviceInfo* MeasuringPortAudioBackend::getDeviceInfo(PaDeviceIndex device) {
    return m_pSystem->getDeviceInfo(device);
}
PaHostApiIndex MeasuringPortAudioBackend::getHostApiCount() {
    return m_pSystem->getHostApiCount();
}
const PaHostApiInfo* MeasuringPortAudioBackend::getHostApiInfo(PaHostApiIndex hostApi) {
    return m_pSystem->getHostApiInfo(hostApi);
}
const char* MeasuringPortAudioBackend::getErrorText(PaError error) {
    return m_pSystem->getErrorText(error);
}
PaError MeasuringPortAudioBackend::openStream(PaStream** ppStream,
        const PaStreamParameters* pInputParameters,
        const PaStreamParameters* pOutputParameters,
        double sampleRate,
        unsigned long framesPerBuffer,
        PaStreamFlags streamFlags,
        PaStreamCallback* pCallback,
        void* pUserData) {
    // A stream without a callback is used through blocking reads and writes, so there is nothing
    // to wrap.
    if (!pCallback) {
        return m_pSystem->openStream(ppStream,
                pInputParameters,
                pOutputParameters,
                sampleRate,
                framesPerBuffer,
                streamFlags,
                pCallback,
                pUserData);
    }
    // PortAudio keeps the address of this entry as user data for as long as the stream runs.
    // Entries are therefore not removed on close, and the container must not move them when
    // another stream is opened.
    m_wrapped.push_back(Wrapped{this, pCallback, pUserData});
    return m_pSystem->openStream(ppStream,
            pInputParameters,
            pOutputParameters,
            sampleRate,
            framesPerBuffer,
            streamFlags,
            &MeasuringPortAudioBackend::measuredCallback,
            &m_wrapped.back());
}
// The stream handle is the system backend's own, so it needs no translation here or in the calls
// below.
PaError MeasuringPortAudioBackend::startStream(PaStream* pStream) {
    return m_pSystem->startStream(pStream);
}
PaError MeasuringPortAudioBackend::isStreamStopped(PaStream* pStream) {
    return m_pSystem->isStreamStopped(pStream);
}
PaError MeasuringPortAudioBackend::isStreamActive(PaStream* pStream) {
    return m_pSystem->isStreamActive(pStream);
}
PaError MeasuringPortAudioBackend::stopStream(PaStream* pStream) {
    return m_pSystem->stopStream(pStream);
}
PaError MeasuringPortAudioBackend::closeStream(PaStream* pStream) {
    return m_pSystem->closeStream(pStream);
}
const PaStreamInfo* MeasuringPortAudioBackend::getStreamInfo(PaStream* pStream) {
    return m_pSystem->getStreamInfo(pStream);
}
signed long MeasuringPortAudioBackend::getStreamReadAvailable(PaStream* pStream) {
    return m_pSystem->getStreamReadAvailable(pStream);
}
signed long MeasuringPortAudioBackend::getStreamWriteAvailable(PaStream* pStream) {
    return m_pSystem->getStreamWriteAvailable(pStream);
}
// Blocking transfers pass through without being timed or counted.
PaError MeasuringPortAudioBackend::readStream(PaStream* pStream, void* pBuffer, unsigned long frames) {
    return m_pSystem->readStream(pStream, pBuffer, frames);
}
PaError MeasuringPortAudioBackend::writeStream(
        PaStream* pStream, const void* pBuffer, unsigned long frames) {
    return m_pSystem->writeStream(pStream, pBuffer, frames);
}
bool MeasuringPortAudioBackend::raiseThreadPriority() {
    return m_pSystem->raiseThreadPriority();
}
