#include <sys/stat.h>

#include <QDirIterator>
#include <QSet>
#include <QTextStream>

#include "preferences/usersettings.h"
#include "test/unit/tarvoprogramfixture.h"

namespace {

const QString kPreferencesTitle = QStringLiteral("^Preferences$");
const ConfigKey kCueModeKey(QStringLiteral("[Controls]"), QStringLiteral("CueDefault"));

// The permission bits of a path; -1 when it does not exist.
int modeOf(const QString& path) {
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
        return -1;
    }
    return static_cast<int>(status.st_mode & 07777);
}

std::string octal(int mode) {
    return QString::number(mode, 8).toStdString();
}

// Sets the umask in the child between fork and exec: the signal the test
// sends reaches the program itself from its first moment.
class UmaskProcess : public QProcess {
  public:
    explicit UmaskProcess(mode_t umask)
            : m_umask(umask) {
    }

  protected:
    void setupChildProcess() override {
        ::umask(m_umask);
    }

  private:
    const mode_t m_umask;
};

// The program with its settings in that folder, under that umask.
std::unique_ptr<QProcess> launch(const QString& settingsPath,
        mode_t umask,
        const QString& configHome,
        const QStringList& files) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    auto pProgram = std::make_unique<UmaskProcess>(umask);
    pProgram->setProcessEnvironment(environment);
    pProgram->setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments{QStringLiteral("--settings-path"),
            settingsPath,
            QStringLiteral("--log-level"),
            QStringLiteral("2")};
    arguments += files;
    pProgram->start(QCoreApplication::applicationDirPath() + QStringLiteral("/tarvo"), arguments);
    return pProgram;
}

// Whether the process has its own handler for SIGTERM: from then on the
// program answers the signal.
bool catchesSigterm(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return false;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:")) {
            bool ok = false;
            const qulonglong caught = line.mid(7).trimmed().toULongLong(&ok, 16);
            return ok && (caught & (1ull << (SIGTERM - 1))) != 0;
        }
    }
    return false;
}

// The start-up popups are declined for good: nothing comes over the
// window the test types into.
bool declinePopups(const QString& configHome) {
    if (!QDir().mkpath(configHome + QStringLiteral("/korlinLab"))) {
        return false;
    }
    QFile ini(configHome + QStringLiteral("/korlinLab/SundraTarvo.ini"));
    return ini.open(QIODevice::WriteOnly) &&
            ini.write("[Popup]\nFirstLaunch=0\nShowHelpAgain=0\nShowReviewAgain=0\n") > 0;
}

// A settings file is whole when every line is empty, a group or an entry
// of a group, and the last one ends.
bool settingsFileIsWhole(const QString& path, QString* pWhy) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *pWhy = QStringLiteral("cannot be read");
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (!bytes.isEmpty() && !bytes.endsWith('\n')) {
        *pWhy = QStringLiteral("ends in the middle of a line");
        return false;
    }
    bool inGroup = false;
    for (const QByteArray& line : bytes.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty()) {
            continue;
        }
        if (trimmed.startsWith('[') && trimmed.endsWith(']')) {
            inGroup = true;
        } else if (!inGroup) {
            *pWhy = QStringLiteral("has an entry before any group: ") + QString::fromUtf8(line);
            return false;
        }
    }
    return true;
}

bool databaseIsWhole(const QString& path, QString* pWhy) {
    if (QFileInfo(path).size() == 0) {
        return true; // made, not yet written
    }
    const QString connection = QUuid::createUuid().toString();
    bool whole = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            whole = query.exec(QStringLiteral("PRAGMA integrity_check")) && query.next() &&
                    query.value(0).toString() == QLatin1String("ok");
            if (!whole) {
                *pWhy = QStringLiteral("fails its integrity check");
            }
        } else {
            *pWhy = QStringLiteral("cannot be opened");
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return whole;
}

