/*
 * Builds the menus once, in the constructor, and wires their actions to signals and slots of the
 * bar itself. A click usually leaves as a request signal. The resulting state comes back through
 * an on* slot, which either emits an internal signal bound to the action or, for the per-deck
 * entries, reaches the action through one of the two lists. Some requests are served here instead:
 * the script debugger setting, the experiment buckets, opening a URL and the entries that need
 * ShellServices.
 */
#include "widget/wmainmenubar.h"

#include <QAction>
#include <QDesktopServices>
#include <QDialog>
#include <QMenu>
#include <QUrl>

#include "util/cmdlineargs.h"
#include "util/experiment.h"
#include "util/logger.h"
#include "widget/shellservices.h"
#include "widget/visibilitycontrolconnection.h"

namespace {

const tarvo::Logger kLogger("WMainMenuBar");

// The product's identifier in the application store.
const QString kStoreIdentifier = QStringLiteral("tarvo");

} // namespace

WMainMenuBar::WMainMenuBar(QWidget* pParent, UserSettingsPointer pConfig)
        : QMenuBar(pParent),
          m_pConfig(pConfig),
          m_pShell(nullptr) {
    // The menus stand in the bar in the order of these calls, which keeps Help last. Whether the
    // developer menu exists is decided once, here.
    createLibraryMenu();
    createViewMenu();
    createOptionsMenu();
    if (CommandLineArgs::instance().getDeveloper()) {
        createDeveloperMenu();
    }
    createHelpMenu();
    // The bar answers its own visitUrl signal, so emitting it is enough to have the address opened
    // by slotVisitUrl.
    connect(this, &WMainMenuBar::visitUrl, this, &WMainMenuBar::slotVisitUrl);
}

// A click flips the check mark at once, before the receiver of the request has acted. If the
// request fails, the mark stays wrong until the real state is reported, for instance by
// onRecordingStateChange(false). Request and State are both pointers to signals of this class that
// carry one bool; the template lets each call pass a different pair.
template<typename Request, typename State>
QAction* WMainMenuBar::addStateAction(
        QMenu* pMenu, const QString& text, Request request, State state) {
    QAction* pAction = pMenu->addAction(text);
    pAction->setCheckable(true);
    // triggered comes only from the user; setChecked from a state report
    // requests nothing.
    connect(pAction, &QAction::triggered, this, request);
    connect(this, state, pAction, &QAction::setChecked);
    return pAction;
}

void WMainMenuBar::createLibraryMenu() {
    QMenu* pMenu = addMenu(tr("&Library"));
    for (int deck = 1; deck <= kMaximumDecks; ++deck) {
        // The ampersand stands right before the number, so the entry for deck 2 has 2 as its
        // mnemonic key.
        QAction* pAction = pMenu->addAction(tr("Load Track to Deck &%1").arg(deck));
        // deck is captured by value because the loop variable is gone when the action fires. The
        // signal carries 1 to 4, while the same actions sit at 0 to 3 in the list.
        connect(pAction, &QAction::triggered, this, [this, deck] {
            emit loadTrackToDeck(deck);
        });
        m_loadToDeckActions.append(pAction);
    }
    pMenu->addSeparator();
    QAction* pRescan = pMenu->addAction(tr("&Rescan Library"));
    connect(pRescan, &QAction::triggered, this, &WMainMenuBar::rescanLibrary);
    // The scan state feeds setDisabled directly: onLibraryScanStarted greys the entry out and
    // onLibraryScanFinished enables it again. Each start must be followed by a finish, even for a
    // scan that fails, or the entry stays disabled.
    connect(this, &WMainMenuBar::internalLibraryScanActive, pRescan, &QAction::setDisabled);
    QAction* pPlaylist = pMenu->addAction(tr("Create &New Playlist"));
    connect(pPlaylist, &QAction::triggered, this, &WMainMenuBar::createPlaylist);
    QAction* pCrate = pMenu->addAction(tr("Create New &Crate"));
    connect(pCrate, &QAction::triggered, this, &WMainMenuBar::createCrate);
    pMenu->addSeparator();
    QAction* pQuit = pMenu->addAction(tr("&Exit"));
    // On macOS a menu role moves the entry into the application menu; the same holds for the roles
    // of Preferences and About.
    pQuit->setMenuRole(QAction::QuitRole);
    connect(pQuit, &QAction::triggered, this, &WMainMenuBar::quit);
}

