#pragma once

#include <QFont>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>

#include "preferences/usersettings.h"
#include "track/trackpointer.h"
#include "util/db/dbconnectionpool.h"

class AnalysisFeature;
class CrateFeature;
class BrowseFeature;
class AutoDJFeature;
class PlaylistFeature;
class SetlogFeature;
class KeyboardEventFilter;
class LibraryControl;
class LibraryFeature;
class LibraryScanner;
class PlayerManagerInterface;
class QAbstractItemModel;
class RecordingFeature;
class RecordingManager;
class SidebarModel;
class TarvoLibraryFeature;
class TrackCollection;
class WLibrary;
class WLibrarySidebar;

// Joins the library's data (track collection, scanner, sidebar features)
// to its widgets: the skin hands it the library panes and sidebars it
// creates, and it relays the features' and tables' requests as its own
// signals. GUI thread.
class Library : public QObject {
    Q_OBJECT
  public:
    // What happens to the tracks of a directory that is no longer watched.
    enum RemovalType {
        KeepTracks = 0,
        HideTracks = 1,
        PurgeTracks = 2,
    };
    Q_ENUM(RemovalType)

    static const QString kTrackTableViewName;

    Library(QObject* pParent,
            UserSettingsPointer pConfig,
            DbConnectionPoolPtr pDbConnectionPool,
            TrackCollection* pTrackCollection);
    ~Library() override;

    void bindSidebarWidget(WLibrarySidebar* pSidebarWidget);
    void bindLibraryWidget(WLibrary* pLibraryWidget, KeyboardEventFilter* pKeyboard);

    void setFont(const QFont& font);
    void setRowHeight(int rowHeight);
    void setEditMetadataSelectedClick(bool enable);
    const QFont& getTrackTableFont() const {
        return m_trackTableFont;
    }
    int getTrackTableRowHeight() const {
        return m_trackTableRowHeight;
    }

    TrackCollection* trackCollection() const {
        return m_pTrackCollection;
    }
    SidebarModel* sidebarModel() const {
        return m_pSidebarModel;
    }
    const QList<LibraryFeature*>& features() const {
        return m_features;
    }
    TarvoLibraryFeature* mainFeature() const {
        return m_pMainFeature;
    }
    PlaylistFeature* playlistFeature() const {
        return m_pPlaylistFeature;
    }
    SetlogFeature* setlogFeature() const {
        return m_pSetlogFeature;
    }
    CrateFeature* crateFeature() const {
        return m_pCrateFeature;
    }
    AnalysisFeature* analysisFeature() const {
        return m_pAnalysisFeature;
    }
    BrowseFeature* browseFeature() const {
        return m_pBrowseFeature;
    }
    DbConnectionPoolPtr dbConnectionPool() const {
        return m_pDbConnectionPool;
    }
    LibraryControl* libraryControl() const {
        return m_pLibraryControl;
    }

    // The Auto DJ entry plays through the players, which the library does
    // not know: their owner adds it, before the widgets are bound. Once;
    // later calls return the entry made first.
    AutoDJFeature* addAutoDJFeature(PlayerManagerInterface* pPlayerManager);
    AutoDJFeature* autoDJFeature() const {
        return m_pAutoDJFeature;
    }
    // The same for the recording pane, which records through the
    // manager's owner's engine.
    RecordingFeature* addRecordingFeature(RecordingManager* pRecordingManager);
    RecordingFeature* recordingFeature() const {
        return m_pRecordingFeature;
    }

    // Keeps access to the directory across sessions where the platform
    // asks for it.
    static bool askForDirectoryAccess(const QString& directory);

  signals:
    void showTrackModel(QAbstractItemModel* model);
    void switchToView(const QString& view);
    void loadTrack(TrackPointer pTrack);
    void loadTrackToPlayer(TrackPointer pTrack, QString group, bool play = false);
    void restoreSearch(const QString&);
    void search(const QString& text);
    void disableSearch();
    void enableCoverArtDisplay(bool);
    void trackSelected(TrackPointer pTrack);
    void setTrackTableFont(QFont font);
    void setTrackTableRowHeight(int rowHeight);
    void setSelectedClick(bool enable);
    void scanStarted();
    void scanFinished();

  public slots:
    void slotShowTrackModel(QAbstractItemModel* model);
    void slotSwitchToView(const QString& view);
    void slotLoadTrack(TrackPointer pTrack);
    void slotLoadTrackToPlayer(TrackPointer pTrack, QString group, bool play);
    void slotLoadLocationToPlayer(QString location, QString group);
    void slotRestoreSearch(const QString& text);
    void slotDisableSearch();
    void slotRefreshLibraryModels();
    void slotCreatePlaylist();
    void slotCreateCrate();
    void slotRequestAddDir(QString directory);
    void slotRequestRemoveDir(QString directory, Library::RemovalType removalType);
    void slotRequestRelocateDir(QString previousDirectory, QString newDirectory);
    void onSkinLoadFinished();
    void scan();

    // Why a file cannot become a track of the library, for the user.
    static QString notAddedReason(const QString& location);

  private slots:
    // One box for a scan's files that did not go into the library.
    void slotFilesNotAdded(QStringList paths);

  private:
    void addFeature(LibraryFeature* pFeature);

    const UserSettingsPointer m_pConfig;
    const DbConnectionPoolPtr m_pDbConnectionPool;
    TrackCollection* const m_pTrackCollection;
    SidebarModel* m_pSidebarModel;
    LibraryControl* m_pLibraryControl;
    QList<LibraryFeature*> m_features;
    TarvoLibraryFeature* m_pMainFeature = nullptr;
    PlaylistFeature* m_pPlaylistFeature = nullptr;
    SetlogFeature* m_pSetlogFeature = nullptr;
    CrateFeature* m_pCrateFeature = nullptr;
    AnalysisFeature* m_pAnalysisFeature = nullptr;
    BrowseFeature* m_pBrowseFeature = nullptr;
    AutoDJFeature* m_pAutoDJFeature = nullptr;
    RecordingFeature* m_pRecordingFeature = nullptr;
    std::unique_ptr<LibraryScanner> m_pScanner;
    QFont m_trackTableFont;
    int m_trackTableRowHeight;
    bool m_editMetadataSelectedClick;
    // Files a scan of this run left out and a box named already.
    QSet<QString> m_reportedNotAdded;
};
