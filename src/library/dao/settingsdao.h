#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

// Name/value rows of the database's own table "settings". Used on the
// thread that owns the connection.
class SettingsDAO : public QObject {
  public:
    explicit SettingsDAO(const QSqlDatabase& database);

    // The default when the table, the row or a valid value is missing, and
    // (with a warning) when the value cannot be read.
    QString getValue(const QString& name, QString defaultValue = QString()) const;
    // False when the value cannot be read (the query fails, for instance on
    // a locked database). A missing table or row is no failure: the value is
    // then null.
    bool readValue(const QString& name, QString* pValue) const;
    // False when the value does not convert to text or the write fails.
    bool setValue(const QString& name, const QVariant& value);

  private:
    QSqlDatabase m_database;
};
