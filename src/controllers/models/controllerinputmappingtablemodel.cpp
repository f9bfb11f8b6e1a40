#include "controllers/models/controllerinputmappingtablemodel.h"

#include <QSet>

#include "controllers/delegates/controldelegate.h"
#include "controllers/delegates/midibytedelegate.h"
#include "controllers/delegates/midichanneldelegate.h"
#include "controllers/delegates/midiopcodedelegate.h"
#include "controllers/delegates/midioptionsdelegate.h"
#include "controllers/midicontrollerpreset.h"

ControllerInputMappingTableModel::ControllerInputMappingTableModel(QObject* pParent)
        : ControllerMappingTableModel(pParent) {
}

ControllerInputMappingTableModel::~ControllerInputMappingTableModel() = default;

void ControllerInputMappingTableModel::onPresetLoaded() {
    clear();
    if (!m_pMidiPreset) {
        return;
    }
    setHeaderData(kChannel, Qt::Horizontal, tr("Channel"));
    setHeaderData(kOpCode, Qt::Horizontal, tr("Opcode"));
    setHeaderData(kControl, Qt::Horizontal, tr("Control"));
    setHeaderData(kOptions, Qt::Horizontal, tr("Options"));
    setHeaderData(kAction, Qt::Horizontal, tr("Action"));
    setHeaderData(kComment, Qt::Horizontal, tr("Comment"));

    const auto& mappings = m_pMidiPreset->inputMappings;
    if (!mappings.isEmpty()) {
        beginInsertRows(QModelIndex(), 0, mappings.size() - 1);
        for (auto it = mappings.constBegin(); it != mappings.constEnd(); ++it) {
            m_midiInputMappings.append(it.value());
        }
        endInsertRows();
    }
}

void ControllerInputMappingTableModel::apply() {
    if (!m_pMidiPreset) {
        return;
    }
    m_pMidiPreset->inputMappings.clear();
    for (const MidiInputMapping& mapping : qAsConst(m_midiInputMappings)) {
        m_pMidiPreset->inputMappings.insert(mapping.key.key(), mapping);
    }
}

void ControllerInputMappingTableModel::clear() {
    if (!m_pMidiPreset || m_midiInputMappings.isEmpty()) {
        return;
    }
    beginRemoveRows(QModelIndex(), 0, m_midiInputMappings.size() - 1);
    m_midiInputMappings.clear();
    endRemoveRows();
}

void ControllerInputMappingTableModel::removeMappings(const QModelIndexList& indices) {
    for (int row : rowsHighestFirst(indices)) {
        if (row < 0 || row >= m_midiInputMappings.size()) {
            continue;
        }
        beginRemoveRows(QModelIndex(), row, row);
        m_midiInputMappings.removeAt(row);
        endRemoveRows();
    }
}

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
    const int row = m_midiInputMappings.size();
    beginInsertRows(QModelIndex(), row, row);
    m_midiInputMappings.append(MidiInputMapping());
    endInsertRows();
}

void ControllerInputMappingTableModel::addMappings(const MidiInputMappings& mappings) {
    if (mappings.isEmpty() || !m_pMidiPreset) {
        return;
    }
    if (!m_midiInputMappings.isEmpty()) {
        QSet<uint16_t> learnedKeys;
        for (const MidiInputMapping& mapping : mappings) {
            learnedKeys.insert(mapping.key.key());
        }
        for (int row = m_midiInputMappings.size() - 1; row >= 0; --row) {
            if (learnedKeys.contains(m_midiInputMappings[row].key.key())) {
                beginRemoveRows(QModelIndex(), row, row);
                m_midiInputMappings.removeAt(row);
                endRemoveRows();
            }
        }
    }
    const int first = m_midiInputMappings.size();
    beginInsertRows(QModelIndex(), first, first + mappings.size() - 1);
    m_midiInputMappings.append(mappings);
    endInsertRows();
}

int ControllerInputMappingTableModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !m_pMidiPreset) {
        return 0;
    }
    return m_midiInputMappings.size();
}

int ControllerInputMappingTableModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid() || !m_pMidiPreset) {
        return 0;
    }
    return kNumColumns;
}

QVariant ControllerInputMappingTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() ||
            (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::UserRole) ||
            !m_pMidiPreset || index.row() >= m_midiInputMappings.size()) {
        return QVariant();
    }
    const MidiInputMapping& mapping = m_midiInputMappings[index.row()];
    switch (index.column()) {
    case kChannel:
        return static_cast<int>(midiChannelFromStatus(mapping.key.status));
    case kOpCode:
        return static_cast<int>(midiOpCodeFromStatus(mapping.key.status));
    case kControl:
        return static_cast<int>(mapping.key.control);
    case kOptions:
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
            index.row() >= m_midiInputMappings.size()) {
        return false;
    }
    MidiInputMapping& mapping = m_midiInputMappings[index.row()];
    const auto byteOf = [&value] { return static_cast<unsigned char>(value.toInt() & 0xFF); };
    switch (index.column()) {
    case kChannel:
        mapping.key.status =
                static_cast<unsigned char>(midiOpCodeFromStatus(mapping.key.status) | byteOf());
        break;
    case kOpCode:
        mapping.key.status =
                static_cast<unsigned char>(midiChannelFromStatus(mapping.key.status) | byteOf());
        break;
    case kControl:
        mapping.key.control = byteOf();
        break;
    case kOptions:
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
