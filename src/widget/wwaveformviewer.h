#pragma once

#include <QPoint>
#include <QString>

#include "preferences/usersettings.h"
#include "track/trackpointer.h"
#include "widget/trackdroptarget.h"
#include "widget/wwidget.h"

class ControlProxy;
class QDomNode;
class SkinContext;
class ViewerWaveformWidget;

// Hosts the scrolling waveform of one deck: keeps the deck's zoom control
// and the widget's zoom in step, turns left drags into scratching and
// right drags into bending the jog wheel, zooms on the mouse wheel, hands
// the widget its size and track and takes dropped tracks. It draws nothing
// itself. Without a widget presses, moves, the wheel, resizes and tracks
// do nothing; a release still ends a drag. GUI thread only.
class WWaveformViewer : public WWidget, public TrackDropTarget {
    Q_OBJECT
  public:
    WWaveformViewer(const QString& group, UserSettingsPointer pConfig, QWidget* pParent = nullptr);
    ~WWaveformViewer() override;

    const QString& getGroup() const {
        return m_group;
    }

    // Not owned; null removes it.
    void setWaveformWidget(ViewerWaveformWidget* pWidget);
    ViewerWaveformWidget* getWaveformWidget() const {
        return m_pWaveformWidget;
    }

    void setup(const QDomNode& node, const SkinContext& context);
    // The widget's zoom, and the zoom control when it differs.
    void setZoom(int zoom);
    // Clamped into [0, 1].
    void setPlayMarkerPosition(double position);
    void setBeatGridAlpha(int alpha);

  signals:
    void trackDropped(QString filename, QString group) override;
    // The zoom changed through the zoom control or the mouse wheel, after
    // the widget took it; the waveform widget factory spreads it to the
    // other viewers when zoom synchronisation is on.
    void zoomChanged(WWaveformViewer* pViewer);

  public slots:
    void slotTrackLoaded(TrackPointer pTrack);
    void slotLoadingTrack(TrackPointer pNewTrack, TrackPointer pOldTrack);

  protected:
    void wheelEvent(QWheelEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;

  private slots:
    void onZoomChange(double zoom);
    void slotWidgetDead();

  private:
    // The coordinate along the waveform.
    int alongWaveform(const QPoint& position) const;
    double scratchPosition(const QPoint& position) const;

    const QString m_group;
    UserSettingsPointer m_pConfig;
    ControlProxy* m_pZoom;
    ControlProxy* m_pScratchPositionEnable;
    ControlProxy* m_pScratchPosition;
    ControlProxy* m_pWheel;
    bool m_bScratching;
    bool m_bBending;
    QPoint m_mouseAnchor;
    ViewerWaveformWidget* m_pWaveformWidget;
};
