/*
 * Turns the text of a numeric search into one comparison or one range, then applies it to tracks
 * in memory and as SQL. init() parses once and sets the two query flags; match() and toSql() read
 * them in the same order, the comparison before the range, so that both select by the same rule.
 * With neither flag set, nothing matches.
 */
#include "library/numericfilternode.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// Two-character operators first, so that ">=5" is ">=" and "5".
const QRegularExpression kOperatorMatcher(
        QRegularExpression::anchoredPattern(QStringLiteral("(>=|<=|>|=|<)(.*)")),
        QRegularExpression::DotMatchesEverythingOption);

// Six significant digits, unless that changes the value: the SQL must
// compare with the same number as match() does.
QString formatSqlNumber(double value) {
    // 120.5 stays "120.5", but 1234567 gives "1.23457e+06", which reads back as 1234570; the
    // shortest text that reads back exactly is used for it.
    const QString shortForm = QString::number(value, 'g', 6);
    bool ok = false;
    if (shortForm.toDouble(&ok) == value && ok) {
        return shortForm;
    }
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // anonymous namespace

NumericFilterNode::NumericFilterNode(const QStringList& columns)
        : m_columns(columns),
          m_bOperatorQuery(false),
          m_operator(QStringLiteral("=")),
          m_dOperatorArgument(0.0),
          m_bRangeQuery(false),
          m_dRangeLow(0.0),
          m_dRangeHigh(0.0) {
}

NumericFilterNode::NumericFilterNode(const QStringList& columns, const QString& argument)
        : NumericFilterNode(columns) {
    // A virtual call made during construction reaches this class's parse(), not a subclass's
    // override. That is why subclasses use the other constructor.
    init(argument);
}

void NumericFilterNode::init(QString argument) {
    // ">=120" splits into ">=" and "120"; a plain "120" has no match and keeps the "=" set by the
    // constructor.
    const QRegularExpressionMatch operatorMatch = kOperatorMatcher.match(argument);
    if (operatorMatch.hasMatch()) {
        m_operator = operatorMatch.captured(1);
        argument = operatorMatch.captured(2);
    }

    bool ok = false;
    m_dOperatorArgument = parse(argument, &ok);
    m_bOperatorQuery = ok;

    // "120-130" is no single number, so the range decides. "-5" is one: its split gives an empty
    // text and "5", and the empty part does not parse, so no range is set.
    const QStringList rangeArgs = argument.split(QLatin1Char('-'));
    if (rangeArgs.size() == 2) {
        bool lowOk = false;
        const double low = parse(rangeArgs[0], &lowOk);
        bool highOk = false;
        const double high = parse(rangeArgs[1], &highOk);
        // Equal ends are a valid range of one value; reversed ends such as "130-120" set no range.
        if (lowOk && highOk && high >= low) {
            m_dRangeLow = low;
            m_dRangeHigh = high;
            m_bRangeQuery = true;
        }
    }
}

double NumericFilterNode::parse(const QString& text, bool* ok) const {
    const double value = text.toDouble(ok);
    if (*ok && !std::isfinite(value)) {
        *ok = false;
        return 0.0;
    }
    return value;
}

// One matching column is enough. Columns whose value is missing or not numeric are passed over,
// and no usable column means no match.
bool NumericFilterNode::match(const TrackPointer& pTrack) const {
    for (const QString& column : m_columns) {
        const QVariant value = getTrackValueForColumn(pTrack, column);
        if (!value.isValid() || !value.canConvert<double>()) {
            continue;
        }
        bool ok = false;
        const double v = value.toDouble(&ok);
        if (!ok) {
            continue;
        }
        if (m_bOperatorQuery) {
            if ((m_operator == QLatin1String("=") && v == m_dOperatorArgument) ||
                    (m_operator == QLatin1String("<") && v < m_dOperatorArgument) ||
                    (m_operator == QLatin1String(">") && v > m_dOperatorArgument) ||
                    (m_operator == QLatin1String("<=") && v <= m_dOperatorArgument) ||
                    (m_operator == QLatin1String(">=") && v >= m_dOperatorArgument)) {
                return true;
            }
        } else if (m_bRangeQuery && m_dRangeLow <= v && v <= m_dRangeHigh) {
            return true;
        }
    }
    return false;
}

QString NumericFilterNode::toSql() const {
    if (!m_bOperatorQuery && !m_bRangeQuery) {
        // Matches nothing, in SQL as in memory, also under a NOT.
        return QStringLiteral("0");
    }
    QStringList clauses;
    if (m_bOperatorQuery) {
        const QString argument = formatSqlNumber(m_dOperatorArgument);
        for (const QString& column : m_columns) {
            clauses.append(QStringLiteral("%1 %2 %3").arg(column, m_operator, argument));
        }
    } else {
        const QString low = formatSqlNumber(m_dRangeLow);
        const QString high = formatSqlNumber(m_dRangeHigh);
        for (const QString& column : m_columns) {
            // Both bounds must hold for the same column, so they are joined per column before the
            // columns are joined with OR.
            clauses.append(concatSqlClauses(
                    {QStringLiteral("%1 >= %2").arg(column, low),
                            QStringLiteral("%1 <= %2").arg(column, high)},
                    QStringLiteral("AND")));
        }
    }
    return concatSqlClauses(clauses, QStringLiteral("OR"));
}