// Everything the program left in its settings folder: no file of an
// unfinished save, every file whole and for its owner only, every folder
// below it too. The folder's own mode is the caller's to check; the
// files named in ignored are the test's own.
void expectWholeAndPrivate(const QString& folder, const QSet<QString>& ignored = {}) {
    QDirIterator it(folder,
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const std::string name = path.toStdString();
        if (ignored.contains(info.fileName())) {
            continue;
        }
        EXPECT_FALSE(info.fileName().contains(QLatin1String(".tarvo-save-")) ||
                info.fileName().endsWith(QLatin1String(".tmp")))
                << "left by an unfinished save: " << name;
        EXPECT_FALSE(info.fileName().endsWith(QLatin1String("-journal")))
                << "a transaction was cut off: " << name;
        if (info.isDir()) {
            EXPECT_EQ(0700, modeOf(path)) << name << " is " << octal(modeOf(path));
            continue;
        }
        EXPECT_EQ(0600, modeOf(path)) << name << " is " << octal(modeOf(path));
        QString why;
        if (info.fileName() == QLatin1String("tarvo.cfg")) {
            EXPECT_TRUE(settingsFileIsWhole(path, &why)) << name << " " << why.toStdString();
        } else if (info.fileName() == QLatin1String("tarvodb.sqlite")) {
            EXPECT_TRUE(databaseIsWhole(path, &why)) << name << " " << why.toStdString();
        } else if (info.suffix() == QLatin1String("xml")) {
            QFile file(path);
            QDomDocument doc;
            EXPECT_TRUE(file.open(QIODevice::ReadOnly) && doc.setContent(&file))
                    << name << " is not whole XML";
        }
    }
}

} // namespace

// SIGTERM at any moment of the start: the program ends by itself with 0,
// leaving only whole files of the user's alone. The first start is ended
// once its window is shown and tells how long a start takes here; the
// others are ended at random moments up to a little past that. Half of
// them run under umask 000. A start on what the last one left works.
TEST_F(TarvoProgramTest, SigtermAtAnyMomentOfTheStartEndsItWithZeroAndNothingHalfWritten) {
    const QString configHome = m_music.filePath(QStringLiteral("config"));
    ASSERT_TRUE(declinePopups(configHome));
    const QStringList files{m_files[0].path, m_files[1].path};
    const unsigned int seed = std::random_device()();
    std::mt19937 random(seed);
    std::printf("SIGTERM moments from seed %u\n", seed);

    constexpr int kRuns = 7;
    qint64 startMs = 0;
    QString lastFolder;
    for (int run = 0; run < kRuns; ++run) {
        const mode_t umask = run % 2 ? 0 : 022;
        // Neither the folder nor its parent exist yet.
        const QString parent = m_music.filePath(QStringLiteral("run-%1").arg(run));
        const QString folder = parent + QStringLiteral("/settings");
        m_output.clear();
        m_pProgram = launch(folder, umask, configHome, files);
        ASSERT_TRUE(m_pProgram->waitForStarted(kStartMs));
        // Before its main runs, a process ends by the signal as every one
        // does: the moments count from the first sign of main, the signal
        // handler or the log.
        const qint64 pid = m_pProgram->processId();
        const QString log = QDir(folder).filePath(QStringLiteral("tarvo.log"));
        ASSERT_TRUE(waitWhileRunning(
                [&] { return catchesSigterm(pid) || QFileInfo::exists(log); }, kStartMs))
                << output().toStdString();
        QElapsedTimer timer;
        timer.start();
        qint64 delayMs = -1;
        if (run == 0) {
            ASSERT_TRUE(waitWhileRunning(
                    [&] { return printed(QStringLiteral("Window shown")); }, kStartMs))
                    << output().toStdString();
            startMs = timer.elapsed();
        } else {
            delayMs = run == 1 ? 0
                               : std::uniform_int_distribution<qint64>(
                                         0, startMs * 5 / 4)(random);
            waitWhileRunning([&] { return timer.elapsed() >= delayMs; }, kStartMs);
        }
        SCOPED_TRACE(testing::Message() << "run " << run << ", umask " << octal(umask)
                                        << ", SIGTERM after " << timer.elapsed() << " ms");
        ASSERT_EQ(QProcess::Running, m_pProgram->state()) << output().toStdString();
        ::kill(static_cast<pid_t>(m_pProgram->processId()), SIGTERM);
        // Only a hang guard: a start that was building its window ends
        // once it is built.
        ASSERT_TRUE(m_pProgram->waitForFinished(kStartMs)) << output().toStdString();
        EXPECT_EQ(QProcess::NormalExit, m_pProgram->exitStatus()) << output().toStdString();
        EXPECT_EQ(0, m_pProgram->exitCode()) << output().toStdString();
        if (QFileInfo::exists(parent)) {
            EXPECT_EQ(0700, modeOf(parent)) << octal(modeOf(parent));
        }
        if (QFileInfo::exists(folder)) {
            EXPECT_EQ(0700, modeOf(folder)) << octal(modeOf(folder));
            expectWholeAndPrivate(folder);
            lastFolder = folder;
        }
        std::printf("run %d: SIGTERM %s, ended after %lld ms\n", run,
                delayMs < 0 ? "once the window was shown"
                            : qPrintable(QStringLiteral("after %1 ms").arg(delayMs)),
                static_cast<long long>(timer.elapsed()));
    }

    // The next start takes what was left as it is.
    ASSERT_FALSE(lastFolder.isEmpty());
    m_output.clear();
    m_pProgram = launch(lastFolder, 022, configHome, files);
    ASSERT_TRUE(m_pProgram->waitForStarted(kStartMs));
    ASSERT_TRUE(waitForBothDecks()) << output().toStdString();
    quit();
    expectWholeAndPrivate(lastFolder);
}

