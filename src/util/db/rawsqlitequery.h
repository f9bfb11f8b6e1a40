#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

// A forward-only statement on the SQLite handle beneath a Qt connection,
// with the connection's own functions and collations, for reads of many
// rows: values are converted only when asked for, as the Qt driver would
// give them. Used on the connection's thread.
class RawSqliteQuery {
  public:
    RawSqliteQuery(const QSqlDatabase& database, const QString& statement);
    ~RawSqliteQuery();
    RawSqliteQuery(const RawSqliteQuery&) = delete;
    RawSqliteQuery& operator=(const RawSqliteQuery&) = delete;

    bool isPrepared() const {
        return m_pStmt != nullptr;
    }
    // False at the end and on an error (then error() is not empty).
    bool next();
    int columnCount() const;
    int columnIndex(const QString& name) const;
    qint64 int64Value(int column) const;
    QVariant value(int column) const;
    // Stores what value() gives into the variant; a held value of the same
    // type and content is kept as it is, without a new string or array.
    void readValue(int column, QVariant* pValue) const;
    const QString& error() const {
        return m_error;
    }

  private:
    // A column's value as text, of a value whose type is text.
    static QString text(sqlite3_value* pValue);

    sqlite3* m_pDb;
    sqlite3_stmt* m_pStmt;
    QString m_error;
};
