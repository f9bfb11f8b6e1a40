#include <dlfcn.h>
#include <gtest/gtest.h>

// GIO names a member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "control/controlobject.h"
#include "preferences/broadcastprofile.h"
#include "preferences/broadcastsettings.h"
#include "preferences/credentialstore.h"
#include "preferences/dialog/dlgprefbroadcast.h"
#include "test/unit/eventwait.h"
#include "test/unit/fakecredentialstore.h"

// Qt runs the routines added by qAddPostRoutine with it as its application
// object goes.
void qt_call_post_routines();

namespace {

// Generous: only a fault reaches it.
constexpr int kAnswerLimitMs = 30000;

const QString kNonLatin1Password = QString::fromUtf8("пароль ü 密码 🎧");
const QString kNonLatin1Login = QString::fromUtf8("источник-ø");

const QString kReadFailedNote = QStringLiteral(
        "Secure password retrieval unsuccessful: keychain access failed. "
        "The stored password is kept unless you enter a new one.");
const QString kStoreFailedNote = QStringLiteral(
        "Secure password storage is not available: the password was not saved. "
        "Choose plain text storage to keep it in the profile file, unencrypted.");
const QString kReadingNote = QStringLiteral("Reading the password from the keychain...");

// The answers a store gave, from whichever thread it gave them.
class Answers {
  public:
    CredentialStore::Done done() {
        return [this](bool ok) { add(ok, QString()); };
    }
    CredentialStore::ReadDone readDone() {
        return [this](bool ok, const QString& password) { add(ok, password); };
    }
    int count() const {
        std::unique_lock<std::mutex> locker(m_mutex);
        return m_count;
    }
    bool lastOk() const {
        std::unique_lock<std::mutex> locker(m_mutex);
        return m_lastOk;
    }
    QString lastPassword() const {
        std::unique_lock<std::mutex> locker(m_mutex);
        return m_lastPassword;
    }
    // Runs this thread's events until the store has answered n times.
    bool waitFor(int n) const {
        return waitForEvents([this, n] { return count() >= n; }, kAnswerLimitMs);
    }

  private:
    void add(bool ok, const QString& password) {
        std::unique_lock<std::mutex> locker(m_mutex);
        ++m_count;
        m_lastOk = ok;
        m_lastPassword = password;
    }

