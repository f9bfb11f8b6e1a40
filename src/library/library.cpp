/*
 * Ties the library together: it creates the scanner and the features, passes their signals on to
 * the widgets and turns requests about tracks and directories into calls on the track collection.
 * Features are registered through addFeature(), which connects them to slots that mostly emit a
 * signal of the same purpose again, so features and the track table need not know each other.
 * Widgets are bound after construction and receive the font, row height and click setting held
 * here. A feature must be added before bindLibraryWidget() runs to be bound by it, and
 * onSkinLoadFinished() comes last to activate the first selection.
 */
#include "library/library.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <algorithm>

#include "controllers/keyboard/keyboardeventfilter.h"
#include "library/analysisfeature.h"
#include "library/cratefeature.h"
#include "library/cratefeaturehelper.h"
#include "library/banshee/bansheefeature.h"
#include "library/browse/browsefeature.h"
#include "library/browse/browsetablemodel.h"
#include "library/autodj/autodjfeature.h"
#include "library/dao/directorydao.h"
#include "library/dao/trackdao.h"
#include "library/itunes/itunesfeature.h"
#include "library/librarycontrol.h"
#include "library/playlistfeature.h"
#include "library/recordingfeature.h"
#include "library/rhythmbox/rhythmboxfeature.h"
#include "library/setlogfeature.h"
#include "library/libraryfeature.h"
#include "library/scanner/libraryscanner.h"
#include "library/sidebarmodel.h"
#include "library/tarvolibraryfeature.h"
#include "library/trackcollection.h"
#include "library/trackmodel.h"
#include "library/traktor/traktorfeature.h"
#include "mixer/basetrackplayer.h"
#include "sources/soundsourceproxy.h"
#include "util/errordialoghandler.h"
#include "util/errordialogproperties.h"
#include "util/logger.h"
#include "util/sandbox.h"
#include "widget/wlibrary.h"
#include "widget/wlibrarysidebar.h"
#include "widget/wtracktableview.h"

namespace {

const tarvo::Logger kLogger("Library");

// The directory slots below maintain this setting: adding fills it when empty, removing and
// relocating move it along.
const ConfigKey kPlaylistDirectoryKey(QStringLiteral("[Playlist]"), QStringLiteral("Directory"));
// This key and the next two are read once, in the constructor; the setters for these values do not
// write them back.
const ConfigKey kFontKey(QStringLiteral("[Library]"), QStringLiteral("Font"));
const ConfigKey kRowHeightKey(QStringLiteral("[Library]"), QStringLiteral("RowHeight"));
const ConfigKey kSelectedClickKey(
        QStringLiteral("[Library]"), QStringLiteral("EditMetadataSelectedClick"));
constexpr int kDefaultRowHeight = 20;

// A scan's box names this many of the files it left out.
constexpr int kNamedFilesNotAdded = 5;

} // namespace

// The table is registered under this name and slotShowTrackModel() switches to it, so both have to
// use the same constant.
const QString Library::kTrackTableViewName = QStringLiteral("WTrackTableView");

