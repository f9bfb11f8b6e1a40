/*
 * Presents a database table or view as a Qt table whose rows are tracks. The first columns come
 * from the table itself; the rest are looked up per track in an optional track source. setTable()
 * defines the columns, setSearch() and setSort() record what is wanted, and select() or
 * selectInBackground() then reads the ids, lets the source filter and order them, and replaces the
 * rows. A generation counter lets a background result overtaken by a later call be dropped. Edits
 * go to the track object, and changed rows are redrawn when the source reports the track.
 */
#include "library/basesqltablemodel.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QMimeData>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <functional>

#include "library/bpmdelegate.h"
#include "library/coverartdelegate.h"
#include "library/previewbuttondelegate.h"
#include "library/stardelegate.h"
#include "library/starrating.h"
#include "library/trackcollection.h"
#include "mixer/playerinfo.h"
#include "mixer/playermanager.h"
#include "proto/keys.pb.h"
#include "track/keyutils.h"
#include "track/playcounter.h"
#include "track/replaygain.h"
#include "track/track.h"
#include "track/trackmetadata.h"
#include "util/db/dbconnection.h"
#include "util/db/fwdsqlquery.h"
#include "util/db/sqlitestatement.h"
#include "util/duration.h"
#include "util/logger.h"
#include "util/plaintooltip.h"

namespace {

const tarvo::Logger kLogger("BaseSqlTableModel");

// Qt's pool runs a task after its start behind futex locks that the
// thread sanitizer cannot see: this counter shows it the same order, from
// everything made before the start to the task.
std::atomic<quint64> s_tasksStarted{0};

// Runs a task on the pool. The release increment here pairs with the acquire load inside the task,
// so that what was written before the start is visible to the task.
void startTask(QThreadPool* pPool, std::function<void()> task) {
    std::function<void()> ordered = [task = std::move(task)]() mutable {
        s_tasksStarted.load(std::memory_order_acquire);
        task();
        // The task's captures are freed on the worker as soon as it has run, not whenever the pool
        // disposes of its own copy.
        task = nullptr;
    };
    s_tasksStarted.fetch_add(1, std::memory_order_release);
    pPool->start(std::move(ordered));
}

const QString kColumnsSortingKey = QStringLiteral("ColumnsSorting");
// A fourth column pushes the oldest one out of the sort order in setSort().
constexpr int kMaxSortColumns = 3;
constexpr int kDefaultColumnWidth = 50;

struct HeaderColumn {
    ColumnCache::Column column;
    const char* title;
    int width;
};

// The list order has no effect, since fieldIndex() supplies the section; columns the model lacks
// are skipped. Titles are marked here and translated by tr() in initHeaderData().
const HeaderColumn kHeaderColumns[] = {
        {ColumnCache::TimesPlayed, QT_TRANSLATE_NOOP("BaseSqlTableModel", "Played"), 50},
        {ColumnCache::Artist, QT_TRANSLATE_NOOP("BaseSqlTableModel", "Artist"), 200},
        {ColumnCache::Title, QT_TRANSLATE_NOOP("BaseSqlTableModel", "Title"), 300},
        {ColumnCache::Album, QT_TRANSLATE_NOOP("BaseSqlTableModel", "Album"), 200},
        {ColumnCache::AlbumArtist, QT_TRANSLATE_NOOP("BaseSqlTableModel", "Album Artist"), 100},
        {ColumnCache::Genre, QT_TRANSLATE_NOOP("BaseSqlTableModel", "Genre"), 100},
        {ColumnCache::Composer, QT_TRANSLATE_NOOP("BaseSqlTableModel", "Composer"), 50},
        {ColumnCache::Grouping, QT_TRANSLATE_NOOP("BaseSqlTableModel", "Grouping"), 10},
        {ColumnCache::Year, QT_TRANSLATE_NOOP("BaseSqlTableModel", "Year"), 40},
        {ColumnCache::FileType, QT_TRANSLATE_NOOP("BaseSqlTableModel", "Type"), 50},
        {ColumnCache::Location, QT_TRANSLATE_NOOP("BaseSqlTableModel", "Location"), 100},
        {ColumnCache::Comment, QT_TRANSLATE_NOOP("BaseSqlTableModel", "Comment"), 250},
        {ColumnCache::Duration, QT_TRANSLATE_NOOP("BaseSqlTableModel", "Duration"), 70},
        {ColumnCache::Rating, QT_TRANSLATE_NOOP("BaseSqlTableModel", "Rating"), 100},
        {ColumnCache::Bitrate, QT_TRANSLATE_NOOP("BaseSqlTableModel", "Bitrate"), 50},
        {ColumnCache::Bpm, QT_TRANSLATE_NOOP("BaseSqlTableModel", "BPM"), 70},
        {ColumnCache::TrackNumber, QT_TRANSLATE_NOOP("BaseSqlTableModel", "Track #"), 10},
        {ColumnCache::DateTimeAdded, QT_TRANSLATE_NOOP("BaseSqlTableModel", "Date Added"), 90},
        {ColumnCache::PlaylistPosition, QT_TRANSLATE_NOOP("BaseSqlTableModel", "#"), 30},
        {ColumnCache::PlaylistDateTimeAdded,
                QT_TRANSLATE_NOOP("BaseSqlTableModel", "Timestamp"),
                80},
        {ColumnCache::Key, QT_TRANSLATE_NOOP("BaseSqlTableModel", "Key"), 50},
        {ColumnCache::BpmLock, QT_TRANSLATE_NOOP("BaseSqlTableModel", "BPM Lock"), 10},
        {ColumnCache::Preview, QT_TRANSLATE_NOOP("BaseSqlTableModel", "Preview"), 50},
        {ColumnCache::CoverArt, QT_TRANSLATE_NOOP("BaseSqlTableModel", "Cover Art"), 90},
        {ColumnCache::ReplayGain, QT_TRANSLATE_NOOP("BaseSqlTableModel", "ReplayGain"), 50},
};

// Reads every row of the table's statement: each row's id, and its table
// columns' values into one buffer. False when the id column is missing.
bool readTableRows(SqliteStatement* pQuery,
        const QString& idColumnName,
        int numTableColumns,
        QVector<TrackId>* pRowIds,
        QVector<QVariant>* pValues,
        QSet<TrackId>* pTrackIds) {
    // The id column is looked up at the first row, so an empty result returns true without the
    // check.
    int idColumn = -1;
    while (pQuery->next()) {
        if (idColumn < 0) {
            idColumn = pQuery->columnIndex(idColumnName);
            if (idColumn < 0) {
                return false;
            }
        }
        const TrackId trackId(pQuery->int64Value(idColumn));
        // A track listed twice appears once in the set but twice in pRowIds, so both rows survive
        // the filter.
        pTrackIds->insert(trackId);
        pRowIds->append(trackId);
        for (int i = 0; i < numTableColumns; ++i) {
            // Row r's value for column c lands at r * numTableColumns + c: with 3 columns, row 2
            // takes entries 6 to 8.
            pValues->append(pQuery->value(i));
        }
    }
    return true;
}

bool isTrue(const QVariant& value) {
    // Stored as 0/1, or written by an edit as "true"/"false".
    if (value.type() == QVariant::String) {
        const QString text = value.toString();
        // Text that is no number converts to 0, so "false" is false, while "1" is true.
        return text == QLatin1String("true") || text.toInt() > 0;
    }
    return value.toBool();
}

// Numbers the connection names: Qt keeps connections by name for the whole process, and a reused
// name would replace the other connection.
std::atomic<int> s_backgroundSelectCount{0};

} // namespace

