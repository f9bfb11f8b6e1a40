/*
 * Keeps one record of column values per track id, read from a SQL table or view, and overlays it
 * with the live track object while that track is marked dirty. Records are positional: value i
 * belongs to entry i of m_columns, whether a query row or a track object filled it. Searching and
 * sorting run in SQL, after which the dirty tracks are matched again in memory, because their rows
 * may be out of date. This happens in one go in filterAndSort, or split in three: prepareSelection
 * takes a snapshot, runSelection works from that snapshot and its own arguments, and takeRecords
 * stores what was read. The slots keep the records and the dirty marks in step with reported
 * changes.
 */
#include "library/basetrackcache.h"

#include <QDir>
#include <QElapsedTimer>

#include "library/querynode.h"
#include "library/searchqueryparser.h"
#include "library/trackcollection.h"
#include "track/keyutils.h"
#include "track/track.h"
#include "util/db/dbconnection.h"
#include "util/db/sqlitestatement.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("BaseTrackCache");

// Up to this many ids are named in the statement; a larger set is read
// from the whole table and its members picked in memory, which SQLite does
// faster than it looks up a long IN list.
constexpr int kMaxIdsInStatement = 2000;

// Builds the inside of an IN list, for example "3,7,12" in the set's arbitrary order. An empty set
// gives an empty string, so the callers return before building a statement from one.
QString joinTrackIds(const QSet<TrackId>& trackIds) {
    QStringList ids;
    ids.reserve(trackIds.size());
    for (const TrackId& trackId : trackIds) {
        ids.append(trackId.toString());
    }
    return ids.join(QLatin1Char(','));
}

// The columns that a track object fills, in the order in which they claim
// a position that two of them share.
constexpr ColumnCache::Column kTrackFields[] = {
        ColumnCache::Artist,
        ColumnCache::Title,
        ColumnCache::Album,
        ColumnCache::AlbumArtist,
        ColumnCache::Year,
        ColumnCache::Genre,
        ColumnCache::Composer,
        ColumnCache::Grouping,
        ColumnCache::FileType,
        ColumnCache::TrackNumber,
        ColumnCache::Comment,
        ColumnCache::DateTimeAdded,
        ColumnCache::Location,
        ColumnCache::Duration,
        ColumnCache::Bitrate,
        ColumnCache::Bpm,
        ColumnCache::ReplayGain,
        ColumnCache::Played,
        ColumnCache::TimesPlayed,
        ColumnCache::Rating,
        ColumnCache::Key,
        ColumnCache::KeyId,
        ColumnCache::BpmLock,
        ColumnCache::CoverArtLocation,
        ColumnCache::CoverArtHash,
        ColumnCache::CoverArt,
        ColumnCache::CoverArtSource,
        ColumnCache::CoverArtType,
};

// Per position of the columns, the field of a track that fills it;
// NumColumns where none does.
QVector<ColumnCache::Column> trackFieldsByPosition(const ColumnCache& columnCache, int columns) {
    // NumColumns doubles as the mark for a free position, which is what the loop tests before it
    // assigns.
    QVector<ColumnCache::Column> fields(columns, ColumnCache::NumColumns);
    for (const ColumnCache::Column field : kTrackFields) {
        const int position = columnCache.fieldIndex(field);
        // The first field to claim a position keeps it. If Artist and Title both resolved to
        // position 3, Artist would fill it, being earlier in kTrackFields. A field without a
        // position in this cache is skipped by the range test.
        if (position >= 0 && position < columns && fields.at(position) == ColumnCache::NumColumns) {
            fields[position] = field;
        }
    }
    return fields;
}