// The scanner's initializer moves the pool parameter and reads m_pConfig. Members are initialised
// in the order of their declaration, so m_pConfig and m_pDbConnectionPool have to be declared
// ahead of m_pScanner.
Library::Library(QObject* pParent,
        UserSettingsPointer pConfig,
        DbConnectionPoolPtr pDbConnectionPool,
        TrackCollection* pTrackCollection)
        : QObject(pParent),
          m_pConfig(std::move(pConfig)),
          m_pDbConnectionPool(pDbConnectionPool),
          m_pTrackCollection(pTrackCollection),
          m_pSidebarModel(new SidebarModel(this)),
          m_pLibraryControl(new LibraryControl(this)),
          m_pScanner(std::make_unique<LibraryScanner>(
                  std::move(pDbConnectionPool), pTrackCollection, m_pConfig)),
          m_trackTableRowHeight(kDefaultRowHeight),
          m_editMetadataSelectedClick(false) {
    // The scanner's start and finish are passed on as Library's own signals, so listeners such as
    // the browse feature need not know the scanner.
    connect(m_pScanner.get(), &LibraryScanner::scanStarted, this, &Library::scanStarted);
    connect(m_pScanner.get(), &LibraryScanner::scanFinished, this, &Library::scanFinished);
    connect(m_pScanner.get(), &LibraryScanner::filesNotAdded, this, &Library::slotFilesNotAdded);
    // A scan that changed the library may have added tracks to every
    // table; the main one, when large, is selected on a worker.
    connect(m_pScanner.get(), &LibraryScanner::libraryChanged, this, [this] {
        // The features are created further down, after this connection is made, so the handler
        // tests the pointers.
        if (m_pMainFeature) {
            m_pMainFeature->refreshLibraryModelsInBackground();
        }
        if (m_pAnalysisFeature) {
            m_pAnalysisFeature->reloadAnalysisView();
        }
    });

    m_pMainFeature = new TarvoLibraryFeature(this, m_pConfig, m_pTrackCollection);
    addFeature(m_pMainFeature);
    m_pPlaylistFeature = new PlaylistFeature(this, m_pConfig, m_pTrackCollection);
    addFeature(m_pPlaylistFeature);
    m_pCrateFeature = new CrateFeature(this, m_pConfig, m_pTrackCollection);
    addFeature(m_pCrateFeature);
    m_pSetlogFeature = new SetlogFeature(this, m_pConfig, m_pTrackCollection);
    addFeature(m_pSetlogFeature);
    m_pAnalysisFeature =
            new AnalysisFeature(this, m_pConfig, m_pDbConnectionPool, m_pTrackCollection);
    addFeature(m_pAnalysisFeature);
    // Both features inherit the signal from the same base class, which lets one loop connect them;
    // crates declare their own and are connected separately. The analysis feature has to exist by
    // now, as it is the receiver.
    for (BasePlaylistFeature* pFeature :
            std::initializer_list<BasePlaylistFeature*>{m_pPlaylistFeature, m_pSetlogFeature}) {
        connect(pFeature,
                &BasePlaylistFeature::analyzeTracks,
                m_pAnalysisFeature,
                &AnalysisFeature::analyzeTracks);
    }
    connect(m_pCrateFeature,
            &CrateFeature::analyzeTracks,
            m_pAnalysisFeature,
            &AnalysisFeature::analyzeTracks);
    m_pBrowseFeature = new BrowseFeature(this, m_pConfig, m_pTrackCollection);
    addFeature(m_pBrowseFeature);
    // A scan asked for by the browse feature runs in a circle: scanLibrary calls scan(), the
    // scanner reports its start and finish to Library, and Library's signals bring them back to
    // the browse feature.
    connect(m_pBrowseFeature, &BrowseFeature::requestAddDir, this, &Library::slotRequestAddDir);
    connect(m_pBrowseFeature, &BrowseFeature::scanLibrary, this, &Library::scan);
    connect(this, &Library::scanStarted, m_pBrowseFeature, &BrowseFeature::slotLibraryScanStarted);
    connect(this,
            &Library::scanFinished,
            m_pBrowseFeature,
            &BrowseFeature::slotLibraryScanFinished);
    // Other players' libraries: the iTunes one asks for its file, the
    // others are shown where their files are found.
    addFeature(new ITunesFeature(this, m_pConfig, m_pDbConnectionPool, m_pTrackCollection));
    if (TraktorFeature::isSupported()) {
        addFeature(new TraktorFeature(this, m_pConfig, m_pDbConnectionPool, m_pTrackCollection));
    }
    if (RhythmboxFeature::isSupported()) {
        addFeature(
                new RhythmboxFeature(this, m_pConfig, m_pDbConnectionPool, m_pTrackCollection));
    }
    if (BansheeFeature::isSupported()) {
        addFeature(new BansheeFeature(this, m_pConfig, m_pTrackCollection));
    }
    // This only names the default; onSkinLoadFinished() activates it once there are widgets to
    // show it.
    m_pSidebarModel->setDefaultSelection(0);

    // Without a configuration the values from the initializer list stay: a row height of 20 and no
    // editing by a click on a selected cell.
    if (m_pConfig) {
        const QString fontText = m_pConfig->getValueString(kFontKey);
        // An unset font leaves the default-constructed QFont in place instead of parsing an empty
        // description.
        if (!fontText.isEmpty()) {
            m_trackTableFont.fromString(fontText);
        }
        m_trackTableRowHeight = m_pConfig->getValue<int>(kRowHeightKey, kDefaultRowHeight);
        m_editMetadataSelectedClick = m_pConfig->getValue<bool>(kSelectedClickKey, false);
    }
}

