#include "preferences/credentialstore.h"

#include <qt5keychain/keychain.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("CredentialStore");

const QString kDefaultService = QStringLiteral("tarvo-broadcast");

// How long the keychain thread may take to stop once its loop was told to.
constexpr int kThreadStopMs = 1000;

std::mutex s_instanceMutex;
std::shared_ptr<CredentialStore> s_pInstance;

// Every store's jobs run on one thread for the whole process: the secret
// service's client keeps answering on the thread that first used it.
std::mutex s_threadMutex;
QThread* s_pThread = nullptr;
std::atomic<bool> s_threadStopped{false};

void stopKeychainThread() {
    std::unique_lock<std::mutex> locker(s_threadMutex);
    s_threadStopped = true;
    if (!s_pThread) {
        return;
    }
    // The loop returns at once, also with a job still waiting for its
    // answer; that job is left behind.
    s_pThread->quit();
    if (s_pThread->wait(kThreadStopMs)) {
        delete s_pThread;
        s_pThread = nullptr;
    } else {
        // Kept, so that the stores' workers are not deleted under it.
        kLogger.warning() << "the secret service's thread did not stop; left running";
    }
}

// Null once the application has gone.
QThread* keychainThread() {
    std::unique_lock<std::mutex> locker(s_threadMutex);
    if (s_threadStopped) {
        return nullptr;
    }
    if (!s_pThread) {
        s_pThread = new QThread();
        s_pThread->setObjectName(QStringLiteral("CredentialStore"));
        s_pThread->start();
        qAddPostRoutine(stopKeychainThread);
    }
    return s_pThread;
}

} // namespace

class KeychainWorker;

struct KeychainRequest {
    enum class Kind { Read, Write, Remove };
    Kind kind;
    QString key;
    QString password;
    CredentialStore::Done done;
    CredentialStore::ReadDone readDone;
    // Set by whichever comes first: the answer, the time-out or finish().
    std::atomic<bool> answered{false};

    // Runs the callback unless it ran already.
    void answer(bool ok, const QString& secret = QString()) {
        if (answered.exchange(true)) {
            return;
        }
        if (kind == Kind::Read) {
            readDone(ok, ok ? secret : QString());
        } else {
            done(ok);
        }
    }
};

using KeychainRequestPtr = std::shared_ptr<KeychainRequest>;

// What the callers and the store's thread share.
struct KeychainQueue {
    std::mutex mutex;
    std::condition_variable idle;
    std::deque<KeychainRequestPtr> waiting;
    KeychainRequestPtr current;
    // Jobs started and not finished, also those past their time-out.
    int runningJobs = 0;
    bool closed = false;
    // Null once closed.
    KeychainWorker* pWorker = nullptr;

    // With the mutex held.
    bool quiet() const {
        return !current && waiting.empty() && runningJobs == 0;
    }
};

// Lives on the keychain thread and runs one QtKeychain job at a time.
class KeychainWorker : public QObject {
  public:
    KeychainWorker(std::shared_ptr<KeychainQueue> pQueue, const QString& service, int timeoutMs)
            : m_pQueue(std::move(pQueue)),
              m_service(service),
              m_timeoutMs(timeoutMs),
              m_pTimer(new QTimer(this)) {
        m_pTimer->setSingleShot(true);
        connect(m_pTimer, &QTimer::timeout, this, [this] {
            KeychainRequestPtr pRequest;
            {
                std::unique_lock<std::mutex> locker(m_pQueue->mutex);
                pRequest = m_pQueue->current;
            }
            if (pRequest) {
                kLogger.warning() << "secret service did not answer in time";
                pRequest->answer(false);
                finished(pRequest);
            }
        });
        m_made.store(true, std::memory_order_release);
    }

    ~KeychainWorker() override {
        // Made on another thread: ordered after the making also for the
        // thread sanitizer, which does not see Qt's own locks.
        m_made.load(std::memory_order_acquire);
    }

