/*
 * Declares a table delegate that keeps the model's channel number counted from 0 while users see
 * and edit it counted from 1; both number forms are plain ints, so only the delegate's methods
 * convert.
 */
#pragma once

#include <QStyledItemDelegate>

// The channel bits of a status byte, shown and edited counted from 1.
class MidiChannelDelegate : public QStyledItemDelegate {
  public:
    explicit MidiChannelDelegate(QObject* pParent);

    QWidget* createEditor(QWidget* parent,
            const QStyleOptionViewItem& option,
            const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor,
            QAbstractItemModel* model,
            const QModelIndex& index) const override;
    QString displayText(const QVariant& value, const QLocale& locale) const override;
};
