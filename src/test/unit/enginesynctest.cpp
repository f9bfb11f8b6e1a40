/*
 * Drives an EngineSync and its internal clock through scripted decks, then checks who holds the
 * master role, which tempo and phase each side ended up with and how often a deck was told.
 * Requests and notifications go in through the engine or through the [InternalClock] controls; the
 * answers come back through the Syncable setters, which store and count them. Because a deck
 * overwrites its own tempo and phase with what it receives, many tests write those fields again
 * before the next step. Decks are registered before a request involves them, and registration
 * order matters when the engine has several decks to choose from. Engines are created one after
 * another, not side by side, since each owns the same control keys.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "control/controlobject.h"
#include "control/controlproxy.h"
#include "engine/channelhandle.h"
#include "engine/sync/enginesync.h"
#include "engine/sync/internalclock.h"
#include "test/tarvotest.h"
#include "test/unit/messagecapture.h"
#include "test/unit/mockenginechannel.h"

namespace {

// A deck as the sync engine sees it: tempo, phase and play state set by
// the test, and a record of what the sync engine told it. Like a deck, it
// takes the master values it is given as its own.
class TestSyncable : public Syncable {
  public:
    // A bpm of 0.0 makes a deck without a tempo. Base and current tempo start equal and drift
    // apart later, because the master setters change m_bpm but leave m_baseBpm alone.
    TestSyncable(const QString& group, double bpm, double beatDistance = 0.0, bool playing = false)
            : m_group(group),
              m_bpm(bpm),
              m_baseBpm(bpm),
              m_beatDistance(beatDistance),
              m_playing(playing) {
    }

    const QString& getGroup() const override {
        return m_group;
    }
    // Null unless a test sets m_pChannel. Decks with a null channel are still picked as tempo
    // targets in these tests; it takes a channel with setMaster(false) to rule one out.
    EngineChannel* getChannel() const override {
        return m_pChannel;
    }
    // The one place that changes m_mode, so the mode a test reads is the last one the engine
    // announced, not the one that was requested.
    void notifySyncModeChanged(SyncMode mode) override {
        m_mode = mode;
    }
    void notifyOnlyPlayingSyncable() override {
        ++m_onlyPlayingCount;
    }
    // Counts the request without moving m_beatDistance, so a test can tell being asked to sync
    // phase from being given a phase.
    void requestSyncPhase() override {
        ++m_syncPhaseCount;
    }
    SyncMode getSyncMode() const override {
        return m_mode;
    }
    bool isPlaying() const override {
        return m_playing;
    }
    double getBpm() const override {
        return m_bpm;
    }
    double getBeatDistance() const override {
        return m_beatDistance;
    }
    double getBaseBpm() const override {
        return m_baseBpm;
    }
    // Replaces the deck's own phase, so getBeatDistance() reports the master's value from here on,
    // until a test writes m_beatDistance again.
    void setMasterBeatDistance(double beatDistance) override {
        ++m_masterValueCount;
        m_beatDistance = beatDistance;
    }
    // Kept apart from m_baseBpm so that getBaseBpm() goes on reporting the deck's own base tempo.
    // A deck created with 0.0 thus still shows that it has no tempo of its own after it has joined
    // a clock at 124.
    void setMasterBaseBpm(double bpm) override {
        ++m_masterValueCount;
        m_receivedBaseBpm = bpm;
    }
    // Has a counter of its own besides the common one, which lets a test count tempo messages
    // without those that arrive through setMasterParams().
    void setMasterBpm(double bpm) override {
        ++m_masterValueCount;
        ++m_masterBpmCount;
        m_bpm = bpm;
    }
    // Sets phase, base tempo and tempo in one step and counts as one delivery; m_masterBpmCount
    // stays as it was.
    void setMasterParams(double beatDistance, double baseBpm, double bpm) override {
        ++m_masterValueCount;
        m_beatDistance = beatDistance;
        m_receivedBaseBpm = baseBpm;
        m_bpm = bpm;
    }
    // Stored beside m_bpm, not in it: the momentary tempo of a callback doesn't alter the tempo
    // the deck reports.
    void setInstantaneousBpm(double bpm) override {
        ++m_masterValueCount;
        m_instantaneousBpm = bpm;
    }

    void setPlaying(bool playing) {
        m_playing = playing;
    }
    // Changes the base tempo alone. A test that wants a deck to gain a tempo of its own after
    // creation has to write m_bpm as well.
    void setBaseBpm(double bpm) {
        m_baseBpm = bpm;
    }

    const QString m_group;
    EngineChannel* m_pChannel = nullptr;
    SyncMode m_mode = SYNC_NONE;
    double m_bpm;
    double m_baseBpm;
    double m_beatDistance;
    bool m_playing;
    double m_receivedBaseBpm = 0.0;
    double m_instantaneousBpm = 0.0;
    int m_onlyPlayingCount = 0;
    int m_syncPhaseCount = 0;
    // Raised by each of the four master value setters and by setInstantaneousBpm(). Zero therefore
    // proves that the engine sent this deck no values at all, even ones equal to what it already
    // had.
    int m_masterValueCount = 0;
    int m_masterBpmCount = 0;
};

class EngineSyncTest : public TarvoTest {
  protected:
    // m_pClock is read out of the engine, so m_pSync has to stay declared ahead of it: members are
    // initialized in declaration order.
    EngineSyncTest()
            : m_pSync(std::make_unique<EngineSync>(config())),
              m_pClock(m_pSync->getInternalClock()) {
    }

    // Numbers the groups from the count before insertion: the first deck is [Channel1], the second
    // [Channel2]. The returned pointer stays valid when the vector grows, since growing moves the
    // owning pointers and not the decks.
    TestSyncable* addDeck(double bpm, double beatDistance = 0.0, bool playing = false) {
        m_decks.push_back(std::make_unique<TestSyncable>(
                QStringLiteral("[Channel%1]").arg(m_decks.size() + 1), bpm, beatDistance, playing));
        m_pSync->addSyncableDeck(m_decks.back().get());
        return m_decks.back().get();
    }

    // Compares three views that have to agree: the engine's master, the clock's own mode and the
    // control seen from outside. A role change that misses one of them makes this false.
    bool clockIsMaster() const {
        return m_pSync->getMasterSyncable() == m_pClock && m_pClock->getSyncMode() == SYNC_MASTER &&
                clockControl("sync_master") == 1.0;
    }
    static double clockControl(const char* item) {
        return ControlObject::get(ConfigKey("[InternalClock]", item));
    }

    std::unique_ptr<EngineSync> m_pSync;
    // Points into the engine held by m_pSync and dangles once that is reset. Tests that replace
    // the engine use the new engine's clock or its controls instead.
    InternalClock* m_pClock;
    std::vector<std::unique_ptr<TestSyncable>> m_decks;
};

// getMasterSyncable() names the participant that leads, getMaster() its EngineChannel. Both are
// null here, but they differ once the clock leads, because the clock has no channel to return.
TEST_F(EngineSyncTest, FreshEngineHasNoMasterAndAClockAt124) {
    EXPECT_EQ(nullptr, m_pSync->getMasterSyncable());
    EXPECT_EQ(nullptr, m_pSync->getMaster());
    EXPECT_EQ(SYNC_NONE, m_pClock->getSyncMode());
    EXPECT_DOUBLE_EQ(124.0, m_pClock->getBpm());
    EXPECT_DOUBLE_EQ(124.0, m_pClock->getBaseBpm());
    EXPECT_DOUBLE_EQ(0.0, clockControl("sync_master"));
}

TEST_F(EngineSyncTest, EnablingOneDeckMakesTheClockMasterWithTheDecksTempoAndPhase) {
    TestSyncable* pDeck = addDeck(130.0, 0.3);
    m_pSync->requestEnableSync(pDeck, true);

    EXPECT_TRUE(clockIsMaster());
    EXPECT_EQ(nullptr, m_pSync->getMaster());
    EXPECT_EQ(SYNC_FOLLOWER, pDeck->m_mode);
    EXPECT_DOUBLE_EQ(130.0, m_pClock->getBpm());
    EXPECT_NEAR(0.3, m_pClock->getBeatDistance(), 1e-12);
    EXPECT_NEAR(0.3, clockControl("beat_distance"), 1e-12);
    // The deck then follows the clock, which holds its own values.
    EXPECT_DOUBLE_EQ(130.0, pDeck->m_bpm);
    EXPECT_DOUBLE_EQ(130.0, pDeck->m_receivedBaseBpm);
    // No other deck is there to align with, and the clock took its phase from this very deck, so
    // there is nothing to ask for.
    EXPECT_EQ(0, pDeck->m_syncPhaseCount);
}

// A tempo of 0.0 is not adopted. The values then flow the other way: the clock stays at 124 and
// the deck receives 124 as both tempo and base tempo.
TEST_F(EngineSyncTest, EnablingADeckWithoutTempoKeepsTheClockTempo) {
    TestSyncable* pDeck = addDeck(0.0);
    m_pSync->requestEnableSync(pDeck, true);

    EXPECT_TRUE(clockIsMaster());
    EXPECT_EQ(SYNC_FOLLOWER, pDeck->m_mode);
    EXPECT_DOUBLE_EQ(124.0, m_pClock->getBpm());
    EXPECT_DOUBLE_EQ(124.0, pDeck->m_bpm);
    EXPECT_DOUBLE_EQ(124.0, pDeck->m_receivedBaseBpm);
}

// Which deck's tempo and phase the clock adopts when the first deck is
// synced, and whether the new follower is asked for a phase sync.
TEST_F(EngineSyncTest, EnablingTheFirstDeckPicksItsTargetAmongTheUnsyncedDecks) {
    // Holds the constructor arguments of one unsynced deck, which are registered in the order they
    // are listed.
    struct Other {
        double bpm;
        double beatDistance;
        bool playing;
    };
    // One row: the other decks, the requester's play state and what the clock should hold
    // afterwards. The requester itself has 110 BPM at phase 0.25 in each row, so an expected 110
    // and 0.25 means that no other deck was chosen.
    struct Case {
        const char* name;
        bool requesterPlaying;
        std::vector<Other> others;
        double expectedBpm;
        double expectedBeatDistance;
        bool expectPhaseSync;
    };
    // In the first row the 0.0 deck is passed over although it plays, and 130 beats the earlier
    // 128 because it plays. In the second row nobody plays, so the first stopped deck with a
    // tempo, 128, is taken. A phase sync is expected in the rows where the chosen deck is playing.
    const std::vector<Case> cases = {
            {"a playing deck wins for a stopped requester", false,
                    {{0.0, 0.9, true}, {128.0, 0.1, false}, {130.0, 0.6, true}}, 130.0, 0.6, true},
            {"a stopped deck serves a stopped requester", false,
                    {{0.0, 0.9, false}, {128.0, 0.1, false}, {126.0, 0.2, false}}, 128.0, 0.1,
                    false},
            {"a stopped deck is ignored by a playing requester", true, {{128.0, 0.1, false}},
                    110.0, 0.25, false},
            {"the first playing deck wins over a later one", true,
                    {{128.0, 0.1, false}, {131.0, 0.7, true}, {133.0, 0.8, true}}, 131.0, 0.7, true},
            {"without others the requester's own values", false, {}, 110.0, 0.25, false},
    };
    // One engine at a time: each owns the clock's controls.
    m_pSync.reset();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lives for one iteration, so its controls are gone before the next row creates them. Its
        // destructor stores the clock tempo in the config that the rows share; no row relies on
        // the clock's starting tempo, as the requester always brings 110.
        EngineSync sync(config());
        std::vector<std::unique_ptr<TestSyncable>> others;
        for (const Other& other : c.others) {
            others.push_back(std::make_unique<TestSyncable>(
                    QStringLiteral("[Channel%1]").arg(others.size() + 2),
                    other.bpm,
                    other.beatDistance,
                    other.playing));
        }
        TestSyncable requester("[Channel1]", 110.0, 0.25, c.requesterPlaying);
        sync.addSyncableDeck(&requester);
        for (const auto& pOther : others) {
            sync.addSyncableDeck(pOther.get());
        }

        sync.requestEnableSync(&requester, true);

        InternalClock* pClock = sync.getInternalClock();
        EXPECT_EQ(pClock, sync.getMasterSyncable());
        EXPECT_DOUBLE_EQ(c.expectedBpm, pClock->getBpm());
        EXPECT_NEAR(c.expectedBeatDistance, pClock->getBeatDistance(), 1e-12);
        EXPECT_EQ(SYNC_FOLLOWER, requester.m_mode);
        EXPECT_DOUBLE_EQ(c.expectedBpm, requester.m_bpm);
        EXPECT_EQ(c.expectPhaseSync ? 1 : 0, requester.m_syncPhaseCount);
        for (const auto& pOther : others) {
            EXPECT_EQ(SYNC_NONE, pOther->m_mode);
            // Checked by count and not by value, which would miss a delivery that happened to
            // match the deck's own tempo.
            EXPECT_EQ(0, pOther->m_masterValueCount) << "an unsynced deck got master values";
        }
        EXPECT_EQ(nullptr, sync.getMaster());
    }
}

// The 140 deck plays and is registered ahead of the 128 one, so it would win by order. Its channel
// is not routed to the master, so the clock has to end at 128 and phase 0.1 instead.
TEST_F(EngineSyncTest, ADeckNotRoutedToTheMasterIsNoTarget) {
    TestSyncable* pRequester = addDeck(110.0, 0.25);
    TestSyncable* pOffMaster = addDeck(140.0, 0.9, true);
    TestSyncable* pOnMaster = addDeck(128.0, 0.1, true);
    ChannelHandleFactory factory;
    const auto channelFor = [&factory](const TestSyncable* pDeck) {
        return ChannelHandleAndGroup(factory.getOrCreateHandle(pDeck->getGroup()), pDeck->getGroup());
    };
    MockEngineChannel offMaster(channelFor(pOffMaster), EngineChannel::CENTER);
    MockEngineChannel onMaster(channelFor(pOnMaster), EngineChannel::CENTER);
    offMaster.setMaster(false);
    onMaster.setMaster(true);
    // Set after registration, so the engine has to ask for the channel when it chooses a target
    // and can't rely on what it saw in addSyncableDeck().
    pOffMaster->m_pChannel = &offMaster;
    pOnMaster->m_pChannel = &onMaster;

    m_pSync->requestEnableSync(pRequester, true);
    EXPECT_DOUBLE_EQ(128.0, m_pClock->getBpm());
    EXPECT_NEAR(0.1, m_pClock->getBeatDistance(), 1e-12);
    EXPECT_EQ(1, pRequester->m_syncPhaseCount);
}

// The engine thread asks for the master's channel every callback while
// another thread moves the master role between two decks and the clock.
TEST_F(EngineSyncTest, TheMastersChannelIsReadSafelyWhileTheMasterChanges) {
    TestSyncable* pFirst = addDeck(120.0);
    TestSyncable* pSecond = addDeck(125.0);
    ChannelHandleFactory factory;
    MockEngineChannel first(
            ChannelHandleAndGroup(factory.getOrCreateHandle("[Channel1]"), "[Channel1]"),
            EngineChannel::CENTER);
    MockEngineChannel second(
            ChannelHandleAndGroup(factory.getOrCreateHandle("[Channel2]"), "[Channel2]"),
            EngineChannel::CENTER);
    pFirst->m_pChannel = &first;
    pSecond->m_pChannel = &second;

    // These three are shared by both threads and hence atomic. The engine thread only counts; the
    // checks run on the test thread after the join.
    std::atomic<bool> done{false};
    std::atomic<int> unexpected{0};
    std::atomic<int> seenDecks{0};
    // Captures the locals by reference, so the thread has to be joined before they go out of
    // scope. The channel pointer is compared and not dereferenced; null is expected too, whenever
    // the clock leads.
    std::thread engine([&] {
        while (!done.load()) {
            const EngineChannel* pMaster = m_pSync->getMaster();
            if (pMaster && pMaster != &first && pMaster != &second) {
                unexpected.fetch_add(1);
            }
            seenDecks.fetch_add(pMaster ? 1 : 0);
        }
    });
    // Even rounds make pSecond master, odd ones pFirst. Every third round the new master then asks
    // to follow, which hands the role to the clock. The last round matters: 1999 is odd and 1999 %
    // 3 is 1, so pFirst stays master. With 2002 rounds the last would be 2001, divisible by 3,
    // leaving the clock as master, and the wait below might never end.
    for (int i = 0; i < 2000; ++i) {
        m_pSync->requestSyncMode(i % 2 ? pFirst : pSecond, SYNC_MASTER);
        if (i % 3 == 0) {
            m_pSync->requestSyncMode(i % 2 ? pFirst : pSecond, SYNC_FOLLOWER);
        }
    }
    // The last request left a deck master: the engine thread sees it.
    while (seenDecks.load() == 0) {
        std::this_thread::yield();
    }
    // Set only after a deck has been seen, so the thread can't finish without having read a
    // non-null channel at least once.
    done.store(true);
    engine.join();
    EXPECT_EQ(&first, m_pSync->getMaster());
    EXPECT_EQ(0, unexpected.load());
}

// pFirst plays and the others are stopped, so the clock takes pFirst's own 128. Whether a later
// follower is asked for a phase sync then depends on a synced deck playing at that moment: yes for
// pSecond, no for pThird once pFirst has stopped.
TEST_F(EngineSyncTest, FollowersJoinTheClockAndArePhaseSyncedWhileASyncedDeckPlays) {
    TestSyncable* pFirst = addDeck(128.0, 0.5, true);
    TestSyncable* pSecond = addDeck(120.0, 0.1, false);
    TestSyncable* pThird = addDeck(0.0);
    m_pSync->requestEnableSync(pFirst, true);
    ASSERT_TRUE(clockIsMaster());

    m_pSync->requestEnableSync(pSecond, true);
    EXPECT_EQ(SYNC_FOLLOWER, pSecond->m_mode);
    EXPECT_DOUBLE_EQ(128.0, pSecond->m_bpm) << "a later follower takes the clock's tempo";
    EXPECT_EQ(1, pSecond->m_syncPhaseCount);

    pFirst->setPlaying(false);
    m_pSync->requestEnableSync(pThird, true);
    EXPECT_EQ(0, pThird->m_syncPhaseCount) << "no synced deck plays";
    EXPECT_DOUBLE_EQ(128.0, pThird->m_bpm);
    EXPECT_TRUE(clockIsMaster());

    // Enabling twice changes nothing.
    const int valueCount = pThird->m_masterValueCount;
    m_pSync->requestEnableSync(pThird, true);
    EXPECT_EQ(valueCount, pThird->m_masterValueCount);
}

// After its own request pNoTempo reports the clock's 124 as its tempo, while its base tempo is
// still 0.0. That base value is what still marks it as a deck without a tempo, so the clock's 124
// gives way to the 140 of the joining deck.
TEST_F(EngineSyncTest, AFollowerJoiningAClockWithoutSyncedTempoGivesTheClockItsOwn) {
    TestSyncable* pNoTempo = addDeck(0.0);
    TestSyncable* pDeck = addDeck(0.0);
    m_pSync->requestEnableSync(pNoTempo, true);
    ASSERT_TRUE(clockIsMaster());

    pDeck->m_bpm = 140.0;
    pDeck->setBaseBpm(140.0);
    pDeck->m_beatDistance = 0.4;
    m_pSync->requestEnableSync(pDeck, true);
    EXPECT_DOUBLE_EQ(140.0, m_pClock->getBpm());
    EXPECT_NEAR(0.4, m_pClock->getBeatDistance(), 1e-12);
    EXPECT_DOUBLE_EQ(140.0, pNoTempo->m_bpm) << "the other follower takes the new tempo";
}

TEST_F(EngineSyncTest, RequestingMasterMakesTheDeckMasterAndEveryoneTakesItsValues) {
    TestSyncable* pFollower = addDeck(120.0);
    TestSyncable* pMaster = addDeck(132.0, 0.75);
    // The stopped, unsynced pMaster is already the target here, so the clock and the follower get
    // 132 and 0.75 at this point. The master request below has to keep those values while the
    // roles change.
    m_pSync->requestEnableSync(pFollower, true);
    ASSERT_TRUE(clockIsMaster());

    m_pSync->requestSyncMode(pMaster, SYNC_MASTER);
    EXPECT_EQ(pMaster, m_pSync->getMasterSyncable());
    EXPECT_EQ(SYNC_MASTER, pMaster->m_mode);
    // The clock was in sync as master, so it steps down to follower instead of leaving. If it had
    // not been in sync, it would stay at SYNC_NONE.
    EXPECT_EQ(SYNC_FOLLOWER, m_pClock->getSyncMode());
    EXPECT_DOUBLE_EQ(0.0, clockControl("sync_master"));
    EXPECT_DOUBLE_EQ(132.0, m_pClock->getBpm());
    EXPECT_NEAR(0.75, m_pClock->getBeatDistance(), 1e-12);
    EXPECT_EQ(SYNC_FOLLOWER, pFollower->m_mode);
    EXPECT_DOUBLE_EQ(132.0, pFollower->m_bpm);
    EXPECT_NEAR(0.75, pFollower->m_beatDistance, 1e-12);
    EXPECT_DOUBLE_EQ(132.0, pFollower->m_receivedBaseBpm);
}

TEST_F(EngineSyncTest, MasterRequestWithoutSyncLeavesTheClockOutOfSync) {
    TestSyncable* pDeck = addDeck(126.0, 0.2);
    m_pSync->requestSyncMode(pDeck, SYNC_MASTER);
    EXPECT_EQ(pDeck, m_pSync->getMasterSyncable());
    EXPECT_EQ(SYNC_NONE, m_pClock->getSyncMode());
    EXPECT_DOUBLE_EQ(126.0, m_pClock->getBpm()) << "the clock still takes the master's values";
}

TEST_F(EngineSyncTest, ASecondMasterRequestMovesTheMasterRole) {
    TestSyncable* pFirst = addDeck(120.0, 0.1);
    TestSyncable* pSecond = addDeck(125.0, 0.6);
    // pFirst is the target of this request, so pSecond drops its 125 and 0.6 for 120 and 0.1. That
    // is why its own values are written back before it asks for the master role.
    m_pSync->requestEnableSync(pSecond, true);
    m_pSync->requestSyncMode(pFirst, SYNC_MASTER);
    ASSERT_EQ(pFirst, m_pSync->getMasterSyncable());

    // The follower's own tempo and phase, as after a nudge.
    pSecond->m_bpm = 125.0;
    pSecond->m_beatDistance = 0.6;
    m_pSync->requestSyncMode(pSecond, SYNC_MASTER);
    EXPECT_EQ(pSecond, m_pSync->getMasterSyncable());
    EXPECT_EQ(SYNC_MASTER, pSecond->m_mode);
    EXPECT_EQ(SYNC_FOLLOWER, pFirst->m_mode);
    EXPECT_DOUBLE_EQ(125.0, pFirst->m_bpm);
    EXPECT_NEAR(0.6, pFirst->m_beatDistance, 1e-12);

    // Asking again for what it already is changes nothing and logs nothing.
    MessageCapture capture;
    m_pSync->requestSyncMode(pSecond, SYNC_MASTER);
    EXPECT_EQ(pSecond, m_pSync->getMasterSyncable());
    EXPECT_FALSE(capture.contains("Logic Error"));
}

// The clock took 127 when the deck became master and keeps it when the roles swap, so the deck
// hears the same tempo as before.
TEST_F(EngineSyncTest, AMasterDeckAskingToFollowHandsOverToTheClock) {
    TestSyncable* pDeck = addDeck(127.0, 0.3);
    m_pSync->requestSyncMode(pDeck, SYNC_MASTER);
    m_pSync->requestSyncMode(pDeck, SYNC_FOLLOWER);
    EXPECT_TRUE(clockIsMaster());
    EXPECT_EQ(SYNC_FOLLOWER, pDeck->m_mode);
    EXPECT_DOUBLE_EQ(127.0, m_pClock->getBpm());
    EXPECT_DOUBLE_EQ(127.0, pDeck->m_bpm);
}

// With nobody leading, asking to follow works like enabling sync: the clock becomes master with
// the deck's 118 and 0.45.
TEST_F(EngineSyncTest, AFollowerRequestWithoutMasterMakesTheClockMaster) {
    TestSyncable* pDeck = addDeck(118.0, 0.45);
    m_pSync->requestSyncMode(pDeck, SYNC_FOLLOWER);
    EXPECT_TRUE(clockIsMaster());
    EXPECT_EQ(SYNC_FOLLOWER, pDeck->m_mode);
    EXPECT_DOUBLE_EQ(118.0, m_pClock->getBpm());
    EXPECT_NEAR(0.45, m_pClock->getBeatDistance(), 1e-12);

    // Under a master deck a follower request only joins.
    TestSyncable* pMaster = addDeck(121.0);
    m_pSync->requestSyncMode(pMaster, SYNC_MASTER);
    // Its own 90 is not considered, because a deck with a tempo already leads.
    TestSyncable* pLate = addDeck(90.0);
    m_pSync->requestSyncMode(pLate, SYNC_FOLLOWER);
    EXPECT_EQ(pMaster, m_pSync->getMasterSyncable());
    EXPECT_DOUBLE_EQ(121.0, pLate->m_bpm);
}

// The two ways to leave are both used: requestEnableSync(false) for the master and SYNC_NONE for
// the follower. The first leaves a synced deck with a base tempo of 100 behind, so the clock takes
// over; the second leaves nobody, so the clock drops out of sync too.
TEST_F(EngineSyncTest, TheMasterDeckLeavingHandsOverToTheClockOrEndsSync) {
    TestSyncable* pMaster = addDeck(124.5, 0.2);
    TestSyncable* pFollower = addDeck(100.0);
    m_pSync->requestEnableSync(pFollower, true);
    m_pSync->requestSyncMode(pMaster, SYNC_MASTER);
    ASSERT_EQ(pMaster, m_pSync->getMasterSyncable());

    m_pSync->requestEnableSync(pMaster, false);
    EXPECT_EQ(SYNC_NONE, pMaster->m_mode);
    EXPECT_TRUE(clockIsMaster());
    EXPECT_DOUBLE_EQ(124.5, m_pClock->getBpm()) << "the clock keeps the leaving master's tempo";
    EXPECT_EQ(SYNC_FOLLOWER, pFollower->m_mode);

    m_pSync->requestSyncMode(pFollower, SYNC_NONE);
    EXPECT_EQ(SYNC_NONE, pFollower->m_mode);
    EXPECT_EQ(nullptr, m_pSync->getMasterSyncable());
    EXPECT_EQ(SYNC_NONE, m_pClock->getSyncMode());
    EXPECT_DOUBLE_EQ(0.0, clockControl("sync_master"));

    // Disabling a deck that is not synced is a no-op.
    m_pSync->requestEnableSync(pFollower, false);
    EXPECT_EQ(nullptr, m_pSync->getMasterSyncable());
}

TEST_F(EngineSyncTest, TheLastDeckWithATempoLeavingEndsSyncForFollowersWithoutTempo) {
    TestSyncable* pTempo = addDeck(120.0);
    TestSyncable* pNoTempo = addDeck(0.0);
    m_pSync->requestEnableSync(pTempo, true);
    // Joining gives pNoTempo the clock's 120 as its current tempo, but its base tempo stays 0.0.
    // When pTempo leaves, getBaseBpm() is what shows that no synced deck has a tempo of its own,
    // and sync ends although a follower remains.
    m_pSync->requestEnableSync(pNoTempo, true);
    m_pSync->requestEnableSync(pTempo, false);
    EXPECT_EQ(nullptr, m_pSync->getMasterSyncable());
    EXPECT_EQ(SYNC_NONE, m_pClock->getSyncMode());
    // The deck without a tempo keeps its mode without a master.
    EXPECT_EQ(SYNC_FOLLOWER, pNoTempo->m_mode);
}

// Tries to remove the clock in two ways, by a direct request and through its control. Both have to
// be refused, since the synced deck would otherwise follow nobody, and the control has to return
// to 1 so that it doesn't contradict the engine.
TEST_F(EngineSyncTest, TheClockStaysMasterWhileASyncedDeckHasATempo) {
    TestSyncable* pDeck = addDeck(120.0);
    m_pSync->requestEnableSync(pDeck, true);
    ASSERT_TRUE(clockIsMaster());

    m_pSync->requestSyncMode(m_pClock, SYNC_NONE);
    EXPECT_TRUE(clockIsMaster());

    ControlProxy syncMaster("[InternalClock]", "sync_master");
    syncMaster.set(0.0);
    EXPECT_TRUE(clockIsMaster()) << "the control keeps 1";
    EXPECT_DOUBLE_EQ(1.0, syncMaster.get());
}

// No deck is synced here, so the clock may give up the role. Switched off by its control it ends
// as a follower without a master, not at SYNC_NONE as it does when the last synced deck leaves.
TEST_F(EngineSyncTest, TheClockMasterControlTogglesTheClock) {
    ControlProxy syncMaster("[InternalClock]", "sync_master");
    syncMaster.set(1.0);
    EXPECT_TRUE(clockIsMaster());

    syncMaster.set(0.0);
    EXPECT_EQ(nullptr, m_pSync->getMasterSyncable());
    EXPECT_EQ(SYNC_FOLLOWER, m_pClock->getSyncMode());
    EXPECT_DOUBLE_EQ(0.0, syncMaster.get());

    syncMaster.set(1.0);
    EXPECT_TRUE(clockIsMaster());
}

TEST_F(EngineSyncTest, TheClockTakingTheMasterRoleFromADeckHandsOutItsOwnValues) {
    TestSyncable* pMaster = addDeck(122.0, 0.5);
    TestSyncable* pFollower = addDeck(100.0);
    m_pSync->requestEnableSync(pFollower, true);
    m_pSync->requestSyncMode(pMaster, SYNC_MASTER);
    // Moves the clock away from the master's 0.5 so that the two phases can be told apart. Both
    // decks ending at 0.125 shows that the clock handed out its own phase and did not adopt the
    // old master's.
    m_pClock->setMasterBeatDistance(0.125);

    ControlProxy("[InternalClock]", "sync_master").set(1.0);
    EXPECT_TRUE(clockIsMaster());
    EXPECT_EQ(SYNC_FOLLOWER, pMaster->m_mode);
    for (const TestSyncable* pDeck : {pMaster, pFollower}) {
        EXPECT_DOUBLE_EQ(122.0, pDeck->m_bpm);
        EXPECT_NEAR(0.125, pDeck->m_beatDistance, 1e-12);
    }
}

// A null request has to pass without any message, while a second registration is reported and then
// dropped.
TEST_F(EngineSyncTest, ANullOrDoubleRegisteredSyncableChangesNothing) {
    TestSyncable* pDeck = addDeck(120.0);
    {
        // The inner block ends this capture before the next one starts, so the two cases don't
        // share messages.
        MessageCapture capture;
        m_pSync->requestSyncMode(nullptr, SYNC_MASTER);
        EXPECT_EQ(nullptr, m_pSync->getMasterSyncable());
        EXPECT_TRUE(capture.messages().isEmpty());
    }
    MessageCapture capture;
    m_pSync->addSyncableDeck(pDeck);
    EXPECT_TRUE(capture.contains("BaseSyncableListener: already has"));

    // Registered once: a tempo change reaches it once.
    TestSyncable* pOther = addDeck(100.0);
    m_pSync->requestEnableSync(pDeck, true);
    m_pSync->requestEnableSync(pOther, true);
    const int before = pDeck->m_masterBpmCount;
    m_pSync->notifyBpmChanged(pOther, 101.0);
    // A deck stored twice would be told twice and give before + 2.
    EXPECT_EQ(before + 1, pDeck->m_masterBpmCount);
    EXPECT_EQ(pDeck, m_pSync->getSyncableForGroup("[Channel1]"));
    // The clock can be master but is not found by group: the lookup covers the decks.
    EXPECT_EQ(nullptr, m_pSync->getSyncableForGroup("[InternalClock]"));
}

// A follower may drive the tempo as well. It changes its own value first and then reports it, as
// notifyBpmChanged() announces a change that has already happened; the clock and the other synced
// deck move to 126 while the unsynced one stays at 90.
TEST_F(EngineSyncTest, ATempoChangeOfAnySyncedParticipantReachesTheOthers) {
    TestSyncable* pFirst = addDeck(120.0);
    TestSyncable* pSecond = addDeck(120.0);
    TestSyncable* pUnsynced = addDeck(90.0);
    m_pSync->requestEnableSync(pFirst, true);
    m_pSync->requestEnableSync(pSecond, true);

    pSecond->m_bpm = 126.0;
    m_pSync->notifyBpmChanged(pSecond, 126.0);
    EXPECT_DOUBLE_EQ(126.0, m_pClock->getBpm());
    EXPECT_DOUBLE_EQ(126.0, pFirst->m_bpm);
    EXPECT_DOUBLE_EQ(90.0, pUnsynced->m_bpm);

    // The clock's own tempo control, set from outside while it leads.
    ControlProxy("[InternalClock]", "bpm").set(100.0);
    EXPECT_DOUBLE_EQ(100.0, pFirst->m_bpm);
    EXPECT_DOUBLE_EQ(100.0, pSecond->m_bpm);
    EXPECT_DOUBLE_EQ(90.0, pUnsynced->m_bpm);
}

TEST_F(EngineSyncTest, ABpmUpdateRequestGetsTheMastersValues) {
    TestSyncable* pDeck = addDeck(0.0);
    m_pSync->requestEnableSync(pDeck, true);
    ASSERT_TRUE(clockIsMaster());
    pDeck->m_bpm = 133.0;
    // The clock has a tempo, so the 133 is not taken over: the deck is sent back to 124, in base
    // tempo as well as tempo.
    m_pSync->requestBpmUpdate(pDeck, 133.0);
    EXPECT_DOUBLE_EQ(124.0, pDeck->m_receivedBaseBpm);
    EXPECT_DOUBLE_EQ(124.0, pDeck->m_bpm);
    EXPECT_DOUBLE_EQ(124.0, m_pClock->getBpm());

    // A master without a tempo takes the requester's.
    TestSyncable* pMaster = addDeck(0.0);
    m_pSync->requestSyncMode(pMaster, SYNC_MASTER);
    // pMaster leads with 0.0, so there is no tempo to answer with. The requested 140 is taken
    // instead and reaches both the clock and the master.
    m_pSync->requestBpmUpdate(pDeck, 140.0);
    EXPECT_DOUBLE_EQ(140.0, m_pClock->getBpm());
    EXPECT_DOUBLE_EQ(140.0, pMaster->m_bpm);
}

// Joining the clock writes 124 into both decks, which would look like an existing tempo. Their
// m_bpm is therefore set back to 0.0 before the first track is loaded.
TEST_F(EngineSyncTest, ALoadedTrackSetsTheTempoOnlyWithoutAnotherSyncedTempo) {
    TestSyncable* pDeck = addDeck(0.0);
    TestSyncable* pOther = addDeck(0.0);
    m_pSync->requestEnableSync(pDeck, true);
    m_pSync->requestEnableSync(pOther, true);
    // Decks without a track report no tempo, whatever they were told.
    pDeck->m_bpm = 0.0;
    pOther->m_bpm = 0.0;

    m_pSync->notifyTrackLoaded(pDeck, 128.0);
    EXPECT_DOUBLE_EQ(128.0, m_pClock->getBpm());
    EXPECT_DOUBLE_EQ(128.0, pOther->m_bpm);

    // Now the other deck has a tempo: the loading deck takes the master's.
    pDeck->m_bpm = 0.0;
    // pOther got 128 from the first load while its base tempo is still 0.0, so it is the current
    // tempo that counts as another synced tempo here. The offered 90 is dropped and the deck
    // receives 128.
    m_pSync->notifyTrackLoaded(pDeck, 90.0);
    EXPECT_DOUBLE_EQ(128.0, pDeck->m_bpm);
    EXPECT_DOUBLE_EQ(128.0, m_pClock->getBpm());

    // Not a follower: ignored.
    TestSyncable* pUnsynced = addDeck(0.0);
    m_pSync->notifyTrackLoaded(pUnsynced, 70.0);
    EXPECT_DOUBLE_EQ(128.0, m_pClock->getBpm());
}

// Play flags are changed before notifyPlaying() is called, because the engine has to look at the
// other decks' states to find out who is the only one playing.
TEST_F(EngineSyncTest, PlayStateChangesUnderTheClockAdoptThePhaseOfTheOnlyPlayer) {
    TestSyncable* pFirst = addDeck(120.0, 0.1, true);
    TestSyncable* pSecond = addDeck(120.0, 0.2, true);
    TestSyncable* pUnsynced = addDeck(120.0, 0.7, false);
    m_pSync->requestEnableSync(pFirst, true);
    m_pSync->requestEnableSync(pSecond, true);
    ASSERT_TRUE(clockIsMaster());

    pFirst->setPlaying(false);
    pSecond->m_beatDistance = 0.35;
    const int onlyBefore = pSecond->m_onlyPlayingCount;
    m_pSync->notifyPlaying(pFirst, false);
    EXPECT_EQ(onlyBefore + 1, pSecond->m_onlyPlayingCount);
    EXPECT_NEAR(0.35, m_pClock->getBeatDistance(), 1e-12);
    EXPECT_NEAR(0.35, pFirst->m_beatDistance, 1e-12) << "the clock hands its phase on";

    // With exactly one unsynced deck playing, its phase wins.
    pUnsynced->setPlaying(true);
    m_pSync->notifyPlaying(pUnsynced, true);
    EXPECT_NEAR(0.35, m_pClock->getBeatDistance(), 1e-12) << "the unsynced reporter is ignored";
    // pSecond's state has not changed; the repeated report from a synced deck makes the engine
    // look again. It now finds pUnsynced as the one unsynced player, and its 0.7 goes ahead of
    // pSecond's 0.35.
    m_pSync->notifyPlaying(pSecond, true);
    EXPECT_NEAR(0.7, m_pClock->getBeatDistance(), 1e-12);

    // Two synced decks playing: nothing.
    pFirst->setPlaying(true);
    // A value of its own, so that adopting pFirst's phase would show up as 0.9 in the clock.
    pFirst->m_beatDistance = 0.9;
    m_pSync->notifyPlaying(pFirst, true);
    EXPECT_NEAR(0.7, m_pClock->getBeatDistance(), 1e-12);
}

TEST_F(EngineSyncTest, PlayStateChangesUnderAMasterDeckChangeNothing) {
    TestSyncable* pMaster = addDeck(120.0, 0.1, true);
    TestSyncable* pFollower = addDeck(120.0, 0.2, false);
    m_pSync->requestEnableSync(pFollower, true);
    m_pSync->requestSyncMode(pMaster, SYNC_MASTER);
    // Both values are read after the role change, which may itself alter them, so the comparison
    // covers the play reports alone.
    const double clockPhase = m_pClock->getBeatDistance();
    const int onlyBefore = pMaster->m_onlyPlayingCount;

    pMaster->setPlaying(false);
    m_pSync->notifyPlaying(pMaster, false);
    pMaster->setPlaying(true);
    m_pSync->notifyPlaying(pMaster, true);
    EXPECT_EQ(pMaster, m_pSync->getMasterSyncable());
    EXPECT_EQ(onlyBefore, pMaster->m_onlyPlayingCount);
    EXPECT_DOUBLE_EQ(clockPhase, m_pClock->getBeatDistance());
}

TEST_F(EngineSyncTest, OnlyTheMastersCallbackValuesReachTheFollowers) {
    TestSyncable* pMaster = addDeck(120.0, 0.0);
    TestSyncable* pFollower = addDeck(120.0, 0.0);
    m_pSync->requestEnableSync(pFollower, true);
    ASSERT_TRUE(clockIsMaster());

    // Under the clock: its tempo at the start, its phase at the end.
    m_pSync->onCallbackStart(48000, 1024);
    EXPECT_DOUBLE_EQ(120.0, pFollower->m_instantaneousBpm);
    m_pSync->onCallbackEnd(48000, 1024);
    // At 120 BPM and 48000 Hz a beat lasts 48000 * 60 / 120 = 24000 frames. The buffer of 1024
    // samples holds two channels, so the clock moves on by 512 frames, about 0.0213 of a beat from
    // 0.0.
    EXPECT_NEAR(512.0 / 24000.0, pFollower->m_beatDistance, 1e-12);

    // Under a deck: the clock keeps counting but the decks hear the deck.
    m_pSync->requestSyncMode(pMaster, SYNC_MASTER);
    m_pSync->notifyBeatDistanceChanged(pMaster, 0.5);
    m_pSync->notifyInstantaneousBpmChanged(pMaster, 121.0);
    m_pSync->onCallbackStart(48000, 1024);
    m_pSync->onCallbackEnd(48000, 1024);
    EXPECT_NEAR(0.5, pFollower->m_beatDistance, 1e-12);
    EXPECT_DOUBLE_EQ(121.0, pFollower->m_instantaneousBpm);
    // The clock took the master's 0.5 and then counted one buffer on from there. The step is still
    // 512 / 24000, so the momentary 121 did not change the clock's tempo of 120.
    EXPECT_NEAR(0.5 + 512.0 / 24000.0, m_pClock->getBeatDistance(), 1e-12);

    // A follower's reports go nowhere.
    m_pSync->notifyBeatDistanceChanged(pFollower, 0.9);
    m_pSync->notifyInstantaneousBpmChanged(pFollower, 60.0);
    EXPECT_NEAR(0.5 + 512.0 / 24000.0, m_pClock->getBeatDistance(), 1e-12);
    // The master's own report of 0.5 isn't sent back to it, so the field still has its initial
    // 0.0.
    EXPECT_NEAR(0.0, pMaster->m_beatDistance, 1e-12);
    EXPECT_DOUBLE_EQ(121.0, pFollower->m_instantaneousBpm);
}

// The answer needs both conditions: the named deck is synced, and a synced deck other than it
// plays. The last step swaps the play states to show that the deck's own playing doesn't count.
TEST_F(EngineSyncTest, OtherSyncedPlayingIgnoresTheGroupsOwnDeck) {
    TestSyncable* pOwn = addDeck(120.0, 0.0, false);
    TestSyncable* pOther = addDeck(120.0, 0.0, true);
    EXPECT_FALSE(m_pSync->otherSyncedPlaying(pOwn->getGroup()));
    m_pSync->requestEnableSync(pOther, true);
    EXPECT_FALSE(m_pSync->otherSyncedPlaying(pOwn->getGroup())) << "own deck not synced";
    m_pSync->requestEnableSync(pOwn, true);
    EXPECT_TRUE(m_pSync->otherSyncedPlaying(pOwn->getGroup()));
    pOther->setPlaying(false);
    pOwn->setPlaying(true);
    EXPECT_FALSE(m_pSync->otherSyncedPlaying(pOwn->getGroup()));
}

// The notice is repeated after a request even if the same deck is still the only player, hence 1
// and then 2. Once pStopped plays too, neither deck is told.
TEST_F(EngineSyncTest, TheOnlyPlayingSyncedDeckIsToldAfterEachRequest) {
    TestSyncable* pPlaying = addDeck(120.0, 0.0, true);
    TestSyncable* pStopped = addDeck(120.0, 0.0, false);
    m_pSync->requestEnableSync(pPlaying, true);
    EXPECT_EQ(1, pPlaying->m_onlyPlayingCount);
    m_pSync->requestEnableSync(pStopped, true);
    EXPECT_EQ(2, pPlaying->m_onlyPlayingCount);
    pStopped->setPlaying(true);
    m_pSync->requestSyncMode(pStopped, SYNC_MASTER);
    EXPECT_EQ(2, pPlaying->m_onlyPlayingCount) << "two synced decks play";
    EXPECT_EQ(0, pStopped->m_onlyPlayingCount);
}

TEST_F(EngineSyncTest, DestroyingTheEngineStoresTheClockTempo) {
    struct Case {
        double bpm;
        const char* stored;
    };
    // The stored text has up to six significant digits and no trailing zeros: 99.123456789 becomes
    // 99.1235 and 124.0 becomes 124.
    for (const Case c : {Case{127.5, "127.5"}, Case{124.0, "124"}, Case{99.123456789, "99.1235"}}) {
        SCOPED_TRACE(c.stored);
        // A separate step on purpose: the assignment below builds the new engine before it
        // releases the old one, so without this reset two engines would own the clock's controls
        // for a moment.
        m_pSync.reset();
        m_pSync = std::make_unique<EngineSync>(config());
        ControlProxy("[InternalClock]", "bpm").set(c.bpm);
        // The tempo is written by the destructor, so the engine has to be gone before the config
        // is read.
        m_pSync.reset();
        EXPECT_QSTRING_EQ(c.stored, config()->getValueString(ConfigKey("[InternalClock]", "bpm")));
    }
}

} // namespace
