#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSignalSpy>
#include <memory>

#include "control/controlobject.h"
#include "library/autodj/autodjprocessor.h"
#include "library/dao/playlistdao.h"
#include "library/dao/trackdao.h"
#include "library/playlisttablemodel.h"
#include "preferences/dialog/dlgprefautodj.h"
#include "test/librarytest.h"
#include "test/unit/autodjtesthelpers.h"
#include "track/track.h"

using namespace autodjtest;

namespace {

const ConfigKey kSkipNext("[AutoDJ]", "skip_next");
const ConfigKey kFadeNow("[AutoDJ]", "fade_now");
const ConfigKey kShuffle("[AutoDJ]", "shuffle_playlist");
const ConfigKey kEnabled("[AutoDJ]", "enabled");

// A press of a push button control: down and up again.
void press(const ConfigKey& key) {
    ControlObject::set(key, 1.0);
    ControlObject::set(key, 0.0);
}

// The processor on fake decks over a library of tone files.
class AutoDJProcessorUnitTest : public LibraryTest {
  protected:
    AutoDJProcessorUnitTest()
            : m_playlistId(collection()->getPlaylistDAO().createPlaylist(
                      "Auto DJ", PlaylistDAO::PLHT_AUTODJ)) {
    }

    ~AutoDJProcessorUnitTest() override {
        m_pProcessor.reset();
    }

    void makeProcessor(int decks) {
        for (int i = 0; i < decks; ++i) {
            m_decks.push_back(std::make_unique<FakeDeck>(PlayerManager::deckGroupName(i)));
            m_players.decks.append(m_decks.back().get());
        }
        m_pProcessor = std::make_unique<RecordingAutoDJProcessor>(
                nullptr, config(), &m_players, m_playlistId, collection());
    }

    FakeDeck& deck(int i) {
        return *m_decks.at(i);
    }

    QString writeTone(const QString& name, double seconds, double frequency = 440.0) {
        const QString path = testDataDir().absoluteFilePath(name + QStringLiteral(".wav"));
        EXPECT_TRUE(writeToneWav(path, seconds, frequency)) << qPrintable(path);
        return path;
    }

    // A library track of a tone file.
    TrackPointer addTrack(const QString& name, double seconds = 1.0) {
        const TrackPointer pTrack = collection()->getTrackDAO().addSingleTrack(
                QFileInfo(writeTone(name, seconds)), false);
        EXPECT_TRUE(pTrack && pTrack->getId().isValid()) << qPrintable(name);
        return pTrack;
    }

    // A track outside the library with the given length, on an existing
    // file.
    TrackPointer trackOfLength(double seconds) {
        const QString path = writeTone(QStringLiteral("length%1").arg(++m_lengthTracks), 0.5);
        const TrackPointer pTrack = Track::createUncachedWithId(
                QFileInfo(path), TrackId(100000 + m_lengthTracks));
        pTrack->setDuration(seconds);
        return pTrack;
    }

    PlaylistTableModel* queue() const {
        return m_pProcessor->getQueueModel();
    }
    QList<TrackId> queueIds() {
        return collection()->getPlaylistDAO().getTrackIds(m_playlistId);
    }
    double crossfader() const {
        return m_master.crossfader.get();
    }

    // Deck 1 plays a track that is not queued; Auto DJ is enabled and the
    // head of the queue is asked for on deck 2.
    void enableWithDeck1Playing(const TrackPointer& pPlaying) {
        deck(0).loaded(pPlaying, true);
        ASSERT_EQ(AutoDJProcessor::ADJ_OK, m_pProcessor->toggleAutoDJ(true));
        ASSERT_EQ(AutoDJProcessor::ADJ_IDLE, m_pProcessor->getState());
        ASSERT_FALSE(m_pProcessor->loads.empty());
        ASSERT_EQ("[Channel2]", m_pProcessor->loads.back().group);
    }

