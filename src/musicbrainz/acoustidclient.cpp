/*
 * Posts a fingerprint as a gzip-compressed form and turns the JSON answer into one of two signals.
 * start() builds the request and files the reply in m_requests under the caller's id;
 * requestFinished() takes it out again, reads the body and lets parseReply() judge it. A reply no
 * longer in that map is ignored, which is how cancelled requests stay silent. The client key is
 * replaced by a placeholder wherever a body goes to the log.
 */
#include "musicbrainz/acoustidclient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

#include "musicbrainz/finishedreply.h"
#include "musicbrainz/gzipbody.h"
#include "musicbrainz/replybody.h"
#include "musicbrainz/webservicesettings.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("AcoustidClient");

const QString kServiceName = QStringLiteral("AcoustID");
const QString kHiddenKey = QStringLiteral("<hidden>");

} // namespace

AcoustidClient::AcoustidClient(UserSettingsPointer pConfig, QObject* parent)
        : QObject(parent),
          m_pConfig(std::move(pConfig)),
          m_network(this),
          m_timeouts(NetworkTimeouts::kDefaultTimeoutMillis, this) {
}

bool AcoustidClient::hasClientKey() const {
    return !WebServiceSettings::read(m_pConfig).acoustidClientKey.isEmpty();
}

// The key is a parameter so that the same text can be built with the placeholder for the log. Key
// "k", fingerprint "AQ" and 200 seconds give
// "client=k&duration=200&meta=recordingids&fingerprint=AQ". Full encoding leaves ASCII only, so
// toLatin1() loses nothing.
QByteArray AcoustidClient::formBody(
        const QString& clientKey, const QString& fingerprint, int durationSeconds) {
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("client"), clientKey);
    form.addQueryItem(QStringLiteral("duration"), QString::number(durationSeconds));
    form.addQueryItem(QStringLiteral("meta"), QStringLiteral("recordingids"));
    form.addQueryItem(QStringLiteral("fingerprint"), fingerprint);
    return form.query(QUrl::FullyEncoded).toLatin1();
}

void AcoustidClient::start(int id, const QString& fingerprint, int durationSeconds) {
    const WebServiceSettings settings = WebServiceSettings::read(m_pConfig);
    if (settings.acoustidClientKey.isEmpty()) {
        kLogger.warning() << "No client key for" << kServiceName << "is set: nothing sent";
        // Queued so that the signal comes after start() has returned, as it does for a request
        // that was sent. With this as context, the call is dropped if the client is destroyed
        // first.
        QMetaObject::invokeMethod(
                this,
                [this, id] {
                    emit networkError(0, kServiceName, QStringLiteral("no client key"), 0);
                },
                Qt::QueuedConnection);
        return;
    }
    // Kept for requestFinished(), which masks it in the logged reply.
    m_clientKey = settings.acoustidClientKey;
    const QByteArray body = formBody(settings.acoustidClientKey, fingerprint, durationSeconds);

    QNetworkRequest request(settings.acoustidUrl);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
            QStringLiteral("application/x-www-form-urlencoded"));
    request.setRawHeader("Content-Encoding", "gzip");
    acceptGzip(&request);

    if (kLogger.debugEnabled()) {
        kLogger.debug() << "AcoustIdClient POST request:" << settings.acoustidUrl.toString()
                        << "body:" << formBody(kHiddenKey, fingerprint, durationSeconds);
    }

    m_timeouts.setTimeoutMillis(settings.timeoutMillis);
    QNetworkReply* pReply = m_network.post(request, gzipBody(body));
    limitReplySize(pReply);
    connect(pReply, &QNetworkReply::finished, this, &AcoustidClient::requestFinished);
    m_requests.insert(pReply, id);
    m_timeouts.watchReply(pReply);
}

void AcoustidClient::cancelRequests() {
    // The map is emptied before the first delete, so whatever runs during a deletion finds no
    // pending request. Deleting also avoids abort(), which would emit finished.
    const QMap<QNetworkReply*, int> requests = m_requests;
    m_requests.clear();
    for (auto it = requests.constBegin(); it != requests.constEnd(); ++it) {
        delete it.key();
    }
}

AcoustidClient::Reply AcoustidClient::parseReply(int httpStatus, const QByteArray& body) {
    Reply reply;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonObject root = document.object();
    const QString status = document.isObject() ? root.value(QStringLiteral("status")).toString()
                                               : QString();
    // Success needs both HTTP 200 and the status "ok". Without results or recordings mbid stays
    // empty, which is still a success: the lookup worked but matched nothing.
    if (httpStatus == 200 && status == QStringLiteral("ok")) {
        reply.succeeded = true;
        const QJsonArray results = root.value(QStringLiteral("results")).toArray();
        if (!results.isEmpty()) {
            const QJsonArray recordings =
                    results.first().toObject().value(QStringLiteral("recordings")).toArray();
            if (!recordings.isEmpty()) {
                reply.mbid = recordings.first().toObject().value(QStringLiteral("id")).toString();
            }
        }
        return reply;
    }
    // The HTTP status plays no part here. A body of
    // {"status":"error","error":{"code":7,"message":"x"}} gives code 7 and message "x"; a body
    // that isn't a JSON object leaves the Reply at its defaults.
    if (document.isObject() && status == QStringLiteral("error")) {
        const QJsonObject error = root.value(QStringLiteral("error")).toObject();
        reply.message = error.value(QStringLiteral("message")).toString();
        reply.code = error.value(QStringLiteral("code")).toInt();
    }
    return reply;
}

void AcoustidClient::requestFinished() {
    // The entry leaves the map before any signal goes out, so a receiver may call cancelRequests()
    // without deleting the reply being handled here.
    const FinishedReply done = takeFinishedReply(sender(), &m_requests);
    if (!done.pReply) {
        return;
    }
    const int status = done.status;
    const ReplyBody body = readReplyBody(done.pReply);
    if (!body.error.isEmpty()) {
        kLogger.warning() << "AcoustIdClient POST reply refused:" << body.error;
        // An incomplete body is reported with status 0 even if the server had answered 200, since
        // that status would suggest a usable reply.
        emit networkError(body.incomplete ? 0 : status, kServiceName, body.error, 0);
        return;
    }
    QString loggedBody = describeBody(body.bytes);
    // Replacing an empty string would insert the placeholder between all characters, hence the
    // test.
    if (!m_clientKey.isEmpty()) {
        loggedBody.replace(m_clientKey, kHiddenKey);
    }
    if (kLogger.debugEnabled()) {
        kLogger.debug() << "AcoustIdClient POST reply status:" << status << "body:" << loggedBody;
    }

    const Reply reply = parseReply(status, body.bytes);
    if (reply.succeeded) {
        emit finished(done.id, reply.mbid);
        return;
    }
    if (status != 0 && reply.message.isEmpty()) {
        kLogger.warning() << "AcoustIdClient POST reply not understood:" << loggedBody;
    }
    // The reply can still be read here: deleteLater() waits until control is back in the event
    // loop.
    if (status == 0 && kLogger.debugEnabled()) {
        kLogger.debug() << "AcoustIdClient POST failed:" << done.pReply->errorString();
    }
    emit networkError(status, kServiceName, reply.message, reply.code);
}
