#pragma once

#include "skin/pixmapsource.h"
#include "util/duration.h"
#include "util/performancetimer.h"
#include "widget/paintable.h"
#include "widget/wwidget.h"

class QDomNode;
class QPaintEvent;
class SkinContext;

// A level meter: the lit picture shown over the background up to the
// level, with a peak segment that holds the highest recent level for a
// while and then falls. The frame tick of the waveform display calls
// maybeUpdate(), which repaints only what changed. GUI thread.
class WVuMeter : public WWidget {
    Q_OBJECT
  public:
    explicit WVuMeter(QWidget* pParent = nullptr);

    void setup(const QDomNode& node, const SkinContext& context);
    void setPixmapBackground(
            const PixmapSource& source, Paintable::DrawMode mode, double scaleFactor);
    void setPixmaps(const PixmapSource& source,
            bool bHorizontal,
            Paintable::DrawMode mode,
            double scaleFactor);

    void onConnectedControlChanged(double dParameter, double dValue) override;

    double parameter() const {
        return m_dParameter;
    }
    double peakParameter() const {
        return m_dPeakParameter;
    }

  public slots:
    // Once per frame: repaints at once when level or peak changed since
    // the last paint.
    void maybeUpdate();

  protected slots:
    // Counts the hold down by the elapsed time, then lets the peak fall.
    void updateState(tarvo::Duration elapsed);

  protected:
    void paintEvent(QPaintEvent* pEvent) override;
    // The time since the previous level change; restarts the count.
    virtual tarvo::Duration restartTimer();

  private:
    double m_dParameter;
    double m_dPeakParameter;
    double m_dLastParameter;
    double m_dLastPeakParameter;
    int m_iPixmapLength;
    PaintablePointer m_pPixmapBack;
    PaintablePointer m_pPixmapVu;
    bool m_bHorizontal;
    int m_iPeakHoldSize;
    int m_iPeakFallStep;
    int m_iPeakHoldTime;
    int m_iPeakFallTime;
    double m_dPeakHoldCountdownMs;
    PerformanceTimer m_timer;
};