// Leaves the value alone for a column that no field fills.
void trackFieldValue(const Track& track, ColumnCache::Column field, QVariant* pValue) {
    switch (field) {
    case ColumnCache::Artist:
        pValue->setValue(track.getArtist());
        break;
    case ColumnCache::Title:
        pValue->setValue(track.getTitle());
        break;
    case ColumnCache::Album:
        pValue->setValue(track.getAlbum());
        break;
    case ColumnCache::AlbumArtist:
        pValue->setValue(track.getAlbumArtist());
        break;
    case ColumnCache::Year:
        pValue->setValue(track.getYear());
        break;
    case ColumnCache::Genre:
        pValue->setValue(track.getGenre());
        break;
    case ColumnCache::Composer:
        pValue->setValue(track.getComposer());
        break;
    case ColumnCache::Grouping:
        pValue->setValue(track.getGrouping());
        break;
    case ColumnCache::FileType:
        pValue->setValue(track.getType());
        break;
    case ColumnCache::TrackNumber:
        pValue->setValue(track.getTrackNumber());
        break;
    case ColumnCache::Comment:
        pValue->setValue(track.getComment());
        break;
    case ColumnCache::DateTimeAdded:
        pValue->setValue(track.getDateAdded());
        break;
    case ColumnCache::Location:
        // Uses the same separators as readRecordValues, so a location reads the same whether it
        // came from the database or from the track.
        pValue->setValue(QDir::toNativeSeparators(track.getLocation()));
        break;
    case ColumnCache::Duration:
        pValue->setValue(track.getDuration(Track::DurationRounding::NONE));
        break;
    case ColumnCache::Bitrate:
        pValue->setValue(track.getBitrate());
        break;
    case ColumnCache::Bpm:
        pValue->setValue(track.getBpm());
        break;
    case ColumnCache::ReplayGain:
        pValue->setValue(track.getReplayGain().getRatio());
        break;
    case ColumnCache::Played:
        pValue->setValue(track.getPlayCounter().isPlayed());
        break;
    case ColumnCache::TimesPlayed:
        pValue->setValue(track.getPlayCounter().getTimesPlayed());
        break;
    case ColumnCache::Rating:
        pValue->setValue(track.getRating());
        break;
    case ColumnCache::Key:
        pValue->setValue(track.getKeyText());
        break;
    case ColumnCache::KeyId:
        pValue->setValue(static_cast<int>(track.getKey()));
        break;
    case ColumnCache::BpmLock:
        pValue->setValue(track.isBpmLocked());
        break;
    case ColumnCache::CoverArtLocation:
        pValue->setValue(track.getCoverInfo().coverLocation);
        break;
    case ColumnCache::CoverArtHash:
    case ColumnCache::CoverArt:
        pValue->setValue(track.getCoverHash());
        break;
    case ColumnCache::CoverArtSource:
        pValue->setValue(static_cast<int>(track.getCoverInfo().source));
        break;
    case ColumnCache::CoverArtType:
        pValue->setValue(static_cast<int>(track.getCoverInfo().type));
        break;
    // NumColumns ends up here too, so the caller's value, usually the one read from the database,
    // survives for positions that no track field fills.
    default:
        break;
    }
}

} // namespace

// The column list must contain idColumn: m_idColumnIndex is used to read ids by position from
// statements that select m_columnsJoined. The location index and the track fields are computed
// from m_columnCache, so that member has to be declared ahead of both in the class, as members are
// initialised in declaration order.
BaseTrackCache::BaseTrackCache(TrackCollection* pTrackCollection,
        const QString& tableName,
        const QString& idColumn,
        const QStringList& columns,
        const QStringList& searchColumns,
        bool isCaching)
        : m_pTrackCollection(pTrackCollection),
          m_tableName(tableName),
          m_idColumn(idColumn),
          m_columns(columns),
          m_columnsJoined(columns.join(QLatin1Char(','))),
          m_searchColumns(searchColumns),
          m_columnCache(columns),
          m_idColumnIndex(columns.indexOf(idColumn)),
          m_locationColumnIndex(m_columnCache.fieldIndex(ColumnCache::Location)),
          m_trackFields(trackFieldsByPosition(m_columnCache, columns.size())),
          m_bIsCaching(isCaching),
          m_database(pTrackCollection->database()),
          m_pQueryParser(std::make_unique<SearchQueryParser>(pTrackCollection)) {
}

BaseTrackCache::~BaseTrackCache() {
    // The track kept at hand may be saved as it goes, and its save reports
    // back to this cache: it goes while every member is still there.
    resetRecentTrack();
}

int BaseTrackCache::columnCount() const {
    return m_columns.size();
}

int BaseTrackCache::fieldIndex(const QString& columnName) const {
    return m_columnCache.fieldIndex(columnName);
}

// Tells whether a record is held, not whether it is current: a dirty track can have a record that
// lags behind its live object.
bool BaseTrackCache::isCached(TrackId trackId) const {
    return m_trackInfo.contains(trackId);
}

void BaseTrackCache::ensureCached(TrackId trackId) {
    ensureCached(QSet<TrackId>{trackId});
}

