#pragma once

#include <QList>
#include <QModelIndex>
#include <QPoint>
#include <QString>

#include "library/libraryfeature.h"
#include "track/trackid.h"

class BaseExternalTrackModel;
class QAction;
class TrackCollection;

// The common base of the features that show another player's library:
// the tracks of one of its playlists can go to the Auto DJ queue or
// become a playlist of the own library. GUI thread.
class BaseExternalLibraryFeature : public LibraryFeature {
    Q_OBJECT
  public:
    BaseExternalLibraryFeature(QObject* pParent,
            UserSettingsPointer pConfig,
            TrackCollection* pTrackCollection);
    ~BaseExternalLibraryFeature() override;

  public slots:
    void onRightClick(const QPoint& globalPos) override;
    void onRightClickChild(const QPoint& globalPos, const QModelIndex& index) override;

  protected:
    // The own library's ids of the tracks of the child last right-clicked,
    // and its name.
    virtual void collectRightClickedTracks(QList<TrackId>* trackIds, QString* playlistName) = 0;

    // The own library's ids of the tracks of the imported playlist whose
    // files exist (adding them to the library); -1 takes every track.
    QList<TrackId> resolvePlaylistTracks(const BaseExternalTrackModel& model, int playlistId);

    const QModelIndex& lastRightClickedIndex() const {
        return m_lastRightClickedIndex;
    }

    TrackCollection* const m_pTrackCollection;

  private slots:
    void slotAddToAutoDJ();
    void slotAddToAutoDJTop();
    void slotImportAsTarvoPlaylist();

  private:
    void addToAutoDJ(bool onTop);

    QModelIndex m_lastRightClickedIndex;
    QAction* m_pAddToAutoDJAction;
    QAction* m_pAddToAutoDJTopAction;
    QAction* m_pImportAsTarvoPlaylistAction;
};