    mutable std::mutex m_mutex;
    int m_count = 0;
    bool m_lastOk = false;
    QString m_lastPassword;
};

// Reads the entry and waits for the answer; the password or null when the
// store holds none.
QString readEntry(CredentialStore* pStore, const QString& key) {
    Answers answers;
    pStore->readPassword(key, answers.readDone());
    EXPECT_TRUE(answers.waitFor(1));
    return answers.lastOk() ? answers.lastPassword() : QString();
}

QByteArray fileContent(const QString& fileName) {
    QFile file(fileName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// One private session bus for the keychain suites of the test program,
// with gnome-keyring's secret service on it while a suite wants one. The
// secret service's client keeps its bus connection for the whole process:
// the bus outlives the suites and goes when the program's tests end. Its
// address is the process's while a suite runs.
class SharedSessionBus : public testing::Environment {
  public:
    static SharedSessionBus* instance() {
        return s_pInstance;
    }

    // Empty when it runs, else why not.
    QString enter(bool withKeyring) {
        if (!m_pBus) {
            const QString error = startBus();
            if (!error.isEmpty()) {
                return error;
            }
        }
        m_previousAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address);
        return withKeyring ? startKeyring() : QString();
    }
    void leave() {
        // The secret service's client keeps the session it opened with the
        // keyring: let go, so that the next one starts afresh.
        if (void* pLibSecret = dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_NOLOAD)) {
            if (auto disconnect = reinterpret_cast<void (*)()>(
                        dlsym(pLibSecret, "secret_service_disconnect"))) {
                disconnect();
            }
            dlclose(pLibSecret);
        }
        stopProcess(m_pKeyring.get());
        m_pKeyring.reset();
        if (m_previousAddress.isEmpty()) {
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        } else {
            qputenv("DBUS_SESSION_BUS_ADDRESS", m_previousAddress);
        }
    }
    QString address() const {
        return QString::fromLatin1(m_address);
    }

    void TearDown() override {
        if (!m_pBus) {
            return;
        }
        // The process's bus connection by default ends the process once
        // the bus goes: closed here first, quietly.
        GDBusConnection* pBus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (pBus) {
            g_dbus_connection_set_exit_on_close(pBus, FALSE);
            g_dbus_connection_close_sync(pBus, nullptr, nullptr);
            g_object_unref(pBus);
        }
        stopProcess(m_pKeyring.get());
        stopProcess(m_pBus.get());
        m_pKeyring.reset();
        m_pBus.reset();
        m_pDir.reset();
    }

  private:
    QString startBus() {
        const QString dbusDaemon = QStandardPaths::findExecutable("dbus-daemon");
        if (dbusDaemon.isEmpty()) {
            return "dbus-daemon is not installed (tools/install-deps installs it)";
        }
        m_pDir = std::make_unique<QTemporaryDir>();
        QDir(m_pDir->path()).mkpath("run");
        QFile::setPermissions(m_pDir->filePath("run"),
                QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert("HOME", m_pDir->path());
        m_environment.insert("XDG_DATA_HOME", m_pDir->filePath("data"));
        m_environment.insert("XDG_RUNTIME_DIR", m_pDir->filePath("run"));

        // The standard session bus, except that nothing is started on
        // demand: a secret service is there only when a test puts one there.
        QFile standardConfig("/usr/share/dbus-1/session.conf");
        QFile config(m_pDir->filePath("session.conf"));
        if (!standardConfig.open(QIODevice::ReadOnly) || !config.open(QIODevice::WriteOnly)) {
            return "the bus configuration cannot be made";
        }
        QByteArray text = standardConfig.readAll();
        QDir(m_pDir->path()).mkpath("services");
        text.replace("<standard_session_servicedirs />",
                "<servicedir>" + m_pDir->filePath("services").toUtf8() + "</servicedir>");
        config.write(text);
        config.close();

        m_pBus = std::make_unique<QProcess>();
        m_pBus->setProcessEnvironment(m_environment);
        m_pBus->start(dbusDaemon,
                {"--config-file=" + config.fileName(), "--nofork", "--print-address=1"});
        if (!m_pBus->waitForStarted(5000) || !m_pBus->waitForReadyRead(5000)) {
            m_pBus.reset();
            return "dbus-daemon did not start";
        }
        m_address = m_pBus->readLine().trimmed();
        m_environment.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromLatin1(m_address));
        return QString();
    }
    QString startKeyring() {
        const QString keyringDaemon = QStandardPaths::findExecutable("gnome-keyring-daemon");
        if (keyringDaemon.isEmpty()) {
            return "gnome-keyring-daemon is not installed (tools/install-deps installs it)";
        }
        m_pKeyring = std::make_unique<QProcess>();
        m_pKeyring->setProcessEnvironment(m_environment);
        m_pKeyring->start(keyringDaemon, {"--foreground", "--unlock", "--components=secrets"});
        if (!m_pKeyring->waitForStarted(5000)) {
            return "gnome-keyring-daemon did not start";
        }
        m_pKeyring->write("keyring-test-password");
        m_pKeyring->closeWriteChannel();
        return QString();
    }
    static void stopProcess(QProcess* pProcess) {
        if (!pProcess) {
            return;
        }
        pProcess->terminate();
        if (!pProcess->waitForFinished(3000)) {
            pProcess->kill();
            pProcess->waitForFinished(3000);
        }
    }

    static SharedSessionBus* const s_pInstance;
    std::unique_ptr<QTemporaryDir> m_pDir;
    std::unique_ptr<QProcess> m_pBus;
    std::unique_ptr<QProcess> m_pKeyring;
    QProcessEnvironment m_environment;
    QByteArray m_address;
    QByteArray m_previousAddress;
};

// Google Test owns it.
SharedSessionBus* const SharedSessionBus::s_pInstance = static_cast<SharedSessionBus*>(
        testing::AddGlobalTestEnvironment(new SharedSessionBus()));

// Without a session bus the secret service fails at once: every callback
// has run before its request returns.
TEST(KeychainCredentialStoreTest, WithoutASessionBusEveryRequestFailsAtOnce) {
    const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    {
        KeychainCredentialStore store("tarvo-test");
        Answers answers;
        store.writePassword("key", "secret", answers.done());
        EXPECT_EQ(1, answers.count());
        store.readPassword("key", answers.readDone());
        EXPECT_EQ(2, answers.count());
        EXPECT_TRUE(answers.lastPassword().isEmpty());
        store.removePassword("key", answers.done());
        EXPECT_EQ(3, answers.count());
        EXPECT_FALSE(answers.lastOk());
    }
    if (!saved.isEmpty()) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
    }
}

