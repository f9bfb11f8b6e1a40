#include "library/basetrackcache.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlRecord>

#include "library/querynode.h"
#include "library/rawsqlitequery.h"
#include "library/searchqueryparser.h"
#include "library/trackcollection.h"
#include "track/keyutils.h"
#include "track/track.h"
#include "util/db/dbconnection.h"
#include "util/db/fwdsqlquery.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("BaseTrackCache");

// Up to this many ids are named in the statement; a larger set is read
// from the whole table and its members picked in memory, which SQLite does
// faster than it looks up a long IN list.
constexpr int kMaxIdsInStatement = 2000;

QString joinTrackIds(const QSet<TrackId>& trackIds) {
    QStringList ids;
    ids.reserve(trackIds.size());
    for (const TrackId& trackId : trackIds) {
        ids.append(trackId.toString());
    }
    return ids.join(QLatin1Char(','));
}

} // namespace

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
          m_bIsCaching(isCaching),
          m_database(pTrackCollection->database()),
          m_pQueryParser(std::make_unique<SearchQueryParser>(pTrackCollection)) {
}

BaseTrackCache::~BaseTrackCache() = default;

int BaseTrackCache::columnCount() const {
    return m_columns.size();
}

int BaseTrackCache::fieldIndex(const QString& columnName) const {
    return m_columnCache.fieldIndex(columnName);
}

bool BaseTrackCache::isCached(TrackId trackId) const {
    return m_trackInfo.contains(trackId);
}

void BaseTrackCache::ensureCached(TrackId trackId) {
    ensureCached(QSet<TrackId>{trackId});
}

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

void BaseTrackCache::resetRecentTrack() const {
    m_recentTrackId = TrackId();
    m_pRecentTrack.reset();
}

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

TrackPointer BaseTrackCache::liveTrack(TrackId trackId) const {
    if (m_pRecentTrack && m_recentTrackId == trackId) {
        return m_pRecentTrack;
    }
    // A dirty track is held by somebody, so the process-wide cache has it.
    return m_pTrackCollection->getTrackDAO().getTrack(trackId);
}

bool BaseTrackCache::updateIndexWithQuery(const QString& queryText) {
    QElapsedTimer timer;
    timer.start();
    if (m_bIsCaching) {
        resetRecentTrack();
    }
    FwdSqlQuery query(m_database, queryText);
    if (!query.execPrepared()) {
        kLogger.warning() << "FAILED QUERY [" << queryText << "]" << query.lastError();
        return false;
    }
    const QSqlRecord record = query.record();
    const int numColumns = record.count();
    const int idIndex = record.indexOf(m_idColumn);
    if (idIndex < 0) {
        kLogger.warning() << "ID column not available in query results:" << m_idColumn;
        return false;
    }
    while (query.next()) {
        const TrackId trackId(query.value(idIndex));
        QVector<QVariant>& values = m_trackInfo[trackId];
        values.resize(m_columns.size());
        for (int i = 0; i < numColumns && i < values.size(); ++i) {
            if (i == m_locationColumnIndex) {
                values[i] = QDir::toNativeSeparators(query.value(i).toString());
            } else {
                values[i] = query.value(i);
            }
        }
    }
    kLogger.debug() << "updateIndexWithQuery took" << timer.elapsed() << "ms";
    return true;
}

bool BaseTrackCache::buildIndex() {
    m_trackInfo.clear();
    m_dirtyTracks.clear();
    resetRecentTrack();
    return updateIndexWithQuery(
            QStringLiteral("SELECT %1 FROM %2").arg(m_columnsJoined, m_tableName));
}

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
    QVector<QVariant>& values = m_trackInfo[trackId];
    values.resize(m_columns.size());
    for (int i = 0; i < values.size(); ++i) {
        getTrackValueForColumn(pTrack, i, values[i]);
    }
    if (m_bIsCaching) {
        replaceRecentTrack(trackId, pTrack);
    }
    return true;
}

