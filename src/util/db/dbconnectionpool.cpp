#include "util/db/dbconnectionpool.h"

#include <QThreadStorage>

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("DbConnectionPool");

} // anonymous namespace

class DbThreadConnections final {
  public:
    tarvo::DbConnection* find(std::thread::id threadId) const {
        const std::lock_guard<std::mutex> locker(m_mutex);
        const auto it = m_connections.find(threadId);
        return it == m_connections.end() ? nullptr : it->second.get();
    }

    void insert(std::thread::id threadId, std::unique_ptr<tarvo::DbConnection> pConnection) {
        const std::lock_guard<std::mutex> locker(m_mutex);
        m_connections[threadId] = std::move(pConnection);
    }

    // The caller deletes it outside the lock.
    std::unique_ptr<tarvo::DbConnection> take(std::thread::id threadId) {
        const std::lock_guard<std::mutex> locker(m_mutex);
        const auto it = m_connections.find(threadId);
        if (it == m_connections.end()) {
            return nullptr;
        }
        std::unique_ptr<tarvo::DbConnection> pConnection = std::move(it->second);
        m_connections.erase(it);
        return pConnection;
    }

    std::map<std::thread::id, std::unique_ptr<tarvo::DbConnection>> takeAll() {
        const std::lock_guard<std::mutex> locker(m_mutex);
        return std::exchange(m_connections, {});
    }

  private:
    // A standard mutex: the thread checker sees its ordering.
    mutable std::mutex m_mutex;
    std::map<std::thread::id, std::unique_ptr<tarvo::DbConnection>> m_connections;
};

namespace {

// Ends, when its thread ends, the connections that the thread still holds
// in pools that still exist.
class ThreadExitHook final {
  public:
    ~ThreadExitHook() {
        const std::thread::id threadId = std::this_thread::get_id();
        for (const auto& pWeak : m_pools) {
            if (const auto pThreadConnections = pWeak.lock()) {
                pThreadConnections->take(threadId).reset();
            }
        }
    }

    void watch(const std::shared_ptr<DbThreadConnections>& pThreadConnections) {
        m_pools.erase(std::remove_if(m_pools.begin(), m_pools.end(),
                              [](const std::weak_ptr<DbThreadConnections>& pWeak) {
                                  return pWeak.expired();
                              }),
                m_pools.end());
        const bool watched = std::any_of(m_pools.begin(), m_pools.end(),
                [&pThreadConnections](const std::weak_ptr<DbThreadConnections>& pWeak) {
                    return pWeak.lock() == pThreadConnections;
                });
        if (!watched) {
            m_pools.push_back(pThreadConnections);
        }
    }

  private:
    std::vector<std::weak_ptr<DbThreadConnections>> m_pools;
};

// The calling thread's hook. Qt's thread storage deletes it when the thread
// finishes, before a wait for the thread returns (a thread_local would only
// go later, when the system thread exits). Never deleted itself, so that it
// keeps deleting the hooks of threads that end during the process's exit.
ThreadExitHook& threadExitHook() {
    static auto* const s_pHooks = new QThreadStorage<ThreadExitHook*>();
    if (!s_pHooks->hasLocalData()) {
        s_pHooks->setLocalData(new ThreadExitHook());
    }
    return *s_pHooks->localData();
}

} // anonymous namespace

DbConnectionPool::DbConnectionPool(const tarvo::DbConnection::Params& params,
        const QString& connectionName)
        : m_prototypeConnection(params, connectionName),
          m_connectionCounter(0),
          m_pThreadConnections(std::make_shared<DbThreadConnections>()) {
}

DbConnectionPool::~DbConnectionPool() {
    // The threads' exit hooks find nothing left of this pool afterwards.
    m_pThreadConnections->takeAll().clear();
}

bool DbConnectionPool::createThreadLocalConnection() {
    const tarvo::DbConnection* pExisting = threadLocalConnection();
    if (pExisting) {
        kLogger.critical() << "Thread-local database connection already exists"
                           << *pExisting;
        return false;
    }
    const int number = m_connectionCounter.fetchAndAddOrdered(1) + 1;
    const QString connectionName =
            QStringLiteral("%1-%2").arg(m_prototypeConnection.name()).arg(number);
    auto pConnection = std::make_unique<tarvo::DbConnection>(
            m_prototypeConnection, connectionName);
    if (!pConnection->open()) {
        kLogger.critical() << "Failed to open thread-local database connection"
                           << *pConnection;
        return false;
    }
    if (kLogger.infoEnabled()) {
        kLogger.info() << "Cloned thread-local database connection" << *pConnection;
    }
    threadExitHook().watch(m_pThreadConnections);
    m_pThreadConnections->insert(std::this_thread::get_id(), std::move(pConnection));
    return true;
}

void DbConnectionPool::destroyThreadLocalConnection() {
    // Deleting closes a held connection.
    if (!m_pThreadConnections->take(std::this_thread::get_id())) {
        kLogger.critical() << "Thread-local database connection not found";
    }
}

const tarvo::DbConnection* DbConnectionPool::threadLocalConnection() const {
    return m_pThreadConnections->find(std::this_thread::get_id());
}