// Whether a thread of this process has the name.
bool hasThreadNamed(const QByteArray& name) {
    const QStringList tasks = QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name) {
            return true;
        }
    }
    return false;
}

// A callback that holds the keychain thread past the quit leaves that
// thread running; the store finished after it must not delete its worker
// under the thread, which goes on inside the worker once the callback
// returns. In a process of its own, which quits.
TEST(KeychainCredentialStoreDeathTest, FinishAfterTheThreadWasLeftRunningAtQuit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
            {
                // A bus that cannot be reached: the request fails on the
                // keychain thread, by its error or by the time-out.
                qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tarvo-no-bus");
                auto pStore = std::make_shared<KeychainCredentialStore>("tarvo-test", 100);
                std::mutex mutex;
                std::condition_variable changed;
                bool entered = false;
                bool released = false;
                pStore->readPassword("key", [&](bool, const QString&) {
                    std::unique_lock<std::mutex> locker(mutex);
                    entered = true;
                    changed.notify_all();
                    changed.wait_for(locker, std::chrono::milliseconds(kAnswerLimitMs),
                            [&] { return released; });
                });
                {
                    std::unique_lock<std::mutex> locker(mutex);
                    if (!changed.wait_for(locker, std::chrono::milliseconds(kAnswerLimitMs),
                                [&] { return entered; })) {
                        std::_Exit(2);
                    }
                }
                // What the application's end runs: the thread is busy in
                // the callback and is left running.
                qt_call_post_routines();
                pStore->finish(10);
                pStore.reset();
                {
                    std::unique_lock<std::mutex> locker(mutex);
                    released = true;
                    changed.notify_all();
                }
                QElapsedTimer guard;
                guard.start();
                while (hasThreadNamed("CredentialStore")) {
                    if (guard.elapsed() > kAnswerLimitMs) {
                        std::_Exit(3);
                    }
                    QThread::msleep(10);
                }
                std::_Exit(0);
            },
            testing::ExitedWithCode(0),
            "");
}

// The broadcasting page over the profiles of a settings folder of the
// test's own.
class BroadcastPage {
  public:
    explicit BroadcastPage(const QString& folder)
            : m_enabled(ConfigKey("[Shoutcast]", "enabled")),
              m_pConfig(new UserSettings(folder + "/test.cfg")) {
    }
    // A file of a profile whose password is in the keychain.
    void writeSecureProfileFile(const QString& name) const {
        QDir().mkpath(profileFolder());
        QFile file(profileFolder() + "/" + name + ".bcp.xml");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<!DOCTYPE broadcastprofile>\n<BroadcastProfile>\n"
                   "    <SecureCredentialsStorage>1</SecureCredentialsStorage>\n"
                   "    <Servertype>Icecast2</Servertype>\n"
                   "    <Login>source</Login>\n"
                   "</BroadcastProfile>\n");
    }
    void open() {
        m_pSettings = std::make_unique<BroadcastSettings>(m_pConfig);
        m_pPage = std::make_unique<DlgPrefBroadcast>(nullptr, m_pSettings.get());
        m_pPage->slotUpdate();
    }
    QString profileFolder() const {
        return m_pConfig->getSettingsPath() + "/broadcast_profiles";
    }
    QString note() const {
        return m_pPage->labelPasswordNote->text();
    }
    bool waitForNote(const QString& note) const {
        return waitForEvents([&] { return this->note() == note; }, kAnswerLimitMs);
    }
    BroadcastSettings* settings() const {
        return m_pSettings.get();
    }
    DlgPrefBroadcast* page() const {
        return m_pPage.get();
    }

  private:
    ControlObject m_enabled;
    UserSettingsPointer m_pConfig;
    std::unique_ptr<BroadcastSettings> m_pSettings;
    std::unique_ptr<DlgPrefBroadcast> m_pPage;
};

