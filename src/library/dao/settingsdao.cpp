/*
 * Reads and writes named text values in a database table. getValue builds on readValue, which
 * separates a read that failed (false) from a value that is not there (true, with a null string);
 * getValue turns both into the default. Values are stored as text, so setValue takes only a
 * QVariant that converts to a string.
 */
#include "library/dao/settingsdao.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("SettingsDAO");

// True only when the database answers that it has no settings table (a
// fresh database); false also when it cannot answer.
bool settingsTableIsMissing(const QSqlDatabase& database) {
    QSqlQuery query(database);
    // SQLite can answer this query even in a database without tables, so a count of 0 is a real
    // answer. If the query fails, readValue reports an error instead of a missing value.
    return query.exec("SELECT COUNT(*) FROM sqlite_master WHERE name = 'settings'") &&
            query.next() && query.value(0).toInt() == 0;
}

} // namespace

SettingsDAO::SettingsDAO(const QSqlDatabase& database)
        : m_database(database) {
}

bool SettingsDAO::readValue(const QString& name, QString* pValue) const {
    *pValue = QString();
    QSqlQuery query(m_database);
    // SQLite compiles the statement here, so a missing table makes prepare fail already, not exec.
    if (!query.prepare("SELECT value FROM settings WHERE name = :name")) {
        if (settingsTableIsMissing(m_database)) {
            kLogger.info() << "readValue: No settings table, no value for" << name;
            return true;
        }
        kLogger.warning() << "readValue: Failed to prepare query for" << name << ":"
                          << query.lastError();
        return false;
    }
    query.bindValue(":name", name);
    if (!query.exec()) {
        kLogger.warning() << "readValue: Failed to read" << name << ":" << query.lastError();
        return false;
    }
    if (query.next()) {
        const QVariant value = query.value(query.record().indexOf("value"));
        if (!value.isValid()) {
            kLogger.warning() << "readValue: Invalid value:" << value;
            return false;
        }
        *pValue = value.toString();
    }
    return true;
}

QString SettingsDAO::getValue(const QString& name, QString defaultValue) const {
    QString value;
    if (!readValue(name, &value)) {
        kLogger.warning() << "getValue: Returning default value" << defaultValue << "for"
                          << name;
        return defaultValue;
    }
    // Tests for null, not for empty: a row that holds an empty text counts as a stored value and
    // is not replaced by the default.
    return value.isNull() ? defaultValue : value;
}

bool SettingsDAO::setValue(const QString& name, const QVariant& value) {
    if (!value.canConvert<QString>()) {
        kLogger.warning() << "setValue: Not stored, the value of" << name
                          << "does not convert to text";
        return false;
    }
    QSqlQuery query(m_database);
    query.prepare("REPLACE INTO settings (name, value) VALUES (:name, :value)");
    query.bindValue(":name", name);
    query.bindValue(":value", value.toString());
    if (!query.exec()) {
        // The value is not logged: a setting may hold a secret.
        kLogger.warning() << __FILE__ << __LINE__ << "SettingsDAO::setValue() failed"
                          << name << ":" << query.lastError();
        return false;
    }
    return true;
}
