/*
 * Checks PlaylistDAO by changing playlists through it and reading the rows back with separate SQL.
 * Every test starts with one empty playlist named list; most work is then compared through
 * entries, which returns the order and also demands positions without a gap, so an order check is
 * a density check as well. Signal spies count what the DAO announces. Some tests force a refusal,
 * with a transaction already open or a trigger that aborts, and expect rows and signals to stay as
 * they were.
 */
#include <gtest/gtest.h>

#include <QHash>
#include <QList>
#include <QSet>
#include <QSignalSpy>
#include <QSqlQuery>

#include <algorithm>
#include <cstdlib>

#include "library/dao/playlistdao.h"
#include "test/unit/librarydbfixture.h"

namespace {

class PlaylistDAOTest : public LibraryDbFixture {
  protected:
    PlaylistDAOTest() {
        m_playlistDao.initialize(database());
        // The id is -1 when the creation fails. An ASSERT cannot be used in a constructor, so the
        // first test checks it.
        m_playlistId = m_playlistDao.createPlaylist("list");
    }

    // The tracks of the playlist in position order; checks that the
    // positions are exactly 1..n.
    QList<int> entries(int playlistId) const {
        QSqlQuery query(database());
        query.prepare("SELECT position, track_id FROM PlaylistTracks "
                      "WHERE playlist_id = :id ORDER BY position");
        query.bindValue(":id", playlistId);
        // Not an ASSERT, which needs a function returning void; after a failed query the loop
        // finds no rows and the list is empty.
        EXPECT_TRUE(query.exec());
        QList<int> tracks;
        int expectedPosition = 1;
        while (query.next()) {
            // The expected number rises with every row, so a gap, a repeat or a start other than 1
            // fails: rows at 1, 2, 4 fail at the third, where 3 is expected.
            EXPECT_EQ(expectedPosition++, query.value(0).toInt());
            tracks.append(query.value(1).toInt());
        }
        return tracks;
    }

    static QList<TrackId> ids(std::initializer_list<int> values) {
        QList<TrackId> trackIds;
        for (int value : values) {
            trackIds.append(TrackId(value));
        }
        return trackIds;
    }