void WMainMenuBar::createViewMenu() {
    QMenu* pMenu = addMenu(tr("&View"));
    // The visibility entries have no request signal in this class. Each action is handed to a
    // VisibilityControlConnection together with the group and item that make up its control's key.
    addVisibilityAction(pMenu, tr("Show Microphone Section"),
            QStringLiteral("[Microphone]"), QStringLiteral("show_microphone"));
    addVisibilityAction(pMenu, tr("Show Samplers"),
            QStringLiteral("[Samplers]"), QStringLiteral("show_samplers"));
    addVisibilityAction(pMenu, tr("Show Vinyl Control Section"),
            QStringLiteral("[VinylControl]"), QStringLiteral("show_vinylcontrol"));
    addVisibilityAction(pMenu, tr("Show Preview Deck"),
            QStringLiteral("[PreviewDeck]"), QStringLiteral("show_previewdeck"));
    addVisibilityAction(pMenu, tr("Show Effect Rack"),
            QStringLiteral("[EffectRack1]"), QStringLiteral("show"));
    addVisibilityAction(pMenu, tr("Show Cover Art"),
            QStringLiteral("[Library]"), QStringLiteral("show_coverart"));
    pMenu->addSeparator();
    // The state signal also keeps the mark right when full screen is entered or left by other
    // means than this entry, provided the change is reported.
    addStateAction(pMenu, tr("&Full Screen"), &WMainMenuBar::toggleFullScreen,
            &WMainMenuBar::internalFullScreenStateChange);
}

void WMainMenuBar::addVisibilityAction(
        QMenu* pMenu, const QString& text, const QString& group, const QString& item) {
    QAction* pAction = pMenu->addAction(text);
    pAction->setCheckable(true);
    auto* pConnection = new VisibilityControlConnection(this, pAction, ConfigKey(group, item));
    // The skin reports have to come in order: onNewSkinAboutToLoad makes the connection clear its
    // control, and onNewSkinLoaded makes it reconnect. These connects go by name and are checked
    // only at run time, so renaming a signal or slot still compiles and merely logs a warning.
    connect(this, SIGNAL(internalOnNewSkinAboutToLoad()), pConnection, SLOT(slotClearControl()));
    connect(this, SIGNAL(internalOnNewSkinLoaded()), pConnection, SLOT(slotReconnectControl()));
}

