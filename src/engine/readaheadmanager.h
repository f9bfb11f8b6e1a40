#pragma once

#include <array>

#include "engine/hint.h"
#include "util/types.h"

class CachingReader;
class LoopingControl;
class RateControl;

// Serves the scalers' pulls of source samples from the deck's caching
// reader: reads in the direction of the rate's sign, jumps at the loop
// triggers that the deck's looping control announces (with a short
// crossfade) and logs what it read, so that the engine buffer can turn the
// samples a scaler consumed back into a play position. Engine thread only.
class ReadAheadManager {
  public:
    // For test doubles: no reader and no looping control.
    ReadAheadManager();
    // pLoopingControl is the deck's looping control, asked for its
    // nextTrigger; neither is owned.
    ReadAheadManager(CachingReader* pReader, LoopingControl* pLoopingControl);
    virtual ~ReadAheadManager();

    void addRateControl(RateControl* pRateControl) {
        m_pRateControl = pRateControl;
    }

    // Returns the samples written (even, at most requested_samples).
    virtual int getNextSamples(double dRate, CSAMPLE* pOutput, int requested_samples);
    virtual double getPlaypos() const {
        return m_currentPosition;
    }
    virtual void notifySeek(double seekPosition);
    virtual void hintReader(double dRate, HintVector* pHintList);
    // The new file play position after the scaler consumed numConsumedSamples.
    // A scaler that counts its output at the rate of the moment may count
    // more as taken than it has read yet (after a speed-up it lets out
    // what it made at the slower rate): past the log's end the position
    // runs on from where the next read starts, and the next reads pay for
    // it, so no consumed sample is lost. The SoundTouch scaler counts each
    // frame at the tempo that made it and never takes more than it read.
    virtual double getFilePlaypositionFromLog(
            double currentFilePlayposition, double numConsumedSamples);
    virtual void setReader(CachingReader* pReader) {
        m_pReader = pReader;
    }
    // Samples consumed past the log's end that no read has paid for yet.
    double owedSamples() const {
        return m_owedSamples;
    }

  private:
    // A stretch of samples read in one direction; end not included, the
    // stretch runs backwards when end < start.
    struct ReadLogEntry {
        double virtualPlaypositionStart;
        double virtualPlaypositionEnd;

        bool direction() const {
            return virtualPlaypositionStart <= virtualPlaypositionEnd; // true: forward
        }
        double length() const;
        // Moves the start towards the end by at most numSamples; returns
        // the new start.
        double consume(double numSamples);
        bool merge(const ReadLogEntry& other);
    };

    void addReadLogEntry(double virtualPlaypositionStart, double virtualPlaypositionEnd);

    // The read log is a fixed ring: steady play merges into one entry, and
    // each loop jump adds one; the scaler consumes them every callback.
    static constexpr int kReadLogCapacity = 1024;

    LoopingControl* m_pLoopingControl;
    RateControl* m_pRateControl;
    std::array<ReadLogEntry, kReadLogCapacity> m_readLog;
    int m_readLogFirst; // index of the oldest entry
    int m_readLogSize;
    // Consumed past the log's end, taken from the next reads first.
    double m_owedSamples;
    bool m_lastReadForward;
    bool m_readSinceSeek;
    double m_currentPosition;
    CachingReader* m_pReader;
    CSAMPLE* m_pCrossFadeBuffer;
    bool m_cacheMissHappened;
};
