/*
 * Tests which result SchemaManager::upgradeToSchemaVersion reports for a fresh, a current, a newer
 * and a damaged database, and for a schema file that does not exist. The fixture opens one
 * connection per test, and every SchemaManager and settings object in that test works on it. What
 * one step writes is therefore the starting point of the next, and the order of the steps matters.
 */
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
        // A QSqlDatabase is a handle: the copy refers to the same connection, so its users all see
        // the same data.
        return m_dbConnection;
    }

    // Creates the schema up to version 1, makes the database claim the
    // version after the required one with the given minimum compatible
    // version, and asks for the required version.
    SchemaManager::Result upgradeFromNewerVersion(int minCompatibleVersion) {
        {
            SchemaManager schemaManager(dbConnection());
            // The schema must exist before the settings below can be stored in it. EXPECT_EQ is
            // used because the ASSERT macros cannot be used in a function that returns a value.
            EXPECT_EQ(SchemaManager::Result::UpgradeSucceeded,
                    schemaManager.upgradeToSchemaVersion(TarvoDb::kDefaultSchemaFile, 1));
        }
        SettingsDAO settings(dbConnection());
        settings.setValue(SchemaManager::SETTINGS_VERSION_STRING,
                QVariant(TarvoDb::kRequiredSchemaVersion + 1));
        settings.setValue(SchemaManager::SETTINGS_MINCOMPATIBLE_STRING,
                QVariant(minCompatibleVersion));
        SchemaManager schemaManager(dbConnection());
        return schemaManager.upgradeToSchemaVersion(
                TarvoDb::kDefaultSchemaFile, TarvoDb::kRequiredSchemaVersion);
    }

  private:
    // Members are built in this order and destroyed in reverse. The pooler and the connection both
    // come from the pool of m_tarvoDb, so it has to stay first.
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
        // A second request for the same version finds the version stored by the first and has
        // nothing to do.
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
    // The database claims required + 1 but accepts programs from the required version on, so the
    // required version is just enough.
    EXPECT_EQ(SchemaManager::Result::NewerVersionBackwardsCompatible,
            upgradeFromNewerVersion(TarvoDb::kRequiredSchemaVersion));
}

TEST_F(SchemaManagerTest, BackwardsIncompatibleVersion) {
    // Raising the minimum by one puts the required version just below it.
    EXPECT_EQ(SchemaManager::Result::NewerVersionIncompatible,
            upgradeFromNewerVersion(TarvoDb::kRequiredSchemaVersion + 1));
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