// Reads just the ids that have no record yet, in one query. Invalid ids are skipped and held
// records are not refreshed; updateTracksInIndex does that. No signal is emitted from here.
void BaseTrackCache::ensureCached(const QSet<TrackId>& trackIds) {
    QSet<TrackId> missing;
    for (const TrackId& trackId : trackIds) {
        if (trackId.isValid() && !m_trackInfo.contains(trackId)) {
            missing.insert(trackId);
        }
    }
    if (missing.isEmpty()) {
        return;
    }
    updateIndexWithQuery(QStringLiteral("SELECT %1 FROM %2 WHERE %3 in (%4)")
                                 .arg(m_columnsJoined, m_tableName, m_idColumn,
                                         joinTrackIds(missing)));
}

// Const because reads through data() also change which track is kept at hand; the id and the
// pointer change together. Dropping the pointer may release the last reference to the track.
void BaseTrackCache::resetRecentTrack() const {
    m_recentTrackId = TrackId();
    m_pRecentTrack.reset();
}

// Besides keeping the track at hand, this brings its dirty mark in line with the object's own
// state, so a track that was changed or saved without a report is corrected on its next use. A
// valid id with a null track clears the mark; an invalid id leaves the marks alone.
void BaseTrackCache::replaceRecentTrack(TrackId trackId, const TrackPointer& pTrack) const {
    if (!trackId.isValid()) {
        resetRecentTrack();
        return;
    }
    m_recentTrackId = trackId;
    m_pRecentTrack = pTrack;
    if (!pTrack) {
        m_dirtyTracks.remove(trackId);
    } else if (pTrack->isDirty()) {
        m_dirtyTracks.insert(trackId);
    } else {
        m_dirtyTracks.remove(trackId);
    }
}

// Tries the track kept at hand first, which spares a lookup when many columns of one row are read
// in turn. Callers must be ready for a null result.
TrackPointer BaseTrackCache::liveTrack(TrackId trackId) const {
    if (m_pRecentTrack && m_recentTrackId == trackId) {
        return m_pRecentTrack;
    }
    // A dirty track is held by somebody, so the process-wide cache has it.
    return m_pTrackCollection->getTrackDAO().getTrack(trackId);
}

// Adds or overwrites records from a caller's statement. The statement has to select the columns in
// the order of m_columns, since values are stored by position. No signal is emitted, and false can
// also mean that a part of the rows was stored before the error.
bool BaseTrackCache::updateIndexWithQuery(const QString& queryText) {
    QElapsedTimer timer;
    timer.start();
    if (m_bIsCaching) {
        // Done before the statement is created: if letting go of the track saves it, the rows read
        // below already contain that save.
        resetRecentTrack();
    }
    SqliteStatement query(m_database, queryText);
    if (!query.isValid()) {
        kLogger.warning() << "FAILED QUERY [" << queryText << "]" << query.errorText();
        return false;
    }
    // The id is looked up by name here because the statement comes from the caller, unlike in
    // filterAndSort, which builds its own and uses the known position.
    const int idIndex = query.columnIndex(m_idColumn);
    if (idIndex < 0) {
        kLogger.warning() << "ID column not available in query results:" << m_idColumn;
        return false;
    }
    // With 10 columns in m_columns and 8 in the result, positions 0 to 7 are written and 8 and 9
    // keep what they held. Surplus result columns are ignored.
    const int numColumns = std::min(query.columnCount(), m_columns.size());
    while (query.next()) {
        readRecord(query, numColumns, &m_trackInfo[TrackId(query.value(idIndex))]);
    }
    // The loop also ends when a step fails, so the error text is what tells a complete read from a
    // broken one.
    if (!query.errorText().isEmpty()) {
        kLogger.warning() << "FAILED QUERY [" << queryText << "]" << query.errorText();
        return false;
    }
    kLogger.debug() << "updateIndexWithQuery took" << timer.elapsed() << "ms";
    return true;
}

