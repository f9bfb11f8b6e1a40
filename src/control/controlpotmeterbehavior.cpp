/*
 * Converts between a control's value, its parameter in 0..1 and MIDI numbers in 0..127, on linear
 * and logarithmic scales and their inverses. The subclasses replace only the conversions between
 * value and parameter. valueToMidi calls the virtual valueToParameter, so MIDI output follows each
 * subclass's scale.
 */
#include "control/controlpotmeterbehavior.h"

#include <cmath>

#include "util/logger.h"

namespace {

// Without a name: the messages go out as their bare texts, gated by level.
const tarvo::Logger kLogger("");

constexpr double kOneBy126 = 0.007936507936507936;
constexpr double kOneBy128 = 0.0078125;

// 10^(dB / 20), with 1/20 applied as the factor 0.05.
double dbToRatio(double dB) {
    return std::pow(10.0, dB * 0.05);
}

} // namespace

ControlPotmeterBehavior::ControlPotmeterBehavior(
        double minValue, double maxValue, bool allowOutOfBounds)
        : m_minValue(minValue),
          m_maxValue(maxValue),
          m_valueRange(maxValue - minValue),
          m_allowOutOfBounds(allowOutOfBounds) {
}

double ControlPotmeterBehavior::clamp(double value) const {
    if (value > m_maxValue) {
        return m_maxValue;
    }
    if (value < m_minValue) {
        return m_minValue;
    }
    return value;
}

bool ControlPotmeterBehavior::filterValue(double* pValue) const {
    if (!m_allowOutOfBounds) {
        *pValue = clamp(*pValue);
    }
    return true;
}

double ControlPotmeterBehavior::valueToParameter(double value) const {
    // An empty range would divide by zero.
    if (m_valueRange == 0.0) {
        return 0.0;
    }
    return (clamp(value) - m_minValue) / m_valueRange;
}

double ControlPotmeterBehavior::midiToParameter(double midiValue) const {
    // Two slopes meet at the centre: 64 gives 64/128 = 0.5, and 127 gives 126/126 = 1. A single
    // factor of 1/128 would stop short of 1 at 127.
    if (midiValue > 64.0) {
        return (midiValue - 1.0) * kOneBy126;
    }
    return midiValue * kOneBy128;
}

double ControlPotmeterBehavior::parameterToValue(double parameter) const {
    // The parameter is not clamped: 1.5 on a range of 0 to 2 gives 3.
    return m_minValue + parameter * m_valueRange;
}

double ControlPotmeterBehavior::valueToMidi(double value) const {
    const double parameter = valueToParameter(value);
    // The inverse of midiToParameter: 0.5 gives 64 and 1 gives 127.
    if (parameter > 0.5) {
        return parameter * 126.0 + 1.0;
    }
    return parameter * 128.0;
}

double ControlLinInvPotmeterBehavior::valueToParameter(double value) const {
    // Matches the inverted scale, where the minimum is at parameter 1.
    if (m_valueRange == 0.0) {
        return 1.0;
    }
    return 1.0 - (clamp(value) - m_minValue) / m_valueRange;
}

double ControlLinInvPotmeterBehavior::parameterToValue(double parameter) const {
    return m_minValue + (1.0 - parameter) * m_valueRange;
}

ControlLogPotmeterBehavior::ControlLogPotmeterBehavior(
        double minValue, double maxValue, double minDB)
        : ControlPotmeterBehavior(minValue, maxValue, false),
          m_minDB(minDB) {
    // A minDB of 0 would make the offset 1, and the conversions would divide by zero.
    if (m_minDB >= 0) {
        kLogger.warning() << "ControlLogPotmeterBehavior::ControlLogPotmeterBehavior() minDB "
                             "must be negative";
        m_minDB = -1;
    }
    // Needs the corrected minDB; -20 dB gives 0.1.
    m_minOffset = dbToRatio(m_minDB);
}

double ControlLogPotmeterBehavior::valueToParameter(double value) const {
    if (m_valueRange == 0.0) {
        return 0.0;
    }
    const double a = (clamp(value) - m_minValue) / m_valueRange;
    // With minDB -20, the minimum (a = 0) gives 1 - 20 * log10(0.1) / -20 = 0, and the maximum (a
    // = 1) gives 1.
    return 1.0 - 20.0 * std::log10((1.0 - a) * m_minOffset + a) / m_minDB;
}

double ControlLogPotmeterBehavior::parameterToValue(double parameter) const {
    // Subtracting the offset and rescaling makes parameter 0 land exactly on the minimum. With
    // minDB -20 and a range of 0 to 1, parameter 0.5 is -10 dB, a ratio of 0.316, and gives (0.316
    // - 0.1) / 0.9 = 0.24.
    return m_minValue +
            m_valueRange * (dbToRatio((1.0 - parameter) * m_minDB) - m_minOffset) /
            (1.0 - m_minOffset);
}

double ControlLogInvPotmeterBehavior::valueToParameter(double value) const {
    if (m_valueRange == 0.0) {
        return 1.0;
    }
    const double a = (clamp(value) - m_minValue) / m_valueRange;
    return 20.0 * std::log10((1.0 - a) * m_minOffset + a) / m_minDB;
}

double ControlLogInvPotmeterBehavior::parameterToValue(double parameter) const {
    // Parameter 0 is 0 dB and gives the maximum; parameter 1 is minDB and gives the minimum.
    return m_minValue +
            m_valueRange * (dbToRatio(parameter * m_minDB) - m_minOffset) /
            (1.0 - m_minOffset);
}
