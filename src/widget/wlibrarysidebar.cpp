/*
 * Turns mouse, drag and key input on the feature tree into signals, expansion changes and calls on
 * the SidebarFeatureModel. A drag passes through dragEnterEvent, then dragMoveEvent, where the
 * model judges the row under the pointer, and a release over the view ends in dropEvent, which
 * hands over the whole URL list. Moving to another row also restarts a timer, and its expiry in
 * timerEvent toggles that row. The key handling and toggleSelectedItem both work on
 * firstSelectedRow and report through the inherited pressed signal.
 */
#include "widget/wlibrarysidebar.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMimeData>
#include <QTimerEvent>

#include "util/logger.h"
#include "widget/draganddrophelper.h"
#include "widget/sidebarfeaturemodel.h"

namespace {

const tarvo::Logger kLogger("WLibrarySidebar");

constexpr int kExpandDelayMillis = 250;

} // namespace

WLibrarySidebar::WLibrarySidebar(QWidget* pParent)
        : QTreeView(pParent),
          WBaseWidget(this) {
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(false);
    // Turns dragging on again and accepts drops.
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(true);
    setAcceptDrops(true);
    setAutoScroll(true);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // With the column sized to its contents instead of stretched to the view, a long name can be
    // reached by scrolling sideways.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

WLibrarySidebar::~WLibrarySidebar() {
    m_expandTimer.stop();
}

// Null when no model is set or it is of another type; callers have to check.
SidebarFeatureModel* WLibrarySidebar::featureModel() const {
    return dynamic_cast<SidebarFeatureModel*>(model());
}

bool WLibrarySidebar::isOwnMoveDrag(const QDropEvent* pEvent) const {
    return pEvent->source() == this && pEvent->possibleActions().testFlag(Qt::MoveAction);
}

QModelIndex WLibrarySidebar::firstSelectedRow() const {
    const QItemSelectionModel* pSelection = selectionModel();
    if (!pSelection) {
        return QModelIndex();
    }
    const QModelIndexList rows = pSelection->selectedRows();
    return rows.isEmpty() ? QModelIndex() : rows.first();
}

void WLibrarySidebar::contextMenuEvent(QContextMenuEvent* pEvent) {
    emit rightClicked(pEvent->globalPos(), indexAt(pEvent->pos()));
}

// Only the payload counts here; whether the row under the pointer takes it is settled in
// dragMoveEvent.
void WLibrarySidebar::dragEnterEvent(QDragEnterEvent* pEvent) {
    const QMimeData* pData = pEvent->mimeData();
    kLogger.debug() << "WLibrarySidebar::dragEnterEvent" << pData->formats();
    // Every feature is taken to accept track files and playlists.
    if (pData->hasUrls() &&
            !DragAndDropHelper::filesFromUrls(pData->urls(), false, true).isEmpty()) {
        pEvent->acceptProposedAction();
        return;
    }
    pEvent->ignore();
}

void WLibrarySidebar::dragMoveEvent(QDragMoveEvent* pEvent) {
    const QModelIndex index = indexAt(pEvent->pos());
    // Small moves within one row do not restart the delay. A drag that leaves one row after 200 ms
    // gives the next row its full 250 ms.
    if (index != m_hoverIndex) {
        m_expandTimer.stop();
        m_hoverIndex = index;
        m_expandTimer.start(kExpandDelayMillis, this);
    }
    // The base class looks after auto-scrolling and the drop indicator but also sets the event's
    // accepted state. It therefore runs first, and each path below overwrites its answer.
    QTreeView::dragMoveEvent(pEvent);

    const QMimeData* pData = pEvent->mimeData();
    if (!pData->hasUrls() || isOwnMoveDrag(pEvent)) {
        pEvent->ignore();
        return;
    }
    SidebarFeatureModel* pModel = featureModel();
    if (!pModel) {
        pEvent->acceptProposedAction();
        return;
    }
    const QList<QUrl> urls = pData->urls();
    // One accepted URL is enough: if the second of three is accepted, the loop stops there and the
    // drag is allowed. dropAccept still gets the full list.
    for (const QUrl& url : urls) {
        if (pModel->dragMoveAccept(index, url)) {
            pEvent->acceptProposedAction();
            return;
        }
    }
    pEvent->ignore();
}

void WLibrarySidebar::timerEvent(QTimerEvent* pEvent) {
    if (pEvent->timerId() != m_expandTimer.timerId()) {
        QTreeView::timerEvent(pEvent);
        return;
    }
    // A QBasicTimer repeats until stopped; without this the row would open and close again every
    // 250 ms while the drag rests on it.
    m_expandTimer.stop();
    // A timer event carries no position, so the cursor is read afresh. The row is toggled only if
    // the cursor is still on the one that started the timer.
    const QPoint pos = viewport()->mapFromGlobal(QCursor::pos());
    if (!viewport()->rect().contains(pos)) {
        return;
    }
    const QModelIndex index = indexAt(pos);
    if (index.isValid() && index == m_hoverIndex) {
        setExpanded(index, !isExpanded(index));
    }
}

void WLibrarySidebar::dropEvent(QDropEvent* pEvent) {
    const QMimeData* pData = pEvent->mimeData();
    if (!pData->hasUrls() || isOwnMoveDrag(pEvent)) {
        pEvent->ignore();
        return;
    }
    SidebarFeatureModel* pModel = featureModel();
    if (!pModel) {
        return;
    }
    if (pModel->dropAccept(indexAt(pEvent->pos()), pData->urls(), pEvent->source())) {
        pEvent->acceptProposedAction();
    } else {
        pEvent->ignore();
    }
}

void WLibrarySidebar::keyPressEvent(QKeyEvent* pEvent) {
    switch (pEvent->key()) {
    case Qt::Key_Return:
        toggleSelectedItem();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // The base class moves the selection first, so that firstSelectedRow reads the new row.
        // Where the selection cannot move, as with Up on the first row, pressed is emitted for the
        // same row again.
        QTreeView::keyPressEvent(pEvent);
        // Activate the feature under the new selection without a further key.
        const QModelIndex selected = firstSelectedRow();
        if (selected.isValid()) {
            emit pressed(selected);
        }
        return;
    }
    default:
        QTreeView::keyPressEvent(pEvent);
    }
}

