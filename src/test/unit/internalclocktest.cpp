/*
 * Drives the internal clock through its own methods and its "[InternalClock]" controls, and checks
 * the tempo, beat length and phase that come out. A test sets a tempo, runs audio callbacks by
 * hand and compares the phase with frames counted separately. Control writes go through proxies,
 * as a user or script would make them, while a recording listener stands in for the sync engine.
 * The clock takes its sample rate from the callback, so a test that needs a given rate must run a
 * callback before it relies on the beat length.
 */
#include <gtest/gtest.h>

#include <QList>
#include <cmath>
#include <limits>

#include "control/controlobject.h"
#include "control/controlproxy.h"
#include "engine/sync/internalclock.h"
#include "test/tarvotest.h"
#include "test/unit/messagecapture.h"

namespace {

// Records what the clock reports; asks for nothing back.
class RecordingListener : public SyncableListener {
  public:
    struct Request {
        Syncable* pSyncable;
        SyncMode mode;
    };

    // Storing the request without granting it leaves the clock's mode as it was, so a test can
    // tell asking for a mode from being given one through notifySyncModeChanged().
    void requestSyncMode(Syncable* pSyncable, SyncMode mode) override {
        m_modeRequests.append(Request{pSyncable, mode});
    }
    void requestEnableSync(Syncable*, bool) override {
    }
    void notifyBpmChanged(Syncable*, double bpm) override {
        m_bpmReports.append(bpm);
    }
    void requestBpmUpdate(Syncable*, double) override {
    }
    void notifyInstantaneousBpmChanged(Syncable*, double bpm) override {
        m_instantaneousBpmReports.append(bpm);
    }
    void notifyScratching(Syncable*, bool) override {
    }
    void notifyBeatDistanceChanged(Syncable*, double beatDistance) override {
        m_beatDistanceReports.append(beatDistance);
    }
    void notifyPlaying(Syncable*, bool) override {
    }
    void notifyTrackLoaded(Syncable*, double) override {
    }

    // The lists grow until a test clears them. Each TEST_F gets a new fixture, so they start out
    // empty, but cases looped over within one test share them.
    QList<Request> m_modeRequests;
    QList<double> m_bpmReports;
    QList<double> m_instantaneousBpmReports;
    QList<double> m_beatDistanceReports;
};

class InternalClockTest : public TarvoTest {
  protected:
    InternalClockTest()
            : m_clock("[InternalClock]", &m_listener),
              m_bpm("[InternalClock]", "bpm"),
              m_beatDistance("[InternalClock]", "beat_distance"),
              m_syncMaster("[InternalClock]", "sync_master") {
    }

    // The clock at a sample rate and tempo, on a beat.
    void startAt(int sampleRate, double bpm) {
        // The tempo goes in first, so the callback below already works out the beat for the new
        // rate and tempo together.
        m_clock.setMasterBpm(bpm);
        // The first callback takes the sample rate, keeping the phase.
        m_clock.onCallbackEnd(sampleRate, 0);
        // The phase left by an earlier case survives the changes above, so it has to be reset
        // after them. The reports are cleared last, which lets a test count its own callbacks from
        // zero.
        m_clock.setMasterBeatDistance(0.0);
        m_listener.m_beatDistanceReports.clear();
    }