void WMainMenuBar::createOptionsMenu() {
    QMenu* pMenu = addMenu(tr("&Options"));
    QMenu* pVinylMenu = pMenu->addMenu(tr("&Vinyl Control"));
    for (int deck = 0; deck < kMaximumDecks; ++deck) {
        // The label counts from 1 but the signal from 0: the entry labelled 1 emits
        // toggleVinylControl(0). Its place in the list is 0 too, the index that
        // onVinylControlDeckEnabledStateChange expects.
        QAction* pAction = pVinylMenu->addAction(tr("Enable Vinyl Control &%1").arg(deck + 1));
        pAction->setCheckable(true);
        // The checked flag of triggered is dropped. The signal names only the deck, and a later
        // state report sets the mark.
        connect(pAction, &QAction::triggered, this, [this, deck] {
            emit toggleVinylControl(deck);
        });
        m_vinylControlEnabledActions.append(pAction);
    }
    addStateAction(pMenu, tr("&Record Mix"), &WMainMenuBar::toggleRecording,
            &WMainMenuBar::internalRecordingStateChange);
    addStateAction(pMenu, tr("Enable Live &Broadcasting"), &WMainMenuBar::toggleBroadcasting,
            &WMainMenuBar::internalBroadcastingStateChange);
    QAction* pKeyboard = pMenu->addAction(tr("Enable &Keyboard Shortcuts"));
    pKeyboard->setCheckable(true);
    // A missing setting counts as enabled, but without a settings object the entry starts
    // unchecked. The value is read only while the menu is built; a click emits
    // toggleKeyboardShortcuts and writes no setting here.
    pKeyboard->setChecked(m_pConfig &&
            m_pConfig->getValue<bool>(
                    ConfigKey(QStringLiteral("[Keyboard]"), QStringLiteral("Enabled")), true));
    connect(pKeyboard, &QAction::triggered, this, &WMainMenuBar::toggleKeyboardShortcuts);
    pMenu->addSeparator();
    QAction* pPreferences = pMenu->addAction(tr("&Preferences"));
    pPreferences->setMenuRole(QAction::PreferencesRole);
    connect(pPreferences, &QAction::triggered, this, &WMainMenuBar::showPreferences);
}

void WMainMenuBar::createDeveloperMenu() {
    QMenu* pMenu = addMenu(tr("&Developer"));
    QAction* pReload = pMenu->addAction(tr("&Reload Skin"));
    connect(pReload, &QAction::triggered, this, &WMainMenuBar::reloadSkin);
    addStateAction(pMenu, tr("Developer &Tools"), &WMainMenuBar::toggleDeveloperTools,
            &WMainMenuBar::internalDeveloperToolsStateChange);
    QAction* pExperiment = pMenu->addAction(tr("Stats: &Experiment Bucket"));
    pExperiment->setCheckable(true);
    connect(pExperiment, &QAction::triggered, this, &WMainMenuBar::slotDeveloperStatsExperiment);
    QAction* pBase = pMenu->addAction(tr("Stats: &Base Bucket"));
    pBase->setCheckable(true);
    connect(pBase, &QAction::triggered, this, &WMainMenuBar::slotDeveloperStatsBase);
    QAction* pDebugger = pMenu->addAction(tr("Deb&ugger Enabled"));
    pDebugger->setCheckable(true);
    // Only the text 1 counts as on, which is what slotDeveloperDebugger stores; any other value
    // leaves the entry unchecked.
    pDebugger->setChecked(m_pConfig &&
            m_pConfig->getValueString(ConfigKey(QStringLiteral("[ScriptDebugger]"),
                    QStringLiteral("Enabled"))) == QStringLiteral("1"));
    connect(pDebugger, &QAction::triggered, this, &WMainMenuBar::slotDeveloperDebugger);
}

void WMainMenuBar::createHelpMenu() {
    QMenu* pMenu = addMenu(tr("&Help"));
    // Privacy, rating and the product entry go to private slots of the bar, while About leaves as
    // the showAbout signal.
    QAction* pPrivacy = pMenu->addAction(tr("&Privacy Policy"));
    connect(pPrivacy, &QAction::triggered, this, &WMainMenuBar::showPrivacy);
    QAction* pReview = pMenu->addAction(tr("&Rate This Application"));
    connect(pReview, &QAction::triggered, this, &WMainMenuBar::showReview);
    pMenu->addSeparator();
    QAction* pAboutMe = pMenu->addAction(tr("About the &Product"));
    connect(pAboutMe, &QAction::triggered, this, &WMainMenuBar::showAboutMe);
    QAction* pAbout = pMenu->addAction(tr("&About"));
    pAbout->setMenuRole(QAction::AboutRole);
    connect(pAbout, &QAction::triggered, this, &WMainMenuBar::showAbout);
}

void WMainMenuBar::onLibraryScanStarted() {
    emit internalLibraryScanActive(true);
}

void WMainMenuBar::onLibraryScanFinished() {
    emit internalLibraryScanActive(false);
}

