#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QVector>
#include <initializer_list>

#include <memory>

#include "library/basetrackcache.h"
#include "library/columncache.h"
#include "library/sortcolumn.h"
#include "library/trackmodel.h"
#include "track/trackid.h"
#include "track/trackpointer.h"

class TrackCollection;

// The track table over one SQL table or view, joined column-wise with the
// shared track source, which searches, sorts and supplies the library
// columns. The selected rows are held in memory, so scrolling reads no
// database. Edits go into the live track. GUI thread.
class BaseSqlTableModel : public QAbstractTableModel, public TrackModel {
    Q_OBJECT
  public:
    BaseSqlTableModel(QObject* pParent,
            TrackCollection* pTrackCollection,
            const char* settingsNamespace);
    ~BaseSqlTableModel() override;

    // TrackModel
    TrackPointer getTrack(const QModelIndex& index) const override;
    QString getTrackLocation(const QModelIndex& index) const override;
    TrackId getTrackId(const QModelIndex& index) const override;
    const QList<int> getTrackRows(TrackId trackId) const override;
    void search(const QString& searchText, const QString& extraFilter = QString()) override;
    const QString currentSearch() const override;
    bool isColumnHiddenByDefault(int column) override;
    void hideTracks(const QModelIndexList& indices) override;
    QAbstractItemDelegate* delegateForColumn(int column, QObject* pParent) override;
    int fieldIndex(const QString& fieldName) const override;
    int fieldIndex(ColumnCache::Column column) const;

    // QAbstractItemModel
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
            int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
            int role = Qt::EditRole) override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order) override;

    virtual Qt::ItemFlags readOnlyFlags(const QModelIndex& index) const;
    virtual Qt::ItemFlags readWriteFlags(const QModelIndex& index) const;

    void setSort(int column, Qt::SortOrder order);
    // The ORDER BY tails, for tests and subclasses.
    const QString& tableOrderClause() const {
        return m_tableOrderQuery;
    }
    const QString& trackSourceOrderClause() const {
        return m_trackSourceOrderBy;
    }
    const QList<SortColumn>& sortColumns() const {
        return m_sortColumns;
    }

    // Runs the select's queries and sorting on a worker, on a database
    // connection of its own, and swaps the rows in on this thread when they
    // are ready, so the window goes on meanwhile; then emits
    // backgroundSelectDone. A later select supersedes it. A table that the
    // worker cannot read (an in-memory database, a temporary table) is
    // selected at once instead.
    void selectInBackground();
    // Selects again: a table that shows kBackgroundSelectRows rows or more
    // in the background, a smaller one at once.
    void refresh();
    static constexpr int kBackgroundSelectRows = 5000;

  signals:
    void backgroundSelectDone();

  public slots:
    void select() override;
    virtual void tracksChanged(QSet<TrackId> trackIds);
    virtual void trackLoaded(QString group, TrackPointer pTrack);
    void refreshCell(int row, int column);

  protected:
    // True for the given columns, and for the preview column while the
    // program has no preview deck.
    bool isInternalAmong(int column, std::initializer_list<ColumnCache::Column> internal) const;
    // The internal columns of a view of whole library tracks.
    bool isLibraryColumnInternal(int column) const;
    // Shows the library tracks that the WHERE clause over the library and
    // its locations picks, through a temporary view of that name, sorted
    // by artist.
    void setLibraryView(const QString& viewName, const QString& where);
    void setTable(const QString& tableName,
            const QString& idColumn,
            const QStringList& tableColumns,
            std::shared_ptr<BaseTrackCache> trackSource);
    void setSearch(const QString& searchText, const QString& extraFilter = QString());
    void initHeaderData();

    TrackCollection* const m_pTrackCollection;
    QSqlDatabase m_database;
    QString m_previewDeckGroup;
    TrackId m_previewDeckTrackId;
    QString m_tableOrderQuery;

  private:
    struct RowInfo {
        TrackId trackId;
        int order;
        QVector<QVariant> metadata;

        bool operator<(const RowInfo& other) const {
            // -1 counts as greater than every other order.
            if (order == -1) {
                return false;
            }
            if (other.order == -1) {
                return true;
            }
            return order < other.order;
        }
    };

    struct BackgroundSelect;
    static void runBackgroundSelect(BackgroundSelect* pSelect);
    void applyBackgroundSelect(BackgroundSelect* pSelect, quint64 generation);
    // Hands the rows to the views; the replaced ones are freed on the worker.
    void swapRows(QVector<RowInfo>* pRowInfo,
            QHash<TrackId, QList<int>>* pTrackIdToRows,
            QHash<TrackId, int>* pTrackSortOrder);

    QVariant getBaseValue(const QModelIndex& index, int role) const;
    void setTrackValueForColumn(const TrackPointer& pTrack, int column, const QVariant& value);
    void clearRows();
    void emitRowChanged(int row);

    QVector<RowInfo> m_rowInfo;
    QString m_tableName;
    QString m_idColumn;
    std::shared_ptr<BaseTrackCache> m_trackSource;
    QStringList m_tableColumns;
    ColumnCache m_tableColumnCache;
    QList<SortColumn> m_sortColumns;
    bool m_bInitialized;
    QHash<TrackId, int> m_trackSortOrder;
    QHash<TrackId, QList<int>> m_trackIdToRows;
    QString m_currentSearch;
    QString m_currentSearchFilter;
    QVector<QHash<int, QVariant>> m_headerInfo;
    QString m_trackSourceOrderBy;
    // Counts the selects begun; a background select whose number is no
    // longer the last is dropped. GUI thread.
    quint64 m_selectGeneration = 0;
    // One thread at most; waited for before the model goes.
    QThreadPool m_selectPool;
};
