/*
 * Presents a MIDI preset's output mappings as editable rows, each a rule that picks the byte to
 * send by whether a control's value lies in a range. data() reads a cell from the working row and
 * setData() writes it back, with channel and opcode both packed in the status byte. The rows are
 * keyed by the watched control instead of by message bytes. Without a MIDI preset there is nothing
 * to show or edit.
 */
#include "controllers/models/controlleroutputmappingtablemodel.h"

#include "controllers/delegates/controldelegate.h"
#include "controllers/delegates/midibytedelegate.h"
#include "controllers/delegates/midichanneldelegate.h"
#include "controllers/delegates/midiopcodedelegate.h"
#include "controllers/midicontrollerpreset.h"

ControllerOutputMappingTableModel::ControllerOutputMappingTableModel(QObject* pParent)
        : MidiOutputMappingTableModel(pParent, kNumColumns) {
}

ControllerOutputMappingTableModel::~ControllerOutputMappingTableModel() = default;

// Needs a MIDI preset to be set, as the pointer is not checked here.
QMultiHash<ConfigKey, MidiOutputMapping>& ControllerOutputMappingTableModel::presetMappings() {
    return m_pMidiPreset->outputMappings;
}

// Several rows may share this key: the preset's multi-hash can hold more than one output for a
// control.
ConfigKey ControllerOutputMappingTableModel::keyOf(const MidiOutputMapping& mapping) const {
    return mapping.controlKey;
}

QStringList ControllerOutputMappingTableModel::columnTitles() const {
    return {tr("Channel"), tr("Opcode"), tr("Control"), tr("On Value"), tr("Off Value"), tr("Action"), tr("On Range Min"), tr("On Range Max"), tr("Comment")};
}

QAbstractItemDelegate* ControllerOutputMappingTableModel::delegateForColumn(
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
    case kOnValue:
    case kOffValue:
        return new MidiByteDelegate(pParent);
    case kAction:
        return new ControlDelegate(this);
    default:
        return nullptr;
    }
}

void ControllerOutputMappingTableModel::addEmptyOutputMapping() {
    if (!m_pMidiPreset) {
        return;
    }
    // The zeros replace the struct's defaults, among them a maximum of 1.0 and an on byte of 0x7F.
    // The new row's range [0, 0] matches the value 0 alone.
    MidiOutputMapping mapping;
    mapping.min = 0.0;
    mapping.max = 0.0;
    mapping.status = 0;
    mapping.control = 0;
    mapping.on = 0;
    mapping.off = 0;
    appendMapping(mapping);
}

QVariant ControllerOutputMappingTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() ||
            (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::UserRole) ||
            !m_pMidiPreset || index.row() >= m_mappings.size()) {
        return QVariant();
    }
    const MidiOutputMapping& mapping = m_mappings[index.row()];
    switch (index.column()) {
    case kChannel:
        return static_cast<int>(midiChannelFromStatus(mapping.status));
    case kOpCode:
        return static_cast<int>(midiOpCodeFromStatus(mapping.status));
    case kControl:
        return static_cast<int>(mapping.control);
    case kOnValue:
        return static_cast<int>(mapping.on);
    case kOffValue:
        return static_cast<int>(mapping.off);
    case kAction:
        // UserRole gives one plain string, group and item joined by a comma; the other roles give
        // the ConfigKey itself, the type that setData() reads.
        if (role == Qt::UserRole) {
            return mapping.controlKey.group + QLatin1Char(',') + mapping.controlKey.item;
        }
        return QVariant::fromValue(mapping.controlKey);
    case kOnRangeMin:
        return mapping.min;
    case kOnRangeMax:
        return mapping.max;
    case kComment:
        return mapping.description;
    default:
        return QVariant();
    }
}

bool ControllerOutputMappingTableModel::setData(
        const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || !m_pMidiPreset ||
            index.row() >= m_mappings.size()) {
        return false;
    }
    MidiOutputMapping& mapping = m_mappings[index.row()];
    // Keeps the low eight bits, so 256 becomes 0; text that is not a number becomes 0 as well.
    const auto byteOf = [&value] { return static_cast<unsigned char>(value.toInt() & 0xFF); };
    switch (index.column()) {
    case kChannel:
        // Sets the channel bits under the kept opcode: 0x90 with 2 becomes 0x92. A value above 15
        // would spill into the opcode bits, so the editor has to stay within 0 to 15.
        mapping.status = static_cast<unsigned char>(midiOpCodeFromStatus(mapping.status) | byteOf());
        break;
    case kOpCode:
        // Keeps the channel bits: 0x92 with 0x80 becomes 0x82.
        mapping.status =
                static_cast<unsigned char>(midiChannelFromStatus(mapping.status) | byteOf());
        break;
    case kControl:
        mapping.control = byteOf();
        break;
    case kOnValue:
        mapping.on = byteOf();
        break;
    case kOffValue:
        mapping.off = byteOf();
        break;
    case kAction:
        mapping.controlKey = value.value<ConfigKey>();
        break;
    case kOnRangeMin:
        mapping.min = value.toDouble();
        break;
    case kOnRangeMax:
        mapping.max = value.toDouble();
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
