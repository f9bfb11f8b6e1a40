#include "test/unit/tarvoprogramfixture.h"

#include <QMap>

// The program against its sound server: a start while the server is down
// leaves the user's sound configuration as it was, and a server lost while
// a deck plays is named to the user while the deck goes on.
namespace {

QProcessEnvironment withServer(const QString& name) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("JACK_DEFAULT_SERVER"), name);
    environment.insert(QStringLiteral("JACK_NO_START_SERVER"), QStringLiteral("1"));
    return environment;
}

// A server name that nothing runs under: PortAudio finds no JACK.
QString noServer() {
    return QStringLiteral("tarvo-none-") + QUuid::createUuid().toString(QUuid::Id128);
}

bool runServerScript(const QStringList& arguments) {
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedChannels);
    script.start(QStringLiteral("tools/jack-test-server"), arguments);
    // The script's own waits end it on a busy machine too.
    return script.waitForFinished(300000) && script.exitStatus() == QProcess::NormalExit &&
            script.exitCode() == 0;
}

// A JACK dummy server of the test's own, which it may stop: the one of
// ctest's fixture serves the other tests of the entry. Stopped when it
// goes.
class OwnJackServer {
  public:
    explicit OwnJackServer(const QString& dir)
            : m_dir(dir),
              m_name(QStringLiteral("tarvo-loss-") + QUuid::createUuid().toString(QUuid::Id128)) {
    }
    ~OwnJackServer() {
        stop();
    }
    bool start() {
        m_started = runServerScript({QStringLiteral("start"), m_dir, m_name,
                QString::number(kRate), QStringLiteral("512")});
        return m_started;
    }
    bool stop() {
        if (!m_started) {
            return true;
        }
        m_started = false;
        return runServerScript({QStringLiteral("stop"), m_dir});
    }
    const QString& name() const {
        return m_name;
    }
    // The ports of the server's clients.
    QString ports() const {
        QProcess lsp;
        lsp.start(QStringLiteral("jack_lsp"), {QStringLiteral("-s"), m_name});
        return lsp.waitForFinished(kStartMs) ? QString::fromUtf8(lsp.readAllStandardOutput())
                                             : QString();
    }

  private:
    const QString m_dir;
    const QString m_name;
    bool m_started = false;
};

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST_F(TarvoProgramTest, AStartWithoutTheJackServerKeepsTheSoundConfiguration) {
    const QString reason = jackserver::unavailableReason();
    if (!reason.isEmpty()) {
        ASSERT_FALSE(fixturesRequired()) << reason.toStdString();
        GTEST_SKIP() << reason.toStdString();
    }
    ASSERT_TRUE(jackserver::isRunning() || jackserver::ensureDefault());
    JackProbe probe(static_cast<std::size_t>(10 * kRate));
    const QString error = probe.open();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QString configFile = settingsFile(QStringLiteral("soundconfig.xml"));

    // A first start on JACK stores it.
    start({}, QProcessEnvironment::systemEnvironment());
    ASSERT_TRUE(waitWhileRunning(
            [&] { return probe.ports().contains(kProgramOut[1]); }, kStartMs))
            << probe.ports().toStdString() << output().toStdString();
    ASSERT_TRUE(waitForEvents([&] { return printed(QStringLiteral("Window shown")); }, kStartMs));
    quit();
    EXPECT_EQ(kJackApi, storedApi());
    const QByteArray stored = fileBytes(configFile);
    ASSERT_FALSE(stored.isEmpty());

    // The server down: the box names it, the file stays as it was.
    m_output.clear();
    start({}, withServer(noServer()));
    // The box's text goes to the log as it is shown.
    ASSERT_TRUE(waitWhileRunning(
            [&] { return printed(QStringLiteral("The JACK server is not running.")); },
            kStartMs))
            << output().toStdString();
    ASSERT_TRUE(waitWhileRunning([&] { return windowShown(kBoxTitle); }, kStartMs))
            << output().toStdString();
    EXPECT_FALSE(printed(QStringLiteral("No sound output device is configured")))
            << output().toStdString();
    EXPECT_FALSE(printed(QStringLiteral("First start"))) << output().toStdString();
    dismissBox();
    ASSERT_TRUE(waitWhileRunning([&] { return !windowShown(kBoxTitle); }, kStartMs));
    EXPECT_EQ(stored, fileBytes(configFile));
    quit();
    EXPECT_EQ(stored, fileBytes(configFile));

    // The server back: the stored setup plays to it, and nobody is told
    // of a problem.
    m_output.clear();
    QElapsedTimer sinceStart;
    sinceStart.start();
    start({m_files[0].path, m_files[1].path}, QProcessEnvironment::systemEnvironment());
    ASSERT_TRUE(waitWhileRunning(
            [&] { return probe.ports().contains(kProgramOut[1]); }, kStartMs))
            << probe.ports().toStdString() << output().toStdString();
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(probe.connect(kProgramOut[i], probe.portName(i ? "in_2" : "in_1")))
                << probe.ports().toStdString();
    }
    ASSERT_TRUE(waitForBothDecks()) << output().toStdString();
    ASSERT_NO_FATAL_FAILURE(expectDeckOneHeard(&probe, &sinceStart));
    EXPECT_FALSE(printed(QStringLiteral("could not be opened"))) << output().toStdString();
    quit();
    EXPECT_EQ(stored, fileBytes(configFile));
}

