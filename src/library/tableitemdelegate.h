#pragma once

#include <QStyledItemDelegate>

class QTableView;

// The base of the track table's delegates: prepares the painter (clip,
// brush of the text colour, the style's item background) and leaves the
// cell's content to paintItem. GUI thread.
class TableItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    // The view is the delegate's parent; it may be null.
    explicit TableItemDelegate(QTableView* pTableView);
    ~TableItemDelegate() override = default;

    void paint(QPainter* pPainter,
            const QStyleOptionViewItem& option,
            const QModelIndex& index) const override;

    virtual void paintItem(QPainter* pPainter,
            const QStyleOptionViewItem& option,
            const QModelIndex& index) const = 0;

    // The brush colour that paint sets: highlighted text of a selected
    // item, text otherwise, in the item's colour group.
    static QColor textColor(const QStyleOptionViewItem& option);

  protected:
    QTableView* m_pTableView;
};
