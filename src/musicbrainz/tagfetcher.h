#pragma once

#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QString>

#include "musicbrainz/acoustidclient.h"
#include "musicbrainz/musicbrainzclient.h"
#include "preferences/usersettings.h"
#include "track/trackpointer.h"

// Suggests tags for a track from its sound: fingerprint (on the global
// thread pool), fingerprint lookup, then the recording's releases. The
// suggestions are temporary tracks outside the track cache. GUI thread.
class TagFetcher : public QObject {
    Q_OBJECT
  public:
    explicit TagFetcher(UserSettingsPointer pConfig, QObject* parent = nullptr);

    // Cancels any running fetch and starts one for this track.
    void startFetch(TrackPointer pTrack);

  signals:
    // The fetch for the track ended without network error; no suggestion
    // when it could not be fingerprinted or identified.
    void resultAvailable(TrackPointer originalTrack, QList<TrackPointer> tracksGuessed);
    void fetchProgress(QString message);
    // A lookup failed (HTTP status 0 when there was none); no
    // resultAvailable() follows for it.
    void networkError(int httpStatus, QString app);
    // No client key for the lookup service is set, so nothing is sent;
    // emitted from startFetch() instead of starting.
    void clientKeyMissing(QString app);

  public slots:
    // Stops the running fetch; nothing more is emitted for it.
    void cancel();

  private slots:
    void fingerprintFound(int index);
    void mbidFound(int index, QString mbid);
    void tagsFetched(int index, MusicBrainzClient::ResultList result);

  private:
    QFutureWatcher<QString>* m_pFingerprintWatcher = nullptr;
    AcoustidClient m_acoustidClient;
    MusicBrainzClient m_musicBrainzClient;
    QList<TrackPointer> m_tracks;
};
