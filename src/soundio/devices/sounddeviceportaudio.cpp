/*
 * Moves audio between one PortAudio stream and the engine. open() chooses how: the clock
 * reference's callback runs the sound manager and the engine itself, while other devices exchange
 * samples with readProcess() and writeProcess() through FIFOs, served on the card's side by a
 * callback or, with zero sync buffers, by blocking calls. The two FIFO callbacks differ in whether
 * they correct for clocks that drift apart. PortAudio gets a small gate object instead of the
 * device, so that close() can cut off a stream it cannot stop. What a callback reads is set before
 * the stream starts.
 */
#include "soundio/devices/sounddeviceportaudio.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>

#include "control/controlobject.h"
#include "soundio/devices/audiothreadsetup.h"
#include "soundio/devices/portaudiobackend.h"
#include "soundio/devices/soundmanager.h"
#include "util/cmdlineargs.h"
#include "util/logger.h"
#include "util/realtimethread.h"
#include "util/sampleutil.h"
#include "util/scopedtimer.h"
#include "util/trace.h"
#include "waveform/visualplayposition.h"

namespace {

const tarvo::Logger kLogger("SoundDevicePortAudio");

const QString kMasterGroup = QStringLiteral("[Master]");
constexpr int kStatFlags = 111;

// PortAudio's ALSA devices are named "<card>: <device> (hw:N,M)" or
// "... (plughw:N,M)": the name before the suffix and the "hw:N,M" part.
const QRegularExpression kAlsaHwDeviceRegex(
        QStringLiteral("^(.*) \\((plug)?(hw:(\\d)+(,(\\d)+))?\\)$"));

typedef int (SoundDevicePortAudio::*CallbackMethod)(unsigned long,
        float*,
        const float*,
        const PaStreamCallbackTimeInfo*,
        PaStreamCallbackFlags);

// The plain function PortAudio calls: the device is the user data. Runs
// on PortAudio's callback thread, marked real-time for the call.
template<CallbackMethod method>
int paV19Callback(const void* pInputBuffer,
        void* pOutputBuffer,
        unsigned long framesPerBuffer,
        const PaStreamCallbackTimeInfo* pTimeInfo,
        PaStreamCallbackFlags statusFlags,
        void* pGateData) {
    const tarvo::ScopedRealtimeThread realtime;
    auto* pGate = static_cast<SoundDevicePortAudio::CallbackGate*>(pGateData);
    // Entered before the device is read: a close that finds nobody inside
    // after taking the device away knows no callback reaches it again.
    pGate->callbacksInside.fetch_add(1, std::memory_order_seq_cst);
    SoundDevicePortAudio* pDevice = pGate->pDevice.load(std::memory_order_seq_cst);
    int result = paAbort;
    if (pDevice) {
        result = (pDevice->*method)(framesPerBuffer,
                static_cast<float*>(pOutputBuffer),
                static_cast<const float*>(pInputBuffer),
                pTimeInfo,
                statusFlags);
    } else if (pOutputBuffer) {
        // The buffer would otherwise be played with whatever it holds. The channel count comes
        // from the gate because the device may no longer be asked: 1024 frames of stereo clear
        // 2048 samples.
        SampleUtil::clear(static_cast<float*>(pOutputBuffer),
                static_cast<SINT>(framesPerBuffer) *
                        pGate->outputChannels.load(std::memory_order_relaxed));
    }
    // Pairs with the acquire load in abandonGate(): once the count is seen to drop to zero, the
    // callback's work on the FIFOs is over and visible.
    pGate->callbacksInside.fetch_sub(1, std::memory_order_release);
    return result;
}

constexpr int kGateWaitMs = 1000;

// Channels a set of paths needs: the highest channel any path reaches.
template<class Buffers>
int channelsNeeded(const Buffers& paths) {
    // A path on channels 0-1 and one on channels 2-3 give 4, as the channels below a path are
    // counted too. No paths give 0, which makes open() leave that direction out.
    int channels = 0;
    for (const auto& path : paths) {
        const ChannelGroup group = path.getChannelGroup();
        channels = std::max(channels, group.getChannelBase() + group.getChannelCount());
    }
    return channels;
}

} // namespace