// Filled on the GUI thread, run on the worker, applied on the GUI thread.
struct BaseSqlTableModel::BackgroundSelect {
    // The worker opens its own connection from these, because a Qt SQL connection may only be used
    // in the thread that created it.
    tarvo::DbConnection::Params params;
    QString connectionName;
    // The GUI connection's temporary views, in the order they were made.
    QStringList views;
    // Copied as text, since the members it is built from may change on the GUI thread while the
    // worker runs.
    QString tableStatement;
    QString idColumn;
    int numTableColumns = 0;
    bool hasSource = false;
    bool sourceSorts = false;
    BaseTrackCache::Selection selection;

    // Set as the last step of the worker. An early return leaves it false, and
    // applyBackgroundSelect() then selects on the GUI thread.
    bool ok = false;
    QVector<RowInfo> rowInfo;
    QHash<TrackId, QList<int>> trackIdToRows;
    QHash<TrackId, int> trackSortOrder;
    BaseTrackCache::Records records;
};

BaseSqlTableModel::BaseSqlTableModel(
        QObject* pParent, TrackCollection* pTrackCollection, const char* settingsNamespace)
        : QAbstractTableModel(pParent),
          TrackModel(pTrackCollection->database(), settingsNamespace),
          m_pTrackCollection(pTrackCollection),
          m_database(pTrackCollection->database()),
          m_previewDeckGroup(PlayerManager::previewDeckGroupName(0)),
          m_bInitialized(false) {
    // One thread runs the tasks in the order they were started, so a select and the freeing of old
    // rows never overlap.
    m_selectPool.setMaxThreadCount(1);
    connect(&PlayerInfo::instance(),
            &PlayerInfo::trackLoaded,
            this,
            &BaseSqlTableModel::trackLoaded);
    connect(&m_pTrackCollection->getTrackDAO(),
            &TrackDAO::forceModelUpdate,
            this,
            &BaseSqlTableModel::select);
    // The signal reports later loads only; this call takes up a track that is on the preview deck
    // already.
    trackLoaded(m_previewDeckGroup, PlayerInfo::instance().getTrackInfo(m_previewDeckGroup));
}

BaseSqlTableModel::~BaseSqlTableModel() {
    // The worker posts to this model: it ends first.
    m_selectPool.waitForDone();
}

void BaseSqlTableModel::initHeaderData() {
    // Sections of a former table must not survive, as the same number may now be another column.
    m_headerInfo.clear();
    for (const HeaderColumn& header : kHeaderColumns) {
        const int column = fieldIndex(header.column);
        if (column < 0) {
            continue;
        }
        QString name = m_tableColumnCache.columnName(header.column);
        if (name.isEmpty() && m_trackSource) {
            name = m_trackSource->columnNameForFieldIndex(
                    m_trackSource->fieldIndex(header.column));
        }
        // setHeaderData() refuses sections beyond columnCount(), so the table columns and the
        // source must be set before this runs.
        setHeaderData(column, Qt::Horizontal, name, kHeaderNameRole);
        setHeaderData(column, Qt::Horizontal, tr(header.title), Qt::DisplayRole);
        setHeaderData(column, Qt::Horizontal, header.width, kHeaderWidthRole);
    }
}

// Rows stay as they are until the next select(), although their columns may no longer match, so a
// caller has to select afterwards.
void BaseSqlTableModel::setTable(const QString& tableName,
        const QString& idColumn,
        const QStringList& tableColumns,
        std::shared_ptr<BaseTrackCache> trackSource) {
    // A background select started for the former table is outdated from here on.
    ++m_selectGeneration;
    m_tableName = tableName;
    m_idColumn = idColumn;
    m_tableColumns = tableColumns;
    // Disconnecting first also covers the same source being set again, which would otherwise be
    // connected twice and redraw each change twice.
    if (m_trackSource) {
        disconnect(m_trackSource.get(),
                &BaseTrackCache::tracksChanged,
                this,
                &BaseSqlTableModel::tracksChanged);
    }
    m_trackSource = std::move(trackSource);
    if (m_trackSource) {
        // Queued: the rows are redrawn from the event loop and not in the middle of the source's
        // own work.
        connect(m_trackSource.get(),
                &BaseTrackCache::tracksChanged,
                this,
                &BaseSqlTableModel::tracksChanged,
                Qt::QueuedConnection);
    }
    m_tableColumnCache.setColumns(m_tableColumns);
    initHeaderData();
    m_bInitialized = true;
}

// Table columns win over source columns of the same kind. Source columns come after them, and the
// source's column 0 is left out, as the table has the id already: with 3 table columns, source
// column 5 is column 5 + 3 - 1 = 7.
int BaseSqlTableModel::fieldIndex(ColumnCache::Column column) const {
    const int tableIndex = m_tableColumnCache.fieldIndex(column);
    if (tableIndex >= 0) {
        return tableIndex;
    }
    if (m_trackSource) {
        const int sourceIndex = m_trackSource->fieldIndex(column);
        if (sourceIndex >= 0) {
            const int index = sourceIndex + m_tableColumns.size() - 1;
            if (index >= 0) {
                return index;
            }
        }
    }
    return -1;
}

int BaseSqlTableModel::fieldIndex(const QString& fieldName) const {
    const int tableIndex = m_tableColumnCache.fieldIndex(fieldName);
    if (tableIndex >= 0) {
        return tableIndex;
    }
    if (m_trackSource) {
        const int sourceIndex = m_trackSource->fieldIndex(fieldName);
        if (sourceIndex >= 0) {
            const int index = sourceIndex + m_tableColumns.size() - 1;
            if (index >= 0) {
                return index;
            }
        }
    }
    return -1;
}

int BaseSqlTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rowInfo.size();
}

int BaseSqlTableModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) {
        return 0;
    }
    // The source's column 0 is not counted: 3 table columns and 40 source columns give 42.
    if (m_trackSource) {
        return m_tableColumns.size() + m_trackSource->columnCount() - 1;
    }
    return m_tableColumns.size();
}

