/*
 * Sorts and filters another track model while offering the same track interface to views. Indices
 * from a view are mapped to the source before a call is forwarded, and rows that come back are
 * mapped the other way. Without a source track model, calls do nothing or return empty, false, 0
 * or -1.
 */
#include "library/trackmodelproxy.h"

#include <QSqlDatabase>

// The base gets an invalid database because both setting methods are overridden to use the source
// model's settings; the namespace given here therefore never forms a key.
TrackModelProxy::TrackModelProxy(QObject* pParent, bool handleSearches)
        : QSortFilterProxyModel(pParent),
          TrackModel(QSqlDatabase(), "tarvo.db.model.proxy"),
          m_bHandleSearches(handleSearches) {
    setFilterCaseSensitivity(Qt::CaseInsensitive);
    setSortCaseSensitivity(Qt::CaseInsensitive);
    // A search looks at every column.
    setFilterKeyColumn(-1);
}

TrackModelProxy::~TrackModelProxy() = default;

void TrackModelProxy::setSourceModel(QAbstractItemModel* pSourceModel) {
    // A model that is no TrackModel gives null, and then the base class gets null too, so both
    // always refer to the same source. The member is set first because the base call emits reset
    // signals whose receivers may already query this proxy.
    m_pTrackModel = dynamic_cast<TrackModel*>(pSourceModel);
    QSortFilterProxyModel::setSourceModel(m_pTrackModel ? pSourceModel : nullptr);
}

QModelIndexList TrackModelProxy::mapListToSource(const QModelIndexList& indices) const {
    QModelIndexList sourceIndices;
    for (const QModelIndex& index : indices) {
        sourceIndices.append(mapToSource(index));
    }
    return sourceIndices;
}

TrackPointer TrackModelProxy::getTrack(const QModelIndex& index) const {
    return m_pTrackModel ? m_pTrackModel->getTrack(mapToSource(index)) : TrackPointer();
}

QString TrackModelProxy::getTrackLocation(const QModelIndex& index) const {
    return m_pTrackModel ? m_pTrackModel->getTrackLocation(mapToSource(index)) : QString();
}

TrackId TrackModelProxy::getTrackId(const QModelIndex& index) const {
    return m_pTrackModel ? m_pTrackModel->getTrackId(mapToSource(index)) : TrackId();
}

const QList<int> TrackModelProxy::getTrackRows(TrackId trackId) const {
    QList<int> rows;
    if (!m_pTrackModel) {
        return rows;
    }
    for (int sourceRow : m_pTrackModel->getTrackRows(trackId)) {
        const QModelIndex index = mapFromSource(sourceModel()->index(sourceRow, 0));
        // A source row that the filter hides has no proxy index. If a track is in source rows 2
        // and 5 and 5 is filtered out, only the proxy row of 2 is returned.
        if (index.isValid()) {
            rows.append(index.row());
        }
    }
    return rows;
}

void TrackModelProxy::search(const QString& text, const QString& extraFilter) {
    if (m_bHandleSearches) {
        m_currentSearch = text;
        // The text is matched literally, so "*" is no wildcard, and an empty text shows all rows
        // again. extraFilter has no effect in this mode.
        setFilterFixedString(text);
    } else if (m_pTrackModel) {
        m_pTrackModel->search(text, extraFilter);
    }
}

const QString TrackModelProxy::currentSearch() const {
    if (m_bHandleSearches) {
        return searchText(m_currentSearch);
    }
    return searchText(m_pTrackModel ? m_pTrackModel->currentSearch() : QString());
}

// Column numbers are forwarded unmapped, as the filter works on rows only and leaves the columns
// in source order.
bool TrackModelProxy::isColumnInternal(int column) {
    return m_pTrackModel && m_pTrackModel->isColumnInternal(column);
}

bool TrackModelProxy::isColumnHiddenByDefault(int column) {
    return m_pTrackModel && m_pTrackModel->isColumnHiddenByDefault(column);
}

void TrackModelProxy::removeTracks(const QModelIndexList& indices) {
    if (m_pTrackModel) {
        m_pTrackModel->removeTracks(mapListToSource(indices));
    }
}

int TrackModelProxy::addTracks(const QModelIndex& destination, const QList<QString>& locations) {
    // An invalid destination stays invalid when mapped, so the source model decides what it means.
    return m_pTrackModel ? m_pTrackModel->addTracks(mapToSource(destination), locations) : 0;
}

void TrackModelProxy::moveTrack(const QModelIndex& source, const QModelIndex& destination) {
    if (m_pTrackModel) {
        m_pTrackModel->moveTrack(mapToSource(source), mapToSource(destination));
    }
}

bool TrackModelProxy::isLocked() {
    return m_pTrackModel && m_pTrackModel->isLocked();
}

QAbstractItemDelegate* TrackModelProxy::delegateForColumn(int column, QObject* pParent) {
    return m_pTrackModel ? m_pTrackModel->delegateForColumn(column, pParent) : nullptr;
}

int TrackModelProxy::getCapabilities() const {
    return m_pTrackModel ? m_pTrackModel->getCapabilities() : 0;
}

QString TrackModelProxy::getModelSetting(const QString& name) {
    return m_pTrackModel ? m_pTrackModel->getModelSetting(name) : QString();
}

bool TrackModelProxy::setModelSetting(const QString& name, const QVariant& value) {
    return m_pTrackModel && m_pTrackModel->setModelSetting(name, value);
}

int TrackModelProxy::fieldIndex(const QString& fieldName) const {
    return m_pTrackModel ? m_pTrackModel->fieldIndex(fieldName) : -1;
}

void TrackModelProxy::select() {
    if (m_pTrackModel) {
        m_pTrackModel->select();
    }
}
