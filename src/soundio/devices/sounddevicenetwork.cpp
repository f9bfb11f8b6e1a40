/*
 * Turns a network stream into a sound device and can pace the engine without a card. open()
 * creates a sample FIFO for each used direction and, for the clock reference, a thread that
 * repeats processClkRefPass() until close() stops it. Each pass has the sound manager read inputs,
 * run the engine and write outputs, then sleeps until the stream's clock reaches a running target.
 * writeProcess() offers the same samples to each worker of the stream, and workerWrite() keeps a
 * worker in step with the stream time by adding silence or single frames. The thread has to be
 * joined before the FIFOs go.
 */
#include "soundio/devices/sounddevicenetwork.h"

#include <QCoreApplication>
#include <algorithm>

#include "control/controlobject.h"
#include "engine/sidechain/enginenetworkstream.h"
#include "engine/sidechain/networkoutputstreamworker.h"
#include "soundio/devices/audiothreadsetup.h"
#include "soundio/devices/soundmanager.h"
#include "util/logger.h"
#include "util/realtimethread.h"
#include "util/sampleutil.h"
#include "util/scopedtimer.h"
#include "util/trace.h"
#include "waveform/visualplayposition.h"

namespace {

const tarvo::Logger kLogger("SoundDeviceNetwork");

const QString kNetworkName = QStringLiteral("Network stream");
const QString kMasterGroup = QStringLiteral("[Master]");
constexpr int kStatFlags = 111;
// A worker is told that output waits once about this many frames do.
constexpr SINT kWorkerOutputFrames = 8192;

// A worker FIFO that is too full loses samples; the warning comes on the
// first loss and then ever more rarely, so that a stalled worker does not
// flood the log from the engine thread.
bool countOverflow(NetworkOutputStreamWorker* pWorker) {
    const int before = pWorker->getOverflowCount();
    pWorker->incrementOverflowCount();
    // Holds when before is 0, 1, 3, 7 and so on, one less than a power of two, so the 1st, 2nd,
    // 4th and 8th losses are logged. The 5th is not: 4 & 5 is 4.
    return (before & (before + 1)) == 0;
}

} // namespace

SoundDeviceNetwork::SoundDeviceNetwork(UserSettingsPointer config,
        SoundManager* pSoundManager,
        QSharedPointer<EngineNetworkStream> pNetworkStream)
        : SoundDevice(config, pSoundManager),
          m_pNetworkStream(pNetworkStream),
          m_outputDrift(false),
          m_inputDrift(false),
          m_denormals(false),
          m_audioBufferTimeNs(0),
          m_targetTimeUs(0) {
    m_deviceId.name = kNetworkName;
    m_hostAPI = kNetworkName;
    m_strDisplayName = QCoreApplication::translate("SoundDeviceNetwork", "Network stream");
    m_dSampleRate = 44100.0;
    // Without a stream both counts are zero: open() then makes no FIFO and isOpen() stays false.
    m_iNumOutputChannels = m_pNetworkStream ? m_pNetworkStream->getNumOutputChannels() : 0;
    m_iNumInputChannels = m_pNetworkStream ? m_pNetworkStream->getNumInputChannels() : 0;
    m_debugName = m_deviceId.debugName();
}

SoundDeviceNetwork::~SoundDeviceNetwork() {
    // The clock thread keeps a plain pointer to this device, so it must be joined before the
    // members are destroyed.
    close();
}