    PlaylistDAO m_playlistDao;
    int m_playlistId = -1;
};

TEST_F(PlaylistDAOTest, PositionsStayDense) {
    ASSERT_GE(m_playlistId, 0);
    QSignalSpy added(&m_playlistDao, &PlaylistDAO::trackAdded);
    QSignalSpy changed(&m_playlistDao, &PlaylistDAO::tracksChanged);
    // One call with three tracks: trackAdded comes once for each track, tracksChanged once for the
    // call.
    ASSERT_TRUE(m_playlistDao.appendTracksToPlaylist(ids({10, 20, 30}), m_playlistId));
    EXPECT_EQ(3, added.count());
    EXPECT_EQ(1, changed.count());
    EXPECT_EQ(QList<int>({10, 20, 30}), entries(m_playlistId));

    // Past the end inserts at the end.
    EXPECT_EQ(1, m_playlistDao.insertTracksIntoPlaylist(ids({40}), m_playlistId, 10));
    // The new tracks take positions 2 and 3 in the given order; 20, 30 and 40 move up by two.
    EXPECT_EQ(2, m_playlistDao.insertTracksIntoPlaylist(ids({50, 60}), m_playlistId, 2));
    EXPECT_EQ(QList<int>({10, 50, 60, 20, 30, 40}), entries(m_playlistId));

    // Takes 30 from position 5 to 2 and pushes 50, 60 and 20 up by one.
    ASSERT_TRUE(m_playlistDao.moveTrack(m_playlistId, 5, 2));
    EXPECT_EQ(QList<int>({10, 30, 50, 60, 20, 40}), entries(m_playlistId));
    // The target is the track's final position: 30 goes from 2 to 5 while 50, 60 and 20 step back
    // by one, which undoes the move above.
    ASSERT_TRUE(m_playlistDao.moveTrack(m_playlistId, 2, 5));
    EXPECT_EQ(QList<int>({10, 50, 60, 20, 30, 40}), entries(m_playlistId));

    // Position 4 holds 20 and position 2 holds 50, counted in the order before the call; the four
    // tracks left close up to 1..4.
    m_playlistDao.removeTracksFromPlaylist(m_playlistId, QList<int>({4, 2}));
    EXPECT_EQ(QList<int>({10, 60, 30, 40}), entries(m_playlistId));
    m_playlistDao.removeTrackFromPlaylist(m_playlistId, 1);
    EXPECT_EQ(QList<int>({60, 30, 40}), entries(m_playlistId));
    EXPECT_EQ(3, m_playlistDao.getMaxPosition(m_playlistId));
}

TEST_F(PlaylistDAOTest, ShufflePermutesOnlyTheChosenPositions) {
    QList<TrackId> trackIds;
    for (int i = 1; i <= 12; ++i) {
        // Gives 2, 3, 4, 1, 2 and so on: every track stands at three positions, so a track id
        // alone does not tell which entry is meant.
        trackIds.append(TrackId(i % 4 + 1));  // repeats of four tracks
    }
    ASSERT_TRUE(m_playlistDao.appendTracksToPlaylist(trackIds, m_playlistId));
    const QList<int> before = entries(m_playlistId);
    QHash<int, TrackId> allIds;
    for (int position = 1; position <= before.size(); ++position) {
        // The map holds the whole playlist, not just the chosen part, and counts positions from 1
        // while the list counts from 0.
        allIds.insert(position, TrackId(before.at(position - 1)));
    }
    const QList<int> positions = {2, 3, 5, 7, 8, 11};
    // The outcome is random, so only what holds for any shuffle is checked; an unchanged order
    // would be valid too.
    for (int round = 0; round < 5; ++round) {
        ASSERT_TRUE(m_playlistDao.shuffleTracks(m_playlistId, positions, allIds));
        const QList<int> after = entries(m_playlistId);
        ASSERT_EQ(before.size(), after.size());
        QList<int> chosenBefore;
        QList<int> chosenAfter;
        for (int position = 1; position <= before.size(); ++position) {
            if (positions.contains(position)) {
                chosenBefore.append(before.at(position - 1));
                chosenAfter.append(after.at(position - 1));
            } else {
                EXPECT_EQ(before.at(position - 1), after.at(position - 1)) << position;
            }
        }
        // Sorted, the two lists compare as collections with repeats: no track may be lost or
        // doubled.
        std::sort(chosenBefore.begin(), chosenBefore.end());
        std::sort(chosenAfter.begin(), chosenAfter.end());
        EXPECT_EQ(chosenBefore, chosenAfter);
        // The next round shuffles the current order.
        for (int position = 1; position <= after.size(); ++position) {
            allIds.insert(position, TrackId(after.at(position - 1)));
        }
    }
    // A single position is left as it is.
    const QList<int> current = entries(m_playlistId);
    ASSERT_TRUE(m_playlistDao.shuffleTracks(m_playlistId, {4}, allIds));
    EXPECT_EQ(current, entries(m_playlistId));
}

// Inside a transaction that is already open the storage cannot have one of
// its own: every change refuses instead of writing outside its rollback.
TEST_F(PlaylistDAOTest, NoChangeWithoutATransactionOfItsOwn) {
    ASSERT_TRUE(m_playlistDao.appendTracksToPlaylist(ids({1, 2, 3}), m_playlistId));
    // Created after the append, so that the append's own signal is not counted.
    QSignalSpy changed(&m_playlistDao, &PlaylistDAO::tracksChanged);
    QSqlDatabase connection = database();
    // QSqlDatabase is a handle: the copy opens the transaction on the connection that the DAO was
    // given.
    ASSERT_TRUE(connection.transaction());
    EXPECT_EQ(-1, m_playlistDao.createPlaylist("inner"));
    EXPECT_FALSE(m_playlistDao.appendTracksToPlaylist(ids({4}), m_playlistId));
    EXPECT_EQ(0, m_playlistDao.insertTracksIntoPlaylist(ids({5}), m_playlistId, 1));
    EXPECT_FALSE(m_playlistDao.moveTrack(m_playlistId, 1, 3));
    EXPECT_FALSE(m_playlistDao.removeTracksFromPlaylist(m_playlistId, 2));
    // No result is checked for these three calls; whether they refused shows in the order and
    // names read after the commit.
    m_playlistDao.removeTrackFromPlaylist(m_playlistId, 1);
    m_playlistDao.removeTracksFromPlaylists(ids({1}));
    m_playlistDao.deletePlaylist(m_playlistId);
    EXPECT_FALSE(m_playlistDao.shuffleTracks(m_playlistId, {1, 2, 3},
            {{1, TrackId(1)}, {2, TrackId(2)}, {3, TrackId(3)}}));
    // A commit and not a rollback, which would undo a stray write and hide it from the checks
    // below.
    ASSERT_TRUE(connection.commit());
    EXPECT_EQ(QList<int>({1, 2, 3}), entries(m_playlistId));
    EXPECT_EQ(-1, m_playlistDao.getPlaylistIdFromName("inner"));
    EXPECT_EQ(m_playlistId, m_playlistDao.getPlaylistIdFromName("list"));
    EXPECT_EQ(0, changed.count());
}

// The shuffle draws from a generator of its own: the process-wide one is
// left alone, and two shuffles of the same order in one second differ.
TEST_F(PlaylistDAOTest, ShuffleUsesAGeneratorOfItsOwn) {
    QList<TrackId> trackIds;
    QHash<int, TrackId> allIds;
    QList<int> positions;
    for (int i = 1; i <= 20; ++i) {
        trackIds.append(TrackId(i));
        allIds.insert(i, TrackId(i));
        positions.append(i);
    }
    const int other = m_playlistDao.createPlaylist("other");
    ASSERT_TRUE(m_playlistDao.appendTracksToPlaylist(trackIds, m_playlistId));
    ASSERT_TRUE(m_playlistDao.appendTracksToPlaylist(trackIds, other));

    std::srand(42);
    // The first value after the seed is noted and the seed set again, so a shuffle that drew from
    // rand would shift the value read at the end.
    const int expected = std::rand();
    std::srand(42);
    ASSERT_TRUE(m_playlistDao.shuffleTracks(m_playlistId, positions, allIds));
    ASSERT_TRUE(m_playlistDao.shuffleTracks(other, positions, allIds));
    EXPECT_EQ(expected, std::rand());
    // With twenty different tracks, two independent shuffles agree with a chance of 1 in 20!.
    EXPECT_NE(entries(m_playlistId), entries(other));
}

TEST_F(PlaylistDAOTest, RemovingATrackListedTwice) {
    ASSERT_TRUE(m_playlistDao.appendTracksToPlaylist(ids({1, 2, 1, 3}), m_playlistId));
    const int other = m_playlistDao.createPlaylist("other");
    ASSERT_TRUE(m_playlistDao.appendTracksToPlaylist(ids({3, 1}), other));

    // Removing one entry keeps the other entry of the track known.
    m_playlistDao.removeTrackFromPlaylist(m_playlistId, 1);
    QSet<int> playlists;
    m_playlistDao.getPlaylistsTrackIsIn(TrackId(1), &playlists);
    // Track 1 still stands at position 2 of 2, 1, 3, so its membership must not end with the first
    // entry removed.
    EXPECT_EQ(QSet<int>({m_playlistId, other}), playlists);

    QSignalSpy removed(&m_playlistDao, &PlaylistDAO::trackRemoved);
    m_playlistDao.removeTracksFromPlaylists(ids({1}));
    EXPECT_EQ(2, removed.count());
    EXPECT_EQ(QList<int>({2, 3}), entries(m_playlistId));
    EXPECT_EQ(QList<int>({3}), entries(other));
    playlists.clear();
    m_playlistDao.getPlaylistsTrackIsIn(TrackId(1), &playlists);
    EXPECT_TRUE(playlists.isEmpty());
}

TEST_F(PlaylistDAOTest, RemovingTheTailUpdatesTheMembership) {
    ASSERT_TRUE(m_playlistDao.appendTracksToPlaylist(ids({1, 2, 3, 4}), m_playlistId));
    QSignalSpy removed(&m_playlistDao, &PlaylistDAO::trackRemoved);
    // This overload removes from the position to the end, here tracks 3 and 4; the one taking a
    // list removes just the positions named.
    ASSERT_TRUE(m_playlistDao.removeTracksFromPlaylist(m_playlistId, 3));
    EXPECT_EQ(QList<int>({1, 2}), entries(m_playlistId));
    EXPECT_EQ(2, removed.count());
    QSet<int> playlists;
    m_playlistDao.getPlaylistsTrackIsIn(TrackId(4), &playlists);
    EXPECT_TRUE(playlists.isEmpty());
}

// The trigger lets updates to zero or negative positions through and aborts those to positive
// ones, so a move may fail with part of its work done. The order must still read 1, 2, 3
// afterwards.
TEST_F(PlaylistDAOTest, FailedMoveChangesNothing) {
    ASSERT_TRUE(m_playlistDao.appendTracksToPlaylist(ids({1, 2, 3}), m_playlistId));
    // Any position change now fails inside the move.
    exec("CREATE TRIGGER no_moves BEFORE UPDATE OF position ON PlaylistTracks "
         "WHEN NEW.position > 0 BEGIN SELECT RAISE(ABORT, 'refused'); END");
    QSignalSpy changed(&m_playlistDao, &PlaylistDAO::tracksChanged);
    EXPECT_FALSE(m_playlistDao.moveTrack(m_playlistId, 3, 1));
    EXPECT_EQ(0, changed.count());
    EXPECT_EQ(QList<int>({1, 2, 3}), entries(m_playlistId));
    QHash<int, TrackId> allIds{{1, TrackId(1)}, {2, TrackId(2)}, {3, TrackId(3)}};
    EXPECT_FALSE(m_playlistDao.shuffleTracks(m_playlistId, {1, 2, 3}, allIds));
    EXPECT_EQ(QList<int>({1, 2, 3}), entries(m_playlistId));
}

TEST_F(PlaylistDAOTest, NamesAndHiddenTypes) {
    QString name = "list";
    const int second = m_playlistDao.createPlaylist("list(2)");
    // The name is read and written: list and list(2) are taken, so list(3) is created and put into
    // the variable.
    const int third = m_playlistDao.createUniquePlaylist(&name);
    EXPECT_EQ("list(3)", name);
    EXPECT_EQ(third, m_playlistDao.getPlaylistIdFromName("list(3)"));
    m_playlistDao.deletePlaylist(second);
    EXPECT_EQ(PlaylistDAO::PLHT_UNKNOWN, m_playlistDao.getHiddenType(second));
    // A deleted playlist counts as hidden, so isHidden does not tell whether a playlist exists.
    EXPECT_TRUE(m_playlistDao.isHidden(second));
    EXPECT_FALSE(m_playlistDao.isHidden(third));
    const int setLog = m_playlistDao.createPlaylist("log", PlaylistDAO::PLHT_SETLOG);
    EXPECT_EQ(PlaylistDAO::PLHT_SETLOG, m_playlistDao.getHiddenType(setLog));
}

} // namespace
