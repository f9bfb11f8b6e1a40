#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

// A forward-only query, prepared on construction, that logs its preparation
// and execution (failures always, timings at trace level). Used by the
// thread that owns the connection.
class FwdSqlQuery : public QSqlQuery {
  public:
    FwdSqlQuery(const QSqlDatabase& database, const QString& statement);

    bool isPrepared() const {
        return m_prepared;
    }

    // Whether the query's last error is set.
    bool hasError() const;

    bool execPrepared();

    // The column's index in the result, negative (with a critical line) when
    // the result has no such column.
    int fieldIndex(const QString& fieldName) const;

    QVariant fieldValue(int fieldIndex) const {
        return value(fieldIndex);
    }
    QVariant fieldValue(const QString& fieldName) const {
        return value(fieldIndex(fieldName));
    }

    // The column's value as a boolean; a value that is not 0 or 1 gives a
    // critical line.
    bool fieldValueBoolean(int fieldIndex) const;

    // Reading a boolean stored as an integer 0 or 1.
    static bool toBoolean(const QVariant& value);

  private:
    bool prepareStatement(const QString& statement);

    bool m_prepared;
};
