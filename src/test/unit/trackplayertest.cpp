/*
 * Drives a mixer deck through its controls and load slots on a mocked engine and compares what the
 * controls, the deck's signals, PlayerInfo and the track itself then hold. The first fixture
 * counts the signals of deck 1, so a test can tell an eject from a plain load of no track. The
 * second fixture puts a microphone and an auxiliary on a sound manager with a fake backend, to see
 * which inputs they register and when talkover is granted. Many steps build on the state left by
 * the step before, so their order matters.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <memory>

#include "control/controlobject.h"
#include "engine/enginedeck.h"
#include "mixer/auxiliary.h"
#include "mixer/deck.h"
#include "mixer/microphone.h"
#include "mixer/playerinfo.h"
#include "mixer/previewdeck.h"
#include "mixer/sampler.h"
#include "soundio/devices/soundmanager.h"
#include "test/signalpathtest.h"
#include "test/unit/fakeportaudiobackend.h"
#include "track/cue.h"
#include "track/track.h"

namespace {

// What the player told the rest of the system, in order.
struct PlayerEvents {
    int playerEmpty = 0;
    int newTrackLoaded = 0;
    // A null new track stands for an unload; the old one is then the track that left the deck.
    QList<QPair<TrackPointer, TrackPointer>> loading; // (new, old)
};

class TrackPlayerTest : public MockedEngineBackendTest {
  protected:
    // By now the base fixture has already put a track into deck 1. That load happened before these
    // connections, so the counters start at 0 and count just what the test body causes.
    TrackPlayerTest() {
        QObject::connect(m_pMixerDeck1, &BaseTrackPlayer::playerEmpty, [this] {
            ++m_events.playerEmpty;
        });
        QObject::connect(m_pMixerDeck1, &BaseTrackPlayer::newTrackLoaded, [this](TrackPointer) {
            ++m_events.newTrackLoaded;
        });
        QObject::connect(m_pMixerDeck1,
                &BaseTrackPlayer::loadingTrack,
                [this](TrackPointer pNew, TrackPointer pOld) {
                    m_events.loading.append(qMakePair(pNew, pOld));
                });
    }

    static double get(const char* item) {
        return ControlObject::get(ConfigKey(m_sGroup1, item));
    }
    static void set(const char* item, double value) {
        ControlObject::set(ConfigKey(m_sGroup1, item), value);
    }

    // A track on the test file (never read: the deck keeps its fake load)
    // with the given loop cues (position, length).
    static TrackPointer trackWithLoops(const QList<QPair<double, double>>& loops) {
        // Gives a separate track object on each call although the file is the same. The tests rely
        // on this when one such track replaces another in the deck.
        TrackPointer pTrack = Track::createUncached(
                QFileInfo(QDir::currentPath() + "/src/test/sine-30.wav"));
        for (const auto& loop : loops) {
            CuePointer pCue = pTrack->createAndAddCue();
            pCue->setType(Cue::kTypeLoop);
            pCue->setPosition(loop.first);
            pCue->setLength(loop.second);
        }
        return pTrack;
    }

    // Filters by type, so other cues a track may hold do not disturb the sizes compared in the
    // tests.
    static QList<CuePointer> loopCues(const TrackPointer& pTrack) {
        QList<CuePointer> loops;
        for (const CuePointer& pCue : pTrack->getCuePoints()) {
            if (pCue->getType() == Cue::kTypeLoop) {
                loops.append(pCue);
            }
        }
        return loops;
    }

    PlayerEvents m_events;
};

TEST_F(TrackPlayerTest, WaveformZoomStaysWithinOneToTen) {
    EXPECT_EQ(1.0, get("waveform_zoom"));
    struct Step {
        const char* item;
        double value;
        double zoom;
    };
    // The steps share one running zoom. A value out of range is refused, not clamped: 11 leaves
    // the zoom at 1 instead of moving it to 10. The step buttons stop at the ends, so down at 1
    // stays 1 and up at 10 stays 10, while down from 10 gives 9.
    for (const Step step : {
                 Step{"waveform_zoom", 11.0, 1.0},
                 Step{"waveform_zoom", 0.5, 1.0},
                 Step{"waveform_zoom_down", 1.0, 1.0},
                 Step{"waveform_zoom", 10.0, 10.0},
                 Step{"waveform_zoom_up", 1.0, 10.0},
                 Step{"waveform_zoom_down", 1.0, 9.0},
                 Step{"waveform_zoom_set_default", 1.0, 3.0},
                 Step{"waveform_zoom_up", 1.0, 4.0},
         }) {
        SCOPED_TRACE(testing::Message() << step.item << " " << step.value);
        set(step.item, step.value);
        EXPECT_EQ(step.zoom, get("waveform_zoom"));
        // Comparing with a std::string compares the text, not the pointers. The plain zoom item is
        // left out because it is a value, not a button: 0 would be one more zoom request there,
        // not a release.
        if (step.item != std::string("waveform_zoom")) {
            set(step.item, 0.0); // release; a release changes nothing
            EXPECT_EQ(step.zoom, get("waveform_zoom"));
        }
    }
    // The default is looked up when the button is pressed: the same button gave 3 before this
    // entry existed and gives 7 after it.
    config()->set(ConfigKey("[Waveform]", "DefaultZoom"), ConfigValue(7));
    set("waveform_zoom_set_default", 1.0);
    EXPECT_EQ(7.0, get("waveform_zoom"));
}

TEST_F(TrackPlayerTest, LoadTakesTheFirstValidStoredLoop) {
    struct Case {
        QList<QPair<double, double>> loops;
        double start;
        double end;
    };
    // The end is position plus length, so {2000, 1000} gives 2000..3000. A negative position or a
    // negative length makes a loop invalid and the next one is tried. Without a valid loop both
    // ends are -1.
    const Case cases[] = {
            {{}, -1.0, -1.0},
            {{{1000.0, 500.0}}, 1000.0, 1500.0},
            {{{-1.0, 500.0}, {2000.0, 1000.0}}, 2000.0, 3000.0},
            {{{4000.0, -100.0}, {6000.0, 600.0}}, 6000.0, 6600.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "expected loop " << c.start << ".." << c.end);
        // The deck is not emptied between the cases, so each load also has to replace the loop
        // bounds left by the previous one.
        m_pMixerDeck1->slotLoadTrack(trackWithLoops(c.loops), false);
        EXPECT_EQ(c.start, get("loop_start_position"));
        EXPECT_EQ(c.end, get("loop_end_position"));
    }
}

TEST_F(TrackPlayerTest, UnloadStoresTheLoopInTheTrack) {
    TrackPointer pTrack = trackWithLoops({});
    m_pMixerDeck1->slotLoadTrack(pTrack, false);
    set("loop_start_position", 10.0);
    set("loop_end_position", 5.0);
    // Loading another track is what unloads pTrack. The loop is written to the track at that
    // moment, so the cues are read only after this call.
    m_pMixerDeck1->slotLoadTrack(trackWithLoops({}), false);
    EXPECT_TRUE(loopCues(pTrack).isEmpty()) << "a loop ending before its start is not stored";

    m_pMixerDeck1->slotLoadTrack(pTrack, false);
    set("loop_start_position", 100.0);
    set("loop_end_position", 300.0);
    m_pMixerDeck1->slotLoadTrack(trackWithLoops({}), false);
    // An ASSERT, because first() on an empty list is undefined. The stored length is end minus
    // start: 300 - 100 = 200.
    ASSERT_EQ(1, loopCues(pTrack).size());
    EXPECT_EQ(100.0, loopCues(pTrack).first()->getPosition());
    EXPECT_EQ(200.0, loopCues(pTrack).first()->getLength());

    // Loaded again, the loop comes back; a new loop replaces the stored one.
    m_pMixerDeck1->slotLoadTrack(pTrack, false);
    EXPECT_EQ(100.0, get("loop_start_position"));
    EXPECT_EQ(300.0, get("loop_end_position"));
    set("loop_start_position", 400.0);
    set("loop_end_position", 800.0);
    // Loading no track unloads the old one too, so its loop is stored here as well.
    m_pMixerDeck1->slotLoadTrack(TrackPointer(), false);
    // Still one loop cue: the new bounds take the place of 100..300 instead of being added beside
    // them. The length is 800 - 400 = 400.
    ASSERT_EQ(1, loopCues(pTrack).size());
    EXPECT_EQ(400.0, loopCues(pTrack).first()->getPosition());
    EXPECT_EQ(400.0, loopCues(pTrack).first()->getLength());
}

TEST_F(TrackPlayerTest, EjectFromTheEngineEmptiesThePlayer) {
    TrackPointer pTrack = m_pMixerDeck1->loadFakeTrack(false, 120.0);
    EXPECT_EQ(1, m_events.newTrackLoaded);
    EXPECT_EQ(10.0, get("duration"));
    EXPECT_EQ(120.0, get("file_bpm"));
    EXPECT_EQ(pTrack, PlayerInfo::instance().getTrackInfo(m_sGroup1));
    // Drops what the fake load announced, so that the entry examined below can come only from the
    // eject.
    m_events.loading.clear();

    set("eject", 1.0);

    EXPECT_EQ(1, m_events.playerEmpty);
    ASSERT_EQ(1, m_events.loading.size());
    EXPECT_EQ(TrackPointer(), m_events.loading[0].first);
    EXPECT_EQ(pTrack, m_events.loading[0].second);
    EXPECT_EQ(TrackPointer(), m_pMixerDeck1->getLoadedTrack());
    for (const char* item : {"duration", "file_bpm", "file_key", "replaygain"}) {
        EXPECT_EQ(0.0, get(item)) << item;
    }
    // The loop bounds go back to -1, the same "no loop" value that loading a track without loop
    // cues gives, while the other controls go to 0.
    EXPECT_EQ(-1.0, get("loop_start_position"));
    EXPECT_EQ(-1.0, get("loop_end_position"));
    EXPECT_EQ(TrackPointer(), PlayerInfo::instance().getTrackInfo(m_sGroup1));
}

TEST_F(TrackPlayerTest, LoadingNoTrackTakesTheStrayBranch) {
    // The track the base fixture loaded. Without one there would be nothing to unload and the
    // expectations below would lose their meaning.
    TrackPointer pOld = m_pMixerDeck1->getLoadedTrack();
    ASSERT_TRUE(pOld);
    QList<QPair<QString, TrackPointer>> unloaded;
    QList<QPair<QString, TrackPointer>> loaded;
    const auto c1 = QObject::connect(&PlayerInfo::instance(),
            &PlayerInfo::trackUnloaded,
            [&unloaded](QString group, TrackPointer pTrack) {
                unloaded.append(qMakePair(group, pTrack));
            });
    const auto c2 = QObject::connect(&PlayerInfo::instance(),
            &PlayerInfo::trackLoaded,
            [&loaded](QString group, TrackPointer pTrack) {
                loaded.append(qMakePair(group, pTrack));
            });

    m_pMixerDeck1->slotLoadTrack(TrackPointer(), false);

    // PlayerInfo outlives this test and the lambdas refer to local lists. They are disconnected
    // before the next ASSERT, which may return early and would leave the references dangling.
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    ASSERT_EQ(1, m_events.loading.size());
    EXPECT_EQ(TrackPointer(), m_events.loading[0].first);
    EXPECT_EQ(pOld, m_events.loading[0].second);
    // Here lies the difference from an eject: loadingTrack is emitted with (null, old) and
    // PlayerInfo reports both an unload and a load of no track, but playerEmpty stays silent.
    EXPECT_EQ(0, m_events.playerEmpty);
    ASSERT_EQ(1, unloaded.size());
    EXPECT_EQ(pOld, unloaded[0].second);
    ASSERT_EQ(1, loaded.size());
    EXPECT_EQ(m_sGroup1, loaded[0].first);
    EXPECT_EQ(TrackPointer(), loaded[0].second);
}

TEST_F(TrackPlayerTest, FailedLoadOfTheLoadedTrackEjects) {
    TrackPointer pTrack = m_pMixerDeck1->getLoadedTrack();
    // A late failure of some other track, or of no track, must not throw out the one that is
    // loaded. Only a failure naming the loaded track empties the deck.
    m_pMixerDeck1->slotLoadFailed(trackWithLoops({}), "another track");
    EXPECT_EQ(0, m_events.playerEmpty);
    EXPECT_EQ(pTrack, m_pMixerDeck1->getLoadedTrack());
    m_pMixerDeck1->slotLoadFailed(TrackPointer(), "no track");
    EXPECT_EQ(0, m_events.playerEmpty);

    // Headless: the warning box must not block.
    m_pMixerDeck1->slotLoadFailed(pTrack, "unreadable");
    EXPECT_EQ(1, m_events.playerEmpty);
    EXPECT_EQ(TrackPointer(), m_pMixerDeck1->getLoadedTrack());
}

TEST_F(TrackPlayerTest, SpeedAutoResetSetting) {
    struct Case {
        const char* setting; // null: missing
        bool resetsRate;
        bool resetsPitch;
    };
    // The missing entry has to come first, since later cases write the setting and nothing removes
    // it again. It acts like "1", which resets the pitch alone; "2" resets both, "3" the rate
    // alone and "0" neither.
    for (const Case c : {Case{nullptr, false, true},
                 Case{"0", false, false},
                 Case{"1", false, true},
                 Case{"2", true, true},
                 Case{"3", true, false}}) {
        SCOPED_TRACE(c.setting ? c.setting : "missing");
        if (c.setting) {
            config()->set(ConfigKey("[Controls]", "SpeedAutoReset"), ConfigValue(c.setting));
        }
        set("rate", 0.5);
        set("pitch_adjust", 0.25);
        m_pMixerDeck1->loadFakeTrack(false, 0.0);
        EXPECT_EQ(c.resetsRate ? 0.0 : 0.5, get("rate"));
        EXPECT_NEAR(c.resetsPitch ? 0.0 : 0.25, get("pitch_adjust"), 1e-10);
    }
}

TEST_F(TrackPlayerTest, ReplayGainChangeWaitsForTheStop) {
    TrackPointer pTrack = m_pMixerDeck1->loadFakeTrack(false, 0.0);
    // While the deck is stopped a new gain reaches the control at once.
    pTrack->setReplayGain(tarvo::ReplayGain(2.0, 0.5f));
    EXPECT_EQ(2.0, get("replaygain"));

    set("play", 1.0);
    // Had the deck not started, the next gain would be applied immediately and the wait could not
    // be observed.
    ASSERT_EQ(1.0, get("play"));
    pTrack->setReplayGain(tarvo::ReplayGain(0.5, 0.5f));
    EXPECT_EQ(2.0, get("replaygain"));
    set("play", 0.0);
    // The stop alone brings in the 0.5 set during playback; the track does not have to announce it
    // again.
    EXPECT_EQ(0.5, get("replaygain"));
}

TEST_F(TrackPlayerTest, TrackChangesReachTheControlsUntilUnloaded) {
    TrackPointer pTrack = m_pMixerDeck1->loadFakeTrack(false, 100.0);
    pTrack->setBpm(130.0);
    EXPECT_EQ(130.0, get("file_bpm"));

    m_pMixerDeck1->loadFakeTrack(false, 90.0);
    // pTrack is still alive through this pointer and still changes its own tempo, so 90 stays in
    // the control only if the deck dropped its connections to the old track.
    pTrack->setBpm(140.0);
    EXPECT_EQ(90.0, get("file_bpm")) << "the old track no longer drives file_bpm";
}

TEST_F(TrackPlayerTest, RoutingDefaults) {
    // The fixture puts decks 1 to 3 on the master; the preview deck keeps
    // its own defaults.
    EngineDeck* pPreview = m_pPreviewDeck->getEngineDeck();
    EXPECT_FALSE(pPreview->isMasterEnabled());
    EXPECT_TRUE(pPreview->isPflEnabled());

    Sampler sampler(nullptr, config(), m_pEngineMaster, m_pEffectsManager, EngineChannel::CENTER,
            m_sSamplerGroup);
    EXPECT_TRUE(sampler.getEngineDeck()->isMasterEnabled());
    EXPECT_FALSE(sampler.getEngineDeck()->isPflEnabled());
    EXPECT_EQ(EngineChannel::CENTER, sampler.getEngineDeck()->getOrientation());

    // A fourth deck is built because the fixture has already changed the routing of the first
    // three, which would hide a deck's own defaults.
    Deck deck(nullptr, config(), m_pEngineMaster, m_pEffectsManager, EngineChannel::RIGHT,
            "[Channel4]");
    EXPECT_TRUE(deck.getEngineDeck()->isMasterEnabled());
    EXPECT_FALSE(deck.getEngineDeck()->isPflEnabled());
    EXPECT_EQ(EngineChannel::RIGHT, deck.getEngineDeck()->getOrientation());
}

class LiveInputPlayerTest : public BaseSignalPathTest {
  protected:
    LiveInputPlayerTest()
            : m_soundManager(config(), m_pEngineMaster, &m_backend) {
    }

    // Must be declared before the sound manager, which receives its address: members are built in
    // this order and destroyed in reverse, so the backend outlives its user.
    FakePortAudioBackend m_backend;
    SoundManager m_soundManager;
};

TEST_F(LiveInputPlayerTest, RegisterTheirInputs) {
    QList<AudioInput> inputs;
    // Connected before the players exist, because they register their inputs while being
    // constructed.
    QObject::connect(&m_soundManager,
            &SoundManager::inputRegistered,
            [&inputs](AudioInput input, AudioDestination*) { inputs.append(input); });
    Microphone microphone(nullptr, "[Microphone2]", 1, &m_soundManager, m_pEngineMaster,
            m_pEffectsManager);
    Auxiliary auxiliary(nullptr, "[Auxiliary1]", 0, &m_soundManager, m_pEngineMaster,
            m_pEffectsManager);

    ASSERT_EQ(2, inputs.size());
    EXPECT_EQ(AudioPath::MICROPHONE, inputs[0].getType());
    // The index counts from 0 while the group name counts from 1, so index 1 belongs to
    // "[Microphone2]" and index 0 to "[Auxiliary1]".
    EXPECT_EQ(1, inputs[0].getIndex());
    EXPECT_EQ(0, inputs[0].getChannelGroup().getChannelBase());
    EXPECT_EQ(2, inputs[0].getChannelGroup().getChannelCount());
    EXPECT_EQ(AudioPath::AUXILIARY, inputs[1].getType());
    EXPECT_EQ(0, inputs[1].getIndex());
    EXPECT_NE(nullptr, m_pEngineMaster->getChannel("[Microphone2]"));
    EXPECT_NE(nullptr, m_pEngineMaster->getChannel("[Auxiliary1]"));
}

TEST_F(LiveInputPlayerTest, TalkoverNeedsAConfiguredInput) {
    Microphone microphone(nullptr, "[Microphone]", 0, &m_soundManager, m_pEngineMaster,
            m_pEffectsManager);
    int refusals = 0;
    QObject::connect(&microphone, &Microphone::noMicrophoneInputConfigured, [&refusals] {
        ++refusals;
    });
    const ConfigKey talkover("[Microphone]", "talkover");

    // The request is refused: the control reads 0 again right after the set, and the signal tells
    // the listener why.
    ControlObject::set(talkover, 1.0);
    EXPECT_EQ(0.0, ControlObject::get(talkover));
    EXPECT_EQ(1, refusals);

    // Takes the place of a sound configuration with a microphone input. The same request is then
    // granted and the refusal count stays at 1.
    ControlObject::getControl(ConfigKey("[Microphone]", "input_configured"))->setAndConfirm(1.0);
    ControlObject::set(talkover, 1.0);
    EXPECT_EQ(1.0, ControlObject::get(talkover));
    EXPECT_EQ(1, refusals);
}

} // namespace
