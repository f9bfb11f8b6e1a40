/*
 * Lets the user pick a rating by hovering. Mouse moves are turned into a star count by
 * starAtPosition and kept in m_starRating, which paintEvent draws over the style's item
 * background. A mouse release changes nothing itself: it emits editingFinished, and the listener
 * reads the result through starRating().
 */
#include "library/stareditor.h"

#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QTableView>

#include "library/tableitemdelegate.h"

StarEditor::StarEditor(QWidget* pParent,
        QTableView* pTableView,
        const QModelIndex& index,
        const QStyleOptionViewItem& option)
        : QWidget(pParent),
          m_pTableView(pTableView),
          m_index(index),
          m_styleOption(option),
          m_starRating(1, 5) {
    // Without tracking, Qt sends move events only while a button is held, and the stars would not
    // follow a hovering pointer.
    setMouseTracking(true);
}

QSize StarEditor::sizeHint() const {
    return m_starRating.sizeHint();
}

int StarEditor::starAtPosition(int x) const {
    const int ratingWidth = m_starRating.sizeHint().width();
    // The left edge clears the rating.
    if (x < ratingWidth * 0.05) {
        return 0;
    }
    const int placeWidth = ratingWidth / m_starRating.maxStarCount();
    if (placeWidth <= 0) {
        return 0;
    }
    // With 5 places of 15 pixels the width is 75: x = 3 lies below 3.75 and gave 0 above, x = 4
    // gives 1, x = 15 gives 2, x = 74 gives 5, and x = 75 gives 6, which the next check turns into
    // 0.
    const int star = x / placeWidth + 1;
    if (star <= 0 || star > m_starRating.maxStarCount()) {
        return 0;
    }
    return star;
}

void StarEditor::paintEvent(QPaintEvent* pEvent) {
    Q_UNUSED(pEvent);
    // A copy, so that a selection once shown does not stick.
    QStyleOptionViewItem option = m_styleOption;
    option.rect = rect();
    option.state |= QStyle::State_MouseOver;
    // The selection is asked for at each paint because it can change while the editor is open.
    if (m_pTableView && m_pTableView->selectionModel() &&
            m_pTableView->selectionModel()->isSelected(m_index)) {
        option.state |= QStyle::State_Selected;
    }

    QPainter painter(this);
    painter.save();
    painter.setClipRect(option.rect);
    QStyle* pStyle = m_pTableView ? m_pTableView->style() : style();
    // The background goes first; drawn later it would cover the stars.
    pStyle->drawControl(QStyle::CE_ItemViewItem, &option, &painter, m_pTableView);
    painter.setBrush(QBrush(TableItemDelegate::textColor(option)));
    m_starRating.paint(&painter, option.rect);
    painter.restore();
}

void StarEditor::mouseMoveEvent(QMouseEvent* pEvent) {
    const int star = starAtPosition(pEvent->x());
    // Repaints only when the pointer reaches another star, not on every pixel.
    if (star != m_starRating.starCount() && star != -1) {
        m_starRating.setStarCount(star);
        update();
    }
}

void StarEditor::leaveEvent(QEvent* pEvent) {
    Q_UNUSED(pEvent);
    // Clears only the editor's copy; without editingFinished the model keeps its rating.
    m_starRating.setStarCount(0);
    update();
}

void StarEditor::mouseReleaseEvent(QMouseEvent* pEvent) {
    Q_UNUSED(pEvent);
    emit editingFinished();
}
