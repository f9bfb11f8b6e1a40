#pragma once

#include <QMetaType>
#include <QString>

class QDebug;

namespace tarvo {

// A tempo in beats per minute; 0 means undefined. Plain value.
class Bpm final {
  public:
    static constexpr double kValueUndefined = 0.0;

    Bpm() = default;
    explicit Bpm(double value)
            : m_value(value) {
    }

    static bool isValidValue(double value) {
        return value > kValueUndefined;
    }
    bool hasValue() const {
        return isValidValue(m_value);
    }
    double getValue() const {
        return m_value;
    }
    void setValue(double value) {
        m_value = value;
    }
    void resetValue() {
        m_value = kValueUndefined;
    }

    // Locale-independent; blanks around the number are ignored. "0" is a
    // valid (undefined) value; negative, non-finite and non-numeric texts
    // are not.
    static double valueFromString(const QString& str, bool* pValid = nullptr);
    // 6 significant digits; a null text for a value that is not above 0.
    static QString valueToString(double value);
    // A positive value rounded to what its text form reads back to; any
    // other value unchanged.
    static double normalizeValue(double value);

    void normalizeValue() {
        m_value = normalizeValue(m_value);
    }

  private:
    double m_value = kValueUndefined;
};

inline bool operator==(const Bpm& lhs, const Bpm& rhs) {
    return lhs.getValue() == rhs.getValue();
}
inline bool operator!=(const Bpm& lhs, const Bpm& rhs) {
    return !(lhs == rhs);
}

} // namespace tarvo

QDebug operator<<(QDebug dbg, const tarvo::Bpm& bpm);

Q_DECLARE_TYPEINFO(tarvo::Bpm, Q_MOVABLE_TYPE);
Q_DECLARE_METATYPE(tarvo::Bpm)