namespace {

// The query's current row into the record: its first columns in order,
// the location with native separators. Values that did not change stay as
// they are held.
void readRecordValues(const SqliteStatement& query,
        int numColumns,
        int recordSize,
        int locationColumnIndex,
        QVector<QVariant>* pValues) {
    // A new record arrives empty and gets its full size here, so positions that the query does not
    // supply exist as invalid values.
    if (pValues->size() != recordSize) {
        pValues->resize(recordSize);
    }
    // Calling data() once detaches the vector from any copy that shares it, such as the records in
    // a Selection, so the writes below do not show through there.
    QVariant* const pValue = pValues->data();
    for (int i = 0; i < numColumns; ++i) {
        query.readValue(i, &pValue[i]);
    }
    if (locationColumnIndex >= 0 && locationColumnIndex < numColumns) {
        QVariant* const pLocation = &pValue[locationColumnIndex];
        const QString location = pLocation->toString();
        const QString native = QDir::toNativeSeparators(location);
        // toNativeSeparators hands back the same shared string when there is nothing to convert,
        // so comparing the data pointers is enough to see that the value can stay. A value of
        // another type is replaced by a QString in either case.
        if (pLocation->userType() != QMetaType::QString ||
                native.constData() != location.constData()) {
            *pLocation = QVariant(native);
        }
    }
}

} // namespace

void BaseTrackCache::readRecord(
        const SqliteStatement& query, int numColumns, QVector<QVariant>* pValues) const {
    readRecordValues(query, numColumns, m_columns.size(), m_locationColumnIndex, pValues);
}

// Starts from nothing because updateIndexWithQuery adds and overwrites but does not remove:
// records of tracks that have left the table would otherwise stay. After a failure the cache holds
// just the rows read up to then.
bool BaseTrackCache::buildIndex() {
    m_trackInfo.clear();
    m_dirtyTracks.clear();
    resetRecentTrack();
    return updateIndexWithQuery(
            QStringLiteral("SELECT %1 FROM %2").arg(m_columnsJoined, m_tableName));
}

// Reads the rows again even where records are held, then announces the ids. The signal comes after
// the records are stored, so listeners that call data() see the new values, and it is left out
// when the query fails. It names the ids asked for, whether or not each of them returned a row.
void BaseTrackCache::updateTracksInIndex(const QSet<TrackId>& trackIds) {
    if (trackIds.isEmpty()) {
        return;
    }
    const QString queryText = QStringLiteral("SELECT %1 FROM %2 WHERE %3 in (%4)")
                                      .arg(m_columnsJoined, m_tableName, m_idColumn,
                                              joinTrackIds(trackIds));
    if (updateIndexWithQuery(queryText)) {
        emit tracksChanged(trackIds);
    } else {
        kLogger.debug() << "updateTracksInIndex failed!";
    }
}

// Fills the record from the object without a query and without a signal. A null track gives false.
// A track without a valid id gives true although nothing is stored, as there is no key to store it
// under.
bool BaseTrackCache::updateTrackInIndex(const TrackPointer& pTrack) {
    if (!pTrack) {
        return false;
    }
    const TrackId trackId = pTrack->getId();
    if (!trackId.isValid()) {
        if (m_bIsCaching) {
            resetRecentTrack();
        }
        return true;
    }
    // This reference points into the hash and is good only until the hash changes. It must not be
    // used after replaceRecentTrack, which may release the former track and so lead to a save that
    // updates records.
    QVector<QVariant>& values = m_trackInfo[trackId];
    values.resize(m_columns.size());
    // Positions that no track field fills keep their former value; in a new record that is an
    // invalid QVariant.
    for (int i = 0; i < values.size(); ++i) {
        trackFieldValue(*pTrack, m_trackFields.at(i), &values[i]);
    }
    if (m_bIsCaching) {
        replaceRecentTrack(trackId, pTrack);
    }
    return true;
}

// Overwrites trackValue only where a track field fills the column, so callers pass in the record's
// value as the fallback. When caching is on, the call also makes pTrack the one kept at hand and
// updates its dirty mark, despite being const.
void BaseTrackCache::getTrackValueForColumn(
        const TrackPointer& pTrack, int column, QVariant& trackValue) const {
    if (!pTrack || column < 0) {
        return;
    }
    if (m_bIsCaching) {
        replaceRecentTrack(pTrack->getId(), pTrack);
    }
    if (column < m_trackFields.size()) {
        trackFieldValue(*pTrack, m_trackFields.at(column), &trackValue);
    }
}

