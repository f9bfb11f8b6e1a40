#include "engine/enginebufferscalerubberband.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>

#include "engine/engineworker.h"
#include "engine/engineworkerscheduler.h"
#include "engine/readaheadmanager.h"
#include "engine/rubberbandpreparation.h"
#include "engine/scalerlatency.h"
#include "util/logger.h"
#include "util/realtimestatcounter.h"
#include "util/sampleutil.h"

namespace {

const tarvo::Logger kLogger("EngineBufferScaleRubberBand");

// The largest callback, in samples.
constexpr SINT kBufferSamples = 160000;
// Frames handed to the stretcher at most per process call.
constexpr SINT kMaxProcessFrames = 256;
constexpr double kMinSpeed = 1.0 / 128;

// Buffers in which output was missing (the source ran dry).
tarvo::RealtimeStatCounter s_underflow("EngineBufferScaleRubberBand::getScaled underflow");

// The library's time ratio for a speed. Shifted in pitch, the library
// takes a time ratio of exactly 1 apart: a jump to it together with the
// pitch scale has it read up to 3.4 times its input for seconds, a jump
// from it half of it. A ratio a billionth off it plays as the speed
// (a sixth of a frame an hour).
double timeRatioFor(double speed, double pitchScale) {
    const double timeRatio = 1.0 / speed;
    return timeRatio == 1.0 && pitchScale != 1.0 ? 1.0 - 1e-9 : timeRatio;
}

// A stretcher as every deck's starts.
std::unique_ptr<RubberBand::RubberBandStretcher> preparedStretcher(SINT sampleRate, int channels) {
    auto pStretcher = std::make_unique<RubberBand::RubberBandStretcher>(
            sampleRate, channels, RubberBand::RubberBandStretcher::OptionProcessRealTime);
    prepareRubberBandStretcher(pStretcher.get(), channels, kMaxProcessFrames);
    return pStretcher;
}

} // namespace

// Builds prepared stretchers on its own thread: one is kept ready, set to
// the deck's pitch scale and time ratio, and the one a clear() put aside
// is freed here.
class RubberBandPreparer : public EngineWorker {
  public:
    RubberBandPreparer(SINT sampleRate, int channels)
            : m_sampleRate(sampleRate),
              m_channels(channels),
              m_pReady(nullptr),
              m_pRetired(nullptr),
              m_wantedPitchScale(1.0),
              m_wantedTimeRatio(1.0),
              m_stop(false) {
    }

    // Owner thread: stops the thread; frees what it holds.
    ~RubberBandPreparer() override {
        m_stop.store(true, std::memory_order_release);
        releaseRunSemaphore();
        wait();
        delete m_pReady.exchange(nullptr, std::memory_order_acquire);
        delete m_pRetired.exchange(nullptr, std::memory_order_acquire);
    }

    // Engine thread: a prepared stretcher, or null while none is ready or
    // the one put aside before is not freed yet. Never blocks.
    RubberBand::RubberBandStretcher* take() {
        if (m_pRetired.load(std::memory_order_acquire)) {
            return nullptr;
        }
        return m_pReady.exchange(nullptr, std::memory_order_acq_rel);
    }

    bool ready() const {
        return m_pReady.load(std::memory_order_acquire) &&
                !m_pRetired.load(std::memory_order_acquire);
    }

    // Engine thread, after take: the stretcher replaced, to be freed.
    void putAside(RubberBand::RubberBandStretcher* pStretcher) {
        m_pRetired.store(pStretcher, std::memory_order_release);
        workReady();
    }

    // Engine thread: what the deck's stretcher is set to. The library
    // changes its windows as it is set (allocating: from a pitch scale of
    // 2 on, for one), so the one kept ready is set to it here.
    void want(double pitchScale, double timeRatio) {
        if (pitchScale == m_wantedPitchScale.load(std::memory_order_relaxed) &&
                timeRatio == m_wantedTimeRatio.load(std::memory_order_relaxed)) {
            return;
        }
        m_wantedPitchScale.store(pitchScale, std::memory_order_relaxed);
        m_wantedTimeRatio.store(timeRatio, std::memory_order_relaxed);
        workReady();
    }