// A suite on the shared bus, with or without gnome-keyring.
template<bool kWithKeyring>
class SessionBusTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        s_skipReason = SharedSessionBus::instance()->enter(kWithKeyring);
    }
    static void TearDownTestSuite() {
        SharedSessionBus::instance()->leave();
    }
    void SetUp() override {
        if (!s_skipReason.isEmpty()) {
            GTEST_SKIP() << s_skipReason.toStdString();
        }
        ASSERT_TRUE(m_dir.isValid());
    }
    bool ready() const {
        return !IsSkipped() && !HasFatalFailure();
    }

    static inline QString s_skipReason;
    QTemporaryDir m_dir;
};

class KeychainCredentialStoreServiceTest : public SessionBusTest<true> {
  protected:
    void SetUp() override {
        SessionBusTest::SetUp();
        if (!ready()) {
            return;
        }
        m_pStore = std::make_shared<KeychainCredentialStore>("tarvo-test");
        // The service registers on the bus shortly after start.
        bool written = false;
        for (int attempt = 0; attempt < 50 && !written; ++attempt) {
            Answers answers;
            m_pStore->writePassword("probe", "probe", answers.done());
            ASSERT_TRUE(answers.waitFor(1));
            written = answers.lastOk();
            if (!written) {
                QThread::msleep(100);
            }
        }
        ASSERT_TRUE(written) << "the secret service did not come up";
        CredentialStore::setInstance(m_pStore);
    }
    void TearDown() override {
        CredentialStore::setInstance(nullptr);
    }

    // Saves the profile and waits for the keychain's answer.
    bool saveAndWait(BroadcastProfile* pProfile, const QString& fileName) {
        bool answered = false;
        bool stored = false;
        QMetaObject::Connection connection = QObject::connect(pProfile,
                &BroadcastProfile::passwordStored, [&](bool ok) {
                    answered = true;
                    stored = ok;
                });
        EXPECT_TRUE(pProfile->save(fileName));
        EXPECT_TRUE(waitForEvents([&] { return answered; }, kAnswerLimitMs));
        QObject::disconnect(connection);
        return stored;
    }

    std::shared_ptr<KeychainCredentialStore> m_pStore;
};

TEST_F(KeychainCredentialStoreServiceTest, WriteReadRemoveKeepEveryCharacter) {
    const struct {
        const char* key;
        QString password;
    } cases[] = {
            {"Connection 1", "first secret"},
            {"Connection 2", kNonLatin1Password},
            {"Ünïcödé profile", QString::fromUtf8("ẞ\t\"<&>'")},
    };
    Answers answers;
    for (const auto& entry : cases) {
        m_pStore->writePassword(QString::fromUtf8(entry.key), entry.password, answers.done());
    }
    ASSERT_TRUE(answers.waitFor(3));
    EXPECT_TRUE(answers.lastOk());
    for (const auto& entry : cases) {
        EXPECT_EQ(entry.password, readEntry(m_pStore.get(), QString::fromUtf8(entry.key)))
                << entry.key;
    }

    m_pStore->removePassword("Connection 1", answers.done());
    ASSERT_TRUE(answers.waitFor(4));
    EXPECT_TRUE(answers.lastOk());
    EXPECT_TRUE(readEntry(m_pStore.get(), "Connection 1").isNull());
    // Removing what is not there succeeds.
    m_pStore->removePassword("Connection 1", answers.done());
    ASSERT_TRUE(answers.waitFor(5));
    EXPECT_TRUE(answers.lastOk());
}

