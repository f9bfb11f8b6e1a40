/*
 * Converts between gain value, knob parameter and MIDI value on a decibel scale. Below the neutral
 * parameter the curve is bent so that the bottom gives a true 0 instead of the gain of minDB;
 * above it the decibels rise evenly to maxDB. The two value conversions undo each other branch by
 * branch, and so do the two MIDI ones, so a change in one needs its counterpart in the other.
 */
#include "control/controlaudiotaperpotbehavior.h"

#include <cmath>

namespace {

double dbToRatio(double dB) {
    return std::pow(10.0, dB * 0.05);
}

double ratioToDb(double ratio) {
    return 20.0 * std::log10(ratio);
}

} // namespace

ControlAudioTaperPotBehavior::ControlAudioTaperPotBehavior(
        double minDB, double maxDB, double neutralParameter)
        : ControlPotmeterBehavior(0.0, dbToRatio(maxDB), false),
          m_neutralParameter(neutralParameter),
          m_minDB(minDB),
          m_maxDB(maxDB),
          m_offset(dbToRatio(minDB)),
          m_midiCorrection(std::ceil(127.0 * neutralParameter) - 127.0 * neutralParameter) {
}

double ControlAudioTaperPotBehavior::valueToParameter(double value) const {
    const double n = m_neutralParameter;
    if (value <= 0.0) {
        return 0.0;
    }
    if (value < 1.0) {
        // With minDB 0 the offset is 1 and the formula below would divide by zero, so this part is
        // linear.
        if (m_minDB == 0.0) {
            return n * value;
        }
        // With minDB -20 the offset is 0.1: value 0.5 becomes 0.55, about -5.2 dB, which gives
        // parameter 0.74 n.
        return n * (1.0 - ratioToDb((1.0 - value) * m_offset + value) / m_minDB);
    }
    if (value == 1.0) {
        return n;
    }
    if (value < m_maxValue) {
        return n + (1.0 - n) * ratioToDb(value) / m_maxDB;
    }
    return 1.0;
}

double ControlAudioTaperPotBehavior::parameterToValue(double parameter) const {
    const double n = m_neutralParameter;
    if (parameter <= 0.0) {
        return 0.0;
    }
    if (parameter < n) {
        if (m_minDB == 0.0) {
            return parameter / n;
        }
        return (dbToRatio(m_minDB - m_minDB * parameter / n) - m_offset) / (1.0 - m_offset);
    }
    if (parameter == n) {
        return 1.0;
    }
    if (parameter < 1.0) {
        return dbToRatio((parameter - n) * m_maxDB / (1.0 - n));
    }
    return dbToRatio(m_maxDB);
}

double ControlAudioTaperPotBehavior::midiToParameter(double midiValue) const {
    const double n = m_neutralParameter;
    // A neutral point at either end needs no correction, and n = 0 would divide by zero below.
    if (n == 0.0 || n == 1.0) {
        return midiValue / 127.0;
    }
    // With n 0.5 the correction is 64 - 63.5 = 0.5 and k is 1: MIDI 64 gives 63 / 126 = 0.5, and
    // 127 still gives 1.
    const double k = m_midiCorrection / n;
    if (n > (midiValue - m_midiCorrection) / 127.0) {
        return midiValue / (k + 127.0);
    }
    return (midiValue - k) / (127.0 - k);
}

double ControlAudioTaperPotBehavior::valueToMidi(double value) const {
    const double n = m_neutralParameter;
    const double parameter = valueToParameter(value);
    if (n == 0.0 || n == 1.0) {
        return parameter * 127.0;
    }
    const double correction = parameter < n
            ? m_midiCorrection * parameter
            : (1.0 - parameter) * m_midiCorrection;
    return parameter * 127.0 + correction / n;
}
