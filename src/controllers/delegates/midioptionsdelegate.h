#pragma once

#include <QStyledItemDelegate>

// The option bits of an input mapping: shown as the names of all set
// bits, edited by choosing exactly one option (or none).
class MidiOptionsDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    explicit MidiOptionsDelegate(QObject* pParent);

    QWidget* createEditor(QWidget* parent,
            const QStyleOptionViewItem& option,
            const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor,
            QAbstractItemModel* model,
            const QModelIndex& index) const override;
    QString displayText(const QVariant& value, const QLocale& locale) const override;
};
