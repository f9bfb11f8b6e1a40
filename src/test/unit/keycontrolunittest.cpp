#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "control/controlobject.h"
#include "control/controlpotmeter.h"
#include "control/controlpushbutton.h"
#include "engine/keycontrol.h"
#include "test/tarvotest.h"
#include "test/unit/allocationcounter.h"
#include "track/keyutils.h"
#include "util/realtimethread.h"

namespace {

const QString kGroup = QStringLiteral("[Channel1]");
constexpr double kEpsilon = 1e-12;

void set(const char* item, double value) {
    ControlObject::set(ConfigKey(kGroup, item), value);
}

double get(const char* item) {
    return ControlObject::get(ConfigKey(kGroup, item));
}

double semitones(double ratio) {
    return 12.0 * std::log2(ratio);
}

double ratio(double semitones) {
    return std::pow(2.0, semitones / 12.0);
}

// A key control with the rate controls and keylock that the rate control
// and the engine buffer create, optionally with the vinyl controls.
class KeyControlFixture : public TarvoTest {
  protected:
    void create(bool withVinylControl) {
        m_neighbours.emplace_back(new ControlObject(ConfigKey(kGroup, "rate_dir")));
        m_neighbours.emplace_back(new ControlPotmeter(ConfigKey(kGroup, "rateRange"), 0.01, 4.0));
        m_neighbours.emplace_back(new ControlPotmeter(ConfigKey(kGroup, "rate"), -1.0, 1.0));
        if (withVinylControl) {
            m_neighbours.emplace_back(new ControlObject(ConfigKey(kGroup, "vinylcontrol_enabled")));
            m_neighbours.emplace_back(new ControlObject(ConfigKey(kGroup, "vinylcontrol_rate")));
        }
        auto* pKeylock = new ControlPushButton(ConfigKey(kGroup, "keylock"));
        pKeylock->setButtonMode(ControlPushButton::TOGGLE);
        m_neighbours.emplace_back(pKeylock);
        set("rate_dir", 1.0);
        set("rateRange", 0.08);
        m_pKeyControl = std::make_unique<KeyControl>(kGroup, config());
    }

    KeyControl::PitchTempoRatio ratios() {
        return m_pKeyControl->getPitchTempoRatio();
    }

    void expectRatios(double pitch, double tempo, double tweak, bool keylock) {
        const KeyControl::PitchTempoRatio r = ratios();
        EXPECT_NEAR(pitch, r.pitchRatio, kEpsilon);
        EXPECT_NEAR(tempo, r.tempoRatio, kEpsilon);
        EXPECT_NEAR(tweak, r.pitchTweakRatio, kEpsilon);
        EXPECT_EQ(keylock, r.keylock);
    }

