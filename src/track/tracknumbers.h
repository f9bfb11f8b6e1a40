#pragma once

#include <QString>

class QDebug;

// Track number and total of a release; 0 means undefined in either.
// Tags carry both in one text, "number/total".
class TrackNumbers final {
  public:
    enum class ParseResult {
        EMPTY = 0,
        VALID = 1,
        INVALID = 2,
    };

    static constexpr int kValueUndefined = 0;

    TrackNumbers() = default;
    TrackNumbers(int actual, int total)
            : m_actual(actual),
              m_total(total) {
    }

    static bool isUndefinedValue(int value) {
        return value == kValueUndefined;
    }
    static bool isValidValue(int value) {
        return value >= kValueUndefined;
    }

    bool isValid() const {
        return isValidValue(m_actual) && isValidValue(m_total);
    }

    int getActual() const {
        return m_actual;
    }
    void setActual(int actual) {
        m_actual = actual;
    }
    int getTotal() const {
        return m_total;
    }
    void setTotal(int total) {
        m_total = total;
    }

    // Splits at the first "/" without trimming; without one the total
    // text becomes null. Either out-parameter may be null.
    static void splitString(const QString& str, QString* pActualText, QString* pTotalText);
    static QString joinStrings(const QString& actualText, const QString& totalText);

    // Stores both numbers into pResult (when given) also for INVALID.
    static ParseResult parseFromStrings(const QString& actualText,
            const QString& totalText,
            TrackNumbers* pResult);
    static ParseResult parseFromString(const QString& str, TrackNumbers* pResult);

    // The number is zero-padded to the width of the total when a total is
    // shown; parts that are 0 or negative are left out.
    void toStrings(QString* pActualText, QString* pTotalText) const;
    QString toString() const;

  private:
    int m_actual = kValueUndefined;
    int m_total = kValueUndefined;
};

inline bool operator==(const TrackNumbers& lhs, const TrackNumbers& rhs) {
    return lhs.getActual() == rhs.getActual() && lhs.getTotal() == rhs.getTotal();
}
inline bool operator!=(const TrackNumbers& lhs, const TrackNumbers& rhs) {
    return !(lhs == rhs);
}

QDebug operator<<(QDebug dbg, const TrackNumbers& trackNumbers);
