/*
 * Builds the running program around its main window and takes it apart again. The constructor
 * creates the managers, each from those made before it, then wires the menu bar and the
 * preferences to them and loads the skin view, which rebootTarvoView can replace later. User
 * actions arrive as signals, and short slots hand them on to a manager. Message boxes and the file
 * dialog go through m_pDialogs, which the creator of the window can supply. The destructor is
 * bound to its order, because the managers, the skin's widgets and the track cache hold plain
 * pointers to one another.
 */
#include "tarvomainwindow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>
#include <QSqlDatabase>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "analyzer/analyzerqueue.h"
#include "broadcast/broadcastmanager.h"
#include "control/controlobject.h"
#include "control/controlproxy.h"
#include "controllers/keyboard/keyboardeventfilter.h"
#include "dialog/aboutmedialog.h"
#include "dialog/dlgabout.h"
#include "dialog/dlgdevelopertools.h"
#include "dialog/helpwelcome.h"
#include "dialog/popupmanager.h"
#include "dialog/popupscaling.h"
#include "dialog/rateus.h"
#include "effects/effectsmanager.h"
#include "engine/channelhandle.h"
#include "engine/enginemaster.h"
#include "library/coverartcache.h"
#include "library/library.h"
#include "library/tarvodb.h"
#include "library/trackcollection.h"
#include "mixer/playerinfo.h"
#include "mixer/playermanager.h"
#include "preferences/broadcastsettings.h"
#include "preferences/credentialstore.h"
#include "preferences/dialog/dlgpreferences.h"
#include "preferences/dialog/dlgprefinterface.h"
#include "preferences/dialog/dlgprefwaveform.h"
#include "preferences/saferefusals.h"
#include "recording/recordingmanager.h"
#include "skin/legacy/skinloader.h"
#include "soundio/devices/soundmanager.h"
#include "sources/soundsourceproxy.h"
#include "track/globaltrackcache.h"
#include "track/track.h"
#include "util/db/dbconnectionpooled.h"
#include "util/db/dbconnectionpooler.h"
#include "util/errordialoghandler.h"
#include "util/logger.h"
#include "util/sandbox.h"
#include "util/screensaverhelper.h"
#include "util/versioninfo.h"
#include "vinylcontrol/vinylcontrolmanager.h"
#include "waveform/waveformwidgetfactory.h"
#include "widget/shellservices.h"
#include "widget/wmainmenubar.h"
#include "util/windowsystem.h"

namespace {

const tarvo::Logger kLogger("TarvoMainWindow");

const ConfigKey kScreenSaverKey(QStringLiteral("[Config]"), QStringLiteral("InhibitScreensaver"));
const ConfigKey kKeyboardEnabledKey(QStringLiteral("[Keyboard]"), QStringLiteral("Enabled"));
const ConfigKey kPlaylistDirectoryKey(QStringLiteral("[Playlist]"), QStringLiteral("Directory"));

// The user's keyboard mapping in the settings folder; none when absent.
const QString kKeyboardMappingFile = QStringLiteral("Custom.kbd.cfg");

// The players the project skin shows.
constexpr int kDecks = 2;
constexpr int kSamplers = 4;
// The longest quitting waits for the keychain's outstanding answers.
constexpr int kCredentialStoreQuitMs = 2000;
// Quitting waits no longer on a controller script that does not stop.
constexpr int kControllerQuitMs = 1000;
constexpr int kControllerCheckMs = 1000;

// The dialogs of the real desktop, made by the window only when the seams bring none of their own.
class DesktopShellDialogs : public ShellDialogs {
  public:
    QString getOpenFileName(QWidget* pParent,
            const QString& caption,
            const QString& directory,
            const QString& filter) override {
        return QFileDialog::getOpenFileName(pParent, caption, directory, filter);
    }
    QMessageBox::StandardButton showMessage(QWidget* pParent,
            QMessageBox::Icon icon,
            const QString& title,
            const QString& text,
            QMessageBox::StandardButtons buttons,
            QMessageBox::StandardButton defaultButton) override {
        // Nobody can answer without a window system: the log has the text
        // and the default answers.
        if (!tarvo::hasWindowSystem()) {
            kLogger.warning() << title << ":" << text << "(no one to ask: answered"
                              << defaultButton << ")";
            return defaultButton;
        }
        QMessageBox box(icon, title, QString(), buttons, pParent);
        // Names of files, tags and replies from outside: never markup.
        box.setTextFormat(Qt::PlainText);
        box.setText(text);
        box.setDefaultButton(defaultButton);
        // exec runs its own event loop until the box is answered, so timers and queued signals of
        // the window are still delivered while a caller waits here.
        return static_cast<QMessageBox::StandardButton>(box.exec());
    }
    bool openUrl(const QUrl& url) override {
        return QDesktopServices::openUrl(url);
    }
};

} // namespace

// What the window keeps out of its header: the library's database and
// track cache saver, and the services the menu bar asks for.
class TarvoMainWindow::Services : public ShellServices, public GlobalTrackCacheSaver {
  public:
    explicit Services(QWidget* pWindow)
            : m_pWindow(pWindow) {
    }

    QDialog* createAboutMeDialog(QWidget* pParent) override {
        // Without a parent from the caller the window becomes the parent, so the dialog has an
        // owner in either case.
        return new AboutMeDialog(pParent ? pParent : m_pWindow);
    }
    void openPrivacyPolicy() override {
        PopupManager::instance()->openPrivacyPolicy();
    }
    quint8 showStoreReview(const QString& storeIdentifier) override {
        return PopupManager::instance()->showStoreReview(storeIdentifier.toUtf8().constData())
                ? 1
                : 0;
    }

    // Cache thread, with the cache locked.
    void saveEvictedTrack(Track* pEvictedTrack) noexcept override {
        // The cache calls this for a track it lets go of. The collection is created before the
        // cache and must still be connected to the database when the cache is destroyed, or the
        // last changes would have nowhere to go. As the method is noexcept, an exception from
        // saving would end the program.
        if (m_pCollection) {
            m_pCollection->saveTrack(pEvictedTrack);
        }
    }