TEST_F(TarvoProgramTest, TheJackServerLostWhileADeckPlaysIsToldAndTheDeckGoesOn) {
    if (QStandardPaths::findExecutable(QStringLiteral("jackd")).isEmpty()) {
        ASSERT_FALSE(fixturesRequired()) << "jackd is not installed (Debian's jackd2)";
        GTEST_SKIP() << "jackd is not installed (Debian's jackd2): no JACK server";
    }
    OwnJackServer server(m_music.filePath(QStringLiteral("jack")));
    ASSERT_TRUE(server.start());
    // Two hot cues, set one after the other once the server is gone.
    QFile mapping(settingsFile(QStringLiteral("Custom.kbd.cfg")));
    ASSERT_TRUE(mapping.open(QIODevice::WriteOnly | QIODevice::Truncate));
    mapping.write("[Channel1]\nplay d\nhotcue_1_set 1\nhotcue_2_set 4\n");
    mapping.close();
    // Deck 1's hot cue positions by number (0 for the first), as stored.
    const auto hotcues = [&] {
        QMap<int, qint64> positions;
        readLibrary([&](const QSqlDatabase& db) {
            QSqlQuery query(db);
            query.prepare(QStringLiteral(
                    "SELECT cues.hotcue, cues.position FROM cues "
                    "JOIN library ON cues.track_id = library.id "
                    "JOIN track_locations ON library.location = track_locations.id "
                    "WHERE track_locations.location = :location AND cues.hotcue >= 0"));
            query.bindValue(QStringLiteral(":location"), m_files[0].path);
            if (query.exec()) {
                while (query.next()) {
                    positions.insert(query.value(0).toInt(), query.value(1).toLongLong());
                }
            }
        });
        return positions;
    };

    start({m_files[0].path, m_files[1].path}, withServer(server.name()));
    ASSERT_TRUE(waitWhileRunning(
            [&] { return server.ports().contains(kProgramOut[1]); }, kStartMs))
            << server.ports().toStdString() << output().toStdString();
    ASSERT_TRUE(waitForBothDecks()) << output().toStdString();
    ASSERT_TRUE(sendKeys(kMainWindowTitle, {QStringLiteral("d")}));
    ASSERT_TRUE(waitWhileRunning([&] { return windowShown(kPlayingWindowTitle); }, kStartMs))
            << output().toStdString();

    ASSERT_TRUE(server.stop());
    // The box, at once, naming the server and what to do.
    ASSERT_TRUE(waitWhileRunning(
            [&] { return printed(QStringLiteral("Sound device lost:")); }, kStartMs))
            << output().toStdString();
    EXPECT_TRUE(printed(QStringLiteral("The JACK server stopped: the sound device \\\"system\\\" "
                                       "is lost.")))
            << output().toStdString();
    EXPECT_TRUE(printed(QStringLiteral("restart Sundra"))) << output().toStdString();
    EXPECT_TRUE(printed(QStringLiteral("the engine runs on the network clock")))
            << output().toStdString();
    ASSERT_TRUE(waitWhileRunning([&] { return windowShown(kBoxTitle); }, kStartMs))
            << output().toStdString();
    dismissBox();
    ASSERT_TRUE(waitWhileRunning([&] { return !windowShown(kBoxTitle); }, kStartMs))
            << output().toStdString();

    // The deck goes on: the second hot cue, set after the first is
    // stored, lies past it.
    ASSERT_TRUE(sendKeys(kMainWindowTitle, {QStringLiteral("1")}));
    ASSERT_TRUE(waitWhileRunning([&] { return hotcues().contains(0); }, kStartMs))
            << "the first hot cue never reached the library";
    ASSERT_TRUE(sendKeys(kMainWindowTitle, {QStringLiteral("4")}));
    ASSERT_TRUE(waitWhileRunning([&] { return hotcues().contains(1); }, kStartMs))
            << "the second hot cue never reached the library";
    EXPECT_FALSE(windowShown(kBoxTitle)) << "a second box";
    quit();
    const QMap<int, qint64> positions = hotcues();
    EXPECT_GT(positions.value(0), 0);
    EXPECT_GT(positions.value(1), positions.value(0));
    EXPECT_EQ(1, output().count(QStringLiteral("Sound device lost:"))) << output().toStdString();
}
