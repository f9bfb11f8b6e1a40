#pragma once

#include <QString>

class QByteArray;
class QSqlDatabase;
class QVariant;
struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

// A statement on the SQLite handle beneath an open Qt connection, with the
// connection's own functions and collations. Written values are bound by
// position and stored as the connection's query layer stores them, so that
// rows written either way are alike; rows read forward-only are converted
// only when asked for, as the Qt driver would give them. Used on the
// connection's thread only; the connection must outlive it.
class SqliteStatement {
  public:
    // Not valid when the connection has no SQLite handle or the text does
    // not prepare; errorText() then says why.
    SqliteStatement(const QSqlDatabase& database, const char* sql);
    SqliteStatement(const QSqlDatabase& database, const QString& sql);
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
    // The next row: false at the end and on an error (then errorText() is
    // not empty).
    bool next();
    int columnCount() const;
    // Names compare as SQL names do, whatever their case; -1 when none.
    int columnIndex(const QString& name) const;
    qint64 int64Value(int column) const;
    QVariant value(int column) const;
    // Stores what value() gives into the variant; a held value of the same
    // type and content is kept as it is, without a new string or array.
    void readValue(int column, QVariant* pValue) const;

    // The row id of the connection's last insert.
    qint64 lastInsertRowId() const;
    // Whether the last run failed on a constraint (a unique index).
    bool failedOnConstraint() const;

  private:
    void prepare(const char* sql, int bytes);
    void setError(int code);
    // A column's value as text, of a value whose type is text.
    static QString text(sqlite3_value* pValue);

    sqlite3* m_pDb = nullptr;
    sqlite3_stmt* m_pStatement = nullptr;
    int m_errorCode = 0;
    QString m_errorText;
};
