#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QSqlDatabase>
#include <atomic>
#include <functional>
#include <mutex>

#include "util/db/dbconnectionpool.h"

class TreeItem;

// One import of another player's library at a time, run on the global
// thread pool on a database connection of its own; the reader returns the
// playlist tree or null and checks the cancel flag between its steps.
// Owned and driven by the GUI thread.
class ExternalLibraryImport : public QObject {
    Q_OBJECT
  public:
    using Reader = std::function<TreeItem*(const QSqlDatabase&, const std::atomic<bool>& cancel)>;

    ExternalLibraryImport(DbConnectionPoolPtr pDbConnectionPool, QObject* pParent);
    // Cancels a running import and waits for it.
    ~ExternalLibraryImport() override;

    // False while an import runs.
    bool start(Reader reader);
    bool isRunning() const {
        return m_future.isRunning();
    }
    // The finished import's tree, owned by the caller; null when none.
    TreeItem* takeResult();

  signals:
    void finished();

  private:
    TreeItem* run(const Reader& reader);

    const DbConnectionPoolPtr m_pDbConnectionPool;
    std::atomic<bool> m_cancel{false}; // set by the GUI, read by the import
    bool m_resultPending = false;
    // The import's result, handed over under a standard lock so that the
    // thread sanitizer sees the ordering (the future's own is Qt's).
    std::mutex m_resultMutex;
    TreeItem* m_pResult = nullptr;
    QFuture<TreeItem*> m_future;
    QFutureWatcher<TreeItem*> m_watcher;
};
