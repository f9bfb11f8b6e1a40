#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <thread>

#include "library/scanner/libraryscanner.h"
#include "sources/soundsourceproxy.h"
#include "test/unit/filelibrary.h"
#include "test/unit/scanlibrary.h"
#include "util/savefile.h"

// The program killed (SIGKILL) at random moments while it works, by the
// child program tarvo-kill-child (src/test/killchild), and what the next
// start sees. A kill lands a random pause after a random one of the
// child's reported steps, so that the runs hit every part of a step on
// any machine, however busy.

namespace {

constexpr int kChildTimeoutMs = 60000;

struct KilledRun {
    // The last step the child reported complete, also those it reported
    // just before the kill; 0 for none.
    qint64 lastReported = 0;
    bool killed = false;
    QString errors;
};

// Starts the child, waits for its report of step killAfter and kills it
// after the pause, or, given killWhen, as soon as that holds.
KilledRun runAndKill(const QStringList& arguments, qint64 killAfter,
        std::chrono::microseconds pause, const std::function<bool()>& killWhen = {}) {
    KilledRun run;
    QProcess child;
    child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tarvo-kill-child"),
            arguments);
    if (!child.waitForStarted(kChildTimeoutMs)) {
        run.errors = child.errorString();
        return run;
    }
    const auto readReports = [&] {
        while (child.canReadLine()) {
            const QList<QByteArray> words = child.readLine().trimmed().split(' ');
            if (words.size() == 2 && words.at(0) != "done") {
                run.lastReported = words.at(1).toLongLong();
            }
        }
    };
    while (run.lastReported < killAfter && child.state() == QProcess::Running) {
        child.waitForReadyRead(kChildTimeoutMs);
        readReports();
    }
    if (killWhen) {
        const auto deadline =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(kChildTimeoutMs);
        while (!killWhen() && std::chrono::steady_clock::now() < deadline &&
                child.state() == QProcess::Running) {
        }
    } else {
        std::this_thread::sleep_for(pause);
    }
    if (child.state() == QProcess::Running) {
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        run.killed = true;
    }
    child.waitForFinished(kChildTimeoutMs);
    readReports();
    run.errors = QString::fromLocal8Bit(child.readAllStandardError());
    return run;
}

qint64 countOf(const QSqlDatabase& database, const QString& statement) {
    QSqlQuery query(database);
    if (!query.exec(statement) || !query.next()) {
        ADD_FAILURE() << statement.toStdString();
        return -1;
    }
    return query.value(0).toLongLong();
}

// Rows that point at no library track, and playlists whose positions are
// not 1..n.
void expectNoRowsOfMissingTracks(const QSqlDatabase& database) {
    for (const char* table : {"cues", "PlaylistTracks", "crate_tracks", "track_analysis"}) {
        EXPECT_EQ(0,
                countOf(database,
                        QStringLiteral("SELECT COUNT(*) FROM %1 WHERE track_id NOT IN "
                                       "(SELECT id FROM library)")
                                .arg(QLatin1String(table))))
                << table;
    }
    EXPECT_EQ(0,
            countOf(database,
                    "SELECT COUNT(*) FROM (SELECT playlist_id FROM PlaylistTracks GROUP BY "
                    "playlist_id HAVING MIN(position) != 1 OR MAX(position) != COUNT(*) "
                    "OR COUNT(DISTINCT position) != COUNT(*))"));
}

// The library's database file opened without the program's start-up.
class RawConnection {
  public:
    explicit RawConnection(const QString& folder) {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kName);
        database.setDatabaseName(QDir(folder).filePath(QStringLiteral("tarvodb.sqlite")));
        m_open = database.open();
    }
    ~RawConnection() {
        QSqlDatabase::database(kName, false).close();
        QSqlDatabase::removeDatabase(kName);
    }
    bool isOpen() const {
        return m_open;
    }
    QSqlDatabase database() const {
        return QSqlDatabase::database(kName, false);
    }

  private:
    static constexpr const char* kName = "KilledAtRandomTest";
    bool m_open = false;
};

// In one transaction.
void insertRows(const QSqlDatabase& database, const QStringList& statements) {
    QSqlDatabase db = database;
    ASSERT_TRUE(db.transaction());
    for (const QString& statement : statements) {
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(statement)) << statement.toStdString();
    }
    ASSERT_TRUE(db.commit());
}

// Tracks with two cues and an analysis each, all of them in a crate and a
// playlist, every other one in a second playlist.
constexpr int kPurgedTracks = 30;