    QWidget* const m_pWindow;
    // Members are destroyed from the bottom up: the collection before the database connection,
    // that before the pooler, and the pooler before m_pDb. The channel handle factory goes after
    // all of these; the effects and the engine were given its address, so they must be gone before
    // this object is.
    ChannelHandleFactory m_channelHandleFactory;
    std::unique_ptr<TarvoDb> m_pDb;
    DbConnectionPooler m_dbPooler;
    QSqlDatabase m_database;
    std::unique_ptr<TrackCollection> m_pCollection;
    // What the popups used before this window; the window's destructor puts it back.
    PopupManager::UrlOpener m_previousUrlOpener;
};

// The managers come before the menu bar and the preferences, which take pointers to them, and all
// of these before the first skin, which is built from them. Dialogs supplied through the seams
// stay the caller's and must outlive the window.
TarvoMainWindow::TarvoMainWindow(UserSettingsPointer pConfig, const Seams& seams)
        : QMainWindow(nullptr),
          m_pConfig(std::move(pConfig)),
          m_pOwnDialogs(seams.pDialogs ? nullptr : std::make_unique<DesktopShellDialogs>()),
          m_pDialogs(seams.pDialogs ? seams.pDialogs : m_pOwnDialogs.get()),
          m_pServices(std::make_unique<Services>(this)) {
    setWindowTitle(VersionInfo::applicationTitle());
    // The popups open their pages through the window's desktop.
    ShellDialogs* pDialogs = m_pDialogs;
    // The function keeps the plain pointer to the dialogs, which may belong to this window. That
    // is why the destructor has to set the previous opener again.
    m_pServices->m_previousUrlOpener = PopupManager::instance()->setUrlOpener(
            [pDialogs](const QUrl& url) { return pDialogs->openUrl(url); });

    // Boxes asked for from here on stay above the window.
    ErrorDialogHandler::instance()->setOwnerWindow(this);
    checkStart();
    createManagers(seams);

    m_pMenuBar = new WMainMenuBar(this, m_pConfig);
    m_pMenuBar->setShellServices(m_pServices.get());
    setMenuBar(m_pMenuBar);
    connectMenuBar();

    // The dialog gets plain pointers and owns none of the managers. It must be deleted before
    // them, and told when one is exchanged, as checkControllerThread does.
    DlgPreferences::Managers managers;
    managers.pSoundManager = m_pSoundManager.get();
    managers.pPlayerManager = m_pPlayerManager.get();
    managers.pControllerManager = m_pControllerManager.get();
    managers.pVinylControlManager = m_pVCManager.get();
    managers.pEffectsManager = m_pEffectsManager.get();
    managers.pSkinLoader = m_pSkinLoader.get();
    managers.pLibrary = m_pLibrary.get();
    managers.pBroadcastSettings = m_pBroadcastSettings.get();
    managers.pMainWindow = this;
    managers.settingsPages = true;
    m_pPrefDlg = new DlgPreferences(this, m_pConfig, managers);
    // Pages whose changes the skin's widgets are built from.
    if (DlgPrefWaveform* pWaveformPage = m_pPrefDlg->waveformPage()) {
        connect(pWaveformPage, &DlgPrefWaveform::rebootTarvoView, this,
                &TarvoMainWindow::rebootTarvoView);
    }
    if (DlgPrefInterface* pInterfacePage = m_pPrefDlg->interfacePage()) {
        connect(pInterfacePage, &DlgPrefInterface::rebootTarvoView, this,
                &TarvoMainWindow::rebootTarvoView);
    }
    m_pPrefDlg->setWindowIcon(QIcon(QStringLiteral(":/images/tarvo_icon.svg")));
    m_pPrefDlg->hide();

    // Read before the playing-deck signal is connected, because slotChangedPlayingDeck decides by
    // this value.
    m_inhibitScreensaver = m_pConfig->getValue<int>(kScreenSaverKey, 0);
    connect(&PlayerInfo::instance(), &PlayerInfo::currentPlayingDeckChanged, this,
            &TarvoMainWindow::slotChangedPlayingDeck);
    connect(&PlayerInfo::instance(), &PlayerInfo::currentPlayingTrackChanged, this,
            &TarvoMainWindow::slotUpdateWindowTitle);

    // The first load takes the same path as a later change of skin. There is no central widget
    // yet, so the window is not moved to match an old view.
    rebootTarvoView();

    m_pPopupTimer = new QTimer(this);
    // Fires once per start; onTimeOut starts it again itself when the popup has to wait.
    m_pPopupTimer->setSingleShot(true);
    m_pPopupTimer->setInterval(kPopupDelayMillis);
    connect(m_pPopupTimer, &QTimer::timeout, this, &TarvoMainWindow::onTimeOut);
    m_pPopupTimer->start();

    m_pControllerCheckTimer = new QTimer(this);
    m_pControllerCheckTimer->setInterval(kControllerCheckMs);
    connect(m_pControllerCheckTimer, &QTimer::timeout, this,
            &TarvoMainWindow::checkControllerThread);
    m_pControllerCheckTimer->start();
}

// Asks the controller manager once per timer tick whether its thread still answers. If not, the
// manager is exchanged for a new one, the preferences are pointed at it, and the user is told
// which controllers were closed.
void TarvoMainWindow::checkControllerThread() {
    if (!m_pControllerManager || m_pControllerManager->checkAnswering()) {
        return;
    }
    // What the left thread's scripts reach (players, engine, effects) lives
    // on with the window; at the quit it is kept to the process's end.
    QStringList closed;
    // Ownership of the old manager is given away here, and the member takes the one handed back.
    // The names of the controllers that stay closed are collected in the list.
    m_pControllerManager =
            ControllerManager::replaceHeld(std::move(m_pControllerManager), &closed);
    if (m_pPrefDlg) {
        // The dialog still has the pointer it was given when it was built, which no longer belongs
        // to this window.
        m_pPrefDlg->setControllerManager(m_pControllerManager.get());
    }
    // An empty list means that no controller was singled out and all were opened again. With two
    // names, A and B, the text begins "A, B stopped answering".
    const QString text = closed.isEmpty()
            ? tr("The controllers stopped answering; they were opened again.")
            : tr("%1 stopped answering and was closed; the other controllers go on. "
                 "Enabling it again in the preferences takes it back.")
                      .arg(closed.join(QStringLiteral(", ")));
    kLogger.warning() << text;
    m_pDialogs->showMessage(this, QMessageBox::Warning, tr("Controller stopped answering"),
            text, QMessageBox::Ok, QMessageBox::Ok);
}