TEST_F(KeychainCredentialStoreServiceTest, ProfilePasswordLivesInTheStoreOnly) {
    const QString fileName = m_dir.filePath("Keyring Profile.bcp.xml");
    BroadcastProfile profile("Keyring Profile");
    profile.setLogin(kNonLatin1Login);
    profile.setPassword(kNonLatin1Password);
    ASSERT_TRUE(saveAndWait(&profile, fileName));

    const QByteArray content = fileContent(fileName);
    EXPECT_FALSE(content.contains(kNonLatin1Password.toUtf8()));
    EXPECT_FALSE(content.contains("<Password"));
    EXPECT_TRUE(content.contains(kNonLatin1Login.toUtf8()));
    EXPECT_EQ(kNonLatin1Password, readEntry(m_pStore.get(), "Keyring Profile"));

    BroadcastProfilePtr loaded = BroadcastProfile::loadFromFile(fileName);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(kNonLatin1Login, loaded->getLogin());
    // A streaming connection's thread gets the password from the store's
    // thread while this thread runs no events at all.
    QString password;
    BroadcastProfile::PasswordState state = BroadcastProfile::PasswordState::Reading;
    std::thread connectionThread([&] { state = loaded->waitForPassword(kAnswerLimitMs, &password); });
    connectionThread.join();
    EXPECT_EQ(BroadcastProfile::PasswordState::Known, state);
    EXPECT_EQ(kNonLatin1Password, password);
    EXPECT_EQ(kNonLatin1Password, loaded->getPassword());
    loaded.reset();
    BroadcastProfile::removeCredentials("Keyring Profile");
}

TEST_F(KeychainCredentialStoreServiceTest, SwitchingToPlainTextRemovesTheEntry) {
    const QString fileName = m_dir.filePath("Switched.bcp.xml");
    BroadcastProfile profile("Switched");
    profile.setPassword(kNonLatin1Password);
    ASSERT_TRUE(saveAndWait(&profile, fileName));
    ASSERT_EQ(kNonLatin1Password, readEntry(m_pStore.get(), "Switched"));

    profile.setSecureCredentialStorage(false);
    ASSERT_TRUE(profile.save(fileName));
    // Answered in order: the removal first.
    EXPECT_TRUE(readEntry(m_pStore.get(), "Switched").isNull());
    EXPECT_TRUE(fileContent(fileName).contains(
            "<Password>" + kNonLatin1Password.toUtf8() + "</Password>"));
}

TEST_F(KeychainCredentialStoreServiceTest, DeletingOrRenamingAProfileRemovesItsEntry) {
    BroadcastPage broadcast(m_dir.path());
    broadcast.open();
    auto profile = std::make_shared<BroadcastProfile>("To Delete");
    profile->setPassword(kNonLatin1Password);
    ASSERT_TRUE(broadcast.settings()->addProfile(profile));
    auto renamed = std::make_shared<BroadcastProfile>("Old Name");
    renamed->setPassword("renamed secret");
    ASSERT_TRUE(broadcast.settings()->addProfile(renamed));
    ASSERT_EQ(kNonLatin1Password, readEntry(m_pStore.get(), "To Delete"));
    ASSERT_EQ(QString("renamed secret"), readEntry(m_pStore.get(), "Old Name"));

    broadcast.settings()->deleteProfile(profile);
    renamed->setProfileName("New Name");
    EXPECT_TRUE(readEntry(m_pStore.get(), "To Delete").isNull());
    EXPECT_EQ(QString("renamed secret"), readEntry(m_pStore.get(), "New Name"));
    // The old entry goes once the page's thread heard the new one is saved.
    EXPECT_TRUE(waitForEvents(
            [&] { return readEntry(m_pStore.get(), "Old Name").isNull(); }, kAnswerLimitMs));
    BroadcastProfile::removeCredentials("New Name");
}

