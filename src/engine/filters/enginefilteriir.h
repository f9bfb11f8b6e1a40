#pragma once

#include <cstring>

#include "engine/engineobject.h"
#include "fidlib/fidlib.h"
#include "util/types.h"

// Longest filter spec text that setFilterSpec takes, terminator included.
constexpr int kFidSpecLength = 40;

// The fixed numerators of a cascade's second-order sections.
enum IirPassType {
    IirLowPass = 0,  // every section 1 + 2z^-1 + z^-2
    IirBandPass = 1, // the first quarter 1 - 2z^-1 + z^-2, the rest 1 + 2z^-1 + z^-2
    IirHighPass = 2, // every section 1 - 2z^-1 + z^-2
};

// What users holding filters of different kinds call.
class EngineFilterIIRBase : public EngineObjectConstIn {
  public:
    // The next buffer runs the current filter alone, from its histories.
    virtual void cancelCrossfade() = 0;
    // The same, under the name the waveform analyzer uses.
    void markSettled() {
        cancelCrossfade();
    }
};

// A cascade of SIZE / 2 second-order sections on interleaved stereo, with
// the constant numerator coefficients built in and SIZE variable
// coefficients from the filter design library. After a change of the
// coefficients the next buffer cross-fades from the old filter to the new
// one. An instance belongs to one thread; nothing here allocates or locks.
template<int SIZE, IirPassType PASS>
class EngineFilterIIR : public EngineFilterIIRBase {
    static_assert(SIZE > 0 && SIZE % 2 == 0, "two coefficients per section");
    static_assert(PASS != IirBandPass || SIZE % 4 == 0, "band-pass needs pairs of sections");

  public:
    EngineFilterIIR() {
        clear(m_coefficients);
        clear(m_previousCoefficients);
        clear(m_history1);
        clear(m_history2);
        clear(m_previousHistory1);
        clear(m_previousHistory2);
        m_crossfadePending = true;
        m_previousInvalid = true;
    }

    // Designs new coefficients; the next buffer cross-fades to them. A spec
    // of kFidSpecLength characters or more is ignored. A spec the library
    // rejects ends the process (see fidlib.h).
    void setFilterSpec(const char* spec, double sampleRate, double freq0, double freq1,
            int adjust) {
        char specCopy[kFidSpecLength];
        const size_t length = strnlen(spec, kFidSpecLength);
        if (length >= static_cast<size_t>(kFidSpecLength)) {
            return;
        }
        std::memcpy(specCopy, spec, length + 1);
        std::memcpy(m_previousCoefficients, m_coefficients, sizeof(m_coefficients));
        m_coefficients[0] = fid_design_coef(
                m_coefficients + 1, SIZE, specCopy, sampleRate, freq0, freq1, adjust);
        beginCrossfade();
    }

    void cancelCrossfade() override {
        m_crossfadePending = false;
        m_previousInvalid = false;
    }

    // iBufferSize counts samples, two per frame; an odd last sample is left
    // alone. pIn and pOut may be the same buffer.
    void process(const CSAMPLE* pIn, CSAMPLE* pOut, const int iBufferSize) override {
        if (!m_crossfadePending) {
            // Locals, so that the compiler can keep the state in registers.
            double coefficients[SIZE + 1];
            double history1[SIZE];
            double history2[SIZE];
            std::memcpy(coefficients, m_coefficients, sizeof(coefficients));
            std::memcpy(history1, m_history1, sizeof(history1));
            std::memcpy(history2, m_history2, sizeof(history2));
            for (int i = 0; i + 1 < iBufferSize; i += 2) {
                const double left = step(coefficients, history1, pIn[i]);
                const double right = step(coefficients, history2, pIn[i + 1]);
                pOut[i] = static_cast<CSAMPLE>(left);
                pOut[i + 1] = static_cast<CSAMPLE>(right);
            }
            std::memcpy(m_history1, history1, sizeof(history1));
            std::memcpy(m_history2, history2, sizeof(history2));
            return;
        }
        // First half the previous filter, then a linear fade to the current
        // one, which runs over the whole buffer.
        double fade = 0.0;
        const double increment = 4.0 / iBufferSize;
        const int half = iBufferSize / 2;
        for (int i = 0; i + 1 < iBufferSize; i += 2) {
            double previousLeft = 0.0;
            double previousRight = 0.0;
            if (!m_previousInvalid) {
                previousLeft = step(m_previousCoefficients, m_previousHistory1, pIn[i]);
                previousRight = step(m_previousCoefficients, m_previousHistory2, pIn[i + 1]);
            } else if (m_fadeFromInput) {
                previousLeft = pIn[i];
                previousRight = pIn[i + 1];
            }
            const double left = step(m_coefficients, m_history1, pIn[i]);
            const double right = step(m_coefficients, m_history2, pIn[i + 1]);
            if (i < half) {
                pOut[i] = static_cast<CSAMPLE>(previousLeft);
                pOut[i + 1] = static_cast<CSAMPLE>(previousRight);
            } else {
                pOut[i] = static_cast<CSAMPLE>(left * fade + previousLeft * (1.0 - fade));
                pOut[i + 1] = static_cast<CSAMPLE>(right * fade + previousRight * (1.0 - fade));
                fade += increment;
            }
        }
        m_crossfadePending = false;
        m_previousInvalid = false;
    }

  protected:
    // The current histories continue as the previous filter's; the current
    // filter starts from silence.
    void beginCrossfade() {
        std::memcpy(m_previousHistory1, m_history1, sizeof(m_history1));
        std::memcpy(m_previousHistory2, m_history2, sizeof(m_history2));
        clear(m_history1);
        clear(m_history2);
        m_crossfadePending = true;
    }

  private:
    template<int N>
    static void clear(double (&values)[N]) {
        std::memset(values, 0, sizeof(values));
    }

    // One sample through the cascade. c[0] scales the input; section k uses
    // c[2k + 1] for its value two samples back (h[2k]) and c[2k + 2] for its
    // value one sample back (h[2k + 1]).
    static inline double step(const double* c, double* h, double x) {
        double value = x * c[0];
        for (int k = 0; k < SIZE / 2; ++k) {
            const double a = h[2 * k];
            const double b = h[2 * k + 1];
            const double w = value - c[2 * k + 1] * a - c[2 * k + 2] * b;
            const bool lowNumerator =
                    PASS == IirLowPass || (PASS == IirBandPass && k >= SIZE / 4);
            value = lowNumerator ? a + 2.0 * b + w : a - 2.0 * b + w;
            h[2 * k] = b;
            h[2 * k + 1] = w;
        }
        return value;
    }

    double m_coefficients[SIZE + 1];
    double m_previousCoefficients[SIZE + 1];
    double m_history1[SIZE]; // left: even sample indices
    double m_previousHistory1[SIZE];
    double m_history2[SIZE]; // right: odd sample indices
    double m_previousHistory2[SIZE];
    bool m_crossfadePending = false;
    bool m_previousInvalid = false;   // the previous filter's output counts as silence
    bool m_fadeFromInput = false;     // ...or as the unfiltered input; never set here
};