// Runs before the managers are created and the first skin is loaded, so that the marks left by the
// last run are taken before a controller or a skin is started again. Whatever it finds is logged
// at once, but shown later.
void TarvoMainWindow::checkStart() {
    QStringList boxes;
    // The skin's mark becomes a refusal that the skin's box names.
    saferefusals::takeMark(m_pConfig, saferefusals::Kind::Skin);
    const QString preset = saferefusals::takeMark(m_pConfig, saferefusals::Kind::Preset);
    if (!preset.isEmpty()) {
        boxes.append(tr("The last run ended while it loaded or started the controller preset "
                        "%1 (a crash, a hang or a kill). Its controller is not opened; enable "
                        "it again in the controller preferences to take it back.")
                             .arg(preset));
    }
    const QString settingsPath = m_pConfig->getSettingsPath();
    if (!settingsPath.isEmpty()) {
        const QFileInfo folder(settingsPath);
        // One of the two bits is enough: a folder with mode 0775 is reported for its group, one
        // with mode 0755 is not.
        if (folder.isDir() &&
                (folder.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther))) {
            kLogger.warning() << "Other users may write the settings folder" << settingsPath;
            boxes.append(tr("Other users may write the settings folder %1: they could change "
                            "the settings, and with them the skin and the controller scripts "
                            "the program runs. Remove their write permission (chmod go-w).")
                                 .arg(folder.absoluteFilePath()));
        }
    }
    for (const QString& text : qAsConst(boxes)) {
        kLogger.warning().noquote() << text;
        // The box is left to the event loop, so it does not hold up the constructor here. The text
        // is copied because the list is gone by then, and with the window as context the call is
        // dropped if the window is destroyed first.
        QTimer::singleShot(0, this, [this, text] {
            m_pDialogs->showMessage(this, QMessageBox::Warning, VersionInfo::applicationName(),
                    text, QMessageBox::Ok, QMessageBox::Ok);
        });
    }
}

// The order follows the pointers that are handed on: effects, engine, sound, database, analysis,
// players, library, and then what works on top of them. A manager moved up in this list would be
// given a null pointer.
void TarvoMainWindow::createManagers(const Seams& seams) {
    // Made by the program before any skin is loaded; widgets look it up.
    m_pTouchShift = std::make_unique<ControlObject>(
            ConfigKey(QStringLiteral("[Controls]"), QStringLiteral("touch_shift")));
    // The factory may have been created by someone else already. Only an instance made here is
    // marked as owned, and only an owned one is destroyed with the window; the cover cache below
    // follows the same rule.
    if (!WaveformWidgetFactory::instanceIfCreated()) {
        WaveformWidgetFactory::createInstance(m_pConfig);
        m_ownsWaveformFactory = true;
    }
    // The covers of the library's tables, the decks and their windows.
    if (!CoverArtCache::instanceIfCreated()) {
        CoverArtCache::createInstance();
        m_ownsCoverArtCache = true;
    }

    // The effects and the engine are given the same handle factory, so a channel handle means the
    // same channel to both.
    m_pEffectsManager = std::make_unique<EffectsManager>(
            nullptr, m_pConfig, &m_pServices->m_channelHandleFactory);
    m_pEngineMaster = std::make_unique<EngineMaster>(m_pConfig, QStringLiteral("[Master]"),
            m_pEffectsManager.get(), &m_pServices->m_channelHandleFactory, true);
    m_pSoundManager = std::make_unique<SoundManager>(
            m_pConfig, m_pEngineMaster.get(), seams.pSoundBackend);
    // Has to come before the analysis queue, which works on the connection pool made here.
    createDatabase();
    // Every track a player loads is analysed, loaded tracks first; what was
    // stored before comes back from the analysis store.
    m_pAnalyzerQueue = std::make_unique<AnalyzerQueue>(
            m_pServices->m_pDb->connectionPool(), m_pConfig, AnalyzerQueue::Mode::Full);
    m_pEngineMaster->registerAudioPaths(m_pSoundManager.get());
    // Queued: the box waits for the event loop, the watch that found the
    // loss has returned by then.
    connect(m_pSoundManager.get(), &SoundManager::deviceError, this,
            &TarvoMainWindow::soundDeviceLost, Qt::QueuedConnection);
    m_pPlayerManager = std::make_unique<PlayerManager>(m_pConfig, m_pSoundManager.get(),
            m_pEffectsManager.get(), m_pEngineMaster.get(), m_pAnalyzerQueue.get());
    m_pEffectsManager->addStandardEffectRack();
    for (int i = 0; i < kDecks; ++i) {
        m_pPlayerManager->addDeck();
    }
    for (int i = 0; i < kSamplers; ++i) {
        m_pPlayerManager->addSampler();
    }
    m_pPlayerManager->addPreviewDeck();
    m_pPlayerManager->addMicrophone();
    m_pPlayerManager->addAuxiliary();
    connect(m_pPlayerManager.get(), &PlayerManager::noMicrophoneInputConfigured, this,
            &TarvoMainWindow::slotNoMicrophoneInputConfigured);
    connect(m_pPlayerManager.get(), &PlayerManager::noDeckPassthroughInputConfigured, this,
            &TarvoMainWindow::slotNoDeckPassthroughInputConfigured);
    connect(m_pPlayerManager.get(), &PlayerManager::noVinylControlInputConfigured, this,
            &TarvoMainWindow::slotNoVinylControlInputConfigured);

    // The library's signals are connected to the players, so the players must exist by now.
    createLibrary();

    m_pControllerManager =
            std::make_unique<ControllerManager>(m_pConfig, seams.controllerEnumerators);
    // Both requests are signals of the manager, emitted here on its behalf. Initializing is asked
    // for first, the set-up of the devices second.
    emit m_pControllerManager->requestInitialize();
    emit m_pControllerManager->requestSetUpDevices();
    m_pVCManager = std::make_unique<VinylControlManager>(nullptr, m_pConfig);
    // Records from the engine's side chain, so the engine must outlive it; the destructor keeps to
    // that.
    m_pRecordingManager =
            std::make_unique<RecordingManager>(m_pConfig, m_pEngineMaster->getSideChain());
    m_pLibrary->addRecordingFeature(m_pRecordingManager.get());
    m_pBroadcastSettings = std::make_unique<BroadcastSettings>(m_pConfig);
    m_pBroadcastManager = std::make_unique<BroadcastManager>(
            m_pBroadcastSettings.get(), m_pConfig, m_pSoundManager->getNetworkStream());

    m_pKbdConfig = std::make_unique<ConfigObject<ConfigValueKeyboard>>(
            QDir(m_pConfig->getSettingsPath()).filePath(kKeyboardMappingFile));
    // Stands in for the user's mapping while keyboard shortcuts are off. The filter therefore has
    // a mapping object in both states, and switching is an exchange of pointers. Both objects must
    // live as long as the filter may use them.
    m_pKbdConfigEmpty = std::make_unique<ConfigObject<ConfigValueKeyboard>>(QString());
    const bool keyboardEnabled = m_pConfig->getValue<bool>(kKeyboardEnabledKey, true);
    m_pKeyboard = std::make_unique<KeyboardEventFilter>(
            keyboardEnabled ? m_pKbdConfig.get() : m_pKbdConfigEmpty.get());
    installEventFilter(m_pKeyboard.get());

    m_pSkinLoader = std::make_unique<SkinLoader>(m_pConfig);
}

