#include "util/db/sqltransaction.h"

#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("SqlTransaction");

} // anonymous namespace

SqlTransaction::SqlTransaction(const QSqlDatabase& database)
        : m_database(database),
          m_active(false) {
    m_active = begin();
}

SqlTransaction::~SqlTransaction() {
    if (m_active && m_database.isOpen()) {
        rollback();
    }
}

bool SqlTransaction::begin() {
    if (!m_database.isOpen()) {
        kLogger.warning() << "Failed to begin SQL database transaction on"
                          << m_database.connectionName();
        return false;
    }
    if (m_database.transaction()) {
        if (kLogger.debugEnabled()) {
            kLogger.debug() << "Started new SQL database transaction on"
                            << m_database.connectionName();
        }
        return true;
    }
    kLogger.warning() << "Failed to begin SQL database transaction on"
                      << m_database.connectionName();
    return false;
}

bool SqlTransaction::commit() {
    if (!m_database.isOpen()) {
        kLogger.warning() << "Failed to commit transaction: No open SQL database connection";
        return false;
    }
    if (m_database.commit()) {
        if (kLogger.debugEnabled()) {
            kLogger.debug() << "Committed SQL database transaction on"
                            << m_database.connectionName();
        }
        m_active = false;
        return true;
    }
    kLogger.warning() << "Failed to commit SQL database transaction on"
                      << m_database.connectionName();
    return false;
}

bool SqlTransaction::rollback() {
    if (!m_database.isOpen()) {
        kLogger.warning() << "Failed to rollback transaction: No open SQL database connection";
        return false;
    }
    if (m_database.rollback()) {
        if (kLogger.debugEnabled()) {
            kLogger.debug() << "Rolled back SQL database transaction on"
                            << m_database.connectionName();
        }
        m_active = false;
        return true;
    }
    kLogger.warning() << "Failed to rollback SQL database transaction on"
                      << m_database.connectionName();
    return false;
}
