/*
 * Turns a pool handle into the calling thread's open connection, looked up anew at each
 * conversion, so one handle gives different threads different connections.
 */
#include "util/db/dbconnectionpooled.h"

#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("DbConnectionPooled");

} // anonymous namespace

DbConnectionPooled::operator QSqlDatabase() const {
    if (!m_pDbConnectionPool) {
        kLogger.critical() << "No connection pool";
        return QSqlDatabase();
    }
    const tarvo::DbConnection* pConnection = m_pDbConnectionPool->threadLocalConnection();
    if (!pConnection) {
        kLogger.critical() << "Thread-local database connection not found";
        return QSqlDatabase();
    }
    if (kLogger.debugEnabled()) {
        kLogger.debug() << "Found thread-local database connection" << *pConnection;
    }
    // Converts through DbConnection's own operator; the result shares the pooled Qt connection.
    return *pConnection;
}