SoundDevicePortAudio::SoundDevicePortAudio(UserSettingsPointer config,
        SoundManager* pSoundManager,
        const PaDeviceInfo* pDeviceInfo,
        unsigned int devIndex,
        const QHash<PaHostApiIndex, PaHostApiTypeId>& apiIndexToTypeId,
        PortAudioBackend* pBackend)
        : SoundDevice(config, pSoundManager),
          m_pBackend(pBackend ? pBackend : PortAudioBackend::system()),
          m_pStream(nullptr),
          m_defaultSampleRate(44100),
          m_deviceTypeId(paInDevelopment),
          m_outputParams(),
          m_inputParams(),
          m_outputDrift(false),
          m_inputDrift(false),
          m_bSetupAudioThread(false),
          m_syncBuffers(2),
          m_invalidTimeInfoCount(0),
          m_lastCallbackEntrytoDacSecs(0) {
    m_deviceId.portAudioIndex = static_cast<int>(devIndex);
    if (pDeviceInfo) {
        const PaHostApiInfo* pHostApiInfo = m_pBackend->getHostApiInfo(pDeviceInfo->hostApi);
        if (pHostApiInfo) {
            m_hostAPI = QString::fromUtf8(pHostApiInfo->name);
        }
        m_dSampleRate = pDeviceInfo->defaultSampleRate;
        m_defaultSampleRate = static_cast<unsigned int>(pDeviceInfo->defaultSampleRate);
        m_deviceTypeId = apiIndexToTypeId.value(pDeviceInfo->hostApi, paInDevelopment);
        const QString name = QString::fromUtf8(pDeviceInfo->name);
        m_deviceId.name = name;
        if (m_deviceTypeId == paALSA) {
            const QRegularExpressionMatch match = kAlsaHwDeviceRegex.match(name);
            if (match.hasMatch()) {
                // "Card: Analog (plughw:1,0)" becomes the name "Card: Analog" and the device
                // "hw:1,0"; the plug prefix is a group of its own and is dropped. A name that does
                // not match stays whole.
                m_deviceId.name = match.captured(1);
                m_deviceId.alsaHwDevice = match.captured(3);
            }
        }
        m_strDisplayName = QString::fromLocal8Bit(pDeviceInfo->name);
        m_iNumInputChannels = pDeviceInfo->maxInputChannels;
        m_iNumOutputChannels = pDeviceInfo->maxOutputChannels;
    }
    m_debugName = m_deviceId.debugName();
}

SoundDevicePortAudio::~SoundDevicePortAudio() {
    // An open stream holds this address as its user data, so close() has to come first. After
    // abandonGate() the pointer is null and nothing is deleted.
    delete m_pGate;
}

