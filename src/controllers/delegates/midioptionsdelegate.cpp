/*
 * Shows a set of option bits as a list of names and edits it as a single choice. The combo box
 * entries carry their bit as item data; loading selects the first entry whose bit is set, and
 * storing builds a new set from the chosen bit alone. The model holds the set as a MidiOptions
 * value, so both directions go through that type.
 */
#include "controllers/delegates/midioptionsdelegate.h"

#include <QComboBox>
#include <QStringList>

#include "controllers/midimessage.h"
#include "controllers/midiutils.h"

namespace {

// The choices of the editor, in its order.
const MidiOption kEditableOptions[] = {
        MidiOption::None,
        MidiOption::Invert,
        MidiOption::Rot64,
        MidiOption::Rot64Inv,
        MidiOption::Rot64Fast,
        MidiOption::Diff,
        MidiOption::Button,
        MidiOption::Switch,
        MidiOption::Spread64,
        MidiOption::HercJog,
        MidiOption::SelectKnob,
        MidiOption::SoftTakeover,
        MidiOption::Script,
        MidiOption::FourteenBitMsb,
        MidiOption::FourteenBitLsb,
};

} // namespace

MidiOptionsDelegate::MidiOptionsDelegate(QObject* pParent)
        : QStyledItemDelegate(pParent) {
}

QWidget* MidiOptionsDelegate::createEditor(
        QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
    auto* pComboBox = new QComboBox(parent);
    for (MidiOption option : kEditableOptions) {
        const int bit = static_cast<int>(option);
        pComboBox->addItem(midiOptionToText(bit), bit);
    }
    return pComboBox;
}

void MidiOptionsDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* pComboBox = qobject_cast<QComboBox*>(editor);
    if (!pComboBox) {
        return;
    }
    const MidiOptions options = index.data(Qt::EditRole).value<MidiOptions>();
    for (int i = 0; i < pComboBox->count(); ++i) {
        // The entries are tried in the order of kEditableOptions, so with several bits set the
        // earliest entry wins. A set without bits matches nothing, and the new box stays on its
        // first entry, None.
        if ((pComboBox->itemData(i).toInt() & options.all) != 0) {
            pComboBox->setCurrentIndex(i);
            return;
        }
    }
}

void MidiOptionsDelegate::setModelData(
        QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    auto* pComboBox = qobject_cast<QComboBox*>(editor);
    if (!pComboBox) {
        return;
    }
    // The new value replaces the whole set; other bits the mapping had are not merged in.
    const MidiOptions options(
            static_cast<uint16_t>(pComboBox->itemData(pComboBox->currentIndex()).toInt()));
    model->setData(index, QVariant::fromValue(options), Qt::EditRole);
}

QString MidiOptionsDelegate::displayText(const QVariant& value, const QLocale&) const {
    const MidiOptions options = value.value<MidiOptions>();
    QStringList names;
    // Walks the 16 bits from the lowest up, so the names follow bit order and not the editor's
    // order. A value of 0x0005 gives the names of 0x0001 and 0x0004, joined by a comma; a value of
    // 0 gives an empty text.
    for (int bit = 0; bit < 16; ++bit) {
        const int option = 1 << bit;
        if ((options.all & option) != 0) {
            names.append(midiOptionToText(option));
        }
    }
    return names.join(QStringLiteral(", "));
}