void BaseSqlTableModel::clearRows() {
    // Qt needs a range of at least one row, and an empty model has none to announce.
    if (!m_rowInfo.isEmpty()) {
        beginRemoveRows(QModelIndex(), 0, m_rowInfo.size() - 1);
        m_rowInfo.clear();
        m_trackIdToRows.clear();
        endRemoveRows();
    }
}

void BaseSqlTableModel::select() {
    if (!m_bInitialized) {
        return;
    }
    // A background select under way is now outdated, and its result will be dropped.
    ++m_selectGeneration;
    QElapsedTimer timer;
    timer.start();

    const QString queryString = QStringLiteral("SELECT %1 FROM %2 %3")
                                        .arg(m_tableColumns.join(QLatin1Char(',')),
                                                m_tableName,
                                                m_tableOrderQuery);
    SqliteStatement query(m_database, queryString);
    // A statement that cannot be prepared leaves the old rows in place, because they are cleared
    // only after this check.
    if (!query.isValid()) {
        kLogger.warning() << "FAILED QUERY [" << queryString << "]" << query.errorText();
        return;
    }

    clearRows();

    // The values of all rows in one buffer; a row's own vector is made
    // only for the rows that stay.
    QVector<TrackId> rowIds;
    QVector<QVariant> values;
    QSet<TrackId> trackIds;
    const int numTableColumns = m_tableColumns.size();
    if (!readTableRows(&query, m_idColumn, numTableColumns, &rowIds, &values, &trackIds)) {
        kLogger.warning() << "ID column not available in database query results:"
                          << m_idColumn;
        return;
    }
    if (!query.errorText().isEmpty()) {
        kLogger.warning() << "FAILED QUERY [" << queryString << "]" << query.errorText();
    }

    QVector<RowInfo> rowInfo;
    const auto appendRow = [&](int resultRow, int order) {
        RowInfo row;
        row.trackId = rowIds.at(resultRow);
        row.order = order;
        row.metadata = values.mid(resultRow * numTableColumns, numTableColumns);
        rowInfo.append(std::move(row));
    };
    if (m_trackSource) {
        // Fills m_trackSortOrder with the matching tracks and their places. The sort columns use
        // this model's numbering, so the offset of numTableColumns - 1 is passed along.
        m_trackSource->filterAndSort(trackIds,
                m_currentSearch,
                m_currentSearchFilter,
                m_trackSourceOrderBy,
                m_sortColumns,
                numTableColumns - 1,
                &m_trackSortOrder);
        const bool sourceSorts = !m_trackSourceOrderBy.isEmpty();
        rowInfo.reserve(m_trackSortOrder.size());
        for (int i = 0; i < rowIds.size(); ++i) {
            const auto it = m_trackSortOrder.constFind(rowIds.at(i));
            if (it != m_trackSortOrder.constEnd()) {
                // Without an order from the source each row gets 0, and the stable sort below
                // leaves the table's order alone: if tracks 10, 11 and 12 are read and 11 does not
                // match, 10 and 12 remain in that order.
                appendRow(i, sourceSorts ? it.value() : 0);
            }
        }
        // Unmatched rows are left out; the others keep the table's order
        // among equals.
        std::stable_sort(rowInfo.begin(), rowInfo.end());
    } else {
        rowInfo.reserve(rowIds.size());
        for (int i = 0; i < rowIds.size(); ++i) {
            // Without a source there is nothing to filter, and the place in the result is the
            // order.
            appendRow(i, i);
        }
    }

    QHash<TrackId, QList<int>> trackIdToRows;
    for (int i = 0; i < rowInfo.size(); ++i) {
        // Everything from the first row with order -1 on is cut off, which relies on the
        // comparison of RowInfo to sort those rows last.
        if (rowInfo[i].order == -1) {
            rowInfo.resize(i);
            break;
        }
        // Built after sorting, when row numbers are final. A track at rows 0 and 4 gets the list
        // 0, 4.
        trackIdToRows[rowInfo[i].trackId].append(i);
    }

    // The members change between the begin and end calls, as Qt requires, and an empty result
    // announces nothing.
    if (!rowInfo.isEmpty()) {
        beginInsertRows(QModelIndex(), 0, rowInfo.size() - 1);
        m_rowInfo = std::move(rowInfo);
        m_trackIdToRows = std::move(trackIdToRows);
        endInsertRows();
    }
    kLogger.debug() << "select() took" << timer.elapsed() << "ms" << m_rowInfo.size();
}

void BaseSqlTableModel::selectInBackground() {
    if (!m_bInitialized) {
        return;
    }
    const QString filePath = m_database.databaseName();
    // A second connection cannot see a database in memory, so such a model selects right here. The
    // signal is still sent, though before this call returns.
    if (filePath.isEmpty() || filePath.contains(QLatin1String(":memory:")) ||
            m_database.driverName() != QLatin1String("QSQLITE")) {
        select();
        emit backgroundSelectDone();
        return;
    }
    // The number taken here travels with the task; applyBackgroundSelect() compares it with the
    // current one.
    const quint64 generation = ++m_selectGeneration;
    auto pSelect = std::make_shared<BackgroundSelect>();
    pSelect->params.type = m_database.driverName();
    pSelect->params.hostName = m_database.hostName();
    pSelect->params.filePath = filePath;
    pSelect->params.userName = m_database.userName();
    pSelect->params.password = m_database.password();
    pSelect->connectionName =
            QStringLiteral("BaseSqlTableModel-select-%1").arg(++s_backgroundSelectCount);
    {
        QSqlQuery query(m_database);
        query.setForwardOnly(true);
        // Temporary views exist only in the connection that made them, so the worker has to make
        // them again from their SQL.
        if (query.exec(QStringLiteral(
                    "SELECT sql FROM sqlite_temp_master WHERE type='view' ORDER BY rowid"))) {
            // SQLite stores the text without TEMP and IF NOT EXISTS. "CREATE VIEW a AS SELECT 1"
            // thus becomes "CREATE TEMP VIEW IF NOT EXISTS a AS SELECT 1"; the 12 characters of
            // the prefix are replaced.
            const QString create = QStringLiteral("CREATE VIEW ");
            while (query.next()) {
                const QString sql = query.value(0).toString();
                if (sql.startsWith(create, Qt::CaseInsensitive)) {
                    pSelect->views.append(QStringLiteral("CREATE TEMP VIEW IF NOT EXISTS ") +
                            sql.mid(create.size()));
                }
            }
        }
    }
    pSelect->tableStatement = QStringLiteral("SELECT %1 FROM %2 %3")
                                      .arg(m_tableColumns.join(QLatin1Char(',')),
                                              m_tableName,
                                              m_tableOrderQuery);
    pSelect->idColumn = m_idColumn;
    pSelect->numTableColumns = m_tableColumns.size();
    if (m_trackSource) {
        pSelect->hasSource = true;
        pSelect->sourceSorts = !m_trackSourceOrderBy.isEmpty();
        // Prepared here because the source is used on the GUI thread; the worker gets only the
        // prepared selection.
        pSelect->selection = m_trackSource->prepareSelection(
                m_currentSearch, m_currentSearchFilter, m_trackSourceOrderBy);
    }
    // pSelect is shared by the task and the posted call, so it lives until the later of the two is
    // done. The worker itself reads and fills only pSelect; the model serves just as the receiver
    // of the posted call.
    startTask(&m_selectPool, [this, pSelect, generation] {
        runBackgroundSelect(pSelect.get());
        // The source's records are shared with its thread: let go of them
        // here, so that its next change copies nothing.
        pSelect->selection.held = QHash<TrackId, QVector<QVariant>>();
        // The rows belong to the GUI thread, so the result is applied there, from the event loop.
        QMetaObject::invokeMethod(
                this,
                [this, pSelect, generation] {
                    applyBackgroundSelect(pSelect.get(), generation);
                },
                Qt::QueuedConnection);
    });
}

