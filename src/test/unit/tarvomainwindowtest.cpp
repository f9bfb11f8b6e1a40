/*
 * Drives the main window from outside and checks what a user or a connected object would notice.
 * Most tests build the window with makeWindow(), call a slot or emit a menu bar signal, then look
 * at the window, its child dialogs, the settings or the message boxes and file requests that
 * m_dialogs recorded. Settings and the selected skin go in before the window is built, because the
 * tests check what it makes of them. Dialogs closed here are deleted by a posted event, so a test
 * sends the DeferredDelete events itself before it counts children again.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QMetaMethod>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

#include "control/controlobject.h"
#include "controllers/keyboard/keyboardeventfilter.h"
#include "dialog/dlgabout.h"
#include "dialog/dlgdevelopertools.h"
#include "dialog/helpwelcome.h"
#include "dialog/rateus.h"
#include "library/coverartcache.h"
#include "library/library.h"
#include "library/sidebarmodel.h"
#include "preferences/dialog/dlgpreferencepage.h"
#include "preferences/dialog/dlgpreferences.h"
#include "test/unit/eventwait.h"
#include "test/unit/tarvomainwindowfixture.h"
#include "track/track.h"
#include "util/projectlinks.h"
#include "util/screensaverhelper.h"
#include "util/versioninfo.h"
#include "waveform/waveform.h"
#include "widget/wmainmenubar.h"

namespace {

class TarvoMainWindowTest : public TarvoMainWindowFixture {};

// Reads the static meta object alone, so it needs neither the fixture nor a window.
TEST(TarvoMainWindowMetaTest, SignalsAndSlotsInTheirOrder) {
    const QMetaObject& meta = TarvoMainWindow::staticMetaObject;
    EXPECT_STREQ("TarvoMainWindow", meta.className());
    EXPECT_EQ(&QMainWindow::staticMetaObject, meta.superClass());
    // Signatures are in Qt's normalized form, without parameter names. The meta object lists
    // signals before slots and keeps the order of declaration in both groups, so adding, moving or
    // retyping one in the class means changing this list too.
    const char* const expected[] = {"newSkinLoaded()", "developerToolsDlgClosed(int)",
            "closeDeveloperToolsDlgChecked(int)", "fullScreenChanged(bool)",
            "rebootTarvoView()", "slotFileLoadSongPlayer(int)", "slotOptionsKeyboard(bool)",
            "slotOptionsPreferences()", "slotHelpAbout()", "slotViewFullScreen(bool)",
            "slotDeveloperTools(bool)", "slotDeveloperToolsClosed()",
            "slotUpdateWindowTitle(TrackPointer)", "slotChangedPlayingDeck(int)",
            "slotNoMicrophoneInputConfigured()", "slotNoDeckPassthroughInputConfigured()",
            "slotNoVinylControlInputConfigured()", "onTimeOut()"};
    // methodCount() includes the inherited methods and methodOffset() is the number of those, so
    // the difference is what the class itself declares: 18 here. A default argument on a signal or
    // slot would add a further entry for the shorter signature. The assertion ends the test before
    // the loop could ask for a method that does not exist.
    ASSERT_EQ(static_cast<int>(std::size(expected)), meta.methodCount() - meta.methodOffset());
    for (int i = 0; i < static_cast<int>(std::size(expected)); ++i) {
        const QMetaMethod method = meta.method(meta.methodOffset() + i);
        EXPECT_EQ(QByteArray(expected[i]), method.methodSignature()) << i;
        // The first four names are the signals, the other fourteen the slots. Another signal moves
        // this limit.
        EXPECT_EQ(i < 4 ? QMetaMethod::Signal : QMetaMethod::Slot, method.methodType()) << i;
    }
}

// The area left after panels and docks. Only its size is given, so the positions expected below
// count from a desktop corner at (0, 0).
QSize availableDesktop() {
    return QGuiApplication::primaryScreen()->availableGeometry().size();
}

// In each case the window starts with the 400x300 skin, is moved, and reloads into another skin.
// The new position must come from the old position and the difference of the two sizes.
TEST_F(TarvoMainWindowTest, ReloadCentresTheNewViewOnTheOld) {
    useOwnSkins({{QStringLiteral("Wide"), QSize(400, 300)},
            {QStringLiteral("Small"), QSize(200, 100)},
            {QStringLiteral("Tall"), QSize(300, 250)},
            {QStringLiteral("Huge"), QSize(3000, 2000)}});
    const QSize desktop = availableDesktop();
    // The 400x300 view placed at (100, 80) reaches to 500 and 380, so a desktop of this size holds
    // it and the first case is not shifted by the desktop's edges.
    ASSERT_GE(desktop.width(), 500);
    ASSERT_GE(desktop.height(), 400);
    // The skin to reload into, the window's position before the reload, and the position it must
    // have after it.
    struct Case {
        const char* skin;
        QPoint from;
        QPoint expected;
    };
    // Traced on a 1920x1080 desktop, the first Tall case starts at (1670, 930). Centring gives
    // (1720, 955), but a 300x250 view would then end at 2020 and 1205, so it is pulled back to
    // (1620, 830). For Huge, centring gives 100 - 1300 = -1200 and 80 - 850 = -770, which is held
    // at 0 on both axes.
    const Case cases[] = {
            // (400 - 200) / 2 and (300 - 100) / 2 from where the window was.
            {"Small", QPoint(100, 80), QPoint(200, 180)},
            // Kept on the desktop: the right and bottom edges at most at
            // the desktop's.
            {"Tall", QPoint(desktop.width() - 250, desktop.height() - 150),
                    QPoint(desktop.width() - 300, desktop.height() - 250)},
            // Larger than the desktop: its top left corner.
            {"Huge", QPoint(100, 80), QPoint(0, 0)},
            // Rounded towards zero: (400 - 300) / 2 = 50, (300 - 250) / 2 = 25.
            {"Tall", QPoint(10, 10), QPoint(60, 35)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skin);
        // Selected anew in each round, since the round before left its own target skin selected.
        selectSkin(QStringLiteral("Wide"));
        TarvoMainWindow* pWindow = makeWindow();
        ASSERT_NE(nullptr, pWindow->skinView());
        ASSERT_EQ(QSize(400, 300), pWindow->skinView()->size());
        // The move has to come before the reload, which takes the place of the old view as its
        // starting point.
        pWindow->move(c.from);
        selectSkin(QLatin1String(c.skin));
        // Created after the window is built, so the first load is not in the count and the reload
        // alone must give exactly one signal.
        QSignalSpy loaded(pWindow, &TarvoMainWindow::newSkinLoaded);
        pWindow->rebootTarvoView();
        EXPECT_EQ(1, loaded.count());
        EXPECT_EQ(c.expected, pWindow->pos());
        m_pWindow.reset();
    }
    // A skin that fails to load puts up a box, so an empty list after the four rounds means that
    // no load failed.
    EXPECT_TRUE(m_dialogs.m_boxes.isEmpty());
}

// Loads a good skin, then breaks its file on disk and reloads, to see what state a failed reload
// leaves behind.
TEST_F(TarvoMainWindowTest, FirstViewIsNotMovedAndAFailedSkinSaysSo) {
    useOwnSkins({{QStringLiteral("Small"), QSize(200, 100)}});
    selectSkin(QStringLiteral("Small"));
    TarvoMainWindow* pWindow = makeWindow();
    ASSERT_NE(nullptr, pWindow->skinView());
    EXPECT_EQ(pWindow->skinView(), pWindow->centralWidget());
    // The old view goes with the reload.
    QPointer<QWidget> pOld(pWindow->skinView());

    // Overwrites the skin file the window was just built from. Neither element is closed, so the
    // parser must report an error.
    QFile broken(m_resources.filePath(QStringLiteral("skins/Small/skin.xml")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("<skin><unclosed>");
    // Closing flushes the buffered text to disk. Without it the reload could read an empty file
    // instead of the broken one.
    broken.close();
    QSignalSpy loaded(pWindow, &TarvoMainWindow::newSkinLoaded);
    pWindow->rebootTarvoView();
    // A QPointer turns null when its object is destroyed. No events are processed here between the
    // reload and this check, so the old view must be gone by the time rebootTarvoView() returns,
    // even though nothing replaced it.
    EXPECT_TRUE(pOld.isNull());
    EXPECT_EQ(0, loaded.count());
    // After a failed reload there is no view at all. Code that uses skinView() after a reload has
    // to expect null, and newSkinLoaded is not sent in that case.
    EXPECT_EQ(nullptr, pWindow->skinView());
    ASSERT_EQ(1, m_dialogs.m_boxes.size());
    const RecordingShellDialogs::Box& box = m_dialogs.m_boxes.first();
    EXPECT_EQ(QMessageBox::Critical, box.icon);
    EXPECT_EQ(QStringLiteral("Error in skin file"), box.title);
    // With the file and what is wrong with it.
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("The selected skin cannot be loaded.\n\n") +
            m_resources.filePath(QStringLiteral("skins/Small/skin.xml")) +
            QStringLiteral(": XML not well formed:")))
            << box.text.toStdString();
    EXPECT_EQ(QMessageBox::StandardButtons(QMessageBox::Ok), box.buttons);
}

TEST_F(TarvoMainWindowTest, FullScreenIsAnnouncedOnceAndAcrossAReload) {
    useOwnSkins({{QStringLiteral("Small"), QSize(200, 100)}});
    selectSkin(QStringLiteral("Small"));
    TarvoMainWindow* pWindow = makeWindow();
    pWindow->show();
    QSignalSpy changes(pWindow, &TarvoMainWindow::fullScreenChanged);
    // Turns the recorded emissions into their bool arguments in the order they were sent, so that
    // a test can compare number, values and order at once.
    auto announced = [&changes] {
        std::vector<bool> values;
        for (const QList<QVariant>& arguments : changes) {
            values.push_back(arguments.at(0).toBool());
        }
        return values;
    };

    pWindow->slotViewFullScreen(true);
    // Asking for the state the window is already in must not send the signal again.
    pWindow->slotViewFullScreen(true);
    EXPECT_TRUE(pWindow->isFullScreen());
    EXPECT_EQ(std::vector<bool>{true}, announced());

    changes.clear();
    pWindow->rebootTarvoView();
    EXPECT_TRUE(pWindow->isFullScreen());
    // A reload leaves full screen and enters it again, and listeners hear of both steps. The extra
    // parentheses keep the comma inside the braces from splitting the macro's arguments; the lists
    // with one value do without.
    EXPECT_EQ((std::vector<bool>{false, true}), announced());

    changes.clear();
    pWindow->slotViewFullScreen(false);
    pWindow->slotViewFullScreen(false);
    EXPECT_FALSE(pWindow->isFullScreen());
    EXPECT_EQ(std::vector<bool>{false}, announced());
}

TEST_F(TarvoMainWindowTest, TitleNamesThePlayingTrack) {
    TarvoMainWindow* pWindow = makeWindow();
    const QString application = VersionInfo::applicationTitle();
    EXPECT_EQ(application, pWindow->windowTitle());

    struct Case {
        const char* artist;
        const char* title;
        const char* info;  // null: the application title alone
    };
    // Artist and title are joined by a comma, a missing artist leaves no stray separator, and a
    // track with neither is treated like no track. The first case gives "Nadia Orr, Low Tide | "
    // followed by the application title.
    for (const Case c : {Case{"Nadia Orr", "Low Tide", "Nadia Orr, Low Tide"},
                 Case{"", "Low Tide", "Low Tide"}, Case{"", "", nullptr}}) {
        SCOPED_TRACE(c.title);
        const TrackPointer pTrack =
                Track::createUncached(QFileInfo(QStringLiteral("src/test/sine-30.wav")));
        pTrack->setArtist(QLatin1String(c.artist));
        pTrack->setTitle(QLatin1String(c.title));
        pWindow->slotUpdateWindowTitle(pTrack);
        EXPECT_EQ(c.info ? QStringLiteral("%1 | %2").arg(QLatin1String(c.info), application)
                         : application,
                pWindow->windowTitle());
    }
    // A null track is a valid argument and stands for nothing playing.
    pWindow->slotUpdateWindowTitle(TrackPointer());
    EXPECT_EQ(application, pWindow->windowTitle());
}

// The hook in the next test captures nothing, so it reaches the test's local vector through this
// pointer. It is set before the hook goes in and cleared after the previous hook is back, so the
// hook does not find it null.
std::vector<unsigned int>* s_pScreenSaverStates = nullptr;

TEST_F(TarvoMainWindowTest, DisplayKeptAwakeOnlyInModeTwo) {
    std::vector<unsigned int> states;
    s_pScreenSaverStates = &states;
    const tarvo::ScreenSaverHelper::SystemHook previous =
            tarvo::ScreenSaverHelper::setSystemHook([](unsigned int state) {
                s_pScreenSaverStates->push_back(state);
            });
    for (const int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        states.clear();
        // Stored before the window is built, and a new window is made for each mode.
        config()->setValue(
                ConfigKey(QStringLiteral("[Config]"), QStringLiteral("InhibitScreensaver")), mode);
        TarvoMainWindow* pWindow = makeWindow();
        pWindow->slotChangedPlayingDeck(1);
        // In mode 2 both deck 1 and deck 0 keep the display awake, and -1 releases it. A test for
        // a deck number above 0 would wrongly release it at 0.
        EXPECT_EQ(mode == 2, tarvo::ScreenSaverHelper::isInhibited());
        pWindow->slotChangedPlayingDeck(0);
        EXPECT_EQ(mode == 2, tarvo::ScreenSaverHelper::isInhibited());
        pWindow->slotChangedPlayingDeck(-1);
        EXPECT_FALSE(tarvo::ScreenSaverHelper::isInhibited());
        // The system hook must have been called in mode 2 and must stay untouched in modes 0 and
        // 1, not merely end up released.
        EXPECT_EQ(mode == 2, !states.empty());
        m_pWindow.reset();
        EXPECT_FALSE(tarvo::ScreenSaverHelper::isInhibited());
    }
    // The hook is global to the process, so the previous one goes back before the vector it writes
    // to leaves scope.
    tarvo::ScreenSaverHelper::setSystemHook(previous);
    s_pScreenSaverStates = nullptr;
}

TEST_F(TarvoMainWindowTest, MissingInputWarningsLeadToTheSoundPage) {
    using Slot = void (TarvoMainWindow::*)();
    struct Case {
        Slot slot;
        const char* what;
    };
    const Case cases[] = {
            {&TarvoMainWindow::slotNoMicrophoneInputConfigured, "microphone"},
            {&TarvoMainWindow::slotNoDeckPassthroughInputConfigured, "passthrough control"},
            {&TarvoMainWindow::slotNoVinylControlInputConfigured, "vinyl control"},
    };
    // One window serves the six rounds, so each round first hides the preferences and clears the
    // recorded boxes. Otherwise a page opened by an earlier Ok would still be visible in a later
    // Cancel round.
    TarvoMainWindow* pWindow = makeWindow();
    for (const Case& c : cases) {
        for (const QMessageBox::StandardButton answer : {QMessageBox::Cancel, QMessageBox::Ok}) {
            SCOPED_TRACE(testing::Message() << c.what << " " << answer);
            pWindow->preferences()->hide();
            m_dialogs.m_boxes.clear();
            // The answer has to be in place before the slot runs, because the slot shows its box
            // and acts on the answer before it returns.
            m_dialogs.m_answer = answer;
            (pWindow->*c.slot)();
            ASSERT_EQ(1, m_dialogs.m_boxes.size());
            const RecordingShellDialogs::Box& box = m_dialogs.m_boxes.first();
            EXPECT_EQ(QMessageBox::Warning, box.icon);
            EXPECT_EQ(VersionInfo::applicationName(), box.title);
            EXPECT_EQ(QStringLiteral("There is no input device selected for this %1.\n"
                                     "Please select an input device in the sound hardware "
                                     "preferences first.")
                              .arg(QLatin1String(c.what)),
                    box.text);
            EXPECT_EQ(QMessageBox::Ok | QMessageBox::Cancel, box.buttons);
            EXPECT_EQ(QMessageBox::Cancel, box.defaultButton);
            // Ok alone opens the preferences. Cancel, which is also the default button, leaves
            // them hidden.
            EXPECT_EQ(answer == QMessageBox::Ok, pWindow->preferences()->isVisible());
            if (answer == QMessageBox::Ok) {
                DlgPreferencePage* pPage = pWindow->preferences()->currentPage();
                ASSERT_NE(nullptr, pPage);
                // Comparing the class name through the meta object does without the page's header.
                EXPECT_STREQ("DlgPrefSound", pPage->metaObject()->className());
            }
        }
    }
}

TEST_F(TarvoMainWindowTest, LoadToDeckAsksForAFileAndLoadsIt) {
    TarvoMainWindow* pWindow = makeWindow();
    const QString location = QFileInfo(QStringLiteral("src/test/sine-30.wav")).absoluteFilePath();
    // A folder that differs from the one the test track lies in, so that a write-back of the
    // chosen file's folder would show up further down.
    config()->set(ConfigKey(QStringLiteral("[Playlist]"), QStringLiteral("Directory")),
            ConfigValue(QStringLiteral("/music/sets")));

    // Nothing chosen: nothing loaded.
    pWindow->slotFileLoadSongPlayer(2);
    ASSERT_EQ(1, m_dialogs.m_fileRequests.size());
    // A copy rather than a reference, since a later request is added to the same list and could
    // move its elements.
    const RecordingShellDialogs::FileRequest request = m_dialogs.m_fileRequests.first();
    EXPECT_EQ(QStringLiteral("Load track to Deck 2"), request.caption);
    EXPECT_EQ(QStringLiteral("/music/sets"), request.directory);
    EXPECT_TRUE(request.filter.startsWith(QStringLiteral("Audio (*.")));
    EXPECT_TRUE(request.filter.endsWith(QLatin1Char(')')));
    // Splitting at blanks and parentheses turns "Audio (*.wav *.flac)" into "Audio", "*.wav",
    // "*.flac" and empty strings. A pattern must therefore match a whole entry, not just a part of
    // a longer one.
    for (const char* pattern : {"*.wav", "*.flac", "*.mp3", "*.ogg"}) {
        EXPECT_TRUE(request.filter.split(QRegularExpression(QStringLiteral("[ ()]")))
                            .contains(QLatin1String(pattern)))
                << pattern;
    }
    EXPECT_FALSE(pWindow->playerManager()->getPlayer(QStringLiteral("[Channel2]"))
                         ->getLoadedTrack());

    // The deck menu's entry leads to the same request.
    m_dialogs.m_file = location;
    emit pWindow->mainMenuBar()->loadTrackToDeck(2);
    ASSERT_EQ(2, m_dialogs.m_fileRequests.size());
    EXPECT_TRUE(waitForTrack(QStringLiteral("[Channel2]"), location));
    EXPECT_FALSE(pWindow->playerManager()->getPlayer(QStringLiteral("[Channel1]"))
                         ->getLoadedTrack());
    // A stopped deck asks no question, and the folder is not written back.
    EXPECT_TRUE(m_dialogs.m_boxes.isEmpty());
    EXPECT_EQ(QStringLiteral("/music/sets"),
            config()->getValueString(
                    ConfigKey(QStringLiteral("[Playlist]"), QStringLiteral("Directory"))));

    // A playing deck asks first; anything but Yes keeps its track.
    const ConfigKey play(QStringLiteral("[Channel2]"), QStringLiteral("play"));
    // The deck's state as the engine confirms it.
    ControlObject::getControl(play)->setAndConfirm(1.0);
    // The question depends on the deck playing, so the test stops here if the control did not take
    // the value.
    ASSERT_GT(ControlObject::get(play), 0.0);
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        m_dialogs.m_boxes.clear();
        m_dialogs.m_fileRequests.clear();
        m_dialogs.m_answer = answer;
        // With no file chosen, the Yes round can count the request without replacing the deck's
        // track.
        m_dialogs.m_file = QString();
        pWindow->slotFileLoadSongPlayer(2);
        ASSERT_EQ(1, m_dialogs.m_boxes.size());
        const RecordingShellDialogs::Box& box = m_dialogs.m_boxes.first();
        EXPECT_EQ(QMessageBox::Warning, box.icon);
        EXPECT_EQ(VersionInfo::applicationName(), box.title);
        EXPECT_EQ(QStringLiteral("Deck 2 is currently playing a track.\n"
                                 "Are you sure you want to load a new track?"),
                box.text);
        EXPECT_EQ(QMessageBox::Yes | QMessageBox::No, box.buttons);
        EXPECT_EQ(QMessageBox::No, box.defaultButton);
        // No ends the slot before the file dialog; Yes goes on to it, which gives one request.
        EXPECT_EQ(answer == QMessageBox::Yes ? 1 : 0, m_dialogs.m_fileRequests.size());
    }
}

// What the skin's library and deck widgets rely on: the cover cache for
// the window's life, an analysis of every loaded track and the recording
// pane's sidebar entry.
TEST_F(TarvoMainWindowTest, CoverCacheAnalysisAndRecordingPaneComeWithTheWindow) {
    // Another test in the same process may have left a cover cache behind, so the state after the
    // window is compared with the state before it rather than with null.
    const bool cacheBefore = CoverArtCache::instanceIfCreated() != nullptr;
    TarvoMainWindow* pWindow = makeWindow();
    EXPECT_NE(nullptr, CoverArtCache::instanceIfCreated());

    QStringList entries;
    SidebarModel* pSidebar = pWindow->library()->sidebarModel();
    for (int row = 0; row < pSidebar->rowCount(); ++row) {
        entries.append(pSidebar->data(pSidebar->index(row, 0)).toString());
    }
    EXPECT_TRUE(entries.contains(QStringLiteral("Recordings"))) << entries.join(',').toStdString();

    const QString location = QFileInfo(QStringLiteral("src/test/sine-30.wav")).absoluteFilePath();
    pWindow->playerManager()->slotLoadToDeck(location, 1);
    // Loading finishes some time after slotLoadToDeck() returns, so the track can be read from the
    // deck only after this wait.
    ASSERT_TRUE(waitForTrack(QStringLiteral("[Channel1]"), location));
    {
        // The track goes back to the window's cache before the window goes.
        const TrackPointer pTrack = pWindow->playerManager()
                                            ->getPlayer(QStringLiteral("[Channel1]"))
                                            ->getLoadedTrack();
        // Nothing starts the analysis explicitly: loading the track must be enough. A progress of
        // 1000 counts as finished, and the waveform must then be filled to its whole data size.
        ASSERT_TRUE(waitForEvents([&] { return pTrack->getAnalyzerProgress() == 1000; }, 60000));
        const ConstWaveformPointer pWaveform = pTrack->getWaveform();
        ASSERT_TRUE(pWaveform);
        EXPECT_EQ(pWaveform->getDataSize(), pWaveform->getCompletion());
        EXPECT_TRUE(pTrack->getWaveformSummary());
    }

    m_pWindow.reset();
    EXPECT_EQ(cacheBefore, CoverArtCache::instanceIfCreated() != nullptr);
}

TEST_F(TarvoMainWindowTest, AtMostOneDeveloperToolsWindow) {
    TarvoMainWindow* pWindow = makeWindow();
    pWindow->slotDeveloperTools(true);
    DlgDeveloperTools* pTools = pWindow->developerTools();
    ASSERT_NE(nullptr, pTools);
    EXPECT_TRUE(pTools->isVisible());
    // A second request must keep the existing window instead of making another one, hence the same
    // pointer and a child count of one.
    pWindow->slotDeveloperTools(true);
    EXPECT_EQ(pTools, pWindow->developerTools());
    EXPECT_EQ(1, pWindow->findChildren<DlgDeveloperTools*>().size());
    EXPECT_TRUE(pTools->isVisible());

    // Closing through the window's signal deletes it; the window forgets it.
    QSignalSpy closed(pWindow, &TarvoMainWindow::closeDeveloperToolsDlgChecked);
    pWindow->slotDeveloperTools(false);
    EXPECT_EQ(1, closed.count());
    // The dialog is hidden at once but deleted later, so pTools may still be used here. After the
    // next line it must not be.
    EXPECT_FALSE(pTools->isVisible());
    // No event loop runs in this test, so the pending deletion is carried out by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(nullptr, pWindow->developerTools());
    EXPECT_TRUE(pWindow->findChildren<DlgDeveloperTools*>().isEmpty());

    // After the old window is forgotten, a new one can be opened.
    pWindow->slotDeveloperTools(true);
    EXPECT_NE(nullptr, pWindow->developerTools());
    EXPECT_EQ(1, pWindow->findChildren<DlgDeveloperTools*>().size());
}

TEST_F(TarvoMainWindowTest, AboutDialogsDoNotPileUp) {
    TarvoMainWindow* pWindow = makeWindow();
    // Within a round the second call must not add a dialog. The second round shows that closing
    // one does not keep the next from opening.
    for (int round = 0; round < 2; ++round) {
        pWindow->slotHelpAbout();
        pWindow->slotHelpAbout();
        const QList<DlgAbout*> dialogs = pWindow->findChildren<DlgAbout*>();
        ASSERT_EQ(1, dialogs.size());
        EXPECT_TRUE(dialogs.first()->isVisible());
        dialogs.first()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(pWindow->findChildren<DlgAbout*>().isEmpty());
    }
}

TEST_F(TarvoMainWindowTest, PopupTimerShowsTheDuePopup) {
    TarvoMainWindow* pWindow = makeWindow();
    // The window starts it; the fixture stopped it.
    EXPECT_TRUE(pWindow->popupTimer()->isSingleShot());
    pWindow->popupTimer()->start();
    // Called directly instead of waiting for the timer. The timer was started just before, so
    // finding it inactive shows that onTimeOut() stops it.
    pWindow->onTimeOut();
    EXPECT_FALSE(pWindow->popupTimer()->isActive());
    // First launch: the rate popup in its first-launch form, which opens
    // the tutorial through the window's desktop.
    QList<RateUS*> rates = pWindow->findChildren<RateUS*>();
    ASSERT_EQ(1, rates.size());
    EXPECT_EQ(RateUS::kFirstLaunch, rates.first()->mode());
    EXPECT_TRUE(rates.first()->isVisible());
    EXPECT_EQ(QStringList{QString::fromLatin1(tarvo::links::kTutorialPage)}, m_dialogs.m_urls);
    // Closed and deleted so that the normal rate popup further down is the only one of its type to
    // be found.
    rates.first()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(pWindow->findChildren<RateUS*>().isEmpty());

    // Successive calls go through a fixed sequence: the first-launch rate popup, the welcome
    // popup, then the rate popup in its normal form.
    pWindow->onTimeOut();
    ASSERT_EQ(1, pWindow->findChildren<HelpWelcome*>().size());
    pWindow->onTimeOut();
    rates = pWindow->findChildren<RateUS*>();
    ASSERT_EQ(1, rates.size());
    EXPECT_EQ(RateUS::kNormal, rates.first()->mode());

    // Nothing due: nothing shown.
    {
        // The inner block matters: the QSettings destructor writes the value to the file before
        // onTimeOut() is called.
        QSettings settings(popupIni(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Popup/LastPopupType"), 7);
    }
    // Popups from the steps above have not been closed, so the number of dialogs is compared with
    // the number before the call, not with zero.
    const int children = pWindow->findChildren<QDialog*>().size();
    pWindow->onTimeOut();
    EXPECT_EQ(children, pWindow->findChildren<QDialog*>().size());
}

// The start-up popups take the skin's scale factor: their size, the
// places of their buttons and their fonts.
TEST_F(TarvoMainWindowTest, PopupsTakeTheScaleFactor) {
    // Both settings are stored before the window is built, so the popup is made with a factor of
    // 0.75.
    config()->set(ConfigKey(QStringLiteral("[Config]"), QStringLiteral("ScaleFactorAuto")),
            ConfigValue(0));
    config()->set(ConfigKey(QStringLiteral("[Config]"), QStringLiteral("ScaleFactor")),
            ConfigValue(QStringLiteral("0.75")));
    TarvoMainWindow* pWindow = makeWindow();
    pWindow->onTimeOut();
    const QList<RateUS*> rates = pWindow->findChildren<RateUS*>();
    ASSERT_EQ(1, rates.size());
    const RateUS* pScaled = rates.first();
    // The reference to measure against. It has no parent, so it is not among the window's
    // children, and it stays at full size: 800 * 0.75 = 600 and 448 * 0.75 = 336.
    const RateUS unscaled(nullptr, RateUS::kFirstLaunch);
    EXPECT_EQ(QSize(800, 448), unscaled.size());
    EXPECT_EQ(QSize(600, 336), pScaled->size());
    const QList<QPushButton*> buttons = unscaled.findChildren<QPushButton*>();
    const QList<QPushButton*> scaledButtons = pScaled->findChildren<QPushButton*>();
    ASSERT_FALSE(buttons.isEmpty());
    ASSERT_EQ(buttons.size(), scaledButtons.size());
    // Buttons are paired by index, which works because both popups are in the same mode and create
    // their children in the same order.
    for (int i = 0; i < buttons.size(); ++i) {
        const QRect rect = buttons[i]->geometry();
        const QRect scaledRect = scaledButtons[i]->geometry();
        // Geometry is in whole pixels, so half a pixel is allowed for rounding. A width of 101
        // scales to 75.75: 76 passes, 75 does not. Font sizes are fractional and are compared
        // without that margin.
        EXPECT_NEAR(rect.x() * 0.75, scaledRect.x(), 0.5);
        EXPECT_NEAR(rect.width() * 0.75, scaledRect.width(), 0.5);
        EXPECT_NEAR(rect.height() * 0.75, scaledRect.height(), 0.5);
        EXPECT_DOUBLE_EQ(buttons[i]->font().pointSizeF() * 0.75,
                scaledButtons[i]->font().pointSizeF());
        // Every button stays within the popup.
        EXPECT_TRUE(QRect(QPoint(0, 0), pScaled->size()).contains(scaledRect));
    }
}

TEST_F(TarvoMainWindowTest, KeyboardShortcutsSwitch) {
    TarvoMainWindow* pWindow = makeWindow();
    const ConfigKey enabled(QStringLiteral("[Keyboard]"), QStringLiteral("Enabled"));
    KeyboardEventFilter* pFilter = pWindow->keyboardEventFilter();
    // The pointers are compared, not the contents: switching off must put another configuration in
    // place, and switching on must bring back this very object.
    ConfigObject<ConfigValueKeyboard>* pConfigured = pFilter->getKeyboardConfig();
    pWindow->slotOptionsKeyboard(false);
    // The default of -1 tells a stored 0 from an entry that was not written.
    EXPECT_EQ(0, config()->getValue<int>(enabled, -1));
    ConfigObject<ConfigValueKeyboard>* pEmpty = pFilter->getKeyboardConfig();
    EXPECT_NE(pConfigured, pEmpty);
    pWindow->slotOptionsKeyboard(true);
    EXPECT_EQ(1, config()->getValue<int>(enabled, -1));
    EXPECT_EQ(pConfigured, pFilter->getKeyboardConfig());
}

TEST_F(TarvoMainWindowTest, PreferencesAreShownAndRaised) {
    TarvoMainWindow* pWindow = makeWindow();
    pWindow->show();
    EXPECT_FALSE(pWindow->preferences()->isVisible());
    // Goes through the menu bar's signal, so the connection to the window is tested as well.
    emit pWindow->mainMenuBar()->showPreferences();
    EXPECT_TRUE(pWindow->preferences()->isVisible());
    EXPECT_EQ(pWindow, pWindow->preferences()->parentWidget());
}

// The project skin over the window's real managers; the second run and
// those after it are timed, the least disturbed one counts.
TEST_F(TarvoMainWindowTest, ProjectSkinReloadsWithinASecond) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "timings under a sanitizer say nothing about the program";
#endif
    TarvoMainWindow* pWindow = makeWindow();
    ASSERT_NE(nullptr, pWindow->skinView());
    pWindow->resize(1280, 800);
    pWindow->show();
    // Works off the events of the first show, so that they are not counted in the first timed
    // reload.
    QCoreApplication::processEvents();
    qint64 best = -1;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        pWindow->rebootTarvoView();
        // Kept inside the timed part, so that layout and painting posted by the reload count
        // towards its time.
        QCoreApplication::processEvents();
        const qint64 elapsed = timer.elapsed();
        // -1 means no run yet. With 900, 700 and 750 ms the result is 700, so one slow run does
        // not fail the test.
        best = best < 0 ? elapsed : std::min(best, elapsed);
        // A failed reload leaves no view and could be very quick, so it must not pass as a good
        // time.
        ASSERT_NE(nullptr, pWindow->skinView());
    }
    std::printf("project skin reload: %lld ms\n", static_cast<long long>(best));
    EXPECT_LE(best, 1000);
}

} // namespace
