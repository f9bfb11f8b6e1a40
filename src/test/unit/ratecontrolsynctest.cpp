/*
 * Checks the speed a rate control asks for while its deck takes part in tempo sync, with a real
 * BPM control beside it. The fixture creates the neighbouring control objects first, then the two
 * engine controls, then sets a 100 BPM file against an instantaneous tempo of 110. Tests set
 * control objects by name and call speed(), or read back how rate and bpm drive each other. The
 * two engine controls stay unlinked until a test calls setBpmControl().
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "control/controlobject.h"
#include "engine/bpmcontrol.h"
#include "engine/ratecontrol.h"
#include "test/tarvotest.h"
#include "test/unit/messagecapture.h"

namespace {

const QString kGroup = QStringLiteral("[Channel1]");
constexpr int kBufferSize = 1024;

void set(const char* item, double value) {
    ControlObject::set(ConfigKey(kGroup, item), value);
}

// A rate control with the deck's BPM control, as the engine buffer wires
// them; the BPM control's deck holds no track, so its synced rate is the
// master's tempo over the local tempo plus the tweak.
class RateControlSyncTest : public TarvoTest {
  protected:
    RateControlSyncTest() {
        for (const char* item : {"slip_enabled", "sync_mode", "play", "loop_enabled",
                     "loop_start_position", "loop_end_position", "beat_distance",
                     "beat_prev", "beat_next", "beat_closest", "quantize"}) {
            m_neighbours.emplace_back(new ControlObject(ConfigKey(kGroup, item)));
        }
        m_neighbours.emplace_back(new ControlObject(ConfigKey("[Master]", "samplerate")));
        m_neighbours.back()->set(44100);
        m_pRateControl = std::make_unique<RateControl>(kGroup, config());
        m_pBpmControl = std::make_unique<BpmControl>(kGroup, config());
        set("rateRange", 0.08);
        set("rate_dir", 1);
        set("file_bpm", 100);
        // 110 over the file's 100 BPM gives the synced rate of 1.1 that the follower cases expect.
        m_pBpmControl->setInstantaneousBpm(110);
    }

    double speed(bool paused = false) {
        bool scratching;
        bool reverse;
        return m_pRateControl->calculateSpeed(1.0, 1.0, paused, kBufferSize, &scratching, &reverse);
    }

    // Declared first and so destroyed last: the control objects outlive the two engine controls
    // that use them.
    std::vector<std::unique_ptr<ControlObject>> m_neighbours;
    std::unique_ptr<RateControl> m_pRateControl;
    std::unique_ptr<BpmControl> m_pBpmControl;
};

TEST_F(RateControlSyncTest, FollowerPlaysAtSyncedRate) {
    m_pRateControl->setBpmControl(m_pBpmControl.get());
    struct Case {
        const char* name;
        void (*setUp)();
        bool paused;
        double expected;
    };
    // The wheel adds to the synced rate, 1.1 + 0.05 = 1.15. Pausing drops the synced part and
    // leaves 0.05, while scratch2 replaces the rate altogether.
    const std::vector<Case> cases = {
            {"not synced: the given speed", [] {}, false, 1.0},
            {"follower: master tempo over local tempo", [] { set("sync_mode", 1); }, false, 1.1},
            {"master: the given speed", [] { set("sync_mode", 2); }, false, 1.0},
            {"follower nudged by the wheel", [] { set("sync_mode", 1); set("wheel", 0.05); },
                    false, 1.15},
            {"follower in reverse", [] { set("sync_mode", 1); set("reverse", 1); }, false, -1.1},
            {"paused follower moves by the wheel only", [] { set("sync_mode", 1); set("wheel", 0.05); },
                    true, 0.05},
            {"follower scratching with scratch2", [] { set("sync_mode", 1); set("scratch2_enable", 1); set("scratch2", 3); },
                    false, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        EXPECT_NEAR(c.expected, speed(c.paused), 1e-12);
        // One rate control serves all the cases, so what a case switched on has to go back to 0
        // before the next.
        for (const char* item : {"sync_mode", "wheel", "reverse", "scratch2_enable", "scratch2"}) {
            set(item, 0);
        }
    }
}

TEST_F(RateControlSyncTest, TempoBeyondTheSliderTravelIsKept) {
    // 130 BPM from a 100 BPM track needs 30 % with a range of 8 %.
    set("bpm", 130);
    // 0.3 / 0.08 puts the slider value at 3.75; it is not clamped to the slider's end at 1.
    EXPECT_DOUBLE_EQ((1.3 - 1.0) / 0.08, ControlObject::get(ConfigKey(kGroup, "rate")));
    set("rate", -2.0);
    // The other direction is not clamped either: -2.0 * 0.08 takes 16 % off, which leaves 84 BPM.
    EXPECT_DOUBLE_EQ(100 * (1.0 - 2.0 * 0.08), ControlObject::get(ConfigKey(kGroup, "bpm")));
}

TEST_F(RateControlSyncTest, FollowerWithoutBpmControlPlaysAtUnity) {
    MessageCapture capture;
    set("sync_mode", 1);
    set("rate", 0.5);
    // speed() also passes in 1.0 as the given speed, so it is the message below that shows the
    // sync path was taken.
    EXPECT_DOUBLE_EQ(1.0, speed());
    EXPECT_TRUE(capture.contains("ERROR: calculateRate m_pBpmControl is null during master sync"));
}

} // namespace
