#pragma once

#include <QAtomicInt>
#include <QString>

#include <memory>

#include "util/db/dbconnection.h"

class DbConnectionPool;
typedef std::shared_ptr<DbConnectionPool> DbConnectionPoolPtr;

// The connections of one pool, one per thread (defined with the pool).
class DbThreadConnections;

// Keeps a prototype connection (never opened) and gives every thread its own
// opened clone. A thread's connection is closed and removed when the thread
// destroys it, when the thread ends, or when the pool goes, whichever comes
// first. Any thread may call every function.
class DbConnectionPool final {
  public:
    DbConnectionPool(const tarvo::DbConnection::Params& params,
            const QString& connectionName);
    // Closes and removes the connections that threads still hold.
    ~DbConnectionPool();

    DbConnectionPool(const DbConnectionPool&) = delete;
    DbConnectionPool& operator=(const DbConnectionPool&) = delete;

    // Opens the calling thread's connection; false when the thread already
    // has one or when opening fails.
    bool createThreadLocalConnection();
    // Closes and deletes the calling thread's connection.
    void destroyThreadLocalConnection();

    // The calling thread's connection, null when it has none.
    const tarvo::DbConnection* threadLocalConnection() const;

  private:
    tarvo::DbConnection m_prototypeConnection;
    QAtomicInt m_connectionCounter;
    // Shared with the exit hooks of the threads that hold a connection.
    const std::shared_ptr<DbThreadConnections> m_pThreadConnections;
};
