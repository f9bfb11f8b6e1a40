/*
 * Turns touches on a widget into mouse events for the virtual mouse handlers of its subclasses,
 * and refreshes tooltip and font on the matching Qt events. The constructor opts in to touch
 * events, without which Qt would deliver none. The button picked when a touch begins stays in a
 * member for the moves and the release that follow. Whatever is not translated goes on to QWidget
 * unchanged.
 */
#include "widget/wwidget.h"

#include <QMouseEvent>
#include <QTouchDevice>
#include <QTouchEvent>

#include "control/controlproxy.h"
#include "widget/fontutils.h"

WWidget::WWidget(QWidget* pParent, Qt::WindowFlags flags)
        : QWidget(pParent, flags),
          WBaseWidget(this),
          m_scaleFactor(1.0),
          m_activeTouchButton(Qt::NoButton),
          m_pTouchShift(new ControlProxy(QStringLiteral("[Controls]"),
                  QStringLiteral("touch_shift"))) {
    setAttribute(Qt::WA_StaticContents);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setFocusPolicy(Qt::ClickFocus);
}

WWidget::~WWidget() {
    delete m_pTouchShift;
}

bool WWidget::touchShift() const {
    return m_pTouchShift->get() != 0.0;
}

bool WWidget::event(QEvent* pEvent) {
    switch (pEvent->type()) {
    case QEvent::ToolTip:
        updateTooltip();
        break;
    case QEvent::FontChange: {
        FontUtils::scalePixelSize(*this, m_scaleFactor);
        break;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        auto* pTouchEvent = static_cast<QTouchEvent*>(pEvent);
        // Events that fail this test reach QWidget as they came; past it, first() below has a
        // point to return.
        if (!isEnabled() || pTouchEvent->touchPoints().isEmpty() ||
                (pTouchEvent->device() &&
                        pTouchEvent->device()->type() == QTouchDevice::TouchPad)) {
            break;
        }
        QEvent::Type mouseEventType;
        if (pEvent->type() == QEvent::TouchBegin) {
            // Picked once per sequence, so that the release carries the same button as the press
            // even if the control changes in between.
            m_activeTouchButton = touchShift() ? Qt::RightButton : Qt::LeftButton;
            mouseEventType = QEvent::MouseButtonPress;
        } else if (pEvent->type() == QEvent::TouchUpdate) {
            mouseEventType = QEvent::MouseMove;
        } else {
            mouseEventType = QEvent::MouseButtonRelease;
        }
        const QTouchEvent::TouchPoint& touchPoint = pTouchEvent->touchPoints().first();
        // Only the first touch point steers the mouse, rounded to whole pixels: (10.6, 3.2)
        // becomes (11, 3).
        QMouseEvent mouseEvent(mouseEventType,
                QPointF(touchPoint.pos().toPoint()),
                QPointF(touchPoint.screenPos().toPoint()),
                static_cast<Qt::MouseButton>(static_cast<int>(m_activeTouchButton)),
                Qt::NoButton,
                pTouchEvent->modifiers());
        return QWidget::event(&mouseEvent);
    }
    default:
        break;
    }
    return QWidget::event(pEvent);
}
