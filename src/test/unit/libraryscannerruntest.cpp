#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QMutex>
#include <QSqlQuery>
#include <QThread>

#include <atomic>
#include <functional>

#include "test/unit/scanlibrary.h"

namespace {

constexpr int kFolders = 100;
constexpr int kTracksPerFolder = 20;

// The locations the scanner announces as added, collected from its thread.
class AddedTracks {
  public:
    explicit AddedTracks(LibraryScanner* pScanner) {
        m_connection = QObject::connect(pScanner, &LibraryScanner::trackAdded,
                [this](TrackPointer pTrack) {
                    QMutexLocker locker(&m_mutex);
                    m_locations << pTrack->getLocation();
                    if (m_onAdded) {
                        m_onAdded(m_locations.size());
                    }
                });
    }
    ~AddedTracks() {
        QObject::disconnect(m_connection);
    }

    // Called on the scanner thread with the count so far.
    void setOnAdded(std::function<void(int)> onAdded) {
        QMutexLocker locker(&m_mutex);
        m_onAdded = std::move(onAdded);
    }
    QStringList take() {
        QMutexLocker locker(&m_mutex);
        return std::exchange(m_locations, QStringList());
    }

  private:
    QMetaObject::Connection m_connection;
    QMutex m_mutex;
    QStringList m_locations;
    std::function<void(int)> m_onAdded;
};

QMap<QString, int> directoryHashes(const ScanLibrary& library) {
    QMap<QString, int> hashes;
    QSqlQuery query(library.database());
    query.exec("SELECT directory_path, hash FROM LibraryHashes WHERE directory_deleted=0");
    while (query.next()) {
        hashes.insert(query.value(0).toString(), query.value(1).toInt());
    }
    return hashes;
}

// The verification mark of each directory hash.
QMap<QString, int> directoryMarks(const ScanLibrary& library) {
    QMap<QString, int> marks;
    QSqlQuery query(library.database());
    query.exec("SELECT directory_path, needs_verification FROM LibraryHashes");
    while (query.next()) {
        marks.insert(query.value(0).toString(), query.value(1).toInt());
    }
    return marks;
}

// Locations of the stored tracks whose file was found, and of the missing.
QStringList locations(const ScanLibrary& library, bool missing) {
    QStringList result;
    QSqlQuery query(library.database());
    query.prepare("SELECT location FROM track_locations WHERE fs_deleted=:deleted");
    query.bindValue(":deleted", missing ? 1 : 0);
    query.exec();
    while (query.next()) {
        result << query.value(0).toString();
    }
    result.sort();
    return result;
}

QStringList changedKeys(const QMap<QString, int>& before, const QMap<QString, int>& after) {
    QStringList changed;
    for (auto it = after.begin(); it != after.end(); ++it) {
        if (!before.contains(it.key()) || before.value(it.key()) != it.value()) {
            changed << it.key();
        }
    }
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (!after.contains(it.key())) {
            changed << it.key();
        }
    }
    return changed;
}

class ScannerTreeTest : public testing::Test {
  protected:
    ScanLibrary m_library;
};

