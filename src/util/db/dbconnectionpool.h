#pragma once

#include <QAtomicInt>
#include <QString>
#include <QThreadStorage>

#include <memory>

#include "util/db/dbconnection.h"

class DbConnectionPool;
typedef std::shared_ptr<DbConnectionPool> DbConnectionPoolPtr;

// Keeps a prototype connection (never opened) and gives every thread its own
// opened clone, held in thread-local storage. Needs no lock: the counter is
// atomic and the storage is per thread.
class DbConnectionPool final {
  public:
    DbConnectionPool(const tarvo::DbConnection::Params& params,
            const QString& connectionName);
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
    QThreadStorage<tarvo::DbConnection*> m_threadLocalConnections;
};
