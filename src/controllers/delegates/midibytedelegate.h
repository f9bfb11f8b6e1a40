#pragma once

#include <QStyledItemDelegate>

// A MIDI data byte: shown as "0x7F", edited in a hexadecimal spin box of
// 0 to 127.
class MidiByteDelegate : public QStyledItemDelegate {
  public:
    explicit MidiByteDelegate(QObject* pParent);

    QWidget* createEditor(QWidget* parent,
            const QStyleOptionViewItem& option,
            const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor,
            QAbstractItemModel* model,
            const QModelIndex& index) const override;
    QString displayText(const QVariant& value, const QLocale& locale) const override;
};
