/*
 * Holds the preset behind a mapping table and finds out its kind by double dispatch: setPreset()
 * hands the model to accept(), and the matching visit() stores a typed pointer. onPresetLoaded()
 * comes last, so that the subclass can rely on these pointers when it fills rows and headers.
 * Header texts are kept per column and role.
 */
#include "controllers/models/controllermappingtablemodel.h"

#include <algorithm>

ControllerMappingTableModel::ControllerMappingTableModel(QObject* pParent)
        : QAbstractTableModel(pParent),
          m_pMidiPreset(nullptr),
          m_pHidPreset(nullptr) {
}

ControllerMappingTableModel::~ControllerMappingTableModel() = default;

void ControllerMappingTableModel::setPreset(ControllerPresetPointer pPreset) {
    m_pPreset = pPreset;
    // Both are cleared first, because a visit sets just one of them and a pointer into the
    // previous preset could otherwise remain. With a null preset both stay null and
    // onPresetLoaded() still runs.
    m_pMidiPreset = nullptr;
    m_pHidPreset = nullptr;
    if (m_pPreset) {
        m_pPreset->accept(this);
    }
    onPresetLoaded();
}

void ControllerMappingTableModel::cancel() {
    const ControllerPresetPointer pPreset = m_pPreset;
    setPreset(pPreset);
}

void ControllerMappingTableModel::visit(HidControllerPreset* pHidPreset) {
    m_pHidPreset = pHidPreset;
}

void ControllerMappingTableModel::visit(MidiControllerPreset* pMidiPreset) {
    m_pMidiPreset = pMidiPreset;
}

QVariant ControllerMappingTableModel::headerData(
        int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (section >= 0 && section < m_headerInfo.size()) {
        const QHash<int, QVariant>& header = m_headerInfo[section];
        const QVariant display = header.value(Qt::DisplayRole);
        if (display.isValid()) {
            return display;
        }
        // setHeaderData() stores under the edit role unless told otherwise, so titles set that way
        // are found here.
        const QVariant edit = header.value(Qt::EditRole);
        if (edit.isValid()) {
            return edit;
        }
    }
    return QString::number(section);
}

bool ControllerMappingTableModel::setHeaderData(
        int section, Qt::Orientation orientation, const QVariant& value, int role) {
    const int numColumns = columnCount();
    if (section < 0 || section >= numColumns || orientation != Qt::Horizontal) {
        return false;
    }
    // The list is sized on demand; a section without a stored title shows its number in
    // headerData().
    if (m_headerInfo.size() != numColumns) {
        m_headerInfo.resize(numColumns);
    }
    m_headerInfo[section][role] = value;
    emit headerDataChanged(orientation, section, section);
    return true;
}

Qt::ItemFlags ControllerMappingTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::ItemIsEnabled;
    }
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

QList<int> ControllerMappingTableModel::rowsHighestFirst(const QModelIndexList& indices) {
    QList<int> rows;
    rows.reserve(indices.size());
    for (const QModelIndex& index : indices) {
        rows.append(index.row());
    }
    std::sort(rows.begin(), rows.end());
    QList<int> result;
    // Rows 2, 5, 2 are sorted to 2, 2, 5 and taken from the back, giving 5, 2. Equal rows are
    // neighbours, so comparing with the last result is enough to drop repeats.
    while (!rows.isEmpty()) {
        const int row = rows.takeLast();
        if (result.isEmpty() || result.last() != row) {
            result.append(row);
        }
    }
    return result;
}