SoundDeviceError SoundDevicePortAudio::open(bool isClkRefDevice, int syncBuffers) {
    kLogger.debug() << "SoundDevicePortAudio::open()" << m_deviceId;
    if (m_audioOutputs.isEmpty() && m_audioInputs.isEmpty()) {
        m_lastError = QStringLiteral(
                "No inputs or outputs in SDPA::open() "
                "(THIS IS A BUG, this should be filtered by SM::setupDevices)");
        return SOUNDDEVICE_ERROR_ERR;
    }

    int numOutputChannels = channelsNeeded(m_audioOutputs);
    int numInputChannels = channelsNeeded(m_audioInputs);
    if (m_deviceTypeId == paALSA) {
        // ALSA devices often refuse a single channel.
        if (numInputChannels == 1 && m_iNumInputChannels >= 2) {
            numInputChannels = 2;
        }
        if (numOutputChannels == 1 && m_iNumOutputChannels >= 2) {
            numOutputChannels = 2;
        }
    }

    if (m_dSampleRate <= 0) {
        m_dSampleRate = 44100.0;
    }
    const double bufferMSec = m_framesPerBuffer / m_dSampleRate * 1000;
    kLogger.debug() << "framesPerBuffer:" << m_framesPerBuffer;
    kLogger.debug() << "Requested sample rate: " << m_dSampleRate << "Hz, latency:" << bufferMSec
                    << "ms";
    kLogger.debug() << "Output channels:" << numOutputChannels
                    << "| Input channels:" << numInputChannels;

    // JACK chooses its own buffer size. The frames the engine is asked for
    // are those of each callback.
    unsigned long framesPerStreamBuffer = static_cast<unsigned long>(m_framesPerBuffer);
    if (m_deviceTypeId == paJACK) {
        // Zero lets the host API choose, and the size may then vary from callback to callback.
        framesPerStreamBuffer = 0;
    }

    m_outputParams.device = m_deviceId.portAudioIndex;
    // The channel counts stay in use after opening: callbacks, reads and writes turn frames into
    // samples with them and take zero as a direction that is not open.
    m_outputParams.channelCount = numOutputChannels;
    m_outputParams.sampleFormat = paFloat32;
    m_outputParams.suggestedLatency = bufferMSec / 1000.0;
    m_outputParams.hostApiSpecificStreamInfo = nullptr;
    m_inputParams.device = m_deviceId.portAudioIndex;
    m_inputParams.channelCount = numInputChannels;
    m_inputParams.sampleFormat = paFloat32;
    m_inputParams.suggestedLatency = bufferMSec / 1000.0;
    m_inputParams.hostApiSpecificStreamInfo = nullptr;
    kLogger.debug() << "Opening stream with id" << m_deviceId.portAudioIndex;

    m_syncBuffers = syncBuffers;
    // Starting values for the first callback, which has no predecessor to compare with: the length
    // of one buffer in seconds.
    m_lastCallbackEntrytoDacSecs = bufferMSec / 1000.0;
    m_lastReportedEntrytoDacSecs = m_lastCallbackEntrytoDacSecs;
    m_frame.assign(static_cast<size_t>(std::max({numOutputChannels, numInputChannels, 1})), 0);

    // Stays null with zero sync buffers on a device that is not the clock reference: PortAudio
    // then opens a stream for blocking reads and writes.
    PaStreamCallback* pCallback = nullptr;
    const SINT outSamples = numOutputChannels * m_framesPerBuffer;
    const SINT inSamples = numInputChannels * m_framesPerBuffer;
    if (isClkRefDevice) {
        pCallback = paV19Callback<&SoundDevicePortAudio::callbackProcessClkRef>;
    } else if (m_syncBuffers == 2) {
        // Drift correction: three chunks, half of it silence from the start.
        pCallback = paV19Callback<&SoundDevicePortAudio::callbackProcessDrift>;
        if (numOutputChannels > 0) {
            m_outputFifo = std::make_unique<FIFO<CSAMPLE>>(3 * outSamples);
            // Moves the write index without writing. For stereo and 1024 frames, 3072 of 6144
            // samples are then readable, which leaves a chunk and a half of margin against both an
            // empty and a full FIFO.
            m_outputFifo->releaseWriteRegions(3 * outSamples / 2);
        }
        if (numInputChannels > 0) {
            m_inputFifo = std::make_unique<FIFO<CSAMPLE>>(3 * inSamples);
            m_inputFifo->releaseWriteRegions(3 * inSamples / 2);
        }
    } else if (m_syncBuffers == 1) {
        pCallback = paV19Callback<&SoundDevicePortAudio::callbackProcess>;
        if (numOutputChannels > 0) {
            // One buffer, no margin: engine and callback must take turns. A second callback before
            // the engine has written again finds the FIFO empty and plays silence.
            m_outputFifo = std::make_unique<FIFO<CSAMPLE>>(outSamples);
        }
        if (numInputChannels > 0) {
            m_inputFifo = std::make_unique<FIFO<CSAMPLE>>(inSamples);
        }
    } else if (m_syncBuffers == 0) {
        // Blocking: read and written from the clock reference's callback.
        if (numOutputChannels > 0) {
            m_outputFifo = std::make_unique<FIFO<CSAMPLE>>(2 * outSamples);
        }
        if (numInputChannels > 0) {
            m_inputFifo = std::make_unique<FIFO<CSAMPLE>>(2 * inSamples);
        }
    }

    // A gate is reused after an orderly close. After abandonGate() the old stream keeps its own
    // and a new one is made here.
    if (!m_pGate) {
        m_pGate = new CallbackGate;
    }
    m_pGate->outputChannels.store(numOutputChannels, std::memory_order_relaxed);
    m_pGate->pDevice.store(this, std::memory_order_seq_cst);
    PaStream* pStream = nullptr;
    PaError err = m_pBackend->openStream(&pStream,
            numInputChannels > 0 ? &m_inputParams : nullptr,
            numOutputChannels > 0 ? &m_outputParams : nullptr,
            m_dSampleRate,
            framesPerStreamBuffer,
            paClipOff,
            pCallback,
            m_pGate);
    if (err != paNoError) {
        m_lastError = QString::fromUtf8(m_pBackend->getErrorText(err));
        kLogger.warning() << "Error opening stream:" << m_lastError;
        m_outputFifo.reset();
        m_inputFifo.reset();
        return SOUNDDEVICE_ERROR_ERR;
    }
    kLogger.debug() << "Opened PortAudio stream successfully... starting";

    // The callback runs as soon as the stream starts: what it reads is set
    // before.
    const PaStreamInfo* pStreamInfo = m_pBackend->getStreamInfo(pStream);
    double outputLatencyMSec = bufferMSec;
    if (pStreamInfo) {
        // The stream may run at a rate other than the requested one. Stored before the start
        // because the clock reference's callback divides by it.
        m_dSampleRate = pStreamInfo->sampleRate;
        outputLatencyMSec = pStreamInfo->outputLatency * 1000;
    }
    if (isClkRefDevice) {
        m_invalidTimeInfoCount = 0;
        // Started here because the first callback already asks for the time elapsed since.
        m_clkRefTimer.start();
    }
    // The sound manager's reads and writes in the callback ask for it.
    m_pStream = pStream;

    err = m_pBackend->startStream(pStream);
    if (err != paNoError) {
        m_pStream = nullptr;
        m_lastError = QString::fromUtf8(m_pBackend->getErrorText(err));
        kLogger.warning() << "PortAudio: Start stream error:" << m_lastError;
        err = m_pBackend->closeStream(pStream);
        if (err != paNoError) {
            kLogger.warning() << "PortAudio: Close stream error:"
                              << m_pBackend->getErrorText(err) << m_deviceId;
        }
        m_outputFifo.reset();
        m_inputFifo.reset();
        return SOUNDDEVICE_ERROR_ERR;
    }
    kLogger.debug() << "PortAudio: Started stream successfully";
    if (pStreamInfo) {
        kLogger.debug() << "   Actual sample rate: " << m_dSampleRate
                        << "Hz, latency:" << outputLatencyMSec << "ms";
    }

    if (isClkRefDevice) {
        // Published after a successful start. "latency" is the output latency PortAudio reports,
        // or the buffer length if it gives no stream info; "audio_buffer_size" is the buffer
        // length in either case.
        ControlObject::set(ConfigKey(kMasterGroup, "latency"), outputLatencyMSec);
        ControlObject::set(ConfigKey(kMasterGroup, "samplerate"), m_dSampleRate);
        ControlObject::set(ConfigKey(kMasterGroup, "audio_buffer_size"), bufferMSec);
    }
    return SOUNDDEVICE_ERROR_OK;
}

