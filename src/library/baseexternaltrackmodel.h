#pragma once

#include <QList>
#include <QString>
#include <memory>

#include "library/basesqltablemodel.h"

class BaseTrackCache;

// The tracks another player's library holds, imported into a track table
// and a playlist-track table of the library database: all of them, or
// those of one imported playlist in its order. Rows carry the imported
// ids; a track is added to the own library only when it is loaded.
// GUI thread.
class BaseExternalTrackModel : public BaseSqlTableModel {
    Q_OBJECT
  public:
    BaseExternalTrackModel(QObject* pParent,
            TrackCollection* pTrackCollection,
            const char* settingsNamespace,
            const QString& trackTable,
            const QString& playlistTracksTable,
            std::shared_ptr<BaseTrackCache> trackSource);
    ~BaseExternalTrackModel() override;

    // -1 shows every imported track.
    void setPlaylist(int playlistId);
    int playlistId() const {
        return m_playlistId;
    }

    TrackPointer getTrack(const QModelIndex& index) const override;
    bool isColumnInternal(int column) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    int getCapabilities() const override;

    // The locations of the imported playlist's tracks in its order (of
    // every imported track for -1).
    QStringList playlistLocations(int playlistId) const;

  private:
    const QString m_trackTable;
    const QString m_playlistTracksTable;
    const std::shared_ptr<BaseTrackCache> m_trackSource;
    int m_playlistId = -2;
};