void makeLibraryToPurge(const QString& folder) {
    FileLibrary library(folder);
    ASSERT_TRUE(library.schemaCreated());
    const QList<TrackId> ids = FileLibrary::insertTracks(library.database(), 0, kPurgedTracks,
            [](int i, QString* pArtist, QString* pTitle, QString* pAlbum) {
                *pArtist = QStringLiteral("Artist %1").arg(i);
                *pTitle = QStringLiteral("Title %1").arg(i);
                *pAlbum = QStringLiteral("Album");
            });
    ASSERT_EQ(kPurgedTracks, ids.size());
    QStringList statements = {"INSERT INTO Playlists (id, name, position, hidden) VALUES "
                              "(1, 'all', 1, 0), (2, 'every other', 2, 0)",
            "INSERT INTO crates (id, name) VALUES (1, 'crate')"};
    int everyOtherPosition = 0;
    for (int i = 0; i < ids.size(); ++i) {
        const QString id = ids.at(i).toString();
        statements << QStringLiteral("INSERT INTO cues (track_id, type, position, hotcue) "
                                     "VALUES (%1, 1, 100, 0), (%1, 1, 200, 1)")
                              .arg(id)
                   << QStringLiteral("INSERT INTO PlaylistTracks (playlist_id, track_id, "
                                     "position) VALUES (1, %1, %2)")
                              .arg(id)
                              .arg(i + 1)
                   << QStringLiteral("INSERT INTO crate_tracks (crate_id, track_id) VALUES "
                                     "(1, %1)")
                              .arg(id)
                   << QStringLiteral("INSERT INTO track_analysis (track_id, type) VALUES "
                                     "(%1, 'waveform')")
                              .arg(id);
        if (i % 2 == 0) {
            statements << QStringLiteral("INSERT INTO PlaylistTracks (playlist_id, track_id, "
                                         "position) VALUES (2, %1, %2)")
                                  .arg(id)
                                  .arg(++everyOtherPosition);
        }
    }
    insertRows(library.database(), statements);
}

TEST(KilledAtRandomTest, PurgeLeavesNoRowsOfMissingTracks) {
    std::mt19937 random(0x5eed);
    int killedHalfway = 0;
    for (int runIndex = 0; runIndex < 8; ++runIndex) {
        SCOPED_TRACE(testing::Message() << "run " << runIndex);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        makeLibraryToPurge(folder.path());
        const qint64 killAfter = std::uniform_int_distribution<qint64>(0, kPurgedTracks - 5)(random);
        const auto pause = std::chrono::microseconds(
                std::uniform_int_distribution<int>(0, 3000)(random));
        const KilledRun run = runAndKill(
                {QStringLiteral("purge"), folder.path()}, killAfter, pause);
        ASSERT_TRUE(run.killed) << run.errors.toStdString();
        {
            // As the kill left it, before the start-up check: a purge is
            // one transaction.
            RawConnection raw(folder.path());
            ASSERT_TRUE(raw.isOpen());
            expectNoRowsOfMissingTracks(raw.database());
        }
        FileLibrary library(folder.path());
        const QSqlDatabase database = library.database();
        QSqlQuery integrity(database);
        ASSERT_TRUE(integrity.exec("PRAGMA integrity_check") && integrity.next());
        EXPECT_EQ("ok", integrity.value(0).toString());
        expectNoRowsOfMissingTracks(database);
        // Every reported purge is complete; each track still there has all
        // of its rows.
        const qint64 tracks = countOf(database, "SELECT COUNT(*) FROM library");
        EXPECT_LE(tracks, kPurgedTracks - run.lastReported);
        EXPECT_EQ(0, countOf(database,
                             QStringLiteral("SELECT COUNT(*) FROM library WHERE id <= %1")
                                     .arg(run.lastReported)));
        EXPECT_EQ(2 * tracks, countOf(database, "SELECT COUNT(*) FROM cues"));
        EXPECT_EQ(tracks, countOf(database, "SELECT COUNT(*) FROM crate_tracks"));
        EXPECT_EQ(tracks, countOf(database, "SELECT COUNT(*) FROM track_analysis"));
        EXPECT_EQ(tracks,
                countOf(database, "SELECT COUNT(*) FROM PlaylistTracks WHERE playlist_id = 1"));
        EXPECT_EQ(tracks, countOf(database, "SELECT COUNT(*) FROM track_locations"));
        if (tracks > 0 && tracks < kPurgedTracks) {
            ++killedHalfway;
        }
    }
    EXPECT_GT(killedHalfway, 0) << "no kill landed while tracks were purged";
}