bool SoundDevicePortAudio::isOpen() const {
    return m_pStream != nullptr;
}

// Four states are told apart: unknown, ended by itself, already stopped, still running. In the
// first two, and when stopping fails, the stream is left to PortAudio and the gate is given up
// with it; otherwise the stream is closed and the gate kept for the next open().
SoundDeviceError SoundDevicePortAudio::close() {
    PaStream* pStream = m_pStream;
    if (pStream) {
        PaError err = m_pBackend->isStreamStopped(pStream);
        if (err < 0) {
            m_pStream = nullptr;
            kLogger.warning() << "PortAudio: Stream already stopped:"
                              << m_pBackend->getErrorText(err) << m_deviceId;
            abandonGate();
            return SOUNDDEVICE_ERROR_ERR;
        }
        if (err == 0 && m_pBackend->isStreamActive(pStream) == 0) {
            // Not stopped yet not running: the server or card went away.
            // PortAudio's stop and close would wait for a callback that
            // never comes; the stream is left to it.
            m_pStream = nullptr;
            kLogger.warning() << "PortAudio: the stream ended by itself, it is not closed:"
                              << m_deviceId;
            abandonGate();
            m_abandonedStream = true;
            m_outputFifo.reset();
            m_inputFifo.reset();
            m_bSetupAudioThread = false;
            return SOUNDDEVICE_ERROR_OK;
        }
        // 1: the stream stopped by itself (the card went away); it is
        // still closed, so that neither it nor the FIFOs are left behind.
        if (err != 1) {
            // Joins the callback thread: the FIFOs are unused from here on.
            err = m_pBackend->stopStream(pStream);
            if (err != paNoError) {
                // It may still call back: without the device.
                m_pStream = nullptr;
                kLogger.warning() << "PortAudio: Stop stream error:"
                                  << m_pBackend->getErrorText(err) << m_deviceId;
                abandonGate();
                return SOUNDDEVICE_ERROR_ERR;
            }
        }
        // Only now: the callback reads it until the stream has stopped.
        m_pStream = nullptr;
        err = m_pBackend->closeStream(pStream);
        if (err != paNoError) {
            kLogger.warning() << "PortAudio: Close stream error:"
                              << m_pBackend->getErrorText(err) << m_deviceId;
            return SOUNDDEVICE_ERROR_ERR;
        }
    }
    m_outputFifo.reset();
    m_inputFifo.reset();
    // The next stream may come with another callback thread, which needs its priority and denormal
    // mode set anew.
    m_bSetupAudioThread = false;
    return SOUNDDEVICE_ERROR_OK;
}

// Takes the device out of the gate, then waits for callbacks that already hold its pointer. Needs
// a gate, which open() has made for any stream that close() finds.
void SoundDevicePortAudio::abandonGate() {
    // The stream keeps the gate; a callback of it that still came would
    // find no device. One inside now leaves within its period.
    m_pGate->pDevice.store(nullptr, std::memory_order_seq_cst);
    QElapsedTimer timer;
    timer.start();
    while (m_pGate->callbacksInside.load(std::memory_order_acquire) != 0 &&
            timer.elapsed() < kGateWaitMs) {
        QThread::msleep(1);
    }
    // Kept for the life of the process, as PortAudio keeps the stream.
    static auto* s_pKeptGates = new std::vector<CallbackGate*>;
    // PortAudio still has the gate's address, so it is neither deleted nor reused. The list itself
    // is on the heap and not destroyed at exit, so the gates remain reachable while the process
    // shuts down.
    s_pKeptGates->push_back(m_pGate);
    m_pGate = nullptr;
}

