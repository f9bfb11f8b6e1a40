/*
 * Compares a connection's stored schema version with the one asked for and, when the stored one is
 * older, runs the revisions in between from an XML file. The constructor reads the version into
 * m_currentVersion, and upgradeToSchemaVersion decides from that copy. Each revision's SQL is
 * split into statements that run in one transaction, together with the settings for the new
 * version and its minimum compatible version. m_currentVersion moves on after the commit, so it
 * names the last committed revision. When the stored version is newer, no revision runs and the
 * stored minimum decides the result.
 */
#include "library/schemamanager.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNode>
#include <QFile>
#include <QMap>
#include <QStringList>

#include <sqlite3.h>

#include "library/libraryresources.h"
#include "util/db/fwdsqlquery.h"
#include "util/db/sqltransaction.h"
#include "util/logger.h"
#include "util/xmlparse.h"

namespace {

const tarvo::Logger kLogger("SchemaManager");

// Accepts base 10 only. On failure toInt returns 0 and clears *pOk, so callers need the flag to
// tell a stored "0" from text that is no number.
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
    if (!XmlParse::setContent(&document, &file, &errorMessage, &errorLine, &errorColumn)) {
        kLogger.warning() << QString("Error parsing XML file %1: %2")
                                     .arg(filename, errorMessage)
                          << "at line" << errorLine << "column" << errorColumn;
        return QDomElement();
    }
    return document.documentElement();
}

// The statements of a revision's SQL. A ";" ends a statement only where
// SQLite sees a complete one, so a ";" inside a literal, a quoted name, a
// comment or a trigger body stays in its statement.
QStringList splitSqlStatements(const QString& sql) {
    QStringList statements;
    QString pending;
    // Trims the text and strips its trailing semicolons. Text with nothing left, such as a lone
    // ";", adds no statement.
    auto take = [&statements](QString statement) {
        statement = statement.trimmed();
        while (statement.endsWith(QLatin1Char(';'))) {
            statement.chop(1);
            statement = statement.trimmed();
        }
        if (!statement.isEmpty()) {
            statements.append(statement);
        }
    };
    // For "INSERT INTO t VALUES('a;b'); DROP TABLE u" the first ";" leaves an open literal, so the
    // text keeps growing. The ";" after the bracket completes the INSERT, which is taken without
    // it.
    for (const QChar c : sql) {
        pending.append(c);
        if (c == QLatin1Char(';') && sqlite3_complete(pending.toUtf8().constData())) {
            take(pending);
            pending.clear();
        }
    }
    // The last statement may lack its ";", like the DROP TABLE above, and is still pending here.
    take(pending);
    return statements;
}

} // namespace

const QString SchemaManager::SETTINGS_VERSION_STRING = "tarvo.schema.version";
const QString SchemaManager::SETTINGS_MINCOMPATIBLE_STRING =
        "tarvo.schema.min_compatible_version";

// The members are initialized in the order the class declares them. readCurrentSchemaVersion uses
// m_settingsDao, so m_currentVersion has to stay declared after it.
SchemaManager::SchemaManager(const QSqlDatabase& database)
        : m_database(database),
          m_settingsDao(database),
          m_currentVersion(readCurrentSchemaVersion()) {
    tarvo::initLibraryResources();
}

// Keeps "no version stored" apart from "version not known": a null text gives 0, so an upgrade
// starts with revision 1, while a failed read, a negative number or text that is no number gives
// kUnknownVersion, which blocks the upgrade.
int SchemaManager::readCurrentSchemaVersion() const {
    QString versionText;
    if (!m_settingsDao.readValue(SETTINGS_VERSION_STRING, &versionText)) {
        kLogger.critical() << "readCurrentSchemaVersion: Failed to read the database schema "
                              "version: the database is left as it is";
        return kUnknownVersion;
    }
    if (versionText.isNull()) {
        return 0;
    }
    bool ok = false;
    const int version = readIntSetting(versionText, &ok);
    if (!ok || version < 0) {
        // Running revisions on a library of unknown version could damage it.
        kLogger.critical() << "readCurrentSchemaVersion: Invalid database schema version"
                           << versionText;
        return kUnknownVersion;
    }
    return version;
}

