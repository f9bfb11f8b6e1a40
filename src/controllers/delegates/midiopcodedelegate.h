#pragma once

#include <QStyledItemDelegate>

// The opcode of a status byte by name; the editor offers Note On, Note
// Off, CC and Pitch Bend.
class MidiOpCodeDelegate : public QStyledItemDelegate {
  public:
    explicit MidiOpCodeDelegate(QObject* pParent);

    QWidget* createEditor(QWidget* parent,
            const QStyleOptionViewItem& option,
            const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor,
            QAbstractItemModel* model,
            const QModelIndex& index) const override;
    QString displayText(const QVariant& value, const QLocale& locale) const override;
};
