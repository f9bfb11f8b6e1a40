#include "widget/knobdraghandler.h"

#include <QApplication>
#include <QColor>
#include <QMouseEvent>
#include <QPixmap>
#include <QWheelEvent>
#include <cmath>

#include "widget/wwidget.h"

namespace {

// Pixels of pointer travel across the whole range.
constexpr double kRangePixels = 127.0;
// Wheel delta across the whole range: 127 notches of 120.
constexpr double kRangeWheelDelta = 120.0 * kRangePixels;

// One blank cursor for all knobs: a cursor is shared data, and making its
// pixmap costs more than the rest of a knob. Made on first use (the GUI
// thread, with the application running) and kept for the program's life.
QCursor blankCursor() {
    static const QCursor* const pCursor = [] {
        QPixmap pixmap(32, 32);
        pixmap.fill(QColor(0, 0, 0, 0));
        return new QCursor(pixmap, 16, 16);
    }();
    return *pCursor;
}

// A NaN sum counts as the top of the range.
double limitToRange(double value) {
    if (!(value <= 1.0)) {
        return 1.0;
    }
    return value < 0.0 ? 0.0 : value;
}

bool isDragButton(Qt::MouseButton button) {
    return button == Qt::LeftButton || button == Qt::MiddleButton;
}

} // namespace

KnobDragHandler::KnobDragHandler()
        : m_bRightButtonPressed(false),
          m_blankCursor(blankCursor()) {
}

double KnobDragHandler::dragValue(const WWidget* pWidget, const QPoint& globalPos) const {
    const QPoint delta = globalPos - m_startPos;
    const double dx = delta.x();
    const double dy = delta.y();
    double distance = std::sqrt(dx * dx + dy * dy);
    // Down or left turns the knob back; the larger component decides.
    const bool vertical = std::abs(dy) > std::abs(dx);
    if ((vertical && dy > 0) || (!vertical && dx < 0)) {
        distance = -distance;
    }
    return limitToRange(pWidget->getControlParameter() + distance / kRangePixels);
}

void KnobDragHandler::mousePressEvent(WWidget* pWidget, QMouseEvent* pEvent) {
    const Qt::MouseButton button = pEvent->button();
    if (isDragButton(button)) {
        m_startPos = pEvent->globalPos();
        QApplication::setOverrideCursor(m_blankCursor);
    } else if (button == Qt::RightButton) {
        pWidget->resetControlParameter();
        m_bRightButtonPressed = true;
    }
}

void KnobDragHandler::mouseMoveEvent(WWidget* pWidget, QMouseEvent* pEvent) {
    if (m_bRightButtonPressed) {
        return;
    }
    const double value = dragValue(pWidget, pEvent->globalPos());
    QCursor::setPos(m_startPos);
    pWidget->setControlParameterDown(value);
    pWidget->update();
}

void KnobDragHandler::mouseReleaseEvent(WWidget* pWidget, QMouseEvent* pEvent) {
    const Qt::MouseButton button = pEvent->button();
    if (isDragButton(button)) {
        const double value = dragValue(pWidget, pEvent->globalPos());
        QCursor::setPos(m_startPos);
        QApplication::restoreOverrideCursor();
        pWidget->setControlParameterUp(value);
        pWidget->update();
    } else if (button == Qt::RightButton) {
        m_bRightButtonPressed = false;
    }
}

void KnobDragHandler::wheelEvent(WWidget* pWidget, QWheelEvent* pEvent) {
    const double value = limitToRange(
            pWidget->getControlParameter() + pEvent->angleDelta().y() / kRangeWheelDelta);
    pWidget->setControlParameter(value);
    pWidget->update();
    pEvent->accept();
}
