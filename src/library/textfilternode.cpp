#include "library/textfilternode.h"

#include "util/db/dbconnection.h"
#include "util/db/fieldescaper.h"

TextFilterNode::TextFilterNode(const QSqlDatabase& database,
        const QStringList& columns,
        const QString& argument)
        : m_database(database),
          m_columns(columns),
          m_argument(argument) {
    // An SQL text ends at a NUL, so no literal can carry one.
    m_argument.remove(QChar(QChar::Null));
    tarvo::DbConnection::makeLatinLow(m_argument.data(), m_argument.length());
}

bool TextFilterNode::match(const TrackPointer& pTrack) const {
    for (const QString& column : m_columns) {
        const QVariant value = getTrackValueForColumn(pTrack, column);
        if (!value.isValid() || !value.canConvert<QString>()) {
            continue;
        }
        QString text = value.toString();
        tarvo::DbConnection::makeLatinLow(text.data(), text.length());
        if (text.contains(m_argument, Qt::CaseSensitive)) {
            return true;
        }
    }
    return false;
}

QString TextFilterNode::toSql() const {
    if (m_columns.isEmpty()) {
        // Matches nothing, in SQL as in memory, also under a NOT.
        return QStringLiteral("0");
    }
    QString argument = m_argument;
    // After a trailing blank the pattern asks for one more character.
    if (!argument.isEmpty() && argument.at(argument.size() - 1).isSpace()) {
        argument.append(QLatin1Char('_'));
    }
    const FieldEscaper escaper(m_database);
    const QString pattern = escaper.escapeString(
            QLatin1Char('%') + argument + QLatin1Char('%'));
    QStringList clauses;
    clauses.reserve(m_columns.size());
    for (const QString& column : m_columns) {
        clauses.append(QStringLiteral("%1 LIKE %2").arg(column, pattern));
    }
    return concatSqlClauses(clauses, QStringLiteral("OR"));
}