void BaseSqlTableModel::refresh() {
    // The choice goes by the number of rows shown now, not by what the new select will bring.
    if (m_rowInfo.size() >= kBackgroundSelectRows) {
        selectInBackground();
    } else {
        select();
    }
}

// static
void BaseSqlTableModel::runBackgroundSelect(BackgroundSelect* pSelect) {
    // This runs on the worker, so everything it needs is in pSelect; it must not reach for the
    // model or the GUI connection.
    tarvo::DbConnection connection(pSelect->params, pSelect->connectionName);
    if (!connection.open()) {
        kLogger.warning() << "No connection for a background select";
        return;
    }
    // Declared after connection, this copy of the handle is gone before connection itself is
    // destroyed.
    const QSqlDatabase database = connection;
    {
        QSqlQuery query(database);
        for (const QString& view : qAsConst(pSelect->views)) {
            // A view over a temporary table of the other connection is not
            // made here; a select that needs it fails below.
            if (!query.exec(view)) {
                kLogger.debug() << "Temporary view not made for a background select:"
                                << query.lastError().text();
            }
        }
    }
    QVector<TrackId> rowIds;
    QVector<QVariant> values;
    QSet<TrackId> trackIds;
    const int numTableColumns = pSelect->numTableColumns;
    {
        // The block ends the statement before runSelection() uses the same connection.
        SqliteStatement query(database, pSelect->tableStatement);
        if (!query.isValid()) {
            kLogger.debug() << "Background select refused [" << pSelect->tableStatement << "]"
                            << query.errorText();
            return;
        }
        if (!readTableRows(&query, pSelect->idColumn, numTableColumns, &rowIds, &values,
                    &trackIds)) {
            return;
        }
        if (!query.errorText().isEmpty()) {
            kLogger.warning() << "FAILED QUERY [" << pSelect->tableStatement << "]"
                              << query.errorText();
            return;
        }
    }

    QVector<RowInfo>& rowInfo = pSelect->rowInfo;
    const auto appendRow = [&](int resultRow, int order) {
        RowInfo row;
        row.trackId = rowIds.at(resultRow);
        row.order = order;
        row.metadata = values.mid(resultRow * numTableColumns, numTableColumns);
        rowInfo.append(std::move(row));
    };
    if (pSelect->hasSource) {
        // A selection that could not run counts as a failure and not as a search without matches.
        const bool ran = BaseTrackCache::runSelection(pSelect->selection,
                database,
                trackIds,
                &pSelect->trackSortOrder,
                &pSelect->records);
        if (!ran) {
            return;
        }
        rowInfo.reserve(pSelect->trackSortOrder.size());
        for (int i = 0; i < rowIds.size(); ++i) {
            const auto it = pSelect->trackSortOrder.constFind(rowIds.at(i));
            if (it != pSelect->trackSortOrder.constEnd()) {
                // The rows are ordered as in select(), and the two must stay alike, or a table
                // would change its order with its size.
                appendRow(i, pSelect->sourceSorts ? it.value() : 0);
            }
        }
        std::stable_sort(rowInfo.begin(), rowInfo.end());
    } else {
        rowInfo.reserve(rowIds.size());
        for (int i = 0; i < rowIds.size(); ++i) {
            appendRow(i, i);
        }
    }
    for (int i = 0; i < rowInfo.size(); ++i) {
        if (rowInfo[i].order == -1) {
            rowInfo.resize(i);
            break;
        }
        pSelect->trackIdToRows[rowInfo[i].trackId].append(i);
    }
    pSelect->ok = true;
}

void BaseSqlTableModel::applyBackgroundSelect(BackgroundSelect* pSelect, quint64 generation) {
    // Example: a background select starts with number 5, then search() selects and raises it to 6;
    // the result marked 5 is dropped and sends no backgroundSelectDone().
    if (generation != m_selectGeneration) {
        // A later select holds; what this one read is freed on the worker.
        auto pDropped = std::make_shared<BackgroundSelect>();
        pDropped->rowInfo.swap(pSelect->rowInfo);
        pDropped->trackIdToRows.swap(pSelect->trackIdToRows);
        pDropped->trackSortOrder.swap(pSelect->trackSortOrder);
        pDropped->records.swap(pSelect->records);
        startTask(&m_selectPool, [pDropped = std::move(pDropped)]() mutable { pDropped.reset(); });
        return;
    }
    if (!pSelect->ok) {
        // The GUI connection has the temporary tables and views the worker may have lacked, so the
        // select is repeated here.
        select();
        emit backgroundSelectDone();
        return;
    }
    if (m_trackSource) {
        // The records go in before the rows: views ask for data as soon as rows are inserted, and
        // getBaseValue() would fetch each missing track singly.
        m_trackSource->takeRecords(&pSelect->records);
    }
    swapRows(&pSelect->rowInfo, &pSelect->trackIdToRows, &pSelect->trackSortOrder);
    emit backgroundSelectDone();
}

// Exchanges all rows for the given ones; the caller's containers end up empty. Both steps are
// announced to the views, first the removal of the old rows and then the insertion of the new.
void BaseSqlTableModel::swapRows(QVector<RowInfo>* pRowInfo,
        QHash<TrackId, QList<int>>* pTrackIdToRows,
        QHash<TrackId, int>* pTrackSortOrder) {
    struct Rows {
        QVector<RowInfo> rowInfo;
        QHash<TrackId, QList<int>> trackIdToRows;
        QHash<TrackId, int> trackSortOrder;
    };
    // Old rows are moved, not copied, into an object of their own, whose many values are freed on
    // the worker at the end.
    auto pOld = std::make_shared<Rows>();
    if (!m_rowInfo.isEmpty()) {
        beginRemoveRows(QModelIndex(), 0, m_rowInfo.size() - 1);
        pOld->rowInfo.swap(m_rowInfo);
        pOld->trackIdToRows.swap(m_trackIdToRows);
        endRemoveRows();
    }
    pOld->trackSortOrder.swap(m_trackSortOrder);
    m_trackSortOrder.swap(*pTrackSortOrder);
    if (!pRowInfo->isEmpty()) {
        beginInsertRows(QModelIndex(), 0, pRowInfo->size() - 1);
        m_rowInfo.swap(*pRowInfo);
        m_trackIdToRows.swap(*pTrackIdToRows);
        endInsertRows();
    }
    startTask(&m_selectPool, [pOld = std::move(pOld)]() mutable { pOld.reset(); });
}

