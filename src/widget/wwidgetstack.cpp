/*
 * Switches pages in answer to controls and reports the page back to them. A trigger's listener
 * signals one of two mappers, which turn the sender into a page index for showIndex() or
 * hideIndex(). Every path ends in setCurrentIndex(), whose currentChanged signal informs the
 * listeners and, after Init(), writes the current-page control. While the stack is hidden the
 * slots do nothing, and showEvent() catches up from that control.
 */
#include "widget/wwidgetstack.h"

#include <QEvent>
#include <QShowEvent>

#include "control/controlobject.h"
#include "widget/widgetstackcontrollistener.h"

namespace {

ConfigKey keyOf(const ControlObject* pControl) {
    return pControl ? pControl->getKey() : ConfigKey();
}

} // namespace

WWidgetStack::WWidgetStack(QWidget* pParent,
        ControlObject* pNextControl,
        ControlObject* pPrevControl,
        ControlObject* pCurrentPageControl)
        : QStackedWidget(pParent),
          WBaseWidget(this),
          m_showMapper(this),
          m_hideMapper(this),
          m_nextControl(keyOf(pNextControl), this),
          m_prevControl(keyOf(pPrevControl), this),
          m_currentPageControl(keyOf(pCurrentPageControl), this) {
    m_nextControl.connectValueChanged(this, &WWidgetStack::onNextControlChanged);
    m_prevControl.connectValueChanged(this, &WWidgetStack::onPrevControlChanged);
    m_currentPageControl.connectValueChanged(this, &WWidgetStack::onCurrentPageControlChanged);
    connect(&m_showMapper, &QSignalMapper::mappedInt, this, &WWidgetStack::showIndex);
    connect(&m_hideMapper, &QSignalMapper::mappedInt, this, &WWidgetStack::hideIndex);
}

void WWidgetStack::Init() {
    WBaseWidget::Init();
    // Connected here and not in the constructor, so that pages added before this call, the first
    // of which becomes current at once, do not write to the control.
    connect(this, &QStackedWidget::currentChanged, this, &WWidgetStack::onCurrentPageChanged);
}

QSize WWidgetStack::sizeHint() const {
    // QStackedWidget's own hint would make room for the largest of all the pages.
    const QWidget* pPage = currentWidget();
    return pPage ? pPage->sizeHint() : QSize();
}

QSize WWidgetStack::minimumSizeHint() const {
    const QWidget* pPage = currentWidget();
    return pPage ? pPage->minimumSizeHint() : QSize();
}

// Without pages there is nothing to step to.
void WWidgetStack::onNextControlChanged(double v) {
    const int pages = count();
    // A button's release arrives as 0 and must not step again; the page count must not be 0 for
    // the modulo below.
    if (!isVisible() || v <= 0.0 || pages == 0) {
        return;
    }
    setCurrentIndex((currentIndex() + 1) % pages);
}

void WWidgetStack::onPrevControlChanged(double v) {
    const int pages = count();
    if (!isVisible() || v <= 0.0 || pages == 0) {
        return;
    }
    int index = currentIndex() - 1;
    // Wraps by adding, since -1 % 3 is -1 in C++: with 3 pages, page 0 leads to -1 + 3 = 2.
    if (index < 0) {
        index += pages;
    }
    setCurrentIndex(index);
}

void WWidgetStack::onCurrentPageControlChanged(double v) {
    if (!isVisible()) {
        return;
    }
    // Fractions are cut off, so 2.9 selects page 2; Qt ignores an index that has no page.
    setCurrentIndex(static_cast<int>(v));
}

void WWidgetStack::onCurrentPageChanged(int index) {
    if (!isVisible()) {
        return;
    }
    m_currentPageControl.set(index);
}

void WWidgetStack::showIndex(int index) {
    if (!isVisible()) {
        return;
    }
    setCurrentIndex(index);
}

void WWidgetStack::hideIndex(int index) {
    // A trigger that goes off for a page no longer current must not move the stack away from the
    // page now shown.
    if (!isVisible() || index != currentIndex()) {
        return;
    }
    const auto target = m_hideMap.constFind(index);
    if (target != m_hideMap.constEnd()) {
        setCurrentIndex(target.value());
    } else {
        // With 3 pages, hiding page 2 leads to (2 + 1) % 3 = 0; a single page leads back to itself
        // and stays.
        setCurrentIndex((index + 1) % count());
    }
}

void WWidgetStack::showEvent(QShowEvent* pEvent) {
    QStackedWidget::showEvent(pEvent);
    // Read before the triggers are set, so that a page change they might set off cannot alter
    // which page is picked.
    const int page = static_cast<int>(m_currentPageControl.get());
    for (auto it = m_listeners.constBegin(); it != m_listeners.constEnd(); ++it) {
        it.value()->setControl(it.key() == page ? 1.0 : 0.0);
    }
    setCurrentIndex(page);
}

void WWidgetStack::addWidgetWithControl(
        QWidget* pWidget, ControlObject* pTrigger, int onHideSelect) {
    // The maps and mappers below remember this number, so it must keep meaning the same page:
    // removing or inserting pages in front of it would break them.
    const int index = addWidget(pWidget);
    if (pTrigger) {
        auto* pListener = new WidgetStackControlListener(this, pTrigger, index);
        m_showMapper.setMapping(pListener, index);
        m_hideMapper.setMapping(pListener, index);
        m_listeners[index] = pListener;
        if (pTrigger->get() > 0.0) {
            setCurrentIndex(index);
        }
        // Done before the listener's signals are connected, so that nothing it emits in this call
        // reaches the mappers.
        pListener->onCurrentWidgetChanged(currentIndex());
        connect(pListener,
                &WidgetStackControlListener::switchToWidget,
                &m_showMapper,
                QOverload<>::of(&QSignalMapper::map));
        connect(pListener,
                &WidgetStackControlListener::hideWidget,
                &m_hideMapper,
                QOverload<>::of(&QSignalMapper::map));
        connect(this,
                &QStackedWidget::currentChanged,
                pListener,
                &WidgetStackControlListener::onCurrentWidgetChanged);
    }
    // Works while the stack is hidden too, as does the trigger check above. If several pages
    // qualify, the one added last stays current until showEvent() decides by the control.
    if (m_currentPageControl.get() == index) {
        setCurrentIndex(index);
    }
    if (onHideSelect != -1) {
        // Looked up only when the page is hidden, so it may name a page that is yet to be added.
        m_hideMap[index] = onHideSelect;
    }
}

bool WWidgetStack::event(QEvent* pEvent) {
    if (pEvent->type() == QEvent::ToolTip) {
        updateTooltip();
    }
    return QStackedWidget::event(pEvent);
}
