/*
 * Edits a MIDI data byte in a spin box and writes the number back to the model as an int. Each
 * step casts the editor to HexSpinBox and does nothing for another widget.
 */
#include "controllers/delegates/midibytedelegate.h"

#include "controllers/midiutils.h"
#include "widget/hexspinbox.h"

MidiByteDelegate::MidiByteDelegate(QObject* pParent)
        : QStyledItemDelegate(pParent) {
}

QWidget* MidiByteDelegate::createEditor(
        QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
    auto* pSpinBox = new HexSpinBox(parent);
    // A MIDI data byte has seven bits, as the top bit marks a status byte, so 127 is the highest
    // value.
    pSpinBox->setRange(0, 127);
    return pSpinBox;
}

void MidiByteDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* pSpinBox = qobject_cast<HexSpinBox*>(editor);
    if (!pSpinBox) {
        return;
    }
    pSpinBox->setValue(index.data(Qt::EditRole).toInt());
}

void MidiByteDelegate::setModelData(
        QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    auto* pSpinBox = qobject_cast<HexSpinBox*>(editor);
    if (!pSpinBox) {
        return;
    }
    model->setData(index, pSpinBox->value(), Qt::EditRole);
}

QString MidiByteDelegate::displayText(const QVariant& value, const QLocale&) const {
    // The mask keeps the low eight bits, so 0x17F is shown like 0x7F.
    return midiByteToHexText(static_cast<unsigned char>(value.toInt() & 0xFF));
}