QString SoundDevicePortAudio::getError() const {
    return m_lastError;
}

bool SoundDevicePortAudio::checkEnded() {
    // Not stopped yet not active means that the stream ended on its own. A negative result of
    // either call is an error and counts as not ended. The stream is just examined here; close()
    // does the tidying.
    if (!m_pStream || m_pBackend->isStreamStopped(m_pStream) != 0 ||
            m_pBackend->isStreamActive(m_pStream) != 0) {
        return false;
    }
    m_lastError = QStringLiteral("The stream of %1 ended: its sound server or card went away")
                          .arg(m_strDisplayName);
    return true;
}

unsigned int SoundDevicePortAudio::getDefaultSampleRate() const {
    return m_defaultSampleRate;
}

// The code tells where it happened: 1 to 5 callbackProcess(), 6 the clock reference, 7 to 11 the
// drift callback, 12 to 20 readProcess() and writeProcess().
void SoundDevicePortAudio::reportUnderflow(int code) {
    if (m_pSoundManager) {
        m_pSoundManager->underflowHappened(code);
    }
}

void SoundDevicePortAudio::readFromStream(CSAMPLE* pBuffer, SINT samples, int overflowCode) {
    const int channels = m_inputParams.channelCount;
    if (samples <= 0) {
        return;
    }
    const PaError err = m_pBackend->readStream(m_pStream, pBuffer, samples / channels);
    if (err == paInputOverflowed) {
        reportUnderflow(overflowCode);
    }
}

void SoundDevicePortAudio::writeToStream(const CSAMPLE* pBuffer, SINT samples, int underflowCode) {
    const int channels = m_outputParams.channelCount;
    if (samples <= 0) {
        return;
    }
    // writeProcess() stays within the room the card announced, repeated frames included, so the
    // call need not wait.
    const PaError err = m_pBackend->writeStream(m_pStream, pBuffer, samples / channels);
    if (err == paOutputUnderflowed) {
        reportUnderflow(underflowCode);
    }
}

void SoundDevicePortAudio::readProcess() {
    const int inChannels = m_inputParams.channelCount;
    // open() makes no FIFO for the clock reference, whose callback handles its own input, so this
    // returns at once there.
    if (!m_pStream || inChannels <= 0 || !m_inputFifo) {
        return;
    }
    const SINT chunk = m_framesPerBuffer * inChannels;

    if (m_syncBuffers == 0) {
        if (m_inputFifo->readAvailable() == 0) {
            // Starts with one chunk of silence to give the card a lead.
            CSAMPLE* pRegion1;
            SINT size1;
            CSAMPLE* pRegion2;
            SINT size2;
            const SINT n = m_inputFifo->acquireWriteRegions(
                    chunk, &pRegion1, &size1, &pRegion2, &size2);
            SampleUtil::clear(pRegion1, size1);
            SampleUtil::clear(pRegion2, size2);
            m_inputFifo->releaseWriteRegions(n);
        }
        const signed long readAvailable = m_pBackend->getStreamReadAvailable(m_pStream);
        const SINT available = readAvailable > 0 ? static_cast<SINT>(readAvailable) * inChannels : 0;
        // A read that reports input overflow: codes 12 and 13 for the two
        // regions, 14 for a dropped frame.
        readIntoFifo(m_inputFifo.get(),
                available,
                chunk,
                inChannels,
                &m_inputDrift,
                &m_frame,
                [this, inChannels](CSAMPLE* pDest, SINT frames, int part) {
                    readFromStream(pDest, frames * inChannels, 12 + part);
                });
    }

    if (!composeInputFromFifo(m_inputFifo.get(), m_framesPerBuffer, inChannels)) {
        reportUnderflow(15);
    }
    if (m_pSoundManager) {
        m_pSoundManager->pushInputBuffers(m_audioInputs, m_framesPerBuffer);
    }
}

