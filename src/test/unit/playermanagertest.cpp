/*
 * Drives a PlayerManager through its count controls, its add and load operations and its players'
 * signals. Raising a [Master] count makes the manager add players up to that number; the tests
 * then read back the players, their groups and controls, and the signals sent to the sound manager
 * or the analyzer queue. Counts do not go down again, so a test begins with a new manager and
 * grows it as needed. Tests that start a real load also wait for it, because the reader's thread
 * works on the player meanwhile.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <functional>
#include <limits>

#include "control/controlobject.h"
#include "engine/enginedeck.h"
#include "mixer/auxiliary.h"
#include "mixer/deck.h"
#include "mixer/microphone.h"
#include "mixer/previewdeck.h"
#include "mixer/sampler.h"
#include "test/unit/analysetrackrecorder.h"
#include "test/unit/messagecapture.h"
#include "test/unit/playermanagerfixture.h"
#include "track/track.h"

namespace {

double controlValue(const QString& group, const char* item) {
    return ControlObject::get(ConfigKey(group, item));
}

bool controlExists(const QString& group, const char* item) {
    return ControlObject::getControl(ConfigKey(group, item), false) != nullptr;
}

class PlayerManagerTest : public PlayerManagerFixture {
  protected:
    // The manager answers within this call, so the tests look for the new players straight
    // afterwards without running the event loop.
    static void setCount(const char* item, double value) {
        ControlObject::set(ConfigKey("[Master]", item), value);
    }
};

TEST_F(PlayerManagerTest, DecksAreAddedWhenTheirCountGrows) {
    // The spies are in place before the first deck is added, so entry i of the outputs and of the
    // inputs belongs to deck i.
    QSignalSpy outputs(m_pSoundManager.get(), &SoundManager::outputRegistered);
    QSignalSpy inputs(m_pSoundManager.get(), &SoundManager::inputRegistered);
    QSignalSpy decksChanged(m_pPlayerManager.get(), &PlayerManager::numberOfDecksChanged);
    setCount("num_decks", 2);
    ASSERT_EQ(2u, m_pPlayerManager->numberOfDecks());
    EXPECT_FALSE(controlExists("[Channel3]", "play"));

    // Growing in two steps shows that the existing decks are kept: going from 2 to 4 registers two
    // more outputs, 4 in total and not 6.
    setCount("num_decks", 4);
    ASSERT_EQ(4u, m_pPlayerManager->numberOfDecks());
    EXPECT_EQ(4u, PlayerManager::numDecks());
    for (int i = 0; i < 4; ++i) {
        const QString group = PlayerManager::deckGroupName(i);
        SCOPED_TRACE(group.toStdString());
        Deck* pDeck = m_pPlayerManager->getDeck(i + 1);
        ASSERT_NE(nullptr, pDeck);
        EXPECT_EQ(group, pDeck->getGroup());
        EXPECT_EQ(pDeck, m_pPlayerManager->getPlayer(group));
        EXPECT_TRUE(controlExists(group, "play"));
        // Odd decks on the left of the crossfader, even ones on the right.
        EXPECT_EQ(i % 2 == 0 ? 0.0 : 2.0, controlValue(group, "orientation"));
    }
    // getDeck counts from 1, so with four decks 0 and 5 lie just outside the range on either side.
    EXPECT_EQ(nullptr, m_pPlayerManager->getDeck(0));
    EXPECT_EQ(nullptr, m_pPlayerManager->getDeck(5));
    // One signal comes for each change of the count, not for each deck: two changes made four
    // decks. Its argument is the new total.
    ASSERT_EQ(2, decksChanged.count());
    EXPECT_EQ(4, decksChanged.at(1).at(0).toInt());

    // One output and one vinyl input per deck, indexed from 0.
    ASSERT_EQ(4, outputs.count());
    ASSERT_EQ(4, inputs.count());
    for (int i = 0; i < 4; ++i) {
        const AudioOutput output = outputs.at(i).at(0).value<AudioOutput>();
        EXPECT_EQ(AudioPath::DECK, output.getType());
        EXPECT_EQ(i, output.getIndex());
        EXPECT_EQ(2, output.getChannelGroup().getChannelCount());
        // The mixer is the source of every deck output, whereas a vinyl input goes straight to the
        // engine deck it belongs to.
        EXPECT_EQ(m_pMaster.get(), outputs.at(i).at(1).value<AudioSource*>());
        const AudioInput input = inputs.at(i).at(0).value<AudioInput>();
        EXPECT_EQ(AudioPath::VINYLCONTROL, input.getType());
        EXPECT_EQ(i, input.getIndex());
        EXPECT_EQ(static_cast<AudioDestination*>(m_pPlayerManager->getDeck(i + 1)->getEngineDeck()),
                inputs.at(i).at(1).value<AudioDestination*>());
    }
}

TEST_F(PlayerManagerTest, CountsNeverShrink) {
    struct Case {
        const char* item;
        std::function<unsigned int(const PlayerManager&)> count;
        const char* players;
    };
    // Each count is a pointer to a member function held in a std::function, which is then called
    // with the manager as its argument.
    const Case cases[] = {
            {"num_decks", &PlayerManager::numberOfDecks, "decks"},
            {"num_samplers", &PlayerManager::numberOfSamplers, "samplers"},
            {"num_preview_decks", &PlayerManager::numberOfPreviewDecks, "preview decks"},
            {"num_microphones", &PlayerManager::numberOfMicrophones, "microphones"},
            {"num_auxiliaries", &PlayerManager::numberOfAuxiliaries, "auxiliaries"},
    };
    LogLevelScope debugLevel(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        setCount(c.item, 3);
        // Made after the count was raised and gone at the end of the round, so it holds the
        // messages of this item's later changes alone.
        MessageCapture capture;
        // The fraction is cut off first: 1.5 becomes 1, which is below 3, so the request is
        // refused, the message names 1 and the control goes back to 3.
        setCount(c.item, 1.5);
        EXPECT_EQ(3u, c.count(*m_pPlayerManager));
        EXPECT_EQ(3.0, controlValue("[Master]", c.item));
        EXPECT_EQ(1,
                capture.count(QString("Ignoring request to reduce the number of %1 to 1")
                                      .arg(c.players)));
        // A fraction adds nothing either.
        setCount(c.item, 3.9);
        // 3.9 is cut to 3, which is the present count.
        EXPECT_EQ(3u, c.count(*m_pPlayerManager));
    }
}

// Counts from scripts and controllers may be anything: a value that is not
// a finite number adds nothing and the control returns to the count; a
// value above the players' limit adds players up to the limit only.
TEST_F(PlayerManagerTest, CountsStayWithinTheLimitsAndRefuseNonNumbers) {
    struct Item {
        const char* item;
        std::function<unsigned int(const PlayerManager&)> count;
    };
    const Item items[] = {
            {"num_decks", &PlayerManager::numberOfDecks},
            {"num_samplers", &PlayerManager::numberOfSamplers},
            {"num_preview_decks", &PlayerManager::numberOfPreviewDecks},
            {"num_microphones", &PlayerManager::numberOfMicrophones},
            {"num_auxiliaries", &PlayerManager::numberOfAuxiliaries},
    };
    const double kNan = std::numeric_limits<double>::quiet_NaN();
    const double kInf = std::numeric_limits<double>::infinity();
    for (const Item& item : items) {
        SCOPED_TRACE(item.item);
        setCount(item.item, 2);
        // NaN compares false with every number, so a plain check for a smaller count would let it
        // through. -1e300 is finite but far outside any integer type's range, so it must be
        // refused before a conversion could turn it into a count.
        for (const double value : {kNan, kInf, -kInf, -1e300}) {
            SCOPED_TRACE(value);
            setCount(item.item, value);
            ASSERT_EQ(2u, item.count(*m_pPlayerManager));
            EXPECT_EQ(2.0, controlValue("[Master]", item.item));
        }
    }

    // Samplers stop where a sampler bank stops.
    struct Case {
        double value;
        unsigned int samplers;
    };
    // The values rise because the count cannot fall from one case to the next. 63.5 is cut to 63,
    // 65 stops at 64, and the two huge values then add nothing.
    for (const Case c : {Case{63.5, 63}, Case{65, 64}, Case{1e6, 64}, Case{1e300, 64}}) {
        SCOPED_TRACE(c.value);
        setCount("num_samplers", c.value);
        ASSERT_EQ(c.samplers, m_pPlayerManager->numberOfSamplers());
        // This reads the control and not the manager's list, so it shows that the control was
        // brought back to the limit as well, 64 rather than the 65 asked for.
        EXPECT_EQ(c.samplers, PlayerManager::numSamplers());
    }
    EXPECT_NE(nullptr, m_pPlayerManager->getPlayer("[Sampler64]"));
    EXPECT_EQ(nullptr, m_pPlayerManager->getPlayer("[Sampler65]"));
}

TEST_F(PlayerManagerTest, OtherPlayersAreAddedWithTheirGroups) {
    setCount("num_samplers", 2);
    setCount("num_preview_decks", 1);
    setCount("num_microphones", 2);
    setCount("num_auxiliaries", 2);
    ASSERT_EQ(2u, m_pPlayerManager->numberOfSamplers());
    // Players are fetched by a number that counts from 1, while the group name helpers take an
    // index from 0, hence i - 1.
    for (unsigned int i = 1; i <= 2; ++i) {
        Sampler* pSampler = m_pPlayerManager->getSampler(i);
        ASSERT_NE(nullptr, pSampler);
        EXPECT_EQ(PlayerManager::samplerGroupName(i - 1), pSampler->getGroup());
        EXPECT_EQ(pSampler, m_pPlayerManager->getPlayer(pSampler->getGroup()));
        // Samplers sit in the centre, where the crossfader does not affect them, unlike decks.
        EXPECT_EQ(1.0, controlValue(pSampler->getGroup(), "orientation"));
    }
    PreviewDeck* pPreview = m_pPlayerManager->getPreviewDeck(1);
    ASSERT_NE(nullptr, pPreview);
    EXPECT_EQ("[PreviewDeck1]", pPreview->getGroup());
    EXPECT_EQ(pPreview, m_pPlayerManager->getPlayer("[PreviewDeck1]"));
    EXPECT_EQ(nullptr, m_pPlayerManager->getPreviewDeck(2));

    ASSERT_EQ(2u, m_pPlayerManager->numberOfMicrophones());
    EXPECT_EQ("[Microphone]", m_pPlayerManager->getMicrophone(1)->getGroup());
    EXPECT_EQ("[Microphone2]", m_pPlayerManager->getMicrophone(2)->getGroup());
    EXPECT_TRUE(controlExists("[Microphone2]", "input_configured"));
    ASSERT_EQ(2u, m_pPlayerManager->numberOfAuxiliaries());
    EXPECT_EQ("[Auxiliary2]", m_pPlayerManager->getAuxiliary(2)->getGroup());
    EXPECT_TRUE(controlExists("[Auxiliary1]", "input_configured"));
    // Live inputs are no track players.
    EXPECT_EQ(nullptr, m_pPlayerManager->getPlayer("[Microphone]"));
    EXPECT_EQ(nullptr, m_pPlayerManager->getPlayer("[Auxiliary1]"));
}

TEST_F(PlayerManagerTest, AddOperationsRaiseTheCounts) {
    // Each call adds one player. The control must follow too, since numDecks() and other readers
    // of the count go by it.
    m_pPlayerManager->addDeck();
    m_pPlayerManager->addDeck();
    m_pPlayerManager->addSampler();
    m_pPlayerManager->addPreviewDeck();
    m_pPlayerManager->addMicrophone();
    m_pPlayerManager->addAuxiliary();
    EXPECT_EQ(2u, m_pPlayerManager->numberOfDecks());
    EXPECT_EQ(2.0, controlValue("[Master]", "num_decks"));
    EXPECT_EQ(1u, m_pPlayerManager->numberOfSamplers());
    EXPECT_EQ(1u, m_pPlayerManager->numberOfPreviewDecks());
    EXPECT_EQ(1u, m_pPlayerManager->numberOfMicrophones());
    EXPECT_EQ(1u, m_pPlayerManager->numberOfAuxiliaries());
}

// None of these players exists: the calls turn a number into a group name and pass the location on
// in a signal, without looking the player up. Even [Channel9] goes through unchanged.
TEST_F(PlayerManagerTest, LoadRequestsByNumberNameTheGroup) {
    QSignalSpy locations(m_pPlayerManager.get(), &PlayerManager::loadLocationToPlayer);
    m_pPlayerManager->slotLoadToDeck("/music/a.mp3", 1);
    m_pPlayerManager->slotLoadToSampler("/music/b.mp3", 3);
    m_pPlayerManager->slotLoadToPreviewDeck("/music/c.mp3", 1);
    m_pPlayerManager->slotLoadToPlayer("/music/d.mp3", "[Channel9]");
    ASSERT_EQ(4, locations.count());
    // A spy entry is the list of the signal's arguments, here the location and then the group.
    EXPECT_EQ(QVariantList({"/music/a.mp3", "[Channel1]"}), locations.at(0));
    EXPECT_EQ(QVariantList({"/music/b.mp3", "[Sampler3]"}), locations.at(1));
    EXPECT_EQ(QVariantList({"/music/c.mp3", "[PreviewDeck1]"}), locations.at(2));
    EXPECT_EQ(QVariantList({"/music/d.mp3", "[Channel9]"}), locations.at(3));
}

TEST_F(PlayerManagerTest, TracksGoToTheNamedPlayer) {
    setCount("num_decks", 2);
    setCount("num_samplers", 1);
    const TrackPointer pTrack = loadAndWait("[Sampler1]");
    EXPECT_EQ(pTrack, m_pPlayerManager->getSampler(1)->getLoadedTrack());
    EXPECT_FALSE(m_pPlayerManager->getDeck(1)->getLoadedTrack());

    MessageCapture capture;
    // With two decks, [Channel3] names no player, so the request ends in a logged message and
    // nothing is loaded.
    m_pPlayerManager->slotLoadTrackToPlayer(pTrack, "[Channel3]", true);
    EXPECT_EQ(1, capture.count("Invalid group argument"));
}

TEST_F(PlayerManagerTest, NextAvailableDeckIsTheFirstThatDoesNotPlay) {
    setCount("num_decks", 3);
    setCount("num_samplers", 2);
    const TrackPointer pTrack =
            Track::createUncached(QFileInfo(QStringLiteral("src/test/sine-30.wav")));
    // Exactly 1.0 is playing; the deck's own play logic is not asked.
    for (const char* group : {"[Channel1]", "[Channel2]", "[Sampler1]", "[Sampler2]"}) {
        ControlObject::getControl(ConfigKey(group, "play"))->setAndConfirm(1.0);
    }
    // The load starts inside the slot called next, so a watch made after it could miss the
    // reader's signal and wait until the time runs out.
    LoadWatch deckLoaded(m_pPlayerManager->getDeck(3));
    m_pPlayerManager->slotLoadTrackIntoNextAvailableDeck(pTrack);
    EXPECT_FALSE(m_pPlayerManager->getDeck(1)->getLoadedTrack());
    EXPECT_FALSE(m_pPlayerManager->getDeck(2)->getLoadedTrack());
    // The player already names the new track when the slot returns, before the reader is done; the
    // wait that follows is for the end of the load.
    EXPECT_EQ(pTrack, m_pPlayerManager->getDeck(3)->getLoadedTrack());
    ASSERT_TRUE(waitForLoad(&deckLoaded));
    // Loaded without play.
    EXPECT_EQ(0.0, controlValue("[Channel3]", "play"));

    // Every sampler plays: nothing happens.
    m_pPlayerManager->slotLoadTrackIntoNextAvailableSampler(pTrack);
    EXPECT_FALSE(m_pPlayerManager->getSampler(1)->getLoadedTrack());
    EXPECT_FALSE(m_pPlayerManager->getSampler(2)->getLoadedTrack());
    // Anything below 1.0 counts as not playing, so 0.5 frees sampler 2, while sampler 1 stays at
    // 1.0 and is passed over.
    ControlObject::getControl(ConfigKey("[Sampler2]", "play"))->setAndConfirm(0.5);
    LoadWatch samplerLoaded(m_pPlayerManager->getSampler(2));
    m_pPlayerManager->slotLoadTrackIntoNextAvailableSampler(pTrack);
    EXPECT_EQ(pTrack, m_pPlayerManager->getSampler(2)->getLoadedTrack());
    ASSERT_TRUE(waitForLoad(&samplerLoaded));
}

class PlayerManagerAnalyzerTest : public PlayerManagerFixture {
  protected:
    // recorder() is called before any member of this class or its base exists, which works because
    // it is static and uses none of them.
    PlayerManagerAnalyzerTest()
            : PlayerManagerFixture(recorder()) {
    }
    // Made before the fixture's manager, gone after it.
    static AnalyseTrackRecorder* recorder() {
        // One recorder lasts until the process ends, so tracks left in it would turn up in a later
        // test; the test therefore empties it at both ends.
        static AnalyseTrackRecorder s_recorder;
        return &s_recorder;
    }
};

TEST_F(PlayerManagerAnalyzerTest, LoadedTracksGoToTheAnalyzerQueue) {
    recorder()->m_tracks.clear();
    ControlObject::set(ConfigKey("[Master]", "num_decks"), 1);
    ControlObject::set(ConfigKey("[Master]", "num_samplers"), 1);
    ControlObject::set(ConfigKey("[Master]", "num_preview_decks"), 1);
    ControlObject::set(ConfigKey("[Master]", "num_microphones"), 1);
    QList<TrackPointer> tracks;
    // The casts give the list a single element type, which the compiler could not deduce from
    // three different player classes.
    for (BaseTrackPlayer* pPlayer : {static_cast<BaseTrackPlayer*>(m_pPlayerManager->getDeck(1)),
                 static_cast<BaseTrackPlayer*>(m_pPlayerManager->getSampler(1)),
                 static_cast<BaseTrackPlayer*>(m_pPlayerManager->getPreviewDeck(1))}) {
        tracks.append(Track::createUncached(QFileInfo("/music/" + pPlayer->getGroup())));
        // The signal is emitted by hand in place of a load: no file is read and no reader runs, so
        // nothing has to be waited for.
        emit pPlayer->newTrackLoaded(tracks.last());
    }
    // Equal lists mean that each track arrived once and in the order of the signals.
    EXPECT_EQ(tracks, recorder()->m_tracks);
    recorder()->m_tracks.clear();
}

} // namespace