// Opens the database and this thread's connection to it. The pooler is set first and kept as a
// member, because m_database is obtained from the same pool and used until the destructor clears
// it.
void TarvoMainWindow::createDatabase() {
    Services& services = *m_pServices;
    services.m_pDb = std::make_unique<TarvoDb>(m_pConfig, false);
    services.m_dbPooler = DbConnectionPooler(services.m_pDb->connectionPool());
    services.m_database = DbConnectionPooled(services.m_pDb->connectionPool());
    // A schema that cannot be set up is only logged; the start goes on and the library is still
    // created.
    if (!TarvoDb::initDatabaseSchema(services.m_database)) {
        kLogger.warning() << "The library database has no usable schema";
    }
}

void TarvoMainWindow::createLibrary() {
    Services& services = *m_pServices;
    services.m_pCollection = std::make_unique<TrackCollection>(m_pConfig);
    services.m_pCollection->connectDatabase(services.m_database);
    // The services are the cache's saver, so they must live until destroyInstance has returned.
    // The function passed with them deletes a track once the cache is done with it.
    GlobalTrackCache::createInstance(&services, [](Track* pTrack) { delete pTrack; });
    m_pLibrary = std::make_unique<Library>(nullptr, m_pConfig,
            services.m_pDb->connectionPool(), services.m_pCollection.get());
    // The slot has overloads, so the one with track, group and play flag is named; a bare member
    // pointer would be ambiguous.
    connect(m_pLibrary.get(), &Library::loadTrackToPlayer, m_pPlayerManager.get(),
            qOverload<TrackPointer, QString, bool>(&PlayerManager::slotLoadTrackToPlayer));
    // Locations to load become tracks in the library.
    connect(m_pPlayerManager.get(), &PlayerManager::loadLocationToPlayer, m_pLibrary.get(),
            &Library::slotLoadLocationToPlayer);
    connect(m_pLibrary.get(), &Library::loadTrack, m_pPlayerManager.get(),
            &PlayerManager::slotLoadTrackIntoNextAvailableDeck);
    connect(this, &TarvoMainWindow::newSkinLoaded, m_pLibrary.get(),
            &Library::onSkinLoadFinished);
    // Auto DJ plays on the window's decks.
    m_pLibrary->addAutoDJFeature(m_pPlayerManager.get());
}

