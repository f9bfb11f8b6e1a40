/*
 * Converts between the channel as stored, counted from 0, and as users know it, counted from 1.
 * The offset is added for the editor and the display and taken off again when the editor's value
 * is stored, so the three places must change together.
 */
#include "controllers/delegates/midichanneldelegate.h"

#include <QSpinBox>

MidiChannelDelegate::MidiChannelDelegate(QObject* pParent)
        : QStyledItemDelegate(pParent) {
}

QWidget* MidiChannelDelegate::createEditor(
        QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
    auto* pSpinBox = new QSpinBox(parent);
    pSpinBox->setRange(1, 16);
    return pSpinBox;
}

void MidiChannelDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* pSpinBox = qobject_cast<QSpinBox*>(editor);
    if (!pSpinBox) {
        return;
    }
    pSpinBox->setValue(index.data(Qt::EditRole).toInt() + 1);
}

void MidiChannelDelegate::setModelData(
        QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    auto* pSpinBox = qobject_cast<QSpinBox*>(editor);
    if (!pSpinBox) {
        return;
    }
    // Channel 1 in the editor is stored as 0 and channel 16 as 15, which fits the four channel
    // bits.
    model->setData(index, pSpinBox->value() - 1, Qt::EditRole);
}

QString MidiChannelDelegate::displayText(const QVariant& value, const QLocale&) const {
    return QString::number((value.toInt() & 0xFF) + 1);
}
