#pragma once

#include <QSqlDatabase>
#include <QString>

#include "library/dao/settingsdao.h"

// Brings the schema of one connection to a required version by replaying
// the missing revisions of a schema file, one transaction per revision.
// Created for one upgrade on the connection's thread and dropped afterwards.
class SchemaManager {
  public:
    enum class Result {
        CurrentVersion = 0,
        NewerVersionBackwardsCompatible = 1,
        NewerVersionIncompatible = 2,
        UpgradeSucceeded = 3,
        UpgradeFailed = 4,
        SchemaError = 5,
    };

    static const QString SETTINGS_VERSION_STRING;
    static const QString SETTINGS_MINCOMPATIBLE_STRING;

    // Reads the stored version once, here. A version that cannot be read
    // or parsed is unknown (negative): the upgrade then fails at once.
    explicit SchemaManager(const QSqlDatabase& database);

    // A revision whose statements or commit fail is rolled back as a whole:
    // the database stays at the last committed revision.
    Result upgradeToSchemaVersion(const QString& schemaFilename, int targetVersion);

    bool isBackwardsCompatibleWithVersion(int targetVersion) const;

    int currentVersion() const {
        return m_currentVersion;
    }

  private:
    static constexpr int kUnknownVersion = -1;

    int readCurrentSchemaVersion() const;

    QSqlDatabase m_database;
    SettingsDAO m_settingsDao;
    int m_currentVersion;
};
