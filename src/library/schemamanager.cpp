#include "library/schemamanager.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNode>
#include <QFile>
#include <QMap>
#include <QStringList>

#include "library/libraryresources.h"
#include "util/db/fwdsqlquery.h"
#include "util/db/sqltransaction.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("SchemaManager");

int readIntSetting(const QString& text, bool* pOk) {
    return text.toInt(pOk, 10);
}

// The document element of the schema file, null when the file cannot be
// read or parsed.
QDomElement loadSchemaDocument(const QString& filename) {
    QFile file(filename);
    if (!file.open(QIODevice::ReadOnly)) {
        kLogger.warning() << "Could not open xml file:" << filename;
        return QDomElement();
    }
    QDomDocument document("schema");
    QString errorMessage;
    int errorLine = 0;
    int errorColumn = 0;
    if (!document.setContent(&file, &errorMessage, &errorLine, &errorColumn)) {
        kLogger.warning() << QString("Error parsing XML file %1: %2")
                                     .arg(filename, errorMessage)
                          << "at line" << errorLine << "column" << errorColumn;
        return QDomElement();
    }
    return document.documentElement();
}

} // namespace

const QString SchemaManager::SETTINGS_VERSION_STRING = "tarvo.schema.version";
const QString SchemaManager::SETTINGS_MINCOMPATIBLE_STRING =
        "tarvo.schema.min_compatible_version";

SchemaManager::SchemaManager(const QSqlDatabase& database)
        : m_database(database),
          m_settingsDao(database),
          m_currentVersion(readCurrentSchemaVersion()) {
    tarvo::initLibraryResources();
}

int SchemaManager::readCurrentSchemaVersion() const {
    const QString versionText = m_settingsDao.getValue(SETTINGS_VERSION_STRING);
    if (versionText.isNull()) {
        return 0;
    }
    bool ok = false;
    const int version = readIntSetting(versionText, &ok);
    if (!ok || version < 0) {
        kLogger.critical() << "Invalid database schema version" << versionText;
    }
    return version;
}

bool SchemaManager::isBackwardsCompatibleWithVersion(int targetVersion) const {
    const QString minCompatibleText =
            m_settingsDao.getValue(SETTINGS_MINCOMPATIBLE_STRING);
    bool ok = false;
    int minCompatibleVersion = minCompatibleText.isNull()
            ? 0
            : readIntSetting(minCompatibleText, &ok);
    if (!ok) {
        // Version 7 was the first to store the minimum; it was compatible
        // down to 3.
        minCompatibleVersion = m_currentVersion == 7 ? 3 : m_currentVersion;
    }
    return targetVersion >= minCompatibleVersion;
}

SchemaManager::Result SchemaManager::upgradeToSchemaVersion(
        const QString& schemaFilename, int targetVersion) {
    if (m_currentVersion < 0) {
        return Result::UpgradeFailed;
    }
    if (m_currentVersion == targetVersion) {
        kLogger.info() << "Database schema is up-to-date"
                       << "at version" << m_currentVersion;
        return Result::CurrentVersion;
    }
    if (m_currentVersion > targetVersion) {
        if (isBackwardsCompatibleWithVersion(targetVersion)) {
            kLogger.info() << "Current database schema is newer"
                           << "at version" << m_currentVersion
                           << "and backwards compatible"
                           << "with version" << targetVersion;
            return Result::NewerVersionBackwardsCompatible;
        }
        kLogger.warning() << "Current database schema is newer"
                          << "at version" << m_currentVersion
                          << "and incompatible"
                          << "with version" << targetVersion;
        return Result::NewerVersionIncompatible;
    }

    kLogger.info() << "Upgrading database schema"
                   << "from version" << m_currentVersion
                   << "to version" << targetVersion;
    if (tarvo::Logger::debugEnabled()) {
        kLogger.debug() << "Loading database schema migrations from" << schemaFilename;
    }

    const QDomElement schemaRoot = loadSchemaDocument(schemaFilename);
    if (schemaRoot.isNull()) {
        kLogger.critical() << "Failed to load database schema migrations from"
                           << schemaFilename;
        return Result::SchemaError;
    }

    QMap<int, QDomElement> revisionMap;
    const QDomNodeList revisions = schemaRoot.childNodes();
    for (int i = 0; i < revisions.count(); ++i) {
        const QDomElement revision = revisions.at(i).toElement();
        if (revision.isNull() || !revision.hasAttribute("version")) {
            kLogger.critical() << "Failed to parse database schema migrations from"
                               << schemaFilename;
            return Result::SchemaError;
        }
        revisionMap.insert(revision.attribute("version").toInt(), revision);
    }

    while (m_currentVersion < targetVersion) {
        const int nextVersion = m_currentVersion + 1;
        const auto it = revisionMap.constFind(nextVersion);
        if (it == revisionMap.constEnd()) {
            kLogger.critical() << "Migration path for upgrading database schema"
                               << "from version" << m_currentVersion
                               << "to version" << nextVersion << "is missing";
            return Result::SchemaError;
        }
        const QDomElement& revision = it.value();
        const QDomElement description = revision.firstChildElement("description");
        const QDomElement sql = revision.firstChildElement("sql");
        const QString minCompatible = revision.attribute(
                "min_compatible", QString::number(nextVersion));
        if (sql.isNull()) {
            kLogger.critical() << "Failed to parse database schema migrations from"
                               << schemaFilename;
            return Result::SchemaError;
        }
        kLogger.info() << "Upgrading to database schema to version" << nextVersion
                       << ":" << description.text().trimmed();

        SqlTransaction transaction(m_database);
        bool success = true;
        const QStringList statements = sql.text().split(';');
        for (const QString& piece : statements) {
            const QString statement = piece.trimmed();
            if (statement.isEmpty()) {
                continue;
            }
            FwdSqlQuery query(m_database, statement);
            if (!query.isPrepared() || !query.execPrepared()) {
                success = false;
                break;
            }
        }
        // The version rows belong to the revision's transaction, so they
        // are never ahead of the tables they describe.
        success = success &&
                m_settingsDao.setValue(SETTINGS_VERSION_STRING, nextVersion) &&
                m_settingsDao.setValue(SETTINGS_MINCOMPATIBLE_STRING, minCompatible) &&
                transaction.commit();
        if (!success) {
            kLogger.critical() << "Failed to upgrade database schema from version"
                               << m_currentVersion << "to version" << nextVersion;
            if (transaction.isActive()) {
                transaction.rollback();
            }
            return Result::UpgradeFailed;
        }
        m_currentVersion = nextVersion;
        kLogger.info() << "Upgraded database schema"
                       << "to version" << m_currentVersion;
    }
    return Result::UpgradeSucceeded;
}