// What a kill left before this change (or a crash of an older version):
// rows of a track that is gone. The next start removes them and closes the
// gap it leaves in a playlist.
TEST(KilledAtRandomTest, StartRemovesRowsOfMissingTracks) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QList<TrackId> ids;
    {
        FileLibrary library(folder.path());
        ids = FileLibrary::insertTracks(library.database(), 0, 2,
                [](int, QString*, QString*, QString*) {});
        ASSERT_EQ(2, ids.size());
        const QString kept = ids.at(0).toString();
        const QString gone = ids.at(1).toString();
        insertRows(library.database(),
                {"INSERT INTO Playlists (id, name, position, hidden) VALUES (1, 'p', 1, 0)",
                        "INSERT INTO crates (id, name) VALUES (1, 'c')",
                        QStringLiteral("INSERT INTO cues (track_id, type, position, hotcue) "
                                       "VALUES (%1, 1, 10, 0), (%2, 1, 20, 0)")
                                .arg(kept, gone),
                        QStringLiteral("INSERT INTO PlaylistTracks (playlist_id, track_id, "
                                       "position) VALUES (1, %1, 1), (1, %2, 2), (1, %1, 3)")
                                .arg(kept, gone),
                        QStringLiteral("INSERT INTO crate_tracks (crate_id, track_id) VALUES "
                                       "(1, %1), (1, %2)")
                                .arg(kept, gone),
                        QStringLiteral("INSERT INTO track_analysis (track_id, type) VALUES "
                                       "(%1, 'w'), (%2, 'w')")
                                .arg(kept, gone),
                        QStringLiteral("DELETE FROM library WHERE id = %1").arg(gone)});
    }
    FileLibrary library(folder.path());
    const QSqlDatabase database = library.database();
    expectNoRowsOfMissingTracks(database);
    for (const char* table : {"cues", "crate_tracks", "track_analysis"}) {
        EXPECT_EQ(1, countOf(database, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)))
                << table;
    }
    QSqlQuery positions(database);
    ASSERT_TRUE(positions.exec("SELECT position, track_id FROM PlaylistTracks ORDER BY position"));
    QList<std::pair<int, qint64>> entries;
    while (positions.next()) {
        entries.append({positions.value(0).toInt(), positions.value(1).toLongLong()});
    }
    const qint64 kept = ids.at(0).toVariant().toLongLong();
    EXPECT_EQ((QList<std::pair<int, qint64>>{{1, kept}, {2, kept}}), entries);
    QSet<int> playlists;
    library.collection()->getPlaylistDAO().getPlaylistsTrackIsIn(ids.at(1), &playlists);
    EXPECT_TRUE(playlists.isEmpty());
    library.collection()->getPlaylistDAO().getPlaylistsTrackIsIn(ids.at(0), &playlists);
    EXPECT_EQ(QSet<int>{1}, playlists);
}

constexpr int kSettingsLines = 2000; // as the child writes them

QStringList saveLeftovers(const QString& fileName) {
    const QFileInfo info(fileName);
    return info.absoluteDir().entryList(
            QStringList{info.fileName() + QStringLiteral(".tarvo-save-*")},
            QDir::Files | QDir::Hidden | QDir::System);
}