// Added after construction because it needs the player manager. A repeated call returns the
// existing feature and ignores its argument; the result is null as long as no manager has been
// given.
AutoDJFeature* Library::addAutoDJFeature(PlayerManagerInterface* pPlayerManager) {
    if (!m_pAutoDJFeature && pPlayerManager) {
        m_pAutoDJFeature =
                new AutoDJFeature(this, m_pConfig, pPlayerManager, m_pTrackCollection);
        addFeature(m_pAutoDJFeature);
    }
    return m_pAutoDJFeature;
}

// Follows the same rule as addAutoDJFeature(): created at most once, and null until a recording
// manager is given.
RecordingFeature* Library::addRecordingFeature(RecordingManager* pRecordingManager) {
    if (!m_pRecordingFeature && pRecordingManager) {
        // A local copy lets the factory below capture the collection pointer alone instead of this
        // object.
        TrackCollection* pCollection = m_pTrackCollection;
        // Each pane lists the recording folder through a file browser of
        // its own.
        m_pRecordingFeature = new RecordingFeature(this,
                m_pConfig,
                pCollection,
                pRecordingManager,
                [pCollection](QObject* pParent) {
                    // The model goes to the pane together with a function that points it at a
                    // folder. That function holds the bare model pointer, so it must not be called
                    // after the model is gone.
                    auto* pModel = new BrowseTableModel(pParent, pCollection);
                    return RecordingBrowseModel{pModel,
                            [pModel](const QString& folder, const QString& fileBeingWritten) {
                                // An empty name, when no file is being written, becomes an empty
                                // list and not a list with one empty entry.
                                pModel->setPath(MDir(folder),
                                        fileBeingWritten.isEmpty()
                                                ? QStringList()
                                                : QStringList{fileBeingWritten});
                            }};
                });
        addFeature(m_pRecordingFeature);
    }
    return m_pRecordingFeature;
}

// The explicit reset puts the scanner's end ahead of the destruction of the other members,
// whatever their order of declaration.
Library::~Library() {
    // The scanner stops before the features and the collection it feeds.
    m_pScanner.reset();
}

// Expects a feature that was not added before: a second call would list it twice and double its
// connections, so each track load would be passed on twice.
void Library::addFeature(LibraryFeature* pFeature) {
    m_features.append(pFeature);
    m_pSidebarModel->addLibraryFeature(pFeature);
    connect(pFeature, &LibraryFeature::showTrackModel, this, &Library::slotShowTrackModel);
    connect(pFeature, &LibraryFeature::switchToView, this, &Library::slotSwitchToView);
    connect(pFeature, &LibraryFeature::loadTrack, this, &Library::slotLoadTrack);
    // The signal is overloaded, so qOverload has to pick the version that carries a group and the
    // play flag.
    connect(pFeature,
            qOverload<TrackPointer, QString, bool>(&LibraryFeature::loadTrackToPlayer),
            this,
            &Library::slotLoadTrackToPlayer);
    connect(pFeature, &LibraryFeature::restoreSearch, this, &Library::slotRestoreSearch);
    connect(pFeature, &LibraryFeature::disableSearch, this, &Library::slotDisableSearch);
    connect(pFeature,
            &LibraryFeature::enableCoverArtDisplay,
            this,
            &Library::enableCoverArtDisplay);
    connect(pFeature, &LibraryFeature::trackSelected, this, &Library::trackSelected);
}