// The page opens before the keychain has answered; the answer fills in
// the field.
TEST_F(KeychainCredentialStoreServiceTest, PageShowsThePasswordOnceRead) {
    Answers answers;
    m_pStore->writePassword("Later", kNonLatin1Password, answers.done());
    ASSERT_TRUE(answers.waitFor(1));
    ASSERT_TRUE(answers.lastOk());

    BroadcastPage broadcast(m_dir.path());
    broadcast.writeSecureProfileFile("Later");
    broadcast.open();
    EXPECT_TRUE(waitForEvents([&] {
        return broadcast.page()->password->text() == kNonLatin1Password;
    }, kAnswerLimitMs));
    EXPECT_TRUE(broadcast.note().isEmpty());
    BroadcastProfile::removeCredentials("Later");
}

// A read that failed, then OK on the page without a new password: the
// keychain keeps what it holds, and the page said why the field is empty.
TEST_F(KeychainCredentialStoreServiceTest, FailedReadThenApplyKeepsTheStoredPassword) {
    Answers answers;
    m_pStore->writePassword("Kept", kNonLatin1Password, answers.done());
    ASSERT_TRUE(answers.waitFor(1));
    ASSERT_TRUE(answers.lastOk());

    BroadcastPage broadcast(m_dir.path());
    broadcast.writeSecureProfileFile("Kept");
    {
        // The keychain fails while the profiles are read.
        auto pFailing = FakeCredentialStore::install();
        pFailing->setFailing(true);
        broadcast.open();
        CredentialStore::setInstance(m_pStore);
    }
    BroadcastProfilePtr kept = broadcast.settings()->getProfileByName("Kept");
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->passwordUnread());
    ASSERT_TRUE(broadcast.waitForNote(kReadFailedNote));
    EXPECT_TRUE(broadcast.page()->password->text().isEmpty());

    broadcast.page()->slotApply();
    EXPECT_EQ(kNonLatin1Password, readEntry(m_pStore.get(), "Kept"));
    EXPECT_FALSE(fileContent(broadcast.settings()->profileFilePath("Kept")).contains("<Password"));
    BroadcastProfile::removeCredentials("Kept");
}

// A secret service that answers every call with an error or holds every
// call until released, on a thread of its own.
class FakeSecretService : public QDBusVirtualObject {
  public:
    enum class Mode { Refuse, Stall };

    explicit FakeSecretService(Mode mode)
            : m_mode(mode) {
    }

    QString introspect(const QString&) const override {
        return QString();
    }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        std::unique_lock<std::mutex> locker(m_mutex);
        ++m_calls;
        if (m_mode == Mode::Stall) {
            message.setDelayedReply(true);
            m_held.append(message);
        } else {
            connection.send(refusal(message));
        }
        return true;
    }
    // Refuses the held calls and every later one.
    void release(const QDBusConnection& connection) {
        std::unique_lock<std::mutex> locker(m_mutex);
        m_mode = Mode::Refuse;
        for (const QDBusMessage& message : qAsConst(m_held)) {
            connection.send(refusal(message));
        }
        m_held.clear();
    }
    int calls() const {
        std::unique_lock<std::mutex> locker(m_mutex);
        return m_calls;
    }
    int held() const {
        std::unique_lock<std::mutex> locker(m_mutex);
        return m_held.size();
    }

  private:
    static QDBusMessage refusal(const QDBusMessage& message) {
        return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                QStringLiteral("the test's keyring refuses"));
    }

    mutable std::mutex m_mutex;
    Mode m_mode;
    int m_calls = 0;
    QList<QDBusMessage> m_held;
};

// A session bus without gnome-keyring: no secret service at all, or the
// fake one.
class FailingKeyringTest : public SessionBusTest<false> {
  protected:
    enum class Keyring { Missing, Refusing, Stalling };

