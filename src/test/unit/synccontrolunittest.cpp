/*
 * Drives one SyncControl in isolation and compares what it writes to controls and reports to its
 * listener with worked numbers. Input arrives either through control writes or through the direct
 * calls a sync engine would make, such as notifySyncModeChanged and setMasterBpm. The tempo ratio
 * is 1 + rate_dir * rateRange * rate, and m_masterBpmAdjustFactor relates the deck's tempo to the
 * master's. A mode change puts that factor back to 1, so tests that need another factor write it
 * after the mode. Reports pile up in the listener, so tests clear them just before the step they
 * check.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QList>
#include <cmath>
#include <memory>
#include <vector>

#include "control/controlobject.h"
#include "control/controlproxy.h"
#include "engine/synccontrol.h"
#include "test/tarvotest.h"
#include "test/unit/messagecapture.h"
#include "track/track.h"

namespace {

const QString kGroup = QStringLiteral("[Channel1]");

// Records the sync control's reports; decides nothing.
class RecordingListener : public SyncableListener {
  public:
    // One call: the method's name and its argument as a double, so a true flag reads as 1.0. The
    // Syncable is dropped because the fixture has only one.
    struct Report {
        QString what;
        double value;
    };

    // Requests are noted but not answered, so the mode stays as it is until a test calls
    // notifySyncModeChanged itself.
    void requestSyncMode(Syncable*, SyncMode mode) override {
        add("requestSyncMode", mode);
    }
    void requestEnableSync(Syncable*, bool enabled) override {
        add("requestEnableSync", enabled);
    }
    void notifyBpmChanged(Syncable*, double bpm) override {
        add("notifyBpmChanged", bpm);
    }
    void requestBpmUpdate(Syncable*, double bpm) override {
        add("requestBpmUpdate", bpm);
    }
    void notifyInstantaneousBpmChanged(Syncable*, double bpm) override {
        add("notifyInstantaneousBpmChanged", bpm);
    }
    void notifyScratching(Syncable*, bool scratching) override {
        add("notifyScratching", scratching);
    }
    void notifyBeatDistanceChanged(Syncable*, double beatDistance) override {
        add("notifyBeatDistanceChanged", beatDistance);
    }
    void notifyPlaying(Syncable*, bool playing) override {
        add("notifyPlaying", playing);
    }
    void notifyTrackLoaded(Syncable*, double bpm) override {
        add("notifyTrackLoaded", bpm);
    }

    // Keeps order of arrival and duplicates, so comparing the list also checks how often a report
    // was made.
    QList<double> valuesOf(const QString& what) const {
        QList<double> values;
        for (const Report& report : m_reports) {
            if (report.what == what) {
                values.append(report.value);
            }
        }
        return values;
    }

    QList<Report> m_reports;

  private:
    void add(const char* what, double value) {
        m_reports.append(Report{QString::fromLatin1(what), value});
    }
};

// A sync control on its own: the deck controls it watches are plain
// controls of the test, and it has no channel, engine buffer or BPM
// control, so what it does shows in the controls and the reports.
class SyncControlUnitTest : public TarvoTest {
  protected:
    SyncControlUnitTest() {
        for (const char* item : {"play",
                     "quantize",
                     "passthrough",
                     "bpm",
                     "local_bpm",
                     "file_bpm",
                     "rate",
                     "rate_dir",
                     "rateRange",
                     "vinylcontrol_enabled"}) {
            // The controls exist before the sync control that watches them is built.
            m_deckControls.push_back(std::make_unique<ControlObject>(
                    ConfigKey(kGroup, QString::fromLatin1(item)), false));
        }
        set("rate_dir", 1.0);
        set("rateRange", 0.08);
        // With the range 0.08 and direction 1 set above, a rate of 2.5 gives the ratio 1 + 0.08 *
        // 2.5 = 1.2 that many tests count on.
        m_pSyncControl = std::make_unique<SyncControl>(kGroup, config(), nullptr, &m_listener);
        m_pSyncControl->setEngineControls(nullptr, nullptr);
    }

    // From outside, as a widget or script would: the control's watchers run.
    static void set(const char* item, double value) {
        ControlObject::set(ConfigKey(kGroup, QString::fromLatin1(item)), value);
    }
    static double get(const char* item) {
        return ControlObject::get(ConfigKey(kGroup, QString::fromLatin1(item)));
    }

    // Members are destroyed in reverse order: the sync control goes first, while the controls it
    // watches and the listener it holds a pointer to still exist. Keep it declared last.
    RecordingListener m_listener;
    std::vector<std::unique_ptr<ControlObject>> m_deckControls;
    std::unique_ptr<SyncControl> m_pSyncControl;
};

TEST(SyncControlMultiplierTest, TheNearestOfUnityHalfAndDoubleWinsByMoreThanTheTolerance) {
    struct Case {
        double own;
        double target;
        // The factor that brings the target near the own tempo: 160 * 0.5 = 80 is closer to 70
        // than 160 is, and 40 * 2 = 80 closer than 40. An own tempo of 0 keeps unity.
        double multiplier;
    };
    // At 93.333 the unity and half errors of own 70 are equal; a lead of
    // at most 0.0001 keeps the earlier choice.
    for (const Case c : {Case{70, 80, 1.0},
                 Case{70, 160, 0.5},
                 Case{70, 40, 2.0},
                 Case{0, 160, 1.0},
                 Case{70, 93.337, 1.0},
                 Case{70, 93.34, 0.5},
                 Case{140, 70, 2.0},
                 Case{140, 140, 1.0}}) {
        SCOPED_TRACE(testing::Message() << c.own << " " << c.target);
        // Taken relative to the own 70, the half error is smaller by about 0.00008 at 93.337 and
        // by about 0.00014 at 93.34, so these two cases lie on either side of the tolerance.
        EXPECT_EQ(c.multiplier, SyncControl::determineBpmMultiplier(c.own, c.target));
    }
}

TEST_F(SyncControlUnitTest, TheBeatDistanceIsSeenInTheMastersScale) {
    struct Case {
        double multiplier;
        double masterBeatDistance;
        double ownBeatDistance;
        // At double tempo two own beats fit in one master beat, so an own 0.4 is either 0.2 or 0.7
        // of the master's; the master's distance decides, and exactly 0.5 already gives the later
        // one. At half tempo the own distance is doubled and wrapped: 0.8 becomes 1.6, seen as
        // 0.6.
        double seenByMaster;
    };
    for (const Case c : {Case{2.0, 0.3, 0.4, 0.2},
                 Case{2.0, 0.5, 0.4, 0.7},
                 Case{2.0, 0.8, 0.4, 0.7},
                 Case{0.5, 0.0, 0.3, 0.6},
                 Case{0.5, 0.0, 0.8, 0.6},
                 Case{1.0, 0.9, 0.3, 0.3}}) {
        SCOPED_TRACE(testing::Message() << c.multiplier << " " << c.masterBeatDistance << " "
                                        << c.ownBeatDistance);
        m_pSyncControl->setMasterBeatDistance(c.masterBeatDistance);
        // Written directly, so the case needs no pair of tempos that would lead to this factor.
        m_pSyncControl->m_masterBpmAdjustFactor = c.multiplier;
        set("beat_distance", c.ownBeatDistance);
        EXPECT_DOUBLE_EQ(c.seenByMaster, m_pSyncControl->getBeatDistance());
    }
}

TEST_F(SyncControlUnitTest, TheMasterTempoMovesTheRateSliderThroughTheMultiplier) {
    // Without a synced mode setMasterBpm would leave the rate alone. The mode also comes before
    // the loop because changing it would reset the factor set there.
    m_pSyncControl->notifySyncModeChanged(SYNC_FOLLOWER);
    set("local_bpm", 125.0);
    struct Case {
        double multiplier;
        double rateDir;
        double masterBpm;
        // The master tempo times the factor, over the local tempo, gives the ratio, and its
        // distance from 1 is divided by range and direction. 260 * 0.5 / 125 = 1.04, so 0.04 /
        // 0.08 = 0.5, or -0.5 with the direction reversed. 75 * 2 / 125 = 1.2 gives 2.5: the value
        // is not clamped to 1.
        double rate;
    };
    for (const Case c : {Case{1.0, 1.0, 130.0, 0.5},
                 Case{0.5, 1.0, 260.0, 0.5},
                 Case{1.0, -1.0, 130.0, -0.5},
                 Case{0.5, -1.0, 260.0, -0.5},
                 Case{2.0, 1.0, 75.0, 2.5}}) {
        SCOPED_TRACE(testing::Message() << c.multiplier << " " << c.rateDir << " " << c.masterBpm);
        set("rate_dir", c.rateDir);
        m_pSyncControl->m_masterBpmAdjustFactor = c.multiplier;
        m_pSyncControl->setMasterBpm(c.masterBpm);
        EXPECT_DOUBLE_EQ(c.rate, get("rate"));
    }
}

TEST_F(SyncControlUnitTest, TheMasterTempoLeavesTheRateAloneWhereItCannotApply) {
    struct Case {
        const char* what;
        SyncMode mode;
        // A local tempo or a range of 0 would be a divisor in the slider calculation, so no usable
        // rate exists for them.
        double localBpm;
        double rateRange;
        double vinylControl;
    };
    for (const Case c : {Case{"not synced", SYNC_NONE, 125, 0.08, 0},
                 Case{"vinyl control", SYNC_FOLLOWER, 125, 0.08, 1},
                 Case{"no tempo", SYNC_FOLLOWER, 0, 0.08, 0},
                 Case{"no range", SYNC_FOLLOWER, 125, 0, 0}}) {
        SCOPED_TRACE(c.what);
        m_pSyncControl->notifySyncModeChanged(c.mode);
        set("local_bpm", c.localBpm);
        set("rateRange", c.rateRange);
        // Must follow the mode change: becoming a follower switches vinyl control off, and the
        // vinyl case would then run without it.
        ControlObject::getControl(ConfigKey(kGroup, "vinylcontrol_enabled"))
                ->setAndConfirm(c.vinylControl);
        set("rate", 0.25);
        // Starts after the setup, so only messages from setMasterBpm count.
        MessageCapture capture;
        m_pSyncControl->setMasterBpm(130.0);
        // In the cases with tempo and range intact, applying 130 to the local 125 would have moved
        // the rate to 0.5, so an untouched 0.25 tells the two apart.
        EXPECT_DOUBLE_EQ(0.25, get("rate"));
        // Only the unsynced call is logged as a logic error; the other cases are skipped without
        // that message.
        EXPECT_EQ(c.mode == SYNC_NONE,
                capture.contains("Logic Error: setBpm called on SYNC_NONE syncable"));
    }
}

TEST_F(SyncControlUnitTest, AConfirmedModeSetsTheThreeControlsAndAMasterReportsItself) {
    struct Case {
        SyncMode mode;
        double enabled;
        double master;
    };
    for (const Case c : {Case{SYNC_FOLLOWER, 1, 0}, Case{SYNC_NONE, 0, 0}, Case{SYNC_MASTER, 1, 1}}) {
        SCOPED_TRACE(c.mode);
        // Set to 2 on each pass, so that the 1.0 expected below can only come from the mode
        // change.
        m_pSyncControl->m_masterBpmAdjustFactor = 2.0;
        set("local_bpm", 120.0);
        set("rate", 2.5);
        set("beat_distance", 0.25);
        // The writes above run while the previous pass's mode still holds and may report by
        // themselves.
        m_listener.m_reports.clear();
        m_pSyncControl->notifySyncModeChanged(c.mode);
        EXPECT_EQ(c.mode, get("sync_mode"));
        EXPECT_EQ(c.enabled, get("sync_enabled"));
        EXPECT_EQ(c.master, get("sync_master"));
        EXPECT_EQ(c.mode, m_pSyncControl->getSyncMode());
        EXPECT_EQ(1.0, m_pSyncControl->m_masterBpmAdjustFactor);
        if (c.mode == SYNC_MASTER) {
            // 120 * (1 + 0.08 * 2.5)
            EXPECT_EQ(QList<double>{144.0}, m_listener.valuesOf("notifyBpmChanged"));
            EXPECT_EQ(QList<double>{0.25}, m_listener.valuesOf("notifyBeatDistanceChanged"));
            EXPECT_DOUBLE_EQ(144.0, get("bpm"));
        } else {
            // Becoming a follower or leaving sync is silent; only a new master announces its tempo
            // and beat distance.
            EXPECT_TRUE(m_listener.m_reports.isEmpty());
        }
    }
}

TEST_F(SyncControlUnitTest, ASyncedModeSwitchesPassthroughOffAndFollowingSwitchesVinylOff) {
    struct Case {
        SyncMode mode;
        double passthroughAfter;
        double vinylAfter;
    };
    for (const Case c : {Case{SYNC_NONE, 1, 1}, Case{SYNC_FOLLOWER, 0, 0}, Case{SYNC_MASTER, 0, 1}}) {
        SCOPED_TRACE(c.mode);
        set("passthrough", 1.0);
        set("vinylcontrol_enabled", 1.0);
        MessageCapture capture;
        m_pSyncControl->notifySyncModeChanged(c.mode);
        EXPECT_EQ(c.passthroughAfter, get("passthrough"));
        // A follower must give up vinyl control because setMasterBpm does not move the rate while
        // it is on. A master keeps it.
        EXPECT_EQ(c.vinylAfter, get("vinylcontrol_enabled"));
        EXPECT_EQ(c.mode != SYNC_NONE,
                capture.contains("Notified of sync mode change when passthrough was active"));
    }
}

TEST_F(SyncControlUnitTest, ALocalTempoIsReportedOnceByRoleAndNotDividedByTheMultiplier) {
    set("rate", 2.5); // ratio 1.2
    m_pSyncControl->m_masterBpmAdjustFactor = 0.5;

    m_pSyncControl->notifySyncModeChanged(SYNC_FOLLOWER);
    // Needed again, since the mode change has just reset the factor written above.
    m_pSyncControl->m_masterBpmAdjustFactor = 0.5;
    m_listener.m_reports.clear();
    m_pSyncControl->setLocalBpm(100.0);
    m_pSyncControl->setLocalBpm(100.0);
    // 100 * 1.2 = 120; dividing by the factor would give 240. The second, equal tempo adds no
    // entry.
    EXPECT_EQ(QList<double>{120.0}, m_listener.valuesOf("requestBpmUpdate"));
    EXPECT_DOUBLE_EQ(120.0, get("bpm"));

    m_pSyncControl->notifySyncModeChanged(SYNC_MASTER);
    m_listener.m_reports.clear();
    m_pSyncControl->setLocalBpm(110.0);
    // A master notifies where a follower requests: 110 * 1.2 = 132.
    EXPECT_EQ(QList<double>{132.0}, m_listener.valuesOf("notifyBpmChanged"));

    // Unsynced: remembered, but neither published nor reported.
    m_pSyncControl->notifySyncModeChanged(SYNC_NONE);
    m_listener.m_reports.clear();
    set("bpm", 0.0);
    m_pSyncControl->setLocalBpm(90.0);
    EXPECT_TRUE(m_listener.m_reports.isEmpty());
    EXPECT_EQ(0.0, get("bpm"));
    m_pSyncControl->notifySyncModeChanged(SYNC_FOLLOWER);
    m_listener.m_reports.clear();
    m_pSyncControl->setLocalBpm(90.0);
    // Had the unsynced 90 been forgotten, this call would count as a change and request 90 * 1.2 =
    // 108.
    EXPECT_TRUE(m_listener.m_reports.isEmpty());
}

TEST_F(SyncControlUnitTest, RateChangesReportTheTempoInTheMastersScaleOnlyWhileSynced) {
    set("local_bpm", 140.0);
    set("rate", 2.5);
    EXPECT_TRUE(m_listener.valuesOf("notifyBpmChanged").isEmpty());

    m_pSyncControl->notifySyncModeChanged(SYNC_FOLLOWER);
    m_pSyncControl->m_masterBpmAdjustFactor = 2.0;
    m_listener.m_reports.clear();
    set("rate", 0.0);
    set("rateRange", 0.5);
    set("rate_dir", -1.0); // ratio 1 at rate 0
    // Each of the three writes reports 140 * 1 / 2 = 70, even though range and direction change
    // nothing at rate 0. The rate is zeroed first; otherwise the later writes would give other
    // ratios.
    EXPECT_EQ((QList<double>{70.0, 70.0, 70.0}), m_listener.valuesOf("notifyBpmChanged"));

    // Without a tempo nothing is reported.
    set("local_bpm", 0.0);
    m_listener.m_reports.clear();
    set("rate", 1.0);
    EXPECT_TRUE(m_listener.m_reports.isEmpty());
}

TEST_F(SyncControlUnitTest, AFileTempoChangePublishesTheTempoOrReportsItWhenSynced) {
    set("local_bpm", 100.0);
    set("rate", 2.5);
    set("file_bpm", 100.0);
    EXPECT_DOUBLE_EQ(120.0, get("bpm"));
    EXPECT_TRUE(m_listener.m_reports.isEmpty());

    m_pSyncControl->notifySyncModeChanged(SYNC_FOLLOWER);
    m_listener.m_reports.clear();
    set("local_bpm", 130.0);
    set("file_bpm", 130.0);
    // 130 * 1.2 = 156. The single entry shows that writing both tempos leads to one request, not
    // two.
    EXPECT_EQ(QList<double>{156.0}, m_listener.valuesOf("requestBpmUpdate"));
}

TEST_F(SyncControlUnitTest, PlayerSpeedReportsScratchingChangesOnceAndTheMastersTempo) {
    set("local_bpm", 128.0);
    m_pSyncControl->m_masterBpmAdjustFactor = 2.0;
    m_pSyncControl->reportPlayerSpeed(1.5, false);
    m_pSyncControl->reportPlayerSpeed(1.5, true);
    m_pSyncControl->reportPlayerSpeed(-1.0, true);
    m_pSyncControl->reportPlayerSpeed(1.0, false);
    EXPECT_EQ((QList<double>{1.0, 0.0}), m_listener.valuesOf("notifyScratching"));
    // One report per call, the local tempo times the speed over the factor: 128 * 1.5 / 2 = 96,
    // and reverse play gives a negative tempo. Scratching is reported only when the flag flips, so
    // the first call and the repeated true add nothing. No mode is set here, so these reports do
    // not depend on being synced.
    EXPECT_EQ((QList<double>{96.0, 96.0, -64.0, 64.0}),
            m_listener.valuesOf("notifyInstantaneousBpmChanged"));
}

TEST_F(SyncControlUnitTest, EveryPlayChangeFromOutsideReachesTheListener) {
    set("play", 1.0);
    set("play", 0.0);
    m_pSyncControl->notifySyncModeChanged(SYNC_FOLLOWER);
    set("play", 1.0);
    // The first two changes come before any mode is set and are reported all the same.
    EXPECT_EQ((QList<double>{1.0, 0.0, 1.0}), m_listener.valuesOf("notifyPlaying"));
    EXPECT_TRUE(m_pSyncControl->isPlaying());
}

TEST_F(SyncControlUnitTest, ALoadedTrackOnAFollowerPublishesItsTempoAndReportsIt) {
    m_pSyncControl->notifySyncModeChanged(SYNC_FOLLOWER);
    m_pSyncControl->m_masterBpmAdjustFactor = 0.5;
    set("rate", 2.5);
    TrackPointer pTrack = Track::createUncached(QFileInfo(QStringLiteral("sync.wav")));
    pTrack->setSampleRate(44100);
    pTrack->setBpm(128.0);
    // Stops here if the track did not take the tempo, as the checks below would then fail for an
    // unrelated reason.
    ASSERT_DOUBLE_EQ(128.0, pTrack->getBpm());
    m_listener.m_reports.clear();
    m_pSyncControl->trackLoaded(pTrack);
    EXPECT_EQ(1.0, m_pSyncControl->m_masterBpmAdjustFactor);
    EXPECT_DOUBLE_EQ(128.0, get("file_bpm"));
    EXPECT_DOUBLE_EQ(128.0, get("local_bpm"));
    // Loading resets the factor before the report: 128 * 1.2 = 153.6, where the old 0.5 would have
    // led to 307.2.
    EXPECT_EQ(QList<double>{128.0 * 1.2}, m_listener.valuesOf("notifyTrackLoaded"));

    // An emptied deck keeps the multiplier and reports nothing.
    m_pSyncControl->m_masterBpmAdjustFactor = 2.0;
    m_listener.m_reports.clear();
    m_pSyncControl->trackLoaded(TrackPointer());
    EXPECT_EQ(2.0, m_pSyncControl->m_masterBpmAdjustFactor);
    EXPECT_TRUE(m_listener.m_reports.isEmpty());
}

TEST_F(SyncControlUnitTest, ASyncModeOutsideItsRangeReadsAsNone) {
    // Just outside on both sides, then beyond what a 32-bit int can hold, where a plain conversion
    // from double is undefined, and NaN, which fails every ordered comparison.
    for (const double value : {3.0, -1.0, 2.5e9, -2.5e9, std::nan("")}) {
        SCOPED_TRACE(value);
        ControlObject::getControl(ConfigKey(kGroup, "sync_mode"))->setAndConfirm(value);
        EXPECT_EQ(SYNC_NONE, m_pSyncControl->getSyncMode());
    }
    // The highest valid mode still gets through.
    ControlObject::getControl(ConfigKey(kGroup, "sync_mode"))->setAndConfirm(2.0);
    EXPECT_EQ(SYNC_MASTER, m_pSyncControl->getSyncMode());
}

} // namespace
