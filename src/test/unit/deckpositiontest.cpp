#include <gtest/gtest.h>

#include <QFileInfo>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "control/controlobject.h"
#include "engine/bpmcontrol.h"
#include "engine/cuecontrol.h"
#include "engine/enginebuffer.h"
#include "engine/enginebufferscale.h"
#include "engine/enginedeck.h"
#include "engine/synccontrol.h"
#include "test/unit/allocationcounter.h"
#include "test/unit/deckfixture.h"
#include "test/unit/stepscaler.h"
#include "test/unit/lockcounter.h"
#include "track/beatfactory.h"
#include "track/track.h"

// The position record that a deck's controls read, on a deck whose scaler
// moves it by exactly one buffer (1024 samples) per callback.
namespace {

const QString kGroup = QStringLiteral("[Channel1]");
constexpr double kSeconds = 1000.0;
constexpr double kLength = kSeconds * DeckFixture::kSampleRate;

} // namespace

// Outside the unnamed namespace: the engine buffer shows it its controls
// and its read hints.
class DeckPositionTest : public StepScalers, public DeckFixture {
  protected:
    void SetUp() override {
        m_pBuffer = addDeck(kGroup)->getEngineBuffer();
        m_pBuffer->setScalerForTest(&m_vinylScaler, &m_keylockScaler);
        m_pTrack = Track::createUncached(QFileInfo("/nonexistent/position.wav"));
        m_pTrack->setSampleRate(kSampleRate);
        m_pTrack->setDuration(kSeconds);
    }

    void loadAndPlay() {
        m_pBuffer->loadFakeTrack(m_pTrack, false);
        callback(m_pBuffer);
        set(kGroup, "play", 1.0);
        callback(m_pBuffer);
        ASSERT_EQ(kLength, get(kGroup, "track_samples"));
        ASSERT_EQ(1.0, get(kGroup, "play"));
    }

    const QList<EngineControl*>& controls() const {
        return m_pBuffer->m_engineControls;
    }
    // The last callback's read hints hold one for the frame.
    bool hinted(int frame) const {
        for (const Hint& hint : m_pBuffer->m_hintList) {
            if (hint.frame == frame) {
                return true;
            }
        }
        return false;
    }

    EngineBuffer* m_pBuffer = nullptr;
    TrackPointer m_pTrack;
};

namespace {

// A thread that reads the position of every control of the deck, the
// first one in the deck's control list before and after all others, sees
// the others at the same position whenever the first one did not move in
// between: the controls never disagree about where the deck is.
TEST_F(DeckPositionTest, TheControlsAgreeOnThePositionAtEveryInstant) {
    loadAndPlay();

    const QList<EngineControl*>& all = controls();
    ASSERT_GT(all.size(), 2);
    const EngineControl* pFirst = all.first();
    std::atomic<bool> done{false};
    std::thread engine([&] {
        for (int i = 0; i < 20000; ++i) {
            callback(m_pBuffer);
        }
        done.store(true);
    });
    long comparisons = 0;
    long disagreements = 0;
    while (!done.load()) {
        const SampleOfTrack before = pFirst->getSampleOfTrack();
        bool agree = true;
        for (const EngineControl* pControl : all) {
            const SampleOfTrack seen = pControl->getSampleOfTrack();
            agree = agree && seen.current == before.current && seen.total == kLength &&
                    seen.rate == kSampleRate;
        }
        const SampleOfTrack after = pFirst->getSampleOfTrack();
        if (before.current != after.current) {
            continue;
        }
        ++comparisons;
        disagreements += agree ? 0 : 1;
    }
    engine.join();
    EXPECT_GT(comparisons, 0);
    EXPECT_EQ(0, disagreements);
    for (const EngineControl* pControl : all) {
        EXPECT_DOUBLE_EQ(playPosition(m_pBuffer), pControl->getSampleOfTrack().current);
    }
    EXPECT_GT(pFirst->getSampleOfTrack().current, 20000.0 * kBufferSize);
}

// Hot cues set, moved and cleared from another thread while the deck plays:
// each callback's read hints cover exactly the hot cues set at its start,
// and the callback allocates nothing and takes no lock.
TEST_F(DeckPositionTest, HotcueHintsFollowChangesWithoutAllocationOrLock) {
    loadAndPlay();
    constexpr int kHotcues = CueControl::kNumHotCues;
    // Far from the play position and from each other.
    const auto positionOf = [](int hotcue, int step) {
        return 2.0e7 + 2.0e5 * hotcue + 2.0 * step;
    };
    const auto key = [](int hotcue) {
        return ConfigKey(kGroup, QStringLiteral("hotcue_%1_position").arg(hotcue + 1));
    };
    std::vector<double> positions(kHotcues, -1.0);
    for (int hotcue = 0; hotcue < kHotcues; ++hotcue) {
        positions[hotcue] = positionOf(hotcue, 0);
        ControlObject::set(key(hotcue), positions[hotcue]);
    }
    callback(m_pBuffer);
    t_allocations = 0;
    t_locks = 0;
    for (int step = 1; step <= 200; ++step) {
        SCOPED_TRACE(step);
        // One hot cue moves, another is cleared or set again.
        const int moved = (step * 7) % kHotcues;
        const int toggled = (step * 11 + 3) % kHotcues;
        const std::vector<double> left = positions;
        std::thread([&] {
            positions[moved] = positionOf(moved, step);
            ControlObject::set(key(moved), positions[moved]);
            if (toggled != moved) {
                positions[toggled] = positions[toggled] < 0.0 ? positionOf(toggled, step) : -1.0;
                ControlObject::set(key(toggled), positions[toggled]);
            }
        }).join();
        t_countAllocations = true;
        t_countLocks = true;
        m_pBuffer->process(m_output.data(), kBufferSize);
        m_pBuffer->postProcess(kBufferSize);
        t_countLocks = false;
        t_countAllocations = false;
        m_pScheduler->runWorkers();
        for (int hotcue = 0; hotcue < kHotcues; ++hotcue) {
            ASSERT_EQ(positions[hotcue], ControlObject::get(key(hotcue))) << hotcue;
            if (positions[hotcue] >= 0.0) {
                ASSERT_TRUE(hinted(static_cast<int>(positions[hotcue] / 2.0))) << hotcue;
            }
            if (left[hotcue] >= 0.0 && left[hotcue] != positions[hotcue]) {
                ASSERT_FALSE(hinted(static_cast<int>(left[hotcue] / 2.0))) << hotcue;
            }
        }
    }
    EXPECT_EQ(0, t_allocations);
    EXPECT_EQ(0, t_locks);
}

// The quantize control updates its beats from the record each callback.
TEST_F(DeckPositionTest, TheBeatsAroundThePositionFollowThePlayingDeck) {
    // A beat every 44100 samples.
    m_pTrack->setBeats(BeatFactory::makeBeatGrid(*m_pTrack, 120.0, 0.0));
    loadAndPlay();
    for (int i = 0; i < 100; ++i) {
        callback(m_pBuffer);
        const double position = playPosition(m_pBuffer);
        SCOPED_TRACE(position);
        const double prev = get(kGroup, "beat_prev");
        const double next = get(kGroup, "beat_next");
        ASSERT_LE(prev, position);
        ASSERT_GE(next, position);
        ASSERT_NEAR(44100.0, next - prev, 2.0);
        ASSERT_GT(position, i * kBufferSize);
        const double closest = get(kGroup, "beat_closest");
        EXPECT_TRUE(closest == prev || closest == next || closest == prev - 1 ||
                closest == next - 1);
    }
}

} // namespace