void SoundDevicePortAudio::writeProcess() {
    const int outChannels = m_outputParams.channelCount;
    if (!m_pStream || outChannels <= 0 || !m_outputFifo) {
        return;
    }
    const SINT chunk = m_framesPerBuffer * outChannels;
    if (!composeOutputIntoFifo(m_outputFifo.get(), m_framesPerBuffer, outChannels)) {
        reportUnderflow(16);
    }
    if (m_syncBuffers != 0) {
        return;
    }

    const signed long writeAvailable = m_pBackend->getStreamWriteAvailable(m_pStream);
    const SINT available = writeAvailable > 0 ? static_cast<SINT>(writeAvailable) * outChannels : 0;
    const SINT readAvailable = m_outputFifo->readAvailable();
    const SINT copyCount = std::min(available, readAvailable);
    if (copyCount <= 0) {
        return;
    }
    CSAMPLE* pRegion1;
    SINT size1;
    CSAMPLE* pRegion2;
    SINT size2;
    const SINT n = m_outputFifo->acquireReadRegions(
            copyCount, &pRegion1, &size1, &pRegion2, &size2);
    // Samples to remove from the FIFO, which may be more than are written: that is how a frame is
    // dropped.
    SINT released = n;
    if (available < 2 * chunk) {
        if (readAvailable + chunk / 2 < available) {
            // The card takes faster than the engine gives.
            if (m_outputDrift) {
                writeToStream(pRegion1, outChannels, 18);
            } else {
                m_outputDrift = true;
            }
        } else if (available >= chunk / 2 && readAvailable - n <= chunk / 2) {
            m_outputDrift = false;
        } else if (m_outputDrift) {
            // The card is slow: one frame is dropped.
            released = std::min(n + outChannels, readAvailable);
        } else {
            // First sign of a slow card, such as room for 900 with 2048 waiting. If the flag is
            // still set the next time, 900 samples are written and 902 released.
            m_outputDrift = true;
        }
    } else {
        // The card runs dry: the gap is filled with the first frame.
        for (SINT gap = available - n; gap >= outChannels; gap -= outChannels) {
            // Room for 6000 and 2048 waiting leave a gap of 3952 samples, or 1976 stereo frames;
            // with the 2048 written below, the room is used up exactly.
            writeToStream(pRegion1, outChannels, 17);
        }
        reportUnderflow(17);
    }
    writeToStream(pRegion1, size1, 19);
    writeToStream(pRegion2, size2, 20);
    // After the writes, because the regions point into the FIFO and may be overwritten once
    // released.
    m_outputFifo->releaseReadRegions(released);
}

// For one sync buffer: a plain exchange with the FIFOs. Input that does not fit is lost, output
// that is missing becomes silence, and either is reported without ending the stream.
int SoundDevicePortAudio::callbackProcess(unsigned long framesPerBuffer,
        float* pOutput,
        const float* pIn,
        const PaStreamCallbackTimeInfo* pTimeInfo,
        PaStreamCallbackFlags statusFlags) {
    Q_UNUSED(pTimeInfo);
    Trace trace("SoundDevicePortAudio::callbackProcess %1", m_debugName);
    if (statusFlags & (paOutputUnderflow | paInputOverflow)) {
        reportUnderflow(1);
    }
    const SINT frames = static_cast<SINT>(framesPerBuffer);

    const int inChannels = m_inputParams.channelCount;
    if (inChannels > 0 && m_inputFifo && pIn) {
        const SINT chunk = frames * inChannels;
        const SINT room = m_inputFifo->writeAvailable();
        if (room >= chunk) {
            m_inputFifo->write(pIn, chunk);
        } else if (room > 0) {
            m_inputFifo->write(pIn, room);
            reportUnderflow(2);
        } else {
            reportUnderflow(3);
        }
    }

    const int outChannels = m_outputParams.channelCount;
    if (outChannels > 0 && m_outputFifo && pOutput) {
        const SINT chunk = frames * outChannels;
        const SINT waiting = m_outputFifo->readAvailable();
        if (waiting >= chunk) {
            m_outputFifo->read(pOutput, chunk);
        } else if (waiting > 0) {
            m_outputFifo->read(pOutput, waiting);
            // With 1500 of 2048 samples waiting, the last 548 are silence; left alone, that part
            // of the buffer could hold anything.
            SampleUtil::clear(pOutput + waiting, chunk - waiting);
            reportUnderflow(4);
        } else {
            SampleUtil::clear(pOutput, chunk);
            reportUnderflow(5);
        }
    }
    return paContinue;
}