TEST(KilledAtRandomTest, SaveKeepsACompleteFileAndTheNextStartRemovesItsTemporary) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString fileName = QDir(folder.path()).filePath(QStringLiteral("tarvo.cfg"));
    std::mt19937 random(0x5a7e);
    int leftoversSeen = 0;
    qint64 lastVersion = 0;
    // Twelve runs killed at random. Where none of them landed inside a save
    // (on a slow machine the changes between saves take most of the time),
    // more runs are killed the moment a save's temporary file shows.
    constexpr int kRandomRuns = 12;
    for (int runIndex = 0; runIndex < kRandomRuns || (leftoversSeen == 0 && runIndex < 32);
            ++runIndex) {
        SCOPED_TRACE(testing::Message() << "run " << runIndex);
        const qint64 killAfter = std::uniform_int_distribution<qint64>(1, 4)(random);
        const auto pause = std::chrono::microseconds(
                std::uniform_int_distribution<int>(0, 20000)(random));
        std::function<bool()> killWhen;
        if (runIndex >= kRandomRuns) {
            killWhen = [&fileName] { return !saveLeftovers(fileName).isEmpty(); };
        }
        const KilledRun run = runAndKill(
                {QStringLiteral("save"), fileName}, killAfter, pause, killWhen);
        ASSERT_TRUE(run.killed) << run.errors.toStdString();
        ASSERT_GE(run.lastReported, killAfter);
        if (!saveLeftovers(fileName).isEmpty()) {
            ++leftoversSeen;
        }

        // The next start: the settings are the last complete save (or the
        // one after it, saved just before the kill), and nothing else stays.
        const UserSettings settings(fileName);
        EXPECT_TRUE(saveLeftovers(fileName).isEmpty());
        EXPECT_EQ(QStringList{QStringLiteral("tarvo.cfg")},
                QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System));
        const QString version = settings.getValueString(ConfigKey("[Kill]", "line0"));
        EXPECT_TRUE(version == QString::number(run.lastReported) ||
                version == QString::number(run.lastReported + 1))
                << version.toStdString() << " after " << run.lastReported;
        int sameVersion = 0;
        for (int line = 0; line < kSettingsLines; ++line) {
            sameVersion += settings.getValueString(ConfigKey("[Kill]",
                                   QStringLiteral("line%1").arg(line))) == version;
        }
        EXPECT_EQ(kSettingsLines, sameVersion);
        lastVersion = version.toLongLong();
    }
    EXPECT_GT(lastVersion, 0);
    EXPECT_GT(leftoversSeen, 0) << "no kill landed while a save was being written";
}

// A second start on the same settings (another instance of the program)
// removes what killed saves left, but not the file that a running save is
// writing: each of that save's files gets into place.
TEST(KilledAtRandomTest, AnotherStartBesideARunningSaveLeavesItsFileAlone) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString fileName = QDir(folder.path()).filePath(QStringLiteral("tarvo.cfg"));
    QProcess child;
    child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tarvo-kill-child"),
            {QStringLiteral("save"), fileName});
    ASSERT_TRUE(child.waitForStarted(kChildTimeoutMs)) << child.errorString().toStdString();
    constexpr qint64 kSaves = 100;
    qint64 saved = 0;
    int starts = 0;
    int tempFilesSeen = 0;
    const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kChildTimeoutMs);
    // On until a start has come while a save was being written, too.
    while ((saved < kSaves || tempFilesSeen == 0) && child.state() == QProcess::Running &&
            std::chrono::steady_clock::now() < deadline) {
        tempFilesSeen += !saveLeftovers(fileName).isEmpty();
        const UserSettings settings(fileName);
        ++starts;
        while (child.canReadLine()) {
            const QList<QByteArray> words = child.readLine().trimmed().split(' ');
            if (words.size() == 2 && words.at(0) == "saved") {
                saved = words.at(1).toLongLong();
            }
        }
        child.waitForReadyRead(0);
    }
    const bool running = child.state() == QProcess::Running;
    child.kill();
    child.waitForFinished(kChildTimeoutMs);
    EXPECT_TRUE(running) << "a save failed (exit " << child.exitCode() << ") after " << saved
                         << " saves and " << starts << " starts beside them";
    EXPECT_GE(saved, kSaves);
    EXPECT_GT(tempFilesSeen, 0) << "no start came while a save was being written";
    // Once that program is gone, what it left is removed at the next start.
    const UserSettings settings(fileName);
    EXPECT_TRUE(saveLeftovers(fileName).isEmpty());
}

