/*
 * Matches a finished reply to its request and removes the entry, so the same reply yields a result
 * only once.
 */
#include "musicbrainz/finishedreply.h"

#include <QNetworkReply>
#include <QNetworkRequest>

FinishedReply takeFinishedReply(QObject* pSender, QMap<QNetworkReply*, int>* pRequests) {
    QNetworkReply* pReply = qobject_cast<QNetworkReply*>(pSender);
    if (!pReply) {
        return {};
    }
    // Comes before the lookup so that replies without an entry are deleted too.
    pReply->deleteLater();
    const auto it = pRequests->find(pReply);
    if (it == pRequests->end()) {
        return {};
    }
    const FinishedReply done{pReply,
            it.value(),
            pReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()};
    pRequests->erase(it);
    return done;
}