// One tree, scanned again after each change: the first scan adds every
// file once, a scan of the unchanged tree adds nothing, and each change
// shows only in the folder it was made in.
TEST_F(ScannerTreeTest, ScansOnlyWhatChanged) {
    ASSERT_TRUE(m_library.writeTree(kFolders, kTracksPerFolder));
    AddedTracks added(m_library.scanner());

    ASSERT_TRUE(m_library.scanAndWait());
    QStringList firstAdded = added.take();
    EXPECT_EQ(kFolders * kTracksPerFolder, firstAdded.size());
    firstAdded.removeDuplicates();
    EXPECT_EQ(kFolders * kTracksPerFolder, firstAdded.size());
    EXPECT_EQ(kFolders * kTracksPerFolder, m_library.queryInt("SELECT COUNT(*) FROM library"));
    EXPECT_EQ(kFolders * kTracksPerFolder,
            m_library.queryInt("SELECT COUNT(DISTINCT location) FROM track_locations"));
    EXPECT_TRUE(locations(m_library, true).isEmpty());
    // Every folder and the root have a hash now.
    EXPECT_EQ(kFolders + 1, directoryHashes(m_library).size());

    const QMap<QString, int> hashesAfterFirst = directoryHashes(m_library);
    ASSERT_TRUE(m_library.scanAndWait());
    EXPECT_TRUE(added.take().isEmpty());
    EXPECT_EQ(hashesAfterFirst, directoryHashes(m_library));
    EXPECT_EQ(kFolders * kTracksPerFolder, m_library.queryInt("SELECT COUNT(*) FROM library"));

    struct Change {
        const char* name;
        int folder;
        std::function<bool(ScanLibrary&)> apply;
        QStringList expectedAdded;
        QStringList expectedMissing;
    };
    const ScanLibrary& lib = m_library;
    const Change changes[] = {
            {"rename", 7,
                    [](ScanLibrary& l) {
                        return QFile::rename(l.trackPath(7, 3), l.folderPath(7) + "/renamed.wav");
                    },
                    {lib.folderPath(7) + "/renamed.wav"}, {lib.trackPath(7, 3)}},
            {"add", 42,
                    [](ScanLibrary& l) {
                        return writeTinyWav(l.folderPath(42) + "/new.wav", 99999);
                    },
                    {lib.folderPath(42) + "/new.wav"}, {}},
            {"delete", 99,
                    [](ScanLibrary& l) { return QFile::remove(l.trackPath(99, 19)); }, {},
                    {lib.trackPath(99, 19)}},
            // A picture does not count for the folder's hash.
            {"cover image", 5,
                    [](ScanLibrary& l) {
                        QImage image(4, 4, QImage::Format_RGB32);
                        image.fill(Qt::red);
                        return image.save(l.folderPath(5) + "/cover.png");
                    },
                    {}, {}},
    };
    QStringList missingSoFar;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        const QMap<QString, int> hashesBefore = directoryHashes(m_library);
        ASSERT_TRUE(change.apply(m_library));
        ASSERT_TRUE(m_library.scanAndWait());

        EXPECT_EQ(change.expectedAdded, added.take());
        missingSoFar << change.expectedMissing;
        missingSoFar.sort();
        EXPECT_EQ(missingSoFar, locations(m_library, true));
        const QStringList expectedChanged = change.expectedAdded.isEmpty() &&
                        change.expectedMissing.isEmpty()
                ? QStringList()
                : QStringList{m_library.folderPath(change.folder)};
        EXPECT_EQ(expectedChanged, changedKeys(hashesBefore, directoryHashes(m_library)));
    }
}

// A cancel while files are being added keeps the tracks added so far; the
// scanner then starts again and the next scan adds the rest.
TEST_F(ScannerTreeTest, CancelKeepsAddedTracksAndScansAgain) {
    ASSERT_TRUE(m_library.writeTree(kFolders, kTracksPerFolder));
    LibraryScanner* pScanner = m_library.scanner();
    AddedTracks added(pScanner);
    added.setOnAdded([pScanner](int count) {
        if (count == 100) {
            // From the main thread, as the progress window cancels.
            QMetaObject::invokeMethod(
                    qApp, [pScanner] { pScanner->slotCancel(); }, Qt::QueuedConnection);
        }
    });
    ASSERT_TRUE(m_library.scanAndWait());
    added.setOnAdded(nullptr);
    const QStringList addedBeforeCancel = added.take();
    const int stored = m_library.queryInt("SELECT COUNT(*) FROM library");
    EXPECT_GE(addedBeforeCancel.size(), 100);
    EXPECT_LT(addedBeforeCancel.size(), kFolders * kTracksPerFolder);
    EXPECT_EQ(addedBeforeCancel.size(), stored);
    // Nothing was marked missing by the cut-short scan.
    EXPECT_TRUE(locations(m_library, true).isEmpty());

    ASSERT_TRUE(m_library.scanAndWait());
    const QStringList addedAfter = added.take();
    EXPECT_EQ(kFolders * kTracksPerFolder - stored, addedAfter.size());
    for (const QString& location : addedAfter) {
        EXPECT_FALSE(addedBeforeCancel.contains(location)) << qPrintable(location);
    }
    EXPECT_EQ(kFolders * kTracksPerFolder, m_library.queryInt("SELECT COUNT(*) FROM library"));
}

// The version number of the database file as the test's connection sees
// it: it changes with every commit of another connection that wrote.
int dataVersion(const ScanLibrary& library) {
    return library.queryInt("PRAGMA data_version");
}

