#pragma once

#include <QStyledItemDelegate>
#include <memory>

class ControlPickerMenu;

// The control of a mapping: shown by its description from the control
// picker (or as the script function it calls), edited as "group,item".
class ControlDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    explicit ControlDelegate(QObject* pParent);
    ~ControlDelegate() override;

    // The column of the row's options; -1 for none. With a column, rows
    // whose options carry the script bit show the script form.
    void setMidiOptionsColumn(int column) {
        m_midiOptionsColumn = column;
    }

    void paint(QPainter* painter,
            const QStyleOptionViewItem& option,
            const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent,
            const QStyleOptionViewItem& option,
            const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor,
            QAbstractItemModel* model,
            const QModelIndex& index) const override;
    QString displayText(const QVariant& value, const QLocale& locale) const override;

  private:
    // Only for the descriptions; never shown.
    const std::unique_ptr<ControlPickerMenu> m_pPicker;
    int m_midiOptionsColumn;
    // Set by paint for the row being painted, read by displayText.
    mutable bool m_isCurrentRowScript;
};