  protected:
    void run() override {
        setObjectName(QStringLiteral("RubberBandPreparer"));
        // What the one ready is set to.
        double pitchScale = 1.0;
        double timeRatio = 1.0;
        while (!m_stop.load(std::memory_order_acquire)) {
            delete m_pRetired.exchange(nullptr, std::memory_order_acq_rel);
            const double wantedPitchScale = m_wantedPitchScale.load(std::memory_order_relaxed);
            const double wantedTimeRatio = m_wantedTimeRatio.load(std::memory_order_relaxed);
            RubberBand::RubberBandStretcher* pReady = m_pReady.load(std::memory_order_acquire);
            if (pReady && wantedPitchScale == pitchScale && wantedTimeRatio == timeRatio) {
                waitForWork();
                continue;
            }
            // Taken back to be set; a clear() meanwhile resets the deck's.
            pReady = m_pReady.exchange(nullptr, std::memory_order_acq_rel);
            if (!pReady) {
                pReady = preparedStretcher(m_sampleRate, m_channels).release();
                pitchScale = 1.0;
                timeRatio = 1.0;
            }
            if (wantedPitchScale != pitchScale || wantedTimeRatio != timeRatio) {
                pReady->setPitchScale(wantedPitchScale);
                pReady->setTimeRatio(wantedTimeRatio);
                pitchScale = wantedPitchScale;
                timeRatio = wantedTimeRatio;
            }
            m_pReady.store(pReady, std::memory_order_release);
            waitForWork();
        }
    }

  private:
    const SINT m_sampleRate;
    const int m_channels;
    std::atomic<RubberBand::RubberBandStretcher*> m_pReady;
    std::atomic<RubberBand::RubberBandStretcher*> m_pRetired;
    std::atomic<double> m_wantedPitchScale;
    std::atomic<double> m_wantedTimeRatio;
    std::atomic<bool> m_stop;
};

EngineBufferScaleRubberBand::EngineBufferScaleRubberBand(ReadAheadManager* pReadAheadManager)
        : m_pReadAheadManager(pReadAheadManager),
          m_pPreparer(nullptr),
          m_pWorkerScheduler(nullptr),
          m_retrieveBuffer{SampleUtil::alloc(kBufferSamples), SampleUtil::alloc(kBufferSamples)},
          m_pBuffer(SampleUtil::alloc(kBufferSamples)),
          m_bBackwards(false),
          m_windowScale(1.0),
          m_dPitchScale(1.0),
          m_dTimeRatio(1.0),
          m_latencyFrames(0.0),
          m_stateFrames(0.0),
          m_takenSinceClear(0.0),
          m_processedSinceClear(0.0),
          m_bChanged(false),
          m_shifts{},
          m_shiftLengths{},
          m_sortedShifts{},
          m_shiftCount(0),
          m_shiftNext(0),
          m_shift(0.0) {
    initializeRubberBand();
}

EngineBufferScaleRubberBand::~EngineBufferScaleRubberBand() {
    delete m_pPreparer.load(std::memory_order_acquire);
    SampleUtil::free(m_retrieveBuffer[0]);
    SampleUtil::free(m_retrieveBuffer[1]);
    SampleUtil::free(m_pBuffer);
}

void EngineBufferScaleRubberBand::initializeRubberBand() {
    m_pRubberBand = preparedStretcher(m_outputSignal.sampleRate(), m_outputSignal.channelCount());
    // The measured lags are for a 2048-frame window, whose start delay is
    // 1024; the window grows with the sample rate.
    m_windowScale = static_cast<double>(m_pRubberBand->getStartDelay()) / 1024.0;
    m_dPitchScale = 1.0;
    m_dTimeRatio = 1.0;
    m_latencyFrames = 0.0;
    m_stateFrames = 0.0;
    restartCounts();
}

void EngineBufferScaleRubberBand::restartCounts() {
    m_takenSinceClear = 0.0;
    m_processedSinceClear = 0.0;
    m_bChanged = false;
    m_shiftCount = 0;
    m_shiftNext = 0;
    m_shift = 0.0;
}

