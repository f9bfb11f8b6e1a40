#include <gtest/gtest.h>

#include <QFileInfo>
#include <atomic>
#include <thread>

#include "control/controlobject.h"
#include "control/controlproxy.h"
#include "engine/enginebuffer.h"
#include "engine/enginedeck.h"
#include "engine/sync/enginesync.h"
#include "engine/sync/internalclock.h"
#include "engine/synccontrol.h"
#include "test/signalpathtest.h"
#include "track/beatfactory.h"
#include "track/track.h"
#include "util/realtimethread.h"

// Who changes the sync modes: requests made while a sound callback thread
// runs the engine are applied by that thread, so that a stopped deck's
// request never races with a playing deck's, which the engine applies.
namespace {

constexpr int kSampleRate = 44100;

class SyncModeRequestTest : public MockedEngineBackendTest {
  protected:
    void SetUp() override {
        m_tracks[0] = loadTrack(m_pChannel1, 128.0);
        m_tracks[1] = loadTrack(m_pChannel2, 100.0);
        m_tracks[2] = loadTrack(m_pChannel3, 70.0);
    }

    TrackPointer loadTrack(EngineDeck* pChannel, double bpm) {
        TrackPointer pTrack = Track::createUncached(QFileInfo(QStringLiteral("long.wav")));
        pTrack->setSampleRate(kSampleRate);
        pTrack->setDuration(2000.0);
        pTrack->setBeats(BeatFactory::makeBeatGrid(*pTrack, bpm, 0.0));
        pChannel->getEngineBuffer()->loadFakeTrack(pTrack, false);
        ControlObject::set(ConfigKey(pChannel->getGroup(), "file_bpm"), bpm);
        return pTrack;
    }

    void process() {
        m_pEngineMaster->process(kProcessBufferSize);
    }

    static double get(const QString& group, const char* item) {
        return ControlObject::get(ConfigKey(group, item));
    }
    static void set(const QString& group, const char* item, double value) {
        ControlObject::set(ConfigKey(group, item), value);
    }

    // At most one syncable is master and the sync engine's master is it;
    // while a deck is synced there is one; each deck's three sync
    // controls agree.
    void expectCoherentModes() {
        int masters = get(m_sInternalClockGroup, "sync_master") == 1.0 ? 1 : 0;
        bool anySynced = false;
        for (const QString& group : {m_sGroup1, m_sGroup2, m_sGroup3}) {
            SCOPED_TRACE(group.toStdString());
            const double mode = get(group, "sync_mode");
            EXPECT_EQ(mode != SYNC_NONE ? 1.0 : 0.0, get(group, "sync_enabled"));
            EXPECT_EQ(mode == SYNC_MASTER ? 1.0 : 0.0, get(group, "sync_master"));
            masters += mode == SYNC_MASTER ? 1 : 0;
            anySynced = anySynced || mode != SYNC_NONE;
        }
        EXPECT_LE(masters, 1);
        Syncable* pMaster = m_pEngineSync->getMasterSyncable();
        EXPECT_EQ(masters, pMaster ? 1 : 0);
        if (pMaster) {
            EXPECT_EQ(SYNC_MASTER, pMaster->getSyncMode());
        }
        if (anySynced) {
            EXPECT_EQ(1, masters);
        }
    }

    TrackPointer m_tracks[3];
};

// Two decks play (their requests wait in the deck for the engine), one is
// stopped and the internal clock has no deck: their requests are made on
// this thread while a sound callback thread runs callbacks. After each
// round, once the engine has run again, the modes are coherent.
TEST_F(SyncModeRequestTest, StoppedAndPlayingDecksNeverMakeTwoMasters) {
    set(m_sGroup1, "play", 1.0);
    set(m_sGroup2, "play", 1.0);
    ControlProxy master1(m_sGroup1, "sync_master");
    ControlProxy enabled2(m_sGroup2, "sync_enabled");
    ControlProxy master3(m_sGroup3, "sync_master");
    ControlProxy enabled3(m_sGroup3, "sync_enabled");
    ControlProxy clockMaster(m_sInternalClockGroup, "sync_master");
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        std::atomic<bool> started{false};
        std::atomic<bool> done{false};
        std::thread engine([&] {
            tarvo::ScopedRealtimeThread realtime;
            process();
            started.store(true);
            while (!done.load()) {
                process();
            }
        });
        while (!started.load()) {
        }
        for (int i = 0; i < 30; ++i) {
            const int k = round * 31 + i;
            master3.set(k % 2);
            master1.set((k / 2) % 2);
            enabled3.set((k / 3) % 2);
            enabled2.set((k / 5) % 2);
            clockMaster.set((k / 7) % 2);
        }
        done.store(true);
        engine.join();
        process();
        process();
        expectCoherentModes();
        if (HasFailure()) {
            break;
        }
    }
}

// While a sound callback thread runs the engine, a stopped deck's request
// waits for the next callback instead of changing the modes on the
// requesting thread; without one it is carried out at once.
TEST_F(SyncModeRequestTest, AStoppedDecksRequestWaitsForARunningEngine) {
    set(m_sGroup3, "sync_enabled", 1.0);
    EXPECT_EQ(SYNC_FOLLOWER, get(m_sGroup3, "sync_mode"));
    set(m_sGroup3, "sync_enabled", 0.0);
    EXPECT_EQ(SYNC_NONE, get(m_sGroup3, "sync_mode"));

    const auto realtimeCallback = [this] {
        std::thread([this] {
            tarvo::ScopedRealtimeThread realtime;
            process();
        }).join();
    };
    realtimeCallback();
    set(m_sGroup3, "sync_master", 1.0);
    EXPECT_EQ(SYNC_NONE, get(m_sGroup3, "sync_mode"));
    EXPECT_EQ(nullptr, m_pEngineSync->getMasterSyncable());
    realtimeCallback();
    EXPECT_EQ(SYNC_MASTER, get(m_sGroup3, "sync_mode"));
    EXPECT_EQ(1.0, get(m_sGroup3, "sync_master"));
    EXPECT_EQ(m_pEngineSync->getSyncableForGroup(m_sGroup3), m_pEngineSync->getMasterSyncable());

    // The internal clock's own request goes the same way.
    set(m_sInternalClockGroup, "sync_master", 1.0);
    EXPECT_EQ(SYNC_MASTER, get(m_sGroup3, "sync_mode"));
    realtimeCallback();
    EXPECT_EQ(SYNC_FOLLOWER, get(m_sGroup3, "sync_mode"));
    EXPECT_EQ(1.0, get(m_sInternalClockGroup, "sync_master"));
}

} // namespace
