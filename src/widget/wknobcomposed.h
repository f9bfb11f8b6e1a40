#pragma once

#include <QDomNode>

#include "skin/pixmapsource.h"
#include "waveform/widgetrendertimer.h"
#include "widget/knobdraghandler.h"
#include "widget/paintable.h"
#include "widget/wwidget.h"

class QMouseEvent;
class QPaintEvent;
class QWheelEvent;
class SkinContext;

// A knob drawn as one pixmap rotated over a fixed background: the display
// parameter 0 … 1 maps linearly to the minimum … maximum angle (degrees,
// clockwise), about the widget centre moved by the skin's offsets. The
// mouse turns it as it does a WKnob.
class WKnobComposed : public WWidget {
    Q_OBJECT
  public:
    explicit WKnobComposed(QWidget* pParent = nullptr);

    void setup(const QDomNode& node, const SkinContext& context);

    void setPixmapBackground(const PixmapSource& source, Paintable::DrawMode mode,
            double scaleFactor);
    void setPixmapKnob(const PixmapSource& source, Paintable::DrawMode mode, double scaleFactor);

    void onConnectedControlChanged(double parameter, double value) override;

    double minAngle() const {
        return m_dMinAngle;
    }
    double maxAngle() const {
        return m_dMaxAngle;
    }
    // Pixels from the widget centre, already scaled.
    double knobCenterXOffset() const {
        return m_dKnobCenterXOffset;
    }
    double knobCenterYOffset() const {
        return m_dKnobCenterYOffset;
    }
    double lastDrawnAngle() const {
        return m_dCurrentAngle;
    }

  protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void wheelEvent(QWheelEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;

  private:
    double angleForParameter(double parameter) const;

    double m_dCurrentAngle;
    PaintablePointer m_pKnob;
    PaintablePointer m_pPixmapBack;
    KnobDragHandler m_handler;
    double m_dMinAngle;
    double m_dMaxAngle;
    double m_dKnobCenterXOffset;
    double m_dKnobCenterYOffset;
    WidgetRenderTimer m_renderTimer;
};
