#pragma once

#include <QSqlDatabase>

// A scope-bound transaction: begun on construction, rolled back on
// destruction unless committed or rolled back before. Used by the thread
// that owns the connection.
class SqlTransaction final {
  public:
    enum class Mode {
        Deferred,
        // Takes the write lock at the start, waiting for other writers as
        // long as the connection's busy time-out allows. For a transaction
        // that reads before it writes: a deferred one that holds a read
        // would fail at once on its first write while another connection
        // commits.
        Immediate,
    };

    explicit SqlTransaction(const QSqlDatabase& database, Mode mode = Mode::Deferred);
    ~SqlTransaction();

    SqlTransaction(const SqlTransaction&) = delete;
    SqlTransaction& operator=(const SqlTransaction&) = delete;

    bool isActive() const {
        return m_active;
    }

    bool commit();
    bool rollback();

  private:
    bool begin(Mode mode);
    // Commits or rolls back; the texts name the operation in the log.
    bool finish(bool (QSqlDatabase::*pFinish)(), const char* noConnectionMessage,
            const char* successMessage, const char* failureMessage);

    QSqlDatabase m_database;
    bool m_active;
};

// Begins a transaction on the open connection in that mode, through the
// driver so that its commit and rollback end it; false when refused.
bool beginSqlTransaction(QSqlDatabase& database, SqlTransaction::Mode mode);
