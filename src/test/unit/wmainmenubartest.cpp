/*
 * Tests the main menu bar in both directions: state reports come in and must update actions and
 * emit signals, while triggered actions must go out as requests, shell calls or control changes.
 * Actions are found by their visible text, so the strings here must match the menu texts,
 * ampersands included. Private slots are called by name through Qt's meta-object system. The last
 * fixture tests on its own the connection that ties a checkable action to a control, which the
 * menu's visibility entries depend on when skins come and go.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QSignalSpy>
#include <functional>
#include <vector>

#include "control/controlobject.h"
#include "test/tarvotest.h"
#include "util/cmdlineargs.h"
#include "util/experiment.h"
#include "widget/shellservices.h"
#include "widget/visibilitycontrolconnection.h"
#include "widget/wmainmenubar.h"

namespace {

// Records what the menu bar asks of the shell.
class RecordingShell : public ShellServices {
  public:
    QDialog* createAboutMeDialog(QWidget* pParent) override {
        // The parent owns the dialog. m_pDialog is just a view of it and dangles once the dialog
        // has been closed and deleted.
        m_pDialog = new QDialog(pParent);
        return m_pDialog;
    }
    void openPrivacyPolicy() override {
        ++m_privacyRequests;
    }
    quint8 showStoreReview(const QString& storeIdentifier) override {
        m_reviewRequests.append(storeIdentifier);
        return 1;
    }

    QDialog* m_pDialog = nullptr;
    int m_privacyRequests = 0;
    QStringList m_reviewRequests;
};

// Calls a slot by name (private ones too).
void invoke(QObject* pObject, const char* slot) {
    // ASSERT_TRUE returns from this helper alone: a slot that can't be found marks the test as
    // failed, but the calling test runs on.
    ASSERT_TRUE(QMetaObject::invokeMethod(pObject, slot));
}
void invoke(QObject* pObject, const char* slot, bool argument) {
    // Qt looks the slot up by its signature, so this overload fits slots taking a single bool and
    // the one above those callable without arguments.
    ASSERT_TRUE(QMetaObject::invokeMethod(pObject, slot, Q_ARG(bool, argument)));
}

// Builds a fresh menu bar for each test on the base class's settings, which exist by the time
// m_menuBar is constructed.
class WMainMenuBarTest : public TarvoTest {
  protected:
    WMainMenuBarTest()
            : m_menuBar(nullptr, config()) {
    }
    ~WMainMenuBarTest() override {
        // The experiment mode is static and outlasts the menu bar, so it is reset here, where it
        // also happens after a failed assertion.
        Experiment::disable();
    }

    // The menu bar's action with that text; fails the test when missing.
    QAction* action(const QString& text) {
        // findChildren searches the whole tree of children, so actions owned by submenus are
        // reached too. The first match wins.
        for (QAction* pAction : m_menuBar.findChildren<QAction*>()) {
            if (pAction->text() == text) {
                return pAction;
            }
        }
        ADD_FAILURE() << "no action " << text.toStdString();
        return nullptr;
    }
    QList<QAction*> numberedActions(const QString& format) {
        QList<QAction*> actions;
        // Menu texts count decks from 1 while the list counts from 0, so at(1) is the action for
        // deck 2. A missing action is added as null after its failure is reported, which keeps the
        // positions aligned.
        for (int deck = 1; deck <= WMainMenuBar::kMaximumDecks; ++deck) {
            actions.append(action(format.arg(deck)));
        }
        return actions;
    }
    QList<QAction*> loadActions() {
        return numberedActions(QStringLiteral("Load Track to Deck &%1"));
    }
    QList<QAction*> vinylActions() {
        return numberedActions(QStringLiteral("Enable Vinyl Control &%1"));
    }

    WMainMenuBar m_menuBar;
};

TEST_F(WMainMenuBarTest, StateReportsAreRelayedToTheInternalSignals) {
    struct Case {
        const char* name;
        // Taking the bar as the parameter lets slots without arguments be listed directly as
        // member pointers; the lambdas fix the bool for the others.
        std::function<void(WMainMenuBar&)> report;
        // The signals differ in their parameters, so the table keeps them as SIGNAL strings, which
        // QSignalSpy accepts in place of a typed pointer.
        const char* signal;
        QVariantList arguments;
    };
    const std::vector<Case> cases = {
            {"scan started", &WMainMenuBar::onLibraryScanStarted,
                    SIGNAL(internalLibraryScanActive(bool)), {true}},
            {"scan finished", &WMainMenuBar::onLibraryScanFinished,
                    SIGNAL(internalLibraryScanActive(bool)), {false}},
            {"recording", [](WMainMenuBar& bar) { bar.onRecordingStateChange(true); },
                    SIGNAL(internalRecordingStateChange(bool)), {true}},
            {"broadcasting", [](WMainMenuBar& bar) { bar.onBroadcastingStateChange(false); },
                    SIGNAL(internalBroadcastingStateChange(bool)), {false}},
            {"skin about to load", &WMainMenuBar::onNewSkinAboutToLoad,
                    SIGNAL(internalOnNewSkinAboutToLoad()), {}},
            {"skin loaded", &WMainMenuBar::onNewSkinLoaded,
                    SIGNAL(internalOnNewSkinLoaded()), {}},
            {"tools shown", &WMainMenuBar::onDeveloperToolsShown,
                    SIGNAL(internalDeveloperToolsStateChange(bool)), {true}},
            {"tools hidden", &WMainMenuBar::onDeveloperToolsHidden,
                    SIGNAL(internalDeveloperToolsStateChange(bool)), {false}},
            {"full screen", [](WMainMenuBar& bar) { bar.onFullScreenStateChange(true); },
                    SIGNAL(internalFullScreenStateChange(bool)), {true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new spy for each case counts just this report, although two cases may share one
        // signal, such as scan started and scan finished.
        QSignalSpy spy(&m_menuBar, c.signal);
        c.report(m_menuBar);
        // Stops here if the count is wrong, since at(0) below needs a recorded emission.
        ASSERT_EQ(1, spy.count());
        EXPECT_EQ(c.arguments, spy.at(0));
    }
}

TEST_F(WMainMenuBarTest, StateReportsSetTheActionsWithoutRequests) {
    // Reports describe what has already happened. If setting the check mark also sent a request,
    // the bar would ask for the very change it was just told about.
    QSignalSpy fullScreenRequests(&m_menuBar, &WMainMenuBar::toggleFullScreen);
    QSignalSpy recordingRequests(&m_menuBar, &WMainMenuBar::toggleRecording);
    m_menuBar.onFullScreenStateChange(true);
    m_menuBar.onRecordingStateChange(true);
    m_menuBar.onBroadcastingStateChange(true);
    EXPECT_TRUE(action(QStringLiteral("&Full Screen"))->isChecked());
    EXPECT_TRUE(action(QStringLiteral("&Record Mix"))->isChecked());
    EXPECT_TRUE(action(QStringLiteral("Enable Live &Broadcasting"))->isChecked());
    EXPECT_EQ(0, fullScreenRequests.count());
    EXPECT_EQ(0, recordingRequests.count());

    m_menuBar.onLibraryScanStarted();
    // Rescanning is blocked while a scan runs and must be possible again once the scan reports its
    // end.
    EXPECT_FALSE(action(QStringLiteral("&Rescan Library"))->isEnabled());
    m_menuBar.onLibraryScanFinished();
    EXPECT_TRUE(action(QStringLiteral("&Rescan Library"))->isEnabled());
}

TEST_F(WMainMenuBarTest, ActionsRequestWork) {
    QSignalSpy loads(&m_menuBar, &WMainMenuBar::loadTrackToDeck);
    QSignalSpy vinyl(&m_menuBar, &WMainMenuBar::toggleVinylControl);
    QSignalSpy recording(&m_menuBar, &WMainMenuBar::toggleRecording);
    QSignalSpy rescans(&m_menuBar, &WMainMenuBar::rescanLibrary);
    QSignalSpy quits(&m_menuBar, &WMainMenuBar::quit);
    loadActions().at(1)->trigger();
    vinylActions().at(3)->trigger();
    action(QStringLiteral("&Record Mix"))->trigger();
    action(QStringLiteral("&Rescan Library"))->trigger();
    action(QStringLiteral("&Exit"))->trigger();
    ASSERT_EQ(1, loads.count());
    // Loading passes the deck number counted from 1: the action at index 1 reads "&2" and sends 2.
    EXPECT_EQ(2, loads.at(0).at(0).toInt());
    ASSERT_EQ(1, vinyl.count());
    // Vinyl control passes the index counted from 0: the action at index 3 reads "&4" but sends 3.
    // The two signals must not be treated alike.
    EXPECT_EQ(3, vinyl.at(0).at(0).toInt());
    ASSERT_EQ(1, recording.count());
    // The entry starts out unchecked, so triggering it checks it and the request carries true.
    EXPECT_TRUE(recording.at(0).at(0).toBool());
    EXPECT_EQ(1, rescans.count());
    EXPECT_EQ(1, quits.count());
}

TEST_F(WMainMenuBarTest, NumberOfDecksShowsTheDecksActions) {
    // The counts go up and down, so actions hidden by one step have to reappear in a later one.
    // With 2 decks, indices 0 and 1 are visible; with 0, none is.
    for (int decks : {2, 0, 6, 4, 1}) {
        SCOPED_TRACE(decks);
        m_menuBar.onNumberOfDecksChanged(decks);
        const QList<QAction*> loads = loadActions();
        const QList<QAction*> vinyl = vinylActions();
        for (int i = 0; i < WMainMenuBar::kMaximumDecks; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(i < decks, loads.at(i)->isVisible());
            EXPECT_EQ(i < decks, vinyl.at(i)->isVisible());
        }
    }
}

TEST_F(WMainMenuBarTest, VinylControlReportChecksOnlyAnExistingDeck) {
    m_menuBar.onVinylControlDeckEnabledStateChange(1, true);
    // These lie before the first index, just past the last and far beyond it. They must be ignored
    // without checking another deck's action.
    for (int deck : {-1, WMainMenuBar::kMaximumDecks, 1000}) {
        m_menuBar.onVinylControlDeckEnabledStateChange(deck, true);
    }
    const QList<QAction*> vinyl = vinylActions();
    for (int i = 0; i < WMainMenuBar::kMaximumDecks; ++i) {
        // Reports use the index counted from 0, so deck 1 in the report is the action that reads
        // "&2".
        EXPECT_EQ(i == 1, vinyl.at(i)->isChecked());
    }
    m_menuBar.onVinylControlDeckEnabledStateChange(1, false);
    EXPECT_FALSE(vinyl.at(1)->isChecked());
}

TEST_F(WMainMenuBarTest, EitherStatisticsSwitchOffMeansOff) {
    // Switching one bucket on selects it, while switching either one off ends in OFF, whichever
    // was selected. So turning Base off here ends the Experiment mode, and turning Experiment off
    // at the end ends Base.
    invoke(&m_menuBar, "slotDeveloperStatsExperiment", true);
    EXPECT_EQ(Experiment::EXPERIMENT, Experiment::mode());
    invoke(&m_menuBar, "slotDeveloperStatsBase", false);
    EXPECT_EQ(Experiment::OFF, Experiment::mode());
    invoke(&m_menuBar, "slotDeveloperStatsBase", true);
    EXPECT_EQ(Experiment::BASE, Experiment::mode());
    invoke(&m_menuBar, "slotDeveloperStatsExperiment", false);
    EXPECT_EQ(Experiment::OFF, Experiment::mode());
}

TEST_F(WMainMenuBarTest, DebuggerSwitchIsStoredForTheNextSkin) {
    const ConfigKey key(QStringLiteral("[ScriptDebugger]"), QStringLiteral("Enabled"));
    // The slot stores the switch as text, "1" or "0", which is what the settings are compared
    // with.
    invoke(&m_menuBar, "slotDeveloperDebugger", true);
    EXPECT_QSTRING_EQ("1", config()->getValueString(key));
    invoke(&m_menuBar, "slotDeveloperDebugger", false);
    EXPECT_QSTRING_EQ("0", config()->getValueString(key));
}

TEST_F(WMainMenuBarTest, ShellEntriesGoToTheShell) {
    // Without a shell they do nothing.
    invoke(&m_menuBar, "showAboutMe");
    invoke(&m_menuBar, "showPrivacy");
    invoke(&m_menuBar, "showReview");
    // Without a shell there is nobody to create the dialog, so the bar must not have gained one.
    EXPECT_TRUE(m_menuBar.findChildren<QDialog*>().isEmpty());

    RecordingShell shell;
    m_menuBar.setShellServices(&shell);
    invoke(&m_menuBar, "showPrivacy");
    invoke(&m_menuBar, "showReview");
    EXPECT_EQ(1, shell.m_privacyRequests);
    EXPECT_EQ(QStringList{QStringLiteral("tarvo")}, shell.m_reviewRequests);

    invoke(&m_menuBar, "showAboutMe");
    ASSERT_NE(nullptr, shell.m_pDialog);
    // The menu bar passes itself as the parent, so the dialog is freed with the bar at the latest;
    // the attribute checked below frees it as soon as it is closed.
    EXPECT_EQ(&m_menuBar, shell.m_pDialog->parent());
    EXPECT_TRUE(shell.m_pDialog->isVisible());
    EXPECT_TRUE(shell.m_pDialog->testAttribute(Qt::WA_DeleteOnClose));
    // The bar belongs to the fixture and outlives the local shell, so the pointer is taken back
    // before the shell goes out of scope.
    m_menuBar.setShellServices(nullptr);
}

TEST_F(WMainMenuBarTest, VisibilityActionsFollowTheSkinsControls) {
    QAction* pSamplers = action(QStringLiteral("Show Samplers"));
    QAction* pMicrophone = action(QStringLiteral("Show Microphone Section"));
    // No skin has been loaded yet, so the entry has no control to act on and is disabled.
    EXPECT_FALSE(pSamplers->isEnabled());

    // The control has to exist before onNewSkinLoaded, which is the moment the entries look for
    // theirs. The entry then takes over the value 1.0 as checked.
    ControlObject samplers(ConfigKey(QStringLiteral("[Samplers]"), QStringLiteral("show_samplers")));
    samplers.set(1.0);
    m_menuBar.onNewSkinLoaded();
    EXPECT_TRUE(pSamplers->isEnabled());
    EXPECT_TRUE(pSamplers->isChecked());
    // No such control in this skin.
    EXPECT_FALSE(pMicrophone->isEnabled());

    // The link works both ways: triggering the checked entry writes 0 to the control, and setting
    // the control to 1 checks the entry again.
    pSamplers->trigger();
    EXPECT_EQ(0.0, samplers.get());
    samplers.set(1.0);
    EXPECT_TRUE(pSamplers->isChecked());

    m_menuBar.onNewSkinAboutToLoad();
    EXPECT_FALSE(pSamplers->isEnabled());
    // Once the old skin is going away the link is cut, so changing the check mark leaves the
    // control at 1.0.
    pSamplers->setChecked(false);
    EXPECT_EQ(1.0, samplers.get());
}

TEST_F(WMainMenuBarTest, DeveloperMenuOnlyInDeveloperMode) {
    // The fixture's bar was built without the developer option, so the developer entries must be
    // absent from it.
    for (QAction* pAction : m_menuBar.findChildren<QAction*>()) {
        EXPECT_NE(QStringLiteral("&Reload Skin"), pAction->text());
    }

    // Stored before the second bar is built, because its debugger entry is expected to start out
    // checked from this setting.
    config()->setValue(ConfigKey(QStringLiteral("[ScriptDebugger]"), QStringLiteral("Enabled")),
            QStringLiteral("1"));
    CommandLineArgs::instance().parse({QStringLiteral("tarvo"), QStringLiteral("--developer")});
    WMainMenuBar developerBar(nullptr, config());
    // The argument object is shared by the whole process and the bar has been built by now, so the
    // real arguments are parsed again before the first check that could end the test.
    CommandLineArgs::instance().parse(QCoreApplication::arguments());
    // Searches the second bar; the fixture's action() looks through m_menuBar, which lacks these
    // entries.
    const auto developerAction = [&developerBar](const char* text) -> QAction* {
        for (QAction* pAction : developerBar.findChildren<QAction*>()) {
            if (pAction->text() == QLatin1String(text)) {
                return pAction;
            }
        }
        ADD_FAILURE() << "no action " << text;
        return nullptr;
    };
    QSignalSpy reloads(&developerBar, &WMainMenuBar::reloadSkin);
    QSignalSpy tools(&developerBar, &WMainMenuBar::toggleDeveloperTools);
    EXPECT_TRUE(developerAction("Deb&ugger Enabled")->isChecked());

    developerAction("&Reload Skin")->trigger();
    EXPECT_EQ(1, reloads.count());
    QAction* pTools = developerAction("Developer &Tools");
    pTools->trigger();
    ASSERT_EQ(1, tools.count());
    EXPECT_TRUE(tools.at(0).at(0).toBool());
    // Hiding the tools by other means has to uncheck the entry, or the next trigger would ask for
    // the wrong state.
    developerBar.onDeveloperToolsHidden();
    EXPECT_FALSE(pTools->isChecked());

    developerAction("Stats: &Experiment Bucket")->trigger();
    EXPECT_EQ(Experiment::EXPERIMENT, Experiment::mode());
    // Choosing Base must end at BASE. Switching Experiment off through its slot would give OFF, so
    // replacing one bucket by the other must not finish with that step.
    developerAction("Stats: &Base Bucket")->trigger();
    EXPECT_EQ(Experiment::BASE, Experiment::mode());
    // The entry was checked from the stored "1", so this trigger unchecks it and stores "0".
    developerAction("Deb&ugger Enabled")->trigger();
    EXPECT_QSTRING_EQ("0", config()->getValueString(
            ConfigKey(QStringLiteral("[ScriptDebugger]"), QStringLiteral("Enabled"))));
}

// The connection is declared last: it needs the control's key and the action when it is built, and
// it is destroyed before both of them.
class VisibilityControlConnectionTest : public TarvoTest {
  protected:
    VisibilityControlConnectionTest()
            : m_control(ConfigKey(QStringLiteral("[Test]"), QStringLiteral("show"))),
              m_connection(nullptr, &m_action, m_control.getKey()) {
        // An action that isn't checkable ignores setChecked, and the tests read the check mark to
        // see what the connection did.
        m_action.setCheckable(true);
    }

    ControlObject m_control;
    QAction m_action{nullptr};
    VisibilityControlConnection m_connection;
};

TEST_F(VisibilityControlConnectionTest, TogglingBeforeReconnectChangesNothing) {
    EXPECT_FALSE(m_action.isEnabled());
    // Before the first reconnect there is no handle on the control, so a toggle has nowhere to
    // write and the value stays 0.
    invoke(&m_connection, "slotActionToggled", true);
    EXPECT_EQ(0.0, m_control.get());
}

TEST_F(VisibilityControlConnectionTest, FollowingTheControlWritesNothingBack) {
    // A value of 0.5 counts as shown without being 1. If checking the action wrote back, the
    // control would jump to 1.0, so this value exposes an echo that 1.0 would hide.
    m_control.set(0.5);
    invoke(&m_connection, "slotReconnectControl");
    EXPECT_TRUE(m_action.isChecked());
    EXPECT_EQ(0.5, m_control.get());
    m_control.set(0.0);
    EXPECT_FALSE(m_action.isChecked());
    m_action.setChecked(true);
    EXPECT_EQ(1.0, m_control.get());
}

TEST_F(VisibilityControlConnectionTest, ReconnectReplacesTheHandle) {
    invoke(&m_connection, "slotReconnectControl");
    invoke(&m_connection, "slotReconnectControl");
    // The handle is a child object of the connection. A second reconnect has to delete the first
    // handle, or both would go on following the control.
    EXPECT_EQ(1, m_connection.findChildren<QObject*>().size());
    invoke(&m_connection, "slotClearControl");
    // No events are processed in between, so the handle must be gone as soon as the slot returns.
    EXPECT_TRUE(m_connection.findChildren<QObject*>().isEmpty());
    EXPECT_FALSE(m_action.isEnabled());
}

} // namespace