    void TearDown() override {
        CredentialStore::setInstance(nullptr);
        stopService();
    }

    void startService(Keyring keyring, int timeoutMs = KeychainCredentialStore::kTimeoutMs) {
        if (keyring != Keyring::Missing) {
            m_connection = std::make_unique<QDBusConnection>(
                    QDBusConnection::connectToBus(
                            SharedSessionBus::instance()->address(), "tarvo-fake-secrets"));
            ASSERT_TRUE(m_connection->isConnected());
            m_pService = std::make_unique<FakeSecretService>(keyring == Keyring::Stalling
                            ? FakeSecretService::Mode::Stall
                            : FakeSecretService::Mode::Refuse);
            ASSERT_TRUE(m_connection->registerVirtualObject(
                    "/", m_pService.get(), QDBusConnection::SubPath));
            // Answers on a thread of its own.
            m_serviceThread.start();
            m_pService->moveToThread(&m_serviceThread);
            // Free once the bus has seen the last owner go.
            ASSERT_TRUE(waitForEvents(
                    [&] { return m_connection->registerService("org.freedesktop.secrets"); },
                    kAnswerLimitMs));
        }
        m_pStore = std::make_shared<KeychainCredentialStore>("tarvo-test", timeoutMs);
        CredentialStore::setInstance(m_pStore);
    }
    // Everything held is refused and answered before the store goes.
    void stopService() {
        if (m_pService) {
            m_pService->release(*m_connection);
        }
        CredentialStore::setInstance(nullptr);
        if (m_pStore) {
            m_pStore->finish(kAnswerLimitMs);
            m_pStore.reset();
        }
        if (m_connection) {
            m_connection->unregisterService("org.freedesktop.secrets");
            m_connection->unregisterObject("/", QDBusConnection::UnregisterTree);
            m_connection.reset();
            QDBusConnection::disconnectFromBus("tarvo-fake-secrets");
        }
        m_serviceThread.quit();
        m_serviceThread.wait();
        m_pService.reset();
    }

    std::unique_ptr<QDBusConnection> m_connection;
    std::unique_ptr<FakeSecretService> m_pService;
    QThread m_serviceThread;
    std::shared_ptr<KeychainCredentialStore> m_pStore;
};

// Without a keychain that works, a password typed on the page is not
// stored in the clear, the page says so, and the choice of plain text
// storage is the user's.
TEST_F(FailingKeyringTest, TypedPasswordIsNotStoredInTheClearAndThePageSaysSo) {
    for (Keyring keyring : {Keyring::Missing, Keyring::Refusing}) {
        SCOPED_TRACE(keyring == Keyring::Missing ? "no secret service" : "refusing service");
        QTemporaryDir dir;
        startService(keyring);
        BroadcastPage broadcast(dir.path());
        broadcast.open();
        DlgPrefBroadcast* pPage = broadcast.page();
        ASSERT_TRUE(pPage->rbPasswordKeychain->isChecked());
        pPage->login->setText(kNonLatin1Login);
        pPage->password->setText(kNonLatin1Password);
        pPage->slotApply();
        ASSERT_TRUE(broadcast.waitForNote(kStoreFailedNote));

        const QString fileName = broadcast.settings()->profileFilePath("Connection 1");
        QByteArray content = fileContent(fileName);
        EXPECT_FALSE(content.contains(kNonLatin1Password.toUtf8()));
        EXPECT_FALSE(content.contains("<Password"));
        EXPECT_TRUE(content.contains("<SecureCredentialsStorage>1<"));
        // Kept for this session, as typed.
        EXPECT_EQ(kNonLatin1Password, pPage->password->text());

        pPage->rbPasswordCleartext->setChecked(true);
        EXPECT_TRUE(broadcast.note().isEmpty());
        pPage->slotApply();
        content = fileContent(fileName);
        EXPECT_TRUE(content.contains("<Password>" + kNonLatin1Password.toUtf8() + "</Password>"));
        EXPECT_TRUE(content.contains("<SecureCredentialsStorage>0<"));
        stopService();
    }
}

