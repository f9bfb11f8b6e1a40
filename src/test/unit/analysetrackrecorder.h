#pragma once

#include <QList>
#include <QObject>

#include "track/trackpointer.h"

// Stands in for the analyzer queue: keeps the tracks it is asked to
// analyse.
class AnalyseTrackRecorder : public QObject {
    Q_OBJECT
  public:
    QList<TrackPointer> m_tracks;

  public slots:
    void slotAnalyseTrack(TrackPointer pTrack) {
        m_tracks.append(pTrack);
    }
};
