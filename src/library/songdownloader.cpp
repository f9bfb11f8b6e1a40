#include "library/songdownloader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

#include "util/logger.h"
#include "util/versioninfo.h"

namespace {

const tarvo::Logger kLogger("SongDownloader");

constexpr qint64 kChunkSize = 512;
const QString kTemporarySuffix = QStringLiteral(".tmp");

// The last path component of the decoded URL path; empty when there is
// no usable name.
QString fileNameOfUrl(const QUrl& url) {
    const QString name = QFileInfo(url.fileName(QUrl::FullyDecoded)).fileName();
    if (name == QLatin1String(".") || name == QLatin1String("..")) {
        return QString();
    }
    return name;
}

} // namespace

SongDownloader::SongDownloader(
        const QString& targetFolder, QObject* pParent, int timeoutMillis, qint64 maxBytes)
        : QObject(pParent),
          m_pNetwork(new QNetworkAccessManager(this)),
          m_targetFolder(targetFolder),
          m_timeoutMillis(timeoutMillis),
          m_maxBytes(maxBytes) {
}

SongDownloader::~SongDownloader() {
    if (m_pReply) {
        m_pReply->disconnect(this);
        m_pReply->abort();
    }
    if (m_pDownloadedFile) {
        m_pDownloadedFile->remove();
    }
}

bool SongDownloader::downloadSongFromURL(const QUrl& url) {
    m_downloadQueue.enqueue(url);
    if (m_pReply) {
        return true;
    }
    return startNextDownload();
}

bool SongDownloader::startNextDownload() {
    // One download at a time: the running one starts the next.
    if (m_pReply || m_downloadQueue.isEmpty()) {
        return false;
    }
    const QUrl url = m_downloadQueue.dequeue();
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        kLogger.warning() << "Not an HTTP address:" << url.toDisplayString();
        return false;
    }
    const QString name = fileNameOfUrl(url);
    if (name.isEmpty() || m_targetFolder.isEmpty()) {
        kLogger.warning() << "No file name or target folder for" << url.toDisplayString();
        return false;
    }
    const QString fileName = QDir(m_targetFolder).filePath(name);
    if (QFileInfo::exists(fileName)) {
        kLogger.warning() << "Not replacing the existing file" << fileName;
        return false;
    }
    // NewOnly: a leftover or foreign ".tmp" file is not overwritten either.
    auto pFile = std::make_unique<QFile>(fileName + kTemporarySuffix);
    if (!pFile->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        kLogger.warning() << "Failed to open" << pFile->fileName();
        return false;
    }

    kLogger.debug() << "SongDownloader: setting up download stuff";
    m_pDownloadedFile = std::move(pFile);
    m_finalFileName = fileName;
    m_bytesWritten = 0;
    m_failed = false;
    m_pRequest = std::make_unique<QNetworkRequest>(url);
    m_pRequest->setRawHeader("User-Agent",
            QStringLiteral("%1 %2")
                    .arg(VersionInfo::applicationName(), VersionInfo::version())
                    .toUtf8());
    m_pRequest->setTransferTimeout(m_timeoutMillis);
    m_pReply = m_pNetwork->get(*m_pRequest);

    connect(m_pReply, &QNetworkReply::readyRead, this, &SongDownloader::slotReadyRead);
    connect(m_pReply, &QNetworkReply::errorOccurred, this, &SongDownloader::slotError);
    // Only through the slot: every report reaches the receivers once.
    connect(m_pReply, &QNetworkReply::downloadProgress, this, &SongDownloader::slotProgress);
    connect(m_pReply, &QNetworkReply::finished, this, &SongDownloader::slotDownloadFinished);
    return true;
}

void SongDownloader::slotReadyRead() {
    if (!m_pReply || !m_pDownloadedFile || m_failed) {
        return;
    }
    while (m_pReply->bytesAvailable() > 0) {
        kLogger.debug() << "downloading...";
        const QByteArray chunk = m_pReply->read(kChunkSize);
        if (chunk.isEmpty()) {
            break;
        }
        if (m_bytesWritten + chunk.size() > m_maxBytes) {
            kLogger.warning() << "Download of" << m_finalFileName << "is larger than"
                              << m_maxBytes << "bytes";
            failDownload();
            m_pReply->abort();
            return;
        }
        if (m_pDownloadedFile->write(chunk) != chunk.size()) {
            kLogger.warning() << "Failed to write" << m_pDownloadedFile->fileName() << ":"
                              << m_pDownloadedFile->errorString();
            failDownload();
            m_pReply->abort();
            return;
        }
        m_bytesWritten += chunk.size();
    }
}

void SongDownloader::slotError(QNetworkReply::NetworkError error) {
    kLogger.warning() << "SongDownloader: Network error while trying to download a plugin."
                      << error;
    failDownload();
}

void SongDownloader::slotProgress(qlonglong bytesReceived, qlonglong bytesTotal) {
    kLogger.debug() << bytesReceived << "/" << bytesTotal;
    emit downloadProgress(bytesReceived, bytesTotal);
}

void SongDownloader::failDownload() {
    if (m_failed) {
        return;
    }
    m_failed = true;
    if (m_pDownloadedFile) {
        m_pDownloadedFile->close();
        m_pDownloadedFile->remove();
    }
    emit downloadError();
}

void SongDownloader::slotDownloadFinished() {
    kLogger.debug() << "SongDownloader: Download finished!";
    QNetworkReply* pReply = m_pReply;
    if (!pReply) {
        return;
    }
    pReply->deleteLater();
    if (!m_failed) {
        slotReadyRead();
    }
    if (!m_failed) {
        const int status = pReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QVariant length = pReply->header(QNetworkRequest::ContentLengthHeader);
        if (pReply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
            kLogger.warning() << "Download of" << m_finalFileName << "failed with status"
                              << status << pReply->errorString();
            failDownload();
        } else if (length.isValid() && length.toLongLong() != m_bytesWritten) {
            kLogger.warning() << "Download of" << m_finalFileName << "cut short:" << m_bytesWritten
                              << "of" << length.toLongLong() << "bytes";
            failDownload();
        }
    }
    bool finished = false;
    if (!m_failed) {
        m_pDownloadedFile->close();
        // rename never replaces an existing file.
        if (m_pDownloadedFile->error() == QFileDevice::NoError &&
                m_pDownloadedFile->rename(m_finalFileName)) {
            finished = true;
        } else {
            kLogger.warning() << "Failed to rename" << m_pDownloadedFile->fileName() << "to"
                              << m_finalFileName << ":" << m_pDownloadedFile->errorString();
            failDownload();
        }
    }
    m_pReply = nullptr;
    m_pDownloadedFile.reset();
    m_pRequest.reset();
    m_finalFileName.clear();
    startQueuedDownloads();
    if (finished) {
        emit downloadFinished();
    }
}

void SongDownloader::startQueuedDownloads() {
    while (!m_downloadQueue.isEmpty()) {
        if (startNextDownload()) {
            return;
        }
        emit downloadError();
    }
}
