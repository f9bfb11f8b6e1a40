#pragma once

#include <QHash>
#include <QObject>
#include <QPair>
#include <QPixmap>
#include <QSet>

#include "track/coverart.h"
#include "track/coverinfo.h"
#include "track/track.h"
#include "util/singleton.h"

// The process-wide place where widgets ask for cover pictures. Scaled
// pixmaps are kept in QPixmapCache; misses are decoded on the global thread
// pool and answered through coverFound. Requests, answers and the pixmap
// cache belong to the GUI thread; the workers touch no member.
class CoverArtCache : public QObject, public Singleton<CoverArtCache> {
    Q_OBJECT
  public:
    // What a load worker hands back to the GUI thread.
    struct FutureResult {
        CoverArt cover;
        const QObject* requestor = nullptr;
        bool signalWhenDone = false;
    };

    // Answers at once when it can (also through coverFound when
    // signalWhenDone); otherwise a null pixmap, and, unless onlyCached,
    // coverFound follows once the load is done. desiredWidth 0 keeps the
    // decoded size; such pixmaps are never cached.
    QPixmap requestCover(const CoverInfo& info, const QObject* pRequestor,
            int desiredWidth, bool onlyCached, bool signalWhenDone);

    // The full-size cover of the track, always answered through coverFound.
    static void requestTrackCover(const Track& track, const QObject* pRequestor);

    // Guess covers on the global thread pool; return at once.
    void requestGuessCover(TrackPointer pTrack);
    void requestGuessCovers(QList<TrackPointer> tracks);

    // "CoverArtCache_<hash>_<width>"
    static QString pixmapCacheKey(quint16 hash, int width);

  public slots:
    void coverLoaded();

  signals:
    void coverFound(const QObject* requestor, CoverInfoRelative info, QPixmap pixmap,
            bool fromCache);

  protected:
    CoverArtCache();
    ~CoverArtCache() override;
    friend class Singleton<CoverArtCache>;

    // Worker side: any thread.
    static FutureResult loadCover(const CoverInfo& info, const QObject* pRequestor,
            int desiredWidth, bool signalWhenDone);
    static void guessCover(TrackPointer pTrack);
    static void guessCovers(QList<TrackPointer> tracks);

  private:
    using Request = QPair<const QObject*, quint16>;
    QSet<Request> m_runningRequests;
};

// The requestor argument of coverFound, for queued connections and spies.
Q_DECLARE_METATYPE(const QObject*)