// Connects both directions: the menu's requests go to the window or straight to a manager, and the
// managers' states come back, so that the menu shows what really happened and not just what was
// clicked. Needs the player, vinyl control, recording and library managers to exist.
void TarvoMainWindow::connectMenuBar() {
    WMainMenuBar* pMenu = m_pMenuBar;
    connect(pMenu, &WMainMenuBar::loadTrackToDeck, this,
            &TarvoMainWindow::slotFileLoadSongPlayer);
    connect(pMenu, &WMainMenuBar::reloadSkin, this, &TarvoMainWindow::rebootTarvoView);
    connect(pMenu, &WMainMenuBar::showAbout, this, &TarvoMainWindow::slotHelpAbout);
    connect(pMenu, &WMainMenuBar::showPreferences, this,
            &TarvoMainWindow::slotOptionsPreferences);
    connect(pMenu, &WMainMenuBar::toggleDeveloperTools, this,
            &TarvoMainWindow::slotDeveloperTools);
    connect(pMenu, &WMainMenuBar::toggleFullScreen, this,
            &TarvoMainWindow::slotViewFullScreen);
    connect(pMenu, &WMainMenuBar::toggleKeyboardShortcuts, this,
            &TarvoMainWindow::slotOptionsKeyboard);
    connect(pMenu, &WMainMenuBar::toggleVinylControl, m_pVCManager.get(),
            &VinylControlManager::toggleVinylControl);
    connect(pMenu, &WMainMenuBar::rescanLibrary, m_pLibrary.get(), &Library::scan);
    connect(pMenu, &WMainMenuBar::createPlaylist, m_pLibrary.get(),
            &Library::slotCreatePlaylist);
    connect(pMenu, &WMainMenuBar::createCrate, m_pLibrary.get(), &Library::slotCreateCrate);
    // The recording manager is the context of the lambda, so the connection ends together with it.
    connect(pMenu, &WMainMenuBar::toggleRecording, m_pRecordingManager.get(),
            [this](bool enable) {
                if (enable) {
                    m_pRecordingManager->startRecording();
                } else {
                    m_pRecordingManager->stopRecording();
                }
            });
    m_pBroadcastEnabled = new ControlProxy(
            QStringLiteral("[Shoutcast]"), QStringLiteral("enabled"), this);
    connect(pMenu, &WMainMenuBar::toggleBroadcasting, this,
            [this](bool enable) { m_pBroadcastEnabled->set(enable ? 1.0 : 0.0); });
    // The menu follows the control, whoever changes it: 1.0 shows broadcasting as on, 0.0 as off.
    m_pBroadcastEnabled->connectValueChanged(this, [pMenu](double value) {
        pMenu->onBroadcastingStateChange(value > 0.0);
    });
    // Quitting from the menu closes the window in the ordinary way, so it passes through the same
    // close event as the window's own button.
    connect(pMenu, &WMainMenuBar::quit, this, &QWidget::close);

    connect(this, &TarvoMainWindow::fullScreenChanged, pMenu,
            &WMainMenuBar::onFullScreenStateChange);
    connect(this, &TarvoMainWindow::newSkinLoaded, pMenu, &WMainMenuBar::onNewSkinLoaded);
    connect(m_pPlayerManager.get(), &PlayerManager::numberOfDecksChanged, pMenu,
            &WMainMenuBar::onNumberOfDecksChanged);
    connect(m_pVCManager.get(), &VinylControlManager::vinylControlDeckEnabled, pMenu,
            &WMainMenuBar::onVinylControlDeckEnabledStateChange);
    connect(m_pRecordingManager.get(), &RecordingManager::isRecording, pMenu,
            &WMainMenuBar::onRecordingStateChange);
    connect(m_pLibrary.get(), &Library::scanStarted, pMenu,
            &WMainMenuBar::onLibraryScanStarted);
    connect(m_pLibrary.get(), &Library::scanFinished, pMenu,
            &WMainMenuBar::onLibraryScanFinished);
    // The decks were added before the signal was connected, so the menu has to be told their
    // number once by hand.
    pMenu->onNumberOfDecksChanged(static_cast<int>(m_pPlayerManager->numberOfDecks()));
}

TarvoMainWindow::~TarvoMainWindow() {
    // Neither a popup nor an exchange of the controller manager may begin while the managers are
    // being taken down.
    m_pPopupTimer->stop();
    m_pControllerCheckTimer->stop();
    // The engine stops before anything it plays goes.
    m_pSoundManager->closeDevices();
    // Only what the user chose, and only when a write of it is still due:
    // a repair of this run is not theirs.
    if (m_pSoundManager->hasStoredConfig() && !m_pSoundManager->saveStoredConfig()) {
        kLogger.warning() << "Cannot write the sound configuration";
    }
    // The dialogs first: their pages and tables watch the managers.
    delete m_pDeveloperToolsDlg;
    // The pointer is null when the dialog has been closed and has deleted itself; deleting null
    // does nothing.
    delete m_pAboutDlg.data();
    delete m_pPrefDlg;
    m_pPrefDlg = nullptr;
    // The menu bar is a child of the window and is deleted only by the Qt base class, after
    // m_pServices has gone. It must not keep that pointer.
    m_pMenuBar->setShellServices(nullptr);
    // The skin's widgets were built with pointers to the players, the library and the other
    // managers, so they go before any of those.
    destroySkinView();
    // If a deck was still playing, the screen saver would otherwise stay blocked on behalf of a
    // window that no longer exists.
    if (m_inhibitScreensaver == kScreenSaverWhilePlaying) {
        tarvo::ScreenSaverHelper::uninhibitInternal();
    }
    // The window still receives events during the rest of the teardown; they must not reach a
    // filter that is about to go.
    removeEventFilter(m_pKeyboard.get());

    // The analysis hands back the tracks it holds while the cache is there.
    m_pAnalyzerQueue.reset();
    // The library was given the recording manager and the track collection, so it goes before
    // both.
    m_pLibrary.reset();
    m_pVCManager.reset();
    m_pRecordingManager.reset();
    m_pBroadcastManager.reset();
    m_pBroadcastSettings.reset();
    // A hung keychain holds up quitting for a moment only.
    CredentialStore::finishInstance(kCredentialStoreQuitMs);
    // A thread left while the program ran may still reach them too.
    ControllerManager::reapFinished();
    // True when this manager's thread does not end in time, or when a thread given up earlier by
    // checkControllerThread is still running. The second question is asked only if the first
    // shutdown succeeded.
    const bool controllerThreadLeft = !m_pControllerManager->shutDown(kControllerQuitMs) ||
            ControllerManager::anyLeftRunning();
    if (controllerThreadLeft) {
        // Its thread may still use the manager and, through the controls,
        // the players, the engine and the effects: they are left to the end
        // of the process, which does not wait for the thread either.
        kLogger.warning() << "A controller script did not stop within" << kControllerQuitMs
                          << "ms; quitting without it";
    } else {
        // The reverse of the order of creation: each object goes before those it was given
        // pointers to.
        m_pControllerManager.reset();
        m_pPlayerManager.reset();
        m_pSoundManager.reset();
        m_pEngineMaster.reset();
        m_pEffectsManager.reset();
    }
    // The collection's table cache keeps the track it showed last: it goes
    // back to the cache too. Then the cache saves what it still holds.
    m_pServices->m_pCollection->releaseTrackSource();
    // Tracks still in the cache are saved through the services into the collection, so the
    // database is disconnected only afterwards.
    GlobalTrackCache::destroyInstance();
    // Carries out every pending deleteLater of this thread now, while the database is still
    // connected. Left alone, these objects would wait for an event loop that may not run again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_pServices->m_pCollection->disconnectDatabase();
    // Drops the window's copy of the connection, so that it is no longer in use when the pooler
    // goes.
    m_pServices->m_database = QSqlDatabase();
    if (m_ownsWaveformFactory) {
        WaveformWidgetFactory::destroy();
    }
    // After every widget and table that asked it for covers.
    if (m_ownsCoverArtCache) {
        CoverArtCache::destroy();
    }
    // The present opener points to the dialogs, which may go with this window; a popup opened
    // later must not call it.
    PopupManager::instance()->setUrlOpener(m_pServices->m_previousUrlOpener);
    // Moving the pointers out leaves the members empty, so the end of the window does not delete
    // what the thread may still use. A shared_ptr<void> made from a unique_ptr still remembers how
    // to delete the real type.
    if (controllerThreadLeft) {
        // In the order of a normal quit; the channel handles last.
        ControllerManager::leaveRunning(std::move(m_pControllerManager),
                {std::shared_ptr<void>(std::move(m_pPlayerManager)),
                        std::shared_ptr<void>(std::move(m_pSoundManager)),
                        std::shared_ptr<void>(std::move(m_pEngineMaster)),
                        std::shared_ptr<void>(std::move(m_pEffectsManager)),
                        std::shared_ptr<void>(std::move(m_pTouchShift)),
                        std::shared_ptr<void>(std::move(m_pServices))});
    }
}

