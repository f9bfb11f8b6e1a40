#pragma once

#include <algorithm>

#include "waveform/waveform.h"

// Which visual frames (pairs of entries, left and right) each pixel column
// of a signal layer covers, for the stretch of the track between two
// displayed positions. Reads are bounded by the data size and by the
// completion, so a waveform still being filled shows only what is there.
class WaveformColumnSampler {
  public:
    WaveformColumnSampler(const Waveform& waveform,
            double firstDisplayedPosition,
            double lastDisplayedPosition,
            int length)
            : m_firstIndex(waveform.getDataSize() * firstDisplayedPosition),
              m_increment(length > 0 ? (waveform.getDataSize() * lastDisplayedPosition -
                                                m_firstIndex) /
                                      length
                                     : 0.0),
              m_lastFrame(waveform.getDataSize() / 2 - 1),
              m_readableEntries(std::max(
                      0, std::min(waveform.getDataSize(), waveform.getCompletion()))) {
    }

    // The frames around column x, start and stop both clamped to the
    // track; false when the column lies wholly before or after it.
    bool frames(int x, int* pStart, int* pStop) const {
        const double centre = (x * m_increment + m_firstIndex) * 0.5;
        const double range = m_increment * 0.5;
        const double start = centre - range + 0.5;
        const double stop = centre + range + 0.5;
        // Truncated toward zero: a stop above -1 still touches the track,
        // a start of last frame + 1 or more does not. Compared and bounded
        // as doubles, since far off the track the int conversion would
        // overflow.
        if (!(stop > -1.0) || !(start < m_lastFrame + 1.0)) {
            return false;
        }
        const int startFrame = static_cast<int>(std::max(start, 0.0));
        const int stopFrame = static_cast<int>(std::min(stop, m_lastFrame + 1.0));
        *pStart = std::max(0, std::min(startFrame, m_lastFrame));
        *pStop = std::max(0, std::min(stopFrame, m_lastFrame));
        return true;
    }

    // Entries below this index carry data.
    int readableEntries() const {
        return m_readableEntries;
    }
    double firstIndex() const {
        return m_firstIndex;
    }
    double increment() const {
        return m_increment;
    }

  private:
    const double m_firstIndex;
    const double m_increment;
    const int m_lastFrame;
    const int m_readableEntries;
};
