/*
 * Gives network replies a time limit. watchReply() starts one timer per reply and notes it in
 * m_timers; finished() or destroyed() kills it again. If the timer fires first, timerEvent() marks
 * the reply and aborts it, and failure() later reads that mark.
 */
#include "musicbrainz/networktimeouts.h"

#include <QNetworkReply>
#include <QTimerEvent>

namespace {

const char kTimedOutProperty[] = "tarvoTimedOutMillis";

} // namespace

NetworkTimeouts::NetworkTimeouts(int timeoutMillis, QObject* parent)
        : QObject(parent),
          m_timeoutMillis(timeoutMillis > 0 ? timeoutMillis : kDefaultTimeoutMillis) {
}

void NetworkTimeouts::setTimeoutMillis(int timeoutMillis) {
    if (timeoutMillis > 0) {
        m_timeoutMillis = timeoutMillis;
    }
}

void NetworkTimeouts::watchReply(QNetworkReply* pReply) {
    if (!pReply || m_timers.contains(pReply)) {
        return;
    }
    // A reply deleted before it finishes, as on a cancel, may announce only destroyed(); without
    // this connection its timer would go on to fire for a dead object.
    connect(pReply, &QObject::destroyed, this, &NetworkTimeouts::replyFinished);
    connect(pReply, &QNetworkReply::finished, this, &NetworkTimeouts::replyFinished);
    m_timers.insert(pReply, startTimer(m_timeoutMillis, Qt::CoarseTimer));
}

void NetworkTimeouts::replyFinished() {
    QObject* pReply = sender();
    // Both signals can come for one reply; the second finds no entry and does nothing.
    const auto it = m_timers.find(pReply);
    if (it != m_timers.end()) {
        killTimer(it.value());
        m_timers.erase(it);
    }
}

void NetworkTimeouts::timerEvent(QTimerEvent* pEvent) {
    QObject* pReply = nullptr;
    for (auto it = m_timers.constBegin(); it != m_timers.constEnd(); ++it) {
        if (it.value() == pEvent->timerId()) {
            pReply = it.key();
            break;
        }
    }
    // The search loop is over by now, which matters because abort() emits finished() and
    // replyFinished() then changes m_timers. The mark is set before the abort so that slots of
    // finished() can already see it.
    if (pReply) {
        // Only live replies are in the map. The abort finishes the reply,
        // which removes its timer.
        pReply->setProperty(kTimedOutProperty, m_timeoutMillis);
        static_cast<QNetworkReply*>(pReply)->abort();
    }
}

// static
QString NetworkTimeouts::failure(const QNetworkReply* pReply) {
    if (!pReply) {
        return QString();
    }
    const QVariant timedOut = pReply->property(kTimedOutProperty);
    if (timedOut.isValid()) {
        return QStringLiteral("no whole reply within the time limit of %1 ms")
                .arg(timedOut.toInt());
    }
    return pReply->errorString();
}