// Removes the present skin view and leaves m_pWidgetParent null. Does nothing when there is no
// view, as before the first load or after a failed one.
void TarvoMainWindow::destroySkinView() {
    if (!m_pWidgetParent) {
        return;
    }
    m_pWidgetParent->hide();
    if (WaveformWidgetFactory* pFactory = WaveformWidgetFactory::instanceIfCreated()) {
        // The factory gives up its waveform widgets before the parent is deleted; otherwise it
        // would be left with pointers to widgets that went with the parent.
        pFactory->destroyWidgets();
    }
    delete m_pWidgetParent;
    m_pWidgetParent = nullptr;
}

// Replaces the view with one freshly built from the configured skin, and keeps the window where it
// was. Position, size and state are noted before the old view goes, because removing it and
// loading the new one can change them.
void TarvoMainWindow::rebootTarvoView() {
    kLogger.debug() << "Now in rebootTarvoView...";
    const QPoint initPosition = pos();
    // Stays at -1 when there was no view before, which skips the repositioning at the end.
    QSize initSize(-1, -1);
    if (QWidget* pCentral = centralWidget()) {
        initSize = pCentral->rect().size();
    }
    const bool wasMaximized = isMaximized();
    // The menu bar hears of the change while the old view still exists.
    m_pMenuBar->onNewSkinAboutToLoad();
    destroySkinView();

    const bool wasFullScreen = isFullScreen();
    if (wasFullScreen) {
        showNormal();
        emit fullScreenChanged(false);
    }

    // There are three outcomes: a view and no error; a view and an error, when the default skin
    // had to step in; or null, when nothing could be loaded. The second is reported at the very
    // end, the third right below.
    m_pWidgetParent = m_pSkinLoader->loadConfiguredSkin(this,
            m_pKeyboard.get(),
            m_pPlayerManager.get(),
            m_pControllerManager.get(),
            m_pLibrary.get(),
            m_pVCManager.get(),
            m_pEffectsManager.get(),
            m_pRecordingManager.get());
    // The reason names the file and what is wrong with it.
    const QString skinError = m_pSkinLoader->lastError();
    const QString scriptStopMessage = m_pSkinLoader->scriptStopMessage();
    if (!scriptStopMessage.isEmpty()) {
        m_pDialogs->showMessage(this, QMessageBox::Warning, tr("Skin scripts stopped"),
                tr("The skin's scripts were stopped; what they did not set keeps its "
                   "default.") +
                        QStringLiteral("\n\n") + scriptStopMessage,
                QMessageBox::Ok, QMessageBox::Ok);
    }
    // The window stays without a view, and newSkinLoaded is not emitted, so the library and the
    // menu are not told of a skin that is not there.
    if (!m_pWidgetParent) {
        QString text = tr("The selected skin cannot be loaded.");
        if (!skinError.isEmpty()) {
            text += QStringLiteral("\n\n") + skinError;
        }
        m_pDialogs->showMessage(this, QMessageBox::Critical, tr("Error in skin file"), text,
                QMessageBox::Ok, QMessageBox::Ok);
        return;
    }
    // The window takes ownership of the view. destroySkinView may still delete it directly, since
    // Qt then takes it out of the window.
    setCentralWidget(m_pWidgetParent);
    // The layout shows a new child only from the event loop; until then
    // the window's size hint leaves the view out.
    m_pWidgetParent->show();
    // A maximized window keeps its size: the new view fills it.
    if (!wasMaximized) {
        adjustSize();
    }
    // The layout places the view now, so that its size is known before
    // the window is shown.
    layout()->activate();

    if (wasFullScreen && !isFullScreen()) {
        showFullScreen();
        emit fullScreenChanged(true);
    } else if (wasMaximized) {
        showMaximized();
    } else if (initSize.width() >= 1 && initSize.height() >= 1) {
        const int newWidth = m_pWidgetParent->width();
        const int newHeight = m_pWidgetParent->height();
        // Keeps the centre of the view in place. With the window at (100, 50) and a change from
        // 1200x800 to 1000x700, the new position is 100 + 200/2 = 200 and 50 + 100/2 = 100.
        int x = initPosition.x() + (initSize.width() - newWidth) / 2;
        int y = initPosition.y() + (initSize.height() - newHeight) / 2;
        const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
        // The lower limit is applied last and wins. For a view 2000 wide on a desktop of 1920, the
        // inner limit is -80 and the result 0, so the left edge stays visible.
        x = std::max(0, std::min(x, desktop.width() - newWidth));
        y = std::max(0, std::min(y, desktop.height() - newHeight));
        move(x, y);
    }
    kLogger.debug() << "rebootTarvoView DONE";
    emit newSkinLoaded();
    // Comes after newSkinLoaded, because the box blocks: by then the default skin is complete and
    // its listeners are informed.
    if (!skinError.isEmpty()) {
        m_pDialogs->showMessage(this, QMessageBox::Warning, tr("Error in skin file"),
                tr("The selected skin cannot be loaded; the default skin is shown.") +
                        QStringLiteral("\n\n") + skinError,
                QMessageBox::Ok, QMessageBox::Ok);
    }
}

