/*
 * Answers cover requests from QPixmapCache or by a load on the thread pool. requestCover tries the
 * cheap answers first, then records the request and starts loadCover; coverLoaded receives the
 * result on the GUI thread, caches it, forgets the request and emits coverFound. The worker
 * functions are static and get all they need as arguments. Guessing covers runs on the same pool
 * but reports nothing back.
 */
#include "library/coverartcache.h"

#include <QFutureWatcher>
#include <QPixmapCache>
#include <QtConcurrentRun>

#include "track/coverartutils.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("CoverArtCache");

// Kilobytes of pixmap data.
constexpr int kPixmapCacheLimit = 20480;

} // namespace

CoverArtCache::CoverArtCache() {
    // Queued connections can carry the arguments of coverFound only if their types are registered.
    qRegisterMetaType<CoverInfoRelative>("CoverInfoRelative");
    qRegisterMetaType<const QObject*>("const QObject*");
    // QPixmapCache is shared by the whole application, so this limit holds for its other users
    // too.
    QPixmapCache::setCacheLimit(kPixmapCacheLimit);
}

CoverArtCache::~CoverArtCache() {
    kLogger.debug() << "~CoverArtCache()";
}

// static
QString CoverArtCache::pixmapCacheKey(quint16 hash, int width) {
    return QStringLiteral("CoverArtCache_%1_%2").arg(QString::number(hash), QString::number(width));
}

QPixmap CoverArtCache::requestCover(const CoverInfo& info, const QObject* pRequestor,
        int desiredWidth, bool onlyCached, bool signalWhenDone) {
    if (info.type == CoverInfo::NONE) {
        if (signalWhenDone) {
            emit coverFound(pRequestor, info, QPixmap(), true);
        }
        return QPixmap();
    }

    // The width is not part of the key: a requestor has one load at a time for a given hash.
    const Request request(pRequestor, info.hash);
    if (m_runningRequests.contains(request)) {
        // The running load answers.
        return QPixmap();
    }

    QPixmap pixmap;
    if (QPixmapCache::find(pixmapCacheKey(info.hash, desiredWidth), &pixmap)) {
        if (signalWhenDone) {
            emit coverFound(pRequestor, info, pixmap, true);
        }
        return pixmap;
    }

    if (onlyCached) {
        return QPixmap();
    }

    m_runningRequests.insert(request);
    auto* pWatcher = new QFutureWatcher<FutureResult>(this);
    // Connected before setFuture, so that a load that finishes quickly cannot signal before anyone
    // listens.
    connect(pWatcher, &QFutureWatcher<FutureResult>::finished, this, &CoverArtCache::coverLoaded);
    pWatcher->setFuture(QtConcurrent::run(
            &CoverArtCache::loadCover, info, pRequestor, desiredWidth, signalWhenDone));
    return QPixmap();
}

// static
void CoverArtCache::requestTrackCover(const Track& track, const QObject* pRequestor) {
    CoverArtCache* pCache = Singleton<CoverArtCache>::instance();
    if (!pCache) {
        return;
    }
    // Width 0 asks for the decoded size, which is not cached, so a repeated request decodes the
    // picture again.
    pCache->requestCover(track.getCoverInfoWithLocation(), pRequestor, 0, false, true);
}

// static
CoverArtCache::FutureResult CoverArtCache::loadCover(const CoverInfo& info,
        const QObject* pRequestor, int desiredWidth, bool signalWhenDone) {
    // Workers handle QImage only; QPixmap belongs to the GUI thread and is made in coverLoaded.
    QImage image = CoverArtUtils::loadCover(info);
    if (!image.isNull() && desiredWidth > 0) {
        // Keeps the aspect ratio: 600 x 300 asked for at width 150 becomes 150 x 75.
        image = image.scaledToWidth(desiredWidth, Qt::SmoothTransformation);
    }
    FutureResult result;
    result.cover = CoverArt(info, image, desiredWidth);
    result.requestor = pRequestor;
    result.signalWhenDone = signalWhenDone;
    return result;
}

void CoverArtCache::coverLoaded() {
    // sender() identifies the watcher only while its signal is being delivered, so this slot must
    // not be called directly.
    auto* pWatcher = static_cast<QFutureWatcher<FutureResult>*>(sender());
    const FutureResult result = pWatcher->result();
    // Deferred, because the watcher is still emitting the signal that led here.
    pWatcher->deleteLater();

    const QPixmap pixmap = QPixmap::fromImage(result.cover.image);
    // A failed load is not cached, so a later request tries again.
    if (!pixmap.isNull() && result.cover.resizedToWidth != 0) {
        QPixmapCache::insert(pixmapCacheKey(result.cover.hash, result.cover.resizedToWidth), pixmap);
    }
    // Removed on failure as well, or requestCover would go on waiting for this load. It happens
    // before the signal, so that a receiver can ask again at once.
    m_runningRequests.remove(Request(result.requestor, result.cover.hash));
    if (result.signalWhenDone) {
        emit coverFound(result.requestor, result.cover, pixmap, false);
    }
}

void CoverArtCache::requestGuessCover(TrackPointer pTrack) {
    // Nobody waits for a guess: the future is dropped.
    QtConcurrent::run(&CoverArtCache::guessCover, std::move(pTrack));
}

void CoverArtCache::requestGuessCovers(QList<TrackPointer> tracks) {
    // The whole list is one task and is worked through in order, so a large selection occupies a
    // single pool thread.
    QtConcurrent::run(&CoverArtCache::guessCovers, std::move(tracks));
}

// static
void CoverArtCache::guessCover(TrackPointer pTrack) {
    if (!pTrack) {
        return;
    }
    if (tarvo::Logger::debugEnabled()) {
        kLogger.debug() << "Guessing cover art for" << pTrack->getLocation();
    }
    pTrack->setCoverInfo(CoverArtUtils::guessCoverInfo(*pTrack));
}

// static
void CoverArtCache::guessCovers(QList<TrackPointer> tracks) {
    kLogger.debug() << "Guessing cover art for" << tracks.size() << "tracks";
    for (const TrackPointer& pTrack : tracks) {
        // Null entries are skipped there.
        guessCover(pTrack);
    }
}