// The model is set before the signals are connected, so an index that arrives through selectIndex
// refers to the model the widget already shows.
void Library::bindSidebarWidget(WLibrarySidebar* pSidebarWidget) {
    m_pLibraryControl->bindSidebarWidget(pSidebarWidget);
    pSidebarWidget->setModel(m_pSidebarModel);
    connect(m_pSidebarModel,
            &SidebarModel::selectIndex,
            pSidebarWidget,
            &WLibrarySidebar::selectIndex);
    connect(pSidebarWidget, &WLibrarySidebar::pressed, m_pSidebarModel, &SidebarModel::pressed);
    connect(pSidebarWidget, &WLibrarySidebar::clicked, m_pSidebarModel, &SidebarModel::clicked);
    connect(pSidebarWidget,
            &WLibrarySidebar::rightClicked,
            m_pSidebarModel,
            &SidebarModel::rightClicked);
    // Expanding a node is handled as a double click on it.
    connect(pSidebarWidget,
            &WLibrarySidebar::expanded,
            m_pSidebarModel,
            &SidebarModel::doubleClicked);
    // Set directly because a signal emitted earlier does not reach a widget bound later; the
    // connection below covers changes from here on.
    pSidebarWidget->slotSetFont(m_trackTableFont);
    connect(this, &Library::setTrackTableFont, pSidebarWidget, &WLibrarySidebar::slotSetFont);
}

// Creates the track table and connects it in both directions: models, view switches and settings
// go in, track loads and selections come out. The values held here are emitted only at the end,
// when the receivers are connected.
void Library::bindLibraryWidget(WLibrary* pLibraryWidget, KeyboardEventFilter* pKeyboard) {
    auto* pTrackTableView =
            new WTrackTableView(pLibraryWidget, m_pConfig, m_pTrackCollection, true);
    if (pKeyboard) {
        pTrackTableView->installEventFilter(pKeyboard);
    }
    // The helper is built for each call from the collection and the configuration, so the table
    // can offer a new crate without a link to the crate feature. The function uses this object and
    // must not be called after its end.
    pTrackTableView->setCreateEmptyCrate([this] {
        return CrateFeatureHelper(m_pTrackCollection, m_pConfig).createEmptyCrate();
    });
    connect(this, &Library::showTrackModel, pTrackTableView, &WTrackTableView::loadTrackModel);
    connect(pTrackTableView, &WTrackTableView::loadTrack, this, &Library::slotLoadTrack);
    connect(pTrackTableView,
            qOverload<TrackPointer, QString, bool>(&WTrackTableView::loadTrackToPlayer),
            this,
            &Library::slotLoadTrackToPlayer);
    pLibraryWidget->registerView(kTrackTableViewName, pTrackTableView);

    connect(this, &Library::switchToView, pLibraryWidget, &WLibrary::switchToView);
    connect(pTrackTableView, &WTrackTableView::trackSelected, this, &Library::trackSelected);
    connect(this,
            &Library::setTrackTableFont,
            pTrackTableView,
            &WTrackTableView::setTrackTableFont);
    connect(this,
            &Library::setTrackTableRowHeight,
            pTrackTableView,
            &WTrackTableView::setTrackTableRowHeight);
    connect(this, &Library::setSelectedClick, pTrackTableView, &WTrackTableView::setSelectedClick);

    m_pLibraryControl->bindLibraryWidget(pLibraryWidget, pKeyboard);
    // Reaches the features added so far; one added later is not bound to this widget. qAsConst
    // keeps the loop from detaching the shared list.
    for (LibraryFeature* pFeature : qAsConst(m_features)) {
        pFeature->bindLibraryWidget(pLibraryWidget, pKeyboard);
    }

    // Signals are not kept for later receivers, so moving these three above the connections would
    // leave the new table without the configured values. Widgets bound earlier simply receive them
    // again.
    emit setTrackTableFont(m_trackTableFont);
    emit setTrackTableRowHeight(m_trackTableRowHeight);
    emit setSelectedClick(m_editMetadataSelectedClick);
}

// The value is stored as well as emitted, so that a widget bound later starts with it. The two
// setters below work the same way.
void Library::setFont(const QFont& font) {
    m_trackTableFont = font;
    emit setTrackTableFont(font);
}

void Library::setRowHeight(int rowHeight) {
    m_trackTableRowHeight = rowHeight;
    emit setTrackTableRowHeight(rowHeight);
}

void Library::setEditMetadataSelectedClick(bool enable) {
    m_editMetadataSelectedClick = enable;
    emit setSelectedClick(enable);
}

// canonicalPath() resolves symbolic links, so access is asked for the real directory. It is empty
// when the directory does not exist.
bool Library::askForDirectoryAccess(const QString& directory) {
    return Sandbox::createSecurityToken(QDir(directory).canonicalPath(), true);
}

