#pragma once

#include <atomic>
#include <memory>

#include "engine/enginebufferscale.h"

class EngineWorkerScheduler;
class ReadAheadManager;
class RubberBandPreparer;

namespace RubberBand {
class RubberBandStretcher;
} // namespace RubberBand

// Time-stretching through Rubber Band's real-time stretcher: tempo and
// pitch independent.
class EngineBufferScaleRubberBand : public EngineBufferScale {
    Q_OBJECT
  public:
    explicit EngineBufferScaleRubberBand(ReadAheadManager* pReadAheadManager);
    ~EngineBufferScaleRubberBand() override;

    // A speed below 1/128 becomes 0 (written back).
    void setScaleParameters(double baseRate, double* pTempoRatio, double* pPitchRatio) override;
    // Allocates a new stretcher; only when the mixer's sample rate changes.
    void setSampleRate(SINT sampleRate) override;
    // Takes a stretcher prepared afresh when one is ready: the library
    // keeps state across its own reset (what its resamplers last ran
    // moves what comes out by up to tens of frames), so only a new one
    // starts where the measured lags hold.
    void clear() override;
    double getScaled(CSAMPLE* pOutput, SINT iOutputBufferSize) override;
    double getLatencyFrames() const override;

    // Not on the engine thread: starts the thread that prepares the
    // stretchers clear() takes, woken through the scheduler. Once.
    void bindWorker(EngineWorkerScheduler* pScheduler);

    // Whether clear() would take a prepared stretcher now (for tests, while
    // no callback runs).
    bool hasPreparedStretcher() const;

  private:
    void initializeRubberBand();
    // The stretcher's speed and pitch scale as set (after a new one).
    void applyScaleParameters();
    SINT retrieveAndDeinterleave(CSAMPLE* pOutput, SINT frames);
    void deinterleaveAndProcess(const CSAMPLE* pInput, SINT frames, bool flush);
    void restartCounts();
    // After a callback of that many output frames.
    void recordShift(SINT frames);

    ReadAheadManager* m_pReadAheadManager;
    std::unique_ptr<RubberBand::RubberBandStretcher> m_pRubberBand;
    // Owned; published once by bindWorker.
    std::atomic<RubberBandPreparer*> m_pPreparer;
    EngineWorkerScheduler* m_pWorkerScheduler; // set by bindWorker
    CSAMPLE* m_retrieveBuffer[2]; // per channel
    CSAMPLE* m_pBuffer;           // interleaved reads
    bool m_bBackwards;
    double m_windowScale; // the stretcher's window over 2048 frames
    double m_dPitchScale;
    double m_dTimeRatio; // as last set
    double m_latencyFrames; // measured behind the line of the speed
    double m_stateFrames;   // measured behind the stretcher's state
    double m_takenSinceClear;     // source frames reported as taken
    double m_processedSinceClear; // frames handed to the stretcher
    bool m_bChanged;              // speed or pitch changed since the reset
    // How far its state puts what is heard from where the line does, over
    // the last callbacks: after a change of speed it lags by what the
    // speeds it came through left. The median of them over the last
    // kShiftFrames output frames (at a 2048-frame window) is taken: for a
    // while after each transient its state lies off by up to a hop.
    static constexpr double kShiftFrames = 24576.0;
    static constexpr int kShiftCallbacks = 512; // the most kept
    double m_shifts[kShiftCallbacks];
    SINT m_shiftLengths[kShiftCallbacks]; // each callback's output frames
    double m_sortedShifts[kShiftCallbacks];
    int m_shiftCount;
    int m_shiftNext;
    double m_shift;
};
