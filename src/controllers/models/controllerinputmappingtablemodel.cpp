/*
 * Presents a MIDI preset's input mappings as editable rows. data() and setData() work cell by cell
 * and split the one status byte into a channel and an opcode column. Edits and learned mappings
 * change the working rows in m_mappings, while the hooks for key, titles and preset table serve
 * the base class. Without a MIDI preset the cells are empty and edits are refused.
 */
#include "controllers/models/controllerinputmappingtablemodel.h"

#include <QSet>

#include "controllers/delegates/controldelegate.h"
#include "controllers/delegates/midibytedelegate.h"
#include "controllers/delegates/midichanneldelegate.h"
#include "controllers/delegates/midiopcodedelegate.h"
#include "controllers/delegates/midioptionsdelegate.h"
#include "controllers/midicontrollerpreset.h"

ControllerInputMappingTableModel::ControllerInputMappingTableModel(QObject* pParent)
        : MidiInputMappingTableModel(pParent, kNumColumns) {
}

ControllerInputMappingTableModel::~ControllerInputMappingTableModel() = default;

// Dereferences m_pMidiPreset unchecked, so it may be called only while a MIDI preset is set.
QMultiHash<uint16_t, MidiInputMapping>& ControllerInputMappingTableModel::presetMappings() {
    return m_pMidiPreset->inputMappings;
}

uint16_t ControllerInputMappingTableModel::keyOf(const MidiInputMapping& mapping) const {
    return mapping.key.key();
}

QStringList ControllerInputMappingTableModel::columnTitles() const {
    return {tr("Channel"), tr("Opcode"), tr("Control"), tr("Options"), tr("Action"), tr("Comment")};
}

// Null means that the column has no special editor, as for the comment. The action delegate is
// also told where the options are, because the Script option turns a control's item into script
// text.
QAbstractItemDelegate* ControllerInputMappingTableModel::delegateForColumn(
        int column, QWidget* pParent) {
    if (!m_pMidiPreset) {
        return nullptr;
    }
    switch (column) {
    case kChannel:
        return new MidiChannelDelegate(pParent);
    case kOpCode:
        return new MidiOpCodeDelegate(pParent);
    case kControl:
        return new MidiByteDelegate(pParent);
    case kOptions:
        return new MidiOptionsDelegate(pParent);
    case kAction: {
        auto* pDelegate = new ControlDelegate(this);
        pDelegate->setMidiOptionsColumn(kOptions);
        return pDelegate;
    }
    default:
        return nullptr;
    }
}

void ControllerInputMappingTableModel::addEmptyInputMapping() {
    if (!m_pMidiPreset) {
        return;
    }
    appendMapping(MidiInputMapping());
}

void ControllerInputMappingTableModel::addMappings(const MidiInputMappings& mappings) {
    // An empty list must stop here: the row range announced below is inclusive and would end
    // before it starts.
    if (mappings.isEmpty() || !m_pMidiPreset) {
        return;
    }
    if (!m_mappings.isEmpty()) {
        QSet<uint16_t> learnedKeys;
        for (const MidiInputMapping& mapping : mappings) {
            learnedKeys.insert(mapping.key.key());
        }
        // Going from the last row down keeps the numbers of the rows still to be checked valid.
        // With keys A, B, A and A learned, rows 2 and 0 go and the new mapping lands in row 1.
        for (int row = m_mappings.size() - 1; row >= 0; --row) {
            if (learnedKeys.contains(m_mappings[row].key.key())) {
                beginRemoveRows(QModelIndex(), row, row);
                m_mappings.removeAt(row);
                endRemoveRows();
            }
        }
    }
    // Taken after the removals, since they move the end of the table.
    const int first = m_mappings.size();
    beginInsertRows(QModelIndex(), first, first + mappings.size() - 1);
    m_mappings.append(mappings);
    endInsertRows();
}

QVariant ControllerInputMappingTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() ||
            (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::UserRole) ||
            !m_pMidiPreset || index.row() >= m_mappings.size()) {
        return QVariant();
    }
    const MidiInputMapping& mapping = m_mappings[index.row()];
    switch (index.column()) {
    case kChannel:
        return static_cast<int>(midiChannelFromStatus(mapping.key.status));
    case kOpCode:
        return static_cast<int>(midiOpCodeFromStatus(mapping.key.status));
    case kControl:
        return static_cast<int>(mapping.key.control);
    case kOptions:
        // UserRole gives the bare number, the other roles a MidiOptions value of the kind
        // setData() takes back.
        if (role == Qt::UserRole) {
            return static_cast<unsigned int>(mapping.options.all);
        }
        return QVariant::fromValue(mapping.options);
    case kAction:
        if (role == Qt::UserRole) {
            return mapping.control.group + QLatin1Char(',') + mapping.control.item;
        }
        return QVariant::fromValue(mapping.control);
    case kComment:
        return mapping.description;
    default:
        return QVariant();
    }
}

bool ControllerInputMappingTableModel::setData(
        const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || !m_pMidiPreset ||
            index.row() >= m_mappings.size()) {
        return false;
    }
    MidiInputMapping& mapping = m_mappings[index.row()];
    const auto byteOf = [&value] { return static_cast<unsigned char>(value.toInt() & 0xFF); };
    switch (index.column()) {
    case kChannel:
        // The opcode bits stay and the new channel is ORed in: 0x93 with 5 becomes 0x95. The value
        // counts from 0 and must fit in four bits, or it would reach the opcode.
        mapping.key.status =
                static_cast<unsigned char>(midiOpCodeFromStatus(mapping.key.status) | byteOf());
        break;
    case kOpCode:
        // The reverse case: 0x93 with 0xB0 keeps channel bits 3 and becomes 0xB3.
        mapping.key.status =
                static_cast<unsigned char>(midiChannelFromStatus(mapping.key.status) | byteOf());
        break;
    case kControl:
        mapping.key.control = byteOf();
        break;
    case kOptions:
        // A variant that cannot be converted to MidiOptions yields a default one, which clears all
        // options.
        mapping.options = value.value<MidiOptions>();
        break;
    case kAction:
        mapping.control = value.value<ConfigKey>();
        break;
    case kComment:
        mapping.description = value.toString();
        break;
    default:
        return false;
    }
    emit dataChanged(index, index);
    return true;
}
