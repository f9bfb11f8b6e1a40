/*
 * Runs one fetch at a time as a chain of signals: fingerprint on a pool thread, AcoustID lookup,
 * then the MusicBrainz request, with each step's slot starting the next. The position in m_tracks,
 * 0 for the single track, travels along as the request id. An empty answer at any step ends the
 * chain with an empty resultAvailable(). cancel() empties m_tracks, so the range checks in the
 * slots also stop an answer that comes afterwards.
 */
#include "musicbrainz/tagfetcher.h"

#include <QCoreApplication>
#include <QtConcurrent>
#include <memory>

#include "musicbrainz/chromaprinter.h"
#include "track/track.h"

namespace {

// Runs on a pool thread, with a printer of its own for the call.
QString fingerprintOfTrack(TrackPointer pTrack) {
    ChromaPrinter printer;
    return printer.getFingerprint(pTrack);
}

// A pool task's reference to a track is dropped on the GUI thread: when
// the fetch was cancelled meanwhile it may be the last one, and the track
// belongs to the GUI thread.
void releaseOnGuiThread(TrackPointer pTrack) {
    if (QCoreApplication* pApplication = QCoreApplication::instance()) {
        // The lambda does nothing but own the track: the reference goes when the application's
        // event loop has run and destroyed it.
        QMetaObject::invokeMethod(
                pApplication, [pTrack = std::move(pTrack)] {}, Qt::QueuedConnection);
    }
}

} // namespace

TagFetcher::TagFetcher(UserSettingsPointer pConfig, QObject* parent)
        : QObject(parent),
          m_acoustidClient(pConfig, this),
          m_musicBrainzClient(pConfig, this) {
    qRegisterMetaType<TrackPointer>("TrackPointer");
    qRegisterMetaType<QList<TrackPointer>>("QList<TrackPointer>");
    connect(&m_acoustidClient, &AcoustidClient::finished, this, &TagFetcher::mbidFound);
    // This client's signal has two arguments more than networkError(), so a lambda drops them.
    connect(&m_acoustidClient, &AcoustidClient::networkError, this,
            [this](int httpStatus, const QString& app, const QString&, int) {
                emit networkError(httpStatus, app);
            });
    connect(&m_musicBrainzClient, &MusicBrainzClient::finished, this, &TagFetcher::tagsFetched);
    connect(&m_musicBrainzClient, &MusicBrainzClient::networkError, this,
            &TagFetcher::networkError);
}

void TagFetcher::startFetch(TrackPointer pTrack) {
    // Comes before the null check, so a null track simply stops the running fetch.
    cancel();
    if (!pTrack) {
        return;
    }
    if (!m_acoustidClient.hasClientKey()) {
        emit clientKeyMissing(QStringLiteral("AcoustID"));
        return;
    }
    m_tracks = {pTrack};

    // One track: a single pool task, whose result is the one at index 0.
    // The task takes the track out of the holder, so that only it and the
    // GUI thread ever own it.
    auto pHeldTrack = std::make_shared<TrackPointer>(pTrack);
    const QFuture<QString> future = QtConcurrent::run([pHeldTrack]() -> QString {
        TrackPointer pTaskTrack;
        pTaskTrack.swap(*pHeldTrack);
        const QString fingerprint = fingerprintOfTrack(pTaskTrack);
        releaseOnGuiThread(std::move(pTaskTrack));
        return fingerprint;
    });
    m_pFingerprintWatcher = new QFutureWatcher<QString>(this);
    // Connected before setFuture(), since a fast task could otherwise deliver its result before
    // anyone listens.
    connect(m_pFingerprintWatcher, &QFutureWatcher<QString>::resultReadyAt, this,
            &TagFetcher::fingerprintFound);
    m_pFingerprintWatcher->setFuture(future);

    for (int i = 0; i < m_tracks.size(); ++i) {
        emit fetchProgress(tr("Fingerprinting track"));
    }
}

void TagFetcher::cancel() {
    // A task already running cannot be interrupted: it computes to its end, but with the watcher
    // deleted its result reaches nobody.
    if (m_pFingerprintWatcher) {
        m_pFingerprintWatcher->cancel();
        delete m_pFingerprintWatcher;
        m_pFingerprintWatcher = nullptr;
    }
    m_acoustidClient.cancelRequests();
    m_musicBrainzClient.cancelRequests();
    m_tracks.clear();
}

// Still runs when the watcher's signal is for an older fetch, hence the comparison with sender().
void TagFetcher::fingerprintFound(int index) {
    // Only the watcher of the running fetch counts.
    if (!m_pFingerprintWatcher || sender() != m_pFingerprintWatcher || index < 0 ||
            index >= m_tracks.size()) {
        return;
    }
    const QString fingerprint = m_pFingerprintWatcher->resultAt(index);
    const TrackPointer pTrack = m_tracks.at(index);
    if (fingerprint.isEmpty()) {
        emit resultAvailable(pTrack, QList<TrackPointer>());
        return;
    }
    emit fetchProgress(tr("Identifying track"));
    // The lookup takes the length in whole seconds together with the fingerprint.
    m_acoustidClient.start(index, fingerprint,
            static_cast<int>(pTrack->getDuration(Track::DurationRounding::SECONDS)));
}

void TagFetcher::mbidFound(int index, QString mbid) {
    if (index < 0 || index >= m_tracks.size()) {
        return;
    }
    const TrackPointer pTrack = m_tracks.at(index);
    if (mbid.isEmpty()) {
        emit resultAvailable(pTrack, QList<TrackPointer>());
        return;
    }
    emit fetchProgress(tr("Downloading Metadata"));
    m_musicBrainzClient.start(index, mbid);
}

// Makes one temporary track per suggestion, for the same file as the original and with its
// security token. The original is not changed; the receiver gets both and can compare them. An
// empty result is reported too, with an empty list.
void TagFetcher::tagsFetched(int index, MusicBrainzClient::ResultList result) {
    if (index < 0 || index >= m_tracks.size()) {
        return;
    }
    const TrackPointer pOriginalTrack = m_tracks.at(index);
    QList<TrackPointer> tracksGuessed;
    for (const MusicBrainzClient::Result& suggestion : result) {
        TrackPointer pTrack = Track::createUncached(
                pOriginalTrack->getFileInfo(), pOriginalTrack->getSecurityToken());
        pTrack->setTitle(suggestion.title);
        pTrack->setArtist(suggestion.artist);
        pTrack->setAlbum(suggestion.album);
        pTrack->setTrackNumber(QString::number(suggestion.track));
        pTrack->setYear(QString::number(suggestion.year));
        tracksGuessed.append(pTrack);
    }
    emit resultAvailable(pOriginalTrack, tracksGuessed);
}
