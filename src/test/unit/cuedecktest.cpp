/*
 * Sets a deck's controls and compares play, position and cue point with expected values after each
 * callback. SetUp() loads a generated track and step() runs one callback; queued seeks and jumps
 * show in the position only after it. The larger tests loop over a table: a row stops the deck,
 * places its cues, moves the deck away, then sets a control to 1 and later to 0. The rows of a
 * test share one deck and its controls, so each row has to undo what an earlier one changed.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <cmath>
#include <vector>

#include "control/controlobject.h"
#include "engine/enginebuffer.h"
#include "engine/enginebufferscale.h"
#include "engine/enginedeck.h"
#include "test/unit/deckfixture.h"
#include "test/unit/stepscaler.h"
#include "track/cue.h"
#include "track/track.h"

// The cue buttons, the hot cues and the start position on load, on a deck
// driven one callback at a time. Its scaler moves a playing deck by exactly
// one buffer (1024 samples) per callback; the generated track is 441000
// samples long and needs no file.
namespace {

const QString kGroup = QStringLiteral("[Channel1]");
// 10 s at 44100 Hz with two samples per frame: 10 * 44100 * 2. Positions here count samples, not
// frames.
constexpr double kLength = 441000.0;
// The three places lie 44100 samples apart, so the few buffers of 1024 that a row plays cannot
// reach the next one, and a position tells where the deck started from.
constexpr double kCue = 44100.0;
constexpr double kElsewhere = 88200.0;
constexpr double kHotcue = 132300.0;
constexpr double kStep = DeckFixture::kBufferSize;

// Bases are built from left to right and destroyed in reverse, so StepScalers is still alive while
// DeckFixture is torn down.
class CueDeckTest : public StepScalers, public DeckFixture {
  protected:
    void SetUp() override {
        m_pBuffer = addDeck(kGroup)->getEngineBuffer();
        m_pBuffer->setScalerForTest(&m_vinylScaler, &m_keylockScaler);
        m_pTrack = makeTrack();
        m_pBuffer->loadFakeTrack(m_pTrack, false);
        step();
        // A failed ASSERT in SetUp() keeps the test body from running on a deck without its track.
        ASSERT_EQ(kLength, get("track_samples"));
    }

    // The sample rate and duration are set by hand because the path names no file to read them
    // from; the track length follows from them.
    static TrackPointer makeTrack() {
        const TrackPointer pTrack = Track::createUncached(QFileInfo("/nonexistent/cue-deck.wav"));
        pTrack->setSampleRate(44100);
        pTrack->setDuration(10.0);
        return pTrack;
    }

    void step() {
        callback(m_pBuffer);
    }
    double position() const {
        return playPosition(m_pBuffer);
    }
    // Paused there after one callback.
    void seekTo(double position) {
        // The seek is only queued here, and the callback carries it out. On a playing deck that
        // callback would also play one buffer and end at position + 1024, so callers stop the deck
        // first.
        m_pBuffer->queueNewPlaypos(position, EngineBuffer::SEEK_EXACT);
        step();
    }
    // "cue_set" takes the current position, so the seek must come first. The new cue point can be
    // read at once, without another callback.
    void placeCue(double position) {
        seekTo(position);
        press("cue_set");
    }
    void placeHotcue(int number, double position) {
        seekTo(position);
        press(hotcue(number, "set"));
    }
    static QString hotcue(int number, const char* suffix) {
        return QStringLiteral("hotcue_%1_%2").arg(number).arg(QLatin1String(suffix));
    }
    static double get(const QString& item) {
        return ControlObject::get(ConfigKey(kGroup, item));
    }
    static void set(const QString& item, double value) {
        ControlObject::set(ConfigKey(kGroup, item), value);
    }
    // Press and release with no callback between them. Tests of what happens while a button is
    // held set 1 and 0 themselves and call step() in between.
    static void press(const QString& item) {
        set(item, 1.0);
        set(item, 0.0);
    }

    // play, position and cue point after a callback.
    struct State {
        double play;
        double position;
        double cuePoint;
    };
    void expectState(const State& expected, const char* when) const {
        SCOPED_TRACE(when);
        EXPECT_EQ(expected.play, get("play"));
        EXPECT_DOUBLE_EQ(expected.position, position());
        EXPECT_EQ(expected.cuePoint, get("cue_point"));
    }

    EngineBuffer* m_pBuffer = nullptr;
    // The track loaded by SetUp(). Changes made to it later, such as setCuePoint(), show in the
    // deck's controls.
    TrackPointer m_pTrack;
};

// Where the deck is just before the cue button is pressed.
enum class Start { Playing, PausedElsewhere, PausedAtCue, AtEnd };

const char* nameOf(Start start) {
    switch (start) {
    case Start::Playing:
        return "playing";
    case Start::PausedElsewhere:
        return "paused elsewhere";
    case Start::PausedAtCue:
        return "paused at the cue";
    case Start::AtEnd:
        return "at the end";
    }
    // Reached by no enumerator; it gives the function a value on the path after the switch.
    return "";
}

// The cue button ("cue_default") pressed for one callback and released for
// one, in each cue mode from each place.
TEST_F(CueDeckTest, CueButtonInEveryMode) {
    constexpr double E = kElsewhere;
    constexpr double C = kCue;
    struct Case {
        std::vector<int> modes;
        Start start;
        State afterPress;
        State afterRelease;
    };
    const std::vector<int> cdj = {0, 1, 4, 9};
    const std::vector<int> denon = {2, 3};
    const std::vector<int> cup = {5};
    // States read {play, position, cue point}. For cdj paused at the cue, the press starts at
    // 44100 and plays one buffer, {1, 45124, 44100}, and the release goes back, {0, 44100, 44100}.
    // For cup at the end neither press nor release moves the deck or its cue point.
    const Case cases[] = {
            // Pause at the cue point; set it when paused elsewhere; preview
            // while held at the cue point.
            {cdj, Start::Playing, {0, C, C}, {0, C, C}},
            {cdj, Start::PausedElsewhere, {0, E, E}, {0, E, E}},
            {cdj, Start::PausedAtCue, {1, C + kStep, C}, {0, C, C}},
            {cdj, Start::AtEnd, {0, C, C}, {0, C, C}},
            // Back to the cue point, which the play press from pause moved.
            {denon, Start::Playing, {0, E, E}, {0, E, E}},
            {denon, Start::PausedElsewhere, {0, C, C}, {0, C, C}},
            {denon, Start::PausedAtCue, {1, C + kStep, C}, {0, C, C}},
            {denon, Start::AtEnd, {0, C, C}, {0, C, C}},
            // Cue on the press, play on the release.
            {cup, Start::Playing, {0, C, C}, {1, C + kStep, C}},
            {cup, Start::PausedElsewhere, {0, E, E}, {1, E + kStep, E}},
            {cup, Start::PausedAtCue, {0, C, C}, {1, C + kStep, C}},
            {cup, Start::AtEnd, {0, kLength, C}, {0, kLength, C}},
    };
    for (const Case& c : cases) {
        for (int mode : c.modes) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", " << nameOf(c.start));
            set("play", 0.0);
            set("cue_mode", 0.0);
            // Placed while stopped and in mode 0, with the mode under test set only afterwards, so
            // all rows start alike. The cup rows leave the deck playing, hence the reset of play
            // before this.
            placeCue(C);
            ASSERT_EQ(C, get("cue_point"));
            set("cue_mode", mode);
            switch (c.start) {
            case Start::Playing:
                // Play has to start from pause at E: in the denon modes this moves the cue point
                // there, which their first row expects.
                seekTo(E);
                set("play", 1.0);
                step();
                ASSERT_EQ(1.0, get("play"));
                break;
            case Start::PausedElsewhere:
                seekTo(E);
                break;
            // placeCue() has already left the deck at the cue point.
            case Start::PausedAtCue:
                break;
            case Start::AtEnd:
                seekTo(kLength);
                break;
            }
            set("cue_default", 1.0);
            // The button is held for exactly one callback, so a preview has moved by 1024 samples,
            // not more.
            step();
            expectState(c.afterPress, "after the press");
            set("cue_default", 0.0);
            step();
            expectState(c.afterRelease, "after the release");
        }
    }
}

TEST_F(CueDeckTest, CueButtons) {
    constexpr double E = kElsewhere;
    constexpr double C = kCue;
    struct Case {
        const char* button;
        bool playing;
        State afterPress;
        State afterRelease;
    };
    // Where the release does nothing, the deck just plays one more buffer: "cue_goto" while
    // playing gives 45124, then 46148. "cue_preview" stops at the cue point on release even if the
    // deck was playing before. "play_stutter" jumps to the cue point only while playing; from
    // pause it starts where it is, 88200 + 1024 = 89224.
    const Case cases[] = {
            {"cue_goto", false, {0, C, C}, {0, C, C}},
            {"cue_goto", true, {1, C + kStep, C}, {1, C + 2 * kStep, C}},
            {"cue_gotoandstop", true, {0, C, C}, {0, C, C}},
            {"cue_gotoandplay", false, {1, C + kStep, C}, {1, C + 2 * kStep, C}},
            {"cue_preview", false, {1, C + kStep, C}, {0, C, C}},
            {"cue_preview", true, {1, C + kStep, C}, {0, C, C}},
            {"play_stutter", true, {1, C + kStep, C}, {1, C + 2 * kStep, C}},
            {"play_stutter", false, {1, E + kStep, C}, {1, E + 2 * kStep, C}},
            {"cue_cdj", true, {0, C, C}, {0, C, C}},
            {"cue_play", true, {0, C, C}, {1, C + kStep, C}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.button << (c.playing ? ", playing" : ", paused"));
        set("play", 0.0);
        // Cue first, then away from it, so that a jump to the cue differs from staying in place.
        placeCue(C);
        seekTo(E);
        if (c.playing) {
            set("play", 1.0);
            step();
            ASSERT_DOUBLE_EQ(E + kStep, position());
        }
        set(c.button, 1.0);
        step();
        expectState(c.afterPress, "after the press");
        set(c.button, 0.0);
        step();
        expectState(c.afterRelease, "after the release");
    }
}

// A deck whose track has no cue point stays where it is.
TEST_F(CueDeckTest, CueJumpsNeedACuePoint) {
    // -1 stands for no cue point; the control follows without a callback.
    m_pTrack->setCuePoint(-1.0);
    ASSERT_EQ(-1.0, get("cue_point"));
    seekTo(kElsewhere);
    for (const char* button : {"cue_goto", "cue_gotoandstop", "cue_preview"}) {
        SCOPED_TRACE(button);
        press(button);
        step();
        EXPECT_DOUBLE_EQ(kElsewhere, position());
        EXPECT_EQ(0.0, get("play"));
    }
    set("play", 1.0);
    step();
    press("cue_gotoandstop");
    step();
    // Only the jump needs a cue point. The stop still takes effect, before another buffer is
    // played, so the deck stays at 88200 + 1024 = 89224.
    EXPECT_EQ(0.0, get("play"));
    EXPECT_DOUBLE_EQ(kElsewhere + kStep, position());
}

TEST_F(CueDeckTest, HotcueButtons) {
    constexpr double E = kElsewhere;
    constexpr double H = kHotcue;
    struct Case {
        const char* suffix;
        bool playing;
        double playAfterPress;
        double positionAfterPress;
        double playAfterRelease;
        double positionAfterRelease;
    };
    // "activate" and "activate_preview" differ only on a playing deck: after the release the first
    // plays on to 132300 + 2048 = 134348, while the second stops at 132300.
    const Case cases[] = {
            {"goto", false, 0, H, 0, H},
            {"goto", true, 1, H + kStep, 1, H + 2 * kStep},
            {"gotoandplay", false, 1, H + kStep, 1, H + 2 * kStep},
            {"gotoandstop", true, 0, H, 0, H},
            // Jumps while the play button plays, previews otherwise.
            {"activate", true, 1, H + kStep, 1, H + 2 * kStep},
            {"activate", false, 1, H + kStep, 0, H},
            {"activate_preview", false, 1, H + kStep, 0, H},
            {"activate_preview", true, 1, H + kStep, 0, H},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.suffix << (c.playing ? ", playing" : ", paused"));
        set("play", 0.0);
        // Stopping the deck and setting hot cue 1 again gives each row the same start, whatever
        // the last one left behind.
        placeHotcue(1, H);
        ASSERT_EQ(H, get(hotcue(1, "position")));
        seekTo(E);
        if (c.playing) {
            set("play", 1.0);
            step();
        }
        set(hotcue(1, c.suffix), 1.0);
        step();
        EXPECT_EQ(c.playAfterPress, get("play"));
        EXPECT_DOUBLE_EQ(c.positionAfterPress, position());
        set(hotcue(1, c.suffix), 0.0);
        step();
        EXPECT_EQ(c.playAfterRelease, get("play"));
        EXPECT_DOUBLE_EQ(c.positionAfterRelease, position());
    }
}

// Held together, the deck plays until the last preview ends and then stops
// where that one began.
TEST_F(CueDeckTest, HotcuePreviewsHeldTogether) {
    placeHotcue(1, kHotcue);
    // At 264600, well inside the 441000 samples of the track.
    placeHotcue(2, 2 * kHotcue);
    seekTo(kElsewhere);

    set(hotcue(1, "activate"), 1.0);
    step();
    EXPECT_DOUBLE_EQ(kHotcue + kStep, position());
    set(hotcue(2, "activate"), 1.0);
    step();
    EXPECT_DOUBLE_EQ(2 * kHotcue + kStep, position());
    set(hotcue(1, "activate"), 0.0);
    // Releasing the first button must neither stop the deck nor jump, as the second is still held:
    // 265624 goes on to 266648.
    step();
    EXPECT_EQ(1.0, get("play"));
    EXPECT_DOUBLE_EQ(2 * kHotcue + 2 * kStep, position());
    set(hotcue(2, "activate"), 0.0);
    step();
    EXPECT_EQ(0.0, get("play"));
    EXPECT_DOUBLE_EQ(2 * kHotcue, position());
}

// With a 120 BPM grid from the start a beat is 44100 samples long.
TEST_F(CueDeckTest, QuantizedCuesMoveAStoppedDeckToTheBeat) {
    // A beat lasts 60 / 120 = 0.5 s, which is 22050 frames or 44100 samples.
    m_pTrack->setBpm(120.0);
    set("quantize", 1.0);
    // 40000 is 4100 samples from the beat at 44100 and 40000 from the one at 0, so the later beat
    // is the closest.
    seekTo(40000.0);
    ASSERT_EQ(44100.0, get("beat_closest"));

    press(hotcue(1, "set"));
    step();
    EXPECT_EQ(44100.0, get(hotcue(1, "position")));
    EXPECT_DOUBLE_EQ(44100.0, position());

    // Paused elsewhere, the cue button sets the cue at the beat and goes there.
    seekTo(130000.0);
    set("cue_default", 1.0);
    step();
    EXPECT_EQ(132300.0, get("cue_point"));
    EXPECT_DOUBLE_EQ(132300.0, position());
    set("cue_default", 0.0);

    // A playing deck keeps playing where it is.
    set("play", 1.0);
    step();
    // Read back rather than worked out, so the check below holds wherever play started: setting
    // the hot cue may add one buffer to the position and nothing else.
    const double playing = position();
    press(hotcue(2, "set"));
    step();
    EXPECT_EQ(1.0, get("play"));
    EXPECT_DOUBLE_EQ(playing + kStep, position());
}

// In cue modes 2 and 3 a play press from pause moves the cue point to
// where play starts, unless a cue or hot-cue action started play.
TEST_F(CueDeckTest, PlayFromPauseSetsTheCueInDenonModes) {
    struct Case {
        int mode;
        const char* start; // pressed to start play
        double cuePoint;
    };
    const Case cases[] = {
            {2, "play", kElsewhere},
            {3, "play", kElsewhere},
            {0, "play", kCue},
            {2, "cue_gotoandplay", kCue},
            {2, "cue_preview", kCue},
            {2, "hotcue_1_activate", kCue},
            {3, "hotcue_1_gotoandplay", kCue},
            {2, "hotcue_1_activate_preview", kCue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", " << c.start);
        set("play", 0.0);
        set("cue_mode", 0.0);
        placeHotcue(1, kHotcue);
        // The cue is placed in mode 0 and before play starts. This also puts it back to 44100
        // after a row that moved it to 88200.
        placeCue(kCue);
        set("cue_mode", c.mode);
        seekTo(kElsewhere);
        set(c.start, 1.0);
        step();
        // Checked while the button is still held, since a preview plays only that long.
        EXPECT_EQ(1.0, get("play"));
        EXPECT_EQ(c.cuePoint, get("cue_point"));
        set(c.start, 0.0);
    }
}

TEST_F(CueDeckTest, StartPositionOnLoad) {
    struct Case {
        const char* name;
        const char* cueRecall; // null: not set
        double recordCuePoint;
        double mainCue; // -1: none stored
        double cuePoint;
        double position;
        bool absoluteVinyl = false;
    };
    // A stored main cue wins over the record's cue point: with 22050 and 30000 the deck gets
    // 30000. "1" keeps the cue point but starts the deck at 0, and a text that is no number acts
    // like no setting.
    const Case cases[] = {
            {"stored cue point", nullptr, 22050.0, -1.0, 22050.0, 22050.0},
            {"stored main cue", "0", 22050.0, 30000.0, 30000.0, 30000.0},
            {"recall off", "1", 22050.0, 30000.0, 30000.0, 0.0},
            {"recall not a number", "on", 22050.0, -1.0, 22050.0, 22050.0},
            {"no cue point", nullptr, -1.0, -1.0, -1.0, 0.0},
            // The record decides where the deck is: no seek at all.
            {"absolute vinyl control", "1", 22050.0, -1.0, 22050.0, 100000.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.cueRecall) {
            config()->set(ConfigKey("[Controls]", "CueRecall"), ConfigValue(c.cueRecall));
        } else {
            // The config outlives a row, so the value of an earlier row has to be replaced here.
            config()->set(ConfigKey("[Controls]", "CueRecall"), ConfigValue());
        }
        set("vinylcontrol_enabled", c.absoluteVinyl ? 1.0 : 0.0);
        set("vinylcontrol_mode", 0.0);
        // Away from each start position expected after a seek, so a load that leaves the deck
        // alone can be told from one that moves it.
        seekTo(100000.0);
        // A new track for each row, with its cues complete before the load, because loading picks
        // the start position from them.
        const TrackPointer pTrack = makeTrack();
        pTrack->setCuePoint(c.recordCuePoint);
        if (c.mainCue != -1.0) {
            pTrack->setCuePoints({CuePointer(new Cue(-1, TrackId(), Cue::kTypeMainCue,
                    c.mainCue, 0.0, -1, QString(), Cue::kDefaultColor))});
        } else {
            pTrack->setCuePoints({});
        }
        m_pBuffer->loadFakeTrack(pTrack, false);
        step();
        EXPECT_EQ(c.cuePoint, get("cue_point"));
        if (c.absoluteVinyl) {
            // Vinyl control moves the deck on from where it was.
            EXPECT_LE(c.position, position());
        } else {
            EXPECT_DOUBLE_EQ(c.position, position());
        }
        set("vinylcontrol_enabled", 0.0);
    }
}

} // namespace