// Scans of an unchanged tree and of a changed one both leave every
// location verified, and the one that finds a change commits it. A rescan
// right after a scan finishes its tasks quickly: it must still count every
// folder it found unchanged, or all their tracks would be marked missing.
TEST_F(ScannerTreeTest, RescansLeaveEveryLocationVerified) {
    ASSERT_TRUE(m_library.writeTree(10, 5));
    ASSERT_TRUE(m_library.scanAndWait());
    ASSERT_EQ(50, m_library.queryInt("SELECT COUNT(*) FROM library"));
    const int afterFirst = dataVersion(m_library);

    ASSERT_TRUE(m_library.scanAndWait());
    EXPECT_EQ(0, m_library.queryInt("SELECT COUNT(*) FROM track_locations "
                                    "WHERE needs_verification IS NOT 0 OR fs_deleted IS NOT 0"));

    ASSERT_TRUE(writeTinyWav(m_library.folderPath(3) + "/new.wav", 4242));
    ASSERT_TRUE(m_library.scanAndWait());
    EXPECT_NE(afterFirst, dataVersion(m_library));
    EXPECT_EQ(51, m_library.queryInt("SELECT COUNT(*) FROM track_locations "
                                     "WHERE needs_verification=0 AND fs_deleted=0"));
}

// Rescans of a tree where every folder that is left is unchanged still
// find what is gone around them: a removed folder, a removed file outside
// the watched folders, a track without cover, a folder reached twice.
TEST_F(ScannerTreeTest, UnchangedFoldersStillFindWhatIsGone) {
    ASSERT_TRUE(m_library.writeTree(4, 3));
    // A file outside the watched folders, added as a dropped file is.
    QTemporaryDir outside;
    const QString outsidePath = outside.filePath("dropped.wav");
    ASSERT_TRUE(writeTinyWav(outsidePath, 7));
    ASSERT_TRUE(m_library.collection().getTrackDAO().addSingleTrack(QFileInfo(outsidePath), true));
    // A loop and a second way into a folder.
    ASSERT_TRUE(QFile::link(m_library.musicRoot(), m_library.folderPath(0) + "/loop"));
    ASSERT_TRUE(QFile::link(m_library.folderPath(1), m_library.musicRoot() + "/again"));
    ASSERT_TRUE(m_library.scanAndWait());
    ASSERT_EQ(13, m_library.queryInt("SELECT COUNT(*) FROM library"));
    ASSERT_TRUE(locations(m_library, true).isEmpty());
    ASSERT_TRUE(m_library.scanAndWait());
    ASSERT_TRUE(locations(m_library, true).isEmpty());

    ASSERT_TRUE(QFile::remove(outsidePath));
    ASSERT_TRUE(m_library.scanAndWait());
    EXPECT_EQ(QStringList{outsidePath}, locations(m_library, true));

    ASSERT_TRUE(QDir(m_library.folderPath(3)).removeRecursively());
    ASSERT_TRUE(m_library.scanAndWait());
    QStringList missing{outsidePath};
    for (int track = 0; track < 3; ++track) {
        missing << m_library.trackPath(3, track);
    }
    missing.sort();
    EXPECT_EQ(missing, locations(m_library, true));
    EXPECT_FALSE(directoryHashes(m_library).contains(m_library.folderPath(3)));

    QSqlQuery query(m_library.database());
    ASSERT_TRUE(query.exec("UPDATE library SET coverart_source=0"));
    query.finish();
    ASSERT_TRUE(m_library.scanAndWait());
    EXPECT_EQ(0, m_library.queryInt("SELECT COUNT(*) FROM library INNER JOIN track_locations "
                                    "ON library.location=track_locations.id WHERE "
                                    "fs_deleted=0 AND coverart_source=0"));
    EXPECT_EQ(13, m_library.queryInt("SELECT COUNT(*) FROM library"));
}

