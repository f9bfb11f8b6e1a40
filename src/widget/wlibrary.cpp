/*
 * Pages are kept in two places, the widget stack and a name map; registerView fills both so that
 * switchToView can turn a name into a page. A switch first saves the scroll position of a track
 * table being left, then shows and activates the new page and, if that is a track table, restores
 * its position. Searches go to whichever page is shown, reached by a dynamic_cast to the
 * LibraryView interface.
 */
#include "widget/wlibrary.h"

#include <QEvent>
#include <QMutexLocker>

#include "util/logger.h"
#include "widget/libraryview.h"
#include "widget/wtracktableview.h"

namespace {

const tarvo::Logger kLogger("WLibrary");

} // namespace

WLibrary::WLibrary(QWidget* pParent)
        : QStackedWidget(pParent),
          WBaseWidget(this) {
}

bool WLibrary::registerView(QString name, QWidget* pView) {
    QMutexLocker lock(&m_mutex);
    if (m_viewMap.contains(name)) {
        return false;
    }
    if (!dynamic_cast<LibraryView*>(pView)) {
        kLogger.debug() << "WARNING: Attempted to register a view with WLibrary "
                        << "that does not implement the LibraryView interface. "
                        << "Ignoring.";
        return false;
    }
    addWidget(pView);
    m_viewMap.insert(name, pView);
    return true;
}

LibraryView* WLibrary::getActiveView() const {
    QMutexLocker lock(&m_mutex);
    return dynamic_cast<LibraryView*>(currentWidget());
}

void WLibrary::switchToView(const QString& name) {
    QMutexLocker lock(&m_mutex);
    // Must come before the page changes, while currentWidget() is still the table being left. An
    // unknown name also gets this far and then returns with the page unchanged.
    if (auto* pTable = qobject_cast<WTrackTableView*>(currentWidget())) {
        pTable->saveCurrentModelScrollPosition();
    }
    QWidget* pWidget = m_viewMap.value(name, nullptr);
    if (!pWidget) {
        return;
    }
    // Naming the page already shown does not activate it again.
    if (currentWidget() != pWidget) {
        setCurrentWidget(pWidget);
        if (LibraryView* pView = dynamic_cast<LibraryView*>(pWidget)) {
            pView->activateView();
        }
    }
    if (auto* pTable = qobject_cast<WTrackTableView*>(pWidget)) {
        kLogger.debug() << "trying to restore position";
        pTable->restoreCurrentModelScrollPosition();
    }
}

void WLibrary::search(const QString& text) {
    // The lock covers only the lookup; applySearch runs after its release.
    LibraryView* pView = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        pView = dynamic_cast<LibraryView*>(currentWidget());
    }
    if (!pView) {
        kLogger.debug() << "WARNING: Attempted to search in a library with no view shown";
        return;
    }
    pView->applySearch(text);
}

bool WLibrary::event(QEvent* pEvent) {
    if (pEvent->type() == QEvent::ToolTip) {
        updateTooltip();
    }
    return QStackedWidget::event(pEvent);
}