    // Starts the next request unless one is running. Keychain thread.
    void next() {
        KeychainRequestPtr pRequest;
        {
            std::unique_lock<std::mutex> locker(m_pQueue->mutex);
            if (m_pQueue->current || m_pQueue->waiting.empty()) {
                return;
            }
            pRequest = m_pQueue->waiting.front();
            m_pQueue->waiting.pop_front();
            m_pQueue->current = pRequest;
        }
        start(pRequest);
    }

  private:
    void start(const KeychainRequestPtr& pRequest) {
        QKeychain::Job* pJob = nullptr;
        switch (pRequest->kind) {
        case KeychainRequest::Kind::Read:
            pJob = new QKeychain::ReadPasswordJob(m_service);
            break;
        case KeychainRequest::Kind::Write: {
            auto* pWrite = new QKeychain::WritePasswordJob(m_service);
            pWrite->setTextData(pRequest->password);
            pJob = pWrite;
            break;
        }
        case KeychainRequest::Kind::Remove:
            pJob = new QKeychain::DeletePasswordJob(m_service);
            break;
        }
        pJob->setKey(pRequest->key);
        {
            std::unique_lock<std::mutex> locker(m_pQueue->mutex);
            ++m_pQueue->runningJobs;
        }
        // The job deletes itself once finished, also when its answer comes
        // after the time-out and nobody waits for it any more.
        pJob->setAutoDelete(true);
        connect(pJob, &QKeychain::Job::finished, this, [this, pRequest](QKeychain::Job* pDone) {
            {
                std::unique_lock<std::mutex> locker(m_pQueue->mutex);
                --m_pQueue->runningJobs;
                if (m_pQueue->quiet()) {
                    m_pQueue->idle.notify_all();
                }
            }
            const QKeychain::Error error = pDone->error();
            if (error != QKeychain::NoError) {
                kLogger.warning() << "secret service request failed:" << pDone->errorString();
            }
            if (pRequest->kind == KeychainRequest::Kind::Read) {
                auto* pRead = static_cast<QKeychain::ReadPasswordJob*>(pDone);
                pRequest->answer(error == QKeychain::NoError, pRead->textData());
            } else if (pRequest->kind == KeychainRequest::Kind::Remove) {
                pRequest->answer(error == QKeychain::NoError || error == QKeychain::EntryNotFound);
            } else {
                pRequest->answer(error == QKeychain::NoError);
            }
            finished(pRequest);
        });
        m_pTimer->start(m_timeoutMs);
        pJob->start();
    }

    // The request was answered: the next one may start.
    void finished(const KeychainRequestPtr& pRequest) {
        {
            std::unique_lock<std::mutex> locker(m_pQueue->mutex);
            if (m_pQueue->current != pRequest) {
                return;
            }
            m_pQueue->current.reset();
            m_pTimer->stop();
            if (m_pQueue->quiet()) {
                m_pQueue->idle.notify_all();
            }
        }
        next();
    }

    const std::shared_ptr<KeychainQueue> m_pQueue;
    const QString m_service;
    const int m_timeoutMs;
    // The time-out of the running request.
    QTimer* const m_pTimer;
    std::atomic<bool> m_made{false};
};

std::shared_ptr<CredentialStore> CredentialStore::instance() {
    std::unique_lock<std::mutex> locker(s_instanceMutex);
    if (!s_pInstance) {
        s_pInstance = std::make_shared<KeychainCredentialStore>(kDefaultService);
    }
    return s_pInstance;
}

void CredentialStore::setInstance(std::shared_ptr<CredentialStore> pStore) {
    std::shared_ptr<CredentialStore> pPrevious;
    std::unique_lock<std::mutex> locker(s_instanceMutex);
    pPrevious = std::move(s_pInstance);
    s_pInstance = std::move(pStore);
    locker.unlock();
    // The previous store goes here, outside the lock, if this was its
    // last owner.
}

void CredentialStore::finishInstance(int ms) {
    std::unique_lock<std::mutex> locker(s_instanceMutex);
    std::shared_ptr<CredentialStore> pStore = std::move(s_pInstance);
    locker.unlock();
    if (pStore) {
        pStore->finish(ms);
    }
}

