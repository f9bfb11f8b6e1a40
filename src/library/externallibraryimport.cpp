#include "library/externallibraryimport.h"

#include <QThread>
#include <QThreadPool>
#include <QtConcurrentRun>

#include "library/treeitem.h"
#include "util/db/dbconnectionpooled.h"
#include "util/db/dbconnectionpooler.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("ExternalLibraryImport");

} // namespace

ExternalLibraryImport::ExternalLibraryImport(
        DbConnectionPoolPtr pDbConnectionPool, QObject* pParent)
        : QObject(pParent),
          m_pDbConnectionPool(std::move(pDbConnectionPool)) {
    connect(&m_watcher,
            &QFutureWatcher<TreeItem*>::finished,
            this,
            &ExternalLibraryImport::finished);
}

ExternalLibraryImport::~ExternalLibraryImport() {
    m_watcher.disconnect(this);
    m_cancel = true;
    m_future.waitForFinished();
    delete takeResult();
}

bool ExternalLibraryImport::start(Reader reader) {
    if (m_future.isRunning()) {
        return false;
    }
    delete takeResult();
    m_cancel = false;
    m_resultPending = true;
    m_future = QtConcurrent::run([this, reader] { return run(reader); });
    m_watcher.setFuture(m_future);
    return true;
}

TreeItem* ExternalLibraryImport::takeResult() {
    if (!m_resultPending || !m_future.isFinished()) {
        return nullptr;
    }
    m_resultPending = false;
    const std::lock_guard<std::mutex> lock(m_resultMutex);
    TreeItem* pResult = m_pResult;
    m_pResult = nullptr;
    return pResult;
}

TreeItem* ExternalLibraryImport::run(const Reader& reader) {
    QThread::currentThread()->setPriority(QThread::LowPriority);
    const DbConnectionPooler pooler(m_pDbConnectionPool);
    const QSqlDatabase database = DbConnectionPooled(m_pDbConnectionPool);
    if (!database.isOpen()) {
        kLogger.warning() << "No database connection for the import";
        return nullptr;
    }
    TreeItem* pResult = reader(database, m_cancel);
    const std::lock_guard<std::mutex> lock(m_resultMutex);
    m_pResult = pResult;
    return pResult;
}
