#pragma once

#include <QByteArray>
#include <QString>

class QNetworkReply;
class QNetworkRequest;

// Web-service replies are small: a reply past these sizes, as sent or
// once inflated, is refused.
constexpr qint64 kMaxReplyBytes = 4LL * 1024 * 1024;
constexpr qint64 kMaxInflatedReplyBytes = 16LL * 1024 * 1024;

// Asks for gzip by itself, so that the network layer leaves the body as
// sent and readReplyBody inflates it under its cap.
void acceptGzip(QNetworkRequest* pRequest);

// Aborts the reply as soon as more than `maxBytes` arrived.
void limitReplySize(QNetworkReply* pReply, qint64 maxBytes = kMaxReplyBytes);

struct ReplyBody {
    QByteArray bytes;
    QString error; // empty when the body is whole and within its caps
    bool incomplete = false; // the connection ended before the whole body came
};

// The body of a finished reply, inflated where it came gzipped. A reply
// that the network layer ended after its header (the time limit, a closed
// connection) is incomplete: an error.
ReplyBody readReplyBody(QNetworkReply* pReply,
        qint64 maxBytes = kMaxReplyBytes,
        qint64 maxInflatedBytes = kMaxInflatedReplyBytes);

// A body for the log: its size and its first bytes only.
QString describeBody(const QByteArray& body);
