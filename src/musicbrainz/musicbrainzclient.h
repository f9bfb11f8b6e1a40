#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>

#include "musicbrainz/networktimeouts.h"
#include "preferences/usersettings.h"

class QNetworkReply;

// Asks the MusicBrainz web service for one recording with its artists,
// releases and media, and answers with one tag suggestion per release.
// Lives and works on the GUI thread. The address and the time-out are
// read from the settings (WebServiceSettings) for each request.
class MusicBrainzClient : public QObject {
    Q_OBJECT
  public:
    struct Result {
        QString title;
        QString artist;
        QString album;
        int track = 0;
        int year = 0;

        friend bool operator==(const Result& lhs, const Result& rhs) {
            return lhs.title == rhs.title && lhs.artist == rhs.artist &&
                    lhs.album == rhs.album && lhs.track == rhs.track && lhs.year == rhs.year;
        }
    };
    typedef QList<Result> ResultList;

    // One release while a recording is read.
    struct ReleaseEntry {
        QString album;
        int track = 0;
        int year = 0;
    };

    explicit MusicBrainzClient(UserSettingsPointer pConfig, QObject* parent = nullptr);

    // Sends the request and returns at once; finished() or networkError()
    // follows with the id.
    void start(int id, const QString& mbid);
    // Forgets every pending request; no signal follows for them.
    void cancelRequests();

    // The suggestions of a reply body, de-duplicated and sorted; those
    // read before malformed XML are kept. None, with *pRefused true, for a
    // body that the checks of outside XML refuse.
    static ResultList parseReply(const QByteArray& body, bool* pRefused = nullptr);
    // One of each, ascending by track, year, title and artist.
    static ResultList deduplicateAndSort(const ResultList& results);

  signals:
    void finished(int id, MusicBrainzClient::ResultList result);
    void networkError(int httpStatus, QString app);

  private slots:
    void requestFinished();

  private:
    const UserSettingsPointer m_pConfig;
    QNetworkAccessManager m_network;
    NetworkTimeouts m_timeouts;
    QMap<QNetworkReply*, int> m_requests;
};

uint qHash(const MusicBrainzClient::Result& result, uint seed = 0);

Q_DECLARE_METATYPE(MusicBrainzClient::ResultList)
