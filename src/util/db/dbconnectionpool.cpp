#include "util/db/dbconnectionpool.h"

#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("DbConnectionPool");

} // anonymous namespace

DbConnectionPool::DbConnectionPool(const tarvo::DbConnection::Params& params,
        const QString& connectionName)
        : m_prototypeConnection(params, connectionName),
          m_connectionCounter(0) {
}

DbConnectionPool::~DbConnectionPool() {
    // Other threads' connections stay with their threads' storage; the
    // calling thread's one goes with the pool.
    if (m_threadLocalConnections.hasLocalData()) {
        m_threadLocalConnections.setLocalData(nullptr);
    }
}

bool DbConnectionPool::createThreadLocalConnection() {
    const tarvo::DbConnection* pExisting = threadLocalConnection();
    if (pExisting) {
        kLogger.critical() << "Thread-local database connection already exists"
                           << *pExisting;
        return false;
    }
    const int number = m_connectionCounter.fetchAndAddOrdered(1) + 1;
    const QString connectionName =
            QStringLiteral("%1-%2").arg(m_prototypeConnection.name()).arg(number);
    auto* pConnection = new tarvo::DbConnection(m_prototypeConnection, connectionName);
    if (!pConnection->open()) {
        kLogger.critical() << "Failed to open thread-local database connection"
                           << *pConnection;
        delete pConnection;
        return false;
    }
    m_threadLocalConnections.setLocalData(pConnection);
    if (kLogger.infoEnabled()) {
        kLogger.info() << "Cloned thread-local database connection" << *pConnection;
    }
    return true;
}

void DbConnectionPool::destroyThreadLocalConnection() {
    if (!threadLocalConnection()) {
        kLogger.critical() << "Thread-local database connection not found";
    }
    // Deletes (and so closes) a held connection.
    m_threadLocalConnections.setLocalData(nullptr);
}

const tarvo::DbConnection* DbConnectionPool::threadLocalConnection() const {
    if (!m_threadLocalConnections.hasLocalData()) {
        return nullptr;
    }
    return m_threadLocalConnections.localData();
}
