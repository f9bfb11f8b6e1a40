#pragma once

#include "waveform/widgetrendertimer.h"
#include "widget/knobdraghandler.h"
#include "widget/wdisplay.h"

class QMouseEvent;
class QWheelEvent;

// A display whose controls the mouse turns: drag, wheel and a right click
// that resets them.
class WKnob : public WDisplay {
    Q_OBJECT
  public:
    explicit WKnob(QWidget* pParent = nullptr);

  protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void wheelEvent(QWheelEvent* pEvent) override;

  private:
    WidgetRenderTimer m_renderTimer;
    KnobDragHandler m_handler;
};
