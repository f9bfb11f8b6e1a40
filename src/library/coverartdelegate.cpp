/*
 * Paints covers from the cover cache and remembers the rows it could not paint. A miss in normal
 * mode files the row under its cover hash until slotCoverFound delivers the picture; a miss in
 * cached-only mode puts it in m_cacheMissRows until slotOnlyCachedCoverArt(false) releases it.
 * Both slots emit coverReadyForCell, and the repaint that should follow goes through paintItem
 * again and now finds the pixmap in the cache or starts the load.
 */
#include "library/coverartdelegate.h"

#include <QPainter>
#include <QTableView>
#include <algorithm>

#include "library/coverartcache.h"
#include "library/trackmodel.h"
#include "track/coverinfo.h"

CoverArtDelegate::CoverArtDelegate(QTableView* pTableView)
        : TableItemDelegate(pTableView),
          m_bOnlyCachedCover(false),
          m_iCoverColumn(-1),
          m_iCoverSourceColumn(-1),
          m_iCoverTypeColumn(-1),
          m_iCoverLocationColumn(-1),
          m_iCoverHashColumn(-1),
          m_iTrackLocationColumn(-1),
          m_iIdColumn(-1) {
    if (pTableView) {
        // The track table view's signal, found by name: the library's views
        // live above the library. Plain table views have none.
        if (pTableView->metaObject()->indexOfSignal("onlyCachedCoverArt(bool)") >= 0) {
            // Connected by string, since the type of the view is not known here; the signatures
            // must match the name looked up above.
            connect(pTableView,
                    SIGNAL(onlyCachedCoverArt(bool)),
                    this,
                    SLOT(slotOnlyCachedCoverArt(bool)));
        }
    }
    if (CoverArtCache* pCache = CoverArtCache::instance()) {
        connect(pCache, &CoverArtCache::coverFound, this, &CoverArtDelegate::slotCoverFound);
    }
    TrackModel* pTrackModel =
            pTableView ? dynamic_cast<TrackModel*>(pTableView->model()) : nullptr;
    // The positions are read once. If the view has no model yet, or one that is not a TrackModel,
    // they stay -1 and paintItem draws nothing.
    if (pTrackModel) {
        m_iCoverColumn = pTrackModel->fieldIndex(QStringLiteral("coverart"));
        m_iCoverSourceColumn = pTrackModel->fieldIndex(QStringLiteral("coverart_source"));
        m_iCoverTypeColumn = pTrackModel->fieldIndex(QStringLiteral("coverart_type"));
        m_iCoverLocationColumn = pTrackModel->fieldIndex(QStringLiteral("coverart_location"));
        m_iCoverHashColumn = pTrackModel->fieldIndex(QStringLiteral("coverart_hash"));
        m_iTrackLocationColumn = pTrackModel->fieldIndex(QStringLiteral("location"));
        m_iIdColumn = pTrackModel->fieldIndex(QStringLiteral("id"));
    }
}

CoverArtDelegate::~CoverArtDelegate() = default;

void CoverArtDelegate::slotOnlyCachedCoverArt(bool b) {
    m_bOnlyCachedCover = b;
    if (!b) {
        // Repaint the rows that missed the cache meanwhile.
        const QList<int> rows = m_cacheMissRows;
        // Emptied before the signals, because a repaint they cause may add rows again.
        m_cacheMissRows.clear();
        for (int row : rows) {
            emit coverReadyForCell(row, m_iCoverColumn);
        }
    }
}

void CoverArtDelegate::slotCoverFound(
        const QObject* pRequestor, CoverInfoRelative info, QPixmap pixmap, bool fromCache) {
    // Cached answers were painted inside the request; rows of a failed load
    // stay queued under their hash.
    if (pRequestor != this || pixmap.isNull() || fromCache) {
        return;
    }
    // Takes the rows out of the hash in one step, so each is announced once. Rows that share a
    // cover, say 3, 4 and 5 of one album, are all served by a single load.
    const std::list<int> rows = m_hashToRow.take(info.hash);
    for (int row : rows) {
        emit coverReadyForCell(row, m_iCoverColumn);
    }
}

void CoverArtDelegate::paintItem(QPainter* pPainter,
        const QStyleOptionViewItem& option,
        const QModelIndex& index) const {
    CoverArtCache* pCache = CoverArtCache::instance();
    // The track location is not demanded here; it is only added to the request below when the
    // model has it.
    if (!pCache || m_iIdColumn == -1 || m_iCoverSourceColumn == -1 ||
            m_iCoverTypeColumn == -1 || m_iCoverLocationColumn == -1 ||
            m_iCoverHashColumn == -1) {
        return;
    }
    const int type = index.sibling(index.row(), m_iCoverTypeColumn).data().toInt();
    // Rows without a cover to load end here and are not put in either waiting list.
    if (type != CoverInfoRelative::METADATA && type != CoverInfoRelative::FILE) {
        return;
    }
    CoverInfo info;
    info.type = static_cast<CoverInfoRelative::Type>(type);
    info.source = static_cast<CoverInfoRelative::Source>(
            index.sibling(index.row(), m_iCoverSourceColumn).data().toInt());
    info.coverLocation = index.sibling(index.row(), m_iCoverLocationColumn).data().toString();
    info.hash = static_cast<quint16>(
            index.sibling(index.row(), m_iCoverHashColumn).data().toUInt());
    if (m_iTrackLocationColumn != -1) {
        info.trackLocation =
                index.sibling(index.row(), m_iTrackLocationColumn).data().toString();
    }

    const qreal ratio = m_pTableView ? m_pTableView->devicePixelRatioF() : 1.0;
    // The width is in device pixels: a cell 100 wide at ratio 2 asks for 200. Passing this as the
    // requestor is what lets slotCoverFound pick out its own answers. With signalling on, a cache
    // hit emits coverFound during this call, and the slot ignores it.
    QPixmap pixmap = pCache->requestCover(info,
            this,
            static_cast<int>(option.rect.width() * ratio),
            m_bOnlyCachedCover,
            true);
    if (!pixmap.isNull()) {
        // Tells the painter that the 200 pixels cover 100 logical units; otherwise the picture
        // would be drawn at twice the cell's width.
        pixmap.setDevicePixelRatio(ratio);
        pPainter->drawPixmap(option.rect.topLeft(), pixmap);
        return;
    }
    // A row painted again before its answer is still repainted only once.
    if (m_bOnlyCachedCover) {
        if (!m_cacheMissRows.contains(index.row())) {
            m_cacheMissRows.append(index.row());
        }
    } else {
        // Creates an empty list for a hash not seen before.
        std::list<int>& rows = m_hashToRow[info.hash];
        if (std::find(rows.begin(), rows.end(), index.row()) == rows.end()) {
            rows.push_back(index.row());
        }
    }
}
