#pragma once

#include <QNetworkReply>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QUrl>
#include <memory>

class QFile;
class QNetworkAccessManager;
class QNetworkRequest;

// Fetches files over HTTP, one after the other, from a queue of URLs into
// the target folder. Each is written as "<name>.tmp" and gets its own
// name only when it arrived whole; an existing file is never replaced.
// Downloaded files are only stored, never opened or run. GUI thread; the
// replies deliver their signals on its event loop.
class SongDownloader : public QObject {
    Q_OBJECT
  public:
    // A download that receives nothing for this long fails.
    static constexpr int kDefaultTimeoutMillis = 30000;

    // A download that grows past this many bytes fails.
    static constexpr qint64 kDefaultMaxBytes = 512LL * 1024 * 1024;

    explicit SongDownloader(const QString& targetFolder,
            QObject* pParent = nullptr,
            int timeoutMillis = kDefaultTimeoutMillis,
            qint64 maxBytes = kDefaultMaxBytes);
    ~SongDownloader() override;

    // Queues the URL; starts it at once when nothing is being fetched.
    // False when it was to start at once and could not.
    bool downloadSongFromURL(const QUrl& url);
    // Starts the first queued URL. False, without any signal, when a
    // download runs, or when the URL's file cannot be created or its name
    // is taken (the URL is dropped then).
    bool startNextDownload();

    bool isDownloading() const {
        return m_pReply != nullptr;
    }

  signals:
    // Once per progress report of the reply.
    void downloadProgress(qlonglong, qlonglong);
    // A file arrived whole and has its final name.
    void downloadFinished();
    // A download failed; nothing of it is left on disk.
    void downloadError();

  private slots:
    void slotReadyRead();
    void slotError(QNetworkReply::NetworkError error);
    void slotProgress(qlonglong bytesReceived, qlonglong bytesTotal);
    void slotDownloadFinished();

  private:
    // Reports the running download as failed, once, and drops its file.
    void failDownload();
    // Starts queued URLs until one runs; each that cannot start is
    // reported as failed.
    void startQueuedDownloads();

    QNetworkAccessManager* m_pNetwork;
    const QString m_targetFolder;
    const int m_timeoutMillis;
    const qint64 m_maxBytes;
    QQueue<QUrl> m_downloadQueue;
    std::unique_ptr<QFile> m_pDownloadedFile;
    QNetworkReply* m_pReply = nullptr;
    std::unique_ptr<QNetworkRequest> m_pRequest;
    QString m_finalFileName;
    qint64 m_bytesWritten = 0;
    bool m_failed = false;
};
