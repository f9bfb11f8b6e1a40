#pragma once

#include <QItemEditorCreatorBase>

#include "library/tableitemdelegate.h"

class QCheckBox;
class QItemEditorFactory;

// The BPM column: the text with the lock state drawn as the style sheet of
// "LibraryBPMButton" shows a check box, and a precise spin box as editor.
class BPMDelegate : public TableItemDelegate {
    Q_OBJECT
  public:
    explicit BPMDelegate(QTableView* pTableView);
    ~BPMDelegate() override;

    void paintItem(QPainter* pPainter,
            const QStyleOptionViewItem& option,
            const QModelIndex& index) const override;

  private:
    QCheckBox* m_pCheckBox;
    QItemEditorFactory* m_pFactory;
};

// The BPM editor: a frameless spin box from 0 to 1000 with 8 decimals.
class BpmEditorCreator : public QItemEditorCreatorBase {
  public:
    BpmEditorCreator() = default;
    ~BpmEditorCreator() override = default;

    QWidget* createWidget(QWidget* pParent) const override;
    QByteArray valuePropertyName() const override;
};