void BaseSqlTableModel::setSearch(const QString& searchText, const QString& extraFilter) {
    if (m_currentSearch != searchText || m_currentSearchFilter != extraFilter) {
        m_currentSearch = searchText;
        m_currentSearchFilter = extraFilter;
    }
}

void BaseSqlTableModel::search(const QString& searchText, const QString& extraFilter) {
    setSearch(searchText, extraFilter);
    select();
}

const QString BaseSqlTableModel::currentSearch() const {
    return searchText(m_currentSearch);
}

void BaseSqlTableModel::setSort(int column, Qt::SortOrder order) {
    // An invalid column, such as -1 from fieldIndex() for a missing one, keeps the former order.
    if (column < 0 || column >= columnCount()) {
        kLogger.warning() << "BaseSqlTableModel::setSort invalid column:" << column;
        return;
    }
    const int numTableColumns = m_tableColumns.size();

    // At the first sort the stored order comes back as secondary columns. The setting holds pairs
    // of name and direction, as in "artist 1 title -1"; a missing direction reads as 0 and so as
    // descending.
    if (m_sortColumns.isEmpty()) {
        const QStringList parts = getModelSetting(kColumnsSortingKey)
                                          .split(QRegularExpression(QStringLiteral("\\s+")),
                                                  Qt::SkipEmptyParts);
        for (int i = 0; i < parts.size(); i += 2) {
            const QString& name = parts.at(i);
            const int direction = i + 1 < parts.size() ? parts.at(i + 1).toInt() : 0;
            int sortColumn = m_tableColumnCache.fieldIndex(name);
            if (sortColumn < 0 && m_trackSource) {
                const int sourceIndex = m_trackSource->fieldIndex(name);
                sortColumn = sourceIndex < 0 ? -1 : sourceIndex + numTableColumns - 1;
            }
            if (sortColumn >= 0) {
                m_sortColumns.append(SortColumn(sortColumn,
                        direction > 0 ? Qt::AscendingOrder : Qt::DescendingOrder));
            }
        }
    }

    // Sorting by the leading column again only sets its direction; the secondary columns stay.
    if (!m_sortColumns.isEmpty() && m_sortColumns.first().m_column == column) {
        m_sortColumns.first().m_order = order;
    } else {
        // A column moves to the front instead of appearing twice. From A, B, C, sorting by C gives
        // C, A, B, and sorting by D gives D, A, B.
        for (int i = m_sortColumns.size() - 1; i >= 0; --i) {
            if (m_sortColumns.at(i).m_column == column) {
                m_sortColumns.removeAt(i);
                break;
            }
        }
        m_sortColumns.prepend(SortColumn(column, order));
        while (m_sortColumns.size() > kMaxSortColumns) {
            m_sortColumns.removeLast();
        }
    }

    QString stored;
    for (const SortColumn& sortColumn : qAsConst(m_sortColumns)) {
        QString name;
        if (sortColumn.m_column > 0 && sortColumn.m_column < numTableColumns) {
            name = m_tableColumnCache.columnNameForFieldIndex(sortColumn.m_column);
        } else if (m_trackSource) {
            // Undoes the mapping of fieldIndex(): with 3 table columns, column 7 is source column
            // 7 - 3 + 1 = 5.
            name = m_trackSource->columnNameForFieldIndex(
                    sortColumn.m_column - numTableColumns + 1);
        }
        stored += QStringLiteral("%1 %2 ")
                          .arg(name)
                          .arg(sortColumn.m_order == Qt::AscendingOrder ? 1 : -1);
    }
    setModelSetting(kColumnsSortingKey, stored);

    // At most one of the two clauses is set: the database sorts by a table column, the source by
    // its own. select() tells the cases apart by m_trackSourceOrderBy being empty.
    m_tableOrderQuery.clear();
    m_trackSourceOrderBy.clear();
    const int previewColumn = m_tableColumnCache.fieldIndex(ColumnCache::Preview);
    if (column > 0 && column < numTableColumns) {
        if (column == previewColumn) {
            // The preview column holds no stored value to sort by, so sorting by it shuffles the
            // rows.
            m_tableOrderQuery = QStringLiteral("ORDER BY RANDOM()");
        } else {
            const QString field = QStringLiteral("%1.%2").arg(
                    m_tableName, m_tableColumnCache.columnNameForFieldIndex(column));
            m_tableOrderQuery = QStringLiteral("ORDER BY ") +
                    tarvo::DbConnection::collateLexicographically(field) +
                    (order == Qt::AscendingOrder ? QStringLiteral(" ASC")
                                                 : QStringLiteral(" DESC"));
        }
        // The table's clause names this column alone, so the others are dropped. It is copied
        // first, as clear() would destroy the element.
        const SortColumn only = m_sortColumns.first();
        m_sortColumns.clear();
        m_sortColumns.append(only);
    } else if (m_trackSource) {
        for (const SortColumn& sortColumn : qAsConst(m_sortColumns)) {
            QString sort;
            // The source's query does not know the table's own columns, so apart from the preview
            // shuffle they add nothing: with artist and then playlist position, only the artist is
            // sorted by.
            if (sortColumn.m_column > 0 && sortColumn.m_column < numTableColumns) {
                if (sortColumn.m_column == previewColumn) {
                    sort = QStringLiteral("RANDOM()");
                }
            } else if (sortColumn.m_column == 0) {
                sort = m_trackSource->columnSortForFieldIndex(0);
            } else {
                sort = m_trackSource->columnSortForFieldIndex(
                        sortColumn.m_column - numTableColumns + 1);
            }
            if (sort.isEmpty()) {
                continue;
            }
            m_trackSourceOrderBy += m_trackSourceOrderBy.isEmpty() ? QStringLiteral("ORDER BY ")
                                                                   : QStringLiteral(", ");
            m_trackSourceOrderBy += tarvo::DbConnection::collateLexicographically(sort);
            m_trackSourceOrderBy += sortColumn.m_order == Qt::AscendingOrder
                    ? QStringLiteral(" ASC")
                    : QStringLiteral(" DESC");
        }
    }
}

void BaseSqlTableModel::sort(int column, Qt::SortOrder order) {
    setSort(column, order);
    select();
}

