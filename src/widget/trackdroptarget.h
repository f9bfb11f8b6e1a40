#pragma once

#include <QString>

// A widget that stands for one player and takes track files dropped on it.
// Each implementing widget declares trackDropped as its Qt signal, so that
// calling it through this interface emits the signal.
class TrackDropTarget {
  public:
    virtual ~TrackDropTarget() = default;

    virtual void trackDropped(QString filename, QString group) = 0;
};
