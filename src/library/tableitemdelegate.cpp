/*
 * Gives derived delegates a common frame for painting a cell. paint sets up the painter, lets the
 * table's style draw the item, and then calls the derived class's paintItem.
 */
#include "library/tableitemdelegate.h"

#include <QPainter>
#include <QTableView>

TableItemDelegate::TableItemDelegate(QTableView* pTableView)
        : QStyledItemDelegate(pTableView),
          m_pTableView(pTableView) {
}

QColor TableItemDelegate::textColor(const QStyleOptionViewItem& option) {
    QPalette::ColorGroup colorGroup;
    // Disabled is tested first, so a disabled item in an active window still gets the disabled
    // colours.
    if (!(option.state & QStyle::State_Enabled)) {
        colorGroup = QPalette::Disabled;
    } else if (option.state & QStyle::State_Active) {
        colorGroup = QPalette::Active;
    } else {
        colorGroup = QPalette::Inactive;
    }
    return option.palette.color(colorGroup,
            (option.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                     : QPalette::Text);
}

void TableItemDelegate::paint(QPainter* pPainter,
        const QStyleOptionViewItem& option,
        const QModelIndex& index) const {
    // The view uses one painter for many cells, so the clip and brush must not leak into the next
    // one.
    pPainter->save();
    pPainter->setClipRect(option.rect);
    pPainter->setBrush(QBrush(textColor(option)));
    if (m_pTableView && m_pTableView->style()) {
        m_pTableView->style()->drawControl(
                QStyle::CE_ItemViewItem, &option, pPainter, m_pTableView);
    }
    // Runs after the style's drawing so that the content lies on top of it.
    paintItem(pPainter, option, index);
    pPainter->restore();
}