SoundDeviceError SoundDeviceNetwork::open(bool isClkRefDevice, int syncBuffers) {
    Q_UNUSED(syncBuffers);
    kLogger.debug() << "open:" << m_deviceId;
    kLogger.debug() << "framesPerBuffer:" << m_framesPerBuffer;
    m_audioBufferTimeNs = static_cast<qint64>(m_framesPerBuffer / m_dSampleRate * 1e9);
    kLogger.debug() << "Requested sample rate: " << m_dSampleRate
                    << "Hz, latency:" << m_audioBufferTimeNs << "ns";

    if (m_iNumOutputChannels > 0) {
        m_outputFifo = std::make_unique<FIFO<CSAMPLE>>(
                2 * m_iNumOutputChannels * m_framesPerBuffer);
    }
    if (m_iNumInputChannels > 0) {
        m_inputFifo = std::make_unique<FIFO<CSAMPLE>>(
                2 * m_iNumInputChannels * m_framesPerBuffer);
    }
    m_frame.assign(static_cast<size_t>(std::max(m_iNumInputChannels, 1)), 0);
    m_outputDrift = false;
    m_inputDrift = false;
    // The denormal mode belongs to a thread, so the thread of this run has to set it again.
    m_denormals = false;
    if (m_pNetworkStream) {
        m_pNetworkStream->startStream(m_dSampleRate);
    }

    if (isClkRefDevice) {
        const double bufferMSec = m_audioBufferTimeNs / 1e6;
        ControlObject::set(ConfigKey(kMasterGroup, "latency"), bufferMSec);
        ControlObject::set(ConfigKey(kMasterGroup, "audio_buffer_size"), bufferMSec);
        ControlObject::set(ConfigKey(kMasterGroup, "samplerate"), m_dSampleRate);
        // The first pass adds another buffer to this: 1024 frames at 44100 Hz last 23219 us, so it
        // aims at 46438 us of stream time.
        m_targetTimeUs = m_audioBufferTimeNs / 1000;
        m_pThread = std::make_unique<SoundDeviceNetworkThread>(this);
        // Last, since the thread reads the FIFOs, the target time and the flags as soon as it
        // runs.
        m_pThread->start(QThread::TimeCriticalPriority);
    }
    return SOUNDDEVICE_ERROR_OK;
}

bool SoundDeviceNetwork::isOpen() const {
    return m_inputFifo || m_outputFifo;
}

SoundDeviceError SoundDeviceNetwork::close() {
    if (m_pNetworkStream) {
        m_pNetworkStream->stopStream();
    }
    if (m_pThread) {
        // stop() merely sets a flag that the loop tests between passes, so wait() may last one
        // pass and its sleep.
        m_pThread->stop();
        m_pThread->wait();
        while (!m_pThread->done()) {
            QThread::yieldCurrentThread();
        }
        m_pThread.reset();
    }
    m_outputFifo.reset();
    m_inputFifo.reset();
    return SOUNDDEVICE_ERROR_OK;
}

QString SoundDeviceNetwork::getError() const {
    return QString();
}

// The code names the place: 21 input FIFO too short, 22 pass finished late, 23 output not composed
// in full, 24 a worker far behind.
void SoundDeviceNetwork::reportUnderflow(int code) {
    if (m_pSoundManager) {
        m_pSoundManager->underflowHappened(code);
    }
}

void SoundDeviceNetwork::callbackProcessClkRef(const SoundDeviceNetworkThread& thread) {
    const tarvo::ScopedRealtimeThread realtime;
    while (!thread.stopRequested()) {
        const qint64 sleepUs = processClkRefPass();
        if (sleepUs > 0) {
            QThread::usleep(static_cast<unsigned long>(sleepUs));
        }
    }
}

