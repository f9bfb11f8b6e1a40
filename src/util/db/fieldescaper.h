#pragma once

#include <QSet>
#include <QSqlDatabase>
#include <QSqlField>
#include <QString>
#include <QStringList>

// Quotes text as an SQL string literal for the few statements that are
// assembled as text. Never hands text back unquoted: without a driver it
// quotes the text itself as a standard SQL literal (with a warning).
// Not safe to use one escaper from two threads.
class FieldEscaper final {
  public:
    explicit FieldEscaper(const QSqlDatabase& database);

    // The text as an SQL string literal ('O''Brien'); NULL for a null text.
    QString escapeString(const QString& text) const;

    // Every string escaped, joined with "," in the container's order.
    QString joinEscapedStrings(const QStringList& texts) const;
    QString joinEscapedStrings(const QSet<QString>& texts) const;

  private:
    QSqlDatabase m_database;
    mutable QSqlField m_stringField;
};
