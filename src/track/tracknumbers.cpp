/*
 * Converts between track number texts and a pair of integers. Parsing splits the text at the
 * separator, trims both parts and converts each one, while a single result value is handed through
 * both conversions. Formatting goes the other way: toStrings builds the padded parts and
 * joinStrings puts them together, so 3 of 12 becomes "03/12" and parses back to the same numbers.
 */
#include "track/tracknumbers.h"

#include <QDebug>

namespace {

const QString kSeparator = QStringLiteral("/");

// Converts one trimmed part; an empty part is 0 and keeps the result.
TrackNumbers::ParseResult parseValue(const QString& text,
        int* pValue,
        TrackNumbers::ParseResult result) {
    *pValue = TrackNumbers::kValueUndefined;
    if (text.isEmpty()) {
        return result;
    }
    bool ok = false;
    // Base 10 is fixed, so a padded "012" reads as 12. Text such as "12a" or a number too large
    // for int fails and leaves the value undefined.
    const int value = text.toInt(&ok, 10);
    if (!ok) {
        return TrackNumbers::ParseResult::INVALID;
    }
    *pValue = value;
    // A negative number is reported as INVALID but stays in the value, so the caller can still see
    // it.
    if (!TrackNumbers::isValidValue(value)) {
        return TrackNumbers::ParseResult::INVALID;
    }
    return result;
}

} // namespace

void TrackNumbers::splitString(const QString& str, QString* pActualText, QString* pTotalText) {
    const int separatorIndex = str.indexOf(kSeparator);
    if (separatorIndex < 0) {
        if (pActualText) {
            *pActualText = str;
        }
        if (pTotalText) {
            *pTotalText = QString();
        }
        return;
    }
    if (pActualText) {
        *pActualText = str.left(separatorIndex);
    }
    // Only the first separator counts: "3/12/1" gives "3" and "12/1", and the latter fails later
    // as a number.
    if (pTotalText) {
        *pTotalText = str.mid(separatorIndex + kSeparator.length());
    }
}

QString TrackNumbers::joinStrings(const QString& actualText, const QString& totalText) {
    // Without a total the separator is dropped too, giving "3" rather than "3/".
    if (totalText.isEmpty()) {
        return actualText;
    }
    return actualText + kSeparator + totalText;
}

TrackNumbers::ParseResult TrackNumbers::parseFromStrings(const QString& actualText,
        const QString& totalText,
        TrackNumbers* pResult) {
    const QString actualTrimmed = actualText.trimmed();
    const QString totalTrimmed = totalText.trimmed();
    ParseResult result = (actualTrimmed.isEmpty() && totalTrimmed.isEmpty())
            ? ParseResult::EMPTY
            : ParseResult::VALID;
    int actual = kValueUndefined;
    // The result can only get worse on its way through both calls: an INVALID number stays INVALID
    // even if the total is fine. For "3/x" the outcome is INVALID with the numbers 3 and 0.
    result = parseValue(actualTrimmed, &actual, result);
    int total = kValueUndefined;
    result = parseValue(totalTrimmed, &total, result);
    if (pResult) {
        *pResult = TrackNumbers(actual, total);
    }
    return result;
}

TrackNumbers::ParseResult TrackNumbers::parseFromString(const QString& str,
        TrackNumbers* pResult) {
    QString actualText;
    QString totalText;
    splitString(str, &actualText, &totalText);
    return parseFromStrings(actualText, totalText, pResult);
}

void TrackNumbers::toStrings(QString* pActualText, QString* pTotalText) const {
    QString actualText;
    if (m_actual > kValueUndefined) {
        actualText = QString::number(m_actual);
    }
    QString totalText;
    if (m_total > kValueUndefined) {
        totalText = QString::number(m_total);
    }
    // Padding makes the texts sort in numeric order: 3 of 12 gives "03", 3 of 120 gives "003", and
    // 3 of 9 stays "3".
    if (!totalText.isEmpty() && actualText.length() < totalText.length()) {
        actualText = actualText.rightJustified(totalText.length(), QLatin1Char('0'));
    }
    if (pActualText) {
        *pActualText = actualText;
    }
    if (pTotalText) {
        *pTotalText = totalText;
    }
}

QString TrackNumbers::toString() const {
    QString actualText;
    QString totalText;
    toStrings(&actualText, &totalText);
    return joinStrings(actualText, totalText);
}

QDebug operator<<(QDebug dbg, const TrackNumbers& trackNumbers) {
    return dbg << "TrackNumbers{" << trackNumbers.getActual() << "/"
               << trackNumbers.getTotal() << "}";
}