qint64 SoundDeviceNetwork::processClkRefPass() {
    m_clkRefTimer.start();
    const qint64 bufferTimeUs = m_audioBufferTimeNs / 1000;
    qint64 nowUs = m_pNetworkStream ? m_pNetworkStream->getStreamTimeUs() : 0;
    m_targetTimeUs += bufferTimeUs;
    // Time left until this buffer is due, in seconds: target 46438 us and clock 20000 us give
    // 0.026438. The lower bound keeps it positive when the pass starts late.
    const double entryToDacSecs = std::max((m_targetTimeUs - nowUs) * 0.000001, 0.0001);
    VisualPlayPosition::setCallbackEntryToDacSecs(entryToDacSecs, m_clkRefTimer);

    {
        Trace trace("SoundDeviceNetwork::callbackProcessClkRef %1", m_debugName);
        if (!m_denormals) {
            m_denormals = true;
            enableDenormalsToZero(kLogger, "SSE: ");
        }
        if (m_pSoundManager) {
            m_pSoundManager->readProcess();
            {
                ScopedTimer t("SoundDevicePortAudio::callbackProcess prepare %1",
                        m_debugName,
                        kStatFlags);
                m_pSoundManager->onDeviceOutputCallback(m_framesPerBuffer);
            }
            m_pSoundManager->writeProcess();
            m_pSoundManager->processUnderflowHappened();
        }
    }

    updateAudioLatencyUsage(m_framesPerBuffer);

    // The clock is read again because the engine took time. Target 46438 and clock 30000 give a
    // sleep of 16438 us; with the clock at 50000 the pass is late, returns 0, and the next one
    // aims at 50000 + 23219.
    nowUs = m_pNetworkStream ? m_pNetworkStream->getStreamTimeUs() : 0;
    if (nowUs <= m_targetTimeUs) {
        return m_targetTimeUs - nowUs;
    }
    // Late: the next buffer is counted from now.
    reportUnderflow(22);
    m_targetTimeUs = nowUs;
    return 0;
}

void SoundDeviceNetwork::readProcess() {
    const int inChannels = m_iNumInputChannels;
    if (!m_inputFifo || !m_pNetworkStream || inChannels <= 0) {
        return;
    }
    const SINT chunk = m_framesPerBuffer * inChannels;
    // Frames become samples, 500 frames of stereo being 1000; a negative count is taken as nothing
    // to read.
    const SINT available = std::max(m_pNetworkStream->getReadExpected(), 0) * inChannels;
    readIntoFifo(m_inputFifo.get(),
            available,
            chunk,
            inChannels,
            &m_inputDrift,
            &m_frame,
            [this](CSAMPLE* pDest, SINT frames, int) {
                m_pNetworkStream->read(pDest, frames);
            });

    if (!composeInputFromFifo(m_inputFifo.get(), m_framesPerBuffer, inChannels)) {
        reportUnderflow(21);
    }
    if (m_pSoundManager) {
        m_pSoundManager->pushInputBuffers(m_audioInputs, m_framesPerBuffer);
    }
}

void SoundDeviceNetwork::writeProcess() {
    const int outChannels = m_iNumOutputChannels;
    if (!m_outputFifo || outChannels <= 0) {
        return;
    }
    const SINT chunk = m_framesPerBuffer * outChannels;
    if (!composeOutputIntoFifo(m_outputFifo.get(), m_framesPerBuffer, outChannels)) {
        reportUnderflow(23);
    }

    CSAMPLE* pRegion1;
    SINT size1;
    CSAMPLE* pRegion2;
    SINT size2;
    // A FIFO that wraps around yields two regions. They are released after the loop over the
    // workers, so each worker can copy from the same samples.
    const SINT readAvailable = m_outputFifo->acquireReadRegions(
            m_outputFifo->readAvailable(), &pRegion1, &size1, &pRegion2, &size2);
    if (m_pNetworkStream) {
        const EngineNetworkStream::WorkerAccess workers(*m_pNetworkStream);
        for (int i = 0; i < workers.size(); ++i) {
            NetworkOutputStreamWorker* pWorker = workers.at(i);
            if (pWorker) {
                workerWrite(pWorker, chunk, readAvailable, pRegion1, size1, pRegion2, size2);
            }
        }
    }
    // Released even when no worker took the samples, or the FIFO would fill up.
    m_outputFifo->releaseReadRegions(readAvailable);
}

