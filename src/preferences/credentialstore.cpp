#include "preferences/credentialstore.h"

#include <qt5keychain/keychain.h>

#include <QEventLoop>
#include <QMutex>
#include <QTimer>

#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("CredentialStore");

const QString kDefaultService = QStringLiteral("tarvo-broadcast");

QMutex s_instanceMutex;
std::shared_ptr<CredentialStore> s_pInstance;

// Runs the job and waits for it. The job deletes itself once finished,
// also after a time-out, when nobody waits for it any more.
template<typename JobType, typename OnFinished>
bool runJob(JobType* pJob, OnFinished onFinished) {
    bool ok = false;
    bool done = false;
    QEventLoop loop;
    QObject::connect(pJob, &QKeychain::Job::finished, &loop,
            [&](QKeychain::Job* pFinished) {
                ok = onFinished(static_cast<JobType*>(pFinished));
                done = true;
                loop.quit();
            });
    QTimer::singleShot(KeychainCredentialStore::kTimeoutMs, &loop, &QEventLoop::quit);
    pJob->setAutoDelete(true);
    pJob->start();
    if (!done) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!done) {
        kLogger.warning() << "secret service did not answer in time";
    }
    return ok;
}

} // namespace

std::shared_ptr<CredentialStore> CredentialStore::instance() {
    QMutexLocker locker(&s_instanceMutex);
    if (!s_pInstance) {
        s_pInstance = std::make_shared<KeychainCredentialStore>(kDefaultService);
    }
    return s_pInstance;
}

void CredentialStore::setInstance(std::shared_ptr<CredentialStore> pStore) {
    QMutexLocker locker(&s_instanceMutex);
    s_pInstance = std::move(pStore);
}

KeychainCredentialStore::KeychainCredentialStore(const QString& service)
        : m_service(service) {
}

bool KeychainCredentialStore::sessionBusAvailable() {
    return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
}

bool KeychainCredentialStore::writePassword(const QString& key, const QString& password) {
    if (!sessionBusAvailable()) {
        return false;
    }
    auto* pJob = new QKeychain::WritePasswordJob(m_service);
    pJob->setKey(key);
    pJob->setTextData(password);
    return runJob(pJob, [](QKeychain::WritePasswordJob* pDone) {
        if (pDone->error() != QKeychain::NoError) {
            kLogger.warning() << "writing a secret failed:" << pDone->errorString();
            return false;
        }
        return true;
    });
}

bool KeychainCredentialStore::readPassword(const QString& key, QString* pPassword) {
    pPassword->clear();
    if (!sessionBusAvailable()) {
        return false;
    }
    auto* pJob = new QKeychain::ReadPasswordJob(m_service);
    pJob->setKey(key);
    return runJob(pJob, [pPassword](QKeychain::ReadPasswordJob* pDone) {
        if (pDone->error() != QKeychain::NoError) {
            kLogger.warning() << "reading a secret failed:" << pDone->errorString();
            return false;
        }
        *pPassword = pDone->textData();
        return true;
    });
}

bool KeychainCredentialStore::removePassword(const QString& key) {
    if (!sessionBusAvailable()) {
        return false;
    }
    auto* pJob = new QKeychain::DeletePasswordJob(m_service);
    pJob->setKey(key);
    return runJob(pJob, [](QKeychain::DeletePasswordJob* pDone) {
        return pDone->error() == QKeychain::NoError ||
                pDone->error() == QKeychain::EntryNotFound;
    });
}
