/*
 * Ties one page of a widget stack to a trigger control. Changes of the control become switch or
 * hide signals, and onCurrentWidgetChanged() writes the stack's current page back to the control.
 */
#include "widget/widgetstackcontrollistener.h"

#include "control/controlobject.h"

WidgetStackControlListener::WidgetStackControlListener(
        QObject* pParent, ControlObject* pTrigger, int index)
        : QObject(pParent),
          m_trigger(pTrigger ? pTrigger->getKey() : ConfigKey(), this),
          m_index(index) {
    m_trigger.connectValueChanged(this, &WidgetStackControlListener::slotValueChanged);
}

void WidgetStackControlListener::setControl(double value) {
    m_trigger.set(value);
}

void WidgetStackControlListener::slotValueChanged(double v) {
    if (v > 0.0) {
        emit switchToWidget();
    } else {
        emit hideWidget();
    }
}

void WidgetStackControlListener::onCurrentWidgetChanged(int index) {
    if (!m_trigger.valid()) {
        return;
    }
    if (index == m_index) {
        // Any value other than 0 counts as raised already and is left alone. With m_index 2, page
        // 2 raises a trigger at 0, and page 0 lowers it again.
        if (m_trigger.get() == 0.0) {
            m_trigger.set(1.0);
        }
    } else if (m_trigger.get() != 0.0) {
        m_trigger.set(0.0);
    }
}
