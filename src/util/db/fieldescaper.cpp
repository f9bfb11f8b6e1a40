/*
 * Turns strings into SQL literals, singly or as a comma-separated list, through the connection's
 * driver, or by its own quoting when there is no usable driver.
 */
#include "util/db/fieldescaper.h"

#include <QSqlDriver>

#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("FieldEscaper");

// The standard SQL literal: single quotes around the text, every single
// quote inside doubled.
QString quoteStandardSql(const QString& text) {
    if (text.isNull()) {
        return QStringLiteral("NULL");
    }
    QString quoted = text;
    // Doubling comes before the outer quotes are added, or those would be doubled too.
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

template<typename Container>
QString joinEscaped(const FieldEscaper& escaper, const Container& texts) {
    QStringList escaped;
    escaped.reserve(texts.size());
    for (const QString& text : texts) {
        escaped.append(escaper.escapeString(text));
    }
    return escaped.join(QLatin1Char(','));
}

} // anonymous namespace

FieldEscaper::FieldEscaper(const QSqlDatabase& database)
        : m_database(database),
          m_stringField(QStringLiteral("string"), QVariant::String) {
}

QString FieldEscaper::escapeString(const QString& text) const {
    const QSqlDriver* pDriver = m_database.driver();
    // An invalid QSqlDatabase still returns a non-null placeholder driver, so the pointer test
    // alone would miss it.
    if (!pDriver || !m_database.isValid()) {
        kLogger.warning() << "No database driver: quoting as a standard SQL literal";
        return quoteStandardSql(text);
    }
    // This const method overwrites shared state: the mutable field is reused for each string.
    m_stringField.setValue(text);
    // False keeps trailing blanks, which are part of the text.
    return pDriver->formatValue(m_stringField, false);
}

QString FieldEscaper::joinEscapedStrings(const QStringList& texts) const {
    return joinEscaped(*this, texts);
}

QString FieldEscaper::joinEscapedStrings(const QSet<QString>& texts) const {
    return joinEscaped(*this, texts);
}