    std::vector<std::unique_ptr<ControlObject>> m_neighbours;
    std::unique_ptr<KeyControl> m_pKeyControl;
};

TEST_F(KeyControlFixture, StartsNeutral) {
    create(false);
    expectRatios(1.0, 1.0, 1.0, false);
}

TEST_F(KeyControlFixture, RateWithoutKeylockMovesPitchAndTempo) {
    create(false);
    struct Case {
        double rate;
        double rateDir;
        double expected;
    };
    for (const Case c : {Case{0.1, 1, 1.008}, Case{-0.5, 1, 0.96}, Case{0.5, -1, 0.96},
                 Case{0, 1, 1.0}}) {
        SCOPED_TRACE(testing::Message() << c.rate << " dir " << c.rateDir);
        set("rate_dir", c.rateDir);
        set("rate", c.rate);
        expectRatios(c.expected, c.expected, 1.0, false);
        EXPECT_NEAR(semitones(c.expected), get("pitch"), 1e-9);
    }
}

struct KeylockCase {
    const char* name;
    double keylockMode;
    double keyunlockMode;
    // While locked at rate 0.1 (tempo 1.008) and then at rate 0.5 (1.04).
    double lockedPitch;
    // After unlocking at rate 0.5.
    double unlockedPitch;
    double unlockedTweak;
};

TEST_F(KeyControlFixture, KeylockAndUnlockModes) {
    create(false);
    const std::vector<KeylockCase> cases = {
            {"lock to the file key, unlock to the rate", 0, 0, 1.0, 1.04, 1.0},
            {"lock the current key, unlock to the rate", 1, 0, 1.008, 1.04, 1.0},
            // The heard pitch stays and moves into the tweak.
            {"lock to the file key, unlock keeps it", 0, 1, 1.0, 1.0, 1.0 / 1.04},
            {"lock the current key, unlock keeps it", 1, 1, 1.008, 1.008, 1.008 / 1.04},
    };
    for (const KeylockCase& c : cases) {
        SCOPED_TRACE(c.name);
        set("keylock", 0);
        set("pitch_adjust", 0);
        set("rate", 0);
        set("keylockMode", c.keylockMode);
        set("keyunlockMode", c.keyunlockMode);

        set("rate", 0.1);
        set("keylock", 1);
        expectRatios(c.lockedPitch, 1.008, 1.0, true);
        set("rate", 0.5);
        expectRatios(c.lockedPitch, 1.04, 1.0, true);

        set("keylock", 0);
        expectRatios(c.unlockedPitch, 1.04, c.unlockedTweak, false);
        EXPECT_NEAR(semitones(c.unlockedTweak), get("pitch_adjust"), 1e-9);
    }
}

TEST_F(KeyControlFixture, UnlockInCurrentKeyModeDropsTheTweak) {
    create(false);
    set("keylockMode", 1);
    set("keylock", 1);
    set("pitch", 0.5);
    expectRatios(ratio(0.5), 1.0, ratio(0.5), true);
    set("keylock", 0);
    expectRatios(1.0, 1.0, 1.0, false);
    EXPECT_DOUBLE_EQ(0.0, get("pitch"));
}

TEST_F(KeyControlFixture, PitchKnobsSplitIntoSliderAndTweak) {
    create(false);
    set("rate", 0.5); // speed-slider part 1.04
    set("pitch_adjust", 1.0);
    expectRatios(1.04 * ratio(1.0), 1.04, ratio(1.0), false);
    EXPECT_NEAR(semitones(1.04) + 1.0, get("pitch"), 1e-9);

    // The pitch knob sets the total pitch; the tweak takes up the change.
    set("pitch", 2.0);
    expectRatios(ratio(2.0), 1.04, ratio(2.0) / 1.04, false);
    EXPECT_NEAR(semitones(ratio(2.0) / 1.04), get("pitch_adjust"), 1e-9);
}

TEST_F(KeyControlFixture, StandingStillKeepsThePitch) {
    create(false);
    set("pitch_adjust", 1.0);
    set("rateRange", 1.0);
    set("rate", -1.0); // tempo ratio 0
    expectRatios(ratio(1.0), 0.0, ratio(1.0), false);
}

TEST_F(KeyControlFixture, VinylControlDrivesTheTempo) {
    create(true);
    set("rate", 0.5);
    set("vinylcontrol_rate", 1.2);
    expectRatios(1.04, 1.04, 1.0, false);
    set("vinylcontrol_enabled", 1);
    expectRatios(1.2, 1.2, 1.0, false);
    set("vinylcontrol_enabled", 0);
    expectRatios(1.04, 1.04, 1.0, false);
}

TEST_F(KeyControlFixture, EngineThreadSeesChangesMadeThere) {
    create(false);
    // The rate control owner writes the slider, as sync does on the engine
    // thread: the key control hears it as a change from the engine.
    ControlObject::getControl(ConfigKey(kGroup, "rate"))->set(0.5);
    expectRatios(1.04, 1.04, 1.0, false);
}

// C major is 1; keys rise by a semitone per step up to B major (12).
TEST_F(KeyControlFixture, KeyControlsFollowThePitch) {
    create(false);
    set("file_key", KeyUtils::keyToNumericValue(tarvo::track::io::key::C_MAJOR));
    struct Case {
        double pitch;
        double key;
        double distance;
    };
    for (const Case c : {Case{0, 1, 0}, Case{2, 3, 0}, Case{2.3, 3, 0.3}, Case{-1.4, 12, -0.4},
                 Case{1.6, 3, -0.4}}) {
        SCOPED_TRACE(c.pitch);
        set("pitch", c.pitch);
        EXPECT_DOUBLE_EQ(c.key, m_pKeyControl->getKey());
        EXPECT_NEAR(c.distance, get("visual_key_distance"), 1e-9);
        EXPECT_NEAR(c.pitch, get("pitch"), 1e-9);
    }
    // A new file key keeps the pitch.
    set("file_key", KeyUtils::keyToNumericValue(tarvo::track::io::key::D_MAJOR));
    EXPECT_DOUBLE_EQ(5, get("key"));
}

TEST_F(KeyControlFixture, SettingTheKeyMovesThePitch) {
    create(false);
    set("file_key", KeyUtils::keyToNumericValue(tarvo::track::io::key::C_MAJOR));
    set("key", KeyUtils::keyToNumericValue(tarvo::track::io::key::E_MAJOR));
    EXPECT_NEAR(4.0, get("pitch"), 1e-9);
    EXPECT_NEAR(ratio(4.0), ratios().pitchRatio, kEpsilon);
    // The shorter way round: A major is three semitones down.
    set("key", KeyUtils::keyToNumericValue(tarvo::track::io::key::A_MAJOR));
    EXPECT_NEAR(-3.0, get("pitch"), 1e-9);
    set("visual_key_distance", 0.25);
    EXPECT_NEAR(-2.75, get("pitch"), 1e-9);

    set("reset_key", 1);
    EXPECT_DOUBLE_EQ(0.0, get("pitch"));
    EXPECT_DOUBLE_EQ(1, get("key"));
    EXPECT_NEAR(1.0, ratios().pitchRatio, kEpsilon);
}

TEST_F(KeyControlFixture, UnknownKeysChangeNothing) {
    create(false);
    // No file key.
    set("key", KeyUtils::keyToNumericValue(tarvo::track::io::key::E_MAJOR));
    EXPECT_DOUBLE_EQ(0.0, get("pitch"));
    // No wanted key.
    set("file_key", KeyUtils::keyToNumericValue(tarvo::track::io::key::C_MAJOR));
    set("pitch", 1.0);
    set("key", 0);
    EXPECT_NEAR(1.0, get("pitch"), 1e-9);
    // Nothing to sync to without an engine.
    set("sync_key", 1);
    EXPECT_NEAR(1.0, get("pitch"), 1e-9);
}

TEST_F(KeyControlFixture, EngineThreadUpdatesDoNotAllocate) {
    create(true);
    set("file_key", KeyUtils::keyToNumericValue(tarvo::track::io::key::C_MAJOR));
    set("keylock", 1);
    ControlObject* const pRate = ControlObject::getControl(ConfigKey(kGroup, "rate"));
    t_allocations = 0;
    for (int i = 0; i < 10; ++i) {
        // Changes from the engine thread run their updates on it at once,
        // and again in the next call for the ratios.
        t_countAllocations = true;
        pRate->set(0.1 * i);
        m_pKeyControl->slotPitchChanged(0);
        m_pKeyControl->slotPitchAdjustChanged(0);
        m_pKeyControl->getPitchTempoRatio();
        t_countAllocations = false;
    }
    EXPECT_EQ(0, t_allocations);
}

// The rate and pitch_adjust set on one thread while the sound callback
// thread takes the ratios: whenever the engine pauses, the ratios and the
// key controls are those of the last values set, in every round.
TEST_F(KeyControlFixture, ChangesWhileTheEngineRunsAllArrive) {
    create(false);
    enum Phase { kRun, kPauseRequested, kPaused, kStop };
    std::atomic<int> phase{kPaused};
    std::thread engine([&] {
        tarvo::ScopedRealtimeThread realtime;
        for (int seen = phase.load(); seen != kStop; seen = phase.load()) {
            if (seen == kPauseRequested) {
                phase.store(kPaused);
            } else if (seen == kRun) {
                m_pKeyControl->getPitchTempoRatio();
            }
        }
    });
    for (int round = 0; round < 2000; ++round) {
        SCOPED_TRACE(round);
        phase.store(kRun);
        double adjust = 0.0;
        double rate = 0.0;
        for (int i = 0; i < 10; ++i) {
            adjust = ((round + i) % 25 - 12) * 0.25;
            rate = ((round * 7 + i) % 21 - 10) * 0.1;
            set("pitch_adjust", adjust);
            set("rate", rate);
        }
        phase.store(kPauseRequested);
        while (phase.load() != kPaused) {
        }
        // What was left for the engine is taken by the next step.
        const double tempo = 1.0 + 0.08 * rate;
        expectRatios(ratio(adjust) * tempo, tempo, ratio(adjust), false);
        EXPECT_NEAR(adjust, get("pitch_adjust"), 1e-9);
        EXPECT_NEAR(semitones(ratio(adjust) * tempo), get("pitch"), 1e-9);
        if (HasFailure()) {
            break;
        }
    }
    phase.store(kStop);
    engine.join();
}

// A change from another thread while a sound callback thread takes the
// ratios waits for the engine, which applies it in its next step.
TEST_F(KeyControlFixture, ChangesQueueWhileASoundCallbackThreadRuns) {
    create(false);
    std::thread([this] {
        tarvo::ScopedRealtimeThread realtime;
        m_pKeyControl->getPitchTempoRatio();
    }).join();
    set("rate", 0.5);
    EXPECT_EQ(0.0, get("pitch"));
    KeyControl::PitchTempoRatio seen;
    std::thread([this, &seen] {
        tarvo::ScopedRealtimeThread realtime;
        seen = m_pKeyControl->getPitchTempoRatio();
    }).join();
    EXPECT_NEAR(1.04, seen.tempoRatio, kEpsilon);
    EXPECT_NEAR(1.04, seen.pitchRatio, kEpsilon);
    EXPECT_NEAR(semitones(1.04), get("pitch"), 1e-9);
}

} // namespace