    const int m_playlistId;
    FakeMaster m_master;
    std::vector<std::unique_ptr<FakeDeck>> m_decks;
    FakePlayerManager m_players;
    std::unique_ptr<RecordingAutoDJProcessor> m_pProcessor;
    int m_lengthTracks = 0;
};

// Auto DJ plays across two decks: with fewer it refuses before it touches
// a deck, the crossfader or the queue.
TEST_F(AutoDJProcessorUnitTest, FewerThanTwoDecksAreRefusedUntouched) {
    for (const int decks : {0, 1}) {
        SCOPED_TRACE(decks);
        m_pProcessor.reset();
        m_players.decks.clear();
        m_decks.clear();
        makeProcessor(decks);
        const TrackPointer pTrack = addTrack(QStringLiteral("queued%1").arg(decks));
        ASSERT_TRUE(queue()->appendTrack(pTrack->getId()));
        const int rows = queueIds().size();
        m_master.crossfader.set(0.3);

        EXPECT_EQ(AutoDJProcessor::ADJ_TOO_FEW_DECKS, m_pProcessor->toggleAutoDJ(true));
        EXPECT_EQ(AutoDJProcessor::ADJ_OFF, m_pProcessor->getState());
        EXPECT_FALSE(m_pProcessor->nextTrackLoaded());
        EXPECT_TRUE(m_pProcessor->loads.empty());
        // The unchanged state is announced, as for the other refusals.
        EXPECT_EQ(std::vector<AutoDJProcessor::AutoDJState>{AutoDJProcessor::ADJ_OFF},
                m_pProcessor->states);
        EXPECT_DOUBLE_EQ(0.3, crossfader());
        EXPECT_EQ(rows, queueIds().size());
        EXPECT_EQ(0.0, ControlObject::get(kEnabled));
        if (decks == 1) {
            EXPECT_EQ(0.0, deck(0).play.get());
            EXPECT_EQ(0.0, deck(0).playposition.get());
        }
        // Through the control as through the call.
        ControlObject::set(kEnabled, 1.0);
        EXPECT_EQ(AutoDJProcessor::ADJ_OFF, m_pProcessor->getState());
        EXPECT_TRUE(m_pProcessor->loads.empty());
        EXPECT_EQ(0.0, ControlObject::get(kEnabled));
        EXPECT_EQ(AutoDJProcessor::ADJ_NOT_ENABLED, m_pProcessor->skipNext());
    }
}

// The transition's length is the set time, at most half of either track;
// the fade starts at the outgoing deck's threshold and moves the crossfader
// linearly to the other side, never back.
TEST_F(AutoDJProcessorUnitTest, TransitionTimes) {
    struct Case {
        const char* name;
        int transition;
        double outgoing;
        double incoming;
        double length; // seconds of the fade; below 0 a pause
        bool reverse;
    };
    const Case cases[] = {
            {"short incoming track", 10, 30.0, 4.0, 2.0, false},
            {"set time", 10, 30.0, 60.0, 10.0, false},
            {"set time, crossfader reversed", 10, 30.0, 60.0, 10.0, true},
            {"longer than both tracks", 100, 30.0, 20.0, 10.0, false},
            {"pause", -3, 30.0, 20.0, -3.0, false},
    };
    makeProcessor(2);
    const TrackPointer pQueued = addTrack(QStringLiteral("queued"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_pProcessor->toggleAutoDJ(false);
        deck(1).failed(deck(1).loadedTrack);
        deck(0).playposition.set(0.0);
        deck(1).playposition.set(0.0);
        m_master.crossfaderReverse.set(c.reverse ? 1.0 : 0.0);
        ASSERT_TRUE(queue()->appendTrack(pQueued->getId()));
        ASSERT_TRUE(queue()->appendTrack(pQueued->getId()));
        m_pProcessor->setTransitionTime(c.transition);
        EXPECT_EQ(QString::number(c.transition),
                config()->getValueString(ConfigKey("[Auto DJ]", "Transition")));

        enableWithDeck1Playing(trackOfLength(c.outgoing));
        deck(1).loaded(trackOfLength(c.incoming), false);
        // Reads the crossfader as the processor does, reverse undone.
        const auto position = [&] { return c.reverse ? -crossfader() : crossfader(); };
        EXPECT_DOUBLE_EQ(-1.0, position());

        const double fade = c.length / c.outgoing;
        const double threshold = c.length > 0 ? 1.0 - fade : 1.0;
        deck(0).playposition.set(threshold - 1e-6);
        EXPECT_EQ(AutoDJProcessor::ADJ_IDLE, m_pProcessor->getState());
        EXPECT_EQ(0.0, deck(1).play.get());

        deck(0).playposition.set(threshold);
        EXPECT_EQ(AutoDJProcessor::ADJ_P1FADING, m_pProcessor->getState());
        EXPECT_EQ(1.0, deck(1).play.get());
        if (c.length < 0) {
            // The outgoing deck stops at its end and the incoming one starts
            // before its beginning by the pause; the crossfader waits.
            EXPECT_DOUBLE_EQ(c.length / c.incoming, deck(1).playposition.get());
            EXPECT_EQ(0.0, deck(0).play.get());
            EXPECT_DOUBLE_EQ(-1.0, position());
        } else {
            double previous = position();
            for (int step = 1; step < 10; ++step) {
                deck(0).playposition.set(threshold + fade * step / 10);
                EXPECT_NEAR(-1.0 + 2.0 * step / 10, position(), 1e-9) << step;
                EXPECT_GE(position(), previous) << step;
                previous = position();
                // The incoming deck's reports do not end the fade early.
                deck(1).playposition.set(0.01 * step);
                EXPECT_EQ(AutoDJProcessor::ADJ_P1FADING, m_pProcessor->getState());
            }
            EXPECT_EQ(1.0, deck(0).play.get());
            deck(0).playposition.set(std::min(threshold + fade, 1.0));
            EXPECT_EQ(0.0, deck(0).play.get());
        }
        const std::size_t loads = m_pProcessor->loads.size();
        deck(1).playposition.set(0.2);
        EXPECT_EQ(AutoDJProcessor::ADJ_IDLE, m_pProcessor->getState());
        EXPECT_DOUBLE_EQ(1.0, position());
        ASSERT_EQ(loads + 1, m_pProcessor->loads.size());
        EXPECT_EQ("[Channel1]", m_pProcessor->loads.back().group);
        EXPECT_FALSE(m_pProcessor->loads.back().play);
        collection()->getPlaylistDAO().removeTracksFromPlaylist(m_playlistId, 0);
    }
}

TEST_F(AutoDJProcessorUnitTest, SkipNextControl) {
    makeProcessor(2);
    const TrackPointer pA = addTrack(QStringLiteral("a"));
    const TrackPointer pB = addTrack(QStringLiteral("b"));
    const TrackPointer pC = addTrack(QStringLiteral("c"));
    const TrackPointer pD = addTrack(QStringLiteral("d"));
    for (const TrackPointer& pTrack : {pA, pB, pC}) {
        ASSERT_TRUE(queue()->appendTrack(pTrack->getId()));
    }
    enableWithDeck1Playing(trackOfLength(30.0));
    ASSERT_EQ(pA, m_pProcessor->loads.back().pTrack);
    deck(1).loaded(pA, false);

    // Deck 2 waits with the head: it is dropped and the next one loaded.
    press(kSkipNext);
    EXPECT_EQ((QList<TrackId>{pB->getId(), pC->getId()}), queueIds());
    EXPECT_EQ(pB, m_pProcessor->loads.back().pTrack);
    EXPECT_EQ("[Channel2]", m_pProcessor->loads.back().group);
    deck(1).loaded(pB, false);

    // Both decks play and one of them holds the head: the entry after it
    // goes.
    const std::size_t loads = m_pProcessor->loads.size();
    deck(1).play.set(1.0);
    press(kSkipNext);
    EXPECT_EQ((QList<TrackId>{pB->getId()}), queueIds());

    // Both decks play other tracks: the head itself goes.
    ASSERT_TRUE(queue()->appendTrack(pC->getId()));
    ASSERT_TRUE(queue()->appendTrack(pD->getId()));
    deck(1).loaded(trackOfLength(30.0), true);
    press(kSkipNext);
    EXPECT_EQ((QList<TrackId>{pC->getId(), pD->getId()}), queueIds());
    EXPECT_EQ(loads, m_pProcessor->loads.size());
}

// Fade now starts the transition at the next report, from where the
// crossfader stands, and switches repeat off, which otherwise holds the
// deck past its threshold.
TEST_F(AutoDJProcessorUnitTest, FadeNowControl) {
    makeProcessor(2);
    const TrackPointer pA = addTrack(QStringLiteral("a"), 4.0);
    ASSERT_TRUE(queue()->appendTrack(pA->getId()));
    ASSERT_TRUE(queue()->appendTrack(pA->getId()));
    enableWithDeck1Playing(trackOfLength(30.0));
    deck(1).loaded(pA, false);
    // 10 s against a 4-s track: 2 s, 1/15 of the outgoing track.
    deck(0).repeat.set(1.0);
    deck(0).playposition.set(0.95);
    EXPECT_EQ(AutoDJProcessor::ADJ_IDLE, m_pProcessor->getState());
    EXPECT_EQ(0.0, deck(1).play.get());

    deck(0).playposition.set(0.2);
    m_master.crossfader.set(-0.5);
    press(kFadeNow);
    EXPECT_EQ(0.0, deck(0).repeat.get());
    EXPECT_EQ(AutoDJProcessor::ADJ_IDLE, m_pProcessor->getState());

    deck(0).playposition.set(0.2 + 1e-9);
    EXPECT_EQ(AutoDJProcessor::ADJ_P1FADING, m_pProcessor->getState());
    EXPECT_EQ(1.0, deck(1).play.get());
    // A quarter of the fade was behind the crossfader already.
    EXPECT_NEAR(-0.5, crossfader(), 1e-6);
    deck(0).playposition.set(0.2 + 0.5 / 15);
    EXPECT_NEAR(0.5, crossfader(), 1e-9);

    // Outside the idle state it does nothing.
    press(kFadeNow);
    EXPECT_EQ(AutoDJProcessor::ADJ_P1FADING, m_pProcessor->getState());
    EXPECT_NEAR(0.5, crossfader(), 1e-9);
}

// Shuffling keeps the head, which a deck may be loading, in place.
TEST_F(AutoDJProcessorUnitTest, ShuffleControlKeepsTheHead) {
    makeProcessor(2);
    QList<TrackId> ids;
    for (int i = 0; i < 8; ++i) {
        const TrackPointer pTrack = addTrack(QStringLiteral("t%1").arg(i), 0.3);
        ASSERT_TRUE(pTrack);
        ids.append(pTrack->getId());
        ASSERT_TRUE(queue()->appendTrack(pTrack->getId()));
    }
    enableWithDeck1Playing(trackOfLength(30.0));
    bool reordered = false;
    for (int attempt = 0; attempt < 5 && !reordered; ++attempt) {
        press(kShuffle);
        const QList<TrackId> shuffled = queueIds();
        ASSERT_EQ(ids.size(), shuffled.size());
        EXPECT_EQ(ids.first(), shuffled.first());
        EXPECT_EQ(QSet<TrackId>(ids.begin(), ids.end()),
                QSet<TrackId>(shuffled.begin(), shuffled.end()));
        reordered = shuffled != ids;
    }
    EXPECT_TRUE(reordered);
}

// Queued tracks whose files are gone leave the queue on the way to the
// first one that exists.
TEST_F(AutoDJProcessorUnitTest, MissingFilesAreDropped) {
    makeProcessor(2);
    const TrackPointer pGone1 = addTrack(QStringLiteral("gone1"));
    const TrackPointer pGone2 = addTrack(QStringLiteral("gone2"));
    const TrackPointer pHere = addTrack(QStringLiteral("here"));
    for (const TrackPointer& pTrack : {pGone1, pGone2, pHere}) {
        ASSERT_TRUE(queue()->appendTrack(pTrack->getId()));
    }
    ASSERT_TRUE(QFile::remove(pGone1->getLocation()));
    ASSERT_TRUE(QFile::remove(pGone2->getLocation()));

    enableWithDeck1Playing(trackOfLength(30.0));
    EXPECT_EQ(pHere, m_pProcessor->loads.back().pTrack);
    EXPECT_EQ((QList<TrackId>{pHere->getId()}), queueIds());
}

// Switched on through its control while it must refuse, Auto DJ leaves the
// control off again.
TEST_F(AutoDJProcessorUnitTest, RefusedEnableControlReadsOff) {
    makeProcessor(4);
    const TrackPointer pA = addTrack(QStringLiteral("a"));
    ASSERT_TRUE(queue()->appendTrack(pA->getId()));
    struct Case {
        const char* name;
        std::vector<int> playing;
    };
    for (const Case& c : {Case{"both decks play", {0, 1}}, Case{"deck 3 plays", {2}}}) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 4; ++i) {
            deck(i).play.set(0.0);
        }
        for (const int i : c.playing) {
            deck(i).play.set(1.0);
        }
        ControlObject::set(kEnabled, 1.0);
        EXPECT_EQ(AutoDJProcessor::ADJ_OFF, m_pProcessor->getState());
        EXPECT_EQ(0.0, ControlObject::get(kEnabled));
        EXPECT_TRUE(m_pProcessor->loads.empty());
    }
    // Through the control it switches on and off.
    deck(2).play.set(0.0);
    ControlObject::set(kEnabled, 1.0);
    EXPECT_EQ(AutoDJProcessor::ADJ_ENABLE_P1LOADED, m_pProcessor->getState());
    EXPECT_EQ(1.0, ControlObject::get(kEnabled));
    ControlObject::set(kEnabled, 0.0);
    EXPECT_EQ(AutoDJProcessor::ADJ_OFF, m_pProcessor->getState());
}

