#pragma once

#include <QSqlDatabase>

#include "util/db/dbconnectionpool.h"

// A handle on a pool that converts to the calling thread's connection; an
// invalid QSqlDatabase when there is no pool or no connection.
class DbConnectionPooled final {
  public:
    explicit DbConnectionPooled(DbConnectionPoolPtr pDbConnectionPool = DbConnectionPoolPtr())
            : m_pDbConnectionPool(std::move(pDbConnectionPool)) {
    }

    operator QSqlDatabase() const;

  private:
    DbConnectionPoolPtr m_pDbConnectionPool;
};