QVariant BaseSqlTableModel::getBaseValue(const QModelIndex& index, int role) const {
    const int row = index.row();
    const int column = index.column();
    // A view may ask for a row that is gone, and an invalid sibling has row -1; both give an empty
    // value.
    if (row < 0 || row >= m_rowInfo.size()) {
        return QVariant();
    }
    const RowInfo& rowInfo = m_rowInfo.at(row);
    const int numTableColumns = m_tableColumns.size();
    if (column < numTableColumns) {
        if (column == m_tableColumnCache.fieldIndex(ColumnCache::Preview)) {
            if (role == Qt::ToolTipRole) {
                return QString("");
            }
            // No stored value is used here: the cell tells whether this track is on the preview
            // deck. The validity test keeps rows without an id from matching an empty deck.
            return m_previewDeckTrackId.isValid() && rowInfo.trackId == m_previewDeckTrackId;
        }
        return rowInfo.metadata.value(column);
    }
    if (!m_trackSource) {
        return QVariant();
    }
    // A record missing from the source is fetched here for this one track, which is slow when many
    // rows need it.
    if (!m_trackSource->isCached(rowInfo.trackId)) {
        kLogger.debug() << rowInfo.trackId.toString()
                        << "was not present in cache and had to be manually fetched.";
        m_trackSource->ensureCached(rowInfo.trackId);
    }
    return m_trackSource->data(rowInfo.trackId, column - numTableColumns + 1);
}

QVariant BaseSqlTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() ||
            (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole &&
                    role != Qt::CheckStateRole)) {
        return QVariant();
    }
    if (role == Qt::ToolTipRole && index.column() != fieldIndex(ColumnCache::Preview)) {
        // What the cell shows; tags and locations come from outside.
        const QVariant shown = data(index, Qt::DisplayRole);
        return shown.type() == QVariant::String ? QVariant(tarvo::plainToolTip(shown.toString()))
                                                : shown;
    }
    const int column = index.column();
    const auto is = [this, column](ColumnCache::Column id) {
        return fieldIndex(id) == column;
    };
    const auto rowValue = [this, &index](ColumnCache::Column id) {
        // A column the model lacks has index -1; the sibling is then invalid, the value is empty
        // and isTrue() reads it as false.
        return getBaseValue(index.sibling(index.row(), fieldIndex(id)), Qt::DisplayRole);
    };
    if (role == Qt::CheckStateRole) {
        // The check boxes borrow other columns: the play count shows Played, the BPM shows
        // BpmLock.
        if (is(ColumnCache::TimesPlayed)) {
            return isTrue(rowValue(ColumnCache::Played)) ? Qt::Checked : Qt::Unchecked;
        }
        if (is(ColumnCache::Bpm)) {
            return isTrue(rowValue(ColumnCache::BpmLock)) ? Qt::Checked : Qt::Unchecked;
        }
        return QVariant();
    }

    QVariant value = getBaseValue(index, role);
    const bool shown = role == Qt::DisplayRole || role == Qt::ToolTipRole;
    if (shown && is(ColumnCache::Duration)) {
        const int seconds = value.toInt();
        return seconds < 1 ? QString("")
                           : tarvo::Duration::formatSeconds(
                                     seconds, tarvo::Duration::Precision::SECONDS);
    }
    // The rating travels as a StarRating both for painting and for editing;
    // setTrackValueForColumn() takes the same type back.
    if ((shown || role == Qt::EditRole) && is(ColumnCache::Rating)) {
        bool ok = false;
        const int stars = value.toInt(&ok);
        if (ok) {
            return QVariant::fromValue(StarRating(stars));
        }
        return value;
    }
    if (shown) {
        if (is(ColumnCache::TimesPlayed)) {
            bool ok = false;
            const int count = value.toInt(&ok);
            return ok ? QVariant(QStringLiteral("(%1)").arg(count)) : value;
        }
        if (is(ColumnCache::Played) || is(ColumnCache::BpmLock)) {
            return isTrue(value);
        }
        if (is(ColumnCache::DateTimeAdded) || is(ColumnCache::PlaylistDateTimeAdded)) {
            QDateTime dateTime = value.toDateTime();
            // Marks the stored time as UTC without moving it; toLocalTime() then does the shift. A
            // stored 12:00 shows as 14:00 at UTC+2.
            dateTime.setTimeSpec(Qt::UTC);
            return dateTime.toLocalTime();
        }
        if (is(ColumnCache::Year)) {
            return tarvo::TrackMetadata::formatCalendarYear(value.toString());
        }
        if (is(ColumnCache::TrackNumber) || is(ColumnCache::Bitrate)) {
            return value.toInt() > 0 ? value : QVariant(QString(""));
        }
        if (is(ColumnCache::Key)) {
            const int keyIdColumn = fieldIndex(ColumnCache::KeyId);
            if (keyIdColumn >= 0) {
                bool ok = false;
                const int keyId = rowValue(ColumnCache::KeyId).toInt(&ok);
                const auto key = static_cast<KeyUtils::ChromaticKey>(keyId);
                // The text is built from the key id when that is valid; otherwise the stored key
                // text is shown.
                if (ok && keyId > 0 && tarvo::track::io::key::ChromaticKey_IsValid(keyId)) {
                    return KeyUtils::keyToString(key, KeyUtils::keyNotationFromNumericValue(1));
                }
            }
            return value;
        }
        if (is(ColumnCache::ReplayGain)) {
            return tarvo::ReplayGain::ratioToString(value.toDouble());
        }
    } else if (role == Qt::EditRole) {
        if (is(ColumnCache::Bpm)) {
            return value.toDouble();
        }
        if (is(ColumnCache::TimesPlayed)) {
            return isTrue(rowValue(ColumnCache::Played));
        }
    }
    return value;
}

bool BaseSqlTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid()) {
        return false;
    }
    const int row = index.row();
    const int column = index.column();
    // A click on a check box becomes an edit of the column behind it, as the text that isTrue()
    // understands. Qt::Checked is 2 and gives "true", Qt::Unchecked is 0 and gives "false".
    if (role == Qt::CheckStateRole) {
        const QString checked = value.toInt() > 0 ? QStringLiteral("true")
                                                  : QStringLiteral("false");
        if (column == fieldIndex(ColumnCache::TimesPlayed)) {
            return setData(index.sibling(row, fieldIndex(ColumnCache::Played)), checked,
                    Qt::EditRole);
        }
        if (column == fieldIndex(ColumnCache::Bpm)) {
            return setData(index.sibling(row, fieldIndex(ColumnCache::BpmLock)), checked,
                    Qt::EditRole);
        }
        return false;
    }
    // The table's own columns, the first ones, cannot be edited; with 3 of them, editing starts at
    // column 3.
    if (row < 0 || row >= m_rowInfo.size() || column < m_tableColumns.size() ||
            !m_trackSource) {
        return false;
    }
    TrackPointer pTrack = m_pTrackCollection->getTrackDAO().getTrack(m_rowInfo.at(row).trackId);
    if (!pTrack) {
        return false;
    }
    // The value goes into the track object and not into the database. No dataChanged is sent here;
    // the source's tracksChanged signal brings the redraw.
    setTrackValueForColumn(pTrack, column, value);
    return true;
}

