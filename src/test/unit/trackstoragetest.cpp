/*
 * Runs the track storage against a test database: tracks are added in batches, then moved, hidden,
 * purged, saved or verified, and the tables are read back with plain SQL. Failures are made inside
 * SQLite, by triggers that abort a statement or an authorizer that denies inserts to one table, so
 * the storage meets ordinary failed queries. Many tests share one rule: dirty flags, ids and
 * waveform states in memory follow the commit, not a statement that is rolled back later. A
 * trigger or authorizer has to be removed before the step that expects success.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <atomic>

#include <sqlite3.h>

#include "library/dao/libraryhashdao.h"
#include "library/dao/trackdao.h"
#include "library/trackcollection.h"
#include "test/librarytest.h"
#include "test/unit/messagecapture.h"
#include "track/coverartutils.h"
#include "track/cue.h"
#include "track/globaltrackcache.h"
#include "track/track.h"
#include "util/db/sqltransaction.h"
#include "waveform/waveform.h"

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

namespace {

class TrackStorageTest : public LibraryTest {
  protected:
    TrackDAO& trackDao() {
        return collection()->getTrackDAO();
    }

    // Adds uncached tracks for the paths in one batch; their ids in order.
    QList<TrackId> addTracks(const QStringList& paths, double duration = 100.0) {
        QList<TrackId> trackIds;
        trackDao().addTracksPrepare();
        for (const QString& path : paths) {
            TrackPointer pTrack = Track::createUncached(QFileInfo(path));
            pTrack->setDuration(duration);
            // An invalid id of a refused track is appended too, so the result keeps one entry per
            // path and can be indexed like the paths. The flag is false so that a hidden row stays
            // hidden.
            trackIds.append(trackDao().addTracksAddTrack(pTrack, false));
        }
        // Passing false commits the batch, true rolls it back. This is an EXPECT because an ASSERT
        // cannot be used in a function that returns a value.
        EXPECT_TRUE(trackDao().addTracksFinish(false));
        return trackIds;
    }

    // Runs any statement, also updates and trigger definitions, and returns the first column of
    // the first row. Without a row, as after an UPDATE, the result is a null QVariant. A failing
    // statement is recorded as a test failure but does not end the test.
    QVariant value(const QString& statement) const {
        QSqlQuery query(dbConnection());
        EXPECT_TRUE(query.exec(statement)) << qPrintable(statement);
        return query.next() ? query.value(0) : QVariant();
    }
};

// "_" and "%" are LIKE wildcards and the connection's LIKE folds case: none
// of that may make a folder reach into another one.
TEST_F(TrackStorageTest, FolderMatchingIsAnExactPrefix) {
    struct Case {
        const char* folder;
        const char* neighbour;
    };
    // Each neighbour would match a careless comparison: "_" matches the 1 and "%" the x, folding
    // joins Music with music and ö with o, and "/m/x2" begins with "/m/x" unless the separator is
    // compared as well.
    const Case cases[] = {
            {"/m/a_b", "/m/a1b"},
            {"/m/100%", "/m/100x"},
            {"/m/Music", "/m/music"},
            {"/m/Björk", "/m/Bjork"},
            {"/m/x", "/m/x2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const QString folder = QString::fromUtf8(c.folder);
        const QString neighbour = QString::fromUtf8(c.neighbour);
        // Two tracks belong to the folder, one of them in a subfolder, so matching has to reach
        // downwards but not sideways.
        const QList<TrackId> ids = addTracks(
                {folder + "/a.mp3", folder + "/sub/b.mp3", neighbour + "/c.mp3"});
        ASSERT_EQ(3, ids.size());

        EXPECT_THAT(trackDao().getTrackIds(QDir(folder)), UnorderedElementsAre(ids[0], ids[1]));

        trackDao().markTracksAsTarvoDeleted(folder);
        EXPECT_EQ(0, value(QString("SELECT tarvo_deleted FROM library WHERE id=%1")
                                   .arg(ids[2].toString()))
                             .toInt());
        EXPECT_EQ(2, value("SELECT COUNT(*) FROM library WHERE tarvo_deleted=1").toInt());

        ASSERT_TRUE(collection()->purgeTracksInDirectory(folder));
        EXPECT_EQ(QSet<QString>({neighbour + "/c.mp3"}), trackDao().getTrackLocations());
        // Removes the neighbour's track as well, so that the next case starts with an empty
        // library and its count of hidden rows is again exactly 2.
        ASSERT_TRUE(collection()->purgeTracks({ids[2]}));
        EXPECT_TRUE(trackDao().getTrackLocations().isEmpty());
    }
}

TEST_F(TrackStorageTest, MovedTrackWithAQuoteInItsName) {
    const QString oldFile = "/old/Don't Stop.mp3";
    const QString newFile = "/new/Don't Stop.mp3";
    const QList<TrackId> ids = addTracks({oldFile, newFile});
    QSqlQuery query(dbConnection());
    // Marks the old file as missing, which makes its track a candidate for a move. The path is
    // bound as a value because its quote would end an SQL string literal.
    query.prepare("UPDATE track_locations SET fs_deleted=1 WHERE location=:location");
    query.bindValue(":location", oldFile);
    ASSERT_TRUE(query.exec());

    QSet<TrackId> movedOld;
    QSet<TrackId> movedNew;
    std::atomic<bool> cancel(false);
    // The second path names no stored track. Its quote and SQL text must be taken as plain data,
    // or the library table would not be there for the count below.
    ASSERT_TRUE(trackDao().detectMovedTracks(&movedOld, &movedNew,
            {newFile, "x'); DROP TABLE library; --"}, &cancel));
    EXPECT_EQ(QSet<TrackId>({ids[0]}), movedOld);
    EXPECT_EQ(QSet<TrackId>({ids[1]}), movedNew);
    // The old id survives and takes over the new location, while the row just added for the new
    // file disappears. Whatever refers to the old id therefore stays valid.
    EXPECT_EQ(newFile, trackDao().getTrackLocation(ids[0]));
    EXPECT_EQ(1, value("SELECT COUNT(*) FROM library").toInt());
}

// The missing track's exact duration is compared, one second either way.
TEST_F(TrackStorageTest, MovedTrackDurationToleranceIsSymmetric) {
    struct Case {
        double missing;
        double found;
        bool moved;
    };
    // Exact differences decide: 100.4 to 101.3 is 0.9 and counts as moved, 100.4 to 99.2 is 1.2
    // and does not. Cutting the missing duration to 100 would reverse both, with 1.3 and 0.8.
    // Rounding 100.6 to 101 would do the same to the second and fourth case.
    const Case cases[] = {
            {100.4, 101.3, true},
            {100.6, 99.8, true},
            {100.4, 99.2, false},
            {100.6, 101.7, false},
            {100.5, 100.5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 -> %2").arg(c.missing).arg(c.found).toStdString());
        // The cases reuse the same two paths, so the rows of the previous case have to go first or
        // the new ones would be duplicates.
        value("DELETE FROM library");
        value("DELETE FROM track_locations");
        const QList<TrackId> oldIds = addTracks({"/old/a.mp3"}, c.missing);
        const QList<TrackId> newIds = addTracks({"/new/a.mp3"}, c.found);
        value("UPDATE track_locations SET fs_deleted=1 WHERE location='/old/a.mp3'");
        QSet<TrackId> movedOld;
        QSet<TrackId> movedNew;
        std::atomic<bool> cancel(false);
        ASSERT_TRUE(trackDao().detectMovedTracks(&movedOld, &movedNew, {"/new/a.mp3"}, &cancel));
        EXPECT_EQ(c.moved, movedOld.contains(oldIds[0]));
        EXPECT_EQ(c.moved, movedNew.contains(newIds[0]));
    }
}

TEST_F(TrackStorageTest, MovedTrackDetectionStopsWhenCancelled) {
    const QList<TrackId> ids = addTracks({"/old/a.mp3", "/new/a.mp3"});
    // In this fresh database id 1 is the location added first, "/old/a.mp3". The result is null
    // because an UPDATE returns no row.
    ASSERT_TRUE(value("UPDATE track_locations SET fs_deleted=1 WHERE id=1").isNull());
    QSet<TrackId> movedOld;
    QSet<TrackId> movedNew;
    std::atomic<bool> cancel(true);
    EXPECT_FALSE(trackDao().detectMovedTracks(&movedOld, &movedNew, {"/new/a.mp3"}, &cancel));
    // With no new files there is nothing to compare, so the call succeeds although the flag is
    // still set. Being cancelled is reported only when work was left undone.
    EXPECT_TRUE(trackDao().detectMovedTracks(&movedOld, &movedNew, {}, &cancel));
    EXPECT_TRUE(movedOld.isEmpty());
    EXPECT_EQ(2, value("SELECT COUNT(*) FROM library").toInt());
}

TEST_F(TrackStorageTest, ResolveKeepsTheInputOrder) {
    const QList<TrackId> ids = addTracks({"/m/a.mp3", "/m/b.mp3"});
    // Four files go in and three ids come out: the unknown file is left out without a gap, and
    // b.mp3, listed twice, gives its id twice.
    const QList<TrackId> resolved = trackDao().resolveTrackIds(
            {QFileInfo("/m/b.mp3"), QFileInfo("/m/it's.mp3"), QFileInfo("/m/a.mp3"),
                    QFileInfo("/m/b.mp3")},
            TrackDAO::ResolveTrackIdFlag::ResolveOnly);
    EXPECT_THAT(resolved, ElementsAre(ids[1], ids[0], ids[1]));
}

TEST_F(TrackStorageTest, FailedSaveKeepsTheTrackDirty) {
    const QList<TrackId> ids = addTracks({"/m/a.mp3"});
    TrackPointer pTrack = trackDao().getTrack(ids[0]);
    ASSERT_TRUE(pTrack);
    pTrack->setArtist("Changed");
    ASSERT_TRUE(pTrack->isDirty());

    // The row refuses every update.
    value("CREATE TRIGGER no_updates BEFORE UPDATE ON library "
          "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // Starts listening after the edit, so any signal it counts comes from the saves below. The
    // refused save must not announce the track as clean.
    QSignalSpy clean(&trackDao(), &TrackDAO::trackClean);
    trackDao().saveTrack(pTrack.get());
    EXPECT_TRUE(pTrack->isDirty());
    EXPECT_EQ(0, clean.count());

    value("DROP TRIGGER no_updates");
    // Nothing was edited in between: the track is still dirty from the failed attempt, and that is
    // what lets this save write the artist.
    trackDao().saveTrack(pTrack.get());
    EXPECT_FALSE(pTrack->isDirty());
    EXPECT_EQ("Changed", value("SELECT artist FROM library").toString());
}

// A save that is rolled back after the new cue and the waveforms were
// written must leave them unsaved, so that the retry writes them.
TEST_F(TrackStorageTest, RolledBackSaveKeepsCuesAndWaveformsUnsaved) {
    auto makeWaveform = [] {
        WaveformPointer pWaveform(new Waveform(44100, 88200, 441, -1));
        pWaveform->setCompletion(pWaveform->getDataSize());
        return pWaveform;
    };
    const QList<TrackId> ids = addTracks({"/m/a.mp3"});
    TrackPointer pTrack = trackDao().getTrack(ids[0]);
    ASSERT_TRUE(pTrack);
    // A cue that never got a label is stored with the empty one.
    const CuePointer pOldCue = pTrack->createAndAddCue();
    pOldCue->setPosition(100.0);
    // Gives the old cue a row of its own. Without it the later removal would delete nothing and
    // the trigger, which fires per deleted row, would never abort the save.
    trackDao().saveTrack(pTrack.get());
    ASSERT_FALSE(pTrack->isDirty());
    EXPECT_EQ("", value("SELECT label FROM cues").toString());

    pTrack->removeCue(pOldCue);
    const CuePointer pNewCue = pTrack->createAndAddCue();
    pNewCue->setPosition(200.0);
    const WaveformPointer pWaveform = makeWaveform();
    const WaveformPointer pSummary = makeWaveform();
    pTrack->setWaveform(pWaveform);
    pTrack->setWaveformSummary(pSummary);
    ASSERT_EQ(Waveform::StoreState::StorePending, pWaveform->getStoreState());

    // The removal of the old cue, the last step before the commit, fails.
    value("CREATE TRIGGER keep_cues BEFORE DELETE ON cues "
          "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    trackDao().saveTrack(pTrack.get());
    EXPECT_TRUE(pTrack->isDirty());
    // The new cue was inserted before the failure, but its row went with the rollback. Keeping
    // that id would make the retry update a row that does not exist, so the cue still has -1 and
    // is dirty.
    EXPECT_EQ(-1, pNewCue->getId());
    EXPECT_TRUE(pNewCue->isDirty());
    EXPECT_EQ(Waveform::StoreState::StorePending, pWaveform->getStoreState());
    EXPECT_EQ(Waveform::StoreState::StorePending, pSummary->getStoreState());
    // The analysis rows were undone too, which is why both waveforms must still be pending: marked
    // as stored, they would be skipped by the retry.
    EXPECT_EQ(0, value("SELECT COUNT(*) FROM track_analysis").toInt());

    value("DROP TRIGGER keep_cues");
    trackDao().saveTrack(pTrack.get());
    EXPECT_FALSE(pTrack->isDirty());
    EXPECT_EQ(1, value("SELECT COUNT(*) FROM cues").toInt());
    EXPECT_EQ(200.0, value("SELECT position FROM cues").toDouble());
    EXPECT_EQ(Waveform::StoreState::Stored, pWaveform->getStoreState());
    // One row for the waveform and one for its summary.
    EXPECT_EQ(2, value("SELECT COUNT(*) FROM track_analysis").toInt());
}

// A track saved while an add batch is open (an eviction during the batch)
// belongs to the batch: it must not commit the batch half-way.
TEST_F(TrackStorageTest, SaveDuringAnAddBatchLeavesTheBatchOpen) {
    const QList<TrackId> ids = addTracks({"/m/a.mp3"});
    TrackPointer pTrack = trackDao().getTrack(ids[0]);
    ASSERT_TRUE(pTrack);
    pTrack->setTitle("Changed");

    trackDao().addTracksPrepare();
    trackDao().addTracksAddTrack(Track::createUncached(QFileInfo("/m/b.mp3")), false);
    trackDao().saveTrack(pTrack.get());
    EXPECT_FALSE(pTrack->isDirty());
    trackDao().addTracksAddTrack(Track::createUncached(QFileInfo("/m/c.mp3")), false);
    trackDao().addTracksFinish(true);
    // The rollback takes b.mp3 and c.mp3 together. Had the save in the middle committed, b.mp3
    // would have stayed; a.mp3 remains because it was added in an earlier batch.
    EXPECT_EQ(QSet<QString>({"/m/a.mp3"}), trackDao().getTrackLocations());

    pTrack->setTitle("Changed again");
    trackDao().addTracksPrepare();
    trackDao().addTracksAddTrack(Track::createUncached(QFileInfo("/m/b.mp3")), false);
    trackDao().saveTrack(pTrack.get());
    EXPECT_TRUE(trackDao().addTracksFinish(false));
    // The opposite ending: the batch commits, and the new track and the title saved inside it both
    // arrive.
    EXPECT_EQ(QSet<QString>({"/m/a.mp3", "/m/b.mp3"}), trackDao().getTrackLocations());
    EXPECT_EQ("Changed again",
            value(QString("SELECT title FROM library WHERE id=%1").arg(ids[0].toString()))
                    .toString());
}

TEST_F(TrackStorageTest, PurgedRowIsNoSave) {
    const QList<TrackId> ids = addTracks({"/m/a.mp3"});
    TrackPointer pTrack = trackDao().getTrack(ids[0]);
    ASSERT_TRUE(pTrack);
    pTrack->setTitle("Changed");
    value("DELETE FROM library");
    // An UPDATE that matches no row is no error in SQL, so success of the query is not enough. The
    // save has to see that no row changed and leave the track dirty.
    trackDao().saveTrack(pTrack.get());
    EXPECT_TRUE(pTrack->isDirty());
}

TEST_F(TrackStorageTest, StoredValuesComeBack) {
    const QList<TrackId> ids = addTracks({"/m/a.mp3"});
    {
        // The inner scope drops the last reference held here, so that the values below are read
        // from the database and not from this object.
        TrackPointer pTrack = trackDao().getTrack(ids[0]);
        ASSERT_TRUE(pTrack);
        pTrack->setArtist("Artist");
        pTrack->setTitle("Title");
        pTrack->setComposer("Composer");
        pTrack->setRating(4);
        pTrack->setDuration(123.25);
        trackDao().saveTrack(pTrack.get());
        EXPECT_FALSE(pTrack->isDirty());
    }
    // The cache has evicted and saved the track; read it again.
    TrackPointer pTrack = trackDao().getTrackFromDB(ids[0]);
    ASSERT_TRUE(pTrack);
    EXPECT_EQ("Artist", pTrack->getArtist());
    EXPECT_EQ("Title", pTrack->getTitle());
    EXPECT_EQ("Composer", pTrack->getComposer());
    EXPECT_EQ(4, pTrack->getRating());
    // Asks for the unrounded value; a rounded duration would hide a loss of the .25 in storage.
    EXPECT_DOUBLE_EQ(123.25, pTrack->getDuration(Track::DurationRounding::NONE));
}

TEST_F(TrackStorageTest, CoverDetectionForStoredTracks) {
    const QDir folder(testDataDir().absoluteFilePath("covers"));
    ASSERT_TRUE(folder.mkpath("."));
    const QDir emptyFolder(testDataDir().absoluteFilePath("nocovers"));
    ASSERT_TRUE(emptyFolder.mkpath("."));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(folder.absoluteFilePath("folder.jpg")));
    // Files that exist but hold no embedded image.
    for (const QString& path : {folder.absoluteFilePath("a.mp3"),
                 emptyFolder.absoluteFilePath("b.mp3")}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QList<TrackId> ids = addTracks({folder.absoluteFilePath("a.mp3"),
            emptyFolder.absoluteFilePath("b.mp3"), folder.absoluteFilePath("missing.mp3")});

    QSet<TrackId> changed;
    // Starts out cancelled: no track is looked at, so there is neither a progress signal nor a
    // changed id.
    std::atomic<bool> cancel(true);
    QSignalSpy progress(&trackDao(), &TrackDAO::progressCoverArt);
    trackDao().detectCoverArtForTracksWithoutCover(&cancel, &changed);
    EXPECT_EQ(0, progress.count());
    EXPECT_TRUE(changed.isEmpty());

    cancel = false;
    trackDao().detectCoverArtForTracksWithoutCover(&cancel, &changed);
    // Progress is reported once per track, also for the missing file. That file's id is not among
    // the changed ones, since nothing could be learned about it.
    EXPECT_EQ(3, progress.count());
    EXPECT_EQ(QSet<TrackId>({ids[0], ids[1]}), changed);
    // Joins source, type and location into one string. IFNULL is needed because "||" with a NULL
    // operand gives NULL for the whole expression.
    auto cover = [this](TrackId id) {
        return value(QString("SELECT coverart_source || ',' || coverart_type || ',' || "
                             "IFNULL(coverart_location, '') FROM library WHERE id=%1")
                             .arg(id.toString()))
                .toString();
    };
    // With an image in the folder the type is 2 and the file name is kept. Without one the type is
    // 0 but the source still becomes 1, which records that the track was examined. The missing
    // file's row stays at 0,0.
    EXPECT_EQ("1,2,folder.jpg", cover(ids[0]));
    EXPECT_EQ("1,0,", cover(ids[1]));
    EXPECT_EQ("0,0,", cover(ids[2]));

    // Rows with a guessed cover are not looked at again.
    changed.clear();
    trackDao().detectCoverArtForTracksWithoutCover(&cancel, &changed);
    EXPECT_EQ(QSet<TrackId>(), changed);
}

// An image inside the file wins over the image files of its folder.
TEST_F(TrackStorageTest, EmbeddedCoverWinsOverTheFolderImage) {
    const QDir folder(testDataDir().absoluteFilePath("embedded"));
    ASSERT_TRUE(folder.mkpath("."));
    QImage folderImage(8, 8, QImage::Format_RGB32);
    folderImage.fill(Qt::blue);
    ASSERT_TRUE(folderImage.save(folder.absoluteFilePath("cover.jpg")));
    const QString trackPath = folder.absoluteFilePath("cover-test-png.mp3");
    // QFile::copy does not overwrite, so a copy left from before would make it fail.
    QFile::remove(trackPath);
    ASSERT_TRUE(QFile::copy(
            QDir::current().absoluteFilePath("src/test/id3-test-data/cover-test-png.mp3"),
            trackPath));
    // The expected hash is calculated from the image inside the file. If none could be read, the
    // comparison below would prove nothing, hence the ASSERT.
    const QImage embedded = CoverArtUtils::extractEmbeddedCover(QFileInfo(trackPath));
    ASSERT_FALSE(embedded.isNull());
    const QList<TrackId> ids = addTracks({trackPath});

    QSet<TrackId> changed;
    std::atomic<bool> cancel(false);
    trackDao().detectCoverArtForTracksWithoutCover(&cancel, &changed);
    EXPECT_EQ(QSet<TrackId>({ids[0]}), changed);
    // The location between the two commas is empty because the image lies in the track file
    // itself, and the type is 1 where a folder image gives 2.
    EXPECT_EQ(QString("1,1,,%1").arg(CoverArtUtils::calculateHash(embedded)),
            value(QString("SELECT coverart_source || ',' || coverart_type || ',' || "
                          "IFNULL(coverart_location, '') || ',' || coverart_hash "
                          "FROM library WHERE id=%1")
                          .arg(ids[0].toString()))
                    .toString());
}

TEST_F(TrackStorageTest, VerifyingTheRemainingLocations) {
    QFile existing(testDataDir().absoluteFilePath("here.mp3"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    const QString existingPath = QFileInfo(existing).absoluteFilePath();
    addTracks({"/music/a.mp3", "/music2/b.mp3", existingPath});
    // Marks the stored locations as unconfirmed, as at the start of a scan; the verification below
    // works on those that still carry the mark.
    trackDao().invalidateTrackLocationsInLibrary();

    std::atomic<bool> cancel(false);
    ASSERT_TRUE(trackDao().verifyRemainingTracks({"/music"}, &cancel));
    // Returns whether the location counts as missing and also expects its verification mark to be
    // gone, so a location that was skipped fails here.
    auto fsDeleted = [this](const QString& location) {
        QSqlQuery query(dbConnection());
        query.prepare("SELECT fs_deleted, needs_verification FROM track_locations "
                      "WHERE location=:location");
        query.bindValue(":location", location);
        EXPECT_TRUE(query.exec() && query.next());
        EXPECT_EQ(0, query.value(1).toInt());
        return query.value(0).toInt();
    };
    // Below a scanned root and not confirmed: missing without a disk check.
    EXPECT_EQ(1, fsDeleted("/music/a.mp3"));
    // "/music2" is not below "/music": it is looked up on disk.
    EXPECT_EQ(1, fsDeleted("/music2/b.mp3"));
    // Outside the scanned root as well, but the file exists on disk, so it is confirmed instead of
    // being marked as missing.
    EXPECT_EQ(0, fsDeleted(existingPath));

    // The first run cleared the marks. Without setting them again there would be nothing to verify
    // and the cancelled run would have nothing to stop.
    trackDao().invalidateTrackLocationsInLibrary();
    cancel = true;
    QSignalSpy progress(&trackDao(), &TrackDAO::progressVerifyTracksOutside);
    EXPECT_FALSE(trackDao().verifyRemainingTracks({}, &cancel));
    // Three locations were waiting but one report came: the flag is noticed after the first of
    // them.
    EXPECT_EQ(1, progress.count());
}

TEST_F(TrackStorageTest, UnverifiedTracksAndFinish) {
    const QList<TrackId> ids = addTracks({"/music/a/x.mp3", "/music/b/y.mp3"});
    trackDao().invalidateTrackLocationsInLibrary();
    trackDao().markTrackLocationsAsVerified({"/music/a/x.mp3"});
    QSignalSpy removed(&trackDao(), &TrackDAO::tracksRemoved);
    trackDao().markUnverifiedTracksAsDeleted();
    ASSERT_EQ(1, removed.count());
    // Only the track that was not confirmed is announced as removed; the verified one must not
    // appear in the signal.
    EXPECT_EQ(QSet<TrackId>({ids[1]}), removed.at(0).at(0).value<QSet<TrackId>>());
    EXPECT_EQ(1, value("SELECT COUNT(*) FROM track_locations WHERE fs_deleted=1").toInt());

    // Undoes the marking above, so that a missing track found after finish can only be the work of
    // finish itself.
    value("UPDATE track_locations SET fs_deleted=0");
    value("UPDATE library SET played=1");
    LibraryHashDAO& hashes = collection()->getLibraryHashDAO();
    hashes.saveDirectoryHash("/music/a", 1);
    hashes.saveDirectoryHash("/music/b", 2);
    hashes.invalidateAllDirectories();
    // Confirms folder a with its unchanged hash. Folder b stays unconfirmed and is therefore the
    // one marked as deleted in the next step.
    hashes.updateDirectoryHash("/music/a", 1, 0);
    hashes.markUnverifiedDirectoriesAsDeleted();
    // Does three things seen below: it clears the played flags, forgets the deleted directories
    // and marks the tracks in them as missing. The tracks have to be marked while the directory
    // rows still name those folders.
    trackDao().finish();
    EXPECT_EQ(0, value("SELECT COUNT(*) FROM library WHERE played>0").toInt());
    EXPECT_EQ(QStringList(), hashes.getDeletedDirectories());
    EXPECT_EQ("/music/b/y.mp3",
            value("SELECT location FROM track_locations WHERE fs_deleted=1").toString());
    // The collection's own disconnect finishes again: harmless.
    trackDao().initialize(dbConnection());
}

TEST_F(TrackStorageTest, AddingFilesOfTheTestData) {
    const QFileInfo file(QDir::current().absoluteFilePath("src/test/id3-test-data/artist.mp3"));
    ASSERT_TRUE(file.exists());
    QSignalSpy added(&trackDao(), &TrackDAO::tracksAdded);
    trackDao().addTracksPrepare();
    const TrackPointer pFirst = trackDao().addTracksAddFile(file, false);
    // Adding the same file again within the batch finds the first row, so it yields the same id
    // and the announcement after the commit holds that id once.
    const TrackPointer pSecond = trackDao().addTracksAddFile(file, false);
    // Not a sound file: nothing is touched.
    EXPECT_FALSE(trackDao().addTracksAddFile(
            QFileInfo(QDir::current().absoluteFilePath("src/test/id3-test-data/cover_test.jpg")),
            false));
    ASSERT_TRUE(trackDao().addTracksFinish(false));
    ASSERT_TRUE(pFirst);
    ASSERT_TRUE(pSecond);
    EXPECT_EQ(pFirst->getId(), pSecond->getId());
    EXPECT_FALSE(pFirst->isDirty());
    ASSERT_EQ(1, added.count());
    EXPECT_EQ(QSet<TrackId>({pFirst->getId()}), added.at(0).at(0).value<QSet<TrackId>>());
    // The artist comes from the tags of the file, which were read while it was added.
    EXPECT_EQ("Test Artist", value("SELECT artist FROM library").toString());

    bool alreadyInLibrary = false;
    EXPECT_EQ(pFirst, trackDao().getOrAddTrack(file.absoluteFilePath(), false, &alreadyInLibrary));
    EXPECT_TRUE(alreadyInLibrary);

    // A hidden row is revived only on request.
    ASSERT_TRUE(trackDao().hideTracks({pFirst->getId()}));
    trackDao().addTracksPrepare();
    // The flag decides about a hidden row: with false its id is returned but it stays hidden, with
    // true it is shown again.
    EXPECT_EQ(pFirst->getId(), trackDao().addTracksAddTrack(pFirst, false));
    EXPECT_EQ(1, value("SELECT tarvo_deleted FROM library").toInt());
    EXPECT_EQ(pFirst->getId(), trackDao().addTracksAddTrack(pFirst, true));
    EXPECT_EQ(0, value("SELECT tarvo_deleted FROM library").toInt());
    // A rolled-back batch announces nothing.
    trackDao().addTracksFinish(true);
    EXPECT_EQ(QSet<TrackId>(), added.last().at(0).value<QSet<TrackId>>());
    // The row was hidden before the batch began, so the rollback undoes the revival and the row is
    // hidden again.
    EXPECT_EQ(1, value("SELECT tarvo_deleted FROM library").toInt());
}

// The ids of a rolled-back batch are handed out again: a cached track must
// not keep one, or saving it would overwrite the row of another track.
TEST_F(TrackStorageTest, RolledBackBatchTakesTheIdsBack) {
    const QFileInfo file(QDir::current().absoluteFilePath("src/test/id3-test-data/artist.mp3"));
    trackDao().addTracksPrepare();
    const TrackPointer pTrack = trackDao().addTracksAddFile(file, false);
    ASSERT_TRUE(pTrack);
    const TrackId rolledBackId = pTrack->getId();
    ASSERT_TRUE(rolledBackId.isValid());
    trackDao().addTracksFinish(true);
    // The id was valid while the batch was open; the rollback has to take it back from the track
    // object, which is still alive here.
    EXPECT_FALSE(pTrack->getId().isValid());

    const QList<TrackId> ids = addTracks({"/m/other.mp3"});
    // Shows that the danger is real: the next track added gets the very id that the first one had
    // before the rollback.
    EXPECT_EQ(rolledBackId, ids.value(0));
    pTrack->setTitle("Rolled back");
    trackDao().saveTrack(pTrack.get());
    // Without a valid id the save has no row to write to, so the other track keeps its title.
    EXPECT_EQ(0, value("SELECT COUNT(*) FROM library WHERE title='Rolled back'").toInt());
}

// A purge that is rolled back leaves the cached tracks their ids; only a
// committed one takes them.
TEST_F(TrackStorageTest, PurgedIdsLeaveTheCacheOnlyWithTheCommit) {
    const QList<TrackId> ids = addTracks({"/m/a.mp3", "/m/b.mp3"});
    const TrackPointer pA = trackDao().getTrack(ids[0]);
    const TrackPointer pB = trackDao().getTrack(ids[1]);
    ASSERT_TRUE(pA && pB);
    ASSERT_TRUE(collection()->purgeTracks({ids[1]}));
    EXPECT_FALSE(pB->getId().isValid());

    {
        // The transaction is left without a commit, so its destructor rolls the purge back. The
        // purge itself succeeds, which means the ids must not be taken away at that point.
        SqlTransaction transaction(dbConnection());
        ASSERT_TRUE(transaction.isActive());
        ASSERT_TRUE(trackDao().purgeTracks({ids[0]}));
    }
    EXPECT_EQ(ids[0], pA->getId());

    // The crate step after the track storage's part fails: all is rolled back.
    value("DROP TABLE crate_tracks");
    EXPECT_FALSE(collection()->purgeTracks({ids[0]}));
    EXPECT_EQ(ids[0], pA->getId());
    EXPECT_EQ(1, value("SELECT COUNT(*) FROM library").toInt());
    pA->setTitle("Still stored");
    trackDao().saveTrack(pA.get());
    // The kept id still leads to the stored row, so an ordinary save succeeds after both failed
    // purges.
    EXPECT_FALSE(pA->isDirty());
    EXPECT_EQ("Still stored", value("SELECT title FROM library").toString());
}

// A new track whose cues could not be saved with its row stays dirty, so
// that its next save writes them.
TEST_F(TrackStorageTest, NewTrackWithUnsavedCuesStaysDirty) {
    const QFileInfo file(QDir::current().absoluteFilePath("src/test/id3-test-data/artist.mp3"));
    TrackPointer pTrack;
    {
        // Takes the track through the cache, so that adding the file below meets this same object,
        // with the cue already on it, instead of creating another one.
        const GlobalTrackCacheResolver resolver(file);
        pTrack = resolver.getTrack();
    }
    ASSERT_TRUE(pTrack);
    pTrack->createAndAddCue()->setPosition(1000.0);
    value("CREATE TRIGGER no_cues BEFORE INSERT ON cues "
          "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    trackDao().addTracksPrepare();
    EXPECT_EQ(pTrack, trackDao().addTracksAddFile(file, false));
    ASSERT_TRUE(trackDao().addTracksFinish(false));
    ASSERT_TRUE(pTrack->getId().isValid());
    // The row was stored and the id is valid, yet the track may not count as clean while its cue
    // exists only in memory.
    EXPECT_TRUE(pTrack->isDirty());
    EXPECT_EQ(0, value("SELECT COUNT(*) FROM cues").toInt());

    value("DROP TRIGGER no_cues");
    trackDao().saveTrack(pTrack.get());
    EXPECT_FALSE(pTrack->isDirty());
    EXPECT_EQ(1000.0, value("SELECT position FROM cues").toDouble());
}

// SQLite calls this while it compiles a statement. A denied insert makes the preparation fail;
// other actions and tables pass. The table name is null for some actions, so it is tested before
// the comparison. pTable is the name given at registration and must stay alive as long as the
// callback is installed.
int denyInsertsInto(void* pTable, int action, const char* table, const char*, const char*,
        const char*) {
    return action == SQLITE_INSERT && table && qstrcmp(table, static_cast<const char*>(pTable)) == 0
            ? SQLITE_DENY
            : SQLITE_OK;
}

// The driver's handle is a QVariant that holds a sqlite3 pointer, and data() points to that stored
// pointer, hence the extra dereference. The database must be open with the SQLite driver, which
// keeps ownership of the connection.
sqlite3* sqliteHandle(const QSqlDatabase& database) {
    return *static_cast<sqlite3* const*>(database.driver()->handle().data());
}

// When the files cannot be taken into the import table the result is no
// answer: the caller learns it.
TEST_F(TrackStorageTest, FailedImportOfTheFilesIsReported) {
    const QList<TrackId> ids = addTracks({"/m/a.mp3"});
    // A writable array, because the registration takes a plain void pointer without const.
    char table[] = "playlist_import";
    sqlite3_set_authorizer(sqliteHandle(dbConnection()), denyInsertsInto, table);
    // Starts as true so that the failed call has to write false itself. An empty result alone
    // could also mean that the files are unknown.
    bool ok = true;
    EXPECT_TRUE(trackDao()
                        .resolveTrackIds({QFileInfo("/m/a.mp3")},
                                TrackDAO::ResolveTrackIdFlag::ResolveOnly, &ok)
                        .isEmpty());
    EXPECT_FALSE(ok);
    // Removes the callback before the array it points to goes out of scope and before the call
    // that is expected to succeed.
    sqlite3_set_authorizer(sqliteHandle(dbConnection()), nullptr, nullptr);
    EXPECT_EQ(ids, collection()->resolveTrackIds({QFileInfo("/m/a.mp3")},
                           TrackDAO::ResolveTrackIdFlag::ResolveOnly, &ok));
    EXPECT_TRUE(ok);
}

// A stored location is a duplicate; any other failed insert is logged as
// what it is.
TEST_F(TrackStorageTest, FailedLocationInsertsSayWhatHappened) {
    const LogLevelScope logLevel(3);
    addTracks({"/m/a.mp3"});
    {
        const MessageCapture capture;
        // A duplicate is no failure for the caller: the id of the row already stored comes back,
        // and the log calls it a duplicate instead of a failed query.
        EXPECT_TRUE(addTracks({"/m/a.mp3"}).at(0).isValid());
        EXPECT_TRUE(capture.contains("duplicate track location"));
        EXPECT_FALSE(capture.contains("FAILED QUERY"));
    }
    char table[] = "track_locations";
    sqlite3_set_authorizer(sqliteHandle(dbConnection()), denyInsertsInto, table);
    {
        // A fresh capture, so the duplicate message of the first part cannot be found here.
        const MessageCapture capture;
        trackDao().addTracksPrepare();
        EXPECT_FALSE(trackDao()
                             .addTracksAddTrack(Track::createUncached(QFileInfo("/m/b.mp3")), false)
                             .isValid());
        trackDao().addTracksFinish(true);
        EXPECT_FALSE(capture.contains("duplicate"));
        EXPECT_TRUE(capture.contains("Failed to insert track location"));
    }
    sqlite3_set_authorizer(sqliteHandle(dbConnection()), nullptr, nullptr);
}

// Sizes above 2 GiB are stored as they are (a sparse file takes no space).
TEST_F(TrackStorageTest, FileSizesAboveTwoGibibytes) {
    const QTemporaryDir dir;
    const QString path = dir.filePath("big.mp3");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Widened before the shift, since 3 << 30 does not fit into an int. The size is 3221225477,
    // above the 32-bit signed limit of 2147483647; the extra 5 shows that the low digits survive
    // as well.
    const qint64 size = (qint64(3) << 30) + 5;
    ASSERT_TRUE(file.resize(size));
    file.close();
    addTracks({path});
    EXPECT_EQ(size, value("SELECT filesize FROM track_locations").toLongLong());
}

// Inside a transaction that is already open an add batch or the clean-up
// of finish cannot have a transaction of its own: they change nothing.
TEST_F(TrackStorageTest, NoChangeWithoutATransactionOfItsOwn) {
    addTracks({"/gone/a.mp3"});
    value("INSERT INTO LibraryHashes (directory_path, hash, directory_deleted) "
          "VALUES ('/gone', 1, 1)");
    QSqlDatabase connection = dbConnection();
    // SQLite cannot begin a transaction inside another one on the same connection, so every
    // attempt of the storage to open its own fails from here on.
    ASSERT_TRUE(connection.transaction());
    EXPECT_FALSE(trackDao().addTracksPrepare());
    EXPECT_FALSE(trackDao()
                         .addTracksAddTrack(Track::createUncached(QFileInfo("/m/b.mp3")), false)
                         .isValid());
    // Ends a batch that never began. It must leave the surrounding transaction alone, or the
    // commit below would find nothing to commit and fail.
    trackDao().addTracksFinish(false);
    bool ok = true;
    trackDao().resolveTrackIds(
            {QFileInfo(QDir::current().absoluteFilePath("src/test/id3-test-data/artist.mp3"))},
            TrackDAO::ResolveTrackIdFlag::AddUnknownFiles, &ok);
    // Adding the unknown file needs a batch of its own, so the caller is told that the result is
    // not complete.
    EXPECT_FALSE(ok);
    trackDao().finish();
    ASSERT_TRUE(connection.commit());
    EXPECT_EQ(1, value("SELECT COUNT(*) FROM library").toInt());
    // A clean-up that ran would have removed the deleted "/gone" and marked its track as missing.
    // Both are untouched, so finish stopped before its first change.
    EXPECT_EQ(1, value("SELECT COUNT(*) FROM LibraryHashes").toInt());
    EXPECT_EQ(0, value("SELECT fs_deleted FROM track_locations").toInt());
}

} // namespace
