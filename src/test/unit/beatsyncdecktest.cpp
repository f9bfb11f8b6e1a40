/*
 * Sets up decks with known tempos, keys and phases, runs the engine by hand and checks what deck 1
 * takes over from another playing deck. All input and output goes through control values, and a
 * change counts as settled once process() has run engine callbacks. The two table tests reuse the
 * fixture's decks for each case, so they reset the rate or pitch first and stop deck 2 at the end.
 * The phase test adds a fourth deck of its own behind a crowd of BPM controls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "control/controlobject.h"
#include "engine/bpmcontrol.h"
#include "engine/enginebuffer.h"
#include "engine/enginedeck.h"
#include "mixer/deck.h"
#include "test/signalpathtest.h"
#include "test/testenginemaster.h"
#include "track/beatfactory.h"
#include "track/keyutils.h"
#include "track/track.h"
#include "waveform/visualplayposition.h"

namespace {

// One-off matching of deck 1 to deck 2 (tempo and key) on decks driven by
// hand, with deck 2 playing.
class BeatSyncDeckTest : public MockedEngineBackendTest {
  protected:
    void set(const QString& group, const char* item, double value) {
        ControlObject::set(ConfigKey(group, item), value);
    }
    double get(const QString& group, const char* item) {
        return ControlObject::get(ConfigKey(group, item));
    }
    void setTempo(const TrackPointer& pTrack, const QString& group, double bpm) {
        // The grid starts at position 0, so a deck's phase can be computed from its play position
        // alone. The tempo is also written to the control, so grid and file_bpm agree.
        pTrack->setBeats(BeatFactory::makeBeatGrid(*pTrack, bpm, 0.0));
        set(group, "file_bpm", bpm);
    }
    void process(int callbacks = 1) {
        for (int i = 0; i < callbacks; ++i) {
            // Each pass renders one buffer of the same size, so playing decks advance in step.
            m_pEngineMaster->process(kProcessBufferSize);
        }
    }
};

TEST_F(BeatSyncDeckTest, TempoMatchesAtHalfOrDoubleTempoWhereNearer) {
    struct Case {
        const char* name;
        double thisBpm;
        double otherBpm;
        // In slider units, not percent: 1.25 raises 120 to 132 BPM, a tenth more, which puts the
        // slider's full range at 0.08.
        double otherRate; // deck 2's slider
        bool matched;
        double expectedBpm;
    };
    const std::vector<Case> cases = {
            {"same tempo family", 100, 120, 0, true, 120},
            {"slider of the other deck counts", 100, 120, 1.25, true, 132},
            {"about double: half the rate", 60, 125, 0, true, 62.5},
            {"about half: double the rate", 130, 70, 0, true, 140},
            {"too far even at double", 100, 20, 0, false, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set(m_sGroup1, "rate", 0);
        set(m_sGroup2, "rate", 0);
        // A sync in the previous case may have moved deck 1's slider, so both rates are back at 0
        // before the new tempos go in.
        setTempo(m_pTrack1, m_sGroup1, c.thisBpm);
        setTempo(m_pTrack2, m_sGroup2, c.otherBpm);
        set(m_sGroup2, "rate", c.otherRate);
        set(m_sGroup2, "play", 1);
        process(2);
        // Guards the starting point: if deck 1 had not taken up its own tempo, the checks below
        // would say nothing about the sync.
        ASSERT_DOUBLE_EQ(c.thisBpm, get(m_sGroup1, "local_bpm"));

        set(m_sGroup1, "beatsync_tempo", 1);
        set(m_sGroup1, "beatsync_tempo", 0);
        // For 60 against 125 BPM, matching directly would more than double the speed, so deck 1
        // goes to 62.5, half of 125. For 100 against 20, even 40 is too far and deck 1 stays at
        // 100.
        EXPECT_NEAR(c.expectedBpm, get(m_sGroup1, "bpm"), 1e-9);
        // Turns the tempo ratio back into slider units: from 100 to 120 BPM is 0.2, divided by a
        // range of 0.08 gives 2.5.
        const double expectedRate = (c.expectedBpm / c.thisBpm - 1.0) / kDefaultRateRange;
        EXPECT_NEAR(c.matched ? expectedRate : 0.0, get(m_sGroup1, "rate"), 1e-9);
        set(m_sGroup2, "play", 0);
        process();
    }
}

TEST_F(BeatSyncDeckTest, KeySyncGoesToACompatibleKey) {
    using namespace tarvo::track::io::key;
    struct Case {
        const char* name;
        ChromaticKey thisKey;
        ChromaticKey otherKey;
        // Pitches are in semitones: C to D is 2, and a deck 2 already shifted by 0.3 makes the
        // expected result 2.3.
        double otherPitch;
        double expectedPitch;
    };
    const std::vector<Case> cases = {
            {"same key", C_MAJOR, C_MAJOR, 0, 0},
            {"a tone up", C_MAJOR, D_MAJOR, 0, 2},
            {"relative minor is compatible", C_MAJOR, A_MINOR, 0, 0},
            {"the other deck's distance comes along", C_MAJOR, D_MAJOR, 0.3, 2.3},
            {"unknown own key: nothing", INVALID, D_MAJOR, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Equal tempos on both decks leave the key as the only difference between them.
        setTempo(m_pTrack1, m_sGroup1, 120);
        setTempo(m_pTrack2, m_sGroup2, 120);
        set(m_sGroup1, "pitch", 0);
        set(m_sGroup2, "pitch", 0);
        set(m_sGroup1, "file_key", KeyUtils::keyToNumericValue(c.thisKey));
        set(m_sGroup2, "file_key", KeyUtils::keyToNumericValue(c.otherKey));
        set(m_sGroup2, "pitch", c.otherPitch);
        set(m_sGroup2, "play", 1);
        process(2);

        set(m_sGroup1, "sync_key", 1);
        set(m_sGroup1, "sync_key", 0);
        // A minor shares its notes with C major, so that case expects no shift, although the root
        // notes differ.
        EXPECT_NEAR(c.expectedPitch, get(m_sGroup1, "pitch"), 1e-9);
        set(m_sGroup2, "play", 0);
        process();
    }
}

// A quantized deck that starts lands in the phase of the other playing
// deck, also when hundreds of other BPM controls (players of any kind) came
// before that deck.
TEST_F(BeatSyncDeckTest, StartTakesThePhaseOfADeckAfterManyOthers) {
    // Owns the extra controls until the test ends, so they still exist while deck 1 looks for a
    // deck to follow.
    std::vector<std::unique_ptr<BpmControl>> others;
    for (int i = 0; i < 300; ++i) {
        others.push_back(
                std::make_unique<BpmControl>(QStringLiteral("[Other%1]").arg(i + 1), config()));
    }
    const QString group4 = QStringLiteral("[Channel4]");
    auto pDeck4 = std::make_unique<Deck>(nullptr, config(), m_pEngineMaster, m_pEffectsManager,
            EngineChannel::CENTER, group4);
    MockScaler vinyl4;
    MockScaler keylock4;
    // Mock scalers take the place of the real ones before a track is loaded or a buffer is
    // processed.
    pDeck4->getEngineDeck()->getEngineBuffer()->setScalerForTest(&vinyl4, &keylock4);
    const TrackPointer pTrack4 = pDeck4->loadFakeTrack(false, 0.0);
    addDeck(pDeck4->getEngineDeck());

    // Both at 120 BPM: a beat is 44100 samples; deck 4 plays 0.3 beats off
    // deck 1's grid.
    constexpr double kBeat = 44100;
    setTempo(m_pTrack1, m_sGroup1, 120);
    setTempo(pTrack4, group4, 120);
    set(m_sGroup1, "quantize", 1);
    // The play position is a fraction of the track, so 0.3 beats, or 13230 samples, has to be
    // divided by the track length.
    const double trackSamples = get(group4, "track_samples");
    set(group4, "playposition", 0.3 * kBeat / trackSamples);
    set(group4, "play", 1);
    process(2);
    // Taken before deck 1 starts. The tolerance of 0.1 leaves room for the distance deck 4 has
    // covered in two callbacks.
    const double otherPhase = get(group4, "beat_distance");
    ASSERT_NEAR(0.3, otherPhase, 0.1);
    // Where the screens would see deck 4 (this fixture's decks have no
    // sound device that tells them).
    VisualPlayPosition::getVisualPlayPosition(group4)->set(
            otherPhase * kBeat / trackSamples, 1.0, 0.0, 0.0);

    // Deck 1 starts quantized at its first beat and jumps into deck 4's
    // phase; both move on by the same buffer.
    set(m_sGroup1, "play", 1);
    process();
    // Compares live phases, since deck 4 has moved on from otherPhase. The tolerance of 0.001
    // beats is about 44 samples.
    EXPECT_NEAR(get(group4, "beat_distance"), get(m_sGroup1, "beat_distance"), 1e-3);

    set(group4, "play", 0);
    set(m_sGroup1, "play", 0);
    process();
}

} // namespace
