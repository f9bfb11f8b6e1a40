/*
 * Offers a fixed choice of MIDI opcodes in a combo box. Each entry carries its opcode as item data
 * beside the visible name, and loading and storing go by that data, so neither the order of the
 * entries nor their wording matters to the model.
 */
#include "controllers/delegates/midiopcodedelegate.h"

#include <QComboBox>

#include "control/midiopcode.h"
#include "controllers/midiutils.h"

MidiOpCodeDelegate::MidiOpCodeDelegate(QObject* pParent)
        : QStyledItemDelegate(pParent) {
}

QWidget* MidiOpCodeDelegate::createEditor(
        QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
    auto* pComboBox = new QComboBox(parent);
    for (int opCode : {MIDI_NOTE_ON, MIDI_NOTE_OFF, MIDI_CC, MIDI_PITCH_BEND}) {
        pComboBox->addItem(midiOpCodeToText(opCode), opCode);
    }
    return pComboBox;
}

void MidiOpCodeDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* pComboBox = qobject_cast<QComboBox*>(editor);
    if (!pComboBox) {
        return;
    }
    const int opCode = index.data(Qt::EditRole).toInt();
    // Searches by the stored number. An opcode that is not among the entries leaves the current
    // selection alone, which in a new box is the first entry.
    for (int i = 0; i < pComboBox->count(); ++i) {
        if (pComboBox->itemData(i).toInt() == opCode) {
            pComboBox->setCurrentIndex(i);
            return;
        }
    }
}

void MidiOpCodeDelegate::setModelData(
        QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    auto* pComboBox = qobject_cast<QComboBox*>(editor);
    if (!pComboBox) {
        return;
    }
    // The item data is the int given to addItem, so the model receives the opcode and not its
    // text.
    model->setData(index, pComboBox->itemData(pComboBox->currentIndex()), Qt::EditRole);
}

QString MidiOpCodeDelegate::displayText(const QVariant& value, const QLocale&) const {
    return midiOpCodeToText(value.toInt());
}