// The record's value is copied first and then overlaid for a dirty track. With 120 as the stored
// BPM and 125 in the live object, the result is 125; a column that no track field fills still
// shows the stored value. Without a record, a clean track gives an invalid QVariant.
QVariant BaseTrackCache::data(TrackId trackId, int column) const {
    const auto it = m_trackInfo.constFind(trackId);
    QVariant value;
    if (it != m_trackInfo.constEnd() && column >= 0 && column < it->size()) {
        value = it->at(column);
    }
    if (m_dirtyTracks.contains(trackId)) {
        // The database is behind the live object.
        const TrackPointer pTrack = liveTrack(trackId);
        // With no live object to ask, the record's value stands.
        if (pTrack) {
            getTrackValueForColumn(pTrack, column, value);
        }
    }
    return value;
}

QString BaseTrackCache::orderByFromSortColumns(
        const QList<SortColumn>& sortColumns, int columnOffset) const {
    QString orderBy;
    for (const SortColumn& sortColumn : sortColumns) {
        // Sort columns are numbered as in the joined table of the model, whose own columns come
        // first. With an offset of 4, column 6 is column 2 here, while column 1 becomes -3 and is
        // left out.
        const int column = sortColumn.m_column - columnOffset;
        if (column < 0 || column >= m_columns.size()) {
            continue;
        }
        // Testing the text rather than a loop counter keeps the clause well formed when the first
        // sort columns are skipped. If none applies, the result stays empty, which the selecting
        // methods take as unordered.
        orderBy += orderBy.isEmpty() ? QStringLiteral("ORDER BY ") : QStringLiteral(", ");
        orderBy += tarvo::DbConnection::collateLexicographically(
                m_columnCache.columnSortForFieldIndex(column));
        orderBy += sortColumn.m_order == Qt::AscendingOrder ? QStringLiteral(" ASC")
                                                            : QStringLiteral(" DESC");
    }
    return orderBy;
}

// Fills pTrackIdToIndex with the tracks of trackIds that match the search, each with its sort
// position, or 0 for every one when orderByClause is empty. If the statement cannot be prepared,
// the map comes back empty. As a side effect, matching tracks that have no record yet get one.
void BaseTrackCache::filterAndSort(const QSet<TrackId>& trackIds,
        const QString& searchQuery,
        const QString& extraFilter,
        const QString& orderByClause,
        const QList<SortColumn>& sortColumns,
        int columnOffset,
        QHash<TrackId, int>* pTrackIdToIndex) {
    Q_UNUSED(sortColumns);
    Q_UNUSED(columnOffset);
    pTrackIdToIndex->clear();
    if (trackIds.isEmpty()) {
        return;
    }
    QElapsedTimer timer;
    timer.start();

    const std::unique_ptr<QueryNode> pQuery =
            m_pQueryParser->parseQuery(searchQuery, m_searchColumns, extraFilter);
    QStringList conditions;
    const QString condition = pQuery->toSql();
    if (!condition.isEmpty()) {
        conditions.append(condition);
    }
    // With 2000 ids the statement names them and SQLite filters; with 2001 it reads every row that
    // matches the search, and the loop below drops the ids outside the set.
    const bool namesIds = trackIds.size() <= kMaxIdsInStatement;
    if (namesIds) {
        conditions.append(QStringLiteral("%1 in (%2)").arg(m_idColumn, joinTrackIds(trackIds)));
    }
    QString queryText = QStringLiteral("SELECT %1 FROM %2").arg(m_columnsJoined, m_tableName);
    if (!conditions.isEmpty()) {
        queryText += QStringLiteral(" WHERE ") + concatSqlClauses(conditions, QStringLiteral("AND"));
    }
    if (!orderByClause.isEmpty()) {
        queryText += QLatin1Char(' ') + orderByClause;
    }

    // The ids are read from every row, the other columns only for tracks
    // not held yet.
    SqliteStatement query(m_database, queryText);
    if (!query.isValid()) {
        kLogger.warning() << "FAILED QUERY [" << queryText << "]" << query.errorText();
        return;
    }
    if (m_bIsCaching) {
        resetRecentTrack();
    }
    const int numColumns = std::min(query.columnCount(), m_columns.size());
    const bool ordered = !orderByClause.isEmpty();
    int position = 0;
    // A size hint only: a large set is expected to be thinned out by the search, and the hash
    // grows if it is not.
    pTrackIdToIndex->reserve(namesIds ? trackIds.size() : trackIds.size() / 4);
    while (query.next()) {
        const TrackId trackId(query.int64Value(m_idColumnIndex));
        if (!namesIds && !trackIds.contains(trackId)) {
            continue;
        }
        // Only accepted rows advance the position. Rows 7, 3, 9 with 3 outside trackIds give 7
        // position 0 and 9 position 1.
        pTrackIdToIndex->insert(trackId, ordered ? position++ : 0);
        if (m_dirtyTracks.contains(trackId) || m_trackInfo.contains(trackId)) {
            // Held records follow the changes that are reported.
            continue;
        }
        readRecord(query, numColumns, &m_trackInfo[trackId]);
    }
    if (!query.errorText().isEmpty()) {
        kLogger.warning() << "FAILED QUERY [" << queryText << "]" << query.errorText();
    }

    // What the database holds of a dirty track is old: its live object
    // decides. A track that matches only now goes after the others.
    for (const TrackId& trackId : qAsConst(m_dirtyTracks)) {
        if (!trackIds.contains(trackId)) {
            continue;
        }
        const TrackPointer pTrack = liveTrack(trackId);
        if (!pTrack) {
            continue;
        }
        if (pQuery->match(pTrack)) {
            // A dirty track that the statement also found keeps the position it got from its
            // stored values.
            if (!pTrackIdToIndex->contains(trackId)) {
                pTrackIdToIndex->insert(trackId, ordered ? position++ : 0);
            }
            // The loop above does not read records for dirty tracks, so one without a record gets
            // it from its live object.
            if (!m_trackInfo.contains(trackId)) {
                updateTrackInIndex(pTrack);
            }
        } else {
            // Removal leaves a gap in the positions: 0, 1, 2 may become 0, 2. The relative order
            // of the others is unchanged, so positions are to be compared, not used as row
            // numbers.
            pTrackIdToIndex->remove(trackId);
        }
    }
    kLogger.debug() << "filterAndSort took" << timer.elapsed() << "ms for"
                    << pTrackIdToIndex->size() << "of" << trackIds.size() << "tracks";
}