void EngineBufferScaleRubberBand::setScaleParameters(
        double baseRate, double* pTempoRatio, double* pPitchRatio) {
    m_bBackwards = *pTempoRatio < 0;
    double speedAbs = std::fabs(*pTempoRatio);
    if (speedAbs < kMinSpeed) {
        speedAbs = 0.0;
        *pTempoRatio = 0.0;
    }
    const double pitchScale = std::fabs(*pPitchRatio * baseRate);
    const double previousPitchScale = m_dPitchScale;
    if (pitchScale > 0.0) {
        m_dPitchScale = rubberBandPitchScale(pitchScale);
        m_pRubberBand->setPitchScale(m_dPitchScale);
    }
    double ratio = speedAbs * baseRate;
    if (ratio > 0.0) {
        m_dTimeRatio = timeRatioFor(ratio, m_dPitchScale);
        m_pRubberBand->setTimeRatio(m_dTimeRatio);
        if (m_pRubberBand->getInputIncrement() == 0) {
            kLogger.warning() << "EngineBufferScaleRubberBand inputIncrement is 0."
                              << "On RubberBand <=1.8.1 a SIGFPE is imminent despite"
                              << "our workaround. Taking evasive action."
                              << "Please report this message to the developers' mailing list.";
            while (m_pRubberBand->getInputIncrement() == 0) {
                ratio += 0.001;
                m_dTimeRatio = timeRatioFor(ratio, m_dPitchScale);
                m_pRubberBand->setTimeRatio(m_dTimeRatio);
            }
            speedAbs = ratio / baseRate;
            *pTempoRatio = m_bBackwards ? -speedAbs : speedAbs;
        }
    }
    const double oldSpeed = m_dBaseRate * m_dTempoRatio;
    m_dBaseRate = baseRate;
    m_dTempoRatio = speedAbs;
    m_dPitchRatio = *pPitchRatio;
    // Unpadded, the stretcher lets out its first input frame first; from
    // then on what comes out lies behind (or ahead of) the line of its
    // speed by a lag that depends on the speed and the pitch scale, and
    // that it does not tell: it was measured with clicks.
    m_latencyFrames = m_windowScale * scalerlatency::rubberBandFrames(speedAbs * baseRate, m_dPitchScale);
    m_stateFrames = m_windowScale * scalerlatency::rubberBandStateFrames(speedAbs * baseRate, m_dPitchScale);
    if (m_processedSinceClear > 0.0 &&
            (speedAbs * baseRate != oldSpeed || m_dPitchScale != previousPitchScale)) {
        m_bChanged = true;
    }
    if (RubberBandPreparer* pPreparer = m_pPreparer.load(std::memory_order_acquire)) {
        pPreparer->want(m_dPitchScale, m_dTimeRatio);
    }
}

void EngineBufferScaleRubberBand::setSampleRate(SINT sampleRate) {
    EngineBufferScale::setSampleRate(sampleRate);
    initializeRubberBand();
    // Before the engine plays through it: the stretchers prepared at the
    // old rate go.
    RubberBandPreparer* pOld = m_pPreparer.exchange(nullptr, std::memory_order_acq_rel);
    if (pOld) {
        delete pOld;
        bindWorker(m_pWorkerScheduler);
    }
}

void EngineBufferScaleRubberBand::bindWorker(EngineWorkerScheduler* pScheduler) {
    if (m_pPreparer.load(std::memory_order_acquire)) {
        return;
    }
    m_pWorkerScheduler = pScheduler;
    auto* pPreparer = new RubberBandPreparer(m_outputSignal.sampleRate(), m_outputSignal.channelCount());
    pScheduler->bindWorker(pPreparer);
    pPreparer->start(QThread::LowPriority);
    m_pPreparer.store(pPreparer, std::memory_order_release);
}

bool EngineBufferScaleRubberBand::hasPreparedStretcher() const {
    const RubberBandPreparer* pPreparer = m_pPreparer.load(std::memory_order_acquire);
    return pPreparer && pPreparer->ready();
}

double EngineBufferScaleRubberBand::getLatencyFrames() const {
    return m_latencyFrames - m_shift;
}

void EngineBufferScaleRubberBand::recordShift(SINT frames) {
    const double speed = m_dBaseRate * m_dTempoRatio;
    if (!m_bChanged || speed == 0.0) {
        // Started afresh at this speed and pitch, the line's figure holds.
        return;
    }
    // Where what comes out next lies in the input by its state: the end
    // of the window it analyses next, less what it made that is not out
    // yet (along its speed), less the measured offset. It does not
    // stretch the hop at a transient and makes up for it over the next
    // hops, so for a while after each (up to about 9000 output frames)
    // its state lies off by up to a hop: its distance from the line's
    // place is taken as the median over more output than that, as its
    // measured offset is the median over its play.
    // A callback that ends with it empty, asking for a whole block, finds
    // its state a block ahead of what it makes next: it says nothing of
    // the lag.
    if (m_pRubberBand->available() <= 0 &&
            m_pRubberBand->getSamplesRequired() >= static_cast<size_t>(2 * kMaxProcessFrames)) {
        return;
    }
    const double byState = m_processedSinceClear +
            static_cast<double>(m_pRubberBand->getSamplesRequired()) -
            speed * std::max(0, m_pRubberBand->available()) - m_stateFrames;
    const double byLine = m_takenSinceClear - m_latencyFrames;
    if (m_shiftCount < kShiftCallbacks) {
        ++m_shiftCount;
    }
    m_shifts[m_shiftNext] = byState - byLine;
    m_shiftLengths[m_shiftNext] = frames;
    m_shiftNext = (m_shiftNext + 1) % kShiftCallbacks;
    // The newest callbacks that cover the span.
    const double span = kShiftFrames * m_windowScale;
    double covered = 0.0;
    int count = 0;
    while (count < m_shiftCount && covered < span) {
        const int i = (m_shiftNext - 1 - count + kShiftCallbacks) % kShiftCallbacks;
        m_sortedShifts[count] = m_shifts[i];
        covered += static_cast<double>(m_shiftLengths[i]);
        ++count;
    }
    // One of the figures, never a mean of two.
    double* const pFirst = m_sortedShifts;
    double* const pHalf = m_sortedShifts + count / 2;
    std::nth_element(pFirst, pHalf, pFirst + count);
    m_shift = *pHalf;
}

