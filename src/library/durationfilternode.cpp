/*
 * Reads a filter argument as a number of seconds, written plainly or as minutes and seconds, by
 * overriding the number parsing of the numeric filter.
 */
#include "library/durationfilternode.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// Captures: the leading digits, the separator, the seconds digits.
const QRegularExpression kDurationMatcher(QRegularExpression::anchoredPattern(
        QStringLiteral("([0-9]*)(m|:)?([0-6]?[0-9])?s?")));

} // anonymous namespace

DurationFilterNode::DurationFilterNode(const QStringList& columns, const QString& argument)
        : NumericFilterNode(columns) {
    // Called here and not from the base constructor, where a virtual call would not yet reach this
    // class's parse().
    init(argument);
}

double DurationFilterNode::parse(const QString& text, bool* ok) const {
    *ok = false;
    const QRegularExpressionMatch match = kDurationMatcher.match(text);
    if (!match.hasMatch()) {
        return 0.0;
    }
    const QString leading = match.captured(1);
    const QString separator = match.captured(2);
    const QString seconds = match.captured(3);

    // Numbers of any length: read as doubles, they cannot overflow.
    bool leadingOk = false;
    const double leadingValue = leading.toDouble(&leadingOk);
    // Text without leading digits, such as :30, is refused here.
    if (!leadingOk || !std::isfinite(leadingValue)) {
        return 0.0;
    }
    // 90 and 90s both stay 90 seconds.
    if (separator.isEmpty() && seconds.isEmpty()) {
        *ok = true;
        return leadingValue;
    }
    const double secondsValue = seconds.isEmpty() ? 0.0 : seconds.toDouble();
    // 1m30s gives 1 * 60 + 30 = 90. The pattern lets seconds up to 69 through, so 1:69 gives 129.
    const double value = leadingValue * 60.0 + secondsValue;
    if (!std::isfinite(value)) {
        return 0.0;
    }
    *ok = true;
    return value;
}
