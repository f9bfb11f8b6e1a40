#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>

#include "library/dao/settingsdao.h"
#include "library/schemamanager.h"
#include "library/tarvodb.h"
#include "test/tarvotest.h"
#include "util/db/dbconnectionpooled.h"
#include "util/db/dbconnectionpooler.h"

namespace {

class SchemaManagerTest : public TarvoTest {
  protected:
    SchemaManagerTest()
            : m_tarvoDb(config(), false),
              m_dbConnectionPooler(m_tarvoDb.connectionPool()),
              m_dbConnection(DbConnectionPooled(m_tarvoDb.connectionPool())) {
    }

    QSqlDatabase dbConnection() const {
        return m_dbConnection;
    }

  private:
    const TarvoDb m_tarvoDb;
    const DbConnectionPooler m_dbConnectionPooler;
    const QSqlDatabase m_dbConnection;
};

TEST_F(SchemaManagerTest, CanUpgradeFreshDatabaseToRequiredVersion) {
    {
        SchemaManager schemaManager(dbConnection());
        SchemaManager::Result result = schemaManager.upgradeToSchemaVersion(
                TarvoDb::kDefaultSchemaFile, TarvoDb::kRequiredSchemaVersion);
        EXPECT_EQ(SchemaManager::Result::UpgradeSucceeded, result);
    }
    {
        SchemaManager schemaManager(dbConnection());
        SchemaManager::Result result = schemaManager.upgradeToSchemaVersion(
                TarvoDb::kDefaultSchemaFile, TarvoDb::kRequiredSchemaVersion);
        EXPECT_EQ(SchemaManager::Result::CurrentVersion, result);
    }
}

TEST_F(SchemaManagerTest, NonExistentSchema) {
    SchemaManager schemaManager(dbConnection());
    SchemaManager::Result result = schemaManager.upgradeToSchemaVersion(
            ":file_doesnt_exist.xml", TarvoDb::kRequiredSchemaVersion);
    EXPECT_EQ(SchemaManager::Result::SchemaError, result);
}

TEST_F(SchemaManagerTest, BackwardsCompatibleVersion) {
    {
        SchemaManager schemaManager(dbConnection());
        SchemaManager::Result result =
                schemaManager.upgradeToSchemaVersion(TarvoDb::kDefaultSchemaFile, 1);
        EXPECT_EQ(SchemaManager::Result::UpgradeSucceeded, result);
    }
    SettingsDAO settings(dbConnection());
    settings.setValue(SchemaManager::SETTINGS_VERSION_STRING,
            QVariant(TarvoDb::kRequiredSchemaVersion + 1));
    settings.setValue(SchemaManager::SETTINGS_MINCOMPATIBLE_STRING,
            QVariant(TarvoDb::kRequiredSchemaVersion));
    {
        SchemaManager schemaManager(dbConnection());
        SchemaManager::Result result = schemaManager.upgradeToSchemaVersion(
                TarvoDb::kDefaultSchemaFile, TarvoDb::kRequiredSchemaVersion);
        EXPECT_EQ(SchemaManager::Result::NewerVersionBackwardsCompatible, result);
    }
}

TEST_F(SchemaManagerTest, BackwardsIncompatibleVersion) {
    {
        SchemaManager schemaManager(dbConnection());
        SchemaManager::Result result =
                schemaManager.upgradeToSchemaVersion(TarvoDb::kDefaultSchemaFile, 1);
        EXPECT_EQ(SchemaManager::Result::UpgradeSucceeded, result);
    }
    SettingsDAO settings(dbConnection());
    settings.setValue(SchemaManager::SETTINGS_VERSION_STRING,
            QVariant(TarvoDb::kRequiredSchemaVersion + 1));
    settings.setValue(SchemaManager::SETTINGS_MINCOMPATIBLE_STRING,
            QVariant(TarvoDb::kRequiredSchemaVersion + 1));
    {
        SchemaManager schemaManager(dbConnection());
        SchemaManager::Result result = schemaManager.upgradeToSchemaVersion(
                TarvoDb::kDefaultSchemaFile, TarvoDb::kRequiredSchemaVersion);
        EXPECT_EQ(SchemaManager::Result::NewerVersionIncompatible, result);
    }
}

TEST_F(SchemaManagerTest, FailedUpgrade) {
    {
        SchemaManager schemaManager(dbConnection());
        SchemaManager::Result result =
                schemaManager.upgradeToSchemaVersion(TarvoDb::kDefaultSchemaFile, 3);
        EXPECT_EQ(SchemaManager::Result::UpgradeSucceeded, result);
    }
    // A column that a later revision adds makes that revision fail.
    QSqlQuery query(dbConnection());
    EXPECT_TRUE(query.exec("ALTER TABLE library ADD COLUMN coverart_source TEXT"));
    {
        SchemaManager schemaManager(dbConnection());
        SchemaManager::Result result = schemaManager.upgradeToSchemaVersion(
                TarvoDb::kDefaultSchemaFile, TarvoDb::kRequiredSchemaVersion);
        EXPECT_EQ(SchemaManager::Result::UpgradeFailed, result);
    }
}

} // namespace