void BaseSqlTableModel::setTrackValueForColumn(
        const TrackPointer& pTrack, int column, const QVariant& value) {
    const auto is = [this, column](ColumnCache::Column id) {
        return fieldIndex(id) == column;
    };
    if (is(ColumnCache::Artist)) {
        pTrack->setArtist(value.toString());
    } else if (is(ColumnCache::Title)) {
        pTrack->setTitle(value.toString());
    } else if (is(ColumnCache::Album)) {
        pTrack->setAlbum(value.toString());
    } else if (is(ColumnCache::AlbumArtist)) {
        pTrack->setAlbumArtist(value.toString());
    } else if (is(ColumnCache::Year)) {
        pTrack->setYear(value.toString());
    } else if (is(ColumnCache::Genre)) {
        pTrack->setGenre(value.toString());
    } else if (is(ColumnCache::Composer)) {
        pTrack->setComposer(value.toString());
    } else if (is(ColumnCache::Grouping)) {
        pTrack->setGrouping(value.toString());
    } else if (is(ColumnCache::TrackNumber)) {
        pTrack->setTrackNumber(value.toString());
    } else if (is(ColumnCache::Comment)) {
        pTrack->setComment(value.toString());
    } else if (is(ColumnCache::Bpm)) {
        pTrack->setBpm(value.toDouble());
    } else if (is(ColumnCache::Played)) {
        pTrack->updatePlayCounter(isTrue(value));
    } else if (is(ColumnCache::TimesPlayed)) {
        const int timesPlayed = value.toInt();
        if (timesPlayed < 1) {
            pTrack->setPlayCounter(PlayCounter(0));
        } else {
            // The count changes; the played mark stays.
            const bool played = pTrack->getPlayCounter().isPlayed();
            // Marking a counter as played adds one play, so a played track set to 5 starts from 4
            // and ends at 5; an unplayed one is set to 5 directly.
            PlayCounter playCounter(played ? timesPlayed - 1 : timesPlayed);
            if (played) {
                playCounter.setPlayedAndUpdateTimesPlayed(true);
            }
            pTrack->setPlayCounter(playCounter);
        }
    } else if (is(ColumnCache::Rating)) {
        const StarRating rating =
                value.canConvert<StarRating>() ? value.value<StarRating>() : StarRating(1);
        pTrack->setRating(rating.starCount());
    } else if (is(ColumnCache::Key)) {
        pTrack->setKeyText(value.toString(), tarvo::track::io::key::USER);
    } else if (is(ColumnCache::BpmLock)) {
        pTrack->setBpmLocked(isTrue(value));
    } else {
        kLogger.warning() << "Column"
                          << headerData(column, Qt::Horizontal, kHeaderNameRole).toString()
                          << "is not editable!";
    }
}

Qt::ItemFlags BaseSqlTableModel::readOnlyFlags(const QModelIndex& index) const {
    if (!index.isValid()) {
        // The invalid index stands for the empty area of the view, where drops are accepted.
        return Qt::ItemIsDropEnabled;
    }
    return QAbstractItemModel::flags(index) | Qt::ItemIsDragEnabled;
}

Qt::ItemFlags BaseSqlTableModel::readWriteFlags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::ItemIsDropEnabled;
    }
    Qt::ItemFlags flags = QAbstractItemModel::flags(index) | Qt::ItemIsDragEnabled;
    const int column = index.column();
    const auto is = [this, column](ColumnCache::Column id) {
        return fieldIndex(id) == column;
    };
    if (is(ColumnCache::FileType) || is(ColumnCache::Location) || is(ColumnCache::Duration) ||
            is(ColumnCache::Bitrate) || is(ColumnCache::DateTimeAdded) ||
            is(ColumnCache::CoverArt) || is(ColumnCache::ReplayGain)) {
        return flags;
    }
    // Played state and lock are switched by their box only; there is no text to edit.
    if (is(ColumnCache::TimesPlayed) || is(ColumnCache::BpmLock)) {
        return flags | Qt::ItemIsUserCheckable;
    }
    // A locked BPM cannot be edited, but its box stays active, or the lock could never be released
    // from this cell.
    if (is(ColumnCache::Bpm)) {
        flags |= Qt::ItemIsUserCheckable;
        const QVariant locked = getBaseValue(
                index.sibling(index.row(), fieldIndex(ColumnCache::BpmLock)), Qt::DisplayRole);
        if (!isTrue(locked)) {
            flags |= Qt::ItemIsEditable;
        }
        return flags;
    }
    return flags | Qt::ItemIsEditable;
}

Qt::ItemFlags BaseSqlTableModel::flags(const QModelIndex& index) const {
    return readWriteFlags(index);
}

bool BaseSqlTableModel::setHeaderData(
        int section, Qt::Orientation orientation, const QVariant& value, int role) {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) {
        return false;
    }
    if (m_headerInfo.size() < columnCount()) {
        m_headerInfo.resize(columnCount());
    }
    m_headerInfo[section][role] = value;
    emit headerDataChanged(orientation, section, section);
    return true;
}

QVariant BaseSqlTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    // A section nobody set behaves as an empty entry, and the defaults below apply: its own number
    // as title and a width of 50.
    const QHash<int, QVariant> info =
            section >= 0 && section < m_headerInfo.size() ? m_headerInfo.at(section)
                                                          : QHash<int, QVariant>();
    switch (role) {
    case Qt::DisplayRole: {
        QVariant title = info.value(Qt::DisplayRole);
        if (!title.isValid()) {
            title = info.value(Qt::EditRole);
        }
        return title.isValid() ? title : QVariant(QString::number(section));
    }
    case kHeaderWidthRole: {
        const QVariant width = info.value(kHeaderWidthRole);
        return width.isValid() ? width : QVariant(kDefaultColumnWidth);
    }
    case kHeaderNameRole:
        return info.value(kHeaderNameRole);
    case Qt::ToolTipRole: {
        const QVariant tip = info.value(Qt::ToolTipRole);
        return tip.isValid() ? tip : QAbstractTableModel::headerData(section, orientation, role);
    }
    default:
        return QAbstractTableModel::headerData(section, orientation, role);
    }
}

TrackId BaseSqlTableModel::getTrackId(const QModelIndex& index) const {
    if (!index.isValid()) {
        return TrackId();
    }
    // data() formats several columns, but not the id, so the value comes through unchanged.
    return TrackId(index.sibling(index.row(), fieldIndex(m_idColumn)).data());
}

TrackPointer BaseSqlTableModel::getTrack(const QModelIndex& index) const {
    return m_pTrackCollection->getTrackDAO().getTrack(getTrackId(index));
}