void BaseTrackCache::getTrackValueForColumn(
        const TrackPointer& pTrack, int column, QVariant& trackValue) const {
    if (!pTrack || column < 0) {
        return;
    }
    if (m_bIsCaching) {
        replaceRecentTrack(pTrack->getId(), pTrack);
    }
    const auto is = [this, column](ColumnCache::Column id) {
        return m_columnCache.fieldIndex(id) == column;
    };
    if (is(ColumnCache::Artist)) {
        trackValue.setValue(pTrack->getArtist());
    } else if (is(ColumnCache::Title)) {
        trackValue.setValue(pTrack->getTitle());
    } else if (is(ColumnCache::Album)) {
        trackValue.setValue(pTrack->getAlbum());
    } else if (is(ColumnCache::AlbumArtist)) {
        trackValue.setValue(pTrack->getAlbumArtist());
    } else if (is(ColumnCache::Year)) {
        trackValue.setValue(pTrack->getYear());
    } else if (is(ColumnCache::Genre)) {
        trackValue.setValue(pTrack->getGenre());
    } else if (is(ColumnCache::Composer)) {
        trackValue.setValue(pTrack->getComposer());
    } else if (is(ColumnCache::Grouping)) {
        trackValue.setValue(pTrack->getGrouping());
    } else if (is(ColumnCache::FileType)) {
        trackValue.setValue(pTrack->getType());
    } else if (is(ColumnCache::TrackNumber)) {
        trackValue.setValue(pTrack->getTrackNumber());
    } else if (is(ColumnCache::Comment)) {
        trackValue.setValue(pTrack->getComment());
    } else if (is(ColumnCache::DateTimeAdded)) {
        trackValue.setValue(pTrack->getDateAdded());
    } else if (is(ColumnCache::Location)) {
        trackValue.setValue(QDir::toNativeSeparators(pTrack->getLocation()));
    } else if (is(ColumnCache::Duration)) {
        trackValue.setValue(pTrack->getDuration(Track::DurationRounding::NONE));
    } else if (is(ColumnCache::Bitrate)) {
        trackValue.setValue(pTrack->getBitrate());
    } else if (is(ColumnCache::Bpm)) {
        trackValue.setValue(pTrack->getBpm());
    } else if (is(ColumnCache::ReplayGain)) {
        trackValue.setValue(pTrack->getReplayGain().getRatio());
    } else if (is(ColumnCache::Played)) {
        trackValue.setValue(pTrack->getPlayCounter().isPlayed());
    } else if (is(ColumnCache::TimesPlayed)) {
        trackValue.setValue(pTrack->getPlayCounter().getTimesPlayed());
    } else if (is(ColumnCache::Rating)) {
        trackValue.setValue(pTrack->getRating());
    } else if (is(ColumnCache::Key)) {
        trackValue.setValue(pTrack->getKeyText());
    } else if (is(ColumnCache::KeyId)) {
        trackValue.setValue(static_cast<int>(pTrack->getKey()));
    } else if (is(ColumnCache::BpmLock)) {
        trackValue.setValue(pTrack->isBpmLocked());
    } else if (is(ColumnCache::CoverArtLocation)) {
        trackValue.setValue(pTrack->getCoverInfo().coverLocation);
    } else if (is(ColumnCache::CoverArtHash) || is(ColumnCache::CoverArt)) {
        trackValue.setValue(pTrack->getCoverHash());
    } else if (is(ColumnCache::CoverArtSource)) {
        trackValue.setValue(static_cast<int>(pTrack->getCoverInfo().source));
    } else if (is(ColumnCache::CoverArtType)) {
        trackValue.setValue(static_cast<int>(pTrack->getCoverInfo().type));
    }
}

QVariant BaseTrackCache::data(TrackId trackId, int column) const {
    const auto it = m_trackInfo.constFind(trackId);
    QVariant value;
    if (it != m_trackInfo.constEnd() && column >= 0 && column < it->size()) {
        value = it->at(column);
    }
    if (m_dirtyTracks.contains(trackId)) {
        // The database is behind the live object.
        const TrackPointer pTrack = liveTrack(trackId);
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
        const int column = sortColumn.m_column - columnOffset;
        if (column < 0 || column >= m_columns.size()) {
            continue;
        }
        orderBy += orderBy.isEmpty() ? QStringLiteral("ORDER BY ") : QStringLiteral(", ");
        orderBy += tarvo::DbConnection::collateLexicographically(
                m_columnCache.columnSortForFieldIndex(column));
        orderBy += sortColumn.m_order == Qt::AscendingOrder ? QStringLiteral(" ASC")
                                                            : QStringLiteral(" DESC");
    }
    return orderBy;
}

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
    RawSqliteQuery query(m_database, queryText);
    if (!query.isPrepared()) {
        kLogger.warning() << "FAILED QUERY [" << queryText << "]" << query.error();
        return;
    }
    if (m_bIsCaching) {
        resetRecentTrack();
    }
    const int numColumns = std::min(query.columnCount(), m_columns.size());
    const bool ordered = !orderByClause.isEmpty();
    int position = 0;
    pTrackIdToIndex->reserve(namesIds ? trackIds.size() : trackIds.size() / 4);
    while (query.next()) {
        const TrackId trackId(query.int64Value(m_idColumnIndex));
        if (!namesIds && !trackIds.contains(trackId)) {
            continue;
        }
        pTrackIdToIndex->insert(trackId, ordered ? position++ : 0);
        if (m_dirtyTracks.contains(trackId) || m_trackInfo.contains(trackId)) {
            // Held records follow the changes that are reported.
            continue;
        }
        QVector<QVariant>& values = m_trackInfo[trackId];
        values.resize(m_columns.size());
        for (int i = 0; i < numColumns; ++i) {
            values[i] = query.value(i);
            if (i == m_locationColumnIndex) {
                values[i] = QDir::toNativeSeparators(values[i].toString());
            }
        }
    }
    if (!query.error().isEmpty()) {
        kLogger.warning() << "FAILED QUERY [" << queryText << "]" << query.error();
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
            if (!pTrackIdToIndex->contains(trackId)) {
                pTrackIdToIndex->insert(trackId, ordered ? position++ : 0);
            }
            if (!m_trackInfo.contains(trackId)) {
                updateTrackInIndex(pTrack);
            }
        } else {
            pTrackIdToIndex->remove(trackId);
        }
    }
    kLogger.debug() << "filterAndSort took" << timer.elapsed() << "ms for"
                    << pTrackIdToIndex->size() << "of" << trackIds.size() << "tracks";
}

void BaseTrackCache::slotTracksAdded(QSet<TrackId> trackIds) {
    updateTracksInIndex(trackIds);
}

void BaseTrackCache::slotTracksRemoved(QSet<TrackId> trackIds) {
    for (const TrackId& trackId : qAsConst(trackIds)) {
        m_trackInfo.remove(trackId);
        m_dirtyTracks.remove(trackId);
    }
}

void BaseTrackCache::slotTrackDirty(TrackId trackId) {
    m_dirtyTracks.insert(trackId);
}

void BaseTrackCache::slotTrackClean(TrackId trackId) {
    m_dirtyTracks.remove(trackId);
    updateTracksInIndex(QSet<TrackId>{trackId});
}

void BaseTrackCache::slotTrackChanged(TrackId trackId) {
    emit tracksChanged(QSet<TrackId>{trackId});
}

void BaseTrackCache::slotDbTrackAdded(TrackPointer pTrack) {
    updateTrackInIndex(pTrack);
}
