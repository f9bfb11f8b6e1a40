#pragma once

#include <QList>
#include <QMetaType>

#include <memory>

class Track;

// Shares a Track. Tracks from the GlobalTrackCache carry a deleter that
// hands the track back to the cache when the last pointer goes; uncached
// tracks are deleted at once.
typedef std::shared_ptr<Track> TrackPointer;
typedef std::weak_ptr<Track> TrackWeakPointer;
typedef QList<TrackPointer> TrackPointerList;

Q_DECLARE_METATYPE(TrackPointer)