void WLibrarySidebar::toggleSelectedItem() {
    const QModelIndex selected = firstSelectedRow();
    if (!selected.isValid()) {
        return;
    }
    emit pressed(selected);
    setExpanded(selected, !isExpanded(selected));
}

bool WLibrarySidebar::isLeafItemSelected() const {
    const QModelIndex selected = firstSelectedRow();
    if (!selected.isValid()) {
        return false;
    }
    // A valid index implies that the view has a model, so model() needs no null check here.
    if (!model()->hasChildren(selected)) {
        return true;
    }
    const SidebarFeatureModel* pModel = featureModel();
    return pModel && pModel->hasTrackTable(selected);
}

void WLibrarySidebar::selectIndex(const QModelIndex& index) {
    QItemSelectionModel* pPrevious = selectionModel();
    // The fresh selection model holds just this index, so the former selection goes away with the
    // old model and needs no clearing.
    auto* pSelection = new QItemSelectionModel(model(), this);
    pSelection->select(index, QItemSelectionModel::Select);
    setSelectionModel(pSelection);
    // The view made the previous one (or this function did); nobody else
    // holds it.
    if (pPrevious && pPrevious->parent() == this) {
        // setSelectionModel leaves the replaced model alive, so without this each call would add
        // one more child to the view.
        pPrevious->deleteLater();
    }
    if (index.parent().isValid()) {
        expand(index.parent());
    }
    scrollTo(index, QAbstractItemView::EnsureVisible);
}

void WLibrarySidebar::slotSetFont(QFont font) {
    setFont(font);
}

bool WLibrarySidebar::event(QEvent* pEvent) {
    if (pEvent->type() == QEvent::ToolTip) {
        updateTooltip();
    }
    return QTreeView::event(pEvent);
}
