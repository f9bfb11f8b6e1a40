#include "musicbrainz/finishedreply.h"

#include <QNetworkReply>

FinishedReply takeFinishedReply(QObject* pSender, QMap<QNetworkReply*, int>* pRequests) {
    QNetworkReply* pReply = qobject_cast<QNetworkReply*>(pSender);
    if (!pReply) {
        return {};
    }
    pReply->deleteLater();
    const auto it = pRequests->find(pReply);
    if (it == pRequests->end()) {
        return {};
    }
    const FinishedReply finished{pReply, it.value()};
    pRequests->erase(it);
    return finished;
}
