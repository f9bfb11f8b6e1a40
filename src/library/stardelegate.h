#pragma once

#include <QPersistentModelIndex>

#include "library/tableitemdelegate.h"

// The rating column as stars. The cell under the pointer holds an open
// StarEditor, so that the stars follow the pointer and a click stores
// them; at most one such editor is open.
class StarDelegate : public TableItemDelegate {
    Q_OBJECT
  public:
    explicit StarDelegate(QTableView* pTableView);

    void paint(QPainter* pPainter,
            const QStyleOptionViewItem& option,
            const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* pParent,
            const QStyleOptionViewItem& option,
            const QModelIndex& index) const override;
    void setEditorData(QWidget* pEditor, const QModelIndex& index) const override;
    void setModelData(QWidget* pEditor,
            QAbstractItemModel* pModel,
            const QModelIndex& index) const override;

    void paintItem(QPainter* pPainter,
            const QStyleOptionViewItem& option,
            const QModelIndex& index) const override;

  private slots:
    void commitAndCloseEditor();
    void cellEntered(QModelIndex index);

  private:
    QPersistentModelIndex m_currentEditedCellIndex;
    bool m_isOneCellInEditMode;
};
