#pragma once

#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "preferences/buildresourcedir.h"
#include "test/unit/eventwait.h"
#include "test/unit/jackserver.h"

// The program a user starts, as a child process on the X server and the
// JACK dummy server of ctest's fixtures: what it opens, plays, stores and
// saves. The test presses keys through the X server (xdotool) on the
// keyboard mapping of the settings folder, as a user would.
namespace programtest {


// Copies a skin's files (its folders too) into another skin's folder,
// leaving out the names given. A copy, not links: the program reads a
// skin's files only from inside the skin's own folder.
inline bool copySkinFiles(const QDir& from, const QString& to, const QStringList& except) {
    if (!QDir().mkpath(to)) {
        return false;
    }
    for (const QFileInfo& entry :
            from.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (except.contains(entry.fileName())) {
            continue;
        }
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir()) {
            if (!copySkinFiles(QDir(entry.absoluteFilePath()), target, {})) {
                return false;
            }
        } else if (!QFile::copy(entry.absoluteFilePath(), target)) {
            return false;
        }
    }
    return true;
}

// A resource folder for the program: links to each of its shipped entries
// and shipped skins, with an empty folder "skins/<skinName>" for a skin of
// the test's own.
inline bool linkShippedResources(const QString& path, const QString& skinName) {
    const QDir shipped(QStringLiteral(TARVO_BUILD_RESOURCE_DIR));
    const QDir resources(path);
    if (!resources.mkpath(QStringLiteral("skins/") + skinName)) {
        return false;
    }
    for (const QString& entry : shipped.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (entry != QLatin1String("skins") &&
                !QFile::link(shipped.filePath(entry), resources.filePath(entry))) {
            return false;
        }
    }
    const QDir shippedSkins(shipped.filePath(QStringLiteral("skins")));
    for (const QString& skin : shippedSkins.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!QFile::link(shippedSkins.filePath(skin),
                    resources.filePath(QStringLiteral("skins/") + skin))) {
            return false;
        }
    }
    return true;
}

// The program's resources with the project skin copied as skinName, its
// first deck template followed by a variable that the script sets.
inline bool makeResourcesWithProjectSkin(
        const QString& path, const QString& skinName, const QString& script) {
    if (!linkShippedResources(path, skinName)) {
        return false;
    }
    const QDir quorne(QStringLiteral(TARVO_BUILD_RESOURCE_DIR "/skins/Quorne"));
    const QString skin = QDir(path).filePath(QStringLiteral("skins/") + skinName);
    if (!copySkinFiles(quorne, skin, {QStringLiteral("skin.xml")})) {
        return false;
    }
    QFile original(quorne.filePath(QStringLiteral("skin.xml")));
    if (!original.open(QIODevice::ReadOnly)) {
        return false;
    }
    QByteArray xml = original.readAll();
    const QByteArray deck = "<Template src=\"skin:deck.xml\">";
    const int at = xml.indexOf(deck);
    if (at < 0) {
        return false;
    }
    xml.insert(at + deck.size(),
            "<SetVariable name=\"s\" expression=\"" + script.toHtmlEscaped().toUtf8() + "\"/>");
    QFile out(skin + QStringLiteral("/skin.xml"));
    return out.open(QIODevice::WriteOnly) && out.write(xml) == xml.size();
}

inline const QString kJackApi = QStringLiteral("JACK Audio Connection Kit");
inline const QString kProgramOut[2] = {
        QStringLiteral("tarvo:out_0"), QStringLiteral("tarvo:out_1")};
inline const QString kMainWindowTitle = QStringLiteral("Sundra 2\\.0\\.1$");
// The title while a deck plays: the playing track's, then the program's.
inline const QString kPlayingWindowTitle = QStringLiteral(". \\| Sundra 2\\.0\\.1$");
inline const QString kBoxTitle = QStringLiteral("^Sundra$");

constexpr int kRate = 44100;
constexpr double kSeconds = 8.0;
constexpr float kAmplitude = 0.25f;
// A hang guard for the quit. Under the sanitizers every step is several
// times slower, and the address sanitizer's leak check at exit reads the
// program's debug information, which takes a minute on a busy machine.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kQuitMs = 180000;
#else
constexpr int kQuitMs = 30000;
#endif
// A busy machine starts the program slowly.
constexpr int kStartMs = 60000;

// Stereo 16-bit noise: no stretch of it repeats, so that a recording
// finds its place in the file.
struct StereoFile {
    QString path;
    std::vector<float> left;
    std::vector<float> right;
};

