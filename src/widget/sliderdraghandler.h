#pragma once

class QMouseEvent;
class QWheelEvent;
class WWidget;

// The handle arithmetic of a slider: the handle's offset from the start of
// the slider in pixels, moved by parameters, pointer drags and the wheel.
// With range = slider length - handle length, parameter p sits at
// range * p on a horizontal slider and range * (1 - p) on a vertical one
// (maximum at the top); 0 when range <= 0. GUI thread.
class SliderDragHandler {
  public:
    SliderDragHandler();

    void setHandleLength(double length) {
        m_dHandleLength = length;
    }
    void setSliderLength(double length) {
        m_dSliderLength = length;
    }
    void setHorizontal(bool horizontal) {
        m_bHorizontal = horizontal;
    }
    // False: a drag writes only on release, and parameters arriving
    // meanwhile are not taken over.
    void setEmitWhileDragging(bool emitWhileDragging) {
        m_bEmitWhileDragging = emitWhileDragging;
    }
    bool emitWhileDragging() const {
        return m_bEmitWhileDragging;
    }

    double position() const {
        return m_dPosition;
    }
    void setPosition(double position) {
        m_dPosition = position;
    }
    // The next parameter counts as new.
    void forgetLastValue() {
        m_dLastValue = -1.0;
    }

    // Not limited to the range.
    double positionForParameter(double parameter) const;
    double parameterForPosition(double position) const;

    // Moves the handle to the parameter, limited to the range, and repaints
    // when it moved; nothing while dragging or for the last value taken.
    void takeParameter(WWidget* pWidget, double parameter);

    void mousePressEvent(WWidget* pWidget, QMouseEvent* pEvent);
    void mouseMoveEvent(WWidget* pWidget, QMouseEvent* pEvent);
    void mouseReleaseEvent(WWidget* pWidget, QMouseEvent* pEvent);
    void wheelEvent(WWidget* pWidget, QWheelEvent* pEvent);

  private:
    double range() const {
        return m_dSliderLength - m_dHandleLength;
    }
    // 0 … range when range > 0; a position that is no number becomes 0.
    double limitToRange(double position) const;
    double pointerPosition(const QMouseEvent* pEvent) const;

    double m_dStartHandlePosition;
    double m_dStartPointerPosition;
    bool m_bRightButtonPressed;
    double m_dLastValue;
    double m_dPosition;
    double m_dHandleLength;
    double m_dSliderLength;
    bool m_bHorizontal;
    bool m_bDragging;
    bool m_bEmitWhileDragging;
};