// A scan cancelled while adding leaves what it did not verify marked as
// such: the locations it found at its start and the folders it did not
// hash. The next complete scan verifies them without losing any.
TEST_F(ScannerTreeTest, CancelledScanLeavesTheRestMarkedForVerification) {
    ASSERT_TRUE(m_library.writeTree(10, 5));
    ASSERT_TRUE(m_library.scanAndWait());
    const int lastIdBefore = m_library.queryInt("SELECT MAX(id) FROM track_locations");
    ASSERT_EQ(50, m_library.queryInt("SELECT COUNT(*) FROM track_locations"));

    // Ten unchanged folders and 40 new ones of 20 files each.
    for (int folder = 10; folder < 50; ++folder) {
        ASSERT_TRUE(QDir().mkpath(m_library.folderPath(folder)));
        for (int track = 0; track < 20; ++track) {
            ASSERT_TRUE(writeTinyWav(m_library.trackPath(folder, track), track));
        }
    }
    LibraryScanner* pScanner = m_library.scanner();
    AddedTracks added(pScanner);
    added.setOnAdded([pScanner](int count) {
        if (count == 50) {
            QMetaObject::invokeMethod(
                    qApp, [pScanner] { pScanner->slotCancel(); }, Qt::QueuedConnection);
        }
    });
    ASSERT_TRUE(m_library.scanAndWait());
    added.setOnAdded(nullptr);
    const int addedCount = added.take().size();
    ASSERT_GE(addedCount, 50);
    ASSERT_LT(addedCount, 800);

    // Each query is finished at once: an open read would keep the next
    // scan's commit out.
    const auto countAround = [this, lastIdBefore](const char* statement) {
        QSqlQuery query(m_library.database());
        query.prepare(statement);
        query.bindValue(":id", lastIdBefore);
        return query.exec() && query.next() ? query.value(0).toInt() : -1;
    };
    EXPECT_EQ(0, countAround("SELECT COUNT(*) FROM track_locations WHERE id <= :id AND "
                             "needs_verification IS NOT 1"))
            << "old locations left unmarked";
    EXPECT_EQ(0, countAround("SELECT COUNT(*) FROM track_locations WHERE id > :id AND "
                             "needs_verification IS NOT 0"))
            << "added locations marked";
    const QMap<QString, int> marks = directoryMarks(m_library);
    for (int folder = 0; folder < 10; ++folder) {
        EXPECT_EQ(1, marks.value(m_library.folderPath(folder), -1)) << folder;
    }
    EXPECT_TRUE(locations(m_library, true).isEmpty());

    ASSERT_TRUE(m_library.scanAndWait());
    EXPECT_EQ(800 - addedCount, added.take().size());
    EXPECT_EQ(850, m_library.queryInt("SELECT COUNT(*) FROM library"));
    EXPECT_TRUE(locations(m_library, true).isEmpty());
    EXPECT_EQ(0, m_library.queryInt(
                         "SELECT COUNT(*) FROM track_locations WHERE needs_verification<>0"));
    EXPECT_EQ(0, m_library.queryInt(
                         "SELECT COUNT(*) FROM LibraryHashes WHERE needs_verification<>0"));
}

// Cancels and shut-downs at any moment: none of them blocks, and after a
// cancel the scanner scans again.
TEST(ScannerLifecycleTest, CancelAndDestroyNeverBlock) {
    enum class Action { Cancel, Destroy };
    struct Case {
        const char* name;
        Action action;
        // Added tracks after which the action happens; -1: before any scan.
        int afterAdded;
    };
    const Case cases[] = {
            {"cancel before any scan", Action::Cancel, -1},
            {"cancel during the scan", Action::Cancel, 1},
            {"destroy before any scan", Action::Destroy, -1},
            {"destroy during the scan", Action::Destroy, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScanLibrary library;
        ASSERT_TRUE(library.writeTree(10, 20));
        LibraryScanner* pScanner = library.scanner();
        std::atomic<int> addedCount(0);
        QObject::connect(pScanner, &LibraryScanner::trackAdded,
                [&addedCount](TrackPointer) { ++addedCount; });
        if (c.afterAdded >= 0) {
            pScanner->scan();
            QElapsedTimer waited;
            waited.start();
            while (addedCount < c.afterAdded && waited.elapsed() < 30000) {
                QThread::msleep(1);
            }
            ASSERT_GE(addedCount.load(), c.afterAdded);
        }

        QElapsedTimer timer;
        timer.start();
        if (c.action == Action::Cancel) {
            // From the main thread, as the progress window cancels.
            pScanner->slotCancel();
            if (c.afterAdded < 0) {
                // A cancel with no scan under way gives the permit back
                // too: the next scan starts and ends.
                QThread::msleep(50);
            }
            // A scan cut short by the cancel, then a complete one; a start
            // refused here would time out.
            if (c.afterAdded >= 0) {
                QEventLoop loop;
                QObject::connect(pScanner, &LibraryScanner::scanFinished, &loop, &QEventLoop::quit,
                        Qt::QueuedConnection);
                QTimer::singleShot(30000, &loop, &QEventLoop::quit);
                loop.exec();
            }
            EXPECT_TRUE(library.scanAndWait(30000));
            EXPECT_EQ(200, library.queryInt("SELECT COUNT(*) FROM library"));
        } else {
            library.destroyScanner();
            EXPECT_LT(timer.elapsed(), 10000);
            // What was added before the shut-down is kept.
            EXPECT_GE(library.queryInt("SELECT COUNT(*) FROM library"), c.afterAdded < 0 ? 0 : 1);
            // A new scanner on the same library finishes the job.
            library.createScanner();
            EXPECT_TRUE(library.scanAndWait(30000));
            EXPECT_EQ(200, library.queryInt("SELECT COUNT(*) FROM library"));
        }
    }
}

} // namespace
