#include <gtest/gtest.h>

#include <QFileInfo>
#include <atomic>
#include <cmath>
#include <thread>

#include "control/controlobject.h"
#include "control/controlproxy.h"
#include "engine/enginebuffer.h"
#include "engine/enginedeck.h"
#include "engine/sync/enginesync.h"
#include "engine/synccontrol.h"
#include "test/signalpathtest.h"
#include "track/beatfactory.h"
#include "track/track.h"

namespace {

constexpr int kSampleRate = 44100;

// The signed distance from one beat phase to another on the circle of one
// beat, in -0.5 .. 0.5.
double phaseError(double phase, double reference) {
    double error = phase - reference;
    error -= std::floor(error + 0.5);
    return error;
}

// Decks with tracks long enough to play for many minutes (the engine only
// counts the samples; the mock scalers read no audio) and a beat grid.
class SyncDeckTest : public MockedEngineBackendTest {
  protected:
    static constexpr int kFramesPerCallback = kProcessBufferSize / 2;
    // The engine counts a track's length as seconds times the sample rate
    // in samples, two to a frame: this plays for a little over 16 minutes.
    static constexpr double kTrackSeconds = 2000.0;

    TrackPointer loadLongTrack(EngineDeck* pChannel, double bpm, double seconds) {
        TrackPointer pTrack = Track::createUncached(QFileInfo(QStringLiteral("long.wav")));
        pTrack->setSampleRate(kSampleRate);
        pTrack->setDuration(seconds);
        pTrack->setBeats(BeatFactory::makeBeatGrid(*pTrack, bpm, 0.0));
        pChannel->getEngineBuffer()->loadFakeTrack(pTrack, false);
        ControlObject::set(ConfigKey(pChannel->getGroup(), "file_bpm"), bpm);
        return pTrack;
    }

    void process() {
        m_pEngineMaster->process(kProcessBufferSize);
    }

    static double beatDistance(const QString& group) {
        return ControlObject::get(ConfigKey(group, "beat_distance"));
    }

