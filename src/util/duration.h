#pragma once

#include <QMetaType>
#include <QString>
#include <QtGlobal>

class QDebug;

namespace tarvo {

// A signed span of time in 64-bit nanoseconds. A plain value: copy freely,
// use from any thread.
class Duration final {
  public:
    enum class Precision {
        SECONDS = 0,
        CENTISECONDS = 1,
        MILLISECONDS = 2,
    };

    static constexpr qint64 kNanosPerMicro = 1000;
    static constexpr qint64 kNanosPerMilli = 1000 * kNanosPerMicro;
    static constexpr qint64 kNanosPerSecond = 1000 * kNanosPerMilli;

    constexpr Duration() = default;

    static constexpr Duration fromNanos(qint64 nanos) {
        return Duration(nanos);
    }
    static constexpr Duration fromMicros(qint64 micros) {
        return Duration(micros * kNanosPerMicro);
    }
    static constexpr Duration fromMillis(qint64 millis) {
        return Duration(millis * kNanosPerMilli);
    }
    // The seconds times 1e9, truncated toward zero.
    static constexpr Duration fromSeconds(double seconds) {
        return Duration(static_cast<qint64>(seconds * static_cast<double>(kNanosPerSecond)));
    }

    constexpr qint64 toIntegerNanos() const {
        return m_nanos;
    }
    constexpr qint64 toIntegerMicros() const {
        return m_nanos / kNanosPerMicro;
    }
    constexpr qint64 toIntegerMillis() const {
        return m_nanos / kNanosPerMilli;
    }
    constexpr qint64 toIntegerSeconds() const {
        return m_nanos / kNanosPerSecond;
    }
    constexpr double toDoubleSeconds() const {
        return static_cast<double>(m_nanos) / static_cast<double>(kNanosPerSecond);
    }

    Duration& operator+=(Duration other) {
        m_nanos += other.m_nanos;
        return *this;
    }
    Duration& operator-=(Duration other) {
        m_nanos -= other.m_nanos;
        return *this;
    }
    Duration& operator*=(qint64 scalar) {
        m_nanos *= scalar;
        return *this;
    }

    friend constexpr Duration operator+(Duration a, Duration b) {
        return Duration(a.m_nanos + b.m_nanos);
    }
    friend constexpr Duration operator-(Duration a, Duration b) {
        return Duration(a.m_nanos - b.m_nanos);
    }
    friend constexpr Duration operator*(Duration d, qint64 scalar) {
        return Duration(d.m_nanos * scalar);
    }
    friend constexpr Duration operator*(qint64 scalar, Duration d) {
        return Duration(scalar * d.m_nanos);
    }
    friend constexpr bool operator==(Duration a, Duration b) {
        return a.m_nanos == b.m_nanos;
    }
    friend constexpr bool operator!=(Duration a, Duration b) {
        return a.m_nanos != b.m_nanos;
    }
    friend constexpr bool operator<(Duration a, Duration b) {
        return a.m_nanos < b.m_nanos;
    }
    friend constexpr bool operator<=(Duration a, Duration b) {
        return a.m_nanos <= b.m_nanos;
    }
    friend constexpr bool operator>(Duration a, Duration b) {
        return a.m_nanos > b.m_nanos;
    }
    friend constexpr bool operator>=(Duration a, Duration b) {
        return a.m_nanos >= b.m_nanos;
    }

    // "<nanos> ns", e.g. "-255 ns".
    QString formatNanosWithUnit() const;
    // "<millis> ms", the milliseconds truncated toward zero, e.g. "1 ms"
    // for 1999999 ns.
    QString formatMillisWithUnit() const;

    // Clock-style text: "mm:ss", "hh:mm:ss" from one hour on and
    // "<days>d, hh:mm:ss" from one day on, with ".zzz" (milliseconds) or
    // ".zz" (centiseconds, cut, not rounded) unless the precision is
    // SECONDS. A negative number of seconds gives "?".
    static QString formatSeconds(double seconds, Precision precision = Precision::SECONDS);

  private:
    explicit constexpr Duration(qint64 nanos)
            : m_nanos(nanos) {
    }

    qint64 m_nanos = 0;
};

// A duration written to a debug stream in the unit of its precision:
// 0 seconds, 1 milliseconds, 2 microseconds, any other value nanoseconds.
struct DurationDebug {
    enum : int {
        kSeconds = 0,
        kMillis = 1,
        kMicros = 2,
        kNanos = 3,
    };

    DurationDebug(Duration duration, int precision)
            : duration(duration),
              precision(precision) {
    }

    Duration duration;
    int precision;
};

QDebug operator<<(QDebug debug, const DurationDebug& durationDebug);

} // namespace tarvo

Q_DECLARE_METATYPE(tarvo::Duration)