// Decks are counted from 1 here and from 0 by deckGroupName: deck 1 asks for the group of index 0.
void TarvoMainWindow::slotFileLoadSongPlayer(int deck) {
    const QString group = PlayerManager::deckGroupName(deck - 1);
    if (ControlObject::get(ConfigKey(group, QStringLiteral("play"))) > 0.0) {
        const QString text = tr("Deck %1 is currently playing a track.").arg(deck) +
                QLatin1Char('\n') + tr("Are you sure you want to load a new track?");
        // No is the default, so a playing track is kept when nobody can be asked.
        if (m_pDialogs->showMessage(this, QMessageBox::Warning, VersionInfo::applicationName(),
                    text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) !=
                QMessageBox::Yes) {
            return;
        }
    }
    // The patterns are joined with spaces, as Qt's file filters expect: "*.aif" and "*.wav" give
    // "Audio (*.aif *.wav)".
    const QString filter =
            tr("Audio (%1)").arg(SoundSourceProxy::getSupportedFileNamePatterns().join(' '));
    const QString location = m_pDialogs->getOpenFileName(this,
            tr("Load track to Deck %1").arg(deck),
            m_pConfig->getValueString(kPlaylistDirectoryKey), filter);
    // A null string means that the dialog was cancelled.
    if (location.isNull()) {
        return;
    }
    // Access is asked for before the player tries to open the file, and for the path with its
    // links resolved.
    Sandbox::askForAccess(QFileInfo(location).canonicalFilePath());
    m_pPlayerManager->slotLoadToDeck(location, deck);
}

// Exchanges the mapping in the running filter and stores the choice, which createManagers reads at
// the next start.
void TarvoMainWindow::slotOptionsKeyboard(bool toggle) {
    m_pKeyboard->setKeyboardMapping(toggle ? m_pKbdConfig.get() : m_pKbdConfigEmpty.get());
    m_pConfig->setValue(kKeyboardEnabledKey, toggle ? 1 : 0);
}

void TarvoMainWindow::slotOptionsPreferences() {
    // The dialog is made once and merely hidden. If it is already open behind the window, raising
    // and activating it brings it to the front.
    m_pPrefDlg->show();
    m_pPrefDlg->raise();
    m_pPrefDlg->activateWindow();
}