    // The follower's phase error in its own beat. A follower at half tempo
    // spans two master beats, so only its phase modulo a half beat is tied
    // to the master's; one at double tempo passes two beats per master beat.
    static double followerError(double masterPhase, double followerPhase, double multiplier) {
        if (multiplier == 0.5) {
            return phaseError(2.0 * followerPhase, masterPhase) / 2.0;
        }
        if (multiplier == 2.0) {
            return phaseError(followerPhase, 2.0 * masterPhase);
        }
        return phaseError(followerPhase, masterPhase);
    }
};

// A follower at another tempo, at unity, half or double, keeps the
// master's phase for ten minutes of callbacks: measured in the follower's
// own beat, the error stays within the phase loop's dead band of a hundredth
// of a beat (plus a callback's worth), in the last minute as in the first.
// The test scalers consume whole frames, so without the phase loop the
// follower would drift by tenths of a beat over these ten minutes.
TEST_F(SyncDeckTest, AFollowerStaysInPhaseWithTheMasterForTenMinutes) {
    struct Case {
        double masterBpm;
        double followerBpm;
        double multiplier;
    };
    for (const Case c : {Case{128.0, 100.0, 1.0}, Case{140.0, 66.0, 0.5}, Case{70.0, 150.0, 2.0}}) {
        SCOPED_TRACE(testing::Message() << c.masterBpm << " / " << c.followerBpm);
        ControlObject::set(ConfigKey(m_sGroup1, "play"), 0.0);
        ControlObject::set(ConfigKey(m_sGroup2, "play"), 0.0);
        ControlObject::set(ConfigKey(m_sGroup1, "sync_enabled"), 0.0);
        ControlObject::set(ConfigKey(m_sGroup2, "sync_enabled"), 0.0);
        ControlObject::set(ConfigKey(m_sGroup1, "rate"), 0.0);
        ControlObject::set(ConfigKey(m_sGroup2, "rate"), 0.0);
        const TrackPointer pMasterTrack = loadLongTrack(m_pChannel1, c.masterBpm, kTrackSeconds);
        const TrackPointer pFollowerTrack = loadLongTrack(m_pChannel2, c.followerBpm, kTrackSeconds);
        ControlObject::set(ConfigKey(m_sGroup1, "quantize"), 1.0);
        ControlObject::set(ConfigKey(m_sGroup2, "quantize"), 1.0);
        ControlObject::set(ConfigKey(m_sGroup1, "sync_mode"), SYNC_MASTER);
        ControlObject::set(ConfigKey(m_sGroup2, "sync_mode"), SYNC_FOLLOWER);
        // Start the follower elsewhere in its track than the master.
        ControlObject::set(ConfigKey(m_sGroup2, "playposition"), 0.01);
        ControlObject::set(ConfigKey(m_sGroup1, "play"), 1.0);
        ControlObject::set(ConfigKey(m_sGroup2, "play"), 1.0);

        const int kCallbacksPerMinute = 60 * kSampleRate / kFramesPerCallback;
        const int kSettleCallbacks = 5 * kSampleRate / kFramesPerCallback;
        double maxError = 0.0;
        double lastMinuteMaxError = 0.0;
        for (int i = 0; i < 10 * kCallbacksPerMinute; ++i) {
            process();
            const double error = followerError(
                    beatDistance(m_sGroup1), beatDistance(m_sGroup2), c.multiplier);
            if (i < kSettleCallbacks) {
                continue;
            }
            maxError = std::max(maxError, std::fabs(error));
            if (i >= 9 * kCallbacksPerMinute) {
                lastMinuteMaxError = std::max(lastMinuteMaxError, std::fabs(error));
            }
        }
        EXPECT_EQ(c.multiplier, m_pChannel2->getEngineBuffer()->m_pSyncControl->m_masterBpmAdjustFactor);
        EXPECT_EQ(SYNC_MASTER, ControlObject::get(ConfigKey(m_sGroup1, "sync_mode")));
        EXPECT_EQ(SYNC_FOLLOWER, ControlObject::get(ConfigKey(m_sGroup2, "sync_mode")));
        EXPECT_DOUBLE_EQ(c.masterBpm, ControlObject::get(ConfigKey(m_sGroup2, "bpm")) / c.multiplier);
        EXPECT_LT(maxError, 0.0125);
        EXPECT_LT(lastMinuteMaxError, 0.0125);
        EXPECT_GT(lastMinuteMaxError, 0.0); // it was measured
        // The master really played for ten minutes of its track.
        EXPECT_NEAR(0.6, ControlObject::get(ConfigKey(m_sGroup1, "playposition")), 0.001);
    }
}

// Sync controls set from the GUI thread while the engine thread runs
// callbacks: nothing waits, nothing crashes, and under the thread sanitizer
// no access is reported as a race. Afterwards the decks are in a coherent
// state again.
TEST_F(SyncDeckTest, SyncChangesFromAnotherThreadDuringCallbacks) {
    const TrackPointer pTrack1 = loadLongTrack(m_pChannel1, 128.0, 700);
    const TrackPointer pTrack2 = loadLongTrack(m_pChannel2, 100.0, 700);
    const TrackPointer pTrack3 = loadLongTrack(m_pChannel3, 70.0, 700);
    ControlObject::set(ConfigKey(m_sGroup1, "quantize"), 1.0);
    ControlObject::set(ConfigKey(m_sGroup2, "quantize"), 1.0);
    ControlObject::set(ConfigKey(m_sGroup1, "play"), 1.0);
    ControlObject::set(ConfigKey(m_sGroup2, "play"), 1.0);

    std::atomic<bool> stop(false);
    std::atomic<int> callbacks(0);
    std::thread engine([&] {
        while (!stop.load()) {
            process();
            callbacks.fetch_add(1);
        }
    });

    ControlProxy syncEnabled1(m_sGroup1, "sync_enabled");
    ControlProxy syncMode2(m_sGroup2, "sync_mode");
    ControlProxy syncMaster3(m_sGroup3, "sync_master");
    ControlProxy play3(m_sGroup3, "play");
    ControlProxy rate1(m_sGroup1, "rate");
    ControlProxy fileBpm2(m_sGroup2, "file_bpm");
    ControlProxy clockBpm(m_sInternalClockGroup, "bpm");
    ControlProxy clockMaster(m_sInternalClockGroup, "sync_master");
    for (int i = 0; i < 400; ++i) {
        syncEnabled1.set(i % 2);
        syncMode2.set(i % 3);
        syncMaster3.set((i / 3) % 2);
        play3.set((i / 5) % 2);
        rate1.set((i % 7) * 0.1 - 0.3);
        fileBpm2.set(100.0 + i % 4);
        clockBpm.set(120.0 + i % 10);
        clockMaster.set((i / 11) % 2);
        if (i % 20 == 0) {
            // Let the engine catch up now and then.
            const int seen = callbacks.load();
            while (callbacks.load() < seen + 2) {
                std::this_thread::yield();
            }
        }
    }
    stop.store(true);
    engine.join();
    EXPECT_GT(callbacks.load(), 20);

    // Quiet again: every deck's three sync controls agree, and at most one
    // syncable is master.
    for (int i = 0; i < 3; ++i) {
        process();
    }
    int masters = ControlObject::get(ConfigKey(m_sInternalClockGroup, "sync_master")) == 1.0 ? 1 : 0;
    for (const QString& group : {m_sGroup1, m_sGroup2, m_sGroup3}) {
        SCOPED_TRACE(group.toStdString());
        const double mode = ControlObject::get(ConfigKey(group, "sync_mode"));
        EXPECT_EQ(mode != SYNC_NONE ? 1.0 : 0.0, ControlObject::get(ConfigKey(group, "sync_enabled")));
        EXPECT_EQ(mode == SYNC_MASTER ? 1.0 : 0.0, ControlObject::get(ConfigKey(group, "sync_master")));
        masters += mode == SYNC_MASTER ? 1 : 0;
    }
    EXPECT_LE(masters, 1);
    Syncable* pMaster = m_pEngineSync->getMasterSyncable();
    if (pMaster) {
        EXPECT_EQ(SYNC_MASTER, pMaster->getSyncMode());
    }
}

} // namespace
