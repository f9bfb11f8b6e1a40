/*
 * Runs SQL transactions on a Qt connection through guards bound to a scope. The constructor begins
 * one with beginSqlTransaction and keeps the outcome in m_active; commit and rollback pass through
 * finish, which refuses unless m_active is set, and the destructor rolls back what is still
 * active. A failed begin throws nothing, so check isActive before writing: without a transaction,
 * SQLite commits each statement by itself.
 */
#include "util/db/sqltransaction.h"

#include <QSqlError>
#include <QSqlQuery>

#include "util/db/dbwriteturns.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("SqlTransaction");

} // anonymous namespace

SqlTransaction::SqlTransaction(const QSqlDatabase& database, Mode mode)
        : m_database(database),
          m_active(false) {
    m_active = begin(mode);
}

SqlTransaction::~SqlTransaction() {
    // A connection closed in the meantime is passed over, which spares the warning that finish
    // would log.
    if (m_active && m_database.isOpen()) {
        rollback();
    }
}

bool SqlTransaction::begin(Mode mode) {
    if (!m_database.isOpen()) {
        kLogger.warning() << "Failed to begin SQL database transaction on"
                          << m_database.connectionName();
        return false;
    }
    if (beginSqlTransaction(m_database, mode)) {
        if (kLogger.debugEnabled()) {
            kLogger.debug() << "Started new SQL database transaction on"
                            << m_database.connectionName();
        }
        return true;
    }
    // Why is logged by beginSqlTransaction.
    return false;
}

bool SqlTransaction::commit() {
    const bool committed = finish(&QSqlDatabase::commit,
            "Failed to commit transaction: No open SQL database connection",
            "Committed SQL database transaction on",
            "Failed to commit SQL database transaction on");
    if (committed) {
        // A turn this thread asked for is taken.
        DbWriteTurns::turnTaken();
    }
    return committed;
}

bool SqlTransaction::rollback() {
    return finish(&QSqlDatabase::rollback,
            "Failed to rollback transaction: No open SQL database connection",
            "Rolled back SQL database transaction on",
            "Failed to rollback SQL database transaction on");
}

// commit and rollback share these checks; pFinish is the driver call to make.
bool SqlTransaction::finish(bool (QSqlDatabase::*pFinish)(), const char* noConnectionMessage,
        const char* successMessage, const char* failureMessage) {
    if (!m_database.isOpen()) {
        kLogger.warning() << noConnectionMessage;
        return false;
    }
    if (!m_active) {
        // A guard that never began (or already ended) must not end a
        // transaction that someone else holds open on this connection.
        kLogger.warning() << failureMessage << m_database.connectionName()
                          << ": no transaction of this guard is open";
        return false;
    }
    if ((m_database.*pFinish)()) {
        if (kLogger.debugEnabled()) {
            kLogger.debug() << successMessage << m_database.connectionName();
        }
        // Cleared on success alone. After a failed commit, say on a busy database, the guard stays
        // active, so commit can be tried again and the destructor still rolls back.
        m_active = false;
        return true;
    }
    kLogger.warning() << failureMessage << m_database.connectionName();
    return false;
}

bool beginSqlTransaction(QSqlDatabase& database, SqlTransaction::Mode mode) {
    if (mode == SqlTransaction::Mode::Deferred) {
        // The SQLite driver sends a plain BEGIN, which takes no lock until the first read or
        // write, so a busy database shows up later than in immediate mode.
        if (!database.transaction()) {
            kLogger.warning() << "Failed to begin SQL database transaction on"
                              << database.connectionName() << database.lastError().text();
            return false;
        }
        return true;
    }
    // The driver's commit and rollback end it like one it began.
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        // Qt gives SQLite's result code as text; 5 is SQLITE_BUSY. That is normal contention and
        // logged as info, but the caller gets false either way.
        if (query.lastError().nativeErrorCode() == QLatin1String("5")) {
            // Another connection writes: a caller that limits its wait
            // tries again later.
            kLogger.info() << "BEGIN IMMEDIATE on" << database.connectionName()
                           << "refused: the database is busy";
        } else {
            kLogger.warning() << "BEGIN IMMEDIATE failed:" << query.lastError().text();
        }
        return false;
    }
    return true;
}
