#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>

#include "library/columncache.h"
#include "library/sortcolumn.h"
#include "track/trackid.h"
#include "track/trackpointer.h"

class SqliteStatement;
class SearchQueryParser;
class TrackCollection;

// The in-memory track source of the SQL table models: one record of all
// library columns per track it has read. Searching and ordering run in
// SQLite on the table: one statement with the parsed condition and the
// sort expressions yields the matching records in display order, which
// fill the id-to-position hash and the records in the same pass. Tracks
// whose live object differs from the database are matched in memory.
// GUI thread, on the collection's connection.
class BaseTrackCache : public QObject {
    Q_OBJECT
  public:
    // The table (or view) holds one row per track with the columns, the
    // first of them the id column. Bare search words look in the search
    // columns.
    BaseTrackCache(TrackCollection* pTrackCollection,
            const QString& tableName,
            const QString& idColumn,
            const QStringList& columns,
            const QStringList& searchColumns,
            bool isCaching);
    ~BaseTrackCache() override;

    QString columnNameForFieldIndex(int index) const {
        return m_columnCache.columnNameForFieldIndex(index);
    }
    QString columnSortForFieldIndex(int index) const {
        return m_columnCache.columnSortForFieldIndex(index);
    }
    int fieldIndex(ColumnCache::Column column) const {
        return m_columnCache.fieldIndex(column);
    }

    bool updateIndexWithQuery(const QString& queryText);
    // Drops every held record and reads the whole table again, for a
    // table whose content was replaced.
    bool buildIndex();
    void updateTracksInIndex(const QSet<TrackId>& trackIds);
    bool updateTrackInIndex(const TrackPointer& pTrack);
    void getTrackValueForColumn(const TrackPointer& pTrack, int column, QVariant& trackValue) const;

    virtual QVariant data(TrackId trackId, int column) const;
    virtual int columnCount() const;
    virtual int fieldIndex(const QString& columnName) const;
    // Fills the hash with the ids that match, each with its position in the
    // order of the clause (all positions 0 without one). The sort columns
    // are model columns; the offset takes them to this cache's columns.
    virtual void filterAndSort(const QSet<TrackId>& trackIds,
            const QString& searchQuery,
            const QString& extraFilter,
            const QString& orderByClause,
            const QList<SortColumn>& sortColumns,
            int columnOffset,
            QHash<TrackId, int>* pTrackIdToIndex);
    // What a select on a worker needs of this source, taken on this
    // source's thread: the statement of the search and order, the records
    // held (a shared copy the worker only reads) and, for each dirty track,
    // whether its live object matches the search.
    struct Selection {
        QString statement;
        bool ordered = false;
        int numColumns = 0;
        int idColumnIndex = 0;
        int locationColumnIndex = -1;
        QHash<TrackId, QVector<QVariant>> held;
        QHash<TrackId, bool> dirtyMatches;
    };
    using Records = QVector<QPair<TrackId, QVector<QVariant>>>;
    Selection prepareSelection(const QString& searchQuery,
            const QString& extraFilter,
            const QString& orderByClause);
    // The worker, on a connection of its own that sees the source's table:
    // filterAndSort's result, and the records of the matching tracks that
    // the source did not hold. False when the statement fails.
    static bool runSelection(const Selection& selection,
            const QSqlDatabase& database,
            const QSet<TrackId>& trackIds,
            QHash<TrackId, int>* pTrackIdToIndex,
            Records* pRecords);
    // Keeps the records read by a worker, except those the source came to
    // hold meanwhile.
    void takeRecords(Records* pRecords);
    virtual bool isCached(TrackId trackId) const;
    // Reads the records of those tracks that are not held yet, in one query.
    virtual void ensureCached(const QSet<TrackId>& trackIds);
    virtual void ensureCached(TrackId trackId);

  signals:
    void tracksChanged(QSet<TrackId> trackIds);

  public slots:
    void slotTracksAdded(QSet<TrackId> trackId);
    void slotTracksRemoved(QSet<TrackId> trackId);
    void slotTrackDirty(TrackId trackId);
    void slotTrackClean(TrackId trackId);
    void slotTrackChanged(TrackId trackId);
    void slotDbTrackAdded(TrackPointer pTrack);

  private:
    void replaceRecentTrack(TrackId trackId, const TrackPointer& pTrack) const;
    void resetRecentTrack() const;
    // The live object of a dirty track; null when there is none.
    TrackPointer liveTrack(TrackId trackId) const;
    // Fills the record from the query's current row: its first columns in
    // order, the location with native separators.
    void readRecord(const SqliteStatement& query, int numColumns, QVector<QVariant>* pValues) const;
    QString orderByFromSortColumns(const QList<SortColumn>& sortColumns, int columnOffset) const;

    TrackCollection* const m_pTrackCollection;
    const QString m_tableName;
    const QString m_idColumn;
    const QStringList m_columns;
    const QString m_columnsJoined;
    const QStringList m_searchColumns;
    ColumnCache m_columnCache;
    int m_idColumnIndex;
    int m_locationColumnIndex;
    // Per column, the field of a track object that fills it.
    const QVector<ColumnCache::Column> m_trackFields;

    mutable TrackId m_recentTrackId;
    mutable TrackPointer m_pRecentTrack;
    mutable QSet<TrackId> m_dirtyTracks;
    const bool m_bIsCaching;
    QHash<TrackId, QVector<QVariant>> m_trackInfo;
    QSqlDatabase m_database;
    std::unique_ptr<SearchQueryParser> m_pQueryParser;
};
