#pragma once

#include <QObject>
#include <QString>

#include "track/track.h"
#include "track/trackpointer.h"

class QMouseEvent;
class QWidget;
class WLabel;

// How WTrackText and WTrackProperty follow the track of their deck and
// drag it. GUI thread.
class TrackLabelUtils {
  public:
    // A null track changes nothing. Otherwise the track becomes current,
    // its changes call update on the label, and update runs once now. A
    // track that was current before keeps its connection.
    template<typename Label>
    static void followTrack(Label* pLabel,
            TrackPointer* pCurrentTrack,
            TrackPointer pTrack,
            void (Label::*update)(Track*)) {
        if (!pTrack) {
            return;
        }
        *pCurrentTrack = pTrack;
        QObject::connect(pTrack.get(), &Track::changed, pLabel, update, Qt::UniqueConnection);
        (pLabel->*update)(pTrack.get());
    }

    // Drops every connection from the current track to the label, clears
    // the current track and empties the label.
    static void stopFollowing(WLabel* pLabel, TrackPointer* pCurrentTrack);

    // With the left button held, drags the current track's file with the
    // label as the source and the group as its identifier.
    static void dragOnMouseMove(const QMouseEvent* pEvent,
            QWidget* pLabel,
            const TrackPointer& pCurrentTrack,
            const QString& group);
};
