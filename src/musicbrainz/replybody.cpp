/*
 * Bounds and unpacks the bodies of web replies. acceptGzip() belongs before the request is sent,
 * limitReplySize() right after, and readReplyBody() once the reply has finished. A property on the
 * reply carries the news of an oversized body from the second to the third.
 */
#include "musicbrainz/replybody.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include "musicbrainz/networktimeouts.h"
#include "util/boundedinflate.h"

namespace {

const char kTooLargeProperty[] = "tarvoReplyTooLarge";
constexpr int kLoggedBytes = 64;

} // namespace

void acceptGzip(QNetworkRequest* pRequest) {
    pRequest->setRawHeader("Accept-Encoding", "gzip");
}

void limitReplySize(QNetworkReply* pReply, qint64 maxBytes) {
    // bytesTotal is the announced length, or -1 when unknown, so an announced oversize aborts
    // before the body has come. With the reply as context the connection ends along with it.
    QObject::connect(pReply,
            &QNetworkReply::downloadProgress,
            pReply,
            [pReply, maxBytes](qint64 bytesReceived, qint64 bytesTotal) {
                if (bytesReceived > maxBytes || bytesTotal > maxBytes) {
                    // Marked before the abort, which emits finished() and so may lead straight
                    // into readReplyBody().
                    pReply->setProperty(kTooLargeProperty, true);
                    pReply->abort();
                }
            });
}

ReplyBody readReplyBody(QNetworkReply* pReply, qint64 maxBytes, qint64 maxInflatedBytes) {
    ReplyBody body;
    // Comes first because the abort also leaves a network error, which would otherwise be reported
    // as an incomplete reply.
    if (pReply->property(kTooLargeProperty).toBool()) {
        body.error = QStringLiteral("the reply is larger than %1 bytes").arg(maxBytes);
        return body;
    }
    // After a header, errors below the proxy ones are of the network
    // layer: the body stopped where the connection did. HTTP errors keep
    // their body; a reply without header is no reply at all.
    const QNetworkReply::NetworkError error = pReply->error();
    if (error != QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError &&
            pReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        body.incomplete = true;
        body.error = QStringLiteral("the reply is incomplete: %1")
                             .arg(NetworkTimeouts::failure(pReply));
        return body;
    }
    // Asks for one byte more than allowed: a body of exactly maxBytes passes, while a longer one
    // shows itself by the extra byte without being read whole.
    const QByteArray bytes = pReply->read(maxBytes + 1);
    if (bytes.size() > maxBytes) {
        body.error = QStringLiteral("the reply is larger than %1 bytes").arg(maxBytes);
        return body;
    }
    const QByteArray encoding = pReply->rawHeader("Content-Encoding").trimmed().toLower();
    if (encoding.isEmpty() || encoding == "identity") {
        body.bytes = bytes;
        return body;
    }
    if (encoding != "gzip" && encoding != "x-gzip") {
        body.error = QStringLiteral("the reply has the unknown encoding %1")
                             .arg(QString::fromLatin1(encoding));
        return body;
    }
    // The packed size says little about the unpacked one, so inflating has its own cap.
    const InflateResult inflated = inflateGzip(bytes, maxInflatedBytes);
    if (!inflated.ok()) {
        body.error = QStringLiteral("the gzipped reply is refused: %1").arg(inflated.error);
        return body;
    }
    body.bytes = inflated.bytes;
    return body;
}

// Printable ASCII is shown as it is and other bytes as hex, which keeps line breaks and control
// characters out of the log: "ok" and a newline give 3 bytes, starting "ok\x0a". Dots follow when
// the body is longer than the 64 bytes shown.
QString describeBody(const QByteArray& body) {
    QString text = QStringLiteral("%1 bytes").arg(body.size());
    if (!body.isEmpty()) {
        const QByteArray head = body.left(kLoggedBytes);
        QString shown;
        for (const char byte : head) {
            const auto value = static_cast<unsigned char>(byte);
            shown += (value >= 0x20 && value < 0x7F)
                    ? QChar(value)
                    : QStringLiteral("\\x%1").arg(value, 2, 16, QLatin1Char('0'));
        }
        text += QStringLiteral(", starting \"%1\"").arg(shown);
        if (body.size() > head.size()) {
            text += QStringLiteral("...");
        }
    }
    return text;
}
