#pragma once

#include <cmath>
#include <utility>
#include <vector>

#include "engine/readaheadmanager.h"
#include "util/types.h"

// A read-ahead manager that serves a stereo signal repeating every period
// frames (a sine by default) and counts the samples it served; the rate is
// ignored. Stands in for a deck's read-ahead manager under a scaler.
class CyclicSource : public ReadAheadManager {
  public:
    // A sine of sampleRate / periodFrames Hz at half scale, both channels.
    explicit CyclicSource(int periodFrames)
            : m_period(2 * periodFrames) {
        for (int f = 0; f < periodFrames; ++f) {
            const CSAMPLE value =
                    0.5f * static_cast<CSAMPLE>(std::sin(2 * M_PI * f / periodFrames));
            m_period[2 * f] = value;
            m_period[2 * f + 1] = value;
        }
    }

    // Any interleaved stereo signal.
    explicit CyclicSource(std::vector<CSAMPLE> period)
            : m_period(std::move(period)) {
    }

    int getNextSamples(double rate, CSAMPLE* pOutput, int requested) override {
        (void)rate;
        const int size = static_cast<int>(m_period.size());
        for (int i = 0; i < requested; ++i) {
            pOutput[i] = m_period[m_position];
            if (++m_position == size) {
                m_position = 0;
            }
        }
        m_samplesServed += requested;
        return requested;
    }

    long long samplesServed() const {
        return m_samplesServed;
    }

  private:
    std::vector<CSAMPLE> m_period;
    int m_position = 0;
    long long m_samplesServed = 0;
};
