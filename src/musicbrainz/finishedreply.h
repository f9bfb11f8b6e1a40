#pragma once

#include <QMap>

class QNetworkReply;
class QObject;

// A reply that has finished, the id of its request and its HTTP status
// (0 where none came).
struct FinishedReply {
    QNetworkReply* pReply = nullptr; // null where no request of ours finished
    int id = 0;
    int status = 0;
};

// The reply that sent `finished`, deleted later and taken out of `requests`.
FinishedReply takeFinishedReply(QObject* pSender, QMap<QNetworkReply*, int>* pRequests);