KeychainCredentialStore::KeychainCredentialStore(const QString& service, int timeoutMs)
        : m_pQueue(std::make_shared<KeychainQueue>()) {
    QThread* pThread = keychainThread();
    KeychainWorker* pWorker =
            pThread ? new KeychainWorker(m_pQueue, service, timeoutMs) : nullptr;
    if (pWorker) {
        pWorker->moveToThread(pThread);
    }
    std::unique_lock<std::mutex> locker(m_pQueue->mutex);
    m_pQueue->pWorker = pWorker;
    m_pQueue->closed = !pWorker;
}

KeychainCredentialStore::~KeychainCredentialStore() {
    finish(kTimeoutMs);
}

bool KeychainCredentialStore::sessionBusAvailable() {
    return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
}

namespace {

void enqueue(const std::shared_ptr<KeychainQueue>& pQueue, const KeychainRequestPtr& pRequest) {
    if (!KeychainCredentialStore::sessionBusAvailable() || s_threadStopped.load()) {
        pRequest->answer(false);
        return;
    }
    {
        std::unique_lock<std::mutex> locker(pQueue->mutex);
        if (!pQueue->closed) {
            pQueue->waiting.push_back(pRequest);
            KeychainWorker* pWorker = pQueue->pWorker;
            QMetaObject::invokeMethod(
                    pWorker, [pWorker] { pWorker->next(); }, Qt::QueuedConnection);
            return;
        }
    }
    pRequest->answer(false);
}

} // namespace

namespace {

KeychainRequestPtr newRequest(KeychainRequest::Kind kind, const QString& key) {
    auto pRequest = std::make_shared<KeychainRequest>();
    pRequest->kind = kind;
    pRequest->key = key;
    return pRequest;
}

} // namespace

void KeychainCredentialStore::writePassword(
        const QString& key, const QString& password, Done done) {
    KeychainRequestPtr pRequest = newRequest(KeychainRequest::Kind::Write, key);
    pRequest->password = password;
    pRequest->done = std::move(done);
    enqueue(m_pQueue, pRequest);
}

void KeychainCredentialStore::readPassword(const QString& key, ReadDone done) {
    KeychainRequestPtr pRequest = newRequest(KeychainRequest::Kind::Read, key);
    pRequest->readDone = std::move(done);
    enqueue(m_pQueue, pRequest);
}

void KeychainCredentialStore::removePassword(const QString& key, Done done) {
    KeychainRequestPtr pRequest = newRequest(KeychainRequest::Kind::Remove, key);
    pRequest->done = std::move(done);
    enqueue(m_pQueue, pRequest);
}

void KeychainCredentialStore::finish(int ms) {
    std::deque<KeychainRequestPtr> left;
    KeychainRequestPtr pCurrent;
    KeychainWorker* pWorker = nullptr;
    {
        std::unique_lock<std::mutex> locker(m_pQueue->mutex);
        if (!m_pQueue->pWorker) {
            return;
        }
        m_pQueue->closed = true;
        m_pQueue->idle.wait_for(
                locker, std::chrono::milliseconds(ms), [this] { return m_pQueue->quiet(); });
        left.swap(m_pQueue->waiting);
        pCurrent = m_pQueue->current;
        std::swap(pWorker, m_pQueue->pWorker);
    }
    if (pCurrent || !left.empty()) {
        kLogger.warning() << "the secret service did not answer" << left.size() + (pCurrent ? 1 : 0)
                          << "requests in time";
    }
    if (pCurrent) {
        pCurrent->answer(false);
    }
    for (const KeychainRequestPtr& pRequest : left) {
        pRequest->answer(false);
    }
    // A job still waiting for its answer deletes itself once it has one.
    std::unique_lock<std::mutex> threadLocker(s_threadMutex);
    if (!s_pThread || s_pThread->isFinished()) {
        // No loop runs it any more.
        delete pWorker;
    } else {
        // Deleted on its own thread: by its loop, or by the thread as it
        // ends when it was left running at quit.
        pWorker->deleteLater();
    }
}
