/*
 * Formats time spans as text: plain counts with a unit, clock style from seconds, and debug output
 * in a chosen unit.
 */
#include "util/duration.h"

#include <QDebug>
#include <QTime>
#include <cmath>

namespace tarvo {

QString Duration::formatNanosWithUnit() const {
    return QStringLiteral("%1 ns").arg(m_nanos);
}

QString Duration::formatMillisWithUnit() const {
    return QStringLiteral("%1 ms").arg(toIntegerMillis());
}

// static
QString Duration::formatSeconds(double seconds, Precision precision) {
    // Negative spans have no clock form; neither have NaN, infinity or
    // spans whose day count does not fit in 64 bits.
    if (!(seconds >= 0.0) || !std::isfinite(seconds) || seconds >= 9.0e18) {
        return QStringLiteral("?");
    }
    // QTime holds less than a day, so whole days come off first. 90061.375 s gives 1 day and
    // 3661.375 s, thus 3661375 ms and, with milliseconds shown, "1d, 01:01:01.375".
    const qint64 days = static_cast<qint64>(std::floor(seconds)) / 86400;
    const double secondsOfDay = seconds - static_cast<double>(days) * 86400.0;
    const int millisOfDay = static_cast<int>(secondsOfDay * 1000.0);
    const QTime timeOfDay = QTime(0, 0).addMSecs(millisOfDay);

    QString format = (days > 0 || timeOfDay.hour() >= 1)
            ? QStringLiteral("hh:mm:ss")
            : QStringLiteral("mm:ss");
    if (days > 0) {
        // The quotes make the letter literal text in QTime's format.
        format = QString::number(days) + QStringLiteral("'d', ") + format;
    }
    if (precision != Precision::SECONDS) {
        format += QStringLiteral(".zzz");
    }
    QString result = timeOfDay.toString(format);
    if (precision == Precision::CENTISECONDS) {
        // The format yields three digits, so the last one is cut: .375 becomes .37.
        result.chop(1);
    }
    return result;
}

QDebug operator<<(QDebug debug, const DurationDebug& durationDebug) {
    const qint64 nanos = durationDebug.duration.toIntegerNanos();
    // Restores the stream's spacing on return, so that nospace() does not affect what the caller
    // writes next.
    QDebugStateSaver saver(debug);
    debug.nospace();
    switch (durationDebug.precision) {
    case DurationDebug::kSeconds:
        debug << durationDebug.duration.toIntegerSeconds() << "s";
        break;
    case DurationDebug::kMillis:
        debug << durationDebug.duration.toIntegerMillis() << "ms";
        break;
    case DurationDebug::kMicros:
        debug << durationDebug.duration.toIntegerMicros() << "us";
        break;
    default:
        debug << nanos << "ns";
        break;
    }
    return debug;
}

} // namespace tarvo
