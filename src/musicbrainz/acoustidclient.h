#pragma once

#include <QByteArray>
#include <QMap>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>

#include "musicbrainz/networktimeouts.h"
#include "preferences/usersettings.h"

class QNetworkReply;

// Looks a fingerprint up at the AcoustID service and answers with the
// MusicBrainz recording id of the first match. Lives and works on the GUI
// thread. The address, the client key and the time-out are read from the
// settings (WebServiceSettings) for each request; without a client key
// nothing is sent.
class AcoustidClient : public QObject {
    Q_OBJECT
  public:
    // What a reply says: a recording id (empty without a match) when the
    // lookup succeeded, else the service's error message and code.
    struct Reply {
        bool succeeded = false;
        QString mbid;
        QString message;
        int code = 0;
    };

    explicit AcoustidClient(UserSettingsPointer pConfig, QObject* parent = nullptr);

    // Whether the settings hold a client key, without which start() sends
    // nothing.
    bool hasClientKey() const;

    // Sends the lookup and returns at once; finished() or networkError()
    // follows with the id. Without a client key networkError() follows
    // with status 0 and nothing is sent.
    void start(int id, const QString& fingerprint, int durationSeconds);
    // Forgets every pending request; no signal follows for them.
    void cancelRequests();

    // The form text of a lookup, before compression.
    static QByteArray formBody(
            const QString& clientKey, const QString& fingerprint, int durationSeconds);
    static Reply parseReply(int httpStatus, const QByteArray& body);

  signals:
    void finished(int id, QString mbid);
    void networkError(int httpStatus, QString app, QString message, int code);

  private slots:
    void requestFinished();

  private:
    const UserSettingsPointer m_pConfig;
    QNetworkAccessManager m_network;
    NetworkTimeouts m_timeouts;
    QMap<QNetworkReply*, int> m_requests;
    QString m_clientKey; // of the latest request, kept out of the log
};
