/*
 * Tests how the crate DAO keeps its temporary table of Auto DJ tracks in step with the library,
 * and how it draws random tracks. The fixture's helpers set up tracks, crates and play history,
 * and row() and activeTracks() read the temporary tables back. Most changes go through the
 * collection, the playlists or the player record, and the DAO has to follow them without being
 * called by the test. Other data is written by direct SQL, ahead of the step that makes the DAO
 * read it. The random picks are judged by the set of tracks, or the share of each group, over many
 * draws.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QSet>
#include <QSqlQuery>
#include <QTime>

#include <array>
#include <memory>

#include "control/controlobject.h"
#include "library/autodjcratesdao.h"
#include "library/trackcollection.h"
#include "mixer/playerinfo.h"
#include "preferences/dialog/dlgprefautodj.h"
#include "test/librarytest.h"
#include "track/track.h"

namespace {

const ConfigKey kMinimumAvailableKey("[Auto DJ]", "MinimumAvailable");
const ConfigKey kUseIgnoreTimeKey("[Auto DJ]", "UseIgnoreTime");
const ConfigKey kIgnoreTimeKey("[Auto DJ]", "IgnoreTime");

// Lists each group that a test here loads a track into. A test that uses another group must add
// it, or its track stays in the player record after the test.
const QStringList kPlayerGroups = {"[Channel1]", "[Channel2]", "[Sampler1]"};

// One row of the working table; craterefs -1 when the track has none.
struct Row {
    // No count is negative, so -1 tells a track without a row from one whose row holds 0.
    int craterefs = -1;
    int autodjrefs = -1;
    int timesplayed = -1;
    QVariant lastplayed;
};

class AutoDJCratesDAOTest : public LibraryTest {
  protected:
    AutoDJCratesDAOTest()
            : m_pNumDecks(std::make_unique<ControlObject>(ConfigKey("[Master]", "num_decks"))) {
        // Makes [Channel1] and [Channel2] decks. It is set before the DAO exists and before a
        // track is loaded, since deck references depend on which groups are decks.
        m_pNumDecks->set(2);
        PlaylistDAO& playlists = collection()->getPlaylistDAO();
        m_autoDjPlaylistId = playlists.createPlaylist("Auto DJ", PlaylistDAO::PLHT_AUTODJ);
        m_pDao = std::make_unique<AutoDJCratesDAO>(
                m_autoDjPlaylistId, collection(), dbConnection(), config());
    }

    ~AutoDJCratesDAOTest() override {
        // The record is process-wide: it must not keep tracks of this
        // test's cache.
        for (const QString& group : kPlayerGroups) {
            PlayerInfo::instance().setTrackInfo(group, TrackPointer());
        }
        // Runs after the players are emptied and before the base class takes down the collection
        // and the connection that the DAO was given.
        m_pDao.reset();
    }

    // ids[i] belongs to t<i>.mp3. Numbering starts at 0 on each call, so a second call in one test
    // would reuse the same paths; tests ask for all their tracks at once.
    QList<TrackId> addTracks(int count) {
        TrackDAO& trackDao = collection()->getTrackDAO();
        QList<TrackId> trackIds;
        EXPECT_TRUE(trackDao.addTracksPrepare());
        for (int i = 0; i < count; ++i) {
            trackIds.append(trackDao.addTracksAddTrack(
                    Track::createUncached(QFileInfo(QString("/music/t%1.mp3").arg(i))),
                    false));
        }
        EXPECT_TRUE(trackDao.addTracksFinish(false));
        return trackIds;
    }

    // The crate is stored first, flag included, and its tracks join afterwards. On a table that is
    // already built, a source crate's tracks therefore arrive through addCrateTracks().
    CrateId addCrate(const QString& name, bool source, const QList<TrackId>& trackIds) {
        Crate crate;
        crate.setName(name);
        crate.setAutoDjSource(source);
        CrateId crateId;
        EXPECT_TRUE(collection()->insertCrate(crate, &crateId));
        if (!trackIds.isEmpty()) {
            EXPECT_TRUE(collection()->addCrateTracks(crateId, trackIds));
        }
        return crateId;
    }

    void exec(const QString& statement) {
        QSqlQuery query(dbConnection());
        EXPECT_TRUE(query.exec(statement)) << statement.toStdString();
    }

    // Three tracks of an Auto DJ crate, played once each, the given numbers
    // of seconds ago by the set log; empty when the log cannot be made.
    QList<TrackId> addPlayedCrateTracks(const std::array<qint64, 3>& secondsAgo) {
        const QList<TrackId> ids = addTracks(3);
        addCrate("source", true, ids);
        // Equal play counts leave the last-played time to decide the order among the three.
        for (const TrackId& trackId : ids) {
            setTimesPlayed(trackId, 1);
        }
        PlaylistDAO& playlists = collection()->getPlaylistDAO();
        const int setLog = playlists.createPlaylist("log", PlaylistDAO::PLHT_SETLOG);
        // An empty list makes the caller's check for three ids stop the test.
        if (!playlists.appendTracksToPlaylist({ids[0], ids[1], ids[2]}, setLog)) {
            return {};
        }
        // One reading of the clock serves all three tracks, so the gaps between them are exact.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < 3; ++i) {
            // Matches on the track alone and would change its entries in other playlists too; at
            // this point only the set log holds these tracks.
            exec(QString("UPDATE PlaylistTracks SET pl_datetime_added = '%1' WHERE track_id = %2")
                            .arg(now.addSecs(-secondsAgo[i]).toString("yyyy-MM-dd hh:mm:ss"),
                                    ids[i].toString()));
        }
        return ids;
    }

    // Writes the library row without going through a Track object, so a table built earlier need
    // not show the new count. Callers set the counts before the DAO reads them.
    void setTimesPlayed(TrackId trackId, int timesPlayed) {
        exec(QString("UPDATE library SET timesplayed = %1 WHERE id = %2")
                        .arg(timesPlayed)
                        .arg(trackId.toString()));
    }

    // Builds the table, as the first random pick does.
    void create() {
        // Needed before row() or activeTracks() in a test that has not drawn a track yet, as their
        // queries fail while the table does not exist.
        m_pDao->createAndConnectAutoDjCratesDatabase();
    }

    Row row(TrackId trackId) const {
        QSqlQuery query(dbConnection());
        query.prepare(
                "SELECT craterefs, autodjrefs, timesplayed, lastplayed FROM "
                "temp_autodj_crates WHERE track_id = :id");
        query.bindValue(":id", trackId.toVariant());
        EXPECT_TRUE(query.exec());
        Row result;
        // Without a row the result keeps its -1 defaults. That is a normal answer, which tests use
        // to show that a track is not in the table.
        if (query.next()) {
            result.craterefs = query.value(0).toInt();
            result.autodjrefs = query.value(1).toInt();
            result.timesplayed = query.value(2).toInt();
            result.lastplayed = query.value(3);
        }
        return result;
    }

    // The tracks open to a pick: those in the table that neither the queue nor a deck refers to.
    QSet<TrackId> activeTracks() const {
        QSqlQuery query(dbConnection());
        EXPECT_TRUE(query.exec("SELECT track_id FROM temp_autodj_activetracks"));
        QSet<TrackId> result;
        while (query.next()) {
            result.insert(TrackId(query.value(0)));
        }
        return result;
    }

    // The tracks that many draws return.
    QSet<TrackId> draw(int times) {
        // Drawing does not queue a track, so the same one can come up again. An invalid id goes
        // into the set like any other, which is how an empty pool shows.
        QSet<TrackId> drawn;
        for (int i = 0; i < times; ++i) {
            drawn.insert(m_pDao->getRandomTrackId());
        }
        return drawn;
    }

    void load(const QString& group, TrackId trackId) {
        TrackPointer pTrack = collection()->getTrackDAO().getTrack(trackId);
        // A failed ASSERT ends this helper only; the calling test runs on.
        ASSERT_TRUE(pTrack);
        PlayerInfo::instance().setTrackInfo(group, pTrack);
    }

    // Declared before m_pDao, so it is destroyed after it.
    std::unique_ptr<ControlObject> m_pNumDecks;
    int m_autoDjPlaylistId;
    std::unique_ptr<AutoDJCratesDAO> m_pDao;
};

TEST_F(AutoDJCratesDAOTest, CrateReferencesFollowTheSourceFlag) {
    const QList<TrackId> ids = addTracks(3);
    const CrateId first = addCrate("first", true, {ids[0], ids[1]});
    const CrateId second = addCrate("second", true, {ids[0]});
    addCrate("plain", false, {ids[2]});
    create();
    // craterefs counts the source crates that hold the track: two for ids[0], one for ids[1]. A
    // track held only by a plain crate has no row at all.
    EXPECT_EQ(2, row(ids[0]).craterefs);
    EXPECT_EQ(1, row(ids[1]).craterefs);
    EXPECT_EQ(-1, row(ids[2]).craterefs);

    // ids[0] goes from 2 to 1. ids[1] loses its only source crate, so its row goes instead of
    // staying with a count of 0.
    ASSERT_TRUE(collection()->updateAutoDjCrate(first, false));
    EXPECT_EQ(1, row(ids[0]).craterefs);
    EXPECT_EQ(-1, row(ids[1]).craterefs);
    ASSERT_TRUE(collection()->updateAutoDjCrate(second, false));
    EXPECT_EQ(-1, row(ids[0]).craterefs);

    // Back on: the crate's tracks return with their counts.
    ASSERT_TRUE(collection()->updateAutoDjCrate(first, true));
    // 1 and not 2, because the second crate is still switched off.
    EXPECT_EQ(1, row(ids[0]).craterefs);
    EXPECT_EQ(1, row(ids[1]).craterefs);
}

TEST_F(AutoDJCratesDAOTest, RenamingOrLockingASourceCrateKeepsItsCounts) {
    const QList<TrackId> ids = addTracks(2);
    const CrateId sourceId = addCrate("source", true, {ids[0]});
    const CrateId plainId = addCrate("plain", false, {ids[0], ids[1]});
    create();
    ASSERT_EQ(1, row(ids[0]).craterefs);

    // An update that leaves the source flag alone must neither count the crate again nor drop it.
    // Counting the plain crate by mistake would raise ids[0] to 2 and bring ids[1] into the table.
    for (const CrateId crateId : {sourceId, plainId}) {
        Crate crate;
        ASSERT_TRUE(collection()->crates().readCrateById(crateId, &crate));
        crate.setName(crate.getName() + " renamed");
        ASSERT_TRUE(collection()->updateCrate(crate));
        crate.setLocked(true);
        ASSERT_TRUE(collection()->updateCrate(crate));
    }
    EXPECT_EQ(1, row(ids[0]).craterefs);
    EXPECT_EQ(-1, row(ids[1]).craterefs);
}

TEST_F(AutoDJCratesDAOTest, DeletingASourceCrateRemovesItsReferences) {
    const QList<TrackId> ids = addTracks(3);
    const CrateId doomed = addCrate("doomed", true, {ids[0], ids[1]});
    addCrate("kept", true, {ids[1], ids[2]});
    const CrateId plain = addCrate("plain", false, {ids[2]});
    create();
    ASSERT_EQ(2, row(ids[1]).craterefs);

    // ids[1] is in both source crates and falls from 2 to 1, while ids[0] was only in the deleted
    // one and leaves.
    ASSERT_TRUE(collection()->deleteCrate(doomed));
    EXPECT_EQ(-1, row(ids[0]).craterefs);
    EXPECT_EQ(1, row(ids[1]).craterefs);
    EXPECT_EQ(1, row(ids[2]).craterefs);
    EXPECT_EQ(QSet<TrackId>({ids[1], ids[2]}), activeTracks());

    // Deleting a crate that is no source must not lower the counts of its tracks: ids[2] still has
    // its one reference from "kept".
    ASSERT_TRUE(collection()->deleteCrate(plain));
    EXPECT_EQ(1, row(ids[2]).craterefs);
}

TEST_F(AutoDJCratesDAOTest, QueueAndDeckReferences) {
    const QList<TrackId> ids = addTracks(3);
    addCrate("source", true, ids);
    PlaylistDAO& playlists = collection()->getPlaylistDAO();
    ASSERT_TRUE(playlists.appendTracksToPlaylist({ids[0]}, m_autoDjPlaylistId));
    load("[Channel1]", ids[0]);
    create();
    // One queue entry plus one deck. The track was loaded before the table was built, so the build
    // itself has to look at the players.
    EXPECT_EQ(2, row(ids[0]).autodjrefs);
    EXPECT_EQ(QSet<TrackId>({ids[1], ids[2]}), activeTracks());

    // A sampler is no deck.
    load("[Sampler1]", ids[1]);
    EXPECT_EQ(0, row(ids[1]).autodjrefs);
    // Loading another track ejects the first from the deck.
    load("[Channel1]", ids[2]);
    // The deck reference is gone and the queue entry remains: 2 - 1 = 1.
    EXPECT_EQ(1, row(ids[0]).autodjrefs);
    EXPECT_EQ(1, row(ids[2]).autodjrefs);
    PlayerInfo::instance().setTrackInfo("[Channel1]", TrackPointer());
    EXPECT_EQ(0, row(ids[2]).autodjrefs);

    // A track queued twice counts twice. The queue now holds ids[0], ids[1], ids[1].
    ASSERT_TRUE(playlists.appendTracksToPlaylist({ids[1], ids[1]}, m_autoDjPlaylistId));
    EXPECT_EQ(2, row(ids[1]).autodjrefs);
    // Positions start at 1, so this removes ids[0]. It becomes active again, while ids[1] stays
    // out with its two entries.
    playlists.removeTrackFromPlaylist(m_autoDjPlaylistId, 1);
    EXPECT_EQ(0, row(ids[0]).autodjrefs);
    EXPECT_EQ(QSet<TrackId>({ids[0], ids[2]}), activeTracks());

    // Entries of other playlists count nothing.
    const int other = playlists.createPlaylist("other");
    ASSERT_TRUE(playlists.appendTracksToPlaylist({ids[0]}, other));
    EXPECT_EQ(0, row(ids[0]).autodjrefs);
}

TEST_F(AutoDJCratesDAOTest, LoadedTracksAreCountedOnceWhenTracksJoinLater) {
    const QList<TrackId> ids = addTracks(4);
    addCrate("first", true, {ids[0]});
    load("[Channel1]", ids[0]);
    create();
    ASSERT_EQ(1, row(ids[0]).autodjrefs);

    // A crate that becomes a source recounts the references of every
    // track.
    const CrateId second = addCrate("second", false, {ids[1]});
    // The recount has to replace the old numbers. Adding to them would lift ids[0] from 1 to 2,
    // although it is loaded in one deck.
    ASSERT_TRUE(collection()->updateAutoDjCrate(second, true));
    EXPECT_EQ(1, row(ids[1]).craterefs);
    EXPECT_EQ(1, row(ids[0]).autodjrefs);
    // A loaded track that joins through its crate arrives with its deck.
    load("[Channel2]", ids[2]);
    const CrateId third = addCrate("third", true, {});
    // ids[2] had no row when it was loaded, so there was nothing to count then. The deck must be
    // counted when the row is made, or the later eject would take away a reference that was never
    // added.
    ASSERT_TRUE(collection()->addCrateTracks(third, {ids[2]}));
    EXPECT_EQ(1, row(ids[2]).autodjrefs);

    PlayerInfo::instance().setTrackInfo("[Channel1]", TrackPointer());
    PlayerInfo::instance().setTrackInfo("[Channel2]", TrackPointer());
    EXPECT_EQ(0, row(ids[0]).autodjrefs);
    EXPECT_EQ(0, row(ids[2]).autodjrefs);
    EXPECT_EQ(QSet<TrackId>({ids[0], ids[1], ids[2]}), activeTracks());
}

TEST_F(AutoDJCratesDAOTest, DeletedLibraryTracksNeverJoin) {
    const QList<TrackId> ids = addTracks(3);
    // Marked before the crate and the table exist, so that both ways in are tried: ids[0] through
    // the build and ids[1] through a later addition.
    exec(QString("UPDATE library SET tarvo_deleted = 1 WHERE id IN (%1, %2)")
                    .arg(ids[0].toString(), ids[1].toString()));
    const CrateId crateId = addCrate("source", true, {ids[0]});
    create();
    EXPECT_EQ(-1, row(ids[0]).craterefs);

    // One call with a deleted and a present track: the check works per track, and ids[2] still
    // joins.
    ASSERT_TRUE(collection()->addCrateTracks(crateId, {ids[1], ids[2]}));
    EXPECT_EQ(-1, row(ids[1]).craterefs);
    EXPECT_EQ(1, row(ids[2]).craterefs);
    // Also not through a crate that becomes a source.
    addCrate("late", true, {ids[1]});
    EXPECT_EQ(-1, row(ids[1]).craterefs);
}

TEST_F(AutoDJCratesDAOTest, CrateTrackChangesCountEachCrateOnce) {
    const QList<TrackId> ids = addTracks(2);
    PlaylistDAO& playlists = collection()->getPlaylistDAO();
    const int setLog = playlists.createPlaylist("log", PlaylistDAO::PLHT_SETLOG);
    // The log entry and the queue entry give ids[0] a last-played time and a queue reference.
    // Without them, a join that resets these columns would go unseen.
    ASSERT_TRUE(playlists.appendTracksToPlaylist({ids[0]}, setLog));
    ASSERT_TRUE(playlists.appendTracksToPlaylist({ids[0]}, m_autoDjPlaylistId));
    const CrateId first = addCrate("first", true, {ids[0]});
    const CrateId second = addCrate("second", true, {});
    create();
    const Row before = row(ids[0]);
    ASSERT_EQ(1, before.craterefs);
    ASSERT_EQ(1, before.autodjrefs);
    ASSERT_FALSE(before.lastplayed.toString().isEmpty());

    // Joining a second crate only raises the crate count.
    ASSERT_TRUE(collection()->addCrateTracks(second, {ids[0]}));
    Row after = row(ids[0]);
    EXPECT_EQ(2, after.craterefs);
    EXPECT_EQ(before.autodjrefs, after.autodjrefs);
    EXPECT_EQ(before.lastplayed, after.lastplayed);

    // Adding a track that the crate already holds, or removing one it
    // never held, changes nothing.
    ASSERT_TRUE(collection()->addCrateTracks(first, {ids[0]}));
    ASSERT_TRUE(collection()->removeCrateTracks(first, {ids[1]}));
    // Two crates, each counted once, although the track was added to the first one twice.
    EXPECT_EQ(2, row(ids[0]).craterefs);
    EXPECT_EQ(-1, row(ids[1]).craterefs);

    // The row outlives the first removal because the second crate still refers to it, and goes
    // with the last reference.
    ASSERT_TRUE(collection()->removeCrateTracks(first, {ids[0]}));
    EXPECT_EQ(1, row(ids[0]).craterefs);
    ASSERT_TRUE(collection()->removeCrateTracks(second, {ids[0]}));
    EXPECT_EQ(-1, row(ids[0]).craterefs);

    // Tracks of a crate that is no source do not join.
    const CrateId plain = addCrate("plain", false, {});
    ASSERT_TRUE(collection()->addCrateTracks(plain, {ids[1]}));
    EXPECT_EQ(-1, row(ids[1]).craterefs);
}

TEST_F(AutoDJCratesDAOTest, PlayCountAndHistoryFollowUps) {
    const QList<TrackId> ids = addTracks(2);
    addCrate("source", true, ids);
    create();
    EXPECT_EQ(0, row(ids[0]).timesplayed);

    TrackPointer pTrack = collection()->getTrackDAO().getTrack(ids[0]);
    ASSERT_TRUE(pTrack);
    // The new count reaches the table from the Track object; the test neither saves the track nor
    // builds the table again.
    pTrack->updatePlayCounter(true);
    EXPECT_EQ(1, row(ids[0]).timesplayed);

    PlaylistDAO& playlists = collection()->getPlaylistDAO();
    const int setLog = playlists.createPlaylist("log", PlaylistDAO::PLHT_SETLOG);
    ASSERT_TRUE(playlists.appendTracksToPlaylist({ids[1]}, setLog));
    // A fixed time replaces the one set on appending, so the comparison below does not depend on
    // the clock.
    exec(QString("UPDATE PlaylistTracks SET pl_datetime_added = '2020-05-06 07:08:09' "
                 "WHERE playlist_id = %1")
                    .arg(setLog));
    // A new set log brings the history of its entries in.
    const int laterLog = playlists.createPlaylist("later", PlaylistDAO::PLHT_SETLOG);
    EXPECT_EQ(QVariant("2020-05-06 07:08:09"), row(ids[1]).lastplayed);
    // Removing the later log, which has no entries, must not clear the time that comes from the
    // first one.
    playlists.deletePlaylist(laterLog);
    EXPECT_EQ(QVariant("2020-05-06 07:08:09"), row(ids[1]).lastplayed);
}

TEST_F(AutoDJCratesDAOTest, ChangingTheIgnoreTimeModeRebuildsTheView) {
    const QList<TrackId> ids = addTracks(1);
    addCrate("source", true, ids);
    // sqlite_temp_master keeps the statement that created each temporary object. The result is
    // empty while the view does not exist.
    auto viewSql = [this] {
        QSqlQuery query(dbConnection());
        EXPECT_TRUE(query.exec(
                "SELECT sql FROM sqlite_temp_master WHERE name = 'temp_autodj_activetracks'"));
        return query.next() ? query.value(0).toString() : QString();
    };
    // The first pick builds the view. With a single track both modes return the same id, so only
    // the view's text tells them apart.
    EXPECT_EQ(ids[0], m_pDao->getRandomTrackId());
    EXPECT_TRUE(viewSql().endsWith("ORDER BY timesplayed, lastplayed")) << viewSql().toStdString();
    // Writing the setting is all the test does; by the end of the next pick the view must have the
    // new order.
    config()->setValue(kUseIgnoreTimeKey, true);
    EXPECT_EQ(ids[0], m_pDao->getRandomTrackId());
    EXPECT_TRUE(viewSql().endsWith("ORDER BY lastplayed")) << viewSql().toStdString();
}

TEST_F(AutoDJCratesDAOTest, TheTablesGoWithTheObject) {
    const QList<TrackId> ids = addTracks(1);
    addCrate("source", true, ids);
    create();
    // The new object is constructed before the assignment destroys the old one, so for a moment
    // both exist. The new DAO makes its tables only at the first pick, by when those of the old
    // one must be gone.
    m_pDao = std::make_unique<AutoDJCratesDAO>(
            m_autoDjPlaylistId, collection(), dbConnection(), config());
    EXPECT_EQ(ids[0], m_pDao->getRandomTrackId());
}

// The pool of the random pick: never-played tracks first, at least the
// share "MinimumAvailable" of the active tracks.
TEST_F(AutoDJCratesDAOTest, RandomPoolPrefersLeastPlayedTracks) {
    // poolSize is the number of tracks, taken from the front of ids, that the draws may return.
    // They are the least played ones, since the play counts never fall along the list.
    struct Case {
        int unplayed;
        int percent;
        int poolSize;
    };
    const Case cases[] = {
            {3, 20, 3}, // minimum 2, the three never-played tracks
            {1, 20, 2}, // the never-played track and the least-played one
            {0, 0, 0},  // nothing at all
            {0, 50, 5},
    };
    QList<TrackId> ids = addTracks(10);
    addCrate("source", true, ids);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.unplayed << " unplayed, " << c.percent << "%");
        // Track i has been played i - unplayed + 1 times.
        for (int i = 0; i < ids.size(); ++i) {
            // With 3 unplayed, tracks 0 to 2 get 0, track 3 gets 1 and track 9 gets 7. With 0
            // unplayed, track 0 already has one play.
            setTimesPlayed(ids[i], std::max(0, i - c.unplayed + 1));
        }
        config()->setValue(kMinimumAvailableKey, c.percent);
        // The counts were written by SQL, so each case gets a DAO that builds its table from them.
        m_pDao = std::make_unique<AutoDJCratesDAO>(
                m_autoDjPlaylistId, collection(), dbConnection(), config());
        // Enough draws to see the whole pool: with five equally likely tracks, the chance that a
        // given one stays away is 0.8 to the power of 200, about 4 in 10^20.
        const QSet<TrackId> drawn = draw(200);
        QSet<TrackId> expected;
        for (int i = 0; i < c.poolSize; ++i) {
            expected.insert(ids[i]);
        }
        if (expected.isEmpty()) {
            // An empty pool gives an invalid id on every draw, so the set holds just that one.
            expected.insert(TrackId());
        }
        EXPECT_EQ(expected, drawn);
    }
}

TEST_F(AutoDJCratesDAOTest, PickedTracksAreNotPickedAgainWhileQueued) {
    const QList<TrackId> ids = addTracks(3);
    addCrate("source", true, ids);
    config()->setValue(kMinimumAvailableKey, 20);
    PlaylistDAO& playlists = collection()->getPlaylistDAO();
    QSet<TrackId> picked;
    for (int i = 0; i < ids.size(); ++i) {
        const TrackId trackId = m_pDao->getRandomTrackId();
        ASSERT_TRUE(trackId.isValid());
        EXPECT_FALSE(picked.contains(trackId));
        picked.insert(trackId);
        // Queueing is what takes the track out of the active ones; the pick alone does not.
        ASSERT_TRUE(playlists.appendTracksToPlaylist({trackId}, m_autoDjPlaylistId));
    }
    EXPECT_EQ(QSet<TrackId>(ids.begin(), ids.end()), picked);

    // Every crate track is queued: one of the queued ones comes back, the
    // first in the queue (the pool is max(20 % of 3, 1) = 1).
    const TrackId first = playlists.getTrackIds(m_autoDjPlaylistId).first();
    EXPECT_EQ(QSet<TrackId>({first}), draw(20));

    // In ignore-time mode nothing is re-added.
    config()->setValue(kUseIgnoreTimeKey, true);
    // All three tracks are still queued, so no active one is left to pick.
    EXPECT_FALSE(m_pDao->getRandomTrackId().isValid());
}

TEST_F(AutoDJCratesDAOTest, IgnoreTimeKeepsRecentlyPlayedTracksOut) {
    // An hour and 100 minutes ago in a 90-minute window; the second is out.
    const QList<TrackId> ids = addPlayedCrateTracks({60 * 60, 6000, 24 * 3600});
    ASSERT_EQ(3, ids.size());
    // With a minimum of 0 no share has to be kept available, so the window alone decides.
    config()->setValue(kMinimumAvailableKey, 0);
    config()->setValue(kUseIgnoreTimeKey, true);
    config()->setValue(kIgnoreTimeKey, QString("01:30"));
    // 01:30 is 5400 seconds. The track played 3600 seconds ago is inside the window and stays out;
    // those at 6000 and 86400 seconds can be drawn.
    EXPECT_EQ(QSet<TrackId>({ids[1], ids[2]}), draw(100));
}

// The share of tracks kept available and the skip window, chosen on the
// Auto DJ page, change the random picks once applied, and not when
// cancelled.
TEST_F(AutoDJCratesDAOTest, ThePreferencePageDecidesTheRandomPicksOnApply) {
    // Played an hour, 100 minutes and a day ago.
    const QList<TrackId> ids = addPlayedCrateTracks({60 * 60, 6000, 24 * 3600});
    ASSERT_EQ(3, ids.size());
    // Without the page's choices 20 % of three tracks are kept available:
    // the pool is one track.
    const QSet<TrackId> all(ids.begin(), ids.end());
    // Which track comes up is left open; the size is enough to tell this state from the later
    // ones.
    ASSERT_EQ(1, draw(100).size());

    DlgPrefAutoDJ page(nullptr, config());
    page.autoDjMinimumAvailableSpinBox->setValue(100);
    // Cancelling resets the box to 20 and leaves the stored setting alone, so the draws still see
    // a pool of one.
    page.slotCancel();
    EXPECT_EQ(20, page.autoDjMinimumAvailableSpinBox->value());
    EXPECT_EQ(1, draw(100).size());

    // Entered again because the cancel discarded it. At 100 % all three tracks are in the pool,
    // however recently they were played.
    page.autoDjMinimumAvailableSpinBox->setValue(100);
    page.slotApply();
    EXPECT_EQ(all, draw(300));

    // Skipping what was played within 90 minutes, with none kept
    // available otherwise.
    page.autoDjMinimumAvailableSpinBox->setValue(0);
    page.autoDjIgnoreTimeCheckBox->setChecked(true);
    page.autoDjIgnoreTimeEdit->setTime(QTime(1, 30));
    page.slotCancel();
    // The applied minimum of 100 % still holds and the window is not in force, so even the track
    // played an hour ago can come.
    EXPECT_EQ(all, draw(300));
    page.autoDjMinimumAvailableSpinBox->setValue(0);
    page.autoDjIgnoreTimeCheckBox->setChecked(true);
    page.autoDjIgnoreTimeEdit->setTime(QTime(1, 30));
    page.slotApply();
    EXPECT_EQ(QSet<TrackId>({ids[1], ids[2]}), draw(200));
}

TEST_F(AutoDJCratesDAOTest, LibraryPickSkipsExcludedTracks) {
    const QList<TrackId> ids = addTracks(8);
    PlaylistDAO& playlists = collection()->getPlaylistDAO();
    ASSERT_TRUE(playlists.appendTracksToPlaylist({ids[0]}, m_autoDjPlaylistId));
    // Three reasons to be left out, one track each: ids[0] is in the playlist, ids[1] is marked
    // deleted in the library, and the file of ids[2] is marked deleted in its location row.
    exec(QString("UPDATE library SET tarvo_deleted = 1 WHERE id = %1").arg(ids[1].toString()));
    exec(QString("UPDATE track_locations SET fs_deleted = 1 WHERE id = (SELECT location FROM "
                 "library WHERE id = %1)")
                    .arg(ids[2].toString()));
    QSet<TrackId> drawn;
    for (int i = 0; i < 400; ++i) {
        drawn.insert(m_pDao->getRandomTrackIdFromLibrary(m_autoDjPlaylistId));
    }
    // Five eligible tracks: no edge band, every one can come.
    EXPECT_EQ(QSet<TrackId>({ids[3], ids[4], ids[5], ids[6], ids[7]}), drawn);

    // Nothing left outside the playlist.
    ASSERT_TRUE(playlists.appendTracksToPlaylist(ids.mid(3), m_autoDjPlaylistId));
    // The last five tracks are queued now and the first three are still excluded, so no candidate
    // remains and the id is invalid.
    EXPECT_FALSE(m_pDao->getRandomTrackIdFromLibrary(m_autoDjPlaylistId).isValid());
}

TEST_F(AutoDJCratesDAOTest, LibraryPickFavoursTheMiddleOfThePlayCounts) {
    const QList<TrackId> ids = addTracks(100);
    for (int i = 0; i < ids.size(); ++i) {
        // Track i has i plays, so its index in ids is also its place in the order of play counts.
        setTimesPlayed(ids[i], i);
    }
    int low = 0;
    int high = 0;
    int middle = 0;
    const int draws = 3200;
    for (int i = 0; i < draws; ++i) {
        const TrackId trackId = m_pDao->getRandomTrackIdFromLibrary(m_autoDjPlaylistId);
        ASSERT_TRUE(trackId.isValid());
        // Offsets 1..15 are the low band, 86..99 and 0 the high one.
        const int offset = ids.indexOf(trackId);
        if (offset >= 1 && offset <= 15) {
            ++low;
        } else if (offset == 0 || offset >= 86) {
            // Each band covers 15 of the 100 tracks, which leaves 70 for the middle.
            ++high;
        } else {
            ++middle;
        }
    }
    // One draw in 16 for each band: 200 expected, far from the middle's
    // 2800.
    EXPECT_GT(low, 100);
    EXPECT_LT(low, 320);
    EXPECT_GT(high, 100);
    EXPECT_LT(high, 320);
    EXPECT_GT(middle, 2500);
}

} // namespace
