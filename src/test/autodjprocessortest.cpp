/*
 * Drives an AutoDJProcessor through enabling, loading, fading and failed loads, with fake decks
 * and a mocked player manager in place of the real players. A typical test queues tracks, states
 * what the processor should emit, and then acts as the player: it answers a load request with
 * slotLoadTrack and a simulate method on the deck, and moves playposition to push the processor
 * on. Processor and fakes meet in controls that have the same ConfigKey. An expectation has to
 * stand before the action that triggers it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <memory>

#include "control/controllinpotmeter.h"
#include "control/controlobject.h"
#include "control/controlpotmeter.h"
#include "control/controlpushbutton.h"
#include "library/autodj/autodjprocessor.h"
#include "library/dao/playlistdao.h"
#include "library/dao/trackdao.h"
#include "library/playlisttablemodel.h"
#include "mixer/basetrackplayer.h"
#include "mixer/playermanager.h"
#include "sources/soundsourceproxy.h"
#include "test/librarytest.h"
#include "track/track.h"
#include "util/logger.h"

using ::testing::_;
using ::testing::Return;

namespace {

const tarvo::Logger kLogger("AutoDJProcessorTest");

// Built from the working directory at start-up, so the tests have to run from the directory that
// holds src; from elsewhere the path names no file.
const QString kTestTrackLocation =
        QDir::currentPath() + QStringLiteral("/src/test/id3-test-data/cover-test-png.mp3");
// Has to equal what the processor uses when the configuration holds no transition time;
// TransitionTimeLoadedFromConfig compares the two.
const int kDefaultTransitionTime = 10;

// The crossfader controls of the master mixer.
class FakeMaster {
  public:
    // The processor is never handed this object, yet the tests read from crossfader what the
    // processor has set. The ConfigKey is the only link between them, so group and name have to
    // stay as the processor looks them up.
    FakeMaster()
            : crossfader(ConfigKey("[Master]", "crossfader"), -1.0, 1.0),
              crossfaderReverse(ConfigKey("[Mixer Profile]", "xFaderReverse")) {
        crossfaderReverse.setButtonMode(ControlPushButton::TOGGLE);
    }

    // Runs from -1.0, the deck 1 end, to 1.0, the deck 2 end. While one deck plays and the
    // processor is idle, the tests expect the value at that deck's end.
    ControlPotmeter crossfader;
    ControlPushButton crossfaderReverse;
};

// A deck whose controls the test sets and whose load reports the test
// makes; a load request is only recorded.
class FakeDeck : public BaseTrackPlayer {
  public:
    // The null parent keeps Qt out of the ownership: the decks are plain members of the fixture
    // and are destroyed with it. The group, such as "[Channel1]", becomes part of each control
    // key, so two decks with the same group would clash.
    explicit FakeDeck(const QString& group)
            : BaseTrackPlayer(nullptr, group),
              playposition(ConfigKey(group, "playposition"), 0.0, 1.0, 1.0, 0.0, false),
              play(ConfigKey(group, "play")),
              repeat(ConfigKey(group, "repeat")) {
        play.setButtonMode(ControlPushButton::TOGGLE);
        repeat.setButtonMode(ControlPushButton::TOGGLE);
    }

    TrackPointer getLoadedTrack() const override {
        return loadedTrack;
    }

    // Stores the track and copies bPlay to the play control, but emits nothing. The processor
    // learns the outcome of the load only when the test calls one of the simulate methods, which
    // lets a test choose between success and failure.
    void slotLoadTrack(TrackPointer pTrack, bool bPlay) override {
        loadedTrack = pTrack;
        play.set(bPlay ? 1.0 : 0.0);
    }

    // Leaves the play control alone, so the deck keeps the state that slotLoadTrack gave it.
    // Storing the track before the signal means that a directly connected slot already sees it
    // through getLoadedTrack().
    void simulateTrackLoaded(TrackPointer pTrack) {
        loadedTrack = pTrack;
        emit newTrackLoaded(pTrack);
    }

    // A failed load looks like unloading the track that was asked for.
    void simulateTrackLoadFailed(TrackPointer pTrack) {
        // By the time this runs, slotLoadTrack may have set play to 1.0; the unload path puts it
        // back to 0.0. That is why a deck asked to load and play reads as stopped after a failure.
        simulateTrackUnloaded(pTrack);
    }

    // The order matters to directly connected slots. At loadingTrack the deck is stopped but
    // getLoadedTrack() still returns the old track; at playerEmpty it returns null. The processor
    // may ask for another load from inside these signals, so the deck has to be consistent at each
    // of them.
    void simulateTrackUnloaded(TrackPointer pTrack) {
        play.set(0.0);
        // The first argument is the incoming track, null here because nothing replaces the old
        // one; the second is the track that leaves the deck.
        emit loadingTrack(TrackPointer(), pTrack);
        loadedTrack.reset();
        emit playerEmpty();
    }

    TrackPointer loadedTrack;
    // Position as a fraction of the track, from 0.0 at the start to 1.0 at the end. Setting it is
    // how a test lets time pass, and the processor can write it too, as FadeToDeck2_SeekEnd shows.
    ControlLinPotmeter playposition;
    ControlPushButton play;
    ControlPushButton repeat;
};

// Only getPlayer is given a return value by the fixture. The other mocked getters would fall back
// to Google Mock's default for pointers, which is null. The counts are not mocked but read from
// controls, so a test sets the number of decks by setting numDecks.
class MockPlayerManager : public PlayerManagerInterface {
  public:
    MockPlayerManager()
            : numDecks(ConfigKey("[Master]", "num_decks"), true, false, false, 0.0),
              numSamplers(ConfigKey("[Master]", "num_samplers"), true, false, false, 0.0),
              numPreviewDecks(
                      ConfigKey("[Master]", "num_preview_decks"), true, false, false, 0.0) {
    }
    ~MockPlayerManager() override = default;

    MOCK_CONST_METHOD1(getPlayer, BaseTrackPlayer*(const QString&));
    MOCK_CONST_METHOD1(getDeck, Deck*(unsigned int));
    MOCK_CONST_METHOD1(getPreviewDeck, PreviewDeck*(unsigned int));
    MOCK_CONST_METHOD1(getSampler, Sampler*(unsigned int));

    unsigned int numberOfDecks() const override {
        // Controls hold doubles, so the count is cut to a whole number: 4.0 gives 4.
        return static_cast<unsigned int>(numDecks.get());
    }
    unsigned int numberOfPreviewDecks() const override {
        return static_cast<unsigned int>(numPreviewDecks.get());
    }
    unsigned int numberOfSamplers() const override {
        return static_cast<unsigned int>(numSamplers.get());
    }

    ControlObject numDecks;
    ControlObject numSamplers;
    ControlObject numPreviewDecks;
};

// Catches the two outgoing notifications so that tests can set expectations on them. As the mocked
// emitLoadTrackToPlayer does nothing by itself, a request never reaches a fake deck; the test has
// to carry out the load.
class MockAutoDJProcessor : public AutoDJProcessor {
  public:
    MockAutoDJProcessor(QObject* pParent,
            UserSettingsPointer pConfig,
            PlayerManagerInterface* pPlayerManager,
            int iAutoDJPlaylistId,
            TrackCollection* pCollection)
            : AutoDJProcessor(
                      pParent, pConfig, pPlayerManager, iAutoDJPlaylistId, pCollection) {
    }
    ~MockAutoDJProcessor() override = default;

    MOCK_METHOD3(emitLoadTrackToPlayer, void(TrackPointer pTrack, QString group, bool play));
    MOCK_METHOD1(emitAutoDJStateChanged, void(AutoDJProcessor::AutoDJState state));
};

// Makes a track object outside the library's cache with an id of the caller's choice, then fills
// it from the test file. Passing an id other than the queued one gives a deck a track that the
// queue does not hold.
TrackPointer makeTestTrack(TrackId trackId) {
    const TrackPointer pTrack =
            Track::createUncachedWithId(QFileInfo(kTestTrackLocation), trackId);
    SoundSourceProxy(pTrack).updateTrackFromSource();
    return pTrack;
}

// Gives an id that differs from the queued one, for example 8 for 7. No track with the new id is
// added to the library; it serves only to label an uncached track.
TrackId nextId(TrackId trackId) {
    return TrackId(trackId.value() + 1);
}

} // namespace

// Sets up the Auto DJ playlist, four stopped decks and a processor before each test. The members
// are destroyed in reverse order of declaration, so the processor goes first, then the player
// manager, and the controls and decks that both refer to go last. Keep pProcessor at the end.
class AutoDJProcessorTest : public LibraryTest {
  protected:
    AutoDJProcessorTest()
            : deck1("[Channel1]"),
              deck2("[Channel2]"),
              deck3("[Channel3]"),
              deck4("[Channel4]") {
        // Qt needs the type registered by name before it can carry a TrackPointer through a queued
        // connection.
        qRegisterMetaType<TrackPointer>("TrackPointer");

        PlaylistDAO& playlistDao = collection()->getPlaylistDAO();
        autoDJPlaylistId = playlistDao.getPlaylistIdFromName("Auto DJ");
        // A negative id means that no playlist has that name yet. The id has to be settled here
        // because the processor takes it in its constructor.
        if (autoDJPlaylistId < 0) {
            autoDJPlaylistId = playlistDao.createPlaylist("Auto DJ", PlaylistDAO::PLHT_AUTODJ);
        }

        pPlayerManager.reset(new MockPlayerManager());
        // Return keeps the raw address of a fixture member, so the mock owns no deck. These
        // defaults also supply the result for the EXPECT_CALL lines below, which name no action of
        // their own.
        ON_CALL(*pPlayerManager, getPlayer(QString("[Channel1]"))).WillByDefault(Return(&deck1));
        ON_CALL(*pPlayerManager, getPlayer(QString("[Channel2]"))).WillByDefault(Return(&deck2));
        ON_CALL(*pPlayerManager, getPlayer(QString("[Channel3]"))).WillByDefault(Return(&deck3));
        ON_CALL(*pPlayerManager, getPlayer(QString("[Channel4]"))).WillByDefault(Return(&deck4));
        // Has to come before the processor is built, so that numberOfDecks() already answers 4
        // instead of the initial value.
        pPlayerManager->numDecks.set(4.0);

        // Without Times, an expectation stands for exactly one call. Each deck is therefore looked
        // up once, while the processor is constructed, and a further lookup in a test would fail
        // unless that test adds its own expectation.
        EXPECT_CALL(*pPlayerManager, getPlayer(QString("[Channel1]")));
        EXPECT_CALL(*pPlayerManager, getPlayer(QString("[Channel2]")));
        EXPECT_CALL(*pPlayerManager, getPlayer(QString("[Channel3]")));
        EXPECT_CALL(*pPlayerManager, getPlayer(QString("[Channel4]")));
        // The null parent leaves the unique_ptr as the sole owner of the processor.
        pProcessor.reset(new MockAutoDJProcessor(
                nullptr, config(), pPlayerManager.get(), autoDJPlaylistId, collection()));
    }

    // Adds the file to the library and returns its id, or a default id when no track comes back.
    // Callers assert isValid() first, as the rest of their steps would mean nothing with an
    // invalid id in the queue.
    TrackId addTrackByLocation(const QString& location) {
        const TrackPointer pTrack =
                collection()->getTrackDAO().addSingleTrack(QFileInfo(location), false);
        return pTrack ? pTrack->getId() : TrackId();
    }

    FakeMaster master;
    FakeDeck deck1;
    FakeDeck deck2;
    FakeDeck deck3;
    FakeDeck deck4;
    std::unique_ptr<MockPlayerManager> pPlayerManager;
    int autoDJPlaylistId;
    std::unique_ptr<MockAutoDJProcessor> pProcessor;
};

// The fixture's processor was built without a stored setting and shows the default of 10. The
// setting is written afterwards, and a second processor built on the same configuration has to
// start with 25, which proves that the value is read at construction.
TEST_F(AutoDJProcessorTest, TransitionTimeLoadedFromConfig) {
    EXPECT_EQ(kDefaultTransitionTime, pProcessor->getTransitionTime());
    config()->set(ConfigKey("[Auto DJ]", "Transition"), ConfigValue("25"));
    // The fixture's expectations have been used up by the first processor. Google Mock tries the
    // newest matching expectation first, so these four take the lookups of the second one; without
    // them a second call would count as one too many.
    EXPECT_CALL(*pPlayerManager, getPlayer(QString("[Channel1]"))).Times(1);
    EXPECT_CALL(*pPlayerManager, getPlayer(QString("[Channel2]"))).Times(1);
    EXPECT_CALL(*pPlayerManager, getPlayer(QString("[Channel3]"))).Times(1);
    EXPECT_CALL(*pPlayerManager, getPlayer(QString("[Channel4]"))).Times(1);
    // The new processor is constructed before reset() deletes the old one, so for a moment both
    // exist on the same controls and playlist.
    pProcessor.reset(new MockAutoDJProcessor(
            nullptr, config(), pPlayerManager.get(), autoDJPlaylistId, collection()));
    EXPECT_EQ(25, pProcessor->getTransitionTime());
}

// The queue is empty here as well, so getting this error and not ADJ_QUEUE_EMPTY shows that the
// playing decks are checked before the queue.
TEST_F(AutoDJProcessorTest, DecksPlayingWarning) {
    deck1.play.set(1.0);
    deck2.play.set(1.0);

    AutoDJProcessor::AutoDJError err = pProcessor->toggleAutoDJ(true);
    EXPECT_EQ(AutoDJProcessor::ADJ_BOTH_DECKS_PLAYING, err);
}

// One playing deck out of 3 and 4 is enough to refuse, and each is tried alone. As nothing is
// queued, the result also shows that this check comes before the one for an empty queue.
TEST_F(AutoDJProcessorTest, Decks34PlayingWarning) {
    deck3.play.set(1.0);

    AutoDJProcessor::AutoDJError err = pProcessor->toggleAutoDJ(true);
    EXPECT_EQ(AutoDJProcessor::ADJ_DECKS_3_4_PLAYING, err);

    // Deck 3 has to stop first, or the second attempt would be refused because of it and say
    // nothing about deck 4.
    deck3.play.set(0.0);
    deck4.play.set(1.0);
    err = pProcessor->toggleAutoDJ(true);
    EXPECT_EQ(AutoDJProcessor::ADJ_DECKS_3_4_PLAYING, err);
}

// All decks are stopped, so the empty queue is the only reason left to refuse.
TEST_F(AutoDJProcessorTest, QueueEmpty) {
    AutoDJProcessor::AutoDJError err = pProcessor->toggleAutoDJ(true);
    EXPECT_EQ(AutoDJProcessor::ADJ_QUEUE_EMPTY, err);
}

// Starts from silence: deck 1 is asked to load and play, and deck 2 is asked for only after deck 1
// has reported a position. The same track is queued twice, which the queue accepts, to have one
// entry for each deck.
TEST_F(AutoDJProcessorTest, EnabledSuccess_DecksStopped) {
    TrackId testId = addTrackByLocation(kTestTrackLocation);
    ASSERT_TRUE(testId.isValid());

    PlaylistTableModel* pAutoDJTableModel = pProcessor->getQueueModel();
    pAutoDJTableModel->appendTrack(testId);
    pAutoDJTableModel->appendTrack(testId);

    EXPECT_CALL(*pProcessor, emitAutoDJStateChanged(AutoDJProcessor::ADJ_ENABLE_P1LOADED));
    // The wildcard accepts any track, so only the deck and the play flag are checked. The flag is
    // true because no other deck is playing and this one has to start the music.
    EXPECT_CALL(*pProcessor, emitLoadTrackToPlayer(_, QString("[Channel1]"), true));

    AutoDJProcessor::AutoDJError err = pProcessor->toggleAutoDJ(true);
    EXPECT_EQ(AutoDJProcessor::ADJ_OK, err);
    EXPECT_EQ(AutoDJProcessor::ADJ_ENABLE_P1LOADED, pProcessor->getState());
    // Enabling moves the crossfader to deck 1 at once, but both decks still stand still: the mock
    // swallowed the load request, and nothing plays until the test calls slotLoadTrack.
    EXPECT_DOUBLE_EQ(-1.0, master.crossfader.get());
    EXPECT_DOUBLE_EQ(0.0, deck1.play.get());
    EXPECT_DOUBLE_EQ(0.0, deck2.play.get());

    // These have to be in place before the position report below, which triggers both calls. The
    // play flag is now false, as deck 2 should wait with its track while deck 1 plays.
    EXPECT_CALL(*pProcessor, emitAutoDJStateChanged(AutoDJProcessor::ADJ_IDLE));
    EXPECT_CALL(*pProcessor, emitLoadTrackToPlayer(_, QString("[Channel2]"), false));

    TrackPointer pTrack = collection()->getTrackDAO().getTrack(testId);
    deck1.slotLoadTrack(pTrack, true);
    deck1.simulateTrackLoaded(pTrack);

    // Deck 1 reports its position while playing: the processor goes idle
    // and asks deck 2 for the next track.
    deck1.playposition.set(0.1);

    EXPECT_EQ(AutoDJProcessor::ADJ_IDLE, pProcessor->getState());
}

// The first load on deck 1 fails and the second succeeds. Three entries are queued because three
// loads are asked for in all: the failed one, its repeat and the one for deck 2.
TEST_F(AutoDJProcessorTest, EnabledSuccess_DecksStopped_TrackLoadFails) {
    TrackId testId = addTrackByLocation(kTestTrackLocation);
    ASSERT_TRUE(testId.isValid());

    PlaylistTableModel* pAutoDJTableModel = pProcessor->getQueueModel();
    pAutoDJTableModel->appendTrack(testId);
    pAutoDJTableModel->appendTrack(testId);
    pAutoDJTableModel->appendTrack(testId);

    EXPECT_CALL(*pProcessor, emitAutoDJStateChanged(AutoDJProcessor::ADJ_ENABLE_P1LOADED));
    EXPECT_CALL(*pProcessor, emitLoadTrackToPlayer(_, QString("[Channel1]"), true));

    AutoDJProcessor::AutoDJError err = pProcessor->toggleAutoDJ(true);
    EXPECT_EQ(AutoDJProcessor::ADJ_OK, err);
    EXPECT_EQ(AutoDJProcessor::ADJ_ENABLE_P1LOADED, pProcessor->getState());
    EXPECT_DOUBLE_EQ(-1.0, master.crossfader.get());
    EXPECT_DOUBLE_EQ(0.0, deck1.play.get());
    EXPECT_DOUBLE_EQ(0.0, deck2.play.get());

    // The failed load is answered with the same request again.
    EXPECT_CALL(*pProcessor, emitLoadTrackToPlayer(_, QString("[Channel1]"), true));

    TrackPointer pTrack = makeTestTrack(testId);
    deck1.slotLoadTrack(pTrack, true);
    deck1.simulateTrackLoadFailed(pTrack);

    // The failure leaves the processor waiting for deck 1. No second state notification is
    // expected either, as the state has not changed.
    EXPECT_EQ(AutoDJProcessor::ADJ_ENABLE_P1LOADED, pProcessor->getState());
    EXPECT_DOUBLE_EQ(-1.0, master.crossfader.get());
    // slotLoadTrack had set play to 1.0, and the failed load set it back to 0.0.
    EXPECT_DOUBLE_EQ(0.0, deck1.play.get());
    EXPECT_DOUBLE_EQ(0.0, deck2.play.get());

    // Answers the repeated request, this time with success. Only the position report further down
    // takes the processor out of its waiting state.
    deck1.slotLoadTrack(pTrack, true);
    deck1.simulateTrackLoaded(pTrack);

    EXPECT_CALL(*pProcessor, emitLoadTrackToPlayer(_, QString("[Channel2]"), false));
    EXPECT_CALL(*pProcessor, emitAutoDJStateChanged(AutoDJProcessor::ADJ_IDLE));

    deck1.playposition.set(0.1);

    EXPECT_EQ(AutoDJProcessor::ADJ_IDLE, pProcessor->getState());
}

// Here deck 1 starts normally and the load on deck 2 fails. The processor has to stay idle, ask
// once more and leave the playing deck alone.
TEST_F(AutoDJProcessorTest, EnabledSuccess_DecksStopped_TrackLoadFailsRightDeck) {
    TrackId testId = addTrackByLocation(kTestTrackLocation);
    ASSERT_TRUE(testId.isValid());

    PlaylistTableModel* pAutoDJTableModel = pProcessor->getQueueModel();
    pAutoDJTableModel->appendTrack(testId);
    pAutoDJTableModel->appendTrack(testId);
    pAutoDJTableModel->appendTrack(testId);

    EXPECT_CALL(*pProcessor, emitAutoDJStateChanged(AutoDJProcessor::ADJ_ENABLE_P1LOADED));
    EXPECT_CALL(*pProcessor, emitLoadTrackToPlayer(_, QString("[Channel1]"), true));

    AutoDJProcessor::AutoDJError err = pProcessor->toggleAutoDJ(true);
    EXPECT_EQ(AutoDJProcessor::ADJ_OK, err);
    EXPECT_EQ(AutoDJProcessor::ADJ_ENABLE_P1LOADED, pProcessor->getState());
    EXPECT_DOUBLE_EQ(-1.0, master.crossfader.get());
    EXPECT_DOUBLE_EQ(0.0, deck1.play.get());
    EXPECT_DOUBLE_EQ(0.0, deck2.play.get());

    TrackPointer pTrack = makeTestTrack(testId);
    deck1.slotLoadTrack(pTrack, true);
    deck1.simulateTrackLoaded(pTrack);

    EXPECT_CALL(*pProcessor, emitAutoDJStateChanged(AutoDJProcessor::ADJ_IDLE));
    EXPECT_CALL(*pProcessor, emitLoadTrackToPlayer(_, QString("[Channel2]"), false));

    deck1.playposition.set(0.1);

    EXPECT_EQ(AutoDJProcessor::ADJ_IDLE, pProcessor->getState());

    // The failed load on deck 2 is answered with the same request again.
    EXPECT_CALL(*pProcessor, emitLoadTrackToPlayer(_, QString("[Channel2]"), false));

    // Follows the request's play flag, so deck 2 is stopped both before and after the failure, and
    // the final check of its play control expects 0.0.
    deck2.slotLoadTrack(pTrack, false);
    deck2.simulateTrackLoadFailed(pTrack);

    EXPECT_EQ(AutoDJProcessor::ADJ_IDLE, pProcessor->getState());

    deck2.slotLoadTrack(pTrack, false);
    deck2.simulateTrackLoaded(pTrack);

    EXPECT_EQ(AutoDJProcessor::ADJ_IDLE, pProcessor->getState());
    // Deck 1 still has the 1.0 that slotLoadTrack gave it, and the crossfader has not left its
    // end: trouble on the waiting deck must not be heard.
    EXPECT_DOUBLE_EQ(-1.0, master.crossfader.get());
    EXPECT_DOUBLE_EQ(1.0, deck1.play.get());
    EXPECT_DOUBLE_EQ(0.0, deck2.play.get());
}

// Deck 1 is already playing when Auto DJ is enabled, so the processor skips ADJ_ENABLE_P1LOADED,
// goes straight to idle and only asks for the next track on deck 2.
TEST_F(AutoDJProcessorTest, EnabledSuccess_PlayingDeck1) {
    TrackId testId = addTrackByLocation(kTestTrackLocation);
    ASSERT_TRUE(testId.isValid());

    // A track that is not in the queue.
    TrackPointer pTrack = makeTestTrack(nextId(testId));
    deck1.slotLoadTrack(pTrack, true);
    deck1.simulateTrackLoaded(pTrack);
    // A position away from both ends, so that the -1.0 found after enabling can only have been set
    // by the processor.
    master.crossfader.set(0.2447);

    PlaylistTableModel* pAutoDJTableModel = pProcessor->getQueueModel();
    // One entry is enough, because deck 1 brought its own track and a single load is requested.
    pAutoDJTableModel->appendTrack(testId);

    EXPECT_CALL(*pProcessor, emitAutoDJStateChanged(AutoDJProcessor::ADJ_IDLE));
    EXPECT_CALL(*pProcessor, emitLoadTrackToPlayer(_, QString("[Channel2]"), false));

    AutoDJProcessor::AutoDJError err = pProcessor->toggleAutoDJ(true);
    EXPECT_EQ(AutoDJProcessor::ADJ_OK, err);
    EXPECT_EQ(AutoDJProcessor::ADJ_IDLE, pProcessor->getState());
    EXPECT_DOUBLE_EQ(-1.0, master.crossfader.get());
    EXPECT_DOUBLE_EQ(1.0, deck1.play.get());
    EXPECT_DOUBLE_EQ(0.0, deck2.play.get());

    // Finishing the load on the waiting deck must not change anything: no new state, no new
    // request, and the crossfader stays with deck 1. An extra notification would fail the test, as
    // its expectation is used up.
    deck2.slotLoadTrack(pTrack, false);
    deck2.simulateTrackLoaded(pTrack);

    EXPECT_EQ(AutoDJProcessor::ADJ_IDLE, pProcessor->getState());
    EXPECT_DOUBLE_EQ(-1.0, master.crossfader.get());
    EXPECT_DOUBLE_EQ(1.0, deck1.play.get());
    EXPECT_DOUBLE_EQ(0.0, deck2.play.get());
}

// As in EnabledSuccess_PlayingDeck1, but the load on deck 2 fails once before it succeeds. Deck 1
// has to play on through both attempts.
TEST_F(AutoDJProcessorTest, EnabledSuccess_PlayingDeck1_TrackLoadFailed) {
    TrackId testId = addTrackByLocation(kTestTrackLocation);
    ASSERT_TRUE(testId.isValid());

    TrackPointer pTrack = makeTestTrack(nextId(testId));
    deck1.slotLoadTrack(pTrack, true);
    deck1.simulateTrackLoaded(pTrack);
    master.crossfader.set(0.2447);

    PlaylistTableModel* pAutoDJTableModel = pProcessor->getQueueModel();
    pAutoDJTableModel->appendTrack(testId);
    pAutoDJTableModel->appendTrack(testId);

    EXPECT_CALL(*pProcessor, emitAutoDJStateChanged(AutoDJProcessor::ADJ_IDLE));
    EXPECT_CALL(*pProcessor, emitLoadTrackToPlayer(_, QString("[Channel2]"), false));

    AutoDJProcessor::AutoDJError err = pProcessor->toggleAutoDJ(true);
    EXPECT_EQ(AutoDJProcessor::ADJ_OK, err);
    EXPECT_EQ(AutoDJProcessor::ADJ_IDLE, pProcessor->getState());
    EXPECT_DOUBLE_EQ(-1.0, master.crossfader.get());
    EXPECT_DOUBLE_EQ(1.0, deck1.play.get());
    EXPECT_DOUBLE_EQ(0.0, deck2.play.get());

    // The failed track is not the head of the queue: the same head is asked
    // for again.
    EXPECT_CALL(*pProcessor, emitLoadTrackToPlayer(_, QString("[Channel2]"), false));
    // The load has to be recorded first; the failure then empties the deck again and brings the
    // repeated request from the processor.
    deck2.slotLoadTrack(pTrack, false);
    deck2.simulateTrackLoadFailed(pTrack);

    EXPECT_EQ(AutoDJProcessor::ADJ_IDLE, pProcessor->getState());
    EXPECT_DOUBLE_EQ(-1.0, master.crossfader.get());
    EXPECT_DOUBLE_EQ(1.0, deck1.play.get());
    EXPECT_DOUBLE_EQ(0.0, deck2.play.get());

    deck2.slotLoadTrack(pTrack, false);
    deck2.simulateTrackLoaded(pTrack);

    EXPECT_EQ(AutoDJProcessor::ADJ_IDLE, pProcessor->getState());
    EXPECT_DOUBLE_EQ(-1.0, master.crossfader.get());
    EXPECT_DOUBLE_EQ(1.0, deck1.play.get());
    EXPECT_DOUBLE_EQ(0.0, deck2.play.get());
}

// Mirror image of EnabledSuccess_PlayingDeck1: with deck 2 playing, the crossfader goes to 1.0 and
// the free deck that gets the request is deck 1.
TEST_F(AutoDJProcessorTest, EnabledSuccess_PlayingDeck2) {
    TrackId testId = addTrackByLocation(kTestTrackLocation);
    ASSERT_TRUE(testId.isValid());

    TrackPointer pTrack = makeTestTrack(nextId(testId));
    deck2.slotLoadTrack(pTrack, true);
    deck2.simulateTrackLoaded(pTrack);
    master.crossfader.set(0.2447);

    PlaylistTableModel* pAutoDJTableModel = pProcessor->getQueueModel();
    pAutoDJTableModel->appendTrack(testId);

    EXPECT_CALL(*pProcessor, emitAutoDJStateChanged(AutoDJProcessor::ADJ_IDLE));
    EXPECT_CALL(*pProcessor, emitLoadTrackToPlayer(_, QString("[Channel1]"), false));

    AutoDJProcessor::AutoDJError err = pProcessor->toggleAutoDJ(true);
    EXPECT_EQ(AutoDJProcessor::ADJ_OK, err);
    EXPECT_EQ(AutoDJProcessor::ADJ_IDLE, pProcessor->getState());
    // The starting value 0.2447 is the same as in the deck 1 case, so the side is chosen by the
    // playing deck and not by where the crossfader stood.
    EXPECT_DOUBLE_EQ(1.0, master.crossfader.get());
    EXPECT_DOUBLE_EQ(0.0, deck1.play.get());
    EXPECT_DOUBLE_EQ(1.0, deck2.play.get());

    deck1.slotLoadTrack(pTrack, false);
    deck1.simulateTrackLoaded(pTrack);

    EXPECT_EQ(AutoDJProcessor::ADJ_IDLE, pProcessor->getState());
    EXPECT_DOUBLE_EQ(1.0, master.crossfader.get());
    EXPECT_DOUBLE_EQ(0.0, deck1.play.get());
    EXPECT_DOUBLE_EQ(1.0, deck2.play.get());
}

// Mirror image of EnabledSuccess_PlayingDeck1_TrackLoadFailed, with deck 1 as the waiting deck
// that fails once.
TEST_F(AutoDJProcessorTest, EnabledSuccess_PlayingDeck2_TrackLoadFailed) {
    TrackId testId = addTrackByLocation(kTestTrackLocation);
    ASSERT_TRUE(testId.isValid());

    TrackPointer pTrack = makeTestTrack(nextId(testId));
    deck2.slotLoadTrack(pTrack, true);
    deck2.simulateTrackLoaded(pTrack);
    master.crossfader.set(0.2447);

    PlaylistTableModel* pAutoDJTableModel = pProcessor->getQueueModel();
    pAutoDJTableModel->appendTrack(testId);
    pAutoDJTableModel->appendTrack(testId);

    EXPECT_CALL(*pProcessor, emitAutoDJStateChanged(AutoDJProcessor::ADJ_IDLE));
    EXPECT_CALL(*pProcessor, emitLoadTrackToPlayer(_, QString("[Channel1]"), false));

    AutoDJProcessor::AutoDJError err = pProcessor->toggleAutoDJ(true);
    EXPECT_EQ(AutoDJProcessor::ADJ_OK, err);
    EXPECT_EQ(AutoDJProcessor::ADJ_IDLE, pProcessor->getState());
    EXPECT_DOUBLE_EQ(1.0, master.crossfader.get());
    EXPECT_DOUBLE_EQ(0.0, deck1.play.get());
    EXPECT_DOUBLE_EQ(1.0, deck2.play.get());

    // A fresh expectation for the repeat, since the one above was met when Auto DJ was enabled.
    EXPECT_CALL(*pProcessor, emitLoadTrackToPlayer(_, QString("[Channel1]"), false));
    deck1.slotLoadTrack(pTrack, false);
    deck1.simulateTrackLoadFailed(pTrack);

    EXPECT_EQ(AutoDJProcessor::ADJ_IDLE, pProcessor->getState());
    EXPECT_DOUBLE_EQ(1.0, master.crossfader.get());
    EXPECT_DOUBLE_EQ(0.0, deck1.play.get());
    EXPECT_DOUBLE_EQ(1.0, deck2.play.get());

    deck1.slotLoadTrack(pTrack, false);
    deck1.simulateTrackLoaded(pTrack);

    EXPECT_EQ(AutoDJProcessor::ADJ_IDLE, pProcessor->getState());
    EXPECT_DOUBLE_EQ(1.0, master.crossfader.get());
    EXPECT_DOUBLE_EQ(0.0, deck1.play.get());
    EXPECT_DOUBLE_EQ(1.0, deck2.play.get());
}

// Runs one full change of decks: idle with deck 2 playing, fading, then idle with deck 1 playing
// and deck 2 asked to load again. The roles have swapped at the end, so the next change would run
// the other way.
TEST_F(AutoDJProcessorTest, FadeToDeck1_LoadOnDeck2_TrackLoadSuccess) {
    TrackId testId = addTrackByLocation(kTestTrackLocation);
    ASSERT_TRUE(testId.isValid());

    // Deck 2 plays and fades out into deck 1.
    master.crossfader.set(1.0);
    TrackPointer pTrack = makeTestTrack(nextId(testId));
    deck2.slotLoadTrack(pTrack, true);
    deck2.simulateTrackLoaded(pTrack);

    PlaylistTableModel* pAutoDJTableModel = pProcessor->getQueueModel();
    pAutoDJTableModel->appendTrack(testId);
    pAutoDJTableModel->appendTrack(testId);

    EXPECT_CALL(*pProcessor, emitAutoDJStateChanged(AutoDJProcessor::ADJ_IDLE));
    EXPECT_CALL(*pProcessor, emitLoadTrackToPlayer(_, QString("[Channel1]"), false));

    AutoDJProcessor::AutoDJError err = pProcessor->toggleAutoDJ(true);
    EXPECT_EQ(AutoDJProcessor::ADJ_OK, err);
    EXPECT_EQ(AutoDJProcessor::ADJ_IDLE, pProcessor->getState());
    EXPECT_DOUBLE_EQ(1.0, master.crossfader.get());
    EXPECT_DOUBLE_EQ(0.0, deck1.play.get());
    EXPECT_DOUBLE_EQ(1.0, deck2.play.get());

    deck1.slotLoadTrack(pTrack, false);
    deck1.simulateTrackLoaded(pTrack);

    EXPECT_EQ(AutoDJProcessor::ADJ_IDLE, pProcessor->getState());
    EXPECT_DOUBLE_EQ(1.0, master.crossfader.get());
    EXPECT_DOUBLE_EQ(0.0, deck1.play.get());
    EXPECT_DOUBLE_EQ(1.0, deck2.play.get());

    // The state is named after the deck that goes out: deck 2 is leaving, so ADJ_P2FADING is
    // expected.
    EXPECT_CALL(*pProcessor, emitAutoDJStateChanged(AutoDJProcessor::ADJ_P2FADING));

    // The end of the outgoing track starts the fade and stops deck 2 at once.
    deck2.playposition.set(1.0);

    EXPECT_EQ(AutoDJProcessor::ADJ_P2FADING, pProcessor->getState());
    // The decks have already changed over, but the crossfader still stands at deck 2's end. It
    // moves to -1.0 only with the next position report from deck 1.
    EXPECT_DOUBLE_EQ(1.0, master.crossfader.get());
    EXPECT_DOUBLE_EQ(1.0, deck1.play.get());
    EXPECT_DOUBLE_EQ(0.0, deck2.play.get());

    // Ending the fade frees deck 2, so one position report brings two calls: the return to idle
    // and a request for the deck that has just finished, with play false.
    EXPECT_CALL(*pProcessor, emitAutoDJStateChanged(AutoDJProcessor::ADJ_IDLE));
    EXPECT_CALL(*pProcessor, emitLoadTrackToPlayer(_, QString("[Channel2]"), false));

    // Deck 1's first report ends the fade.
    deck1.playposition.set(0.1);

    EXPECT_EQ(AutoDJProcessor::ADJ_IDLE, pProcessor->getState());
    EXPECT_DOUBLE_EQ(-1.0, master.crossfader.get());
    EXPECT_DOUBLE_EQ(1.0, deck1.play.get());
    EXPECT_DOUBLE_EQ(0.0, deck2.play.get());

    deck2.slotLoadTrack(pTrack, false);
    deck2.simulateTrackLoaded(pTrack);

    EXPECT_EQ(AutoDJProcessor::ADJ_IDLE, pProcessor->getState());
    EXPECT_DOUBLE_EQ(-1.0, master.crossfader.get());
    EXPECT_DOUBLE_EQ(1.0, deck1.play.get());
    EXPECT_DOUBLE_EQ(0.0, deck2.play.get());
}

// Same change of decks as in the success case, but the load on the freed deck 2 fails once. Three
// entries match the three requests: deck 1, deck 2 and the repeat for deck 2.
TEST_F(AutoDJProcessorTest, FadeToDeck1_LoadOnDeck2_TrackLoadFailed) {
    TrackId testId = addTrackByLocation(kTestTrackLocation);
    ASSERT_TRUE(testId.isValid());

    master.crossfader.set(1.0);
    TrackPointer pTrack = makeTestTrack(nextId(testId));
    deck2.slotLoadTrack(pTrack, true);
    deck2.simulateTrackLoaded(pTrack);

    PlaylistTableModel* pAutoDJTableModel = pProcessor->getQueueModel();
    pAutoDJTableModel->appendTrack(testId);
    pAutoDJTableModel->appendTrack(testId);
    pAutoDJTableModel->appendTrack(testId);

    EXPECT_CALL(*pProcessor, emitAutoDJStateChanged(AutoDJProcessor::ADJ_IDLE));
    EXPECT_CALL(*pProcessor, emitLoadTrackToPlayer(_, QString("[Channel1]"), false));

    AutoDJProcessor::AutoDJError err = pProcessor->toggleAutoDJ(true);
    EXPECT_EQ(AutoDJProcessor::ADJ_OK, err);
    EXPECT_EQ(AutoDJProcessor::ADJ_IDLE, pProcessor->getState());
    EXPECT_DOUBLE_EQ(1.0, master.crossfader.get());
    EXPECT_DOUBLE_EQ(0.0, deck1.play.get());
    EXPECT_DOUBLE_EQ(1.0, deck2.play.get());

    deck1.slotLoadTrack(pTrack, false);
    deck1.simulateTrackLoaded(pTrack);

    EXPECT_EQ(AutoDJProcessor::ADJ_IDLE, pProcessor->getState());
    EXPECT_DOUBLE_EQ(1.0, master.crossfader.get());
    EXPECT_DOUBLE_EQ(0.0, deck1.play.get());
    EXPECT_DOUBLE_EQ(1.0, deck2.play.get());

    EXPECT_CALL(*pProcessor, emitAutoDJStateChanged(AutoDJProcessor::ADJ_P2FADING));

    // Jumping to the end leaves no time for a gradual fade, so deck 1 starts and deck 2 stops
    // within this one call.
    deck2.playposition.set(1.0);

    EXPECT_EQ(AutoDJProcessor::ADJ_P2FADING, pProcessor->getState());
    EXPECT_DOUBLE_EQ(1.0, master.crossfader.get());
    EXPECT_DOUBLE_EQ(1.0, deck1.play.get());
    EXPECT_DOUBLE_EQ(0.0, deck2.play.get());

    EXPECT_CALL(*pProcessor, emitAutoDJStateChanged(AutoDJProcessor::ADJ_IDLE));
    EXPECT_CALL(*pProcessor, emitLoadTrackToPlayer(_, QString("[Channel2]"), false));

    deck1.playposition.set(0.1);

    EXPECT_EQ(AutoDJProcessor::ADJ_IDLE, pProcessor->getState());
    EXPECT_DOUBLE_EQ(-1.0, master.crossfader.get());
    EXPECT_DOUBLE_EQ(1.0, deck1.play.get());
    EXPECT_DOUBLE_EQ(0.0, deck2.play.get());

    // The failed load on the finished deck is answered with a new request.
    EXPECT_CALL(*pProcessor, emitLoadTrackToPlayer(_, QString("[Channel2]"), false));

    deck2.slotLoadTrack(pTrack, false);
    deck2.simulateTrackLoadFailed(pTrack);

    // Deck 2 is the outgoing deck that has already finished, so its failed load must neither bring
    // the fading state back nor move the crossfader away from deck 1.
    EXPECT_EQ(AutoDJProcessor::ADJ_IDLE, pProcessor->getState());
    EXPECT_DOUBLE_EQ(-1.0, master.crossfader.get());
    EXPECT_DOUBLE_EQ(1.0, deck1.play.get());
    EXPECT_DOUBLE_EQ(0.0, deck2.play.get());

    deck2.slotLoadTrack(pTrack, false);
    deck2.simulateTrackLoaded(pTrack);

    EXPECT_EQ(AutoDJProcessor::ADJ_IDLE, pProcessor->getState());
    EXPECT_DOUBLE_EQ(-1.0, master.crossfader.get());
    EXPECT_DOUBLE_EQ(1.0, deck1.play.get());
    EXPECT_DOUBLE_EQ(0.0, deck2.play.get());
}

// Mirror image of FadeToDeck1_LoadOnDeck2_TrackLoadSuccess: deck 1 goes out, the state is
// ADJ_P1FADING, and the crossfader travels from -1.0 to 1.0.
TEST_F(AutoDJProcessorTest, FadeToDeck2_LoadOnDeck1_TrackLoadSuccess) {
    TrackId testId = addTrackByLocation(kTestTrackLocation);
    ASSERT_TRUE(testId.isValid());

    // Deck 1 plays and fades out into deck 2.
    master.crossfader.set(-1.0);
    TrackPointer pTrack = makeTestTrack(nextId(testId));
    deck1.slotLoadTrack(pTrack, true);
    deck1.simulateTrackLoaded(pTrack);

    PlaylistTableModel* pAutoDJTableModel = pProcessor->getQueueModel();
    pAutoDJTableModel->appendTrack(testId);
    pAutoDJTableModel->appendTrack(testId);

    EXPECT_CALL(*pProcessor, emitAutoDJStateChanged(AutoDJProcessor::ADJ_IDLE));
    EXPECT_CALL(*pProcessor, emitLoadTrackToPlayer(_, QString("[Channel2]"), false));

    AutoDJProcessor::AutoDJError err = pProcessor->toggleAutoDJ(true);
    EXPECT_EQ(AutoDJProcessor::ADJ_OK, err);
    EXPECT_EQ(AutoDJProcessor::ADJ_IDLE, pProcessor->getState());
    EXPECT_DOUBLE_EQ(-1.0, master.crossfader.get());
    EXPECT_DOUBLE_EQ(1.0, deck1.play.get());
    EXPECT_DOUBLE_EQ(0.0, deck2.play.get());

    deck2.slotLoadTrack(pTrack, false);
    deck2.simulateTrackLoaded(pTrack);

    EXPECT_EQ(AutoDJProcessor::ADJ_IDLE, pProcessor->getState());
    EXPECT_DOUBLE_EQ(-1.0, master.crossfader.get());
    EXPECT_DOUBLE_EQ(1.0, deck1.play.get());
    EXPECT_DOUBLE_EQ(0.0, deck2.play.get());

    EXPECT_CALL(*pProcessor, emitAutoDJStateChanged(AutoDJProcessor::ADJ_P1FADING));

    // The end of deck 1 starts deck 2 and stops deck 1 in the same call, while the crossfader
    // waits at -1.0.
    deck1.playposition.set(1.0);

    EXPECT_EQ(AutoDJProcessor::ADJ_P1FADING, pProcessor->getState());
    EXPECT_DOUBLE_EQ(-1.0, master.crossfader.get());
    EXPECT_DOUBLE_EQ(0.0, deck1.play.get());
    EXPECT_DOUBLE_EQ(1.0, deck2.play.get());

    EXPECT_CALL(*pProcessor, emitAutoDJStateChanged(AutoDJProcessor::ADJ_IDLE));
    EXPECT_CALL(*pProcessor, emitLoadTrackToPlayer(_, QString("[Channel1]"), false));

    // The first report from the incoming deck completes the change: the crossfader goes to deck
    // 2's end and deck 1 is asked to load.
    deck2.playposition.set(0.1);

    EXPECT_EQ(AutoDJProcessor::ADJ_IDLE, pProcessor->getState());
    EXPECT_DOUBLE_EQ(1.0, master.crossfader.get());
    EXPECT_DOUBLE_EQ(0.0, deck1.play.get());
    EXPECT_DOUBLE_EQ(1.0, deck2.play.get());

    deck1.slotLoadTrack(pTrack, false);
    deck1.simulateTrackLoaded(pTrack);

    EXPECT_EQ(AutoDJProcessor::ADJ_IDLE, pProcessor->getState());
    EXPECT_DOUBLE_EQ(1.0, master.crossfader.get());
    EXPECT_DOUBLE_EQ(0.0, deck1.play.get());
    EXPECT_DOUBLE_EQ(1.0, deck2.play.get());
}

// Mirror image of FadeToDeck1_LoadOnDeck2_TrackLoadFailed, with the freed deck 1 failing once
// after the fade.
TEST_F(AutoDJProcessorTest, FadeToDeck2_LoadOnDeck1_TrackLoadFailed) {
    TrackId testId = addTrackByLocation(kTestTrackLocation);
    ASSERT_TRUE(testId.isValid());

    master.crossfader.set(-1.0);
    TrackPointer pTrack = makeTestTrack(nextId(testId));
    deck1.slotLoadTrack(pTrack, true);
    deck1.simulateTrackLoaded(pTrack);

    PlaylistTableModel* pAutoDJTableModel = pProcessor->getQueueModel();
    pAutoDJTableModel->appendTrack(testId);
    pAutoDJTableModel->appendTrack(testId);
    pAutoDJTableModel->appendTrack(testId);

    EXPECT_CALL(*pProcessor, emitAutoDJStateChanged(AutoDJProcessor::ADJ_IDLE));
    EXPECT_CALL(*pProcessor, emitLoadTrackToPlayer(_, QString("[Channel2]"), false));

    AutoDJProcessor::AutoDJError err = pProcessor->toggleAutoDJ(true);
    EXPECT_EQ(AutoDJProcessor::ADJ_OK, err);
    EXPECT_EQ(AutoDJProcessor::ADJ_IDLE, pProcessor->getState());
    EXPECT_DOUBLE_EQ(-1.0, master.crossfader.get());
    EXPECT_DOUBLE_EQ(1.0, deck1.play.get());
    EXPECT_DOUBLE_EQ(0.0, deck2.play.get());

    deck2.slotLoadTrack(pTrack, false);
    deck2.simulateTrackLoaded(pTrack);

    EXPECT_EQ(AutoDJProcessor::ADJ_IDLE, pProcessor->getState());
    EXPECT_DOUBLE_EQ(-1.0, master.crossfader.get());
    EXPECT_DOUBLE_EQ(1.0, deck1.play.get());
    EXPECT_DOUBLE_EQ(0.0, deck2.play.get());

    EXPECT_CALL(*pProcessor, emitAutoDJStateChanged(AutoDJProcessor::ADJ_P1FADING));

    deck1.playposition.set(1.0);

    EXPECT_EQ(AutoDJProcessor::ADJ_P1FADING, pProcessor->getState());
    EXPECT_DOUBLE_EQ(-1.0, master.crossfader.get());
    EXPECT_DOUBLE_EQ(0.0, deck1.play.get());
    EXPECT_DOUBLE_EQ(1.0, deck2.play.get());

    EXPECT_CALL(*pProcessor, emitAutoDJStateChanged(AutoDJProcessor::ADJ_IDLE));
    EXPECT_CALL(*pProcessor, emitLoadTrackToPlayer(_, QString("[Channel1]"), false));

    deck2.playposition.set(0.1);

    EXPECT_EQ(AutoDJProcessor::ADJ_IDLE, pProcessor->getState());
    EXPECT_DOUBLE_EQ(1.0, master.crossfader.get());
    EXPECT_DOUBLE_EQ(0.0, deck1.play.get());
    EXPECT_DOUBLE_EQ(1.0, deck2.play.get());

    // Set before the failure is simulated, because the processor asks for the repeat while
    // simulateTrackLoadFailed is still running.
    EXPECT_CALL(*pProcessor, emitLoadTrackToPlayer(_, QString("[Channel1]"), false));

    deck1.slotLoadTrack(pTrack, false);
    deck1.simulateTrackLoadFailed(pTrack);

    EXPECT_EQ(AutoDJProcessor::ADJ_IDLE, pProcessor->getState());
    EXPECT_DOUBLE_EQ(1.0, master.crossfader.get());
    EXPECT_DOUBLE_EQ(0.0, deck1.play.get());
    EXPECT_DOUBLE_EQ(1.0, deck2.play.get());

    deck1.slotLoadTrack(pTrack, false);
    deck1.simulateTrackLoaded(pTrack);

    EXPECT_EQ(AutoDJProcessor::ADJ_IDLE, pProcessor->getState());
    EXPECT_DOUBLE_EQ(1.0, master.crossfader.get());
    EXPECT_DOUBLE_EQ(0.0, deck1.play.get());
    EXPECT_DOUBLE_EQ(1.0, deck2.play.get());
}

// Follows a gradual fade in which both decks play together, unlike the tests that jump straight to
// the end of the outgoing track.
TEST_F(AutoDJProcessorTest, FadeToDeck2_Long_Transition) {
    TrackId testId = addTrackByLocation(kTestTrackLocation);
    ASSERT_TRUE(testId.isValid());

    master.crossfader.set(-1.0);
    TrackPointer pTrack = makeTestTrack(nextId(testId));
    deck1.slotLoadTrack(pTrack, true);
    deck1.simulateTrackLoaded(pTrack);

    PlaylistTableModel* pAutoDJTableModel = pProcessor->getQueueModel();
    pAutoDJTableModel->appendTrack(testId);

    EXPECT_CALL(*pProcessor, emitAutoDJStateChanged(AutoDJProcessor::ADJ_IDLE));
    EXPECT_CALL(*pProcessor, emitLoadTrackToPlayer(_, QString("[Channel2]"), false));

    AutoDJProcessor::AutoDJError err = pProcessor->toggleAutoDJ(true);
    EXPECT_EQ(AutoDJProcessor::ADJ_OK, err);
    EXPECT_EQ(AutoDJProcessor::ADJ_IDLE, pProcessor->getState());

    // Longer than half the track: the fade covers the second half.
    pProcessor->setTransitionTime(60);

    deck2.slotLoadTrack(pTrack, false);
    deck2.simulateTrackLoaded(pTrack);

    EXPECT_EQ(AutoDJProcessor::ADJ_IDLE, pProcessor->getState());
    EXPECT_DOUBLE_EQ(-1.0, master.crossfader.get());
    EXPECT_DOUBLE_EQ(1.0, deck1.play.get());
    EXPECT_DOUBLE_EQ(0.0, deck2.play.get());

    // Just short of the middle at 0.5, so nothing may happen. The expectation for ADJ_P1FADING
    // comes only after this step, so a fade that began too early would fail as an unexpected call.
    deck1.playposition.set(0.45);
    EXPECT_EQ(AutoDJProcessor::ADJ_IDLE, pProcessor->getState());
    EXPECT_DOUBLE_EQ(-1.0, master.crossfader.get());

    EXPECT_CALL(*pProcessor, emitAutoDJStateChanged(AutoDJProcessor::ADJ_P1FADING));

    // A tenth of the way through the second half, since (0.55 - 0.5) / 0.5 is 0.1. The fade has
    // begun and the crossfader must have left -1.0; how far it has moved is not checked.
    deck1.playposition.set(0.55);
    EXPECT_EQ(AutoDJProcessor::ADJ_P1FADING, pProcessor->getState());
    EXPECT_LT(-1.0, master.crossfader.get());
    // Deck 1 keeps playing next to deck 2 because its track has not ended yet.
    EXPECT_DOUBLE_EQ(1.0, deck1.play.get());
    EXPECT_DOUBLE_EQ(1.0, deck2.play.get());

    // Deck 2's report does not end the fade while deck 1 still plays.
    deck2.playposition.set(0.1);
    // Reaching the end stops deck 1, but this report comes from the outgoing deck and the state
    // stays ADJ_P1FADING. The fade ends with the next report from deck 2.
    deck1.playposition.set(1.0);

    EXPECT_EQ(AutoDJProcessor::ADJ_P1FADING, pProcessor->getState());
    kLogger.debug() << "master.crossfader.get()" << master.crossfader.get();
    EXPECT_DOUBLE_EQ(0.0, deck1.play.get());
    EXPECT_DOUBLE_EQ(1.0, deck2.play.get());

    // No check of the state follows the last step. Google Mock verifies these two calls when the
    // processor is destroyed with the fixture, and that is what proves the fade has ended.
    EXPECT_CALL(*pProcessor, emitAutoDJStateChanged(AutoDJProcessor::ADJ_IDLE));
    EXPECT_CALL(*pProcessor, emitLoadTrackToPlayer(_, QString("[Channel1]"), false));

    deck2.playposition.set(0.5);
}

// Starts the fade from a position just before the end, with the waiting deck also parked near its
// own end. Starting deck 2 from there would leave it almost no track to play.
TEST_F(AutoDJProcessorTest, FadeToDeck2_SeekEnd) {
    TrackId testId = addTrackByLocation(kTestTrackLocation);
    ASSERT_TRUE(testId.isValid());

    master.crossfader.set(-1.0);
    TrackPointer pTrack = makeTestTrack(nextId(testId));
    deck1.slotLoadTrack(pTrack, true);
    deck1.simulateTrackLoaded(pTrack);

    PlaylistTableModel* pAutoDJTableModel = pProcessor->getQueueModel();
    pAutoDJTableModel->appendTrack(testId);

    EXPECT_CALL(*pProcessor, emitAutoDJStateChanged(AutoDJProcessor::ADJ_IDLE));
    EXPECT_CALL(*pProcessor, emitLoadTrackToPlayer(_, QString("[Channel2]"), false));

    AutoDJProcessor::AutoDJError err = pProcessor->toggleAutoDJ(true);
    EXPECT_EQ(AutoDJProcessor::ADJ_OK, err);
    EXPECT_EQ(AutoDJProcessor::ADJ_IDLE, pProcessor->getState());

    deck2.slotLoadTrack(pTrack, false);
    deck2.simulateTrackLoaded(pTrack);

    EXPECT_EQ(AutoDJProcessor::ADJ_IDLE, pProcessor->getState());
    EXPECT_DOUBLE_EQ(-1.0, master.crossfader.get());
    EXPECT_DOUBLE_EQ(1.0, deck1.play.get());
    EXPECT_DOUBLE_EQ(0.0, deck2.play.get());

    // Deck 2 does not play: standing near its end starts nothing.
    deck2.playposition.set(0.99);

    EXPECT_CALL(*pProcessor, emitAutoDJStateChanged(AutoDJProcessor::ADJ_P1FADING));

    // At 0.99 deck 1 still has a little left to play, so it is not stopped as it is at 1.0, and
    // both decks are expected to be playing.
    deck1.playposition.set(0.99);

    EXPECT_EQ(AutoDJProcessor::ADJ_P1FADING, pProcessor->getState());
    // True for any value above -1.0: the fade has to have moved the crossfader, by an amount the
    // test leaves open.
    EXPECT_LT(-1.0, master.crossfader.get());
    EXPECT_DOUBLE_EQ(1.0, deck1.play.get());
    EXPECT_DOUBLE_EQ(1.0, deck2.play.get());
    // Deck 2 was moved back from its end before it started.
    EXPECT_GT(0.99, deck2.playposition.get());
}

// Makes sure that a track which can never report progress does not leave Auto DJ waiting on deck
// 1.
TEST_F(AutoDJProcessorTest, TrackZeroLength) {
    TrackId testId = addTrackByLocation(kTestTrackLocation);
    ASSERT_TRUE(testId.isValid());

    PlaylistTableModel* pAutoDJTableModel = pProcessor->getQueueModel();
    pAutoDJTableModel->appendTrack(testId);
    pAutoDJTableModel->appendTrack(testId);

    EXPECT_CALL(*pProcessor, emitAutoDJStateChanged(AutoDJProcessor::ADJ_ENABLE_P1LOADED));
    // One request comes from enabling and the other from the report of the empty track at the end.
    // Both are covered here, while the state is announced only once because the processor goes on
    // waiting for deck 1.
    EXPECT_CALL(*pProcessor, emitLoadTrackToPlayer(_, QString("[Channel1]"), true)).Times(2);

    AutoDJProcessor::AutoDJError err = pProcessor->toggleAutoDJ(true);
    EXPECT_EQ(AutoDJProcessor::ADJ_OK, err);
    EXPECT_EQ(AutoDJProcessor::ADJ_ENABLE_P1LOADED, pProcessor->getState());
    EXPECT_DOUBLE_EQ(-1.0, master.crossfader.get());
    EXPECT_DOUBLE_EQ(0.0, deck1.play.get());
    EXPECT_DOUBLE_EQ(0.0, deck2.play.get());

    // A track without length is skipped and the next one asked for.
    TrackPointer pTrack = makeTestTrack(testId);
    // Has to follow makeTestTrack, which fills the track from the file, and come before
    // simulateTrackLoaded, where the processor gets to see the length.
    pTrack->setDuration(0.0);
    deck1.slotLoadTrack(pTrack, true);
    // Triggers the second request. The test does not answer it; the count of two is verified when
    // the mock is destroyed.
    deck1.simulateTrackLoaded(pTrack);
}
