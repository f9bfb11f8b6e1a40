#pragma once

#include <QSqlDatabase>

#include "util/db/sqltransaction.h"

// The storage objects' guard around a multi-statement change: begun at
// construction, rolled back at destruction unless committed or rolled
// back before. Not nestable on one connection. Used by the thread that
// owns the connection.
class ScopedTransaction {
  public:
    // Immediate takes the write lock at once, for a change that reads
    // before it writes while other connections write.
    explicit ScopedTransaction(const QSqlDatabase& database,
            SqlTransaction::Mode mode = SqlTransaction::Mode::Deferred);
    virtual ~ScopedTransaction();

    ScopedTransaction(const ScopedTransaction&) = delete;
    ScopedTransaction& operator=(const ScopedTransaction&) = delete;

    // Begins a transaction when none of this guard is active.
    bool transaction();
    bool commit();
    bool rollback();

    bool isActive() const {
        return m_active;
    }

  private:
    // Commits or rolls back; the texts name the operation in the log.
    bool finish(bool (QSqlDatabase::*pFinish)(), const char* inactiveMessage,
            const char* doneMessage);

    QSqlDatabase m_database;
    SqlTransaction::Mode m_mode;
    bool m_active;
};