QString BaseSqlTableModel::getTrackLocation(const QModelIndex& index) const {
    if (!index.isValid()) {
        return QString();
    }
    const QString location =
            index.sibling(index.row(), fieldIndex(ColumnCache::Location)).data().toString();
    // On Windows this turns backslashes into slashes, the form Qt uses for paths; elsewhere the
    // text stays.
    return QDir::fromNativeSeparators(location);
}

const QList<int> BaseSqlTableModel::getTrackRows(TrackId trackId) const {
    const auto it = m_trackIdToRows.constFind(trackId);
    // A track filtered out or never listed gives an empty list, so callers can loop without a
    // check.
    if (it == m_trackIdToRows.constEnd()) {
        return QList<int>();
    }
    return *it;
}

bool BaseSqlTableModel::isColumnHiddenByDefault(int column) {
    for (ColumnCache::Column id : {ColumnCache::Composer,
                 ColumnCache::TrackNumber,
                 ColumnCache::Year,
                 ColumnCache::Grouping,
                 ColumnCache::Location,
                 ColumnCache::AlbumArtist,
                 ColumnCache::ReplayGain}) {
        if (column == fieldIndex(id)) {
            return true;
        }
    }
    return false;
}

void BaseSqlTableModel::hideTracks(const QModelIndexList& indices) {
    QList<TrackId> trackIds;
    for (const QModelIndex& index : indices) {
        // The ids are collected first because select() replaces the rows these indexes point to.
        trackIds.append(getTrackId(index));
    }
    m_pTrackCollection->hideTracks(trackIds);
    select();
}

QAbstractItemDelegate* BaseSqlTableModel::delegateForColumn(int column, QObject* pParent) {
    // The delegates belong to the view they are made for.
    auto* pTableView = qobject_cast<QTableView*>(pParent);
    if (column == fieldIndex(ColumnCache::Rating)) {
        return new StarDelegate(pTableView);
    }
    if (column == fieldIndex(ColumnCache::Bpm)) {
        return new BPMDelegate(pTableView);
    }
    if (column == fieldIndex(ColumnCache::Preview) && PlayerManager::numPreviewDecks() > 0) {
        return new PreviewButtonDelegate(pTableView, column);
    }
    if (column == fieldIndex(ColumnCache::CoverArt)) {
        auto* pDelegate = new CoverArtDelegate(pTableView);
        // A cover may arrive after the cell was painted; the signal then redraws that one cell.
        connect(pDelegate,
                &CoverArtDelegate::coverReadyForCell,
                this,
                &BaseSqlTableModel::refreshCell);
        return pDelegate;
    }
    return nullptr;
}

QMimeData* BaseSqlTableModel::mimeData(const QModelIndexList& indexes) const {
    QMimeData* pMimeData = new QMimeData();
    QList<QUrl> urls;
    QSet<int> rows;
    for (const QModelIndex& index : indexes) {
        // A selected row arrives as one index per column; the set lets each row add its file only
        // once.
        if (!index.isValid() || rows.contains(index.row())) {
            continue;
        }
        rows.insert(index.row());
        // An empty location makes an invalid URL, which is left out.
        const QUrl url = QUrl::fromLocalFile(getTrackLocation(index));
        if (!url.isValid()) {
            kLogger.debug() << "ERROR: invalid url" << url;
            continue;
        }
        urls.append(url);
    }
    pMimeData->setUrls(urls);
    return pMimeData;
}

void BaseSqlTableModel::emitRowChanged(int row) {
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void BaseSqlTableModel::tracksChanged(QSet<TrackId> trackIds) {
    for (const TrackId& trackId : qAsConst(trackIds)) {
        for (int row : getTrackRows(trackId)) {
            emitRowChanged(row);
        }
    }
}

void BaseSqlTableModel::trackLoaded(QString group, TrackPointer pTrack) {
    if (group != m_previewDeckGroup) {
        return;
    }
    if (m_previewDeckTrackId.isValid()) {
        const TrackId previous = m_previewDeckTrackId;
        // Cleared before the rows are redrawn, since views read the preview state back during
        // dataChanged.
        m_previewDeckTrackId = TrackId();
        for (int row : getTrackRows(previous)) {
            emitRowChanged(row);
        }
    }
    // An emptied deck gives a null track and so an invalid id, which getBaseValue() matches with
    // no row.
    m_previewDeckTrackId = pTrack ? pTrack->getId() : TrackId();
}

void BaseSqlTableModel::refreshCell(int row, int column) {
    const QModelIndex cell = index(row, column);
    emit dataChanged(cell, cell);
}

bool BaseSqlTableModel::isLibraryColumnInternal(int column) const {
    // Internal does not mean unused: data() still reads Played, BpmLock and KeyId for the cells of
    // other columns.
    return isInternalAmong(column, {ColumnCache::Id,
                 ColumnCache::Url,
                 ColumnCache::CuePoint,
                 ColumnCache::WaveSummaryHex,
                 ColumnCache::SampleRate,
                 ColumnCache::Channels,
                 ColumnCache::HeaderParsed,
                 ColumnCache::Played,
                 ColumnCache::TarvoDeleted,
                 ColumnCache::BpmLock,
                 ColumnCache::KeyId,
                 ColumnCache::FsDeleted,
                 ColumnCache::CoverArtSource,
                 ColumnCache::CoverArtType,
                 ColumnCache::CoverArtLocation,
                 ColumnCache::CoverArtHash});
}

void BaseSqlTableModel::setLibraryView(const QString& viewName, const QString& where) {
    const QStringList columns = {QStringLiteral("id"),
            QStringLiteral("preview"),
            QStringLiteral("coverart")};
    // An existing view of the same name is kept with its old condition, so a name must always go
    // with the same where text. That text enters the statement as it is and has to be valid SQL.
    const QString statement = QStringLiteral(
            "CREATE TEMPORARY VIEW IF NOT EXISTS %1 AS SELECT library.id AS id, "
            "'' AS preview, coverart_hash AS coverart FROM library INNER JOIN "
            "track_locations ON library.location = track_locations.id "
            "WHERE %2")
                                      .arg(viewName, where);
    QSqlQuery query(m_database);
    if (!query.exec(statement)) {
        kLogger.warning() << "FAILED QUERY [" << statement << "]" << query.lastError();
    }
    setTable(viewName, columns.first(), columns, m_pTrackCollection->getTrackSource());
    setSearch(QString(), QString());
    setDefaultSort(fieldIndex(ColumnCache::Artist), Qt::AscendingOrder);
    // No select() follows here, so the caller has to read the rows when it is ready.
    setSort(defaultSortColumn(), defaultSortOrder());
}

bool BaseSqlTableModel::isInternalAmong(
        int column, std::initializer_list<ColumnCache::Column> internal) const {
    for (ColumnCache::Column id : internal) {
        if (column == fieldIndex(id)) {
            return true;
        }
    }
    // The preview column is also internal while there is no preview deck to use it.
    return column == fieldIndex(ColumnCache::Preview) && PlayerManager::numPreviewDecks() == 0;
}