void TarvoMainWindow::slotHelpAbout() {
    // One About dialog at a time; it deletes itself when closed.
    if (!m_pAboutDlg) {
        m_pAboutDlg = new DlgAbout(this);
        m_pAboutDlg->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_pAboutDlg->show();
    m_pAboutDlg->raise();
    m_pAboutDlg->activateWindow();
}

void TarvoMainWindow::slotViewFullScreen(bool toggle) {
    // Nothing is emitted when the window is already in the wanted state, so an answer from the
    // menu cannot start another round.
    if (isFullScreen() == toggle) {
        return;
    }
    if (toggle) {
        showFullScreen();
    } else {
        showNormal();
    }
    emit fullScreenChanged(toggle);
}

void TarvoMainWindow::slotDeveloperTools(bool enable) {
    if (!enable) {
        // Only a dialog that exists is connected to this signal, so nothing happens when none is
        // open. The 0 arrives at QDialog::done as its result.
        emit closeDeveloperToolsDlgChecked(0);
        return;
    }
    if (!m_pDeveloperToolsDlg) {
        m_pDeveloperToolsDlg = new DlgDeveloperTools(this, m_pConfig);
        connect(m_pDeveloperToolsDlg, &QObject::destroyed, this,
                &TarvoMainWindow::slotDeveloperToolsClosed);
        connect(this, &TarvoMainWindow::closeDeveloperToolsDlgChecked, m_pDeveloperToolsDlg,
                &QDialog::done);
        // The menu bar must still be there when the dialog is destroyed; the window's destructor
        // deletes the dialog first for that reason.
        connect(m_pDeveloperToolsDlg, &QObject::destroyed, m_pMenuBar,
                &WMainMenuBar::onDeveloperToolsHidden);
    }
    m_pMenuBar->onDeveloperToolsShown();
    m_pDeveloperToolsDlg->show();
    m_pDeveloperToolsDlg->activateWindow();
}

void TarvoMainWindow::slotDeveloperToolsClosed() {
    // The next request then builds a new dialog instead of showing a deleted one.
    m_pDeveloperToolsDlg = nullptr;
}

void TarvoMainWindow::slotUpdateWindowTitle(TrackPointer pTrack) {
    QString title = VersionInfo::applicationTitle();
    if (pTrack) {
        const QString trackInfo = pTrack->getInfo();
        if (!trackInfo.isEmpty()) {
            // Both values are filled in by one call. With two calls in a row, a "%2" inside a
            // track's name would be taken for a place to fill.
            title = QStringLiteral("%1 | %2").arg(trackInfo, title);
        }
    }
    setWindowTitle(title);
}

void TarvoMainWindow::slotChangedPlayingDeck(int deck) {
    if (m_inhibitScreensaver != kScreenSaverWhilePlaying) {
        return;
    }
    // -1 means that no deck is playing, so the screen saver may come again.
    if (deck == -1) {
        tarvo::ScreenSaverHelper::uninhibitInternal();
    } else {
        tarvo::ScreenSaverHelper::inhibitInternal();
    }
}

// Shows the text and opens the sound hardware page if the user answers OK. Cancel is the default,
// so nothing opens when nobody can answer. Blocks until the box is closed.
void TarvoMainWindow::warnNoInput(const QString& text) {
    if (m_pDialogs->showMessage(this, QMessageBox::Warning, VersionInfo::applicationName(),
                text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) ==
            QMessageBox::Ok) {
        m_pPrefDlg->show();
        m_pPrefDlg->showSoundHardwarePage();
    }
}

// Opens the devices and reports a problem at most once per run. An empty text means that they
// opened as stored; after the first warning a further failure is neither logged nor shown.
void TarvoMainWindow::openSoundDevices() {
    const SoundDeviceError err = m_pSoundManager->openAtStart();
    const QString text = soundStartText(err == SOUNDDEVICE_ERROR_OK);
    if (text.isEmpty() || m_soundWarningShown) {
        return;
    }
    m_soundWarningShown = true;
    kLogger.warning() << text;
    showSoundWarning(text);
}

// Distinguishes three cases: opened as stored gives an empty text, not opened warns that nothing
// will be heard, and opened in another way names the device that plays instead.
QString TarvoMainWindow::soundStartText(bool opened) const {
    const SoundManager::StartProblem problem = m_pSoundManager->startProblem();
    if (opened && problem == SoundManager::StartProblem::None) {
        return QString();
    }
    // Takes the most specific reason there is: the problem found at the start, else the sound
    // manager's last error, else the plain statement that no device is configured.
    QString reason = m_pSoundManager->startProblemText();
    if (reason.isEmpty()) {
        reason = m_pSoundManager->getLastErrorMessage();
    }
    if (reason.isEmpty()) {
        reason = tr("No sound output device is configured.");
    }
    const bool jackDown = problem == SoundManager::StartProblem::ApiMissing &&
            m_pSoundManager->storedConfig().getAPI() == QLatin1String("JACK Audio Connection Kit");
    const QString todo = jackDown
            ? tr("Start the JACK server and restart %1, or select a sound device in the "
                 "sound hardware preferences.")
                      .arg(VersionInfo::applicationName())
            : tr("Please select a sound device in the sound hardware preferences.");
    if (!opened) {
        return tr("The sound device could not be opened:\n%1\n"
                  "Tracks play, but nothing is heard. %2")
                .arg(reason, todo);
    }
    // May be null; the name in the text is then empty.
    const SoundDevicePointer pDevice = m_pSoundManager->clockReferenceDevice();
    return tr("The sound configuration could not be opened as stored:\n%1\n"
              "This run plays on \"%2\"; the stored configuration is kept for the next "
              "start. %3")
            .arg(reason, pDevice ? pDevice->getDisplayName() : QString(), todo);
}

void TarvoMainWindow::showSoundWarning(const QString& text) {
    // Asked from the event loop: the window is shown by then. No start-up
    // popup comes over the box.
    QTimer::singleShot(0, this, [this, text] {
        // Noted before the timer is stopped, so that it is started again only if a popup was still
        // due. A popup that has already been shown does not come a second time because of this
        // box.
        const bool popupWaits = m_pPopupTimer->isActive();
        m_pPopupTimer->stop();
        warnNoInput(text);
        if (popupWaits) {
            // Waits for the whole interval again, counted from the closing of the box; the
            // interval is the one last set on the timer.
            m_pPopupTimer->start();
        }
    });
}

void TarvoMainWindow::soundDeviceLost(const QString& message) {
    // Not limited to once per run as the warning at the start is: each loss is logged and shown.
    kLogger.warning() << "Sound device lost:" << message;
    showSoundWarning(message);
}

void TarvoMainWindow::slotNoMicrophoneInputConfigured() {
    warnNoInput(tr("There is no input device selected for this microphone.\n"
                   "Please select an input device in the sound hardware preferences first."));
}

void TarvoMainWindow::slotNoDeckPassthroughInputConfigured() {
    warnNoInput(tr("There is no input device selected for this passthrough control.\n"
                   "Please select an input device in the sound hardware preferences first."));
}

void TarvoMainWindow::slotNoVinylControlInputConfigured() {
    warnNoInput(tr("There is no input device selected for this vinyl control.\n"
                   "Please select an input device in the sound hardware preferences first."));
}

// Shows at most one start-up popup, chosen by the PopupManager. When it names none, the timer is
// not started again and no popup follows from here.
void TarvoMainWindow::onTimeOut() {
    if (m_pPopupTimer) {
        m_pPopupTimer->stop();
        // A box that reports a fault is read first: the popup comes once
        // no box is shown.
        const QWidgetList windows = QApplication::topLevelWidgets();
        // Looks through all top-level windows of the program, so a box opened by another part also
        // holds the popup back.
        if (std::any_of(windows.cbegin(), windows.cend(), [](const QWidget* pWindow) {
                return pWindow->isVisible() && qobject_cast<const QMessageBox*>(pWindow);
            })) {
            m_pPopupTimer->start(kPopupRetryMillis);
            return;
        }
    }
    QDialog* pPopup = nullptr;
    switch (PopupManager::instance()->nextPopupType()) {
    case PopupManager::kWelcome:
        pPopup = new HelpWelcome(this);
        break;
    case PopupManager::kRate:
        pPopup = new RateUS(this, RateUS::kNormal);
        break;
    case PopupManager::kFirstLaunch:
        pPopup = new RateUS(this, RateUS::kFirstLaunch);
        break;
    default:
        return;
    }
    // Scaled before it is shown, by the factor of the skin that is loaded now. The popup then
    // belongs to itself: it is deleted when closed, or with the window if that goes first.
    scaleFixedPopup(pPopup, m_pSkinLoader->getScaleFactor());
    pPopup->setAttribute(Qt::WA_DeleteOnClose);
    pPopup->show();
}