// Only a save's own temporaries of that file go: other files of similar
// names, links and folders stay.
TEST(KilledAtRandomTest, LeftoverRemovalTakesOnlyTheSavesOwnFiles) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    const QString fileName = dir.filePath(QStringLiteral("tarvo.cfg"));
    struct Case {
        const char* name;
        bool removed;
    };
    const Case cases[] = {
            {"tarvo.cfg.tarvo-save-Ab3dE9", true},
            {"tarvo.cfg.tarvo-save-zzzzzz", true},
            {"tarvo.cfg", false},
            {"tarvo.cfg.backup", false},
            {"tarvo.cfg.xSSZKm", false},
            {"tarvo.cfg.tarvo-save-Ab3dE", false},
            {"tarvo.cfg.tarvo-save-Ab3dE9x", false},
            {"tarvo.cfg.tarvo-save-Ab3d.9", false},
            {"other.cfg.tarvo-save-Ab3dE9", false},
            {"tarvo.cfg.tarvo-save-Ab3dE9.txt", false},
    };
    for (const Case& c : cases) {
        QFile file(dir.filePath(QString::fromLatin1(c.name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    const QString target = dir.filePath(QStringLiteral("linked"));
    ASSERT_TRUE(QFile(target).open(QIODevice::WriteOnly));
    ASSERT_TRUE(QFile::link(target, dir.filePath(QStringLiteral("tarvo.cfg.tarvo-save-LINKED"))));
    ASSERT_TRUE(dir.mkdir(QStringLiteral("tarvo.cfg.tarvo-save-FOLDER")));

    EXPECT_EQ(2, tarvo::removeSaveLeftovers(fileName));
    for (const Case& c : cases) {
        EXPECT_EQ(!c.removed, QFileInfo::exists(dir.filePath(QString::fromLatin1(c.name))))
                << c.name;
    }
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("tarvo.cfg.tarvo-save-LINKED"))).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(target));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("tarvo.cfg.tarvo-save-FOLDER"))).isDir());

    // A save removes them too, and leaves only its file.
    QFile(dir.filePath(QStringLiteral("tarvo.cfg.tarvo-save-Ab3dE9"))).open(QIODevice::WriteOnly);
    EXPECT_TRUE(tarvo::saveFileWhole(fileName, QByteArray("saved")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("tarvo.cfg.tarvo-save-Ab3dE9"))));
    QFile saved(fileName);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ("saved", saved.readAll());
}

TEST(KilledAtRandomTest, EditsOfALoadedTrackAreSavedSoonAfterTheyAreMade) {
    std::mt19937 random(0xed17);
    for (int runIndex = 0; runIndex < 6; ++runIndex) {
        SCOPED_TRACE(testing::Message() << "run " << runIndex);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        {
            FileLibrary library(folder.path());
            ASSERT_EQ(1, FileLibrary::insertTracks(library.database(), 0, 1,
                                 [](int, QString*, QString*, QString*) {})
                                 .size());
            // A BPM makes a beat grid only at a known sample rate.
            insertRows(library.database(), {"UPDATE library SET samplerate = 44100"});
        }
        const qint64 killAfter = std::uniform_int_distribution<qint64>(1, 8)(random);
        const auto pause = std::chrono::microseconds(
                std::uniform_int_distribution<int>(0, 5000)(random));
        const KilledRun run = runAndKill({QStringLiteral("edit"), folder.path()}, killAfter, pause);
        ASSERT_TRUE(run.killed) << run.errors.toStdString();
        ASSERT_GE(run.lastReported, killAfter) << run.errors.toStdString();

        // Every edit reported saved is there, as one consistent save: n hot
        // cues, n plays and the BPM of edit n.
        FileLibrary library(folder.path());
        const QSqlDatabase database = library.database();
        const qint64 plays = countOf(database, "SELECT timesplayed FROM library");
        EXPECT_GE(plays, run.lastReported);
        EXPECT_LE(plays, run.lastReported + 1);
        EXPECT_EQ(plays, countOf(database, "SELECT COUNT(*) FROM cues WHERE hotcue > 0"));
        EXPECT_EQ(plays,
                countOf(database,
                        QStringLiteral("SELECT COUNT(*) FROM cues WHERE hotcue > 0 AND "
                                       "position = 1000 * hotcue AND hotcue <= %1")
                                .arg(plays)));
        EXPECT_EQ(100 + plays, countOf(database, "SELECT CAST(ROUND(bpm) AS INTEGER) FROM library"));
    }
}

// A first scan of a large collection, killed at random: every batch the
// main connection saw committed is there, whole (each track with its
// location, a folder's hash only with all of its tracks), and the next
// scan adds the rest. The collection spans a few batches, so that most
// kills land between two commits.
constexpr int kScanTracksPerFolder = 50;
constexpr int kScanFolders = 4 * LibraryScanner::kBatchTracks / kScanTracksPerFolder;
constexpr int kScanTracks = kScanFolders * kScanTracksPerFolder;

QString scanFolderPath(const QString& music, int folder) {
    return QStringLiteral("%1/folder%2").arg(music).arg(folder, 3, 10, QChar('0'));
}

bool writeScanTree(const QString& music) {
    for (int folder = 0; folder < kScanFolders; ++folder) {
        const QString dir = scanFolderPath(music, folder);
        if (!QDir().mkpath(dir)) {
            return false;
        }
        for (int track = 0; track < kScanTracksPerFolder; ++track) {
            if (!writeTinyWav(QStringLiteral("%1/track%2.wav").arg(dir).arg(track),
                        folder * kScanTracksPerFolder + track)) {
                return false;
            }
        }
    }
    return true;
}

