#pragma once

#include <QIcon>
#include <QList>
#include <QModelIndex>
#include <QPoint>
#include <QString>
#include <QStringList>

#include "library/libraryfeature.h"
#include "track/trackid.h"

class BaseExternalTrackModel;
class BaseTrackCache;
class QAction;
class TrackCollection;
class TreeItem;
class TreeItemModel;

// The common base of the features that show another player's library:
// the tracks of one of its playlists can go to the Auto DJ queue or
// become a playlist of the own library. GUI thread.
class BaseExternalLibraryFeature : public LibraryFeature {
    Q_OBJECT
  public:
    // The title is translated by the subclass; the child model starts with
    // an empty root.
    BaseExternalLibraryFeature(QObject* pParent,
            UserSettingsPointer pConfig,
            TrackCollection* pTrackCollection,
            const QString& title,
            const QString& iconPath);
    ~BaseExternalLibraryFeature() override;

    QVariant title() override;
    QIcon getIcon() override;
    QAbstractItemModel* getChildModel() override;
    bool hasTrackTable() override {
        return true;
    }

  public slots:
    void onRightClick(const QPoint& globalPos) override;
    void onRightClickChild(const QPoint& globalPos, const QModelIndex& index) override;

  protected:
    // The own library's ids of the tracks of the child last right-clicked,
    // and its name.
    virtual void collectRightClickedTracks(QList<TrackId>* trackIds, QString* playlistName) = 0;

    // The own library's ids of those files that exist (adding them to the
    // library).
    QList<TrackId> resolveTrackIds(const QStringList& locations);
    // The name of the child last right-clicked and the ids of the imported
    // playlist's tracks; nothing for a negative id.
    void collectImportedPlaylist(const BaseExternalTrackModel& model,
            int playlistId,
            QList<TrackId>* trackIds,
            QString* playlistName);

    // The id of the imported playlist stored under the name; -1 when none.
    int importedPlaylistId(const QString& playlistsTable, const QString& name) const;

    // Shows the model as the track table, without cover art.
    void showTrackTable(QAbstractItemModel* pModel);
    // Shows the imported playlist; nothing for a negative id (a child that
    // is no playlist).
    void showImportedPlaylist(BaseExternalTrackModel* pModel, int playlistId);
    // The import has started: the sidebar shows the feature loading.
    void showLoading(const QString& loadingTitle);
    // With a finished import's tree: it becomes the children and the
    // source's index and the model show the imported tracks. False when
    // there is none.
    bool takeImportedTree(
            TreeItem* pRoot, BaseTrackCache* pTrackSource, BaseExternalTrackModel* pModel);
    // The import has ended: the feature takes the title, leaves the
    // loading state and is activated again.
    void finishLoading(const QString& title);

    const QModelIndex& lastRightClickedIndex() const {
        return m_lastRightClickedIndex;
    }

    TrackCollection* const m_pTrackCollection;
    TreeItemModel* const m_pChildModel;

  private slots:
    void slotAddToAutoDJ();
    void slotAddToAutoDJTop();
    void slotImportAsTarvoPlaylist();

  private:
    void addToAutoDJ(bool onTop);

    QString m_title;
    const QIcon m_icon;
    QModelIndex m_lastRightClickedIndex;
    QAction* m_pAddToAutoDJAction;
    QAction* m_pAddToAutoDJTopAction;
    QAction* m_pImportAsTarvoPlaylistAction;
};
