#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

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
    const QString& error() const {
        return m_error;
    }

  private:
    // The column's value as text, of a column whose type is text.
    QString text(int column) const;

    sqlite3* m_pDb;
    sqlite3_stmt* m_pStmt;
    QString m_error;
};
