#pragma once

#include <array>
#include <memory>

#include "engine/enginebufferscale.h"

class ReadAheadManager;

namespace soundtouch {
class SoundTouch;
} // namespace soundtouch

// Time-stretching through SoundTouch: tempo and pitch independent.
// SoundTouch only stretches the time (its rate and pitch stay 1, because
// it builds a new filter whenever they change); the pitch scale
// (|pitch| x base rate) is applied to its output by a band-limited
// resampler of our own that allocates nothing.
class EngineBufferScaleST : public EngineBufferScale {
    Q_OBJECT
  public:
    explicit EngineBufferScaleST(ReadAheadManager* pReadAheadManager);
    ~EngineBufferScaleST() override;

    // |tempo| above 100 becomes 100, below 0.01 becomes 0; the tempo is
    // written back with its sign. The pitch scale is kept within
    // [1/16, 16].
    void setScaleParameters(double baseRate, double* pTempoRatio, double* pPitchRatio) override;
    void setSampleRate(SINT sampleRate) override;
    void clear() override;
    double getScaled(CSAMPLE* pOutput, SINT iOutputBufferSize) override;

    // Source frames between the frames counted as taken and what comes
    // out next: the measured offset of the tempo that made it, and the
    // primed silence not yet out.
    double getLatencyFrames() const override;

  private:
    // The back buffer in frames: what SoundTouch is pre-fed at the slowest
    // tempo, and the most read from the read-ahead manager at once.
    static constexpr SINT kBackBufferFrames = 519;

    // Grows SoundTouch's buffers for the slowest tempo at the current
    // sample rate; leaves the scaler cleared.
    void precondition();
    // Makes stretched frames until the resampler can produce the frame at
    // m_position; false when the source ran dry twice.
    bool fillStretched(SINT lastFrameNeeded);
    void compactStretched();
    // Puts frames into SoundTouch (or flushes it with nullptr) and notes
    // what it made of them.
    void putIntoStretcher(const CSAMPLE* pFrames, SINT frames);
    void addMade(double frames, double source);
    // Takes what was let out from the oldest made stretches; returns the
    // source frames it stands for.
    double takeMade(double frames);
    CSAMPLE* stretchedFrame(SINT frame) {
        return m_pStretched + 2 * frame;
    }

    ReadAheadManager* m_pReadAheadManager;
    std::unique_ptr<soundtouch::SoundTouch> m_pSoundTouch;
    CSAMPLE* m_pBuffer; // channels * kBackBufferFrames samples
    bool m_bBackwards;

    double m_dPitchScale;   // resampling ratio: stretched frames per output frame
    double m_dStretchTempo; // SoundTouch's tempo
    // SoundTouch's output, interleaved stereo, with the history the
    // resampler's kernel reaches back to.
    CSAMPLE* m_pStretched;
    SINT m_stretchedFrames; // frames held
    double m_position;      // in m_pStretched, of the next output frame
    bool m_bFlushed;        // SoundTouch was flushed: pad with silence
    double m_primedLeft;      // primed silence not let out yet, in frames
    double m_offsetFrames;    // SoundTouch's measured offset at its tempo

    // What SoundTouch made and the resampler has not let out yet (in its
    // output buffer and in m_pStretched), oldest first. A frame let out
    // counts as the input SoundTouch consumed to make it, at the tempo of
    // that time: output made before a change of tempo and let out after it
    // takes what it took, so the frames counted as taken never pass the
    // frames read.
    struct Made {
        double frames; // stretched frames
        double source; // input frames consumed for them
        double offset; // m_offsetFrames when they were made
    };
    static constexpr int kMadeCapacity = 64;
    std::array<Made, kMadeCapacity> m_made;
    int m_madeFirst;
    int m_madeSize;
    double m_madeFrames;    // frames of m_made
    double m_consumedSince; // input consumed since the last stretch was noted
};