    // Members are built in this order and destroyed in reverse: the listener must outlive the
    // clock that is given its address, and the proxies come after the clock whose controls they
    // name.
    RecordingListener m_listener;
    InternalClock m_clock;
    ControlProxy m_bpm;
    ControlProxy m_beatDistance;
    ControlProxy m_syncMaster;
};

TEST_F(InternalClockTest, AFreshClockIsOnABeatAt124) {
    EXPECT_DOUBLE_EQ(0.0, m_clock.getBeatDistance());
    EXPECT_DOUBLE_EQ(124.0, m_clock.getBaseBpm());
    // No callback has run yet, so this is the beat at 44100 Hz: 44100 * 60 / 124 = 21338.71
    // frames.
    EXPECT_DOUBLE_EQ(21338.709677419356, m_clock.getBeatLength());
    EXPECT_EQ(SYNC_NONE, m_clock.getSyncMode());
    EXPECT_EQ(nullptr, m_clock.getChannel());
    EXPECT_FALSE(m_clock.isPlaying());
    EXPECT_QSTRING_EQ("[InternalClock]", m_clock.getGroup());
    // Each of its sides answers a cast by name.
    EXPECT_EQ(static_cast<Clock*>(&m_clock), m_clock.qt_metacast("Clock"));
    // With several base classes, the address of a base part can differ from that of the whole
    // object. Each cast by name is therefore compared with the static_cast to the same type.
    EXPECT_EQ(static_cast<Syncable*>(&m_clock), m_clock.qt_metacast("Syncable"));
    EXPECT_EQ(static_cast<QObject*>(&m_clock), m_clock.qt_metacast("InternalClock"));
}

// The beat distance after n callbacks is the frames counted (half of each
// buffer's samples, rounded down) modulo the beat length.
TEST_F(InternalClockTest, BeatDistanceFollowsTheFramesOverCallbacks) {
    struct Case {
        int sampleRate;
        double bpm;
        int bufferSize;
        int callbacks;
    };
    // The phase is compared as a plain number, not around the circle, so a new case should avoid
    // landing exactly on a beat: a clock rounded to just under 1 would miss an expected 0. The
    // first case passes from 23552 to 24064 frames, around the 24000 of its beat.
    const Case cases[] = {
            {48000, 120.0, 1024, 47},
            {48000, 120.0, 1024, 1},
            {44100, 124.0, 1024, 200},
            {44100, 128.0, 512, 333},
            {44100, 87.5, 1025, 101},
            {96000, 174.0, 2, 5000},
            {48000, 60.0, 8192, 77},
            {44100, 200.0, 160000, 13}, // several beats per callback
            {22050, 1.0, 4096, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sampleRate << " Hz, " << c.bpm << " bpm, "
                                        << c.bufferSize << " samples x " << c.callbacks);
        startAt(c.sampleRate, c.bpm);
        const double beatLength = c.sampleRate * 60.0 / c.bpm;
        ASSERT_DOUBLE_EQ(beatLength, m_clock.getBeatLength());
        // Whole frames are summed exactly, so the expected phase gathers no rounding error however
        // many callbacks run.
        long long frames = 0;
        for (int i = 0; i < c.callbacks; ++i) {
            m_clock.onCallbackEnd(c.sampleRate, c.bufferSize);
            // The halving must happen per callback: 101 buffers of 1025 samples give 101 * 512 =
            // 51712 frames, whereas halving their total of 103525 samples would give 51762.
            frames += c.bufferSize / 2;
            const double expected = std::fmod(static_cast<double>(frames), beatLength) / beatLength;
            ASSERT_NEAR(expected, m_clock.getBeatDistance(), 1e-9) << "callback " << i;
            ASSERT_GE(m_clock.getBeatDistance(), 0.0);
            ASSERT_LT(m_clock.getBeatDistance(), 1.0);
        }
        // Each callback published its phase through the control and the
        // listener.
        EXPECT_EQ(c.callbacks, m_listener.m_beatDistanceReports.size());
        EXPECT_DOUBLE_EQ(m_clock.getBeatDistance(), m_listener.m_beatDistanceReports.last());
        EXPECT_DOUBLE_EQ(m_clock.getBeatDistance(), m_beatDistance.get());
    }
}

TEST_F(InternalClockTest, FortySevenCallbacksAt120BpmEndSixtyFourFramesIntoABeat) {
    startAt(48000, 120.0);
    for (int i = 0; i < 47; ++i) {
        m_clock.onCallbackEnd(48000, 1024);
    }
    EXPECT_DOUBLE_EQ(24000.0, m_clock.getBeatLength());
    // 47 callbacks of 512 frames make 24064, which is one beat of 24000 and 64 frames more.
    EXPECT_NEAR(64.0 / 24000.0, m_clock.getBeatDistance(), 1e-15);
}

TEST_F(InternalClockTest, ATempoOrRateChangeKeepsThePhase) {
    startAt(48000, 120.0);
    for (int i = 0; i < 10; ++i) {
        m_clock.onCallbackEnd(48000, 1024);
    }
    // Ten callbacks give 5120 / 24000 = 0.2133 of a beat. At 150 bpm the beat shrinks to 48000 *
    // 60 / 150 = 19200 frames, so the same phase is now 4096 frames into it.
    const double phase = m_clock.getBeatDistance();
    m_bpm.set(150.0);
    EXPECT_NEAR(phase, m_clock.getBeatDistance(), 1e-12);
    EXPECT_DOUBLE_EQ(19200.0, m_clock.getBeatLength());
    EXPECT_TRUE(m_listener.m_bpmReports.isEmpty()) << "not synced: no tempo report";

    // An empty buffer brings the new sample rate without adding frames, so a change in phase could
    // come from the conversion alone.
    m_clock.onCallbackEnd(44100, 0);
    EXPECT_NEAR(phase, m_clock.getBeatDistance(), 1e-12);
    EXPECT_DOUBLE_EQ(44100 * 60.0 / 150.0, m_clock.getBeatLength());
}

TEST_F(InternalClockTest, TempoChangesFromOutsideAreReportedOnlyWhileSynced) {
    m_clock.notifySyncModeChanged(SYNC_MASTER);
    m_bpm.set(120.0);
    ASSERT_EQ(1, m_listener.m_bpmReports.size());
    EXPECT_DOUBLE_EQ(120.0, m_listener.m_bpmReports.first());
    EXPECT_DOUBLE_EQ(120.0, m_clock.getBaseBpm());

    // The clock's own writes do not come back as reports.
    m_clock.setMasterBpm(130.0);
    EXPECT_EQ(1, m_listener.m_bpmReports.size());
    EXPECT_DOUBLE_EQ(130.0, m_bpm.get());
}

TEST_F(InternalClockTest, ZeroTempoIsIgnoredOrGuessed) {
    m_clock.setMasterBpm(124.0);
    const double beatLength = m_clock.getBeatLength();
    m_clock.setMasterBpm(0.0);
    EXPECT_DOUBLE_EQ(124.0, m_bpm.get());
    EXPECT_DOUBLE_EQ(beatLength, m_clock.getBeatLength());

    // The third argument decides: with a zero tempo there, the phase of 0.25 is dropped along with
    // it.
    m_clock.setMasterParams(0.25, 128.0, 0.0);
    EXPECT_DOUBLE_EQ(124.0, m_bpm.get());
    EXPECT_DOUBLE_EQ(0.0, m_clock.getBeatDistance());

    m_clock.setMasterParams(0.25, 90.0, 128.0);
    EXPECT_DOUBLE_EQ(128.0, m_bpm.get());
    EXPECT_NEAR(0.25, m_clock.getBeatDistance(), 1e-12);
    EXPECT_DOUBLE_EQ(128.0, m_clock.getBaseBpm()) << "the base tempo given is not used";

    // A zero tempo control runs the clock at 124 bpm.
    MessageCapture capture;
    m_bpm.set(0.0);
    EXPECT_TRUE(capture.contains("internal clock guessing 124bpm"));
    EXPECT_DOUBLE_EQ(124.0, m_clock.getBaseBpm());
    // The control keeps the zero it was given, so getBpm() and getBaseBpm() differ here: the 124
    // is what the beat length is worked out from.
    EXPECT_DOUBLE_EQ(0.0, m_clock.getBpm());
    EXPECT_NEAR(44100 * 60.0 / 124.0, m_clock.getBeatLength(), 1e-9);
}

TEST_F(InternalClockTest, AZeroSampleRateFallsBackToAFixedBeatLength) {
    MessageCapture capture;
    m_clock.onCallbackEnd(0, 1024);
    // The fallback is a whole number, which tells it apart from the 21338.71 of a fresh clock. The
    // callback's 512 frames still count against it.
    EXPECT_DOUBLE_EQ(21338.0, m_clock.getBeatLength());
    EXPECT_TRUE(capture.contains("Tried to set samples per beat <=0"));
    EXPECT_TRUE(capture.contains("Calculated <= 0 samples per beat"));
    EXPECT_NEAR(512.0 / 21338.0, m_clock.getBeatDistance(), 1e-12);
}

// A tempo far out of range makes the beat shorter than a frame; the wrap
// must still end within one callback and keep the phase in [0, 1).
TEST_F(InternalClockTest, AnExtremeTempoStillWrapsWithinOneCallback) {
    // At 1e9 bpm a beat is 0.0026 frames, so one callback of 80000 frames spans about 30 million
    // beats. From 1e20 on, a beat is so small that subtracting it from 80000 leaves the double
    // unchanged, and a wrap that took off one beat at a time would not end.
    for (const double bpm : {1e9, 1e20, 1e300}) {
        SCOPED_TRACE(bpm);
        m_bpm.set(bpm);
        m_clock.onCallbackEnd(44100, 160000);
        m_clock.onCallbackEnd(44100, 160000);
        const double phase = m_clock.getBeatDistance();
        EXPECT_GE(phase, 0.0);
        EXPECT_LT(phase, 1.0);
    }
    m_bpm.set(120.0);
    m_clock.onCallbackEnd(48000, 0);
    m_clock.setMasterBeatDistance(0.0);
    m_clock.onCallbackEnd(48000, 1024);
    EXPECT_NEAR(512.0 / 24000.0, m_clock.getBeatDistance(), 1e-12);
}

// Tempos that give no usable beat length (NaN, infinite, a beat longer
// than any double, negative) must neither hang the callback nor leave the
// phase NaN: the clock falls back to a beat of one second and, once a sane
// tempo returns, counts normally again.
TEST_F(InternalClockTest, ATempoWithoutAFiniteBeatNeverCorruptsThePhase) {
    const double kNan = std::nan("");
    const double kInf = std::numeric_limits<double>::infinity();
    // At 44100 Hz, 1e-310 bpm overflows to an infinite beat, while 1e-300 gives about 2.6e306
    // frames, still finite. Infinite tempos divide to zero and -5 gives a negative length.
    for (const double bpm : {kNan, kInf, -kInf, 1e-310, -5.0, 1e-300}) {
        SCOPED_TRACE(bpm);
        m_bpm.set(bpm);
        // From the second tempo on, the first of these callbacks also changes the rate from the
        // 48000 Hz set below back to 44100, so the phase must survive that step under an unusable
        // tempo too.
        for (int i = 0; i < 3; ++i) {
            m_clock.onCallbackEnd(44100, 1024);
            const double phase = m_clock.getBeatDistance();
            ASSERT_TRUE(std::isfinite(phase));
            EXPECT_GE(phase, 0.0);
            EXPECT_LT(phase, 1.0);
            EXPECT_TRUE(std::isfinite(m_clock.getBeatLength()));
            EXPECT_GT(m_clock.getBeatLength(), 0.0);
        }
        startAt(48000, 120.0);
        m_clock.onCallbackEnd(48000, 1024);
        EXPECT_NEAR(512.0 / 24000.0, m_clock.getBeatDistance(), 1e-12);
    }
}

// A NaN tempo is handled once: the callbacks after it neither recompute
// the beat nor log again.
TEST_F(InternalClockTest, ANanTempoIsHandledOnlyOnce) {
    m_bpm.set(std::nan(""));
    m_clock.onCallbackEnd(44100, 1024);
    // Capturing starts after the first callback, so what is logged while the NaN is first handled
    // does not count. The text searched for below is common to both beat length warnings.
    MessageCapture capture;
    for (int i = 0; i < 5; ++i) {
        m_clock.onCallbackEnd(44100, 1024);
    }
    EXPECT_FALSE(capture.contains("samples per beat"));
    EXPECT_DOUBLE_EQ(44100.0, m_clock.getBeatLength());
}

// A NaN phase handed to the clock from a master (or a script) does not
// stick: the next callback starts again on a beat.
TEST_F(InternalClockTest, ANanPhaseFromOutsideIsDroppedAtTheNextCallback) {
    startAt(48000, 120.0);
    m_beatDistance.set(std::nan(""));
    EXPECT_DOUBLE_EQ(0.0, m_clock.getBeatDistance());
    m_clock.setMasterBeatDistance(std::nan(""));
    // This callback replaces the NaN with zero and does not add its own 512 frames; counting
    // resumes with the next one.
    m_clock.onCallbackEnd(48000, 1024);
    EXPECT_DOUBLE_EQ(0.0, m_clock.getBeatDistance());
    m_clock.onCallbackEnd(48000, 1024);
    EXPECT_NEAR(512.0 / 24000.0, m_clock.getBeatDistance(), 1e-12);
}

TEST_F(InternalClockTest, TheBeatDistanceControlMovesThePhaseWithinABeatOnly) {
    for (const double outside : {1.5, -0.1}) {
        m_beatDistance.set(outside);
        EXPECT_DOUBLE_EQ(0.0, m_clock.getBeatDistance());
    }
    // A rejected value is not reported either, so the single report expected below belongs to 0.5.
    EXPECT_TRUE(m_listener.m_beatDistanceReports.isEmpty());
    m_beatDistance.set(0.5);
    EXPECT_NEAR(0.5, m_clock.getBeatDistance(), 1e-12);
    ASSERT_EQ(1, m_listener.m_beatDistanceReports.size());
    EXPECT_DOUBLE_EQ(0.5, m_listener.m_beatDistanceReports.first());
}

TEST_F(InternalClockTest, TheMasterControlAsksTheSyncEngineAndShowsOnlyItsAnswer) {
    struct Case {
        SyncMode mode;
        double requested;
        // A request is expected when the value set differs from what the mode shows: 1 outside
        // master mode asks for master, 0 in master mode asks for follower. Where none is expected,
        // expectedRequest is not read.
        int expectedRequests;
        SyncMode expectedRequest;
    };
    const Case cases[] = {
            {SYNC_NONE, 1.0, 1, SYNC_MASTER},
            {SYNC_FOLLOWER, 1.0, 1, SYNC_MASTER},
            {SYNC_MASTER, 1.0, 0, SYNC_NONE},
            {SYNC_MASTER, 0.0, 1, SYNC_FOLLOWER},
            {SYNC_NONE, 0.0, 0, SYNC_NONE},
            {SYNC_FOLLOWER, 0.0, 0, SYNC_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", set " << c.requested);
        m_clock.notifySyncModeChanged(c.mode);
        const double shown = c.mode == SYNC_MASTER ? 1.0 : 0.0;
        ASSERT_DOUBLE_EQ(shown, m_syncMaster.get());
        m_listener.m_modeRequests.clear();
        m_syncMaster.set(c.requested);
        // Must stop the test on a mismatch, since first() below needs a list that is not empty.
        ASSERT_EQ(c.expectedRequests, m_listener.m_modeRequests.size());
        if (c.expectedRequests > 0) {
            EXPECT_EQ(static_cast<Syncable*>(&m_clock), m_listener.m_modeRequests.first().pSyncable);
            EXPECT_EQ(c.expectedRequest, m_listener.m_modeRequests.first().mode);
        }
        EXPECT_DOUBLE_EQ(shown, m_syncMaster.get()) << "the request itself is not stored";
    }
}

TEST_F(InternalClockTest, TheCallbackStartReportsTheTempo) {
    m_clock.setMasterBpm(133.0);
    m_clock.onCallbackStart(44100, 1024);
    ASSERT_EQ(1, m_listener.m_instantaneousBpmReports.size());
    EXPECT_DOUBLE_EQ(133.0, m_listener.m_instantaneousBpmReports.first());
}

} // namespace
