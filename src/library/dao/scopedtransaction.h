#pragma once

#include <QSqlDatabase>

// The library storage's own transaction guard: begins at construction and
// rolls back whatever was not committed when it goes out of scope. Lives on
// the stack of one operation on the connection's thread; two guards on one
// connection do not nest (the second stays inactive).
class ScopedTransaction {
  public:
    explicit ScopedTransaction(const QSqlDatabase& database);
    virtual ~ScopedTransaction();

    ScopedTransaction(const ScopedTransaction&) = delete;
    ScopedTransaction& operator=(const ScopedTransaction&) = delete;

    bool isActive() const {
        return m_active;
    }
    // Begins a transaction when none is active.
    bool transaction();
    // Both return false on an inactive guard; either makes the guard
    // inactive, also when the driver refuses.
    bool commit();
    bool rollback();

  private:
    QSqlDatabase m_database;
    bool m_active;
};
