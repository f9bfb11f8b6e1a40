/*
 * Leaves the choice of child to its layout: widgets are handed straight to it, and a resize passes
 * on the new size so that it can pick the one to show.
 */
#include "widget/wsizeawarestack.h"

#include <QEvent>
#include <QResizeEvent>

#include "widget/sizeawarelayout.h"

WSizeAwareStack::WSizeAwareStack(QWidget* pParent)
        : QWidget(pParent),
          WBaseWidget(this),
          m_pLayout(new SizeAwareLayout(this)) {
}

void WSizeAwareStack::addWidget(QWidget* pWidget) {
    m_pLayout->addWidget(pWidget);
}

bool WSizeAwareStack::event(QEvent* pEvent) {
    if (pEvent->type() == QEvent::ToolTip) {
        updateTooltip();
    }
    return QWidget::event(pEvent);
}

void WSizeAwareStack::resizeEvent(QResizeEvent* pEvent) {
    m_pLayout->setCurrentIndexForSize(pEvent->size());
}
