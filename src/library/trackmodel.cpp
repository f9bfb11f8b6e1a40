/*
 * Holds the default sort of a track model and keeps its named settings in the library database,
 * where reading and writing build the key in the same way and so meet in the same row.
 */
#include "library/trackmodel.h"

#include "library/dao/settingsdao.h"

TrackModel::TrackModel(const QSqlDatabase& database, const char* settingsNamespace)
        : m_database(database),
          m_settingsNamespace(QString::fromLatin1(settingsNamespace)),
          m_defaultSortColumn(-1),
          m_defaultSortOrder(Qt::AscendingOrder) {
}

TrackModel::~TrackModel() = default;

// Namespace "a.b" and name "width" give "a.b.width".
QString TrackModel::settingKey(const QString& name) const {
    return m_settingsNamespace + QLatin1Char('.') + name;
}

QString TrackModel::getModelSetting(const QString& name) {
    const SettingsDAO settings(m_database);
    return settings.getValue(settingKey(name), QString(""));
}

bool TrackModel::setModelSetting(const QString& name, const QVariant& value) {
    SettingsDAO settings(m_database);
    return settings.setValue(settingKey(name), value);
}