// Under umask 000 and 022 every file the program writes into its settings
// folder is its user's alone from the moment it exists, and so is every
// folder it makes there; the folder the user named keeps its own mode.
TEST_F(TarvoProgramTest, SettingsFilesAreTheUsersAloneAndTheNamedFolderKeepsItsMode) {
    const QString configHome = m_music.filePath(QStringLiteral("config"));
    ASSERT_TRUE(declinePopups(configHome));
    for (const mode_t umask : {0, 022}) {
        SCOPED_TRACE("umask " + octal(umask));
        const QString folder = m_music.filePath(QStringLiteral("named-%1").arg(umask, 0, 8));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(0, ::chmod(QFile::encodeName(folder).constData(), 0755));
        m_output.clear();
        m_pProgram = launch(folder, umask, configHome, {m_files[0].path, m_files[1].path});
        ASSERT_TRUE(m_pProgram->waitForStarted(kStartMs));
        ASSERT_TRUE(waitForBothDecks()) << output().toStdString();
        // While it runs: what is there is already private.
        for (const char* name : {"tarvo.cfg", "tarvo.log", "tarvodb.sqlite"}) {
            const QString path = QDir(folder).filePath(QLatin1String(name));
            EXPECT_EQ(0600, modeOf(path)) << name << " is " << octal(modeOf(path));
        }
        expectWholeAndPrivate(folder);
        quit();
        EXPECT_EQ(0755, modeOf(folder)) << octal(modeOf(folder));
        for (const char* name : {"tarvo.cfg", "tarvo.log", "tarvodb.sqlite", "effects.xml",
                     "analysis", "broadcast_profiles"}) {
            EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QLatin1String(name)))) << name;
        }
        expectWholeAndPrivate(folder);
    }
}

// A preference changed in the preferences window and confirmed with OK is
// in the settings file at once: a kill right after loses nothing, and the
// next start keeps it.
TEST_F(TarvoProgramTest, PreferenceConfirmedWithOkSurvivesAKill) {
    const QString configHome = m_music.filePath(QStringLiteral("config"));
    ASSERT_TRUE(declinePopups(configHome));
    const QString settingsFile = this->settingsFile(QStringLiteral("tarvo.cfg"));
    const auto storedCueMode = [&] {
        return UserSettings(settingsFile).getValue<int>(kCueModeKey, -1);
    };
    m_pProgram = launch(m_settings.path(), 022, configHome, {});
    ASSERT_TRUE(m_pProgram->waitForStarted(kStartMs));
    ASSERT_TRUE(waitWhileRunning([&] { return printed(QStringLiteral("Window shown")); },
            kStartMs))
            << output().toStdString();
    EXPECT_NE(4, storedCueMode());

    // Options, Preferences.
    ASSERT_TRUE(sendKeys(kMainWindowTitle, {QStringLiteral("alt+o"), QStringLiteral("p")}));
    ASSERT_TRUE(waitWhileRunning([&] { return windowShown(kPreferencesTitle); }, kStartMs));
    // The fifth page of the tree, Decks; past the four buttons to its first
    // field, the cue mode; the next mode, "Tarvo mode (no blinking)"; OK.
    QStringList keys;
    for (int i = 0; i < 5; ++i) {
        keys.append(QStringLiteral("Down"));
    }
    for (int i = 0; i < 5; ++i) {
        keys.append(QStringLiteral("Tab"));
    }
    keys += {QStringLiteral("Down"), QStringLiteral("Return")};
    ASSERT_TRUE(sendKeys(kPreferencesTitle, keys));
    ASSERT_TRUE(waitWhileRunning([&] { return storedCueMode() == 4; }, kStartMs))
            << "the cue mode confirmed with OK is not in the settings file; it holds "
            << storedCueMode() << "\n"
            << output().toStdString();
    EXPECT_TRUE(waitWhileRunning([&] { return !windowShown(kPreferencesTitle); }, kStartMs));

    m_pProgram->kill();
    ASSERT_TRUE(m_pProgram->waitForFinished(kQuitMs));
    QString why;
    EXPECT_TRUE(settingsFileIsWhole(settingsFile, &why)) << why.toStdString();
    EXPECT_EQ(4, storedCueMode());

    m_output.clear();
    m_pProgram = launch(m_settings.path(), 022, configHome, {});
    ASSERT_TRUE(m_pProgram->waitForStarted(kStartMs));
    ASSERT_TRUE(waitWhileRunning([&] { return printed(QStringLiteral("Window shown")); },
            kStartMs))
            << output().toStdString();
    quit();
    EXPECT_EQ(4, storedCueMode());
}

