/*
 * Ties a thread's pooled connection to a scope: a pooler holds its pool exactly while it owes the
 * destroy call, which must run on the thread that opened the connection.
 */
#include "util/db/dbconnectionpooler.h"

#include <utility>

DbConnectionPooler::DbConnectionPooler(DbConnectionPoolPtr pDbConnectionPool) {
    // A thread that already has a connection leaves this pooler empty, so a nested pooler never
    // closes the outer one's.
    if (pDbConnectionPool && pDbConnectionPool->createThreadLocalConnection()) {
        m_pDbConnectionPool = std::move(pDbConnectionPool);
    }
}

DbConnectionPooler::DbConnectionPooler(DbConnectionPooler&& other) noexcept
        : m_pDbConnectionPool(std::move(other.m_pDbConnectionPool)) {
    other.m_pDbConnectionPool.reset();
}

DbConnectionPooler& DbConnectionPooler::operator=(DbConnectionPooler&& other) noexcept {
    if (this != &other) {
        release();
        m_pDbConnectionPool = std::move(other.m_pDbConnectionPool);
        other.m_pDbConnectionPool.reset();
    }
    return *this;
}

DbConnectionPooler::~DbConnectionPooler() {
    release();
}

void DbConnectionPooler::release() {
    if (m_pDbConnectionPool) {
        m_pDbConnectionPool->destroyThreadLocalConnection();
        m_pDbConnectionPool.reset();
    }
}