// Gathers up front what needs the cache and the live tracks, so that runSelection can do without
// both. The statement names no ids; runSelection gets the set and filters the rows itself.
BaseTrackCache::Selection BaseTrackCache::prepareSelection(const QString& searchQuery,
        const QString& extraFilter,
        const QString& orderByClause) {
    Selection selection;
    const std::unique_ptr<QueryNode> pQuery =
            m_pQueryParser->parseQuery(searchQuery, m_searchColumns, extraFilter);
    selection.statement = QStringLiteral("SELECT %1 FROM %2").arg(m_columnsJoined, m_tableName);
    const QString condition = pQuery->toSql();
    if (!condition.isEmpty()) {
        selection.statement += QStringLiteral(" WHERE ") + condition;
    }
    if (!orderByClause.isEmpty()) {
        selection.statement += QLatin1Char(' ') + orderByClause;
    }
    selection.ordered = !orderByClause.isEmpty();
    selection.numColumns = m_columns.size();
    selection.idColumnIndex = m_idColumnIndex;
    selection.locationColumnIndex = m_locationColumnIndex;
    if (m_bIsCaching) {
        // Comes before the dirty tracks are examined, because letting go of the kept track may
        // save it and change its mark.
        resetRecentTrack();
    }
    for (const TrackId& trackId : qAsConst(m_dirtyTracks)) {
        const TrackPointer pTrack = liveTrack(trackId);
        // A dirty track without a live object gets no entry in dirtyMatches, so runSelection
        // treats its row like that of a clean track.
        if (!pTrack) {
            continue;
        }
        const bool matches = pQuery->match(pTrack);
        selection.dirtyMatches.insert(trackId, matches);
        if (matches && !m_trackInfo.contains(trackId)) {
            updateTrackInIndex(pTrack);
        }
    }
    // Copied after the loop so that records just made from dirty tracks count as held. The copy is
    // implicitly shared and therefore cheap; later changes to m_trackInfo detach from it.
    selection.held = m_trackInfo;
    return selection;
}