void expectWholeBatches(const QSqlDatabase& database, const QString& music) {
    QSqlQuery integrity(database);
    ASSERT_TRUE(integrity.exec("PRAGMA integrity_check") && integrity.next());
    EXPECT_EQ("ok", integrity.value(0).toString());
    EXPECT_EQ(countOf(database, "SELECT COUNT(*) FROM library"),
            countOf(database, "SELECT COUNT(*) FROM track_locations"));
    EXPECT_EQ(0,
            countOf(database,
                    "SELECT COUNT(*) FROM library WHERE location NOT IN "
                    "(SELECT id FROM track_locations)"));
    // A stored hash says that its folder needs no second look: all of its
    // tracks must be there.
    QSqlQuery hashes(database);
    ASSERT_TRUE(hashes.exec("SELECT directory_path, (SELECT COUNT(*) FROM track_locations "
                            "WHERE directory = directory_path) FROM LibraryHashes"));
    while (hashes.next()) {
        const QString directory = hashes.value(0).toString();
        EXPECT_EQ(directory == music ? 0 : kScanTracksPerFolder, hashes.value(1).toInt())
                << directory.toStdString();
    }
}

TEST(KilledAtRandomTest, ScanKeepsEveryCommittedBatchWhole) {
    std::mt19937 random(0x5ca9);
    int killedHalfway = 0;
    for (int runIndex = 0; runIndex < 6; ++runIndex) {
        SCOPED_TRACE(testing::Message() << "run " << runIndex);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString music = QDir(folder.path()).filePath(QStringLiteral("music"));
        ASSERT_TRUE(writeScanTree(music));
        {
            FileLibrary library(folder.path());
            ASSERT_TRUE(library.schemaCreated());
            ASSERT_EQ(DirectoryDAO::ALL_FINE,
                    library.collection()->getDirectoryDAO().addDirectory(music));
        }
        const qint64 killAfter =
                std::uniform_int_distribution<qint64>(1, 2 * kScanTracks / 3)(random);
        const auto pause = std::chrono::microseconds(
                std::uniform_int_distribution<int>(0, 300000)(random));
        const KilledRun run = runAndKill({QStringLiteral("scan"), folder.path()}, killAfter, pause);
        ASSERT_TRUE(run.killed) << run.errors.toStdString();
        ASSERT_GE(run.lastReported, killAfter) << run.errors.toStdString();
        {
            RawConnection raw(folder.path());
            ASSERT_TRUE(raw.isOpen());
            const qint64 tracks = countOf(raw.database(), "SELECT COUNT(*) FROM library");
            EXPECT_GE(tracks, run.lastReported);
            expectWholeBatches(raw.database(), music);
            if (tracks < kScanTracks) {
                ++killedHalfway;
            }
        }

        FileLibrary library(folder.path());
        LibraryScanner scanner(library.pool(), library.collection(), library.config());
        QEventLoop loop;
        bool finished = false;
        QObject::connect(&scanner, &LibraryScanner::scanFinished, &loop, [&] {
            finished = true;
            loop.quit();
        }, Qt::QueuedConnection);
        QTimer::singleShot(kChildTimeoutMs, &loop, &QEventLoop::quit);
        scanner.scan();
        loop.exec();
        ASSERT_TRUE(finished);
        EXPECT_EQ(kScanTracks, countOf(library.database(), "SELECT COUNT(*) FROM library"));
        EXPECT_EQ(kScanFolders + 1, countOf(library.database(), "SELECT COUNT(*) FROM LibraryHashes"));
        expectWholeBatches(library.database(), music);
    }
    std::printf("%d of 6 kills landed while the scan added tracks\n", killedHalfway);
    EXPECT_GT(killedHalfway, 0) << "no kill landed while the scan added tracks";
}

} // namespace

namespace {

// What soxi says the file holds, in seconds; -1 when it cannot read it.
double soxiSeconds(const QString& path) {
    QProcess soxi;
    soxi.start(QStringLiteral("soxi"), {QStringLiteral("-D"), path});
    if (!soxi.waitForFinished(kChildTimeoutMs) || soxi.exitCode() != 0) {
        return -1.0;
    }
    bool ok = false;
    const double seconds =
            QString::fromLocal8Bit(soxi.readAllStandardOutput()).trimmed().toDouble(&ok);
    return ok ? seconds : -1.0;
}

} // namespace

