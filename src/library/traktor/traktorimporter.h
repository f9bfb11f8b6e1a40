#pragma once

#include <QSqlDatabase>
#include <QString>
#include <atomic>

class ExternalLibraryTables;
class LibraryFeature;
class QXmlStreamReader;
class TreeItem;

// Reads a Traktor NML collection into traktor_library, traktor_playlists
// and traktor_playlist_tracks of the given connection, in one transaction
// that first empties them, and builds the tree of its playlist folders and
// playlists (each playlist item's data is the stored name: its folder path
// and name joined by "/"). Runs on the thread that owns the connection.
class TraktorImporter {
  public:
    TraktorImporter(const QSqlDatabase& database,
            const QString& nmlFile,
            LibraryFeature* pFeature,
            const std::atomic<bool>* pCancel);

    // The playlist tree (owned by the caller), or null when the file could
    // not be opened or is not well-formed.
    TreeItem* importLibrary();

    // "C:" + "/:Music/:" + "a.mp3" as a path of the file system.
    static QString locationOf(const QString& volume, const QString& dir, const QString& file);

  private:
    bool isCancelled() const {
        return m_pCancel && m_pCancel->load(std::memory_order_relaxed);
    }
    void parseTrack(QXmlStreamReader& xml, ExternalLibraryTables& tables);
    void parsePlaylists(QXmlStreamReader& xml, ExternalLibraryTables& tables, TreeItem* pRoot);
    void parsePlaylistEntries(
            QXmlStreamReader& xml, int playlistId, ExternalLibraryTables& tables);

    QSqlDatabase m_database;
    const QString m_nmlFile;
    LibraryFeature* const m_pFeature;
    const std::atomic<bool>* const m_pCancel;
};