void WMainMenuBar::onRecordingStateChange(bool recording) {
    emit internalRecordingStateChange(recording);
}

void WMainMenuBar::onBroadcastingStateChange(bool broadcasting) {
    emit internalBroadcastingStateChange(broadcasting);
}

void WMainMenuBar::onNewSkinAboutToLoad() {
    emit internalOnNewSkinAboutToLoad();
}

void WMainMenuBar::onNewSkinLoaded() {
    emit internalOnNewSkinLoaded();
}

void WMainMenuBar::onDeveloperToolsHidden() {
    emit internalDeveloperToolsStateChange(false);
}

void WMainMenuBar::onDeveloperToolsShown() {
    emit internalDeveloperToolsStateChange(true);
}

void WMainMenuBar::onFullScreenStateChange(bool fullscreen) {
    emit internalFullScreenStateChange(fullscreen);
}

void WMainMenuBar::onVinylControlDeckEnabledStateChange(int deck, bool enabled) {
    if (deck < 0 || deck >= m_vinylControlEnabledActions.size()) {
        return;
    }
    // setChecked does not emit triggered, so a report from outside sends no toggleVinylControl
    // back.
    m_vinylControlEnabledActions.at(deck)->setChecked(enabled);
}

void WMainMenuBar::onNumberOfDecksChanged(int decks) {
    // Actions are hidden rather than removed, which keeps the list indexes equal to the deck
    // numbers counted from 0. With 2 decks the entries at 0 and 1 show; 6 decks show all four, and
    // 0 hides them all.
    for (int i = 0; i < m_loadToDeckActions.size(); ++i) {
        m_loadToDeckActions.at(i)->setVisible(i < decks);
    }
    for (int i = 0; i < m_vinylControlEnabledActions.size(); ++i) {
        m_vinylControlEnabledActions.at(i)->setVisible(i < decks);
    }
}

void WMainMenuBar::slotDeveloperStatsExperiment(bool enable) {
    if (enable) {
        Experiment::setExperiment();
    } else {
        Experiment::disable();
    }
}

void WMainMenuBar::slotDeveloperStatsBase(bool enable) {
    if (enable) {
        Experiment::setBase();
    } else {
        Experiment::disable();
    }
}

void WMainMenuBar::slotDeveloperDebugger(bool toggle) {
    if (!m_pConfig) {
        return;
    }
    // Stored as text because createDeveloperMenu compares the value with 1 when it sets the
    // initial check mark.
    m_pConfig->setValue(ConfigKey(QStringLiteral("[ScriptDebugger]"), QStringLiteral("Enabled")),
            toggle ? QStringLiteral("1") : QStringLiteral("0"));
}

void WMainMenuBar::slotVisitUrl(const QString& url) {
    QDesktopServices::openUrl(QUrl(url, QUrl::TolerantMode));
}

void WMainMenuBar::showReview() {
    // The shell is null until setShellServices is called and may be set to null again later, so it
    // is tested at each use and not when the menu is built.
    if (!m_pShell) {
        kLogger.debug() << "no shell: the store review is not shown";
        return;
    }
    m_pShell->showStoreReview(kStoreIdentifier);
}

void WMainMenuBar::showPrivacy() {
    if (!m_pShell) {
        kLogger.debug() << "no shell: the privacy policy is not opened";
        return;
    }
    m_pShell->openPrivacyPolicy();
}

void WMainMenuBar::showAboutMe() {
    if (!m_pShell) {
        kLogger.debug() << "no shell: the About box is not shown";
        return;
    }
    QDialog* pDialog = m_pShell->createAboutMeDialog(this);
    if (!pDialog) {
        return;
    }
    // show() returns at once and the dialog outlives this method. No pointer to it is kept, so
    // closing it has to delete it; otherwise closed dialogs could pile up with each use of the
    // entry.
    pDialog->setAttribute(Qt::WA_DeleteOnClose);
    pDialog->show();
}