// With "Requeue" set, a track taken off the head goes to the end again.
TEST_F(AutoDJProcessorUnitTest, RequeueAppendsTheTakenTrack) {
    config()->set(ConfigKey("[Auto DJ]", "Requeue"), ConfigValue("1"));
    makeProcessor(2);
    const TrackPointer pA = addTrack(QStringLiteral("a"));
    const TrackPointer pB = addTrack(QStringLiteral("b"));
    ASSERT_TRUE(queue()->appendTrack(pA->getId()));
    ASSERT_TRUE(queue()->appendTrack(pB->getId()));
    enableWithDeck1Playing(trackOfLength(30.0));
    deck(1).loaded(pA, false);
    deck(0).playposition.set(1.0);
    ASSERT_EQ(AutoDJProcessor::ADJ_P1FADING, m_pProcessor->getState());
    EXPECT_EQ((QList<TrackId>{pB->getId(), pA->getId()}), queueIds());
}

// What the user chooses on the Auto DJ page counts from its apply on, and
// a cancelled choice never: the random fill and the re-queueing follow
// the page's apply.
TEST_F(AutoDJProcessorUnitTest, ThePreferencePageDecidesOnApplyNotOnCancel) {
    makeProcessor(2);
    const TrackPointer pA = addTrack(QStringLiteral("a"));
    const TrackPointer pB = addTrack(QStringLiteral("b"));
    ASSERT_TRUE(queue()->appendTrack(pA->getId()));
    ASSERT_TRUE(queue()->appendTrack(pB->getId()));
    QSignalSpy randomRequests(m_pProcessor.get(), &AutoDJProcessor::randomTrackRequested);
    DlgPrefAutoDJ page(nullptr, config());
    const auto chooseRequeueAndRandomTracks = [&page] {
        page.ComboBoxAutoDjRequeue->setCurrentIndex(0);
        page.ComboBoxAutoDjRandomQueue->setCurrentIndex(1);
        page.autoDjRandomQueueMinimumSpinBox->setValue(6);
    };

    // Chosen and cancelled: no random tracks.
    chooseRequeueAndRandomTracks();
    page.slotCancel();
    EXPECT_EQ(0, page.ComboBoxAutoDjRandomQueue->currentIndex());
    deck(0).loaded(trackOfLength(30.0), true);
    ASSERT_EQ(AutoDJProcessor::ADJ_OK, m_pProcessor->toggleAutoDJ(true));
    EXPECT_EQ(0, randomRequests.count());
    m_pProcessor->toggleAutoDJ(false);

    // Applied: the queue of two asks for four more.
    chooseRequeueAndRandomTracks();
    page.slotApply();
    ASSERT_EQ(AutoDJProcessor::ADJ_OK, m_pProcessor->toggleAutoDJ(true));
    ASSERT_EQ(1, randomRequests.count());
    EXPECT_EQ(4, randomRequests.first().at(0).toInt());
    m_pProcessor->toggleAutoDJ(false);

    // Re-queueing chosen on the page: cancelled, the taken track is gone
    // from the queue; applied, it comes back at its end.
    page.ComboBoxAutoDjRequeue->setCurrentIndex(1);
    page.slotCancel();
    page.ComboBoxAutoDjRequeue->setCurrentIndex(1);
    page.slotApply();
    m_pProcessor->loads.clear();
    enableWithDeck1Playing(trackOfLength(30.0));
    EXPECT_EQ(pA, m_pProcessor->loads.back().pTrack);
    deck(1).loaded(pA, false);
    deck(0).playposition.set(1.0);
    ASSERT_EQ(AutoDJProcessor::ADJ_P1FADING, m_pProcessor->getState());
    EXPECT_EQ((QList<TrackId>{pB->getId(), pA->getId()}), queueIds());
}

