#include <gtest/gtest.h>

// GIO names a member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

#include "preferences/broadcastprofile.h"
#include "preferences/credentialstore.h"

namespace {

// Without a session bus the secret service fails at once.
TEST(KeychainCredentialStoreTest, WithoutASessionBusEveryRequestFailsAtOnce) {
    const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    KeychainCredentialStore store("tarvo-test");
    QElapsedTimer timer;
    timer.start();
    QString password = "stale";
    EXPECT_FALSE(store.writePassword("key", "secret"));
    EXPECT_FALSE(store.readPassword("key", &password));
    EXPECT_TRUE(password.isEmpty());
    EXPECT_FALSE(store.removePassword("key"));
    EXPECT_LT(timer.elapsed(), 100);
    if (!saved.isEmpty()) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
    }
}

// A session bus of the suite's own with gnome-keyring's secret service on
// it, unlocked with a test password; the bus address is the process's for
// the suite's duration.
class KeychainCredentialStoreServiceTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        s_skipReason.clear();
        const QString dbusDaemon = QStandardPaths::findExecutable("dbus-daemon");
        const QString keyringDaemon = QStandardPaths::findExecutable("gnome-keyring-daemon");
        if (dbusDaemon.isEmpty() || keyringDaemon.isEmpty()) {
            s_skipReason = "dbus-daemon or gnome-keyring-daemon is not installed "
                           "(tools/install-deps installs them)";
            return;
        }
        s_pDir = new QTemporaryDir();
        QDir(s_pDir->path()).mkpath("run");
        QFile::setPermissions(s_pDir->filePath("run"), QFile::ReadOwner | QFile::WriteOwner |
                        QFile::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", s_pDir->path());
        environment.insert("XDG_DATA_HOME", s_pDir->filePath("data"));
        environment.insert("XDG_RUNTIME_DIR", s_pDir->filePath("run"));

        s_pBus = new QProcess();
        s_pBus->setProcessEnvironment(environment);
        s_pBus->start(dbusDaemon, {"--session", "--nofork", "--print-address=1"});
        if (!s_pBus->waitForStarted(5000) || !s_pBus->waitForReadyRead(5000)) {
            s_skipReason = "dbus-daemon did not start";
            return;
        }
        s_previousAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        const QByteArray address = s_pBus->readLine().trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        environment.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromLatin1(address));

        s_pKeyring = new QProcess();
        s_pKeyring->setProcessEnvironment(environment);
        s_pKeyring->start(keyringDaemon,
                {"--foreground", "--unlock", "--components=secrets"});
        if (!s_pKeyring->waitForStarted(5000)) {
            s_skipReason = "gnome-keyring-daemon did not start";
            return;
        }
        s_pKeyring->write("keyring-test-password");
        s_pKeyring->closeWriteChannel();
    }
    static void TearDownTestSuite() {
        // The secret service's client keeps the process's session bus
        // connection, which by default ends the process once the bus
        // goes: closed here first, quietly.
        GDBusConnection* pBus =
                s_pBus ? g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr) : nullptr;
        if (pBus) {
            g_dbus_connection_set_exit_on_close(pBus, FALSE);
            g_dbus_connection_close_sync(pBus, nullptr, nullptr);
            g_object_unref(pBus);
        }
        for (QProcess* pProcess : {s_pKeyring, s_pBus}) {
            if (pProcess) {
                pProcess->terminate();
                if (!pProcess->waitForFinished(3000)) {
                    pProcess->kill();
                    pProcess->waitForFinished(3000);
                }
                delete pProcess;
            }
        }
        s_pKeyring = nullptr;
        s_pBus = nullptr;
        if (s_previousAddress.isEmpty()) {
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        } else {
            qputenv("DBUS_SESSION_BUS_ADDRESS", s_previousAddress);
        }
        delete s_pDir;
        s_pDir = nullptr;
    }
    void SetUp() override {
        if (!s_skipReason.isEmpty()) {
            GTEST_SKIP() << s_skipReason.toStdString();
        }
        m_pStore = std::make_shared<KeychainCredentialStore>("tarvo-test");
        // The service registers on the bus shortly after start.
        bool written = false;
        for (int attempt = 0; attempt < 50 && !written; ++attempt) {
            written = m_pStore->writePassword("probe", "probe");
            if (!written) {
                QThread::msleep(100);
            }
        }
        ASSERT_TRUE(written) << "the secret service did not come up";
    }

    static inline QTemporaryDir* s_pDir = nullptr;
    static inline QProcess* s_pBus = nullptr;
    static inline QProcess* s_pKeyring = nullptr;
    static inline QByteArray s_previousAddress;
    static inline QString s_skipReason;
    std::shared_ptr<KeychainCredentialStore> m_pStore;
};

TEST_F(KeychainCredentialStoreServiceTest, WriteReadRemove) {
    ASSERT_TRUE(m_pStore->writePassword("Connection 1", "first secret"));
    ASSERT_TRUE(m_pStore->writePassword("Connection 2", "second secret"));
    QString password;
    ASSERT_TRUE(m_pStore->readPassword("Connection 1", &password));
    EXPECT_EQ(QString("first secret"), password);
    ASSERT_TRUE(m_pStore->readPassword("Connection 2", &password));
    EXPECT_EQ(QString("second secret"), password);

    EXPECT_TRUE(m_pStore->removePassword("Connection 1"));
    EXPECT_FALSE(m_pStore->readPassword("Connection 1", &password));
    EXPECT_TRUE(password.isEmpty());
    // Removing what is not there succeeds.
    EXPECT_TRUE(m_pStore->removePassword("Connection 1"));
}

TEST_F(KeychainCredentialStoreServiceTest, ProfilePasswordLivesInTheStoreOnly) {
    CredentialStore::setInstance(m_pStore);
    QTemporaryDir dir;
    const QString fileName = dir.filePath("Keyring Profile.bcp.xml");
    BroadcastProfile profile("Keyring Profile");
    profile.setLogin("source");
    profile.setPassword("only in the keyring");
    ASSERT_TRUE(profile.save(fileName));
    CredentialStore::setInstance(nullptr);

    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    EXPECT_FALSE(content.contains("only in the keyring"));
    EXPECT_FALSE(content.contains("<Password"));

    CredentialStore::setInstance(m_pStore);
    BroadcastProfilePtr loaded = BroadcastProfile::loadFromFile(fileName);
    CredentialStore::setInstance(nullptr);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(QString("only in the keyring"), loaded->getPassword());
    m_pStore->removePassword("Keyring Profile");
}

} // namespace
