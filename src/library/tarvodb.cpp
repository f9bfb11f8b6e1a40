#include "library/tarvodb.h"

#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QSqlError>
#include <QSqlQuery>

#include "library/libraryresources.h"
#include "library/schemamanager.h"
#include "util/logger.h"
#include "util/ownerfiles.h"
#include "util/windowsystem.h"

namespace {

const tarvo::Logger kLogger("TarvoDb");

const QString kType = QStringLiteral("QSQLITE");
const QString kHostName = QStringLiteral("localhost");
const QString kFileName = QStringLiteral("tarvodb.sqlite");
const QString kInMemoryFilePath = QStringLiteral(":memory:");
const QString kUserName = QStringLiteral("tarvo");
const QString kConnectionName = QStringLiteral("TARVO");
const QString kSupportContact = QStringLiteral("support@tarvo.org");

// The password is a deployment setting (SQLite ignores it); it is never
// written to the log.
const ConfigKey kPasswordKey(QStringLiteral("[Library]"), QStringLiteral("DatabasePassword"));

QString translate(const char* text) {
    return QCoreApplication::translate("TarvoDb", text);
}

tarvo::DbConnection::Params makeParams(const UserSettingsPointer& pConfig,
        bool inMemoryConnection) {
    tarvo::DbConnection::Params params;
    params.type = kType;
    params.hostName = kHostName;
    if (inMemoryConnection) {
        params.filePath = kInMemoryFilePath;
    } else {
        params.filePath = QDir(pConfig ? pConfig->getSettingsPath() : QString())
                                  .filePath(kFileName);
        // SQLite would make the file by the umask, and its journals take
        // the file's mode: made here first, all of them are the user's alone.
        if (pConfig && !pConfig->getSettingsPath().isEmpty()) {
            tarvo::createOwnerOnlyFile(params.filePath);
        }
    }
    params.userName = kUserName;
    if (pConfig) {
        params.password = pConfig->getValueString(kPasswordKey);
    }
    return params;
}

// A modal box needs a window system; without one (the offscreen platform of
// the tests) the text only goes to the log instead of blocking forever.
void showUpgradeFailure(const QString& title, const QString& text) {
    kLogger.warning() << title << ":" << text;
    if (!tarvo::hasWindowSystem()) {
        return;
    }
    QMessageBox::warning(nullptr, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

// Indexes for the lookups by track, playlist, crate and folder, which
// would otherwise scan tables that grow with the collection. They hold no
// data of their own, so they are made when the database is opened, on
// every schema version, without a schema revision of their own.
const char* const kLookupIndexes[] = {
        "CREATE INDEX IF NOT EXISTS library_location_index ON library (location)",
        "CREATE INDEX IF NOT EXISTS track_locations_directory_index "
        "ON track_locations (directory)",
        "CREATE INDEX IF NOT EXISTS cues_track_id_index ON cues (track_id)",
        "CREATE INDEX IF NOT EXISTS playlist_tracks_playlist_id_position_index "
        "ON PlaylistTracks (playlist_id, position)",
        "CREATE INDEX IF NOT EXISTS crate_tracks_track_id_index ON crate_tracks (track_id)",
};

// A missing index only costs speed: a failure is logged, the database
// stays usable.
void createLookupIndexes(const QSqlDatabase& database) {
    for (const char* statement : kLookupIndexes) {
        QSqlQuery query(database);
        if (!query.exec(QString::fromLatin1(statement))) {
            kLogger.warning() << "createLookupIndexes: failed query" << statement
                              << query.lastError().text();
        }
    }
}

} // namespace

const QString TarvoDb::kDefaultSchemaFile = QStringLiteral(":/schema.xml");
const int TarvoDb::kRequiredSchemaVersion = 28;

TarvoDb::TarvoDb(UserSettingsPointer pConfig, bool inMemoryConnection)
        : m_pDbConnectionPool(std::make_shared<DbConnectionPool>(
                  makeParams(pConfig, inMemoryConnection), kConnectionName)) {
    tarvo::initLibraryResources();
}

TarvoDb::~TarvoDb() = default;

bool TarvoDb::initDatabaseSchema(const QSqlDatabase& database,
        const QString& schemaFile, int schemaVersion) {
    const QString okToExit = translate("Click OK to exit.");
    const QString upgradeFailed = translate("Cannot upgrade database schema");
    const QString upgradeToVersionFailed =
            translate("Unable to upgrade your database schema to version %1")
                    .arg(QString::number(schemaVersion));
    const QString helpEmail = translate("For help with database issues contact:") + "\n" +
            kSupportContact;

    SchemaManager schemaManager(database);
    switch (schemaManager.upgradeToSchemaVersion(schemaFile, schemaVersion)) {
    case SchemaManager::Result::CurrentVersion:
    case SchemaManager::Result::NewerVersionBackwardsCompatible:
    case SchemaManager::Result::UpgradeSucceeded:
        createLookupIndexes(database);
        return true;
    case SchemaManager::Result::NewerVersionIncompatible:
        showUpgradeFailure(upgradeFailed,
                upgradeToVersionFailed + "\n" +
                        translate("Your tarvodb.sqlite file was created by a newer "
                           "version of Tarvo and is incompatible.") +
                        "\n\n" + okToExit);
        return false;
    case SchemaManager::Result::UpgradeFailed:
        showUpgradeFailure(upgradeFailed,
                upgradeToVersionFailed + "\n" +
                        translate("Your tarvodb.sqlite file may be corrupt.") + "\n" +
                        translate("Try renaming it and restarting Tarvo.") + "\n" +
                        helpEmail + "\n\n" + okToExit);
        return false;
    case SchemaManager::Result::SchemaError:
        showUpgradeFailure(upgradeFailed,
                upgradeToVersionFailed + "\n" +
                        translate("The database schema file is invalid.") + "\n" +
                        helpEmail + "\n\n" + okToExit);
        return false;
    }
    return false;
}
