/*
 * Converts gain and peak values between numbers and tag texts. Both parsers pass the text through
 * the same sign handling, then convert it and check the range, and every failure gives the
 * undefined value with the valid flag cleared. The normalize functions format a value and parse it
 * again, which reduces it to the precision that the text form can carry.
 */
#include "track/replaygain.h"

#include <QDebug>
#include <QtMath>
#include <cmath>
#include <limits>

namespace tarvo {

namespace {

// Has no blank, so that parsing accepts both "3dB" and "3 dB"; the suffix below is used for
// output.
const QString kGainUnit = QStringLiteral("dB");
const QString kGainSuffix = QStringLiteral(" dB");

// The rest after a leading sign character, trimmed; the text unchanged
// when it does not start with that character.
QString stripLeadingSign(const QString& text, QChar sign) {
    if (text.startsWith(sign)) {
        return text.mid(1).trimmed();
    }
    return text;
}

// Accepts at most one leading plus, which blanks may follow. A minus is
// left in place for the number conversion.
QString normalizeNumberString(const QString& number, bool* pValid) {
    *pValid = false;
    const QString trimmed = number.trimmed();
    const QString withoutPlus = stripLeadingSign(trimmed, QLatin1Char('+'));
    // Equality means there was no plus, so a minus may still lead the text.
    if (withoutPlus == trimmed) {
        *pValid = true;
        return withoutPlus;
    }
    // After a plus no second sign may follow: "+ 3" becomes "3", while "++3" and "+-3" are
    // refused.
    if (stripLeadingSign(withoutPlus, QLatin1Char('+')) == withoutPlus &&
            stripLeadingSign(withoutPlus, QLatin1Char('-')) == withoutPlus) {
        *pValid = true;
        return withoutPlus;
    }
    return number;
}

} // namespace

double ReplayGain::ratioFromString(const QString& dbGain, bool* pValid) {
    // Cleared first, so that each early return below reports failure without further work.
    if (pValid) {
        *pValid = false;
    }
    bool isValid = false;
    QString normalized = normalizeNumberString(dbGain, &isValid);
    if (!isValid) {
        return kRatioUndefined;
    }
    const int unitIndex = normalized.lastIndexOf(kGainUnit, -1, Qt::CaseInsensitive);
    // The unit counts only at the very end of the text; elsewhere it stays and makes the
    // conversion fail.
    if (unitIndex >= 0 && unitIndex + kGainUnit.length() == normalized.length()) {
        normalized = normalized.left(unitIndex).trimmed();
    }
    // Reached by an empty text, a lone "+" or a lone "dB"; these are undefined without a log
    // message.
    if (normalized.isEmpty()) {
        return kRatioUndefined;
    }
    bool ok = false;
    const double replayGainDb = normalized.toDouble(&ok);
    if (!ok) {
        qDebug() << "ReplayGain: Failed to parse gain:" << dbGain;
        return kRatioUndefined;
    }
    // Decibels of amplitude: the ratio is 10^(dB/20), so "-6.0206 dB" gives about 0.5. A very low
    // gain underflows to 0, which the check below refuses as undefined.
    const double ratio = std::pow(10.0, replayGainDb * 0.05);
    // "inf dB" converts, but no gain may amplify without bound.
    if (!isValidRatio(ratio) || !std::isfinite(ratio)) {
        qDebug() << "ReplayGain: Invalid gain value:" << dbGain << " -> " << ratio;
        return kRatioUndefined;
    }
    if (pValid) {
        *pValid = true;
    }
    return ratio;
}

QString ReplayGain::ratioToString(double ratio) {
    if (!isValidRatio(ratio)) {
        return QString();
    }
    return QString::number(20 * std::log10(ratio), 'g', 6) + kGainSuffix;
}

double ReplayGain::normalizeRatio(double ratio) {
    if (!isValidRatio(ratio)) {
        return kRatioUndefined;
    }
    // The text keeps six significant digits of the decibel value, not of the ratio. An infinite
    // ratio is formatted but refused by the parser, so it becomes undefined.
    return ratioFromString(ratioToString(ratio));
}

float ReplayGain::peakFromString(const QString& strPeak, bool* pValid) {
    if (pValid) {
        *pValid = false;
    }
    bool isValid = false;
    const QString normalized = normalizeNumberString(strPeak, &isValid);
    if (!isValid || normalized.isEmpty()) {
        return kPeakUndefined;
    }
    bool ok = false;
    const double value = normalized.toDouble(&ok);
    if (!ok) {
        qDebug() << "ReplayGain: Failed to parse peak:" << strPeak;
        return kPeakUndefined;
    }
    // "inf" converts, and so does a number beyond the float range.
    if (!(std::abs(value) <= std::numeric_limits<float>::max())) {
        qDebug() << "ReplayGain: Invalid peak value:" << strPeak << " -> " << value;
        return kPeakUndefined;
    }
    // The range check has to come first, because converting a double beyond the float range is
    // undefined.
    const float peak = static_cast<float>(value);
    // Negative peaks are refused here; 0 is a valid peak, unlike a ratio of 0.
    if (!isValidPeak(peak)) {
        qDebug() << "ReplayGain: Invalid peak value:" << strPeak << " -> " << peak;
        return kPeakUndefined;
    }
    if (pValid) {
        *pValid = true;
    }
    return peak;
}

QString ReplayGain::peakToString(float peak) {
    if (!isValidPeak(peak)) {
        return QString();
    }
    return QString::number(peak, 'g', 6);
}

float ReplayGain::normalizePeak(float peak) {
    if (!isValidPeak(peak)) {
        return kPeakUndefined;
    }
    // A peak of 0.98765433 becomes "0.987654" and is read back as that shorter number.
    return peakFromString(peakToString(peak));
}

} // namespace tarvo

QDebug operator<<(QDebug dbg, const tarvo::ReplayGain& replayGain) {
    return dbg << "ReplayGain{"
               << "ratio:" << replayGain.getRatio()
               << "peak:" << replayGain.getPeak() << "}";
}
