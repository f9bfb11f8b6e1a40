#pragma once

#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <memory>

#include "controllers/manager/controllermanager.h"
#include "preferences/configobject.h"
#include "preferences/usersettings.h"
#include "track/trackpointer.h"

class AnalyzerQueue;
class BroadcastManager;
class BroadcastSettings;
class ControlObject;
class ControlProxy;
class DlgAbout;
class DlgDeveloperTools;
class DlgPreferences;
class EffectsManager;
class EngineMaster;
class KeyboardEventFilter;
class Library;
class PlayerManager;
class PortAudioBackend;
class QTimer;
class QUrl;
class RecordingManager;
class SkinLoader;
class SoundManager;
class VinylControlManager;
class WMainMenuBar;

// What the main window asks of the desktop: the file it should load, a
// question or warning box, a web page in the browser. The default shows
// Qt's dialogs and opens pages through the desktop's handler; tests put in
// their own, so that nothing modal opens and no browser starts. GUI thread.
class ShellDialogs {
  public:
    virtual ~ShellDialogs() = default;
    // A null text when nothing was chosen.
    virtual QString getOpenFileName(QWidget* pParent,
            const QString& caption,
            const QString& directory,
            const QString& filter) = 0;
    // The button that answered the box.
    virtual QMessageBox::StandardButton showMessage(QWidget* pParent,
            QMessageBox::Icon icon,
            const QString& title,
            const QString& text,
            QMessageBox::StandardButtons buttons,
            QMessageBox::StandardButton defaultButton) = 0;
    // Whether the browser could be asked.
    virtual bool openUrl(const QUrl& url) = 0;
};

// The outside world the main window meets; null and empty members take the
// real one.
struct TarvoMainWindowSeams {
    // The sound API (PortAudio when null).
    PortAudioBackend* pSoundBackend = nullptr;
    // The desktop's dialogs and browser (Qt's when null).
    ShellDialogs* pDialogs = nullptr;
    // The controller enumerators (the system's when empty).
    ControllerManager::EnumeratorFactory controllerEnumerators;
};

// The application's main window. It makes and owns the program's
// managers (settings aside): the effects manager, the engine master, the
// sound manager, the players, the library on its database (in the
// settings folder, where the library scanner's thread finds it too), the
// controllers, vinyl control, recording, broadcasting, the keyboard filter
// and the skin loader, and shows the configured skin's view as its central
// widget, with the main menu bar, the preferences dialog and, on request,
// the About, developer-tools and start-up popup dialogs. GUI thread.
class TarvoMainWindow : public QMainWindow {
    Q_OBJECT
  public:
    using Seams = TarvoMainWindowSeams;

    // The screensaver mode ("[Config]" "InhibitScreensaver") that keeps
    // the display awake while a deck plays; other values leave it alone.
    static constexpr int kScreenSaverWhilePlaying = 2;
    // The start-up popup comes this long after the window is made.
    static constexpr int kPopupDelayMillis = 3000;
    // While a box is shown, the popup looks again this much later.
    static constexpr int kPopupRetryMillis = 1000;

    explicit TarvoMainWindow(UserSettingsPointer pConfig, const Seams& seams = Seams());
    // Closes the sound devices first, then lets every manager go so that
    // each track, the effects and the sound configuration are saved.
    ~TarvoMainWindow() override;

    // Opens the sound devices at program start (the sound manager's
    // openAtStart). When they do not open, the engine runs on the network
    // clock; when they do not open or not as stored, the user is told
    // once, from the event loop, what failed, with a way to the sound
    // hardware page.
    void openSoundDevices();
    // The text of that box; empty when the stored configuration opened.
    QString soundStartText(bool opened) const;

    // The managers and dialogs the window made.
    PlayerManager* playerManager() const {
        return m_pPlayerManager.get();
    }
    SoundManager* soundManager() const {
        return m_pSoundManager.get();
    }
    EngineMaster* engineMaster() const {
        return m_pEngineMaster.get();
    }
    Library* library() const {
        return m_pLibrary.get();
    }
    // Analyses the tracks loaded into the players.
    AnalyzerQueue* analyzerQueue() const {
        return m_pAnalyzerQueue.get();
    }
    RecordingManager* recordingManager() const {
        return m_pRecordingManager.get();
    }
    KeyboardEventFilter* keyboardEventFilter() const {
        return m_pKeyboard.get();
    }
    WMainMenuBar* mainMenuBar() const {
        return m_pMenuBar;
    }
    DlgPreferences* preferences() const {
        return m_pPrefDlg;
    }
    DlgDeveloperTools* developerTools() const {
        return m_pDeveloperToolsDlg;
    }
    QWidget* skinView() const {
        return m_pWidgetParent;
    }
    QTimer* popupTimer() const {
        return m_pPopupTimer;
    }
    ControllerManager* controllerManager() const {
        return m_pControllerManager.get();
    }
    // GUI thread, once a second by its timer: a controller thread that
    // stopped answering is left, the controllers held on it closed and
    // named in a box, the others opened again on a new thread.
    void checkControllerThread();

