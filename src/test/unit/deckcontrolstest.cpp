/*
 * Reads everything back through control objects, whether a control stands alone or sits inside a
 * whole deck. The quantize and clock cases build one control, hand it a track with trackLoaded()
 * and then feed it positions, so no audio is decoded. The vinyl and passthrough cases need real
 * decks from DeckFixture, where a queued seek takes effect only when a callback runs. Positions
 * and beats are counted in samples, two to a stereo frame, except for the frame numbers given to a
 * BeatMap. Track beats can change at any time after loading, and several cases check that a
 * control follows without a second load.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <QFileInfo>
#include <cmath>
#include <QSignalSpy>
#include <atomic>
#include <thread>
#include <memory>
#include <vector>

#include "control/controlobject.h"
#include "engine/clockcontrol.h"
#include "engine/enginebuffer.h"
#include "engine/enginecontrol.h"
#include "engine/enginedeck.h"
#include "engine/quantizecontrol.h"
#include "engine/vinylcontrolcontrol.h"
#include "soundio/audiopath.h"
#include "test/tarvotest.h"
#include "test/unit/deckfixture.h"
#include "test/unit/messagecapture.h"
#include "track/beatgrid.h"
#include "track/beatmap.h"
#include "track/cue.h"
#include "track/track.h"

// The deck's small controls (quantize, clock, vinyl control), the deck
// channel's passthrough and the engine control's seek helpers.
namespace {

// value() and setValue() look only under this group. A case that builds a control for another
// group has to go through ControlObject itself.
const QString kGroup = QStringLiteral("[Channel1]");

double value(const char* item) {
    return ControlObject::get(ConfigKey(kGroup, item));
}

void setValue(const char* item, double v) {
    ControlObject::set(ConfigKey(kGroup, item), v);
}

// A track of the sample rate whose beat grid starts at the sample.
TrackPointer trackWithGrid(double bpm, double firstBeatSample) {
    // The track serves as a carrier for a sample rate and beats; no case here writes or decodes a
    // file of this name.
    TrackPointer pTrack = Track::createUncached(QFileInfo(QStringLiteral("grid.wav")));
    pTrack->setSampleRate(44100);
    auto* pGrid = new BeatGrid(*pTrack, 44100);
    // The second argument is a sample, not a frame. At 120 BPM a beat lasts half a second, 22050
    // frames, so beats follow each other every 44100 samples from firstBeatSample on.
    pGrid->setGrid(bpm, firstBeatSample);
    pTrack->setBeats(BeatsPointer(pGrid));
    return pTrack;
}

class QuantizeControlTest : public TarvoTest {
  protected:
    // Built after the TarvoTest base, so config() is ready by then. It holds the keys of kGroup
    // for the whole test.
    QuantizeControl m_control{kGroup, config()};
};

// -1 stands for "no such beat". The values are checked before any load and again after a track
// with beats was replaced by a null one, so beats of an unloaded track must not linger.
TEST_F(QuantizeControlTest, WithoutATrackNoBeatIsShown) {
    for (const char* item : {"beat_prev", "beat_next", "beat_closest"}) {
        EXPECT_EQ(-1, value(item)) << item;
    }
    m_control.trackLoaded(trackWithGrid(120, 0));
    m_control.trackLoaded(TrackPointer());
    for (const char* item : {"beat_prev", "beat_next", "beat_closest"}) {
        EXPECT_EQ(-1, value(item)) << item;
    }
}

// The closest beat is the nearer neighbour, and a tie goes to the later one. 22050 is equally far
// from 0 and 44100 and gives 44100, while 22049 is one sample nearer to 0. 66150 is the same tie
// one beat on, between 44100 and 88200.
TEST_F(QuantizeControlTest, ClosestBeatTiesGoForwardAndLandOnFrames) {
    struct Case {
        double firstBeat;
        double position;
        double prev;
        double next;
        double closest;
    };
    // 120 BPM at 44100 Hz: a beat every 44100 samples.
    const Case cases[] = {
            {0, 22050, 0, 44100, 44100},      // half way: the next beat
            {0, 22049, 0, 44100, 0},
            {0, 60000, 44100, 88200, 44100},
            {0, 66150, 44100, 88200, 88200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.firstBeat << " " << c.position);
        m_control.trackLoaded(trackWithGrid(120, c.firstBeat));
        m_control.setCurrentSample(c.position, 441000, 44100);
        EXPECT_EQ(c.prev, value("beat_prev"));
        EXPECT_EQ(c.next, value("beat_next"));
        EXPECT_EQ(c.closest, value("beat_closest"));
    }
}

// A missing neighbour is -1, which must not be taken for a position. From 1000, -1 would be only
// 1001 samples away and the real beat at 20000 is 19000 away, yet the beat has to win. With both
// neighbours present the distance decides: 31000 is 11000 from 20000 but 9000 from 40000.
TEST_F(QuantizeControlTest, AtTheEndsOnlyOneNeighbourCounts) {
    TrackPointer pTrack = Track::createUncached(QFileInfo(QStringLiteral("map.wav")));
    pTrack->setSampleRate(44100);
    // Frames 10000 and 20000: samples 20000 and 40000.
    pTrack->setBeats(BeatsPointer(new BeatMap(*pTrack, 44100, QVector<double>{10000, 20000})));
    m_control.trackLoaded(pTrack);
    struct Case {
        double position;
        double prev;
        double next;
        double closest;
    };
    const Case cases[] = {
            {100000, 40000, -1, 40000}, // after the last beat
            {1000, -1, 20000, 20000},   // before the first
            {31000, 20000, 40000, 40000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        m_control.setCurrentSample(c.position, 441000, 44100);
        EXPECT_EQ(c.prev, value("beat_prev"));
        EXPECT_EQ(c.next, value("beat_next"));
        EXPECT_EQ(c.closest, value("beat_closest"));
    }
}

// The position is given once and not again after the new grid, so the control has to work out its
// values from the position it remembers. 30000 is nearer to 44100 than to 0 on the first grid, but
// nearer to 0 than to 88200 on the second.
TEST_F(QuantizeControlTest, NewBeatsAreTakenAtOnce) {
    TrackPointer pTrack = trackWithGrid(120, 0);
    m_control.trackLoaded(pTrack);
    m_control.setCurrentSample(30000, 441000, 44100);
    EXPECT_EQ(44100, value("beat_closest"));
    auto* pGrid = new BeatGrid(*pTrack, 44100);
    pGrid->setGrid(60, 0); // a beat every 88200 samples
    pTrack->setBeats(BeatsPointer(pGrid));
    EXPECT_EQ(88200, value("beat_next"));
    EXPECT_EQ(0, value("beat_closest"));
}

TEST_F(QuantizeControlTest, QuantizeKeepsItsValueAcrossRuns) {
    // A group of its own, because m_control of the fixture already owns the quantize key of
    // kGroup.
    const QString group = QStringLiteral("[Channel7]");
    {
        // This control is gone at the end of the block, before the settings are saved and read
        // again. The second control can therefore take its 1.0 only from the settings, not from a
        // control that is still alive.
        QuantizeControl control(group, config());
        ControlObject::set(ConfigKey(group, "quantize"), 1.0);
    }
    saveAndReloadSettings();
    QuantizeControl control(group, config());
    EXPECT_EQ(1.0, ControlObject::get(ConfigKey(group, "quantize")));
}

class ClockControlTest : public TarvoTest {
  protected:
    ControlObject m_sampleRate{ConfigKey("[Master]", "samplerate")};
    // Declared after m_sampleRate and so destroyed before it; the clock control never outlives the
    // sample rate.
    std::unique_ptr<ClockControl> m_pControl;

    // The control is made in the body, not in an initialiser, so that the sample rate already
    // holds 44100 when it is constructed.
    ClockControlTest() {
        m_sampleRate.set(44100);
        m_pControl = std::make_unique<ClockControl>(kGroup, config());
    }
};

// The window is 0.05 s * 44100 frames * 2 samples * rate around the closest beat, with its edge
// excluded. At rate 1 that is 4410 samples: 4409 is inside on either side, 4410 is not. At rate 2
// it grows to 8820, so 8819 counts, and at 0.5 it shrinks to 2205, so 2300 does not. At rate -1 it
// is -4410, and not even a distance of 0 is below that.
TEST_F(ClockControlTest, BeatIsActiveWithinFiftyMillisecondsScaledByTheRate) {
    m_pControl->trackLoaded(trackWithGrid(120, 0));
    struct Case {
        double rate;
        double position;
        double active;
    };
    const Case cases[] = {
            {1.0, 44100 + 4409, 1},
            {1.0, 44100 - 4409, 1},
            {1.0, 44100 + 4410, 0},
            {1.0, 44100 + 10000, 0},
            {2.0, 44100 + 8819, 1},
            {0.5, 44100 + 2300, 0},
            {-1.0, 44100, 0}, // backwards: the window is negative
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " " << c.position);
        m_pControl->process(c.rate, c.position, 1024);
        EXPECT_EQ(c.active, value("beat_active"));
    }
}

TEST_F(ClockControlTest, WithoutBeatsTheIndicatorKeepsItsValue) {
    m_pControl->trackLoaded(trackWithGrid(120, 0));
    m_pControl->process(1.0, 44100, 1024);
    // Lit first, so that the 0 after the next load shows the load clearing it and not a value that
    // was never set.
    ASSERT_EQ(1, value("beat_active"));
    TrackPointer pUnanalysed = Track::createUncached(QFileInfo(QStringLiteral("x.wav")));
    // Loading clears it; without beats it then stays.
    m_pControl->trackLoaded(pUnanalysed);
    EXPECT_EQ(0, value("beat_active"));
    m_pControl->process(1.0, 0, 1024);
    EXPECT_EQ(0, value("beat_active"));
    // Beats analysed later count at once.
    auto* pGrid = new BeatGrid(*pUnanalysed, 44100);
    // 88200 is exactly the third beat of this grid, so the indicator has to light although the
    // track is not loaded again.
    pGrid->setGrid(120, 0);
    pUnanalysed->setBeats(BeatsPointer(pGrid));
    m_pControl->process(1.0, 88200, 1024);
    EXPECT_EQ(1, value("beat_active"));
}

// The engine reads a copy of the beats: an edit of the loaded beats
// themselves reaches both controls at once.
TEST_F(ClockControlTest, BeatsEditedInPlaceAreTakenAtOnce) {
    // Works on the same group and track as m_pControl, but each control has to notice an edit by
    // itself.
    QuantizeControl quantize(kGroup, config());
    TrackPointer pTrack = trackWithGrid(120, 0);
    quantize.trackLoaded(pTrack);
    m_pControl->trackLoaded(pTrack);
    quantize.setCurrentSample(30000, 441000, 44100);
    m_pControl->process(1.0, 44100, 1024);
    ASSERT_EQ(1, value("beat_active"));
    ASSERT_EQ(44100, value("beat_next"));

    const BeatsPointer pBeats = pTrack->getBeats();
    // The beats move to 20000 and 64100, around the remembered position 30000, and the quantize
    // values change without a new setCurrentSample(). The clock shows its change at the next
    // process(): 44100 was a beat before, and is now 20000 samples from the nearest one.
    pBeats->translate(20000);
    EXPECT_EQ(20000, value("beat_prev"));
    EXPECT_EQ(64100, value("beat_next"));
    m_pControl->process(1.0, 44100, 1024);
    EXPECT_EQ(0, value("beat_active"));
    m_pControl->process(1.0, 64100, 1024);
    EXPECT_EQ(1, value("beat_active"));

    // The beat at 20000 stays and the next one moves to 108200. 64100, a beat a moment ago, is now
    // half way between them and far outside the window.
    pBeats->setBpm(60); // a beat every 88200 samples
    EXPECT_EQ(pBeats->findNextBeat(30000), value("beat_next"));
    EXPECT_EQ(108200, value("beat_next"));
    m_pControl->process(1.0, 64100, 1024);
    EXPECT_EQ(0, value("beat_active"));
}

// The beats change on one thread (an analysis, a beat edit) while the
// engine thread reads them in both controls.
TEST_F(ClockControlTest, BeatsReplacedWhileTheEngineReadsThem) {
    // Both controls are used by the engine thread alone until it is joined; meanwhile this thread
    // only replaces the beats of the track.
    QuantizeControl quantize(kGroup, config());
    TrackPointer pTrack = trackWithGrid(120, 0);
    quantize.trackLoaded(pTrack);
    m_pControl->trackLoaded(pTrack);
    std::atomic<bool> stop{false};
    std::thread engine([&] {
        double position = 0;
        while (!stop.load()) {
            // Steps through the track one buffer at a time and starts over once past 400000, so
            // the position stays below the 441000 given as the total.
            position = position > 400000 ? 0 : position + 1024;
            quantize.setCurrentSample(position, 441000, 44100);
            m_pControl->process(1.0, position, 1024);
        }
    });
    // The count matters. Every 50th step, from i = 49 to i = 299, leaves the track without beats,
    // and step 300 then installs a last grid of 120 BPM starting at 0. With 300 steps the loop
    // would end on null beats and the lookup through pBeats below would have nothing to call.
    for (int i = 0; i < 301; ++i) {
        auto* pGrid = new BeatGrid(*pTrack, 44100);
        pGrid->setGrid(100 + i % 40, (i % 5) * 100);
        pTrack->setBeats(BeatsPointer(pGrid));
        if (i % 50 == 49) {
            pTrack->setBeats(BeatsPointer());
        }
    }
    stop = true;
    // From here on only this thread touches the controls, so the values read below cannot be
    // overwritten by a later step of the engine.
    engine.join();
    // The last grid counts.
    quantize.setCurrentSample(30001, 441000, 44100);
    // The expected values come from the beats themselves. 30001 is no multiple of 1024, so the
    // engine thread cannot have left the controls at this very position.
    BeatsPointer pBeats = pTrack->getBeats();
    double prev = -1;
    double next = -1;
    pBeats->findPrevNextBeats(30001, &prev, &next);
    EXPECT_EQ(prev, value("beat_prev"));
    EXPECT_EQ(next, value("beat_next"));
}

// This control was never given an engine buffer and has no settings either. The seeks have to
// return without touching one, there is no sync target, and the sample data is all zero.
TEST(EngineControlSeekTest, WithoutAnEngineBufferNothingHappens) {
    EngineControl control(kGroup, UserSettingsPointer());
    control.seekAbs(1000);
    control.seekExact(1000);
    EXPECT_EQ(nullptr, control.pickSyncTarget());
    const SampleOfTrack sample = control.getSampleOfTrack();
    EXPECT_EQ(0, sample.current);
    EXPECT_EQ(0, sample.total);
    EXPECT_EQ(0, sample.rate);
}

// A loaded deck that is not playing, with hot cue 0 at sample 1000 and hot cue 1 at 5000.
class DeckVinylControlTest : public DeckFixture {
  protected:
    void SetUp() override {
        m_pBuffer = addDeck(kGroup)->getEngineBuffer();
        const QString path = writeStaircaseFile(
                QStringLiteral("vinyl.wav"), 10 * kSampleRate, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        ASSERT_TRUE(loadAndWait(m_pBuffer, path));
        m_trackSamples = value("track_samples");
        // vinylSeek() divides by this length, so a wrong value would shift every request.
        ASSERT_EQ(2.0 * 10 * kSampleRate, m_trackSamples);
        for (double position : {1000.0, 5000.0}) {
            CuePointer pCue = m_pBuffer->getLoadedTrack()->createAndAddCue();
            pCue->setType(Cue::kTypeCue);
            pCue->setHotCue(position == 1000.0 ? 0 : 1);
            pCue->setPosition(position);
        }
        callback(m_pBuffer);
    }

    // The position a vinyl request for the sample leads to: where the
    // callback after it started, whether the deck moves or not (with vinyl
    // control the record sets the speed).
    double vinylSeek(double sample) {
        // The control takes a fraction of the track, not a sample. The seek itself happens in the
        // callback that follows.
        setValue("vinylcontrol_seek", sample / m_trackSamples);
        callback(m_pBuffer);
        // This position already includes the movement of the callback that did the seek. The
        // second callback measures that movement, and taking it off gives the start: a seek to
        // 1000 with 100 samples per callback reads 1100, then 1200, and 1100 - 100 is 1000. It
        // relies on both callbacks moving equally far; a deck at rest moves 0.
        const double afterSeek = playPosition(m_pBuffer);
        callback(m_pBuffer);
        const double advance = playPosition(m_pBuffer) - afterSeek;
        return afterSeek - advance;
    }

    EngineBuffer* m_pBuffer = nullptr;
    // In samples, so twice the number of frames.
    double m_trackSamples = 0;
};

// The two cues are equally far from 3000. 2800 is 1800 from the first and 2200 from the second,
// 3100 is nearer to the second, and the tie at 3000 goes to the earlier cue, unlike the tie
// between beats. 800000 is far behind both and still leads to the last one.
TEST_F(DeckVinylControlTest, RelativeModeWithHotCuesJumpsToTheNearest) {
    setValue("vinylcontrol_enabled", 1);
    setValue("vinylcontrol_mode", VinylControlControl::MODE_RELATIVE);
    setValue("vinylcontrol_cueing", VinylControlControl::CUEING_HOT_CUES);
    struct Case {
        double request;
        double expected;
    };
    const Case cases[] = {{2800, 1000}, {3100, 5000}, {3000, 1000}, {800000, 5000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        EXPECT_DOUBLE_EQ(c.expected, vinylSeek(c.request));
    }
}

TEST_F(DeckVinylControlTest, ModesAndCueingDecideTheSeek) {
    struct Case {
        double enabled;
        double mode;
        double cueing;
        double request;
        double expected;
    };
    // Far from every requested and expected position, so a deck that stays put cannot be mistaken
    // for one that jumped.
    const double start = 300000;
    const Case cases[] = {
            {0, VinylControlControl::MODE_RELATIVE, 2, 20000, 20000}, // not enabled: exact
            {1, VinylControlControl::MODE_ABSOLUTE, 2, 22000, 22000},
            {1, VinylControlControl::MODE_CONSTANT, 2, 24000, 24000},
            {1, VinylControlControl::MODE_RELATIVE, 0, 26000, start}, // no cueing: stays
            {1, VinylControlControl::MODE_RELATIVE, 1, 28000, 0},     // the cue point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.enabled << " " << c.mode << " " << c.cueing);
        // Vinyl control is off while the deck is put back to the start, so the mode and cueing
        // left by the previous case have no say in that seek.
        setValue("vinylcontrol_enabled", 0);
        // This only queues the seek; the callback below carries it out.
        m_pBuffer->queueNewPlaypos(start, EngineBuffer::SEEK_EXACT);
        callback(m_pBuffer);
        setValue("vinylcontrol_enabled", c.enabled);
        setValue("vinylcontrol_mode", c.mode);
        setValue("vinylcontrol_cueing", c.cueing);
        EXPECT_DOUBLE_EQ(c.expected, vinylSeek(c.request));
    }
}

// NaN is neither below nor above any number, so a range check built on such comparisons alone lets
// it through. The deck is put at 4000 first, so that a jump to the start would show as well.
TEST_F(DeckVinylControlTest, NanAndEmptyDeckRequestsChangeNothing) {
    m_pBuffer->queueNewPlaypos(4000, EngineBuffer::SEEK_EXACT);
    callback(m_pBuffer);
    setValue("vinylcontrol_seek", std::nan(""));
    callback(m_pBuffer);
    EXPECT_DOUBLE_EQ(4000, playPosition(m_pBuffer));
}

// The same engine seek is made once paused and once playing. Between them vinylSeek() goes through
// vinylcontrol_seek, the one path here that moves a playing deck and leaves the mode alone.
TEST_F(DeckVinylControlTest, AnEngineSeekWhilePlayingBreaksAbsoluteMode) {
    setValue("vinylcontrol_enabled", 1);
    setValue("vinylcontrol_mode", VinylControlControl::MODE_ABSOLUTE);
    // Paused: the mode stays.
    m_pBuffer->slotControlSeekExact(1000);
    EXPECT_EQ(VinylControlControl::MODE_ABSOLUTE, value("vinylcontrol_mode"));
    setValue("play", 1);
    // Without this check a refused play would make the last expectation fail for the wrong reason.
    ASSERT_EQ(1, value("play"));
    // The record's own seek keeps it.
    vinylSeek(2000);
    EXPECT_EQ(VinylControlControl::MODE_ABSOLUTE, value("vinylcontrol_mode"));
    // Any other seek, a hot cue for example, switches to relative.
    m_pBuffer->slotControlSeekExact(5000);
    EXPECT_EQ(VinylControlControl::MODE_RELATIVE, value("vinylcontrol_mode"));
}

TEST_F(DeckVinylControlTest, SpeedTypeComesFromTheSettings) {
    struct Case {
        const char* setting;
        double expected;
    };
    const Case cases[] = {{"45 RPM", 45}, {"33.3 RPM", 33.3}, {"", 33.3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        const QString group = QStringLiteral("[ChannelSpeed%1]").arg(c.expected);
        // Written before the control is built, because the value is read straight after
        // construction. The last two rows share a group name; that works because the control of
        // the previous row is gone by then and the setting is written anew.
        config()->setValue(ConfigKey(group, "vinylcontrol_speed_type"), QString(c.setting));
        VinylControlControl control(group, config());
        EXPECT_DOUBLE_EQ(c.expected,
                ControlObject::get(ConfigKey(group, "vinylcontrol_speed_type")));
    }
}

// A deck without a track and a constant input of 0.25, a level that can be told from silence and
// from the 1.0 used to prefill the output.
class EngineDeckPassthroughTest : public DeckFixture {
  protected:
    void SetUp() override {
        m_pDeck = addDeck(kGroup);
        for (size_t i = 0; i < m_input.size(); ++i) {
            m_input[i] = 0.25f;
        }
    }

    const AudioInput m_vinylInput{AudioPath::VINYLCONTROL, 0, 2, 0};
    // Interleaved stereo: kBufferSize samples are kBufferSize / 2 frames, which is the count
    // receiveBuffer() is given.
    std::vector<CSAMPLE> m_input = std::vector<CSAMPLE>(kBufferSize);
    EngineDeck* m_pDeck = nullptr;
};

// A refusal shows in two ways: the signal is emitted once and the control reads 0 again.
TEST_F(EngineDeckPassthroughTest, RefusedWithoutAConfiguredInput) {
    QSignalSpy refused(m_pDeck, &EngineDeck::noPassthroughInputConfigured);
    setValue("passthrough", 1);
    EXPECT_EQ(1, refused.count());
    EXPECT_EQ(0, value("passthrough"));
    // Switching off is never refused.
    setValue("passthrough", 0);
    EXPECT_EQ(1, refused.count());
}

TEST_F(EngineDeckPassthroughTest, OnlyAVinylInputConfiguresIt) {
    // Has to exist before the call that logs, or the message would not be counted.
    MessageCapture capture;
    m_pDeck->onInputConfigured(AudioInput(AudioPath::MICROPHONE, 0, 2, 0));
    EXPECT_EQ(0, value("input_configured"));
    EXPECT_EQ(1, capture.count("EngineDeck connected to AudioInput for a non-vinylcontrol type"));
    m_pDeck->onInputConfigured(m_vinylInput);
    EXPECT_EQ(1, value("input_configured"));
    // Nobody else may set it.
    setValue("input_configured", 0);
    EXPECT_EQ(1, value("input_configured"));
    m_pDeck->onInputUnconfigured(m_vinylInput);
    EXPECT_EQ(0, value("input_configured"));
}

// The input must be configured before passthrough is switched on, as it would be refused
// otherwise, and receiveBuffer() has to come before the process() that plays it.
TEST_F(EngineDeckPassthroughTest, InputPassesUntilItEndsWithOneSilentBuffer) {
    m_pDeck->onInputConfigured(m_vinylInput);
    setValue("passthrough", 1);
    ASSERT_EQ(1, value("passthrough"));
    // Armed without input and no track: inactive.
    EXPECT_FALSE(m_pDeck->isActive());

    m_pDeck->receiveBuffer(m_vinylInput, m_input.data(), kBufferSize / 2);
    ASSERT_TRUE(m_pDeck->isActive());
    m_pDeck->process(m_output.data(), kBufferSize);
    for (int i = 0; i < kBufferSize; ++i) {
        ASSERT_FLOAT_EQ(0.25f, m_output[i]) << i;
    }

    setValue("passthrough", 0);
    // Filled with 1.0 so that the zeros below must have been written by process() and are not left
    // over.
    m_output.assign(m_output.size(), 1.0f);
    // Ending: one more active callback of silence, then inactive.
    ASSERT_TRUE(m_pDeck->isActive());
    m_pDeck->process(m_output.data(), kBufferSize);
    for (int i = 0; i < kBufferSize; ++i) {
        ASSERT_EQ(0.0f, m_output[i]) << i;
    }
    EXPECT_FALSE(m_pDeck->isActive());
}

// One received buffer serves one process() call. The first call without a new one gives silence,
// and only the next falls back to the track.
TEST_F(EngineDeckPassthroughTest, AMissingInputBufferGivesSilenceOnceThenTheTrack) {
    const QString path = writeStaircaseFile(
            QStringLiteral("pass.wav"), 2 * kSampleRate, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    EngineBuffer* pBuffer = m_pDeck->getEngineBuffer();
    ASSERT_TRUE(loadAndWait(pBuffer, path));
    setValue("play", 1);
    // Waits until the track is audible before the input takes over.
    ASSERT_TRUE(callbackUntil(pBuffer, [this] { return m_output[2] != 0.0f; }));
    m_pDeck->onInputConfigured(m_vinylInput);
    setValue("passthrough", 1);
    m_pDeck->receiveBuffer(m_vinylInput, m_input.data(), kBufferSize / 2);
    m_pDeck->process(m_output.data(), kBufferSize);
    EXPECT_FLOAT_EQ(0.25f, m_output[0]);
    // No input this time: silence.
    m_output.assign(m_output.size(), 1.0f);
    m_pDeck->process(m_output.data(), kBufferSize);
    EXPECT_EQ(0.0f, m_output[0]);
    EXPECT_EQ(0.0f, m_output[kBufferSize - 1]);
    // Again none: the track plays (armed).
    m_pDeck->process(m_output.data(), kBufferSize);
    // Compared with both levels, so neither silence nor a repeat of the input can pass for the
    // track.
    EXPECT_NE(0.0f, m_output[2]);
    EXPECT_NE(0.25f, m_output[2]);
}

// The input is configured first: a refused passthrough would prove nothing about the play control.
TEST_F(EngineDeckPassthroughTest, PassthroughStopsThePlayingTrack) {
    m_pDeck->onInputConfigured(m_vinylInput);
    const QString path = writeStaircaseFile(
            QStringLiteral("stop.wav"), 2 * kSampleRate, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    ASSERT_TRUE(loadAndWait(m_pDeck->getEngineBuffer(), path));
    setValue("play", 1);
    ASSERT_EQ(1, value("play"));
    setValue("passthrough", 1);
    EXPECT_EQ(0, value("play"));
}

} // namespace
