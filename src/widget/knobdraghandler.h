#pragma once

#include <QCursor>
#include <QPoint>

class QMouseEvent;
class QWheelEvent;
class WWidget;

// The mouse behaviour shared by the knobs: a drag turns the knob by the
// distance moved (127 pixels cross the whole range) with the pointer hidden
// and put back after every move, the wheel turns it 1/127 per notch and a
// right press resets its controls. GUI thread.
class KnobDragHandler {
  public:
    KnobDragHandler();

    void mousePressEvent(WWidget* pWidget, QMouseEvent* pEvent);
    void mouseMoveEvent(WWidget* pWidget, QMouseEvent* pEvent);
    void mouseReleaseEvent(WWidget* pWidget, QMouseEvent* pEvent);
    void wheelEvent(WWidget* pWidget, QWheelEvent* pEvent);

    // The widget's parameter moved by the pointer's travel since the press
    // position, limited to 0 … 1.
    double dragValue(const WWidget* pWidget, const QPoint& globalPos) const;

  private:
    bool m_bRightButtonPressed;
    QPoint m_startPos;
    QCursor m_blankCursor;
};
