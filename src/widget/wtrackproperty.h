#pragma once

#include <QString>

#include "preferences/usersettings.h"
#include "track/trackpointer.h"
#include "widget/trackdroptarget.h"
#include "widget/wlabel.h"

class QDomNode;
class QDragEnterEvent;
class QDropEvent;
class QMouseEvent;
class SkinContext;
class Track;

// One Qt property of a deck's track, named by the skin child "Property"
// (album, key, bpm, durationFormatted and so on). Drops and drags as
// WTrackText does. A property the track lacks, or one that is no text,
// leaves the label's text as it is. GUI thread.
class WTrackProperty : public WLabel, public TrackDropTarget {
    Q_OBJECT
  public:
    WTrackProperty(
            const QString& group, UserSettingsPointer pConfig, QWidget* pParent = nullptr);

    void setup(const QDomNode& node, const SkinContext& context) override;

  signals:
    void trackDropped(QString filename, QString group) override;

  public slots:
    // A null track changes nothing.
    void slotTrackLoaded(TrackPointer pTrack);
    // Empties the label, whatever the tracks.
    void slotLoadingTrack(TrackPointer pNewTrack, TrackPointer pOldTrack);

  protected:
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;

  private slots:
    void updateLabel(Track* pTrack);

  private:
    const QString m_group;
    const UserSettingsPointer m_pConfig;
    TrackPointer m_pCurrentTrack;
    QString m_property;
};