// A queue that runs dry switches Auto DJ off and ejects the deck that asked.
TEST_F(AutoDJProcessorUnitTest, EmptyQueueSwitchesOffAndEjects) {
    makeProcessor(2);
    const TrackPointer pA = addTrack(QStringLiteral("a"));
    ASSERT_TRUE(queue()->appendTrack(pA->getId()));
    enableWithDeck1Playing(trackOfLength(30.0));
    EXPECT_EQ(1.0, ControlObject::get(kEnabled));
    deck(1).loaded(pA, false);
    deck(0).playposition.set(1.0);
    ASSERT_EQ(AutoDJProcessor::ADJ_P1FADING, m_pProcessor->getState());
    EXPECT_TRUE(queueIds().isEmpty());

    deck(1).playposition.set(0.1);
    EXPECT_EQ(AutoDJProcessor::ADJ_OFF, m_pProcessor->getState());
    EXPECT_EQ(0.0, ControlObject::get(kEnabled));
    ASSERT_FALSE(m_pProcessor->loads.empty());
    EXPECT_EQ(nullptr, m_pProcessor->loads.back().pTrack);
    EXPECT_EQ("[Channel1]", m_pProcessor->loads.back().group);
    EXPECT_EQ(AutoDJProcessor::ADJ_OFF, m_pProcessor->states.back());
    EXPECT_DOUBLE_EQ(0.0, crossfader());
}

} // namespace
