#pragma once

#include "util/db/dbconnectionpool.h"

// Opens the calling thread's connection of a pool for the lifetime of the
// scope and closes it at the end. Keeps the pool only when the connection
// was made. Movable: the moved-from pooler keeps nothing.
class DbConnectionPooler final {
  public:
    explicit DbConnectionPooler(DbConnectionPoolPtr pDbConnectionPool = DbConnectionPoolPtr());
    DbConnectionPooler(DbConnectionPooler&& other) noexcept;
    DbConnectionPooler& operator=(DbConnectionPooler&& other) noexcept;
    ~DbConnectionPooler();

    DbConnectionPooler(const DbConnectionPooler&) = delete;
    DbConnectionPooler& operator=(const DbConnectionPooler&) = delete;

    bool isPooling() const {
        return static_cast<bool>(m_pDbConnectionPool);
    }

  private:
    void release();

    DbConnectionPoolPtr m_pDbConnectionPool;
};
