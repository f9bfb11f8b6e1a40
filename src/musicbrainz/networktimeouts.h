#pragma once

#include <QMap>
#include <QObject>
#include <QString>

class QNetworkReply;

// Aborts network replies that take longer than the time-out. GUI thread,
// like the replies it watches.
class NetworkTimeouts : public QObject {
    Q_OBJECT
  public:
    static constexpr int kDefaultTimeoutMillis = 5000;

    explicit NetworkTimeouts(int timeoutMillis, QObject* parent = nullptr);

    // Starts the reply's timer unless it has one; the timer ends when the
    // reply finishes or is destroyed.
    void watchReply(QNetworkReply* pReply);

    // For replies watched from now on; a value below 1 is ignored.
    void setTimeoutMillis(int timeoutMillis);
    int timeoutMillis() const {
        return m_timeoutMillis;
    }

    // Why a finished reply failed: the time limit that aborted it, else
    // the network's error text.
    static QString failure(const QNetworkReply* pReply);

  protected:
    void timerEvent(QTimerEvent* pEvent) override;

  private slots:
    void replyFinished();

  private:
    int m_timeoutMillis;
    // Keys are compared only, never dereferenced: a destroyed reply is
    // removed through its destroyed() signal.
    QMap<QObject*, int> m_timers;
};
