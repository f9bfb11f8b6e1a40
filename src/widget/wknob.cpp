/*
 * Passes the mouse and wheel events of a display to a drag handler, along with the widget itself,
 * and repaints when the render timer signals.
 */
#include "widget/wknob.h"

WKnob::WKnob(QWidget* pParent)
        : WDisplay(pParent),
          m_renderTimer(tarvo::Duration::fromMillis(20), tarvo::Duration::fromSeconds(1)) {
    // QWidget::update() has several overloads; this picks the one without arguments, which
    // repaints the whole widget.
    connect(&m_renderTimer, &WidgetRenderTimer::update, this, QOverload<>::of(&QWidget::update));
}

void WKnob::mousePressEvent(QMouseEvent* pEvent) {
    m_handler.mousePressEvent(this, pEvent);
}

void WKnob::mouseReleaseEvent(QMouseEvent* pEvent) {
    m_handler.mouseReleaseEvent(this, pEvent);
}

void WKnob::mouseMoveEvent(QMouseEvent* pEvent) {
    m_handler.mouseMoveEvent(this, pEvent);
}

void WKnob::wheelEvent(QWheelEvent* pEvent) {
    m_handler.wheelEvent(this, pEvent);
}
