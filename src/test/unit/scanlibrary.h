/*
 * Lets a test run the library scanner on real files and a real database and wait for the outcome.
 * A test lays out music with writeTree(), or registers a folder with watch(), then calls
 * scanAndWait() and checks the rows with queryInt() or through the collection. The scanner and the
 * collection work on the same database as the test's queries, so what a scan stored can be read
 * afterwards. scanAndWait() needs a scanner: the constructor makes one, and after destroyScanner()
 * a test has to call createScanner() first.
 */
#pragma once

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

#include "library/scanner/libraryscanner.h"
#include "library/tarvodb.h"
#include "library/trackcollection.h"
#include "track/globaltrackcache.h"
#include "util/db/dbconnectionpooled.h"
#include "util/db/dbconnectionpooler.h"

// Writes a short mono 16-bit PCM WAV; the sample values follow the seed so
// that files differ.
inline bool writeTinyWav(const QString& path, int seed, int frames = 441) {
    // Opening creates no missing folders, so the parent has to exist; a file already there is
    // overwritten.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 dataBytes = static_cast<quint32>(frames) * 2;
    out.writeRawData("RIFF", 4);
    // The RIFF size leaves out its own 8-byte header: 441 frames give 882 data bytes, a size field
    // of 918 and a file of 926 bytes.
    out << quint32(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(44100) << quint32(44100 * 2)
        << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << dataBytes;
    for (int i = 0; i < frames; ++i) {
        // Seed 0 starts at -1000 and seed 1 at -899. Seeds that differ by a multiple of 2000 give
        // equal samples.
        out << qint16(((i * 37 + seed * 101) % 2000) - 1000);
    }
    return out.status() == QDataStream::Ok;
}

// A library database in a file of a temporary folder, its collection, the
// track cache and a scanner on them, with music folders to watch below
// the same temporary folder. Test thread only.
class ScanLibrary : public GlobalTrackCacheSaver {
  public:
    ScanLibrary()
            : m_pConfig(new UserSettings(m_dir.filePath("scan.cfg"))),
              m_db(m_pConfig, false),
              m_pooler(m_db.connectionPool()),
              m_database(DbConnectionPooled(m_db.connectionPool())),
              m_collection(m_pConfig) {
        TarvoDb::initDatabaseSchema(m_database);
        m_collection.connectDatabase(m_database);
        GlobalTrackCache::createInstance(this, [](Track* pTrack) { delete pTrack; });
        createScanner();
    }
    ~ScanLibrary() override {
        m_pScanner.reset();
        GlobalTrackCache::destroyInstance();
        // Objects passed to deleteLater() wait for an event loop, and none runs here, so their
        // deletion is forced while the collection still has its database.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_collection.disconnectDatabase();
    }

    void saveEvictedTrack(Track*) noexcept override {
    }

    void createScanner() {
        m_pScanner = std::make_unique<LibraryScanner>(m_db.connectionPool(), &m_collection, m_pConfig);
    }
    void destroyScanner() {
        m_pScanner.reset();
    }

    LibraryScanner* scanner() {
        return m_pScanner.get();
    }
    TrackCollection& collection() {
        return m_collection;
    }
    QSqlDatabase database() const {
        return m_database;
    }

    QString musicRoot() const {
        return m_dir.filePath("music");
    }
    QString folderPath(int folder) const {
        // Numbers are padded with zeros: folder 7 gives "folder007", and its track 3
        // "folder007/track03.wav".
        return QStringLiteral("%1/folder%2").arg(musicRoot()).arg(folder, 3, 10, QChar('0'));
    }
    QString trackPath(int folder, int track) const {
        return QStringLiteral("%1/track%2.wav").arg(folderPath(folder)).arg(track, 2, 10, QChar('0'));
    }

    bool watch(const QString& dirPath) {
        return m_collection.getDirectoryDAO().addDirectory(dirPath) == DirectoryDAO::ALL_FINE;
    }

    // folders x tracks files below the music root, which is watched.
    bool writeTree(int folders, int tracksPerFolder) {
        for (int folder = 0; folder < folders; ++folder) {
            if (!QDir().mkpath(folderPath(folder))) {
                return false;
            }
            for (int track = 0; track < tracksPerFolder; ++track) {
                // Numbering the files through gives each its own seed: with 3 tracks per folder,
                // track 2 of folder 1 gets 5.
                if (!writeTinyWav(trackPath(folder, track), folder * tracksPerFolder + track)) {
                    return false;
                }
            }
        }
        return m_collection.getDirectoryDAO().addDirectory(musicRoot()) == DirectoryDAO::ALL_FINE;
    }

    // Starts a scan and runs this thread's events until it has finished;
    // false on a time-out.
    bool scanAndWait(int timeoutMillis = 120000) {
        QEventLoop loop;
        bool finished = false;
        // Queued, so that a scan finishing before exec() still ends the loop: the call waits in
        // this thread's event queue, whereas a quit() before exec() would be lost.
        const auto connection = QObject::connect(m_pScanner.get(), &LibraryScanner::scanFinished,
                &loop, [&] {
                    finished = true;
                    loop.quit();
                }, Qt::QueuedConnection);
        QTimer::singleShot(timeoutMillis, &loop, &QEventLoop::quit);
        m_pScanner->scan();
        loop.exec();
        QObject::disconnect(connection);
        // Deliver what the scanner announced to the main track storage.
        QCoreApplication::processEvents();
        return finished;
    }

    int queryInt(const QString& statement) const {
        QSqlQuery query(m_database);
        // A failed statement and an empty result both give -1, while an SQL NULL reads as 0.
        if (!query.exec(statement) || !query.next()) {
            return -1;
        }
        return query.value(0).toInt();
    }

  private:
    // Declared first, so the folder exists before the settings and the database use its path, and
    // is removed after them.
    QTemporaryDir m_dir;
    UserSettingsPointer m_pConfig;
    TarvoDb m_db;
    DbConnectionPooler m_pooler;
    QSqlDatabase m_database;
    TrackCollection m_collection;
    std::unique_ptr<LibraryScanner> m_pScanner;
};