// A recording killed at any moment, in each format the program records,
// opens in other programs (sox) with its length to within the few seconds
// between the recorder's header writes and flushes, and the program's tag
// reader and decoder read it. WAV, AIFF and FLAC say it in their headers;
// Ogg and MP3 streams are read to their last whole page or frame.
TEST(KilledAtRandomTest, AKilledRecordingSaysHowLongItIs) {
    if (QStandardPaths::findExecutable(QStringLiteral("soxi")).isEmpty()) {
        GTEST_SKIP() << "soxi is not installed (tools/install-deps)";
    }
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const unsigned int seed = std::random_device()();
    std::printf("kill moments from seed %u\n", seed);
    std::mt19937 random(seed);
    constexpr double kRate = 44100.0;
    // The recorder's header interval, and a report's tenth of a second.
    constexpr double kToleranceSeconds = 2.2;
    constexpr int kRunsPerFormat = 5;
    for (const char* extension : {"wav", "aiff", "flac", "ogg", "mp3"}) {
        for (int runIndex = 0; runIndex < kRunsPerFormat; ++runIndex) {
            SCOPED_TRACE(testing::Message() << extension << " run " << runIndex);
            const QString path = QDir(folder.path())
                                         .filePath(QStringLiteral("rec%1.%2")
                                                           .arg(runIndex)
                                                           .arg(QLatin1String(extension)));
            // 2.5 to 8 s of audio (the header says nothing before its
            // first write), killed after a report or between two.
            const qint64 killAfter = std::uniform_int_distribution<qint64>(25, 80)(random);
            const auto pause = std::chrono::microseconds(
                    std::uniform_int_distribution<int>(0, 5000)(random));
            const KilledRun run = runAndKill({QStringLiteral("record"), path},
                    killAfter * static_cast<qint64>(kRate / 10), pause);
            ASSERT_TRUE(run.killed) << run.errors.toStdString();
            const double recorded = static_cast<double>(run.lastReported) / kRate;

            const double soxSeconds = soxiSeconds(path);
            EXPECT_GE(soxSeconds, recorded - kToleranceSeconds) << "recorded " << recorded;
            EXPECT_LE(soxSeconds, recorded + 0.2) << "recorded " << recorded;

            const PreparedTrackImport imported = SoundSourceProxy::prepareTrackImport(path);
            // A file without tags has none to import (Unavailable); one
            // that says it holds no audio fails.
            EXPECT_NE(tarvo::MetadataSource::ImportResult::Failed, imported.importResult);
            EXPECT_NEAR(soxSeconds,
                    static_cast<double>(imported.trackMetadata.getDuration()) / 1e9,
                    0.1);
            SoundSourceProxy proxy(QUrl::fromLocalFile(path));
            const tarvo::AudioSourcePointer pSource = proxy.openAudioSource();
            ASSERT_TRUE(pSource);
            EXPECT_NEAR(soxSeconds,
                    static_cast<double>(pSource->frameIndexRange().length()) / kRate,
                    0.1);
        }
    }
}

namespace {

// Every file of an unfinished save in the folder and below.
QStringList saveLeftoversIn(const QString& folder) {
    QStringList leftovers;
    QDirIterator it(folder, {QStringLiteral("*.tarvo-save-*")},
            QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        leftovers.append(it.next());
    }
    return leftovers;
}

// The version of a whole file of the child's; -1 when it is not whole or
// mixes versions.
qint64 savedVersion(const QString& path) {
    QFile file(path);
    QDomDocument doc;
    if (!file.open(QIODevice::ReadOnly) || !doc.setContent(&file)) {
        return -1;
    }
    const QDomNodeList lines = doc.documentElement().elementsByTagName(QStringLiteral("line"));
    if (lines.size() != kSettingsLines) {
        return -1;
    }
    const QString version = lines.at(0).toElement().attribute(QStringLiteral("version"));
    for (int i = 1; i < lines.size(); ++i) {
        if (lines.at(i).toElement().attribute(QStringLiteral("version")) != version) {
            return -1;
        }
    }
    return version.toLongLong();
}

} // namespace