// For two sync buffers: the card and the clock reference run on separate clocks, so the FIFOs
// slowly fill or empty. The fill level before each transfer is compared with a target, one chunk
// for input and two for output. A first deviation just sets a flag; if the flag is still set at
// the next one, a frame is added or dropped. This evens out the clocks without reacting to a
// single early or late callback.
int SoundDevicePortAudio::callbackProcessDrift(unsigned long framesPerBuffer,
        float* pOutput,
        const float* pIn,
        const PaStreamCallbackTimeInfo* pTimeInfo,
        PaStreamCallbackFlags statusFlags) {
    Q_UNUSED(pTimeInfo);
    Trace trace("SoundDevicePortAudio::callbackProcessDrift %1", m_debugName);
    if (statusFlags & (paOutputUnderflow | paInputOverflow)) {
        reportUnderflow(7);
    }
    const SINT frames = static_cast<SINT>(framesPerBuffer);

    const int inChannels = m_inputParams.channelCount;
    if (inChannels > 0 && m_inputFifo && pIn) {
        const SINT chunk = frames * inChannels;
        const SINT waiting = m_inputFifo->readAvailable();
        const SINT room = m_inputFifo->writeAvailable();
        if (waiting < chunk) {
            // The engine takes faster than the card gives.
            m_inputFifo->write(pIn, chunk);
            if (m_inputDrift) {
                // The last frame goes in twice: for stereo and a chunk of 2048, samples 2046 and
                // 2047 are repeated.
                m_inputFifo->write(pIn + chunk - inChannels, inChannels);
            } else {
                m_inputDrift = true;
            }
        } else if (waiting == chunk) {
            m_inputFifo->write(pIn, chunk);
            m_inputDrift = false;
        } else if (room < chunk) {
            if (room > 0) {
                m_inputFifo->write(pIn, room);
                reportUnderflow(8);
            } else {
                reportUnderflow(9);
            }
        } else if (m_inputDrift) {
            // The card is ahead: leaving out the last frame, so that 2046 of 2048 samples go in,
            // brings the level down by one frame per callback.
            m_inputFifo->write(pIn, chunk - inChannels);
        } else {
            m_inputFifo->write(pIn, chunk);
            m_inputDrift = true;
        }
    }

    const int outChannels = m_outputParams.channelCount;
    if (outChannels > 0 && m_outputFifo && pOutput) {
        const SINT chunk = frames * outChannels;
        const SINT waiting = m_outputFifo->readAvailable();
        if (waiting > 2 * chunk) {
            // The engine gives faster than the card takes.
            m_outputFifo->read(pOutput, chunk);
            if (m_outputDrift) {
                CSAMPLE* pRegion1;
                SINT size1;
                CSAMPLE* pRegion2;
                SINT size2;
                const SINT n = m_outputFifo->acquireReadRegions(
                        outChannels, &pRegion1, &size1, &pRegion2, &size2);
                // Releasing without copying skips a frame: 2050 samples leave the FIFO while 2048
                // are played.
                m_outputFifo->releaseReadRegions(n);
            } else {
                m_outputDrift = true;
            }
        } else if (waiting == 2 * chunk) {
            m_outputFifo->read(pOutput, chunk);
            m_outputDrift = false;
        } else if (waiting < chunk) {
            if (waiting > 0) {
                m_outputFifo->read(pOutput, waiting);
                SampleUtil::clear(pOutput + waiting, chunk - waiting);
                reportUnderflow(10);
            } else {
                SampleUtil::clear(pOutput, chunk);
                reportUnderflow(11);
            }
        } else if (m_outputDrift) {
            // One frame short: the last one is played twice.
            m_outputFifo->read(pOutput, chunk - outChannels);
            // With a stereo chunk of 2048 the read filled 2046 samples; samples 2044 and 2045 are
            // now copied to 2046 and 2047.
            std::copy(pOutput + chunk - 2 * outChannels,
                    pOutput + chunk - outChannels,
                    pOutput + chunk - outChannels);
        } else {
            m_outputFifo->read(pOutput, chunk);
            m_outputDrift = true;
        }
    }
    return paContinue;
}

// Takes its own input, runs the engine, fills its own output and then serves the other devices. It
// works on PortAudio's buffers directly, without a FIFO.
int SoundDevicePortAudio::callbackProcessClkRef(unsigned long framesPerBuffer,
        float* pOutput,
        const float* pIn,
        const PaStreamCallbackTimeInfo* pTimeInfo,
        PaStreamCallbackFlags statusFlags) {
    // First, because it measures the time between two entries; work done before it would be
    // counted in.
    updateCallbackEntryToDacTime(pTimeInfo, framesPerBuffer);
    Trace trace("SoundDevicePortAudio::callbackProcessClkRef %1", m_debugName);
    const SINT frames = static_cast<SINT>(framesPerBuffer);

    if (!m_bSetupAudioThread) {
        setUpAudioThread();
    }
    // Anything the callback calls may have changed the mode.
    setDenormalsToZero();

    if (statusFlags & (paOutputUnderflow | paInputOverflow)) {
        reportUnderflow(6);
    }
    if (m_pSoundManager) {
        m_pSoundManager->processUnderflowHappened();
    }

    if (pIn) {
        ScopedTimer t("SoundDevicePortAudio::callbackProcess input %1", m_debugName, kStatFlags);
        composeInputBuffer(pIn, frames, 0, m_inputParams.channelCount);
        if (m_pSoundManager) {
            // The frames of this callback: JACK's may differ from the
            // configured buffer size.
            m_pSoundManager->pushInputBuffers(m_audioInputs, frames);
        }
    }

    if (m_pSoundManager) {
        // The other devices' inputs are needed before the engine computes. The timer is created
        // after this call and so leaves it out.
        m_pSoundManager->readProcess();
        ScopedTimer t("SoundDevicePortAudio::callbackProcess prepare %1", m_debugName, kStatFlags);
        m_pSoundManager->onDeviceOutputCallback(frames);
    }

    if (pOutput) {
        ScopedTimer t("SoundDevicePortAudio::callbackProcess output %1", m_debugName, kStatFlags);
        if (m_outputParams.channelCount <= 0) {
            kLogger.warning()
                    << "SoundDevicePortAudio::callbackProcess m_outputParams channel count "
                       "is zero or less:"
                    << m_outputParams.channelCount;
            return paContinue;
        }
        composeOutputBuffer(pOutput, frames, 0, m_outputParams.channelCount);
    }

    if (m_pSoundManager) {
        m_pSoundManager->writeProcess();
    }
    updateAudioLatencyUsage(frames);
    return paContinue;
}

