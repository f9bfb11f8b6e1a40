/*
 * Runs the track collection's operations on tracks and crates against a test database and checks
 * three things: the rows left in the tables, the value returned and the signals sent. The tests
 * add tracks and crates through the collection, act on them, and then count rows with plain SQL,
 * so that the result does not depend on the collection's own view of it.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QSqlQuery>

#include "library/trackcollection.h"
#include "test/librarytest.h"
#include "track/track.h"

namespace {

class TrackCollectionTest : public LibraryTest {
  protected:
    // Returns the ids in the order of the paths, so ids[0] is the first path's track. A failure is
    // recorded with EXPECT because ASSERT cannot be used in a function that returns a value.
    QList<TrackId> addTracks(const QStringList& paths) {
        TrackDAO& trackDao = collection()->getTrackDAO();
        QList<TrackId> trackIds;
        trackDao.addTracksPrepare();
        for (const QString& path : paths) {
            trackIds.append(trackDao.addTracksAddTrack(
                    Track::createUncached(QFileInfo(path)), false));
        }
        EXPECT_TRUE(trackDao.addTracksFinish(false));
        return trackIds;
    }

    // The argument is put behind FROM as it is, so it may carry a condition, as in "library WHERE
    // tarvo_deleted=1". A failed query gives -1, which no expected count equals.
    int count(const QString& table) const {
        QSqlQuery query(dbConnection());
        EXPECT_TRUE(query.exec("SELECT COUNT(*) FROM " + table));
        return query.next() ? query.value(0).toInt() : -1;
    }

    CrateId insertCrate(const QString& name) {
        Crate crate;
        crate.setName(name);
        CrateId crateId;
        EXPECT_TRUE(collection()->insertCrate(crate, &crateId));
        return crateId;
    }
};

TEST_F(TrackCollectionTest, PurgeRemovesEverythingOfTheTracks) {
    const QList<TrackId> ids = addTracks({"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"});
    const CrateId crateId = insertCrate("crate");
    ASSERT_TRUE(collection()->addCrateTracks(crateId, {ids[0], ids[1]}));
    PlaylistDAO& playlists = collection()->getPlaylistDAO();
    const int playlistId = playlists.createPlaylist("list");
    // Track 0 is in the list twice, around track 2. Purging it must remove both entries and close
    // the gap: track 2 moves from position 2 to 1, and the highest position becomes 1.
    ASSERT_TRUE(playlists.appendTracksToPlaylist({ids[0], ids[2], ids[0]}, playlistId));
    QSqlQuery query(dbConnection());
    ASSERT_TRUE(query.exec(QString("INSERT INTO cues (track_id) VALUES (%1)")
                                   .arg(ids[0].toString())));

    // Created after the crate was filled, so that just the purge's signal is counted.
    QSignalSpy summaries(collection(), &TrackCollection::crateSummaryChanged);
    ASSERT_TRUE(collection()->purgeTracks({ids[0]}));
    ASSERT_EQ(1, summaries.count());
    EXPECT_EQ(QSet<CrateId>({crateId}), summaries.at(0).at(0).value<QSet<CrateId>>());
    EXPECT_EQ(2, count("library"));
    EXPECT_EQ(2, count("track_locations"));
    EXPECT_EQ(1, count("crate_tracks"));
    EXPECT_EQ(0, count("cues"));
    EXPECT_EQ(QList<TrackId>({ids[2]}), playlists.getTrackIds(playlistId));
    EXPECT_EQ(1, playlists.getMaxPosition(playlistId));

    // Ids without rows are no purge.
    EXPECT_FALSE(collection()->purgeTracks({TrackId(999)}));
    // An empty list succeeds, unlike the unknown id.
    EXPECT_TRUE(collection()->purgeTracks({}));
}

TEST_F(TrackCollectionTest, HidingTracksOfSetLogsAsksNothing) {
    const QList<TrackId> ids = addTracks({"/m/a.mp3", "/m/b.mp3"});
    PlaylistDAO& playlists = collection()->getPlaylistDAO();
    const int setLog = playlists.createPlaylist("history", PlaylistDAO::PLHT_SETLOG);
    ASSERT_TRUE(playlists.appendTracksToPlaylist({ids[0]}, setLog));
    ASSERT_TRUE(collection()->hideTracks({ids[0]}));
    EXPECT_TRUE(playlists.getTrackIds(setLog).isEmpty());

    // A playlist needs the user's consent; nobody can give it here, so
    // nothing changes.
    const int ordinary = playlists.createPlaylist("list");
    ASSERT_TRUE(playlists.appendTracksToPlaylist({ids[1]}, ordinary));
    // The refusal must leave both sides alone: the playlist keeps the track, and the query below
    // finds track 0 as the one hidden track.
    EXPECT_FALSE(collection()->hideTracks({ids[1]}));
    EXPECT_EQ(QList<TrackId>({ids[1]}), playlists.getTrackIds(ordinary));
    QSqlQuery query(dbConnection());
    ASSERT_TRUE(query.exec("SELECT id FROM library WHERE tarvo_deleted=1"));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(ids[0], TrackId(query.value(0)));
    EXPECT_FALSE(query.next());

    ASSERT_TRUE(collection()->unhideTracks({ids[0]}));
    EXPECT_EQ(0, count("library WHERE tarvo_deleted=1"));
    // Resolving with flag 1 shows hidden tracks again.
    ASSERT_TRUE(collection()->hideTracks({ids[0]}));
    const QList<TrackId> resolved = collection()->resolveTrackIds(
            {QFileInfo("/m/a.mp3")}, TrackDAO::ResolveTrackIdFlag::UnhideTracks);
    EXPECT_EQ(QList<TrackId>({ids[0]}), resolved);
    EXPECT_EQ(0, count("library WHERE tarvo_deleted=1"));
}

TEST_F(TrackCollectionTest, CrateChangesAreAnnouncedOnlyWhenCommitted) {
    const CrateId crateId = insertCrate("crate");
    QSignalSpy inserted(collection(), &TrackCollection::crateInserted);
    QSignalSpy updated(collection(), &TrackCollection::crateUpdated);

    // The name is taken: nothing is stored or announced.
    Crate duplicate;
    duplicate.setName("crate");
    // An arbitrary id that shows whether the failed insert writes to its output argument.
    CrateId untouched(77);
    EXPECT_FALSE(collection()->insertCrate(duplicate, &untouched));
    EXPECT_EQ(CrateId(77), untouched);
    EXPECT_EQ(0, inserted.count());

    // For the new crate, false brings no change: the call returns false and sends no signal.
    // Setting true is stored and announced once.
    EXPECT_FALSE(collection()->updateAutoDjCrate(crateId, false));
    EXPECT_EQ(0, updated.count());
    EXPECT_TRUE(collection()->updateAutoDjCrate(crateId, true));
    EXPECT_EQ(1, updated.count());
    Crate crate;
    ASSERT_TRUE(collection()->crates().readCrateById(crateId, &crate));
    EXPECT_TRUE(crate.isAutoDjSource());

    // A failed commit leaves the crate as it was.
    QSqlQuery query(dbConnection());
    ASSERT_TRUE(query.exec("PRAGMA foreign_keys = ON"));
    ASSERT_TRUE(query.exec("CREATE TABLE guard (crate_name TEXT REFERENCES crates(name) "
                           "DEFERRABLE INITIALLY DEFERRED)"));
    ASSERT_TRUE(query.exec("INSERT INTO guard VALUES ('crate')"));
    crate.setName("renamed");
    EXPECT_FALSE(collection()->updateCrate(crate));
    EXPECT_EQ(1, updated.count());
    EXPECT_TRUE(collection()->crates().readCrateByName("crate"));
}

} // namespace