TEST_F(FailingKeyringTest, FailedReadIsShownAndNeverWrittenBackEmpty) {
    for (Keyring keyring : {Keyring::Missing, Keyring::Refusing}) {
        SCOPED_TRACE(keyring == Keyring::Missing ? "no secret service" : "refusing service");
        QTemporaryDir dir;
        startService(keyring);
        BroadcastPage broadcast(dir.path());
        broadcast.writeSecureProfileFile("Stored");
        broadcast.open();
        BroadcastProfilePtr stored = broadcast.settings()->getProfileByName("Stored");
        ASSERT_TRUE(stored);
        ASSERT_TRUE(broadcast.waitForNote(kReadFailedNote));
        EXPECT_TRUE(stored->passwordUnread());

        // A connection does not wait for a password that cannot be read.
        QString password = "stale";
        EXPECT_EQ(BroadcastProfile::PasswordState::Unread, stored->waitForPassword(0, &password));
        EXPECT_TRUE(password.isEmpty());

        broadcast.page()->slotApply();
        runEventsFor(50);
        EXPECT_TRUE(stored->passwordUnread());
        EXPECT_FALSE(stored->passwordStoreFailed());
        EXPECT_FALSE(fileContent(broadcast.settings()->profileFilePath("Stored"))
                             .contains("<Password"));
        stopService();
    }
}

// A keychain that never answers: the window's thread keeps running its
// events while the read is pending, the page says it is reading, and the
// answer, when it comes, reaches the page.
TEST_F(FailingKeyringTest, StalledKeyringLeavesTheWindowResponsive) {
    // Longer than the test: only the release ends the read.
    startService(Keyring::Stalling, 10 * kAnswerLimitMs);
    BroadcastPage broadcast(m_dir.path());
    broadcast.writeSecureProfileFile("Stalled");
    broadcast.open();
    BroadcastProfilePtr stalled = broadcast.settings()->getProfileByName("Stalled");
    ASSERT_TRUE(stalled);

    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start();
    ASSERT_TRUE(waitForEvents([&] { return ticks >= 20 && m_pService->held() > 0; },
            kAnswerLimitMs));
    EXPECT_EQ(BroadcastProfile::PasswordState::Reading, stalled->passwordState());
    EXPECT_EQ(kReadingNote, broadcast.note());
    // A connection's wait ends on its own bound.
    QString password;
    EXPECT_EQ(BroadcastProfile::PasswordState::Reading, stalled->waitForPassword(1, &password));

    m_pService->release(*m_connection);
    ASSERT_TRUE(broadcast.waitForNote(kReadFailedNote));
    EXPECT_TRUE(stalled->passwordUnread());
}

// The store's own time-out answers a request the keychain holds, and
// quitting answers what is left without waiting past its bound.
TEST_F(FailingKeyringTest, StalledRequestsAreAnsweredByTimeOutAndAtFinish) {
    startService(Keyring::Stalling, 100);
    Answers answers;
    m_pStore->readPassword("held", answers.readDone());
    ASSERT_TRUE(answers.waitFor(1));
    EXPECT_FALSE(answers.lastOk());
    // The keychain holds the call still: the answer was the time-out's.
    ASSERT_TRUE(waitForEvents([&] { return m_pService->held() > 0; }, kAnswerLimitMs));

    auto pPatient = std::make_shared<KeychainCredentialStore>("tarvo-test", 10 * kAnswerLimitMs);
    pPatient->writePassword("held", "secret", answers.done());
    EXPECT_EQ(1, answers.count());
    pPatient->finish(10);
    EXPECT_EQ(2, answers.count());
    EXPECT_FALSE(answers.lastOk());
    // Closed: later requests fail at once.
    pPatient->removePassword("held", answers.done());
    EXPECT_EQ(3, answers.count());
    EXPECT_FALSE(answers.lastOk());
}

} // namespace