// The track interface is reached by a cast across the model's base classes, which gives null for a
// null model or one that lists no tracks; the current view then stays.
void Library::slotShowTrackModel(QAbstractItemModel* model) {
    auto* pTrackModel = dynamic_cast<TrackModel*>(model);
    if (!pTrackModel) {
        return;
    }
    // The model is announced first, then the view is switched, so the table does not come up with
    // the previous model. The search text is the model's own and goes last.
    emit showTrackModel(model);
    emit switchToView(kTrackTableViewName);
    emit restoreSearch(pTrackModel->currentSearch());
}

void Library::slotSwitchToView(const QString& view) {
    emit switchToView(view);
}

void Library::slotLoadTrack(TrackPointer pTrack) {
    emit loadTrack(pTrack);
}

void Library::slotLoadTrackToPlayer(TrackPointer pTrack, QString group, bool play) {
    emit loadTrackToPlayer(pTrack, group, play);
}

// Adds the file to the library if needed and loads it without starting playback. When no track
// comes back, the user sees the reason in a box and the log gets the same text.
void Library::slotLoadLocationToPlayer(QString location, QString group) {
    const TrackPointer pTrack =
            m_pTrackCollection->getTrackDAO().getOrAddTrack(location, true, nullptr);
    if (pTrack) {
        emit loadTrackToPlayer(pTrack, group, false);
        return;
    }
    // Both values go into one arg() call, which fills the two places in a single pass. With
    // chained calls the %2 in a file name such as 50%2 mix.mp3 would be taken for the second
    // place.
    const QString message = tr("The file '%1' could not be loaded: %2")
                                    .arg(QDir::toNativeSeparators(location),
                                            notAddedReason(location));
    kLogger.warning() << message;
    BaseTrackPlayer::showLoadFailedBox(message);
}

// static
QString Library::notAddedReason(const QString& location) {
    // The location is examined again at this point, so the reason describes the file as it is now.
    // When the check has nothing to say, the general text points to the log.
    const QString reason = SoundSourceProxy::unreadableFileReason(QFileInfo(location));
    return reason.isEmpty() ? tr("it could not be added to the library (see the log).") : reason;
}

// Takes the list by value because it is filtered in place. What remains is remembered first and
// then shown in one box.
void Library::slotFilesNotAdded(QStringList paths) {
    // Each file is named once a run: a later scan that meets it again
    // says nothing more of it.
    paths.erase(std::remove_if(paths.begin(),
                        paths.end(),
                        [this](const QString& path) {
                            // m_reportedNotAdded lives in memory only, so after a restart the same
                            // files are reported again.
                            return m_reportedNotAdded.contains(path);
                        }),
            paths.end());
    if (paths.isEmpty()) {
        return;
    }
    for (const QString& path : paths) {
        m_reportedNotAdded.insert(path);
    }
    QStringList lines;
    // With 7 new files, 5 lines name a file and a last one reads "and 2 more."; with exactly 5
    // there is no such last line.
    for (int i = 0; i < paths.size() && i < kNamedFilesNotAdded; ++i) {
        lines.append(QStringLiteral("%1: %2").arg(
                QDir::toNativeSeparators(paths.at(i)), notAddedReason(paths.at(i))));
    }
    if (paths.size() > kNamedFilesNotAdded) {
        lines.append(tr("and %1 more.").arg(paths.size() - kNamedFilesNotAdded));
    }
    ErrorDialogHandler* pHandler = ErrorDialogHandler::instance();
    ErrorDialogProperties* pProps = pHandler->newDialogProperties();
    pProps->setType(ErrorDialogHandler::DLG_WARNING);
    pProps->setTitle(tr("Files not added to the library"));
    // One file has a sentence of its own, so the count never appears next to the wrong plural.
    pProps->setText(paths.size() == 1
                    ? tr("The library scan left 1 file out of the library.")
                    : tr("The library scan left %1 files out of the library.").arg(paths.size()));
    pProps->setInfoText(lines.join(QLatin1Char('\n')));
    // At most one such box at a time.
    pProps->setKey(QStringLiteral("Library::filesNotAdded"));
    pProps->addButton(QMessageBox::Ok);
    pProps->setDefaultButton(QMessageBox::Ok);
    pProps->setEscapeButton(QMessageBox::Ok);
    // The user can go on working while the box is open.
    pProps->setModal(false);
    pHandler->requestErrorDialog(pProps);
}