// A second start on a settings folder in use says so (in a box and on
// stderr) and ends with 3, touching nothing of the first's: its settings
// stay, and no quit writes them back. The kernel drops the
// lock with the first program however it ends, so a start after a kill
// runs. What killed saves left anywhere in the folder is gone once the
// program has started.
TEST_F(TarvoProgramTest, ASecondStartOnAFolderInUseIsRefusedAndTheFirstsSettingsStay) {
    const QString configHome = m_music.filePath(QStringLiteral("config"));
    ASSERT_TRUE(declinePopups(configHome));
    const QString leftovers[] = {settingsFile(QStringLiteral("effects.xml.tarvo-save-Ab3dE9")),
            settingsFile(QStringLiteral("broadcast_profiles/Main.bcp.xml.tarvo-save-zz00ZZ"))};
    ASSERT_TRUE(QDir().mkpath(settingsFile(QStringLiteral("broadcast_profiles"))));
    ASSERT_EQ(0,
            ::chmod(QFile::encodeName(settingsFile(QStringLiteral("broadcast_profiles")))
                            .constData(),
                    0700));
    for (const QString& leftover : leftovers) {
        QFile file(leftover);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<half");
    }
    const ConfigKey marker(QStringLiteral("[Test]"), QStringLiteral("Marker"));
    {
        UserSettings settings(settingsFile(QStringLiteral("tarvo.cfg")));
        settings.setValue(marker, QStringLiteral("first"));
        ASSERT_TRUE(settings.save());
    }
    m_pProgram = launch(m_settings.path(), 022, configHome, {});
    ASSERT_TRUE(m_pProgram->waitForStarted(kStartMs));
    ASSERT_TRUE(waitWhileRunning([&] { return printed(QStringLiteral("Window shown")); },
            kStartMs))
            << output().toStdString();
    for (const QString& leftover : leftovers) {
        EXPECT_FALSE(QFileInfo::exists(leftover)) << leftover.toStdString();
    }
    const auto contents = [this](const char* name) {
        QFile file(settingsFile(QLatin1String(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray settings = contents("tarvo.cfg");
    ASSERT_FALSE(settings.isEmpty());

    const std::unique_ptr<QProcess> pSecond = launch(m_settings.path(), 022, configHome, {});
    ASSERT_TRUE(pSecond->waitForStarted(kStartMs));
    // Its box, answered; then it ends by itself.
    const auto secondOutput = [&] { return QString::fromUtf8(pSecond->readAll()); };
    QString said;
    EXPECT_TRUE(waitForEvents(
            [&] {
                said += secondOutput();
                return said.contains(QStringLiteral("is running on the settings folder"));
            },
            kStartMs))
            << said.toStdString();
    ASSERT_TRUE(waitForEvents([&] { return windowShown(kBoxTitle); }, kStartMs));
    dismissBox();
    ASSERT_TRUE(pSecond->waitForFinished(kStartMs)) << said.toStdString();
    EXPECT_EQ(QProcess::NormalExit, pSecond->exitStatus());
    EXPECT_EQ(3, pSecond->exitCode()) << (said + secondOutput()).toStdString();
    EXPECT_EQ(settings, contents("tarvo.cfg"));
    ASSERT_TRUE(running()) << output().toStdString();

    // Killed, the first leaves no lock behind.
    m_pProgram->kill();
    ASSERT_TRUE(m_pProgram->waitForFinished(kQuitMs));
    m_output.clear();
    m_pProgram = launch(m_settings.path(), 022, configHome, {});
    ASSERT_TRUE(m_pProgram->waitForStarted(kStartMs));
    ASSERT_TRUE(waitWhileRunning([&] { return printed(QStringLiteral("Window shown")); },
            kStartMs))
            << output().toStdString();
    quit();
    expectWholeAndPrivate(m_settings.path(), {QStringLiteral("Custom.kbd.cfg")});
    EXPECT_EQ(QStringLiteral("first"),
            UserSettings(settingsFile(QStringLiteral("tarvo.cfg"))).getValueString(marker));
}
