#pragma once

#include <QString>

class QByteArray;
class QSqlDatabase;
class QVariant;
struct sqlite3;
struct sqlite3_stmt;

// A statement prepared once on the SQLite handle of an open connection and
// run many times, bound by position. Values are stored as the connection's
// own query layer stores them, so that rows written either way are alike.
// Used on the connection's thread only; the connection must outlive it.
class SqliteStatement {
  public:
    // Not valid when the connection has no SQLite handle or the text does
    // not prepare; errorText() then says why.
    SqliteStatement(const QSqlDatabase& database, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool isValid() const {
        return m_pStatement != nullptr;
    }
    // 1-based, 0 when the statement has no parameter of that name.
    int parameterIndex(const char* name) const;

    // Null values (a null string, byte array or date) are bound as NULL.
    void bind(int index, const QVariant& value);
    void bindText(int index, const QString& text);
    void bindInt(int index, qint64 value);

    // Runs the statement to its end, then clears its bindings. False on an
    // error, which errorCode() and errorText() tell.
    bool exec();
    // SQLite's result code of the last failed run, 0 after a success.
    int errorCode() const {
        return m_errorCode;
    }
    QString errorText() const {
        return m_errorText;
    }
    // The row id of the connection's last insert.
    qint64 lastInsertRowId() const;
    // Whether the last run failed on a constraint (a unique index).
    bool failedOnConstraint() const;

  private:
    void setError(int code);

    sqlite3* m_pDb = nullptr;
    sqlite3_stmt* m_pStatement = nullptr;
    int m_errorCode = 0;
    QString m_errorText;
};
