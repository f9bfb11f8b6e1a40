#include "library/dao/settingsdao.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("SettingsDAO");

} // namespace

SettingsDAO::SettingsDAO(const QSqlDatabase& database)
        : m_database(database) {
}

QString SettingsDAO::getValue(const QString& name, QString defaultValue) const {
    QSqlQuery query(m_database);
    if (!query.prepare("SELECT value FROM settings WHERE name = :name")) {
        kLogger.info() << "Failed to prepare query:"
                       << "Returning default value" << defaultValue << "for" << name;
        return defaultValue;
    }
    query.bindValue(":name", name);
    if (query.exec() && query.next()) {
        const QVariant value = query.value(query.record().indexOf("value"));
        if (value.isValid()) {
            return value.toString();
        }
        kLogger.warning() << "Invalid value:" << value;
    }
    return defaultValue;
}

bool SettingsDAO::setValue(const QString& name, const QVariant& value) {
    if (!value.canConvert<QString>()) {
        return false;
    }
    QSqlQuery query(m_database);
    query.prepare("REPLACE INTO settings (name, value) VALUES (:name, :value)");
    query.bindValue(":name", name);
    query.bindValue(":value", value.toString());
    if (!query.exec()) {
        // The value is not logged: a setting may hold a secret.
        kLogger.debug() << __FILE__ << __LINE__ << "SettingsDAO::setValue() failed"
                        << name << ":" << query.lastError();
        return false;
    }
    return true;
}
