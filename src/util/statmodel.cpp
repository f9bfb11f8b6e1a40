/*
 * Shows the latest copy of each Stat as one table row, found by its tag. statUpdated() either
 * replaces the row's Stat or appends a new row, and data() derives the cell values from the stored
 * copy when a view asks. Column titles take a separate path: the constructor stores them through
 * setHeaderData() and headerData() reads them back.
 */
#include "util/statmodel.h"

#include <cmath>
#include <limits>

namespace {

// Shown in place of a number when nothing has been accumulated for it.
const QString kUnset = QStringLiteral("XXX");

} // namespace

StatModel::StatModel(QObject* pParent)
        : QAbstractTableModel(pParent),
          m_headerInfo(NUM_COLUMNS) {
    // The default role is Qt::EditRole, so the titles are stored under that role. m_headerInfo
    // must already have its NUM_COLUMNS entries here, as setHeaderData() indexes it directly.
    setHeaderData(STATMODEL_COLUMN_NAME, Qt::Horizontal, tr("Name"));
    setHeaderData(STATMODEL_COLUMN_COUNT, Qt::Horizontal, tr("Count"));
    setHeaderData(STATMODEL_COLUMN_TYPE, Qt::Horizontal, tr("Type"));
    setHeaderData(STATMODEL_COLUMN_UNITS, Qt::Horizontal, tr("Units"));
    setHeaderData(STATMODEL_COLUMN_SUM, Qt::Horizontal, tr("Sum"));
    setHeaderData(STATMODEL_COLUMN_MIN, Qt::Horizontal, tr("Min"));
    setHeaderData(STATMODEL_COLUMN_MAX, Qt::Horizontal, tr("Max"));
    setHeaderData(STATMODEL_COLUMN_MEAN, Qt::Horizontal, tr("Mean"));
    setHeaderData(STATMODEL_COLUMN_VARIANCE, Qt::Horizontal, tr("Variance"));
    setHeaderData(STATMODEL_COLUMN_STDDEV, Qt::Horizontal, tr("Standard Deviation"));
}

StatModel::~StatModel() = default;

void StatModel::statUpdated(const Stat& stat) {
    const auto it = m_statNameToRow.constFind(stat.m_tag);
    if (it != m_statNameToRow.constEnd()) {
        const int row = it.value();
        m_stats[row] = stat;
        // The whole row is announced, since one report can change several columns at once.
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        return;
    }
    // Rows are appended and not removed or sorted, so a row number kept in m_statNameToRow stays
    // valid. A sorted view needs a proxy model or an update of that map.
    const int row = m_stats.size();
    beginInsertRows(QModelIndex(), row, row);
    m_statNameToRow[stat.m_tag] = row;
    m_stats.append(stat);
    endInsertRows();
}

int StatModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a flat table have no children.
    if (parent.isValid()) {
        return 0;
    }
    return m_stats.size();
}

int StatModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) {
        return 0;
    }
    return NUM_COLUMNS;
}

QVariant StatModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) {
        return QVariant();
    }
    const int row = index.row();
    if (row < 0 || row >= m_stats.size()) {
        return QVariant();
    }
    const Stat& stat = m_stats.at(row);
    switch (index.column()) {
    case STATMODEL_COLUMN_NAME:
        return stat.m_tag;
    case STATMODEL_COLUMN_COUNT:
        return stat.m_reportCount;
    case STATMODEL_COLUMN_TYPE:
        return stat.m_type;
    case STATMODEL_COLUMN_UNITS:
        return stat.valueUnits();
    case STATMODEL_COLUMN_SUM:
        return stat.m_sum;
    case STATMODEL_COLUMN_MIN:
        // m_min starts at the largest double, so finding that value still there means that no
        // report with the MIN flag has lowered it.
        return stat.m_min == std::numeric_limits<double>::max() ? QVariant(kUnset)
                                                                 : QVariant(stat.m_min);
    case STATMODEL_COLUMN_MAX:
        return stat.m_max == std::numeric_limits<double>::min() ? QVariant(kUnset)
                                                                 : QVariant(stat.m_max);
    case STATMODEL_COLUMN_MEAN:
        // Taken from the sum and not from m_mean, which is updated just for reports with
        // SAMPLE_VARIANCE. A sum of 6 over 2 reports shows 3.
        return stat.m_reportCount > 0 ? QVariant(stat.m_sum / stat.m_reportCount)
                                      : QVariant(kUnset);
    case STATMODEL_COLUMN_VARIANCE:
        return stat.variance();
    case STATMODEL_COLUMN_STDDEV:
        return std::sqrt(stat.variance());
    default:
        return QVariant();
    }
}

bool StatModel::setHeaderData(
        int section, Qt::Orientation orientation, const QVariant& value, int role) {
    if (section < 0 || section >= NUM_COLUMNS || orientation != Qt::Horizontal) {
        return false;
    }
    m_headerInfo[section][role] = value;
    emit headerDataChanged(orientation, section, section);
    return true;
}

QVariant StatModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section >= 0 &&
            section < NUM_COLUMNS) {
        const QHash<int, QVariant>& info = m_headerInfo.at(section);
        QVariant value = info.value(role);
        if (!value.isValid()) {
            // The display role falls back to the edit role, which is where the constructor put the
            // titles; without this the view would show plain section numbers.
            value = info.value(Qt::EditRole);
        }
        if (value.isValid()) {
            return value;
        }
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}