// static
bool BaseTrackCache::runSelection(const Selection& selection,
        const QSqlDatabase& database,
        const QSet<TrackId>& trackIds,
        QHash<TrackId, int>* pTrackIdToIndex,
        Records* pRecords) {
    // Works on its arguments alone, with no access to a cache object, so it can run on another
    // thread. The database connection must then belong to that thread, as Qt requires. On false,
    // the map and the records may be partly filled.
    pTrackIdToIndex->clear();
    if (trackIds.isEmpty()) {
        return true;
    }
    SqliteStatement query(database, selection.statement);
    if (!query.isValid()) {
        kLogger.warning() << "FAILED QUERY [" << selection.statement << "]"
                          << query.errorText();
        return false;
    }
    const int numColumns = std::min(query.columnCount(), selection.numColumns);
    int position = 0;
    pTrackIdToIndex->reserve(trackIds.size());
    while (query.next()) {
        const TrackId trackId(query.int64Value(selection.idColumnIndex));
        if (!trackIds.contains(trackId)) {
            continue;
        }
        const auto dirty = selection.dirtyMatches.constFind(trackId);
        // The match was decided in prepareSelection. A dirty track that no longer matches is
        // skipped before the position is counted, so no gap arises here, unlike in filterAndSort.
        if (dirty != selection.dirtyMatches.constEnd()) {
            // Its live object decides, below.
            if (dirty.value()) {
                pTrackIdToIndex->insert(trackId, selection.ordered ? position++ : 0);
            }
            continue;
        }
        pTrackIdToIndex->insert(trackId, selection.ordered ? position++ : 0);
        // New records go into a list instead of the cache, for takeRecords to store later. Tracks
        // held at the time of the snapshot are not read again.
        if (!selection.held.contains(trackId)) {
            QVector<QVariant> values;
            readRecordValues(query, numColumns, selection.numColumns,
                    selection.locationColumnIndex, &values);
            pRecords->append(qMakePair(trackId, std::move(values)));
        }
    }
    if (!query.errorText().isEmpty()) {
        kLogger.warning() << "FAILED QUERY [" << selection.statement << "]"
                          << query.errorText();
        return false;
    }
    // A dirty track that matches only by its live object goes after the
    // others.
    for (auto it = selection.dirtyMatches.constBegin(); it != selection.dirtyMatches.constEnd();
            ++it) {
        if (it.value() && trackIds.contains(it.key()) && !pTrackIdToIndex->contains(it.key())) {
            pTrackIdToIndex->insert(it.key(), selection.ordered ? position++ : 0);
        }
    }
    return true;
}

// Stores the records that runSelection read, moving the values out, and leaves the list empty. No
// signal is emitted.
void BaseTrackCache::takeRecords(Records* pRecords) {
    for (auto& record : *pRecords) {
        // The cache may have moved on since the snapshot. A record that has appeared meanwhile is
        // kept, and a track that has become dirty gets none, since the row that was read may be
        // older than either.
        if (!m_trackInfo.contains(record.first) && !m_dirtyTracks.contains(record.first)) {
            m_trackInfo.insert(record.first, std::move(record.second));
        }
    }
    pRecords->clear();
}

void BaseTrackCache::slotTracksAdded(QSet<TrackId> trackIds) {
    updateTracksInIndex(trackIds);
}

// Drops the dirty mark along with the record; otherwise later selections would go on looking for a
// live object of the removed track.
void BaseTrackCache::slotTracksRemoved(QSet<TrackId> trackIds) {
    for (const TrackId& trackId : qAsConst(trackIds)) {
        m_trackInfo.remove(trackId);
        m_dirtyTracks.remove(trackId);
    }
}

// Only sets the mark. From here on data() prefers the live object and the selecting methods match
// against it, while the record stays as it is.
void BaseTrackCache::slotTrackDirty(TrackId trackId) {
    m_dirtyTracks.insert(trackId);
}

// The mark goes first: updateTracksInIndex emits tracksChanged, and listeners that read data() in
// response should get the freshly read record rather than go through the live object.
void BaseTrackCache::slotTrackClean(TrackId trackId) {
    m_dirtyTracks.remove(trackId);
    updateTracksInIndex(QSet<TrackId>{trackId});
}

// The record is not refreshed here, only the change passed on; for a track marked dirty, data()
// takes the new values from the live object.
void BaseTrackCache::slotTrackChanged(TrackId trackId) {
    emit tracksChanged(QSet<TrackId>{trackId});
}

// Takes the values straight from the object, which spares reading back the row. Unlike
// slotTracksAdded, it does not emit tracksChanged itself.
void BaseTrackCache::slotDbTrackAdded(TrackPointer pTrack) {
    updateTrackInIndex(pTrack);
}
