#pragma once

#include <QMap>
#include <QObject>
#include <QString>

#include <mutex>

#include "track/trackpointer.h"

// The process-wide record of the track that each player holds. Any thread
// may read it; signals are emitted after the lock is released.
class PlayerInfo : public QObject {
    Q_OBJECT
  public:
    static PlayerInfo& instance();

    // Stores the track of the group (null unloads it).
    void setTrackInfo(const QString& group, const TrackPointer& pTrack);
    // Null when the group holds none.
    TrackPointer getTrackInfo(const QString& group) const;
    // True when any group holds that very track object.
    bool isTrackLoaded(const TrackPointer& pTrack) const;

  signals:
    void trackLoaded(QString group, TrackPointer pTrack);
    void trackUnloaded(QString group, TrackPointer pTrack);

  private:
    PlayerInfo() = default;

    mutable std::mutex m_mutex;
    QMap<QString, TrackPointer> m_loadedTrackMap;
};