void Library::slotRestoreSearch(const QString& text) {
    emit restoreSearch(text);
}

void Library::slotDisableSearch() {
    emit disableSearch();
}

// The refresh on request: it updates the same two features as a finished scan, but through
// refreshLibraryModels() and not its background variant.
void Library::slotRefreshLibraryModels() {
    if (m_pMainFeature) {
        m_pMainFeature->refreshLibraryModels();
    }
    if (m_pAnalysisFeature) {
        m_pAnalysisFeature->reloadAnalysisView();
    }
}

// This slot and the next let callers create a playlist or a crate without access to the feature
// behind it.
void Library::slotCreatePlaylist() {
    if (m_pPlaylistFeature) {
        m_pPlaylistFeature->slotCreatePlaylist();
    }
}

void Library::slotCreateCrate() {
    if (m_pCrateFeature) {
        m_pCrateFeature->slotCreateCrate();
    }
}

void Library::slotRequestAddDir(QString directory) {
    // Access is requested before the directory is handed to the database layer, on the same
    // resolved path as in askForDirectoryAccess().
    Sandbox::createSecurityToken(QDir(directory).canonicalPath(), true);
    if (m_pTrackCollection->getDirectoryDAO().addDirectory(directory) ==
            DirectoryDAO::QUERY_FAILED) {
        QMessageBox::information(nullptr,
                tr("Add Directory to Library"),
                tr("Could not add the directory to your library. Either this "
                   "directory is already in your library or you are currently "
                   "rescanning your library."));
    }
    // A setting that already has a value is kept, so adding more directories does not move the
    // playlist directory.
    if (m_pConfig && m_pConfig->getValueString(kPlaylistDirectoryKey).isEmpty()) {
        m_pConfig->setValue(kPlaylistDirectoryKey, directory);
    }
}

// Deals with the tracks according to the chosen type, then drops the directory itself. A type
// other than the two named leaves the tracks alone but still removes the directory.
void Library::slotRequestRemoveDir(QString directory, Library::RemovalType removalType) {
    switch (removalType) {
    case HideTracks:
        m_pTrackCollection->getTrackDAO().markTracksAsTarvoDeleted(directory);
        break;
    case PurgeTracks:
        m_pTrackCollection->purgeTracksInDirectory(QDir(directory).path());
        break;
    default:
        break;
    }
    m_pTrackCollection->getDirectoryDAO().removeDirectory(directory);
    if (!m_pConfig) {
        return;
    }
    const QString current = m_pConfig->getValueString(kPlaylistDirectoryKey);
    // Compared as QDir objects, not as text, so a trailing slash makes no difference: /music/ and
    // /music count as the same directory.
    if (QDir(current) == QDir(directory)) {
        // Read after the removal, so the removed directory cannot be picked again. If /a and /b
        // were listed and /a goes, the setting becomes /b; with none left it is emptied, and the
        // next directory added fills it.
        const QStringList remaining = m_pTrackCollection->getDirectoryDAO().getDirs();
        m_pConfig->setValue(kPlaylistDirectoryKey, remaining.isEmpty() ? QString() : remaining.first());
    }
}

void Library::slotRequestRelocateDir(QString previousDirectory, QString newDirectory) {
    m_pTrackCollection->relocateDirectory(previousDirectory, newDirectory);
    // The setting follows only when it names the relocated directory itself; otherwise it stays as
    // it is.
    if (m_pConfig && m_pConfig->getValueString(kPlaylistDirectoryKey) == previousDirectory) {
        m_pConfig->setValue(kPlaylistDirectoryKey, newDirectory);
    }
}

// Activation waits for the skin because the track table receives showTrackModel and switchToView
// only after bindLibraryWidget() has connected them.
void Library::onSkinLoadFinished() {
    m_pSidebarModel->activateDefaultSelection();
}

// Returns no result; the outcome arrives through the scanner signals connected in the constructor.
void Library::scan() {
    m_pScanner->scan();
}
