/*
 * Converts BPM values to and from text and uses that round trip to normalize them.
 */
#include "track/bpm.h"

#include <QDebug>
#include <cmath>

namespace tarvo {

double Bpm::valueFromString(const QString& str, bool* pValid) {
    // Cleared up front so that each early return reports failure; pValid may be null.
    if (pValid) {
        *pValid = false;
    }
    if (str.trimmed().isEmpty()) {
        return kValueUndefined;
    }
    bool ok = false;
    const double value = str.toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        qDebug() << "Failed to parse BPM:" << str;
        return kValueUndefined;
    }
    if (value >= kValueUndefined) {
        if (pValid) {
            *pValid = true;
        }
        return value;
    }
    qDebug() << "Invalid BPM value:" << str << "->" << value;
    return kValueUndefined;
}

QString Bpm::valueToString(double value) {
    if (!isValidValue(value)) {
        return QString();
    }
    return QString::number(value, 'g', 6);
}

double Bpm::normalizeValue(double value) {
    if (!isValidValue(value)) {
        return value;
    }
    // The text keeps six significant digits, so 128.123456 becomes 128.123, the same value that
    // reading the text back gives.
    return valueFromString(valueToString(value));
}

} // namespace tarvo

QDebug operator<<(QDebug dbg, const tarvo::Bpm& bpm) {
    return dbg << "Bpm{" << bpm.getValue() << "}";
}
