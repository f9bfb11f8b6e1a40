/*
 * Drives a CueControl through its controls and checks the controls, lamps, hints and track cues
 * that result. The fixture stands in for the deck: it owns the neighbouring controls, feeds play
 * requests through updateIndicatorsAndModifyPlay() and stores what that returns in "play". Most
 * tables build a new cue control for each row, while the neighbouring controls live for the whole
 * test and keep their values between rows. Control names count hot cues from 1, but the cues of a
 * track count them from 0, with -1 for none.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QObject>
#include <memory>
#include <thread>
#include <vector>

#include "control/controlindicator.h"
#include "control/controlobject.h"
#include "control/controlpushbutton.h"
#include "engine/cuecontrol.h"
#include "test/tarvotest.h"
#include "test/unit/allocationcounter.h"
#include "track/cue.h"
#include "track/track.h"

// The cue control on its own: the deck controls it looks up are plain
// controls here, "play" goes through the control's play filter as the
// engine buffer sends it, and the position is published by hand. Seeks
// need an engine buffer and are checked with the deck (cuedecktest.cpp).
namespace {

const QString kGroup = QStringLiteral("[CueTest]");
// Positions are in samples, two to a frame, so this track ends at frame 50000.
constexpr double kTotalSamples = 100000.0;
constexpr double kCue = 1000.0;
constexpr double kElsewhere = 5000.0;

ConfigKey key(const QString& item) {
    return ConfigKey(kGroup, item);
}

// Which preview is held when a row of the play filter table sends its request.
enum class Preview { None, Cue, Hotcue };

// The controls are built before the cue control and outlive it, because it looks them up by key.
// The object under test can be replaced within a test, but the play connection stays, since it
// reads m_pCueControl anew at each request.
class CueControlTest : public TarvoTest {
  protected:
    CueControlTest()
            : m_guiTickTime(ConfigKey("[Master]", "guiTickTime")),
              m_guiTick50ms(ConfigKey("[Master]", "guiTick50ms")),
              m_vinylControlEnabled(key("vinylcontrol_enabled")),
              m_vinylControlMode(key("vinylcontrol_mode")),
              m_play(key("play")),
              m_stop(key("stop")),
              m_trackSamples(key("track_samples")),
              m_quantize(key("quantize")),
              m_closestBeat(key("beat_closest")) {
        m_trackSamples.set(kTotalSamples);
        // -1 stands for no beat nearby. A quantized set then uses the play position itself, so a
        // test that wants snapping has to write a beat first.
        m_closestBeat.set(-1.0);
        // The engine buffer keeps the play state that the cue control returns.
        m_play.connectValueChangeRequest(
                &m_context,
                [this](double value) {
                    // Previews reach this filter too, since they start and stop the deck through
                    // "play". The direct connection runs it inside the set() call, so a test can
                    // read the settled value on its next line.
                    const bool play = m_pCueControl->updateIndicatorsAndModifyPlay(
                            value > 0.0, m_playPossible);
                    // The filtered value is stored, not the requested one: a 0.0 sent during a
                    // preview ends up as 1.0.
                    m_play.setAndConfirm(play ? 1.0 : 0.0);
                },
                Qt::DirectConnection);
        // Comes last, when the neighbouring controls exist and hold their starting values.
        makeCueControl();
    }

    ~CueControlTest() override {
        m_pCueControl.reset();
    }

    void makeCueControl() {
        // The old object has to go first. make_unique builds the new one before the assignment
        // would destroy the old, so two cue controls of the same group would otherwise exist at
        // once.
        m_pCueControl.reset();
        m_pCueControl = std::make_unique<CueControl>(kGroup, config());
        setPosition(0.0);
    }

    void setPosition(double position) {
        m_pCueControl->setCurrentSample(position, kTotalSamples, 44100.0);
    }

    static double get(const QString& item) {
        return ControlObject::get(key(item));
    }
    static void set(const QString& item, double value) {
        ControlObject::set(key(item), value);
    }
    // A control that is missing or is not a ControlIndicator also reads as BLINK_OFF, so only the
    // other values prove that the lamp exists.
    static ControlIndicator::BlinkValue lamp(const QString& item) {
        auto* pIndicator = qobject_cast<ControlIndicator*>(ControlObject::getControl(key(item)));
        return pIndicator ? pIndicator->getBlinkValue() : ControlIndicator::BLINK_OFF;
    }
    // The number is the one in the control name, from 1: hotcue(3, "clear") gives
    // "hotcue_3_clear".
    static QString hotcue(int number, const char* suffix) {
        return QStringLiteral("hotcue_%1_%2").arg(number).arg(QLatin1String(suffix));
    }

    TrackPointer makeTrack(const QList<CuePointer>& cues = {}, double cuePoint = 0.0) {
        TrackPointer pTrack = Track::createUncached(QFileInfo("/nonexistent/cue-test.wav"));
        // The cue point is stored before the list is replaced, so whatever this call does to the
        // list is gone afterwards. In the other order a main cue could join the given ones.
        pTrack->setCuePoint(cuePoint);
        // Only the cues given.
        pTrack->setCuePoints(cues);
        return pTrack;
    }
    // Here the hot cue counts from 0: a cue made with 2 shows up in hotcue_3_position, and -1 ties
    // it to no button.
    static CuePointer makeCue(int type, double position, int hotcue) {
        return CuePointer(new Cue(-1, TrackId(), type, position, 0.0, hotcue, QString(), Cue::kDefaultColor));
    }
    // Keeps the order of the track's list, which the tests rely on when they look at first().
    static QList<CuePointer> cuesOfType(const TrackPointer& pTrack, int type) {
        QList<CuePointer> result;
        for (const CuePointer& pCue : pTrack->getCuePoints()) {
            if (pCue->getType() == type) {
                result.append(pCue);
            }
        }
        return result;
    }

    QObject m_context;
    ControlObject m_guiTickTime;
    ControlObject m_guiTick50ms;
    ControlObject m_vinylControlEnabled;
    ControlObject m_vinylControlMode;
    ControlObject m_play;
    ControlPushButton m_stop;
    ControlObject m_trackSamples;
    ControlObject m_quantize;
    ControlObject m_closestBeat;
    // Passed along with each request that arrives through "play". It stays true in these tests;
    // the rows for a play that is not possible call the filter directly.
    bool m_playPossible = true;
    // Declared last, so that it would be destroyed before the controls above even without the
    // reset in the destructor.
    std::unique_ptr<CueControl> m_pCueControl;
};

// Checks both ends of the range: 1 to 37 exist and are empty, 0 and 38 have no controls. A
// position of -1 means not set, because 0 is a valid place for the main cue.
TEST_F(CueControlTest, FreshDeckHasNoCueAndThirtySevenEmptyHotcues) {
    EXPECT_EQ(-1.0, get("cue_point"));
    EXPECT_EQ(0.0, get("cue_mode"));
    for (int i = 1; i <= CueControl::kNumHotCues; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(-1.0, get(hotcue(i, "position")));
        EXPECT_EQ(0.0, get(hotcue(i, "enabled")));
        EXPECT_NE(nullptr, ControlObject::getControl(key(hotcue(i, "activate_preview")), false));
    }
    EXPECT_EQ(nullptr, ControlObject::getControl(key(hotcue(38, "set")), false));
    EXPECT_EQ(nullptr, ControlObject::getControl(key(hotcue(0, "set")), false));
}

// No track is loaded here, so the hints come from the control values alone and need no cue behind
// them.
TEST_F(CueControlTest, HintsCoverTheCuePointAndTheSetHotcues) {
    struct Case {
        double cuePoint;
        std::vector<std::pair<int, double>> hotcues; // number from 1, position
        std::vector<int> frames;
    };
    // A frame is half the sample position, rounded down: 1001 gives 500, 3 gives 1 and 88201 gives
    // 44100. A cue point at 0 is hinted, one at -1 is not. The cue point comes first, then the hot
    // cues by number.
    const Case cases[] = {
            {-1.0, {}, {}},
            {0.0, {}, {0}},
            {1001.0, {}, {500}},
            {-1.0, {{2, 5000.0}}, {2500}},
            {44100.0, {{1, 3.0}, {37, 88201.0}}, {22050, 1, 44100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cuePoint);
        // A new object starts with empty hot cues, so the positions written for one row cannot add
        // hints to the next.
        makeCueControl();
        set("cue_point", c.cuePoint);
        for (const auto& hotcuePosition : c.hotcues) {
            set(hotcue(hotcuePosition.first, "position"), hotcuePosition.second);
        }
        HintVector hints;
        m_pCueControl->hintReader(&hints);
        // Stops the test on a mismatch, since the loop uses one index for both lists.
        ASSERT_EQ(static_cast<int>(c.frames.size()), hints.size());
        for (int i = 0; i < hints.size(); ++i) {
            EXPECT_EQ(c.frames[i], hints[i].frame);
            EXPECT_EQ(0, hints[i].frameCount);
            EXPECT_EQ(10, hints[i].priority);
        }
    }
}

// The engine keeps its own copy of the hot cue positions for the hints:
// every way a position changes reaches the next hints, from any thread.
TEST_F(CueControlTest, HintsFollowEveryChangeOfTheHotcues) {
    // Starts from an empty vector at each call and keeps the order of the hints, so the
    // comparisons check the order as well as the frames.
    const auto frames = [this] {
        HintVector hints;
        m_pCueControl->hintReader(&hints);
        std::vector<int> result;
        for (const Hint& hint : hints) {
            result.push_back(hint.frame);
        }
        return result;
    };
    const CuePointer pHotcue3 = makeCue(Cue::kTypeCue, 6000.0, 2);
    const TrackPointer pTrack = makeTrack({pHotcue3}, 1000.0);
    m_pCueControl->trackLoaded(pTrack);
    EXPECT_EQ((std::vector<int>{500, 3000}), frames());
    // Nothing changed: the same hints again.
    EXPECT_EQ((std::vector<int>{500, 3000}), frames());

    setPosition(5000.0);
    set(hotcue(1, "set"), 1.0);
    // Hot cue 1 was set at 5000, frame 2500. It stands before hot cue 3 because of its number,
    // although it was set later.
    EXPECT_EQ((std::vector<int>{500, 2500, 3000}), frames());
    set(hotcue(3, "position"), 8000.0);
    EXPECT_EQ((std::vector<int>{500, 2500, 4000}), frames());
    // Refused: the control shows the cue's position again.
    set(hotcue(3, "position"), 0.0);
    EXPECT_EQ((std::vector<int>{500, 2500, 4000}), frames());
    set(hotcue(1, "position"), -1.0);
    // Writing -1 empties the hot cue, and its hint disappears with it.
    EXPECT_EQ((std::vector<int>{500, 4000}), frames());
    // Moves the cue itself instead of writing the control, so the new position has to travel from
    // the track to the control and on to the hints.
    pHotcue3->setPosition(10000.0);
    EXPECT_EQ((std::vector<int>{500, 5000}), frames());
    // Kept in the control although no cue holds it.
    set(hotcue(5, "position"), 2000.0);
    // Sorted by number and not by position: frame 1000 of hot cue 5 comes after frame 5000 of hot
    // cue 3.
    EXPECT_EQ((std::vector<int>{500, 5000, 1000}), frames());
    // Joined at once, so the write from the other thread is finished before the next hints are
    // read.
    std::thread([] { ControlObject::set(key(hotcue(3, "position")), 12000.0); }).join();
    EXPECT_EQ((std::vector<int>{500, 6000, 1000}), frames());
    set(hotcue(3, "clear"), 1.0);
    EXPECT_EQ((std::vector<int>{500, 1000}), frames());

    // The new track replaces everything, including hot cue 5, which had no cue. Index 36 is the
    // last hot cue, number 37, and 4000 gives frame 2000.
    m_pCueControl->trackLoaded(makeTrack({makeCue(Cue::kTypeCue, 4000.0, 36)}, 3000.0));
    EXPECT_EQ((std::vector<int>{1500, 2000}), frames());
    m_pCueControl->trackLoaded(TrackPointer());
    EXPECT_EQ((std::vector<int>{}), frames());
}

// What a play request keeps and how it sets the lamps, "stop" and
// "play_stutter".
TEST_F(CueControlTest, PlayRequestsAreFilteredByModeAndPosition) {
    using B = ControlIndicator::BlinkValue;
    constexpr B kOff = ControlIndicator::BLINK_OFF;
    constexpr B kOn = ControlIndicator::BLINK_ON;
    constexpr B k500 = ControlIndicator::BLINK_500MS;
    constexpr B k250 = ControlIndicator::BLINK_250MS;
    // One request to the filter: the state before it, the request itself, then what it returns and
    // leaves behind.
    struct Case {
        const char* name;
        int mode;
        double cuePoint;
        double position;
        Preview preview;
        bool newPlay;
        bool playPossible;
        // Expected:
        bool play;
        // Not simply the opposite of play. A pause gives 1.0, a play that is not possible gives
        // 0.0, and a play press during a preview gives 1.0 while the deck keeps playing.
        double stop;
        B playLamp;
        B cueLamp;
        double cuePointAfter;
    };
    // The modes differ mostly in the lamps of a paused deck, and an unknown mode behaves like mode
    // 1. Only modes 2 and 3 move the cue point when play starts from pause, here from 1000 to
    // 5000; a refused play or a held preview leaves it alone. Being at the cue allows a small
    // distance, as 1000.5 still counts as 1000.
    const Case cases[] = {
            {"play from elsewhere", 0, kCue, kElsewhere, Preview::None, true, true,
                    true, 0.0, kOn, kOff, kCue},
            {"pause elsewhere, mode 0", 0, kCue, kElsewhere, Preview::None, false, true,
                    false, 1.0, kOff, k500, kCue},
            {"pause elsewhere, mode 1", 1, kCue, kElsewhere, Preview::None, false, true,
                    false, 1.0, k500, k250, kCue},
            {"pause elsewhere, mode 4", 4, kCue, kElsewhere, Preview::None, false, true,
                    false, 1.0, kOff, kOff, kCue},
            {"pause elsewhere, mode 5", 5, kCue, kElsewhere, Preview::None, false, true,
                    false, 1.0, k500, k250, kCue},
            {"pause elsewhere, unknown mode", 9, kCue, kElsewhere, Preview::None, false, true,
                    false, 1.0, k500, k250, kCue},
            {"pause at the cue", 0, kCue, kCue + 0.5, Preview::None, false, true,
                    false, 1.0, kOff, kOff, kCue},
            {"pause at the end", 1, kCue, kTotalSamples, Preview::None, false, true,
                    false, 1.0, k500, kOff, kCue},
            {"pause without a cue point", 0, -1.0, kElsewhere, Preview::None, false, true,
                    false, 1.0, kOff, kOff, -1.0},
            {"mode 2: play from pause sets the cue", 2, kCue, kElsewhere, Preview::None, true,
                    true, true, 0.0, kOn, kOff, kElsewhere},
            {"mode 3: play from pause sets the cue", 3, kCue, kElsewhere, Preview::None, true,
                    true, true, 0.0, kOn, kOff, kElsewhere},
            {"mode 2: pause elsewhere", 2, kCue, kElsewhere, Preview::None, false, true,
                    false, 1.0, k500, kOff, kCue},
            {"mode 2: pause at the cue", 2, kCue, kCue, Preview::None, false, true,
                    false, 1.0, kOff, kOff, kCue},
            {"mode 3: pause elsewhere", 3, kCue, kElsewhere, Preview::None, false, true,
                    false, 1.0, kOff, kOff, kCue},
            {"play not possible", 0, kCue, kElsewhere, Preview::None, true, false,
                    false, 0.0, kOff, k500, kCue},
            {"play not possible, mode 2", 2, kCue, kElsewhere, Preview::None, true, false,
                    false, 0.0, kOff, kOff, kCue},
            {"play press while the cue previews", 0, kCue, kCue, Preview::Cue, true, true,
                    true, 1.0, kOff, kOff, kCue},
            {"play press while a hot cue previews, mode 2", 2, kCue, kElsewhere,
                    Preview::Hotcue, true, true, true, 1.0, kOff, kOff, kCue},
            {"play release while the cue previews latches", 0, kCue, kCue, Preview::Cue,
                    false, true, true, 0.0, kOn, kOff, kCue},
            {"play release while a hot cue previews latches, mode 2", 2, kCue, kElsewhere,
                    Preview::Hotcue, false, true, true, 0.0, kOn, kOff, kCue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeCueControl();
        const TrackPointer pTrack = makeTrack();
        m_pCueControl->trackLoaded(pTrack);
        set("cue_mode", c.mode);
        pTrack->setCuePoint(c.cuePoint);
        // The cue point was changed on the track after loading, so this makes sure it has reached
        // the control before the filter uses it.
        ASSERT_EQ(c.cuePoint, get("cue_point"));
        // Has to come before the preview starts, because setting hot cue 5 takes the current
        // position.
        setPosition(c.position);
        if (c.preview == Preview::Cue) {
            set("cue_preview", 1.0);
        } else if (c.preview == Preview::Hotcue) {
            set(hotcue(5, "set"), 1.0);
            set(hotcue(5, "activate_preview"), 1.0);
        } else {
            // "play" outlives the cue control and may still be 1.0 from an earlier row. The rows
            // that start from pause, above all those of modes 2 and 3, need it at 0.0.
            m_play.setAndConfirm(0.0);
        }
        // A value that no row expects, so the check of "stop" passes only if the call really wrote
        // it.
        m_stop.setAndConfirm(-1.0);

        // Called directly instead of through "play", so that a row can choose playPossible and the
        // returned value is seen before anything stores it.
        const bool play = m_pCueControl->updateIndicatorsAndModifyPlay(c.newPlay, c.playPossible);

        EXPECT_EQ(c.play, play);
        EXPECT_EQ(c.stop, m_stop.get());
        EXPECT_EQ(c.playLamp, lamp("play_indicator"));
        EXPECT_EQ(c.cueLamp, lamp("cue_indicator"));
        EXPECT_EQ(play ? 1.0 : 0.0, get("play_stutter"));
        EXPECT_EQ(c.cuePointAfter, get("cue_point"));
        m_pCueControl->trackLoaded(TrackPointer());
    }
}

// The first 0.0 sent to "play" during a preview latches the deck instead of pausing it. The second
// finds no preview held and pauses. All three kinds of preview have to behave alike.
TEST_F(CueControlTest, PlayReleaseWhilePreviewingKeepsPlaying) {
    const char* const previews[] = {"cue_preview", "hotcue_1_activate", "hotcue_1_activate_preview"};
    for (const char* preview : previews) {
        SCOPED_TRACE(preview);
        makeCueControl();
        m_pCueControl->trackLoaded(makeTrack());
        setPosition(kElsewhere);
        set(hotcue(1, "set"), 1.0);
        set(preview, 1.0);
        // Shows that the preview itself started the deck, as nothing else has written "play" yet.
        ASSERT_EQ(1.0, get("play"));
        set("play", 0.0);
        EXPECT_EQ(1.0, get("play"));
        // The latch ended the preview: its release no longer stops the deck.
        set(preview, 0.0);
        EXPECT_EQ(1.0, get("play"));
        set("play", 0.0);
        EXPECT_EQ(0.0, get("play"));
        m_pCueControl->trackLoaded(TrackPointer());
    }
}

// The deck plays while at least one preview is held. With 1 and 2 pressed, releasing 1 leaves one;
// if a repeated release of 1 were counted too, the count would drop to zero and stop the deck with
// 2 still down.
TEST_F(CueControlTest, HeldHotcuePreviewsAreCounted) {
    m_pCueControl->trackLoaded(makeTrack());
    setPosition(2000.0);
    set(hotcue(1, "set"), 1.0);
    setPosition(4000.0);
    set(hotcue(2, "set"), 1.0);
    // Setting a hot cue on a paused deck only stores it and does not start playing.
    ASSERT_EQ(0.0, get("play"));

    set(hotcue(1, "activate"), 1.0);
    EXPECT_EQ(1.0, get("play"));
    set(hotcue(2, "activate"), 1.0);
    EXPECT_EQ(1.0, get("play"));
    set(hotcue(1, "activate"), 0.0);
    EXPECT_EQ(1.0, get("play"));
    // A second release of the same hot cue counts nothing.
    set(hotcue(1, "activate"), 0.0);
    EXPECT_EQ(1.0, get("play"));
    set(hotcue(2, "activate"), 0.0);
    EXPECT_EQ(0.0, get("play"));

    // A held cue preview keeps the deck playing past the last hot cue.
    set(hotcue(1, "activate_preview"), 1.0);
    set("cue_preview", 1.0);
    set(hotcue(1, "activate_preview"), 0.0);
    // The cue preview is tracked beside the hot cue previews, and the deck stops only when both
    // kinds have ended.
    EXPECT_EQ(1.0, get("play"));
    set("cue_preview", 0.0);
    EXPECT_EQ(0.0, get("play"));
}

// With a track loaded but no cue in the slot, none of the three buttons may start the deck or fill
// the slot.
TEST_F(CueControlTest, EmptyHotcueDoesNotPreview) {
    m_pCueControl->trackLoaded(makeTrack());
    set(hotcue(3, "activate_preview"), 1.0);
    EXPECT_EQ(0.0, get("play"));
    set(hotcue(3, "goto"), 1.0);
    set(hotcue(3, "gotoandplay"), 1.0);
    EXPECT_EQ(0.0, get("play"));
    EXPECT_EQ(0.0, get(hotcue(3, "enabled")));
}

TEST_F(CueControlTest, SetPositionIsTheClosestBeatWhenQuantized) {
    struct Case {
        double quantize;
        double closestBeat;
        double expected;
    };
    // With quantize on, the beat at 44100 replaces the position 40000. With it off, or with no
    // beat (-1), the position is taken as it is.
    const Case cases[] = {
            {0.0, 44100.0, 40000.0},
            {1.0, 44100.0, 44100.0},
            {1.0, -1.0, 40000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.quantize << " " << c.closestBeat);
        makeCueControl();
        const TrackPointer pTrack = makeTrack();
        m_pCueControl->trackLoaded(pTrack);
        m_quantize.set(c.quantize);
        m_closestBeat.set(c.closestBeat);
        setPosition(40000.0);

        set("cue_set", 1.0);
        EXPECT_EQ(c.expected, get("cue_point"));
        EXPECT_EQ(c.expected, pTrack->getCuePoint());

        set(hotcue(1, "set"), 1.0);
        EXPECT_EQ(c.expected, get(hotcue(1, "position")));
        EXPECT_EQ(1.0, get(hotcue(1, "enabled")));
        // Picks out the hot cues by type, because the track also holds the main cue that "cue_set"
        // moved.
        const QList<CuePointer> hotcues = cuesOfType(pTrack, Cue::kTypeCue);
        ASSERT_EQ(1, hotcues.size());
        EXPECT_EQ(c.expected, hotcues.first()->getPosition());
        EXPECT_EQ(0, hotcues.first()->getHotCue());
        m_pCueControl->trackLoaded(TrackPointer());
    }
}

TEST_F(CueControlTest, HotcueSetReplacesAndClearRemoves) {
    const TrackPointer pTrack = makeTrack();
    m_pCueControl->trackLoaded(pTrack);
    setPosition(3000.0);
    set(hotcue(4, "set"), 1.0);
    setPosition(6000.0);
    set(hotcue(4, "set"), 1.0);
    // The second set must take the place of the first, or the track would hold two cues with the
    // same hot cue number.
    QList<CuePointer> hotcues = cuesOfType(pTrack, Cue::kTypeCue);
    ASSERT_EQ(1, hotcues.size());
    EXPECT_EQ(6000.0, hotcues.first()->getPosition());
    EXPECT_EQ(6000.0, get(hotcue(4, "position")));

    set(hotcue(4, "clear"), 1.0);
    EXPECT_TRUE(cuesOfType(pTrack, Cue::kTypeCue).isEmpty());
    EXPECT_EQ(-1.0, get(hotcue(4, "position")));
    EXPECT_EQ(0.0, get(hotcue(4, "enabled")));
}

// Without a track there is nothing to store a cue in, so set leaves the position at -1 and
// activate finds nothing to preview.
TEST_F(CueControlTest, HotcueButtonsNeedALoadedTrack) {
    setPosition(3000.0);
    set(hotcue(1, "set"), 1.0);
    set(hotcue(1, "activate"), 1.0);
    EXPECT_EQ(-1.0, get(hotcue(1, "position")));
    EXPECT_EQ(0.0, get("play"));
}

TEST_F(CueControlTest, WritingAHotcuePosition) {
    struct Case {
        double written;
        double cuePosition; // of the track's cue afterwards
        int cueHotcue;      // its hot cue number afterwards
        double shown;
        double enabled;
    };
    // A position is accepted only strictly between 0 and the track length: 0, -5, 100000 and
    // 100002 are refused and the control goes back to 5000. Writing -1 is the exception: it
    // empties the button, while the cue stays in the track at 5000 with no hot cue number.
    const Case cases[] = {
            {20000.0, 20000.0, 0, 20000.0, 1.0},
            {-1.0, 5000.0, -1, -1.0, 0.0},
            {0.0, 5000.0, 0, 5000.0, 1.0},
            {-5.0, 5000.0, 0, 5000.0, 1.0},
            {kTotalSamples, 5000.0, 0, 5000.0, 1.0},
            {kTotalSamples + 2.0, 5000.0, 0, 5000.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        makeCueControl();
        const CuePointer pCue = makeCue(Cue::kTypeCue, 5000.0, 0);
        const TrackPointer pTrack = makeTrack({pCue});
        m_pCueControl->trackLoaded(pTrack);
        ASSERT_EQ(5000.0, get(hotcue(1, "position")));

        set(hotcue(1, "position"), c.written);
        EXPECT_EQ(c.cuePosition, pCue->getPosition());
        EXPECT_EQ(c.cueHotcue, pCue->getHotCue());
        EXPECT_TRUE(pTrack->getCuePoints().contains(pCue));
        EXPECT_EQ(c.shown, get(hotcue(1, "position")));
        EXPECT_EQ(c.enabled, get(hotcue(1, "enabled")));

        // A later change of the track's cues keeps that state.
        pTrack->setCuePoint(777.0);
        EXPECT_EQ(c.shown, get(hotcue(1, "position")));
        m_pCueControl->trackLoaded(TrackPointer());
    }
}

TEST_F(CueControlTest, LoadTakesTheMainCueAndCreatesOneWhenMissing) {
    struct Case {
        const char* name;
        double recordCuePoint;
        std::vector<double> mainCues; // positions of the stored type-2 cues
        double cuePoint;              // expected
    };
    // A stored main cue takes precedence over the track's own cue point, which counts only when
    // there is none: 22050 then becomes the position of a new main cue.
    const Case cases[] = {
            {"no main cue", 22050.0, {}, 22050.0},
            {"one main cue", 10000.0, {30000.0}, 30000.0},
            {"the last main cue wins", 10000.0, {30000.0, 40000.0}, 40000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeCueControl();
        QList<CuePointer> cues;
        for (double position : c.mainCues) {
            cues.append(makeCue(Cue::kTypeMainCue, position, -1));
        }
        const TrackPointer pTrack = makeTrack({}, c.recordCuePoint);
        pTrack->setCuePoints(cues);

        m_pCueControl->trackLoaded(pTrack);
        EXPECT_EQ(c.cuePoint, get("cue_point"));
        EXPECT_EQ(c.cuePoint, pTrack->getCuePoint());
        const QList<CuePointer> mainCues = cuesOfType(pTrack, Cue::kTypeMainCue);
        // Loading adds a main cue only if the track had none; existing ones are neither removed
        // nor joined by another.
        ASSERT_EQ(std::max<int>(1, static_cast<int>(c.mainCues.size())), mainCues.size());
        // With 30000 and 40000 stored, the first main cue also reads 40000 after the load, so the
        // list and the cue point agree.
        EXPECT_EQ(c.cuePoint, mainCues.first()->getPosition());
        EXPECT_EQ(-1, mainCues.first()->getHotCue());
        m_pCueControl->trackLoaded(TrackPointer());
    }
}

TEST_F(CueControlTest, LoadingAnotherTrackReplacesTheHotcues) {
    const CuePointer pCueA = makeCue(Cue::kTypeCue, 5000.0, 0);
    // The main cue at 100 decides the cue point here, as the track's own cue point is left at 0.
    const TrackPointer pTrackA = makeTrack({pCueA, makeCue(Cue::kTypeMainCue, 100.0, -1)});
    const TrackPointer pTrackB = makeTrack({makeCue(Cue::kTypeCue, 9000.0, 1),
            makeCue(Cue::kTypeCue, 9500.0, 40)}); // no such hot cue
    m_pCueControl->trackLoaded(pTrackA);
    EXPECT_EQ(5000.0, get(hotcue(1, "position")));
    EXPECT_EQ(100.0, get("cue_point"));
    // Written to a hot cue without a cue.
    set(hotcue(5, "position"), 1234.0);

    // Loaded straight over the first track, without unloading it, so this one call has to clear
    // the slots of the old track and the loose position in hot cue 5.
    m_pCueControl->trackLoaded(pTrackB);
    EXPECT_EQ(-1.0, get(hotcue(1, "position")));
    EXPECT_EQ(0.0, get(hotcue(1, "enabled")));
    EXPECT_EQ(-1.0, get(hotcue(5, "position")));
    EXPECT_EQ(0.0, get(hotcue(5, "enabled")));
    EXPECT_EQ(9000.0, get(hotcue(2, "position")));
    EXPECT_EQ(1.0, get(hotcue(2, "enabled")));
    EXPECT_EQ(0.0, get("cue_point")); // B's stored cue point

    // The old track's cues no longer reach the deck.
    pCueA->setPosition(6000.0);
    pTrackA->setCuePoint(200.0);
    EXPECT_EQ(-1.0, get(hotcue(1, "position")));
    EXPECT_EQ(0.0, get("cue_point"));

    // With no track the cue point goes to -1, unlike the 0.0 of a track whose cue point is at its
    // start.
    m_pCueControl->trackLoaded(TrackPointer());
    EXPECT_EQ(-1.0, get(hotcue(2, "position")));
    EXPECT_EQ(-1.0, get("cue_point"));
}

TEST_F(CueControlTest, TrackCueChangesReachTheControls) {
    const CuePointer pHotcue = makeCue(Cue::kTypeCue, 5000.0, 2);
    const TrackPointer pTrack = makeTrack({pHotcue});
    m_pCueControl->trackLoaded(pTrack);
    ASSERT_EQ(5000.0, get(hotcue(3, "position")));

    pTrack->setCuePoint(7000.0);
    EXPECT_EQ(7000.0, get("cue_point"));
    pHotcue->setPosition(8000.0);
    EXPECT_EQ(8000.0, get(hotcue(3, "position")));
    // Moves the cue from button 3 to button 4, as the index counts from 0. The old slot has to be
    // emptied as well as the new one filled.
    pHotcue->setHotCue(3);
    EXPECT_EQ(-1.0, get(hotcue(3, "position")));
    EXPECT_EQ(8000.0, get(hotcue(4, "position")));
    pTrack->removeCue(pHotcue);
    EXPECT_EQ(-1.0, get(hotcue(4, "position")));
    pTrack->setCuePoint(-1.0);
    EXPECT_EQ(-1.0, get("cue_point"));
}

// Lamps written by the engine thread wait for the GUI tick; the engine
// thread's calls allocate nothing.
TEST_F(CueControlTest, EngineThreadLampsWaitForTheGuiTick) {
    // Deck paused at 5000 with the cue point at 1000 in mode 0, where the cue lamp should blink at
    // 500 ms once the indicators are updated.
    m_pCueControl->trackLoaded(makeTrack());
    set("cue_point", kCue);
    set("cue_mode", 0.0);
    setPosition(kElsewhere);
    ASSERT_EQ(ControlIndicator::BLINK_OFF, lamp("cue_indicator"));

    // Starts at -1, so that the check for 0 cannot pass unless the thread has stored its count.
    long allocations = -1;
    std::thread engine([this, &allocations] {
        HintVector hints;
        // Counting starts after the hint vector is built and covers the three calls only. Adding
        // the hint of the cue point therefore has to work without allocating.
        t_allocations = 0;
        t_countAllocations = true;
        m_pCueControl->updateIndicators();
        m_pCueControl->hintReader(&hints);
        m_pCueControl->updateIndicatorsAndModifyPlay(false, true);
        t_countAllocations = false;
        allocations = t_allocations;
    });
    // Has to finish before the count is read, since the thread writes it through a reference to a
    // local variable.
    engine.join();
    EXPECT_EQ(0, allocations);
    EXPECT_EQ(ControlIndicator::BLINK_OFF, lamp("cue_indicator"));
    EXPECT_EQ(ControlIndicator::BLINK_OFF, lamp("play_indicator"));

    // The tick brings the waiting lamp value over from the engine thread; until then the lamp
    // stayed off.
    m_guiTick50ms.set(0.05);
    EXPECT_EQ(ControlIndicator::BLINK_500MS, lamp("cue_indicator"));

    // A lamp set on its own thread later wins over a value left before.
    std::thread([this] { m_pCueControl->resetIndicators(); }).join();
    // Runs on the test's own thread and sets the lamp at once. The reset left by the other thread
    // is older, so the next tick must not put it over this value.
    m_pCueControl->updateIndicators();
    m_guiTick50ms.set(0.1);
    EXPECT_EQ(ControlIndicator::BLINK_500MS, lamp("cue_indicator"));
}

} // namespace