// The target is compatible when it is not below the stored minimum: with a minimum of 5, target 5
// is accepted and target 4 is not. A failed read counts as incompatible.
bool SchemaManager::isBackwardsCompatibleWithVersion(int targetVersion) const {
    QString minCompatibleText;
    if (!m_settingsDao.readValue(SETTINGS_MINCOMPATIBLE_STRING, &minCompatibleText)) {
        kLogger.warning() << "isBackwardsCompatibleWithVersion: Failed to read the minimum "
                             "compatible version";
        return false;
    }
    bool ok = false;
    int minCompatibleVersion = minCompatibleText.isNull()
            ? 0
            : readIntSetting(minCompatibleText, &ok);
    // A null text leaves ok false, so it takes the same fallback as text that does not parse.
    // Except at version 7, the current version then becomes the minimum, and any older target is
    // refused.
    if (!ok) {
        // Version 7 was the first to store the minimum; it was compatible
        // down to 3.
        minCompatibleVersion = m_currentVersion == 7 ? 3 : m_currentVersion;
    }
    return targetVersion >= minCompatibleVersion;
}

// The stored version is settled against the target before the schema file is opened, so a current
// or newer database needs no file. SchemaError stands for a file that cannot be used,
// UpgradeFailed for an unknown version or a revision that could not be carried out.
SchemaManager::Result SchemaManager::upgradeToSchemaVersion(
        const QString& schemaFilename, int targetVersion) {
    // This has to come before the comparisons: the unknown version is -1 and would otherwise pass
    // for a very old schema and enter the upgrade.
    if (m_currentVersion < 0) {
        kLogger.critical() << "upgradeToSchemaVersion: The current database schema version is "
                              "unknown: no upgrade to version"
                           << targetVersion;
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
    // Every child of the root must be an element with a version attribute. Anything else rejects
    // the file here, before the first revision has changed the database.
    for (int i = 0; i < revisions.count(); ++i) {
        const QDomElement revision = revisions.at(i).toElement();
        if (revision.isNull() || !revision.hasAttribute("version")) {
            kLogger.critical() << "Failed to parse database schema migrations from"
                               << schemaFilename;
            return Result::SchemaError;
        }
        // The revisions may stand in any order in the file, as the loop below looks them up by
        // number. With two of the same version, the later one replaces the earlier.
        revisionMap.insert(revision.attribute("version").toInt(), revision);
    }

    // Goes up one version at a time: from 5 to 8 it runs 6, 7 and 8. If 7 is missing or fails, 6
    // stays committed, m_currentVersion is 6, and a later upgrade resumes with 7.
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
        // A revision that doesn't name a minimum is compatible only from its own version on, so
        // programs that ask for an older schema will refuse the database.
        const QString minCompatible = revision.attribute(
                "min_compatible", QString::number(nextVersion));
        // The sql element is required but may be empty: such a revision runs no statements and
        // stores just its version settings.
        if (sql.isNull()) {
            kLogger.critical() << "Failed to parse database schema migrations from"
                               << schemaFilename;
            return Result::SchemaError;
        }
        kLogger.info() << "Upgrading to database schema to version" << nextVersion
                       << ":" << description.text().trimmed();

        // Without a transaction of its own each statement would commit by
        // itself and the revision could be stored without its version.
        SqlTransaction transaction(m_database);
        if (!transaction.isActive()) {
            kLogger.critical() << "Failed to upgrade database schema from version"
                               << m_currentVersion << "to version" << nextVersion
                               << ": no transaction could be begun";
            return Result::UpgradeFailed;
        }
        bool success = true;
        const QStringList statements = splitSqlStatements(sql.text());
        for (const QString& statement : statements) {
            // Prepared only when its turn comes, since a statement may refer to a table that an
            // earlier one of the same revision creates.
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
        // The && chain above stops at the first failure, so after a failed statement neither the
        // settings are written nor the commit tried.
        if (!success) {
            kLogger.critical() << "Failed to upgrade database schema from version"
                               << m_currentVersion << "to version" << nextVersion;
            if (transaction.isActive()) {
                transaction.rollback();
            }
            return Result::UpgradeFailed;
        }
        // Only after the commit, so that the error paths above still report the version the
        // database is really at.
        m_currentVersion = nextVersion;
        kLogger.info() << "Upgraded database schema"
                       << "to version" << m_currentVersion;
    }
    return Result::UpgradeSucceeded;
}
