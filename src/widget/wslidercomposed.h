#pragma once

#include <QDomNode>

#include "skin/pixmapsource.h"
#include "waveform/widgetrendertimer.h"
#include "widget/paintable.h"
#include "widget/sliderdraghandler.h"
#include "widget/wwidget.h"

class QMouseEvent;
class QPaintEvent;
class QResizeEvent;
class QWheelEvent;
class SkinContext;

// The skin's fader: a slider pixmap drawn over the whole widget as the
// track and a handle pixmap moved along it, horizontally or vertically, by
// the display parameter. Dragging the handle, the wheel and a right click
// (reset) change its controls. GUI thread.
class WSliderComposed : public WWidget {
    Q_OBJECT
  public:
    explicit WSliderComposed(QWidget* pParent = nullptr);

    void setup(const QDomNode& node, const SkinContext& context);

    // With FIXED the widget takes the pixmap's size.
    void setSliderPixmap(const PixmapSource& source, Paintable::DrawMode mode, double scaleFactor);
    void setHandlePixmap(bool horizontal,
            const PixmapSource& source,
            Paintable::DrawMode mode,
            double scaleFactor);

    // The handle's extent along the slider for the current widget size; 0
    // without a handle.
    double calculateHandleLength();

    bool isHorizontal() const {
        return m_bHorizontal;
    }
    double handleLength() const {
        return m_dHandleLength;
    }
    double sliderLength() const {
        return m_dSliderLength;
    }
    bool emitWhileDragging() const {
        return m_handler.emitWhileDragging();
    }

  public slots:
    void onConnectedControlChanged(double dParameter, double dValue) override;
    void fillDebugTooltip(QStringList* debug) override;

  protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void wheelEvent(QWheelEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;

  private:
    void setHandleLength(double length);
    void setSliderLength(double length);
    void setHorizontal(bool horizontal);
    // The widget's width or height by orientation.
    int extent() const;

    double m_dHandleLength;
    double m_dSliderLength;
    bool m_bHorizontal;
    PaintablePointer m_pSlider;
    PaintablePointer m_pHandle;
    SliderDragHandler m_handler;
    WidgetRenderTimer m_renderTimer;
};
