#pragma once

#include <QModelIndex>
#include <QStyleOptionViewItem>
#include <QWidget>

#include "library/starrating.h"

class QTableView;

// The hover editor of a rating cell: the stars follow the pointer, leaving
// clears them, a click ends the edit with the stars under the pointer.
class StarEditor : public QWidget {
    Q_OBJECT
  public:
    StarEditor(QWidget* pParent,
            QTableView* pTableView,
            const QModelIndex& index,
            const QStyleOptionViewItem& option);

    QSize sizeHint() const override;

    void setStarRating(const StarRating& starRating) {
        m_starRating = starRating;
    }
    StarRating starRating() const {
        return m_starRating;
    }

    // The star under the x position: 0 left of 5 % of the rating's width
    // and beyond its last star.
    int starAtPosition(int x) const;

  signals:
    void editingFinished();

  protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void leaveEvent(QEvent* pEvent) override;

  private:
    QTableView* m_pTableView;
    QModelIndex m_index;
    QStyleOptionViewItem m_styleOption;
    StarRating m_starRating;
};
