#pragma once

#include <QSqlDatabase>
#include <QString>
#include <atomic>

class LibraryFeature;
class QSqlQuery;
class QXmlStreamReader;
class TreeItem;

// Reads an iTunes library XML file into the tables itunes_library,
// itunes_playlists and itunes_playlist_tracks of the given connection, in
// one transaction, and builds the tree of its playlists. Runs on the
// thread that owns the connection; the cancel flag may be set from any
// thread and is read between tokens.
class ITunesImporter {
  public:
    ITunesImporter(const QSqlDatabase& database,
            const QString& libraryFile,
            LibraryFeature* pFeature,
            const std::atomic<bool>* pCancel);

    // The playlist tree (owned by the caller), or null when the file could
    // not be opened, is not well-formed XML or holds no track list.
    TreeItem* importLibrary();

    // The location translation rule found by the last import.
    const QString& iTunesRoot() const {
        return m_dbItunesRoot;
    }
    const QString& localRoot() const {
        return m_tarvoItunesRoot;
    }

    // Reads up to the next start element; false at the end or on an error.
    static bool skipToNextStartElement(QXmlStreamReader& xml);

  private:
    bool isCancelled() const {
        return m_pCancel && m_pCancel->load(std::memory_order_relaxed);
    }
    void parseTracks(QXmlStreamReader& xml);
    void parseTrack(QXmlStreamReader& xml, QSqlQuery& query);
    TreeItem* parsePlaylists(QXmlStreamReader& xml);
    void parsePlaylist(QXmlStreamReader& xml,
            QSqlQuery& playlistQuery,
            QSqlQuery& itemQuery,
            TreeItem* pRoot);
    void guessMusicLibraryMountpoint(QXmlStreamReader& xml);

    QSqlDatabase m_database;
    const QString m_dbfile;
    LibraryFeature* const m_pFeature;
    const std::atomic<bool>* const m_pCancel;
    QString m_dbItunesRoot;
    QString m_tarvoItunesRoot;
};