void EngineBufferScaleRubberBand::clear() {
    RubberBandPreparer* pPreparer = m_pPreparer.load(std::memory_order_acquire);
    RubberBand::RubberBandStretcher* pFresh = pPreparer ? pPreparer->take() : nullptr;
    if (pFresh) {
        pPreparer->putAside(m_pRubberBand.release());
        m_pRubberBand.reset(pFresh);
        applyScaleParameters();
    } else {
        m_pRubberBand->reset();
    }
    restartCounts();
}

void EngineBufferScaleRubberBand::applyScaleParameters() {
    m_pRubberBand->setPitchScale(m_dPitchScale);
    m_pRubberBand->setTimeRatio(m_dTimeRatio);
}

SINT EngineBufferScaleRubberBand::retrieveAndDeinterleave(CSAMPLE* pOutput, SINT frames) {
    const SINT available = std::max(0, m_pRubberBand->available());
    const SINT framesToRetrieve = std::min({frames, available, kBufferSamples});
    if (framesToRetrieve <= 0) {
        return 0;
    }
    const SINT received = static_cast<SINT>(
            m_pRubberBand->retrieve(m_retrieveBuffer, static_cast<size_t>(framesToRetrieve)));
    SampleUtil::interleaveBuffer(pOutput, m_retrieveBuffer[0], m_retrieveBuffer[1], received);
    return received;
}

void EngineBufferScaleRubberBand::deinterleaveAndProcess(
        const CSAMPLE* pInput, SINT frames, bool flush) {
    SampleUtil::deinterleaveBuffer(m_retrieveBuffer[0], m_retrieveBuffer[1], pInput, frames);
    m_pRubberBand->process(m_retrieveBuffer, static_cast<size_t>(frames), flush);
    m_processedSinceClear += frames;
}

double EngineBufferScaleRubberBand::getScaled(CSAMPLE* pOutput, SINT iOutputBufferSize) {
    if (m_dBaseRate == 0.0 || m_dTempoRatio == 0.0) {
        SampleUtil::clear(pOutput, iOutputBufferSize);
        return 0.0;
    }
    const SINT channels = m_outputSignal.channelCount();
    SINT framesWanted = iOutputBufferSize / channels;
    SINT framesProduced = 0;
    bool lastReadFailed = false;
    bool flushed = false;
    while (framesWanted > 0) {
        const SINT received = retrieveAndDeinterleave(
                pOutput + framesProduced * channels, framesWanted);
        framesWanted -= received;
        framesProduced += received;

        if (flushed) {
            // The final block went through last round: nothing more comes.
            m_pRubberBand->reset();
            SampleUtil::clear(pOutput + framesProduced * channels, framesWanted * channels);
            if (framesWanted > 0) {
                s_underflow.count();
            }
            break;
        }

        SINT framesRequired = static_cast<SINT>(m_pRubberBand->getSamplesRequired());
        if (framesRequired == 0 && m_pRubberBand->available() == 0) {
            framesRequired = kMaxProcessFrames;
        }
        if (framesWanted <= 0) {
            break;
        }
        if (framesRequired > 0) {
            framesRequired = std::min(framesRequired, kBufferSamples / channels);
            const double readRate = (m_bBackwards ? -1.0 : 1.0) * m_dBaseRate * m_dTempoRatio;
            const SINT samplesRead = m_pReadAheadManager->getNextSamples(
                    readRate, m_pBuffer, framesRequired * channels);
            const SINT framesRead = samplesRead / channels;
            if (framesRead > 0) {
                lastReadFailed = false;
                deinterleaveAndProcess(m_pBuffer, framesRead, false);
            } else if (lastReadFailed) {
                // Twice nothing: push an empty final block and flush.
                deinterleaveAndProcess(m_pBuffer, 0, true);
                flushed = true;
            } else {
                lastReadFailed = true;
            }
        }
    }
    const double taken = m_dBaseRate * m_dTempoRatio * framesProduced;
    if (flushed) {
        // Reset: it starts afresh where the play position is.
        restartCounts();
    } else {
        m_takenSinceClear += taken;
        recordShift(iOutputBufferSize / channels);
    }
    return taken;
}
