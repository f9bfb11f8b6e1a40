/*
 * Declares a flat, read-only table model that holds its own copies of the statistics, so views
 * read them without locking the manager. A Stat arrives through the slot, and the hash from tag to
 * row decides between updating and appending.
 */
#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QMap>
#include <QVariant>
#include <QVector>

#include "util/stat.h"

// The accumulated statistics as a ten-column table for the developer
// tools. Lives on the GUI thread; receives statUpdated queued.
class StatModel final : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum StatColumn {
        STATMODEL_COLUMN_NAME = 0,
        STATMODEL_COLUMN_COUNT,
        STATMODEL_COLUMN_TYPE,
        STATMODEL_COLUMN_UNITS,
        STATMODEL_COLUMN_SUM,
        STATMODEL_COLUMN_MIN,
        STATMODEL_COLUMN_MAX,
        STATMODEL_COLUMN_MEAN,
        STATMODEL_COLUMN_VARIANCE,
        STATMODEL_COLUMN_STDDEV,
        // Stays last: its value is the column count and the size of m_headerInfo.
        NUM_COLUMNS,
    };

    explicit StatModel(QObject* pParent = nullptr);
    ~StatModel() override;

  public slots:
    void statUpdated(const Stat& stat);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section,
            Qt::Orientation orientation,
            const QVariant& value,
            int role = Qt::EditRole) override;
    QVariant headerData(int section,
            Qt::Orientation orientation,
            int role = Qt::DisplayRole) const override;

  private:
    // One entry per column, each mapping an item role to its value.
    QVector<QHash<int, QVariant>> m_headerInfo;
    // Tag to index in m_stats; both must grow together.
    QHash<QString, int> m_statNameToRow;
    QList<Stat> m_stats;
};
