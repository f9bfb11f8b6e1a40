/*
 * Presents controls to Qt views as table rows, each backed by a proxy through which values are
 * read and written live. addControl() appends rows, data() returns the stored texts or asks the
 * proxy, and setData() writes through it for the two columns that flags() marks editable. Header
 * texts are kept apart from the rows, as one hash of role to value per column.
 */
#include "control/controlmodel.h"

#include "control/controlproxy.h"

ControlModel::ControlModel(QObject* pParent)
        : QAbstractTableModel(pParent) {
    // These are stored under the default edit role, which headerData() falls back to for display.
    // The filter column gets no text, so its header shows its number, 6.
    setHeaderData(CONTROL_COLUMN_GROUP, Qt::Horizontal, tr("Group"));
    setHeaderData(CONTROL_COLUMN_ITEM, Qt::Horizontal, tr("Item"));
    setHeaderData(CONTROL_COLUMN_VALUE, Qt::Horizontal, tr("Value"));
    setHeaderData(CONTROL_COLUMN_PARAMETER, Qt::Horizontal, tr("Parameter"));
    setHeaderData(CONTROL_COLUMN_TITLE, Qt::Horizontal, tr("Title"));
    setHeaderData(CONTROL_COLUMN_DESCRIPTION, Qt::Horizontal, tr("Description"));
}

ControlModel::~ControlModel() = default;

void ControlModel::addControl(
        const ConfigKey& key, const QString& title, const QString& description) {
    ControlInfo info;
    info.key = key;
    info.title = title;
    info.description = description;
    // The model owns the proxy as its QObject parent, so copies of ControlInfo can share the bare
    // pointer without deleting it.
    info.pControl = new ControlProxy(this);
    info.pControl->initialize(key, true);
    const int row = m_controls.size();
    // Qt needs this call before the list changes, or attached views lose step with the model. The
    // new index is the count before the append: with 3 rows, row 3 is announced and then filled.
    beginInsertRows(QModelIndex(), row, row);
    m_controls.append(info);
    endInsertRows();
}

int ControlModel::rowCount(const QModelIndex& parent) const {
    // Cells of a table have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : m_controls.size();
}

int ControlModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : NUM_CONTROL_COLUMNS;
}

QVariant ControlModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= m_controls.size() ||
            (role != Qt::DisplayRole && role != Qt::EditRole)) {
        return QVariant();
    }
    const ControlInfo& info = m_controls.at(index.row());
    switch (index.column()) {
    case CONTROL_COLUMN_GROUP:
        return info.key.group;
    case CONTROL_COLUMN_ITEM:
        return info.key.item;
    case CONTROL_COLUMN_VALUE:
        return info.pControl->get();
    case CONTROL_COLUMN_PARAMETER:
        return info.pControl->getParameter();
    case CONTROL_COLUMN_TITLE:
        return info.title;
    case CONTROL_COLUMN_DESCRIPTION:
        return info.description;
    case CONTROL_COLUMN_FILTER:
        return QString(info.key.group + QLatin1Char(',') + info.key.item);
    default:
        return QVariant();
    }
}

bool ControlModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() < 0 || index.row() >= m_controls.size() ||
            role != Qt::EditRole) {
        return false;
    }
    ControlProxy* pControl = m_controls.at(index.row()).pControl;
    switch (index.column()) {
    case CONTROL_COLUMN_VALUE:
        pControl->set(value.toDouble());
        return true;
    case CONTROL_COLUMN_PARAMETER:
        pControl->setParameter(value.toDouble());
        return true;
    default:
        return false;
    }
}

Qt::ItemFlags ControlModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::ItemIsEnabled;
    }
    Qt::ItemFlags defaultFlags = QAbstractTableModel::flags(index);
    // Keep these columns the same as those setData() accepts, or a view would open an editor whose
    // result is refused.
    if (index.column() == CONTROL_COLUMN_VALUE || index.column() == CONTROL_COLUMN_PARAMETER) {
        defaultFlags |= Qt::ItemIsEditable;
    }
    return defaultFlags;
}

QVariant ControlModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        // A section outside the stored list reads as an empty hash and so ends up as its own
        // number.
        const QHash<int, QVariant> stored =
                section >= 0 && section < m_headerInfo.size() ? m_headerInfo.at(section)
                                                              : QHash<int, QVariant>();
        QVariant header = stored.value(Qt::DisplayRole);
        if (header.isValid()) {
            return header;
        }
        header = stored.value(Qt::EditRole);
        if (header.isValid()) {
            return header;
        }
        return QVariant(section).toString();
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool ControlModel::setHeaderData(
        int section, Qt::Orientation orientation, const QVariant& value, int role) {
    const int numColumns = columnCount();
    if (section < 0 || section >= numColumns || orientation != Qt::Horizontal) {
        return false;
    }
    // The first call grows the list to the full column count, so each section accepted above has a
    // hash to write into.
    m_headerInfo.resize(numColumns);
    m_headerInfo[section][role] = value;
    emit headerDataChanged(orientation, section, section);
    return true;
}