bool writeNoise(StereoFile* pFile, unsigned int seed);

double rms(const float* pSamples, std::size_t count);

// Where in the file a stretch of the recording starts, with the gain that
// fits it best; -1 when no place fits.
struct Match {
    long offset = -1;
    double gain = 0.0;
};

Match findInFile(const std::vector<float>& file, const float* pRecorded, std::size_t count);

// The largest difference between the recording and the file at a place,
// over a stretch, relative to the file's level there.
double relativeError(const std::vector<float>& file,
        long offset,
        double gain,
        const float* pRecorded,
        std::size_t count);

} // namespace programtest

using namespace programtest; // NOLINT(google-build-using-namespace)

class TarvoProgramTest : public testing::Test {
  protected:
    // Set by ctest: a missing X server, xdotool or JACK server fails the
    // test there; run by hand, the test skips and says why.
    static bool fixturesRequired() {
        return qEnvironmentVariableIntValue("TARVO_TEST_FIXTURES_REQUIRED") != 0;
    }

    void SetUp() override {
        QString missing;
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            missing = QStringLiteral("No X server: run through ctest, whose fixture starts Xvfb");
        } else if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
            missing = QStringLiteral("xdotool is not installed (tools/install-deps)");
        }
        if (!missing.isEmpty()) {
            ASSERT_FALSE(fixturesRequired()) << missing.toStdString();
            GTEST_SKIP() << missing.toStdString();
        }
        ASSERT_TRUE(m_settings.isValid());
        ASSERT_TRUE(m_music.isValid());
        m_files[0].path = m_music.filePath(QStringLiteral("first.wav"));
        m_files[1].path = m_music.filePath(QStringLiteral("second.wav"));
        ASSERT_TRUE(writeNoise(&m_files[0], 1));
        ASSERT_TRUE(writeNoise(&m_files[1], 2));
        // The user's keyboard mapping.
        QFile mapping(settingsFile(QStringLiteral("Custom.kbd.cfg")));
        ASSERT_TRUE(mapping.open(QIODevice::WriteOnly));
        mapping.write("[Channel1]\nplay d\nhotcue_1_set 1\nloop_in 2\nloop_out 3\n");
    }

    void TearDown() override {
        if (m_pProgram && m_pProgram->state() != QProcess::NotRunning) {
            m_pProgram->kill();
            m_pProgram->waitForFinished(kQuitMs);
        }
    }

    QString settingsFile(const QString& name) const {
        return QDir(m_settings.path()).filePath(name);
    }

    void start(const QStringList& files, QProcessEnvironment environment) {
        // The start-up popups keep their own settings beside the user's.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_music.filePath("config"));
        m_pProgram = std::make_unique<QProcess>();
        m_pProgram->setProcessEnvironment(environment);
        m_pProgram->setProcessChannelMode(QProcess::MergedChannels);
        QStringList arguments{QStringLiteral("--settings-path"), m_settings.path(),
                QStringLiteral("--log-level"), QStringLiteral("2")};
        arguments += files;
        m_pProgram->start(
                QCoreApplication::applicationDirPath() + QStringLiteral("/tarvo"), arguments);
        ASSERT_TRUE(m_pProgram->waitForStarted(kStartMs));
    }

    // What the program printed so far.
    QString output() {
        if (m_pProgram) {
            m_output += QString::fromUtf8(m_pProgram->readAll());
        }
        return m_output;
    }

    bool printed(const QString& text) {
        return output().contains(text);
    }

    // Until the condition holds, the time is up or the program has gone.
    template<typename Condition>
    bool waitWhileRunning(Condition condition, int milliseconds) {
        return waitForEvents([&] { return condition() || !running(); }, milliseconds) &&
                condition();
    }

    // Until the program says that both start files are on their decks.
    bool waitForBothDecks() {
        return waitWhileRunning(
                [&] {
                    return printed(QStringLiteral("Deck 1 holds")) &&
                            printed(QStringLiteral("Deck 2 holds"));
                },
                kStartMs);
    }

    // Runs xdotool on the window whose title matches; true once it ran.
    bool sendKeys(const QString& title, const QStringList& keys) {
        QProcess xdotool;
        QStringList arguments{QStringLiteral("search"), QStringLiteral("--sync"),
                QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title,
                QStringLiteral("windowfocus"), QStringLiteral("--sync"), QStringLiteral("key"),
                QStringLiteral("--delay"), QStringLiteral("100")};
        arguments += keys;
        xdotool.start(QStringLiteral("xdotool"), arguments);
        const bool sent = xdotool.waitForFinished(kStartMs) && xdotool.exitCode() == 0;
        // A window that closes during a key press leaves its key held down
        // in the X server, where the next press of it does nothing.
        QProcess release;
        release.start(QStringLiteral("xdotool"), QStringList{QStringLiteral("keyup")} + keys);
        release.waitForFinished(kStartMs);
        return sent;
    }

    // Whether a window of that title is shown.
    bool windowShown(const QString& title) {
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                        QStringLiteral("--name"), title});
        return xdotool.waitForFinished(kStartMs) && xdotool.exitCode() == 0;
    }

    // Answers the box with Escape.
    void dismissBox() {
        sendKeys(kBoxTitle, {QStringLiteral("Escape")});
    }

    // SIGTERM: the program ends by itself with 0 within kQuitMs.
    void quit() {
        QElapsedTimer timer;
        timer.start();
        ::kill(static_cast<pid_t>(m_pProgram->processId()), SIGTERM);
        ASSERT_TRUE(m_pProgram->waitForFinished(kQuitMs)) << output().toStdString();
        EXPECT_LT(timer.elapsed(), kQuitMs);
        EXPECT_EQ(QProcess::NormalExit, m_pProgram->exitStatus());
        EXPECT_EQ(0, m_pProgram->exitCode()) << output().toStdString();
        output();
    }

    // A start after a run that ended while loading the skin in skinFolder:
    // the box names its file, the window comes up (on the default skin) and
    // the quit removes the mark. *pSaved: the settings written at the quit.
    void startLeavingTheSkinOut(const QString& resources,
            const QProcessEnvironment& environment,
            const QString& skinFolder,
            QString* pSaved) {
        m_output.clear();
        start({QStringLiteral("--resource-path"), resources}, environment);
        const QString boxTitle = QStringLiteral("^Error in skin file$");
        ASSERT_TRUE(waitWhileRunning([&] { return windowShown(boxTitle); }, kStartMs))
                << output().toStdString();
        EXPECT_TRUE(printed(QDir(skinFolder).filePath(QStringLiteral("skin.xml")) +
                QStringLiteral(": an earlier run ended while loading this skin")))
                << output().toStdString();
        sendKeys(boxTitle, {QStringLiteral("Return")});
        ASSERT_TRUE(waitWhileRunning(
                [&] { return printed(QStringLiteral("Window shown")); }, kStartMs))
                << output().toStdString();
        EXPECT_TRUE(windowShown(kMainWindowTitle));
        quit();
        EXPECT_FALSE(QFileInfo::exists(settingsFile(QStringLiteral("loading-skin.mark"))));
        QFile settings(settingsFile(QStringLiteral("tarvo.cfg")));
        ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
        *pSaved = QString::fromUtf8(settings.readAll());
    }

    // Both start files are in the library, and deck 1's play count, hot cue
    // and loop (set while it played, just before the quit) are stored.
    void expectLibraryHoldsTheEdits() {
        ASSERT_TRUE(readLibrary([&](const QSqlDatabase& db) {
            // Deck 1 played, deck 2 did not.
            for (int i = 0; i < 2; ++i) {
                QSqlQuery query(db);
                query.prepare(QStringLiteral(
                        "SELECT library.timesplayed FROM library JOIN track_locations "
                        "ON library.location = track_locations.id "
                        "WHERE track_locations.location = :location"));
                query.bindValue(QStringLiteral(":location"), m_files[i].path);
                ASSERT_TRUE(query.exec());
                ASSERT_TRUE(query.next()) << m_files[i].path.toStdString();
                EXPECT_EQ(i == 0 ? 1 : 0, query.value(0).toInt()) << i;
            }
            bool hotcue = false;
            bool loop = false;
            ASSERT_TRUE(readDeckOneCues(db, &hotcue, &loop));
            EXPECT_TRUE(hotcue) << "deck 1's hot cue 1 past the start";
            EXPECT_TRUE(loop) << "deck 1's loop";
        }));
    }

    // Whether deck 1's track has its hot cue 1 past the start and a loop
    // in the library; false when the library cannot be read.
    bool readDeckOneCues(const QSqlDatabase& db, bool* pHotcue, bool* pLoop) const {
        QSqlQuery cues(db);
        cues.prepare(QStringLiteral(
                "SELECT cues.hotcue, cues.position, cues.length FROM cues "
                "JOIN library ON cues.track_id = library.id "
                "JOIN track_locations ON library.location = track_locations.id "
                "WHERE track_locations.location = :location"));
        cues.bindValue(QStringLiteral(":location"), m_files[0].path);
        if (!cues.exec()) {
            return false;
        }
        while (cues.next()) {
            if (cues.value(0).toInt() == 0 && cues.value(1).toLongLong() > 0) {
                *pHotcue = true;
            }
            if (cues.value(1).toLongLong() > 0 && cues.value(2).toLongLong() > 0) {
                *pLoop = true;
            }
        }
        return true;
    }

    // Runs read on a connection of its own to the program's library; false
    // when the library cannot be opened.
    template<typename Read>
    bool readLibrary(Read read) const {
        const QString connection = QUuid::createUuid().toString();
        bool opened = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(settingsFile(QStringLiteral("tarvodb.sqlite")));
            opened = db.open();
            if (opened) {
                read(db);
            }
        }
        QSqlDatabase::removeDatabase(connection);
        return opened;
    }

    // The ReplayGain the library holds for deck 1's track (0 while it is
    // not analysed).
    double storedReplayGain() const {
        double replayGain = 0.0;
        readLibrary([&](const QSqlDatabase& db) {
            QSqlQuery query(db);
            query.prepare(QStringLiteral(
                    "SELECT library.replaygain FROM library JOIN track_locations "
                    "ON library.location = track_locations.id "
                    "WHERE track_locations.location = :location"));
            query.bindValue(QStringLiteral(":location"), m_files[0].path);
            if (query.exec() && query.next()) {
                replayGain = query.value(0).toDouble();
            }
        });
        return replayGain;
    }

    // The program saves a loaded track's edits soon after they are made:
    // true once the library holds deck 1's hot cue (its loop is stored
    // when the track is unloaded).
    bool libraryShowsTheHotCue() const {
        bool hotcue = false;
        bool loop = false;
        readLibrary([&](const QSqlDatabase& db) { readDeckOneCues(db, &hotcue, &loop); });
        return hotcue;
    }

    // Starts deck 1 (its key) and compares three seconds of the main mix
    // on the probe's inputs, connected to the program's ports, with its
    // file.
    void expectDeckOneHeard(JackProbe* pProbe, const QElapsedTimer* pSinceStart);

    // Sets hot cue 1 and a loop of about 300 ms while deck 1 plays.
    void markWhilePlaying() {
        ASSERT_TRUE(sendKeys(kMainWindowTitle, {QStringLiteral("1"), QStringLiteral("2")}));
        QThread::msleep(300);
        ASSERT_TRUE(sendKeys(kMainWindowTitle, {QStringLiteral("3")}));
        // The hot cue is saved a few seconds after it was set, by then the
        // program has taken the later keys too; the quit comes a little
        // after that.
        EXPECT_TRUE(waitWhileRunning([&] { return libraryShowsTheHotCue(); }, kStartMs))
                << "deck 1's hot cue never reached the library";
        QThread::msleep(500);
    }

    // The stored sound configuration's API, rate, buffer size and each
    // device's paths, in a fixed order.
    QStringList storedConfig() const {
        QFile file(settingsFile(QStringLiteral("soundconfig.xml")));
        QDomDocument doc;
        if (!file.open(QIODevice::ReadOnly) || !doc.setContent(&file)) {
            return {};
        }
        const QDomElement root = doc.documentElement();
        QStringList config;
        for (const char* name : {"api", "samplerate", "latency"}) {
            config.append(root.attribute(QLatin1String(name)));
        }
        QStringList paths;
        for (QDomElement device = root.firstChildElement(QStringLiteral("SoundDevice"));
                !device.isNull();
                device = device.nextSiblingElement(QStringLiteral("SoundDevice"))) {
            for (QDomElement path = device.firstChildElement(); !path.isNull();
                    path = path.nextSiblingElement()) {
                paths.append(QStringLiteral("%1 %2 %3 %4+%5")
                                     .arg(device.attribute(QStringLiteral("name")),
                                             path.attribute(QStringLiteral("type")),
                                             path.attribute(QStringLiteral("index")),
                                             path.attribute(QStringLiteral("channel")),
                                             path.attribute(QStringLiteral("channel_count"))));
            }
        }
        paths.sort();
        return config + paths;
    }

    QString storedApi() const {
        const QStringList config = storedConfig();
        return config.isEmpty() ? QString() : config.first();
    }

    bool running() const {
        return m_pProgram && m_pProgram->state() != QProcess::NotRunning;
    }

    QTemporaryDir m_settings;
    QTemporaryDir m_music;
    StereoFile m_files[2];
    std::unique_ptr<QProcess> m_pProgram;
    QString m_output;
};