// Killed while one of the settings folder's files is being saved (its
// temporary file there), then started: no temporary is left anywhere in
// the folder, and each file is whole, the last one saved or the one being
// saved when it was renamed in time.
TEST(KilledAtRandomTest, EveryFileKilledAtItsSaveIsWholeAndItsLeftoverGoneAtTheStart) {
    const char* const files[] = {"soundconfig.xml", "effects.xml",
            "broadcast_profiles/Main.bcp.xml", "controllers/Pad.midi.xml"};
    const unsigned int seed = std::random_device()();
    std::printf("kill moments from seed %u\n", seed);
    std::mt19937 random(seed);
    int leftoversSeen = 0;
    for (int runIndex = 0; runIndex < 8; ++runIndex) {
        SCOPED_TRACE(testing::Message() << "run " << runIndex);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const qint64 killAfter = std::uniform_int_distribution<qint64>(1, 3)(random);
        // Which file's temporary the kill waits for.
        const QString waitedFor = QString::fromLatin1(
                files[std::uniform_int_distribution<int>(0, 3)(random)]);
        const QString path = folder.path();
        const KilledRun run = runAndKill({QStringLiteral("savefiles"), path},
                killAfter,
                std::chrono::microseconds(0),
                [&] {
                    const QStringList leftovers = saveLeftoversIn(path);
                    return !leftovers.isEmpty() &&
                            leftovers.first().contains(QFileInfo(waitedFor).fileName());
                });
        ASSERT_TRUE(run.killed) << run.errors.toStdString();
        leftoversSeen += !saveLeftoversIn(path).isEmpty();

        // The start's sweep of its settings folder.
        tarvo::removeSaveLeftoversIn(path);
        EXPECT_EQ(QStringList(), saveLeftoversIn(path));
        for (const char* name : files) {
            const qint64 version = savedVersion(QDir(path).filePath(QLatin1String(name)));
            EXPECT_TRUE(version == run.lastReported || version == run.lastReported + 1)
                    << name << " holds " << version << " after " << run.lastReported;
        }
    }
    EXPECT_GT(leftoversSeen, 0) << "no kill landed while a save was being written";
}

namespace {

// The version of a whole analysis file of the child's; -1 when it is cut,
// does not inflate or mixes versions.
qint64 analysisVersion(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QList<QByteArray> lines = qUncompress(file.readAll()).split('\n');
    // The text ends with a newline.
    if (lines.size() != kSettingsLines + 1 || !lines.last().isEmpty()) {
        return -1;
    }
    const QByteArray version = lines.first().split(' ').first();
    for (int i = 0; i < kSettingsLines; ++i) {
        if (lines.at(i).split(' ').first() != version) {
            return -1;
        }
    }
    return version.mid(1).toLongLong();
}

} // namespace

// Killed while a track's analysis file is being saved (its temporary file
// in the analysis folder), then started: nothing of the save is left, and
// the file is whole, the last one saved or the one being saved when it
// was renamed in time.
TEST(KilledAtRandomTest, AnalysisKilledAtItsSaveIsWholeAndItsLeftoverGoneAtTheStart) {
    const unsigned int seed = std::random_device()();
    std::printf("kill moments from seed %u\n", seed);
    std::mt19937 random(seed);
    int leftoversSeen = 0;
    for (int runIndex = 0; runIndex < 6; ++runIndex) {
        SCOPED_TRACE(testing::Message() << "run " << runIndex);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString path = folder.path();
        const QString analysisFolder = QDir(path).filePath(QStringLiteral("analysis"));
        {
            FileLibrary library(path);
            ASSERT_TRUE(library.schemaCreated());
        }
        const KilledRun run = runAndKill({QStringLiteral("analysis"), path},
                std::uniform_int_distribution<qint64>(1, 3)(random),
                std::chrono::microseconds(0),
                [&] { return !saveLeftoversIn(analysisFolder).isEmpty(); });
        ASSERT_TRUE(run.killed) << run.errors.toStdString();
        leftoversSeen += !saveLeftoversIn(path).isEmpty();

        // The start's sweep of its settings folder.
        tarvo::removeSaveLeftoversIn(path);
        EXPECT_EQ(QStringList(), saveLeftoversIn(path));
        EXPECT_EQ(QStringList{QStringLiteral("1")},
                QDir(analysisFolder).entryList(QDir::Files | QDir::Hidden | QDir::System));
        const qint64 version = analysisVersion(QDir(analysisFolder).filePath(QStringLiteral("1")));
        EXPECT_TRUE(version == run.lastReported || version == run.lastReported + 1)
                << "holds " << version << " after " << run.lastReported;
    }
    EXPECT_GT(leftoversSeen, 0) << "no kill landed while the analysis was being saved";
}
