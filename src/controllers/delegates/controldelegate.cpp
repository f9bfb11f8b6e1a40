/*
 * Shows and edits one control key per table row. Painting first notes in a mutable flag whether
 * the row calls a script; the base class then asks displayText for the text, which sees only the
 * value and relies on that flag. Editing turns the key into "group,item" text and back, and text
 * of another shape leaves the model as it was.
 */
#include "controllers/delegates/controldelegate.h"

#include <QLineEdit>

#include "controllers/midimessage.h"
#include "controllers/picker/controlpickermenu.h"
#include "preferences/configkey.h"

ControlDelegate::ControlDelegate(QObject* pParent)
        : QStyledItemDelegate(pParent),
          m_pPicker(std::make_unique<ControlPickerMenu>(nullptr)),
          m_midiOptionsColumn(-1),
          m_isCurrentRowScript(false) {
}

// Defined here because the unique_ptr needs the full ControlPickerMenu type, which the header only
// declares.
ControlDelegate::~ControlDelegate() = default;

void ControlDelegate::paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (m_midiOptionsColumn != -1) {
        const QModelIndex optionsIndex = index.sibling(index.row(), m_midiOptionsColumn);
        const MidiOptions options = optionsIndex.data(Qt::DisplayRole).value<MidiOptions>();
        m_isCurrentRowScript = options.testFlag(MidiOption::Script);
    }
    // The base class calls displayText from here, so the flag must already hold this row's state.
    QStyledItemDelegate::paint(painter, option, index);
}

QWidget* ControlDelegate::createEditor(
        QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
    return new QLineEdit(parent);
}

void ControlDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* pLineEdit = qobject_cast<QLineEdit*>(editor);
    if (!pLineEdit) {
        return;
    }
    const ConfigKey key = index.data(Qt::EditRole).value<ConfigKey>();
    // An empty key leaves the editor blank instead of showing a lone comma.
    if (key.group.isEmpty() && key.item.isEmpty()) {
        return;
    }
    pLineEdit->setText(key.group + QLatin1Char(',') + key.item);
}

void ControlDelegate::setModelData(
        QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    auto* pLineEdit = qobject_cast<QLineEdit*>(editor);
    if (!pLineEdit) {
        return;
    }
    const QStringList parts = pLineEdit->text().split(QLatin1Char(','));
    // "[Channel1],play" gives two parts and is stored; "play" gives one and "a,b,c" three, so both
    // are dropped. Spaces around the comma stay part of the names.
    if (parts.size() != 2) {
        return;
    }
    model->setData(index, QVariant::fromValue(ConfigKey(parts[0], parts[1])), Qt::EditRole);
}

QString ControlDelegate::displayText(const QVariant& value, const QLocale&) const {
    const ConfigKey key = value.value<ConfigKey>();
    if (key.group.isEmpty() && key.item.isEmpty()) {
        return tr("No control chosen.");
    }
    if (m_isCurrentRowScript) {
        // The item is the function and the group its argument, so group "[Channel1]" and item
        // "Deck.play" read "Script: Deck.play([Channel1])".
        return tr("Script: %1(%2)").arg(key.item, key.group);
    }
    const QString description = m_pPicker->descriptionForConfigKey(key);
    if (!description.isEmpty()) {
        return description;
    }
    return key.group + QLatin1Char(',') + key.item;
}