void SoundDeviceNetwork::workerWrite(NetworkOutputStreamWorker* pWorker,
        SINT chunk,
        SINT readAvailable,
        const CSAMPLE* pRegion1,
        SINT size1,
        const CSAMPLE* pRegion2,
        SINT size2) {
    const int outChannels = m_iNumOutputChannels;
    // Samples this worker is behind the stream: at time 10000 with 8976 stereo frames written,
    // 2048 are due. With zero or less it is not behind and gets nothing this time.
    const qint64 expected = outChannels *
            (static_cast<qint64>(pWorker->getStreamTimeFrames()) - pWorker->getFramesWritten());
    SINT copyCount = static_cast<SINT>(std::min<qint64>(readAvailable, expected));
    if (copyCount <= 0) {
        return;
    }
    const qint64 missing = expected - copyCount;
    if (missing > chunk) {
        // Far behind: the gap becomes silence.
        workerWriteFrames(pWorker, nullptr, static_cast<SINT>(missing / outChannels));
        reportUnderflow(24);
    } else if (missing > chunk / 2) {
        // More than half a chunk is missing, but no more than a chunk. With a chunk of 2048, 3200
        // due and 2048 waiting, 1152 are missing: the first time just the flag is set, and if it
        // is still set the next time, the first frame goes out twice.
        if (pWorker->outputDrift()) {
            workerWriteFrames(pWorker, pRegion1, 1);
        } else {
            pWorker->setOutputDrift(true);
        }
    } else if (expected >= chunk / 2 && readAvailable <= chunk + chunk / 2) {
        pWorker->setOutputDrift(false);
    } else if (pWorker->outputDrift()) {
        copyCount = std::min(copyCount + outChannels, readAvailable);
    } else {
        pWorker->setOutputDrift(true);
    }

    const SINT first = std::min(copyCount, size1);
    workerWriteFrames(pWorker, pRegion1, first / outChannels);
    const SINT second = std::min(copyCount - first, size2);
    if (second > 0) {
        workerWriteFrames(pWorker, pRegion2, second / outChannels);
    }

    const QSharedPointer<FIFO<CSAMPLE>> pFifo = pWorker->getOutputFifo();
    if (pFifo && pFifo->readAvailable() >= outChannels * kWorkerOutputFrames - copyCount / 2) {
        pWorker->outputAvailable();
    }
}

void SoundDeviceNetwork::workerWriteFrames(
        NetworkOutputStreamWorker* pWorker, const CSAMPLE* pBuffer, SINT frames) {
    // While the worker's thread is not waiting, the frames are counted but not stored; otherwise
    // they would pile up as missing and come out as silence later.
    if (!pWorker->threadWaiting()) {
        pWorker->addFramesWritten(frames);
        return;
    }
    const QSharedPointer<FIFO<CSAMPLE>> pFifo = pWorker->getOutputFifo();
    if (!pFifo) {
        return;
    }
    const int outChannels = m_iNumOutputChannels;
    const SINT samples = frames * outChannels;
    if (pFifo->writeAvailable() < samples && countOverflow(pWorker)) {
        if (pBuffer) {
            kLogger.warning() << "write: worker buffer full, losing samples";
        } else {
            kLogger.warning() << "writeSilence: worker buffer full, losing samples";
        }
    }
    CSAMPLE* pRegion1;
    SINT size1;
    CSAMPLE* pRegion2;
    SINT size2;
    const SINT n = pFifo->acquireWriteRegions(samples, &pRegion1, &size1, &pRegion2, &size2);
    if (pBuffer) {
        SampleUtil::copy(pRegion1, pBuffer, size1);
        SampleUtil::copy(pRegion2, pBuffer + size1, size2);
    } else {
        SampleUtil::clear(pRegion1, size1);
        SampleUtil::clear(pRegion2, size2);
    }
    pFifo->releaseWriteRegions(n);
    // Counts what fitted: of 2048 stereo samples with room for 1500, 750 frames are counted and
    // 274 stay due, to be seen as missing by a later workerWrite().
    pWorker->addFramesWritten(n / outChannels);
}
