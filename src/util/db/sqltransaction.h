#pragma once

#include <QSqlDatabase>

// A scope-bound transaction: begun on construction, rolled back on
// destruction unless committed or rolled back before. Used by the thread
// that owns the connection.
class SqlTransaction final {
  public:
    explicit SqlTransaction(const QSqlDatabase& database);
    ~SqlTransaction();

    SqlTransaction(const SqlTransaction&) = delete;
    SqlTransaction& operator=(const SqlTransaction&) = delete;

    bool isActive() const {
        return m_active;
    }

    bool commit();
    bool rollback();

  private:
    bool begin();
    // Commits or rolls back; the texts name the operation in the log.
    bool finish(bool (QSqlDatabase::*pFinish)(), const char* noConnectionMessage,
            const char* successMessage, const char* failureMessage);

    QSqlDatabase m_database;
    bool m_active;
};
