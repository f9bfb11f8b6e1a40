/*
 * Runs one SQL transaction for the lifetime of a guard object, with m_active recording whether an
 * end is still owed. The constructor begins it through transaction(), and commit() and rollback()
 * both end it through finish(), which gets the driver call as a member pointer. The destructor
 * rolls back whatever is still active, so an early return discards the changes.
 */
#include "library/dao/scopedtransaction.h"

#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("ScopedTransaction");

} // anonymous namespace

ScopedTransaction::ScopedTransaction(const QSqlDatabase& database, SqlTransaction::Mode mode)
        : m_database(database),
          m_mode(mode),
          m_active(false) {
    // A failed begin is only logged; the caller learns of it from isActive() or from commit()
    // returning false.
    if (!transaction()) {
        kLogger.debug() << "ERROR: Could not start transaction on"
                        << m_database.connectionName();
    }
}

ScopedTransaction::~ScopedTransaction() {
    if (m_active) {
        rollback();
    }
}

bool ScopedTransaction::transaction() {
    if (m_active) {
        kLogger.debug() << "WARNING: Transaction already active and received transaction() "
                           "request on"
                        << m_database.connectionName();
        return false;
    }
    // A failed begin leaves the guard inactive, so transaction() can be tried again.
    m_active = beginSqlTransaction(m_database, m_mode);
    return m_active;
}

bool ScopedTransaction::commit() {
    return finish(&QSqlDatabase::commit, "WARNING: commit() called on inactive transaction for",
            "Committing transaction on");
}

bool ScopedTransaction::rollback() {
    return finish(&QSqlDatabase::rollback,
            "WARNING: rollback() called on inactive transaction for",
            "Rolling back transaction on");
}

bool ScopedTransaction::finish(bool (QSqlDatabase::*pFinish)(), const char* inactiveMessage,
        const char* doneMessage) {
    if (!m_active) {
        kLogger.debug() << inactiveMessage << m_database.connectionName();
        return false;
    }
    const bool result = (m_database.*pFinish)();
    kLogger.debug() << doneMessage << m_database.connectionName() << "result:" << result;
    if (!result) {
        // A refused end leaves the transaction open on the connection,
        // where the next guard's changes would join it.
        m_database.rollback();
    }
    // Cleared after a failed commit too, so the destructor does not roll back a second time.
    m_active = false;
    return result;
}