// A refused priority is no error: playback goes on at the priority the thread has. The flag is set
// either way, so this is tried once per stream.
void SoundDevicePortAudio::setUpAudioThread() {
    if (!m_pBackend->raiseThreadPriority()) {
        kLogger.debug() << "No real-time priority for the sound callback thread";
    }
    m_bSetupAudioThread = true;
    enableDenormalsToZero(kLogger, "");
}

// Finds how long after this callback's entry its output reaches the converter, and hands that to
// VisualPlayPosition. PortAudio's time stamps are checked against a CPU timer, and an estimate
// from the previous value replaces them when they do not fit.
void SoundDevicePortAudio::updateCallbackEntryToDacTime(
        const PaStreamCallbackTimeInfo* pTimeInfo, unsigned long frames) {
    const double timeSinceLastCbSecs = m_clkRefTimer.restart().toDoubleSeconds();
    double callbackEntrytoDacSecs = pTimeInfo
            ? pTimeInfo->outputBufferDacTime - pTimeInfo->currentTime
            : 0.0;
    const double bufferSizeSec = static_cast<double>(frames) / m_dSampleRate;
    // Both sums should name the same moment. With a buffer of 0.02322 s, a last report of 0.030
    // and 0.020 s since the last callback, a report of 0.0332 gives almost 0. A report stuck at
    // 0.030 gives -0.00322, about 14 percent of a buffer, and is refused below.
    const double diff = (timeSinceLastCbSecs + callbackEntrytoDacSecs) -
            (m_lastReportedEntrytoDacSecs + bufferSizeSec);
    // Keeps the report itself, not the corrected value, so that the next check compares reports
    // with reports.
    m_lastReportedEntrytoDacSecs = callbackEntrytoDacSecs;

    // Zero or less, also from a missing pTimeInfo, is not usable. When two buffers or more have
    // passed since the last callback, the comparison says little and is left out.
    if (callbackEntrytoDacSecs <= 0 ||
            (timeSinceLastCbSecs < bufferSizeSec * 2 &&
                    std::abs(diff) / bufferSizeSec > 0.1)) {
        // The time stamps are not usable: the CPU timer takes over.
        ++m_invalidTimeInfoCount;
        // Equal and not greater: one message at the third bad stamp, and no more until open()
        // resets the count.
        if (m_invalidTimeInfoCount == 3 && CommandLineArgs::instance().getDeveloper()) {
            kLogger.warning() << "SoundDevicePortAudio: Audio API provides invalid time stamps,"
                              << "syncing waveforms with a CPU Timer"
                              << "DacTime:" << (pTimeInfo ? pTimeInfo->outputBufferDacTime : 0.0)
                              << "EntrytoDac:" << callbackEntrytoDacSecs
                              << "TimeSinceLastCb:" << timeSinceLastCbSecs << "diff:" << diff;
        }
        // Previous value plus one buffer minus the time elapsed: 0.030 + 0.02322 - 0.020 = 0.03322
        // s. The limits, 0 and two buffers (0.04644 s), keep an early or late callback from
        // pushing it too far.
        callbackEntrytoDacSecs =
                (m_lastCallbackEntrytoDacSecs + bufferSizeSec) - timeSinceLastCbSecs;
        callbackEntrytoDacSecs =
                std::max(std::min(callbackEntrytoDacSecs, bufferSizeSec * 2), 0.0);
    }
    VisualPlayPosition::setCallbackEntryToDacSecs(callbackEntrytoDacSecs, m_clkRefTimer);
    // The value in use, reported or estimated, is the base of the next estimate.
    m_lastCallbackEntrytoDacSecs = callbackEntrytoDacSecs;
}

