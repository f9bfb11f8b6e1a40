#pragma once

#include <QString>

#include "preferences/usersettings.h"
#include "track/trackpointer.h"
#include "widget/trackdroptarget.h"
#include "widget/wlabel.h"

class QDragEnterEvent;
class QDropEvent;
class QMouseEvent;
class Track;

// The artist and title of a deck's track. A track file dropped on it goes
// to the deck; dragging it drags the track's file. It keeps following a
// track's changes until the deck starts loading the next one. GUI thread.
class WTrackText : public WLabel, public TrackDropTarget {
    Q_OBJECT
  public:
    WTrackText(const QString& group, UserSettingsPointer pConfig, QWidget* pParent = nullptr);

  signals:
    void trackDropped(QString fileName, QString group) override;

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
};