  signals:
    void newSkinLoaded();
    void developerToolsDlgClosed(int r);
    void closeDeveloperToolsDlgChecked(int r);
    void fullScreenChanged(bool fullscreen);

  public slots:
    void rebootTarvoView();
    void slotFileLoadSongPlayer(int deck);
    void slotOptionsKeyboard(bool toggle);
    void slotOptionsPreferences();
    void slotHelpAbout();
    void slotViewFullScreen(bool toggle);
    void slotDeveloperTools(bool enable);
    void slotDeveloperToolsClosed();
    void slotUpdateWindowTitle(TrackPointer pTrack);
    void slotChangedPlayingDeck(int deck);
    void slotNoMicrophoneInputConfigured();
    void slotNoDeckPassthroughInputConfigured();
    void slotNoVinylControlInputConfigured();
    void onTimeOut();

  private:
    class Services;

    void createManagers(const Seams& seams);
    void createDatabase();
    void createLibrary();
    void connectMenuBar();
    // A warning box whose Ok leads to the sound hardware page.
    void warnNoInput(const QString& text);
    // That box from the event loop, with the start-up popup held back.
    void showSoundWarning(const QString& text);
    // A device lost while playing (the sound manager's deviceError): the
    // box that names it, once per loss.
    void soundDeviceLost(const QString& message);
    void destroySkinView();
    // Before any skin or preset loads: a preset that an earlier run ended
    // in and a settings folder that others may write are named in boxes
    // from the event loop (a refused skin in the skin's box).
    void checkStart();

    UserSettingsPointer m_pConfig;
    std::unique_ptr<ShellDialogs> m_pOwnDialogs;
    ShellDialogs* m_pDialogs;
    std::unique_ptr<Services> m_pServices;

    std::unique_ptr<ControlObject> m_pTouchShift;
    bool m_ownsWaveformFactory = false;
    bool m_ownsCoverArtCache = false;
    std::unique_ptr<EffectsManager> m_pEffectsManager;
    std::unique_ptr<EngineMaster> m_pEngineMaster;
    std::unique_ptr<SoundManager> m_pSoundManager;
    std::unique_ptr<AnalyzerQueue> m_pAnalyzerQueue;
    std::unique_ptr<PlayerManager> m_pPlayerManager;
    std::unique_ptr<Library> m_pLibrary;
    std::unique_ptr<ControllerManager> m_pControllerManager;
    std::unique_ptr<VinylControlManager> m_pVCManager;
    std::unique_ptr<RecordingManager> m_pRecordingManager;
    std::unique_ptr<BroadcastSettings> m_pBroadcastSettings;
    std::unique_ptr<BroadcastManager> m_pBroadcastManager;
    ControlProxy* m_pBroadcastEnabled = nullptr;  // child
    std::unique_ptr<ConfigObject<ConfigValueKeyboard>> m_pKbdConfig;
    std::unique_ptr<ConfigObject<ConfigValueKeyboard>> m_pKbdConfigEmpty;
    std::unique_ptr<KeyboardEventFilter> m_pKeyboard;
    std::unique_ptr<SkinLoader> m_pSkinLoader;

    QWidget* m_pWidgetParent = nullptr;          // the skin view, a child
    WMainMenuBar* m_pMenuBar = nullptr;          // child
    DlgPreferences* m_pPrefDlg = nullptr;        // child
    DlgDeveloperTools* m_pDeveloperToolsDlg = nullptr;  // child, deletes itself
    QPointer<DlgAbout> m_pAboutDlg;              // child, deletes itself
    QTimer* m_pPopupTimer = nullptr;             // child
    QTimer* m_pControllerCheckTimer = nullptr;   // child
    int m_inhibitScreensaver = 0;
    bool m_soundWarningShown = false;
};
