/*
 * Runs the Auto DJ sidebar feature, its processor, queue and pane against a real library in a test
 * folder, with fake decks in place of players. Tests drive it from three sides: calls on the
 * feature, reports from the fake decks, and clicks on the pane's widgets. Results are read back
 * from the playlist store, the crate store, the controls or the widgets. The fixture builds the
 * feature up front, while the pane exists once a test calls bindPane. Further down, a second
 * fixture goes through the library hub to check that the sidebar entry is added once and that its
 * load requests are passed on.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTimer>
#include <memory>

#include "control/controlobject.h"
#include "library/autodj/autodjfeature.h"
#include "library/autodj/autodjprocessor.h"
#include "library/autodj/dlgautodj.h"
#include "library/dao/playlistdao.h"
#include "library/dao/trackdao.h"
#include "library/playlisttablemodel.h"
#include "library/sidebarmodel.h"
#include "library/treeitem.h"
#include "test/librarytest.h"
#include "test/unit/autodjtesthelpers.h"
#include "test/unit/libraryhubfixture.h"
#include "test/unit/messagecapture.h"
#include "test/unit/screenshot.h"
#include "track/track.h"
#include "util/duration.h"
#include "widget/wlibrary.h"
#include "widget/wtracktableview.h"

using namespace autodjtest;

namespace {

// These are stored settings, read through config(). Setting both to 1 and 3 asks for random tracks
// until the queue holds three.
const ConfigKey kEnableRandomQueue("[Auto DJ]", "EnableRandomQueue");
const ConfigKey kRandomQueueMinimum("[Auto DJ]", "RandomQueueMinimumAllowed");

// The feature over an in-memory library, on two fake decks.
class AutoDJFeatureTest : public LibraryTest {
  protected:
    // The deck list is filled before the feature is created, so whatever the feature asks of the
    // players during construction already finds all three decks.
    AutoDJFeatureTest()
            : m_deck1("[Channel1]"),
              m_deck2("[Channel2]"),
              m_deck3("[Channel3]") {
        m_players.decks = {&m_deck1, &m_deck2, &m_deck3};
        m_pFeature = std::make_unique<AutoDJFeature>(nullptr, config(), &m_players, collection());
    }

    // The pane's widget goes before the feature, the same order in which the members would be
    // destroyed anyway. Resetting an empty pointer does nothing, so a test may drop the feature
    // early.
    ~AutoDJFeatureTest() override {
        m_pLibraryWidget.reset();
        m_pFeature.reset();
    }

    // The name becomes the file name, so it must differ between the tracks of one test. A failed
    // step is reported but does not stop the test, because ASSERT macros cannot be used in a
    // function that returns a value; the caller may then get a null pointer.
    TrackPointer addTrack(const QString& name, double seconds = 0.5) {
        const QString path = testDataDir().absoluteFilePath(name + QStringLiteral(".wav"));
        EXPECT_TRUE(writeToneWav(path, seconds, 440.0));
        const TrackPointer pTrack =
                collection()->getTrackDAO().addSingleTrack(QFileInfo(path), false);
        EXPECT_TRUE(pTrack) << qPrintable(name);
        return pTrack;
    }

    CrateId addCrate(const QString& name) {
        Crate crate;
        crate.setName(name);
        CrateId crateId;
        EXPECT_TRUE(collection()->insertCrate(crate, &crateId));
        return crateId;
    }

    // The labels under "Crates", in row order.
    QStringList sourceCrateLabels() const {
        QStringList labels;
        // The first child of the root is the "Crates" item, the same one the tests address as
        // index(0, 0). If it is absent, the loop is skipped and the list stays empty.
        const TreeItem* pCrates =
                static_cast<TreeItemModel*>(m_pFeature->getChildModel())->getRootItem()->child(0);
        for (int row = 0; pCrates && row < pCrates->childCount(); ++row) {
            labels.append(pCrates->child(row)->getLabel());
        }
        return labels;
    }

    // Opens the child's menu and picks the action with the text, in the
    // menu or one of its submenus.
    void chooseFromChildMenu(const QModelIndex& index, const QString& text) {
        // The timer is local, so it can tick only while onRightClickChild below runs an event loop
        // for its menu. It has to be started before that call, since nothing after the call runs
        // until the menu has closed.
        QTimer answerer;
        QObject::connect(&answerer, &QTimer::timeout, [text] {
            auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!pMenu) {
                // The menu is not up yet; the next tick, 10 ms later, tries again.
                return;
            }
            QList<QAction*> actions = pMenu->actions();
            // The list grows during the walk, as the actions of each submenu are appended, so the
            // loop uses an index and reads the size again each time. An entry that opens a submenu
            // is never triggered itself, even if its text matches.
            for (int i = 0; i < actions.size(); ++i) {
                if (actions.at(i)->menu()) {
                    actions.append(actions.at(i)->menu()->actions());
                } else if (actions.at(i)->text() == text) {
                    actions.at(i)->trigger();
                }
            }
            // Triggering an action from code does not close the popup, so it is closed here. This
            // also ends the wait when no text matched; the caller's next check then shows that
            // nothing was chosen.
            pMenu->close();
        });
        answerer.start(10);
        m_pFeature->onRightClickChild(QPoint(10, 10), index);
    }

    // Reads the stored playlist and not the table model, so the tests compare what was saved, in
    // queue order.
    QList<TrackId> queueIds() {
        return collection()->getPlaylistDAO().getTrackIds(m_pFeature->autoDJPlaylistId());
    }

    // Needs a live feature, and replaces any widget bound before. The fixed size gives the
    // screenshot its dimensions. Callers check the result for null before using it.
    DlgAutoDJ* bindPane() {
        m_pLibraryWidget = std::make_unique<WLibrary>(nullptr);
        m_pFeature->bindLibraryWidget(m_pLibraryWidget.get(), nullptr);
        m_pLibraryWidget->resize(900, 300);
        return m_pFeature->autoDJView();
    }

    FakeMaster m_master;
    FakeDeck m_deck1;
    FakeDeck m_deck2;
    FakeDeck m_deck3;
    FakePlayerManager m_players;
    // Declared after the decks and the player manager, because it is handed a pointer to the
    // manager, which points to the decks. Members are destroyed in reverse order, so the feature
    // goes before what it points to.
    std::unique_ptr<AutoDJFeature> m_pFeature;
    std::unique_ptr<WLibrary> m_pLibraryWidget;
};

TEST_F(AutoDJFeatureTest, SourceCratesFollowTheStore) {
    const CrateId rock = addCrate("Rock");
    const CrateId jazz = addCrate("Jazz");
    const CrateId folk = addCrate("Folk");
    EXPECT_TRUE(sourceCrateLabels().isEmpty());

    // Chosen from the menu of the item under which the sources appear.
    const QModelIndex cratesIndex = m_pFeature->getChildModel()->index(0, 0);
    EXPECT_EQ("Crates", cratesIndex.data().toString());
    chooseFromChildMenu(cratesIndex, "Rock");
    EXPECT_EQ((QStringList{"Rock"}), sourceCrateLabels());
    m_pFeature->slotAddCrateToAutoDj(jazz.value());
    m_pFeature->slotAddCrateToAutoDj(folk.value());
    // This order is not alphabetical, so the names cannot be what sorts the children.
    EXPECT_EQ((QStringList{"Rock", "Jazz", "Folk"}), sourceCrateLabels());

    // A rename changes the child in place.
    Crate crate;
    // The stored crate is read first so that the update carries its id and its mark as a source,
    // and changes the name alone.
    ASSERT_TRUE(collection()->crates().readCrateById(jazz, &crate));
    crate.setName("Cool Jazz");
    ASSERT_TRUE(collection()->updateCrate(crate));
    EXPECT_EQ((QStringList{"Rock", "Cool Jazz", "Folk"}), sourceCrateLabels());
    EXPECT_EQ("Cool Jazz", m_pFeature->sourceCrates().at(1).getName());

    // Taken off the sources through the child's menu, then deleted.
    const QModelIndex rockIndex = m_pFeature->getChildModel()->index(0, 0, cratesIndex);
    chooseFromChildMenu(rockIndex, "Remove Crate as Track Source");
    EXPECT_EQ((QStringList{"Cool Jazz", "Folk"}), sourceCrateLabels());
    // The menu action must reach the store too: the crate still exists there but is no longer
    // marked as a source.
    ASSERT_TRUE(collection()->crates().readCrateById(rock, &crate));
    EXPECT_FALSE(crate.isAutoDjSource());

    // Jazz is still a source when it is deleted, so its child has to vanish without a removal from
    // the sources first.
    ASSERT_TRUE(collection()->deleteCrate(jazz));
    EXPECT_EQ((QStringList{"Folk"}), sourceCrateLabels());
    ASSERT_EQ(1, m_pFeature->sourceCrates().size());
    EXPECT_EQ(folk, m_pFeature->sourceCrates().at(0).getId());
}

// Asked for a minimum queue length, the processor has the feature add the
// missing tracks, each a library track not queued yet.
TEST_F(AutoDJFeatureTest, RandomRefillFromTheLibrary) {
    QSet<TrackId> library;
    for (int i = 0; i < 5; ++i) {
        library.insert(addTrack(QStringLiteral("t%1").arg(i))->getId());
    }
    // The settings are written after the fixture has built the feature, so they must take effect
    // when Auto DJ is switched on. With an empty queue and a minimum of 3, three tracks are
    // missing, and the library's five leave two to spare.
    config()->setValue(kEnableRandomQueue, 1);
    config()->setValue(kRandomQueueMinimum, 3);

    EXPECT_EQ(AutoDJProcessor::ADJ_OK, m_pFeature->processor()->toggleAutoDJ(true));
    const QList<TrackId> queued = queueIds();
    ASSERT_EQ(3, queued.size());
    const QSet<TrackId> distinct(queued.begin(), queued.end());
    // A track queued twice would shrink the set below three.
    EXPECT_EQ(3, distinct.size());
    EXPECT_TRUE(library.contains(distinct));
}

TEST_F(AutoDJFeatureTest, RandomTracksComeFromSourceCrates) {
    const TrackPointer pIn1 = addTrack("in1");
    const TrackPointer pIn2 = addTrack("in2");
    addTrack("out1");
    addTrack("out2");
    const CrateId crateId = addCrate("Source");
    ASSERT_TRUE(collection()->addCrateTracks(crateId, {pIn1->getId(), pIn2->getId()}));
    m_pFeature->slotAddCrateToAutoDj(crateId.value());

    // The crate holds exactly two tracks, so a request for two must return both, and either "out"
    // track would show up as a difference. The comparison uses sets because the picking order is
    // random.
    m_pFeature->slotRandomQueue(2);
    const QList<TrackId> queued = queueIds();
    ASSERT_EQ(2, queued.size());
    EXPECT_EQ((QSet<TrackId>{pIn1->getId(), pIn2->getId()}),
            QSet<TrackId>(queued.begin(), queued.end()));
    // Zero and negative counts must leave the queue at its two tracks.
    m_pFeature->slotRandomQueue(0);
    m_pFeature->slotRandomQueue(-1);
    EXPECT_EQ(2, queueIds().size());
}

// A library whose only track has lost its file: six tries, then the
// request gives up.
TEST_F(AutoDJFeatureTest, SixFailedAttemptsGiveUp) {
    const TrackPointer pTrack = addTrack("gone");
    // The file is deleted after the track was added, so the library still offers the track and
    // each pick fails on the missing file instead.
    ASSERT_TRUE(QFile::remove(pTrack->getLocation()));
    MessageCapture capture;
    m_pFeature->slotAddRandomTrack();
    EXPECT_EQ(6, capture.count("Track does not exist:"));
    EXPECT_EQ(1, capture.count("Could not load random track."));
    EXPECT_TRUE(queueIds().isEmpty());

    // Nothing at all to pick.
    collection()->purgeTracks({pTrack->getId()});
    // A fresh capture starts its counts at zero, apart from the six messages above. With no track
    // left to pick, the request gives up without reaching the file check.
    MessageCapture empty;
    m_pFeature->slotAddRandomTrack();
    EXPECT_EQ(0, empty.count("Track does not exist:"));
    EXPECT_EQ(1, empty.count("Could not load random track."));
}

// The owner of the processor tells the playlist store whether the waiting
// deck holds the head, so that sending to the top keeps that head first.
TEST_F(AutoDJFeatureTest, SendToTopKeepsALoadedHead) {
    const TrackPointer pHead = addTrack("head");
    const TrackPointer pNew = addTrack("new");
    const TrackPointer pOther = addTrack("other");
    PlaylistDAO& playlists = collection()->getPlaylistDAO();
    playlists.appendTrackToPlaylist(pHead->getId(), m_pFeature->autoDJPlaylistId());
    AutoDJProcessor* pProcessor = m_pFeature->processor();
    EXPECT_FALSE(pProcessor->nextTrackLoaded());

    // Deck 1 plays a track that is not queued, which makes deck 2 the waiting deck. While deck 2
    // holds the head, "new" goes in behind it, giving head, new.
    m_deck1.loaded(pOther, true);
    ASSERT_EQ(AutoDJProcessor::ADJ_OK, pProcessor->toggleAutoDJ(true));
    m_deck2.loaded(pHead, false);
    EXPECT_TRUE(pProcessor->nextTrackLoaded());
    playlists.sendToAutoDJ({pNew->getId()}, PlaylistDAO::TOP);
    EXPECT_EQ((QList<TrackId>{pHead->getId(), pNew->getId()}), queueIds());

    // Deck 2 now holds a track that is not the head, so nothing protects the first place and
    // "other" goes in front: other, head, new.
    m_deck2.loaded(pOther, false);
    EXPECT_FALSE(pProcessor->nextTrackLoaded());
    playlists.sendToAutoDJ({pOther->getId()}, PlaylistDAO::TOP);
    EXPECT_EQ((QList<TrackId>{pOther->getId(), pHead->getId(), pNew->getId()}), queueIds());
}

TEST_F(AutoDJFeatureTest, PaneRefusesWhileBothDecksPlay) {
    DlgAutoDJ* pPane = bindPane();
    ASSERT_NE(nullptr, pPane);
    const TrackPointer pTrack = addTrack("queued");
    collection()->getPlaylistDAO().appendTrackToPlaylist(
            pTrack->getId(), m_pFeature->autoDJPlaylistId());
    // Neither the centre nor an end, so a refused switch-on that moved the crossfader would be
    // noticed.
    m_master.crossfader.set(0.25);
    struct Case {
        std::vector<FakeDeck*> playing;
        const char* box;
    };
    const Case cases[] = {
            {{&m_deck1, &m_deck2}, "Auto DJ: One deck must be stopped to enable Auto DJ mode."},
            {{&m_deck3}, "Auto DJ: Decks 3 and 4 must be stopped to enable Auto DJ mode."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        // Play states carry over from the previous case. Without this reset, decks 1 and 2 would
        // still play in the second case, which is meant to have deck 3 alone.
        for (FakeDeck* pDeck : {&m_deck1, &m_deck2, &m_deck3}) {
            pDeck->play.set(0.0);
        }
        for (FakeDeck* pDeck : c.playing) {
            pDeck->play.set(1.0);
        }
        // Must exist before the click, because the message box opens during it. A new one per case
        // keeps m_boxes to that case's box.
        DialogAnswerer answerer;
        pPane->toggleButton()->click();
        EXPECT_EQ(QStringList{c.box}, answerer.m_boxes);
        // The click itself checks the button, so a refusal has to uncheck it again.
        EXPECT_FALSE(pPane->toggleButton()->isChecked());
        EXPECT_EQ("Enable Auto DJ", pPane->toggleButton()->text());
        EXPECT_EQ(AutoDJProcessor::ADJ_OFF, m_pFeature->processor()->getState());
        EXPECT_DOUBLE_EQ(0.25, m_master.crossfader.get());
        EXPECT_FALSE(pPane->fadeButton()->isEnabled());
        EXPECT_FALSE(pPane->skipButton()->isEnabled());
    }

    // With deck 1 alone playing it switches on.
    m_deck3.play.set(0.0);
    m_deck1.play.set(1.0);
    DialogAnswerer answerer;
    pPane->toggleButton()->click();
    EXPECT_TRUE(answerer.m_boxes.isEmpty());
    EXPECT_TRUE(pPane->toggleButton()->isChecked());
    EXPECT_EQ("Disable Auto DJ", pPane->toggleButton()->text());
    EXPECT_EQ("Disable Auto DJ", pPane->toggleButton()->toolTip());
    EXPECT_TRUE(pPane->fadeButton()->isEnabled());
    EXPECT_TRUE(pPane->skipButton()->isEnabled());
    saveScreenshot(m_pLibraryWidget->grab().toImage(), "autodj-pane");

    pPane->toggleButton()->click();
    EXPECT_EQ(AutoDJProcessor::ADJ_OFF, m_pFeature->processor()->getState());
    EXPECT_FALSE(pPane->toggleButton()->isChecked());
}

TEST_F(AutoDJFeatureTest, PaneShowsTheSelectedLength) {
    DlgAutoDJ* pPane = bindPane();
    ASSERT_NE(nullptr, pPane);
    // make_pair turns the names into plain char pointers, so the pairs share one type, which the
    // braced list needs.
    for (const auto& track : {std::make_pair("one", 1.0), std::make_pair("two", 2.5),
                 std::make_pair("three", 0.5)}) {
        collection()->getPlaylistDAO().appendTrackToPlaylist(
                addTrack(track.first, track.second)->getId(), m_pFeature->autoDJPlaylistId());
    }
    pPane->activateView();
    ASSERT_EQ(3, m_pFeature->processor()->getQueueModel()->rowCount());
    EXPECT_FALSE(pPane->selectionLabel()->isEnabled());

    QItemSelectionModel* pSelection = pPane->tableView()->selectionModel();
    const QAbstractItemModel* pModel = pSelection->model();
    // Select without Clear adds to the selection, so the second call leaves both rows selected:
    // 1.0 + 2.5 = 3.5 seconds, 2 tracks. The unselected third track would make it 4.0 if it were
    // counted.
    pSelection->select(pModel->index(0, 0),
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    pSelection->select(pModel->index(1, 0),
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(tarvo::Duration::formatSeconds(3.5) + " (2)", pPane->selectionLabel()->text());
    EXPECT_TRUE(pPane->selectionLabel()->isEnabled());

    pSelection->clearSelection();
    EXPECT_TRUE(pPane->selectionLabel()->text().isEmpty());
    EXPECT_FALSE(pPane->selectionLabel()->isEnabled());
}

// The pane's transition time is the processor's, stored as the setting.
TEST_F(AutoDJFeatureTest, PaneSetsTheTransitionTime) {
    DlgAutoDJ* pPane = bindPane();
    ASSERT_NE(nullptr, pPane);
    EXPECT_EQ(10, pPane->transitionSpinBox()->value());
    // A negative time is a valid choice and must reach the processor with its sign; it is stored
    // as whole-number text.
    pPane->transitionSpinBox()->setValue(-3);
    EXPECT_EQ(-3.0, m_pFeature->processor()->getTransitionTime());
    EXPECT_EQ("-3", config()->getValueString(ConfigKey("[Auto DJ]", "Transition")));
}

} // namespace

namespace {

// The hub takes the entry from the players' owner and relays its loads.
class AutoDJHubTest : public LibraryHubFixture {
  protected:
    AutoDJHubTest()
            : m_deck1("[Channel1]"),
              m_deck2("[Channel2]") {
        m_players.decks = {&m_deck1, &m_deck2};
    }
    // m_pLibrary is inherited, so on its own it would be destroyed after this class's decks and
    // players, to which its Auto DJ entry was given a pointer. Resetting it here ends the entry
    // first.
    ~AutoDJHubTest() override {
        m_pLibrary.reset();
    }

    FakeMaster m_master;
    FakeDeck m_deck1;
    FakeDeck m_deck2;
    FakePlayerManager m_players;
};

TEST_F(AutoDJHubTest, TheEntryIsAddedOnceAndItsLoadsReachThePlayers) {
    SidebarModel* pSidebar = m_pLibrary->sidebarModel();
    const int rows = pSidebar->rowCount();
    // Without players there is no entry. The row count below, one more than at the start, confirms
    // that neither this call nor the repeated one added a row.
    EXPECT_EQ(nullptr, m_pLibrary->addAutoDJFeature(nullptr));
    AutoDJFeature* pFeature = m_pLibrary->addAutoDJFeature(&m_players);
    ASSERT_NE(nullptr, pFeature);
    EXPECT_EQ(pFeature, m_pLibrary->addAutoDJFeature(&m_players));
    ASSERT_EQ(rows + 1, pSidebar->rowCount());
    EXPECT_EQ("Auto DJ", pSidebar->data(pSidebar->index(rows, 0)).toString());

    const QString path = m_files.config()->getSettingsPath() + "/queued.wav";
    ASSERT_TRUE(writeToneWav(path, 0.5, 440.0));
    const TrackPointer pTrack =
            collection()->getTrackDAO().addSingleTrack(QFileInfo(path), false);
    ASSERT_TRUE(pTrack);
    collection()->getPlaylistDAO().appendTrackToPlaylist(
            pTrack->getId(), pFeature->autoDJPlaylistId());
    // The spy is connected before Auto DJ is switched on, as the load is requested during that
    // call. No deck is playing, so the queued track is asked for on deck 1 with the play flag set.
    QSignalSpy loads(m_pLibrary.get(), &Library::loadTrackToPlayer);
    ASSERT_EQ(AutoDJProcessor::ADJ_OK, pFeature->processor()->toggleAutoDJ(true));
    ASSERT_EQ(1, loads.count());
    EXPECT_EQ(pTrack, loads.at(0).at(0).value<TrackPointer>());
    EXPECT_EQ("[Channel1]", loads.at(0).at(1).toString());
    EXPECT_TRUE(loads.at(0).at(2).toBool());
}

} // namespace

namespace {

// The library pane may outlive the entry that owns the processor.
TEST_F(AutoDJFeatureTest, PaneOutlivesTheFeature) {
    DlgAutoDJ* pPane = bindPane();
    ASSERT_NE(nullptr, pPane);
    // Destroys the processor along with the feature, while m_pLibraryWidget keeps the pane. Every
    // call below must cope with the processor being gone.
    m_pFeature.reset();
    pPane->activateView();
    pPane->toggleButton()->click();
    EXPECT_FALSE(pPane->toggleButton()->isChecked());
    // A click on a disabled button does nothing, so the button is enabled first to make sure its
    // handler really runs.
    pPane->fadeButton()->setEnabled(true);
    pPane->fadeButton()->click();
    pPane->skipButton()->setEnabled(true);
    pPane->skipButton()->click();
    pPane->shuffleButton()->click();
    // Must differ from the current value, since a spin box signals only a change.
    pPane->transitionSpinBox()->setValue(5);
    pPane->updateSelectionInfo();
    EXPECT_FALSE(pPane->selectionLabel()->isEnabled());
}

} // namespace
