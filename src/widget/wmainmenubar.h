#pragma once

#include <QList>
#include <QMenuBar>

#include "preferences/usersettings.h"

class QAction;
class ShellServices;

// The main window's menu bar. Its actions ask the main window for work
// through the request signals; the main window reports state back through
// the on* slots, which the menu relays to its own actions through the
// internal signals. GUI thread.
class WMainMenuBar : public QMenuBar {
    Q_OBJECT
  public:
    // Decks with a load action and a vinyl-control action.
    static constexpr int kMaximumDecks = 4;

    WMainMenuBar(QWidget* pParent, UserSettingsPointer pConfig);

    // Not owned; null switches the About box, privacy and review entries
    // off.
    void setShellServices(ShellServices* pShell) {
        m_pShell = pShell;
    }

  public slots:
    void onLibraryScanStarted();
    void onLibraryScanFinished();
    void onRecordingStateChange(bool recording);
    void onBroadcastingStateChange(bool broadcasting);
    void onNewSkinAboutToLoad();
    void onNewSkinLoaded();
    void onDeveloperToolsHidden();
    void onDeveloperToolsShown();
    void onFullScreenStateChange(bool fullscreen);
    // deck counts from 0; one outside the actions is ignored.
    void onVinylControlDeckEnabledStateChange(int deck, bool enabled);
    void onNumberOfDecksChanged(int decks);

  signals:
    void createCrate();
    void createPlaylist();
    // deck counts from 1.
    void loadTrackToDeck(int deck);
    void reloadSkin();
    void rescanLibrary();
    void showAbout();
    void showPreferences();
    void toggleDeveloperTools(bool toggle);
    void toggleFullScreen(bool toggle);
    void toggleKeyboardShortcuts(bool toggle);
    void toggleBroadcasting(bool toggle);
    void toggleRecording(bool enabled);
    // deck counts from 0.
    void toggleVinylControl(int deck);
    void visitUrl(QString url);
    void quit();

    void internalRecordingStateChange(bool recording);
    void internalBroadcastingStateChange(bool broadcasting);
    void internalFullScreenStateChange(bool fullscreen);
    void internalLibraryScanActive(bool active);
    void internalDeveloperToolsStateChange(bool visible);
    void internalOnNewSkinLoaded();
    void internalOnNewSkinAboutToLoad();

  private slots:
    void slotDeveloperStatsExperiment(bool enable);
    void slotDeveloperStatsBase(bool enable);
    void slotDeveloperDebugger(bool toggle);
    void slotVisitUrl(const QString& url);
    void showReview();
    void showPrivacy();
    void showAboutMe();

  private:
    void createLibraryMenu();
    void createViewMenu();
    void createOptionsMenu();
    void createDeveloperMenu();
    void createHelpMenu();
    // A checkable action that requests through its triggered signal and
    // follows the state signal.
    template<typename Request, typename State>
    QAction* addStateAction(QMenu* pMenu, const QString& text, Request request, State state);
    void addVisibilityAction(QMenu* pMenu, const QString& text, const QString& group,
            const QString& item);

    UserSettingsPointer m_pConfig;
    ShellServices* m_pShell;
    QList<QAction*> m_loadToDeckActions;
    QList<QAction*> m_vinylControlEnabledActions;
};
