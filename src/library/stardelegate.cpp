/*
 * Shows star ratings in a table and lets the pointer edit them in place. The view's entered signal
 * drives cellEntered, which moves one persistent editor from cell to cell and records its index.
 * Both paint methods consult that index, so the delegate leaves the edited cell to the editor. A
 * finished edit runs through commitAndCloseEditor, and the rating is written to the model in
 * setModelData.
 */
#include "library/stardelegate.h"

#include <QTableView>

#include "library/stareditor.h"
#include "library/starrating.h"

StarDelegate::StarDelegate(QTableView* pTableView)
        : TableItemDelegate(pTableView),
          m_isOneCellInEditMode(false) {
    if (pTableView) {
        // QTableView emits entered only while its mouse tracking is on.
        connect(pTableView, &QTableView::entered, this, &StarDelegate::cellEntered);
    }
}

void StarDelegate::paint(QPainter* pPainter,
        const QStyleOptionViewItem& option,
        const QModelIndex& index) const {
    // The open editor shows the edited cell.
    if (index == m_currentEditedCellIndex) {
        return;
    }
    TableItemDelegate::paint(pPainter, option, index);
}

void StarDelegate::paintItem(QPainter* pPainter,
        const QStyleOptionViewItem& option,
        const QModelIndex& index) const {
    // paint has already filtered this cell; the test here covers direct calls, as paintItem is
    // public.
    if (index == m_currentEditedCellIndex) {
        return;
    }
    const StarRating starRating = index.data().value<StarRating>();
    starRating.paint(pPainter, option.rect);
}

QSize StarDelegate::sizeHint(
        const QStyleOptionViewItem& option, const QModelIndex& index) const {
    Q_UNUSED(option);
    return index.data().value<StarRating>().sizeHint();
}

QWidget* StarDelegate::createEditor(QWidget* pParent,
        const QStyleOptionViewItem& option,
        const QModelIndex& index) const {
    QStyleOptionViewItem newOption = option;
    // The option passed in is const and lacks the cell's own data, so a copy is filled from the
    // index for the editor to keep.
    initStyleOption(&newOption, index);
    auto* pEditor = new StarEditor(pParent, m_pTableView, index, newOption);
    connect(pEditor, &StarEditor::editingFinished, this, &StarDelegate::commitAndCloseEditor);
    return pEditor;
}

void StarDelegate::setEditorData(QWidget* pEditor, const QModelIndex& index) const {
    auto* pStarEditor = qobject_cast<StarEditor*>(pEditor);
    if (pStarEditor) {
        pStarEditor->setStarRating(index.data().value<StarRating>());
    }
}

void StarDelegate::setModelData(
        QWidget* pEditor, QAbstractItemModel* pModel, const QModelIndex& index) const {
    auto* pStarEditor = qobject_cast<StarEditor*>(pEditor);
    if (pStarEditor) {
        pModel->setData(index, QVariant::fromValue(pStarEditor->starRating()), Qt::EditRole);
    }
}

void StarDelegate::commitAndCloseEditor() {
    // sender() is null when this is called directly rather than by a signal; nothing is committed
    // then.
    auto* pEditor = qobject_cast<StarEditor*>(sender());
    if (!pEditor) {
        return;
    }
    // The commit comes first because it still needs the editor to read the rating from.
    emit commitData(pEditor);
    emit closeEditor(pEditor);
}

void StarDelegate::cellEntered(QModelIndex index) {
    if (!m_pTableView) {
        return;
    }
    if (index.data().canConvert<StarRating>()) {
        if (m_isOneCellInEditMode) {
            // Must run before the index is overwritten below, since that index is the only record
            // of which cell holds the editor.
            m_pTableView->closePersistentEditor(m_currentEditedCellIndex);
        }
        m_pTableView->openPersistentEditor(index);
        // Kept as a persistent index, so it follows its cell when rows are inserted or moved and
        // turns invalid when the row is removed.
        m_currentEditedCellIndex = index;
        m_isOneCellInEditMode = true;
    } else if (m_isOneCellInEditMode) {
        m_isOneCellInEditMode = false;
        m_pTableView->closePersistentEditor(m_currentEditedCellIndex);
        m_currentEditedCellIndex = QModelIndex();
    }
}
