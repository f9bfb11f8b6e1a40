/*
 * Converts pointer, wheel and parameter input into a handle offset in pixels and writes the
 * resulting parameter to the widget. The lengths and the orientation must be set before input
 * arrives, as each conversion rests on them. When emitting while dragging, a press records anchors
 * and each move writes; otherwise the handle follows the pointer and the release writes the value.
 */
#include "widget/sliderdraghandler.h"

#include <QMouseEvent>
#include <QWheelEvent>
#include <cmath>

#include "widget/wwidget.h"

namespace {

// 127 wheel notches of 120 cross the whole range.
constexpr double kRangeWheelDelta = 120.0 * 127.0;

// A NaN sum counts as the top of the range.
double limitToUnit(double value) {
    // Negated because a comparison with NaN is false, so NaN takes this branch too.
    if (!(value <= 1.0)) {
        return 1.0;
    }
    return value < 0.0 ? 0.0 : value;
}

} // namespace

SliderDragHandler::SliderDragHandler()
        : m_dStartHandlePosition(0.0),
          m_dStartPointerPosition(0.0),
          m_bRightButtonPressed(false),
          m_dLastValue(-1.0),
          m_dPosition(0.0),
          m_dHandleLength(0.0),
          m_dSliderLength(0.0),
          m_bHorizontal(false),
          m_bDragging(false),
          m_bEmitWhileDragging(true) {
}

double SliderDragHandler::positionForParameter(double parameter) const {
    const double r = range();
    if (r <= 0.0) {
        return 0.0;
    }
    // With a slider of 110 and a handle of 10 the range is 100: parameter 0.25 sits at 25
    // horizontally and at 75 vertically.
    return m_bHorizontal ? r * parameter : r * (1.0 - parameter);
}

double SliderDragHandler::parameterForPosition(double position) const {
    const double r = range();
    if (r <= 0.0) {
        return 0.0;
    }
    return m_bHorizontal ? position / r : 1.0 - position / r;
}

double SliderDragHandler::limitToRange(double position) const {
    const double r = range();
    if (r <= 0.0) {
        return position;
    }
    if (!(position > 0.0)) {
        return 0.0;
    }
    return position > r ? r : position;
}

double SliderDragHandler::pointerPosition(const QMouseEvent* pEvent) const {
    const QPointF pos = pEvent->localPos();
    return std::round(m_bHorizontal ? pos.x() : pos.y());
}

void SliderDragHandler::takeParameter(WWidget* pWidget, double parameter) {
    // A drag stores its value in m_dLastValue, so the same value coming back from the control is
    // dropped here and cannot shift the handle.
    if (m_bDragging || parameter == m_dLastValue) {
        return;
    }
    m_dLastValue = parameter;
    const double position = limitToRange(positionForParameter(parameter));
    if (position != m_dPosition) {
        m_dPosition = position;
        pWidget->update();
    }
}

void SliderDragHandler::mousePressEvent(WWidget* pWidget, QMouseEvent* pEvent) {
    if (!m_bEmitWhileDragging) {
        // The handle jumps to centre under the pointer.
        m_dStartPointerPosition = 0.0;
        m_dStartHandlePosition = 0.0;
        mouseMoveEvent(pWidget, pEvent);
        m_bDragging = true;
        return;
    }
    if (pEvent->button() == Qt::RightButton) {
        // The reset comes back as a parameter, which moves the handle.
        pWidget->resetControlParameter();
        m_bRightButtonPressed = true;
        return;
    }
    // The anchors keep the handle from jumping: with a handle of 10 at 40, a press at 47 stores
    // 42, and a move to 52 gives 52 - 5 - 42 + 40 = 45.
    m_dStartPointerPosition = pointerPosition(pEvent) - m_dHandleLength / 2.0;
    m_dStartHandlePosition = m_dPosition;
}

void SliderDragHandler::mouseMoveEvent(WWidget* pWidget, QMouseEvent* pEvent) {
    if (m_bRightButtonPressed) {
        return;
    }
    m_dPosition = limitToRange(pointerPosition(pEvent) - m_dHandleLength / 2.0 -
            m_dStartPointerPosition + m_dStartHandlePosition);
    m_dLastValue = parameterForPosition(m_dPosition);
    if (m_bEmitWhileDragging) {
        pWidget->setControlParameter(m_dLastValue);
    }
    pWidget->update();
}

void SliderDragHandler::mouseReleaseEvent(WWidget* pWidget, QMouseEvent* pEvent) {
    if (!m_bEmitWhileDragging) {
        // The final move sets m_dLastValue from the release position before it is written below.
        mouseMoveEvent(pWidget, pEvent);
        m_bDragging = false;
    }
    if (pEvent->button() == Qt::RightButton) {
        m_bRightButtonPressed = false;
    } else {
        pWidget->setControlParameter(m_dLastValue);
    }
}

void SliderDragHandler::wheelEvent(WWidget* pWidget, QWheelEvent* pEvent) {
    // Starts from the control's value, not the handle's pixel position; one notch takes 0.5 to
    // about 0.508.
    const double value = limitToUnit(
            pWidget->getControlParameter() + pEvent->angleDelta().y() / kRangeWheelDelta);
    pWidget->setControlParameter(value);
    takeParameter(pWidget, value);
    pWidget->update();
    pEvent->accept();
}
