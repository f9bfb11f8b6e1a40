#pragma once

#include <QSqlDatabase>
#include <QString>
#include <atomic>

class ExternalLibraryTables;
class LibraryFeature;
class QXmlStreamReader;
class TreeItem;

// Reads a Rhythmbox database (its song entries) and its static playlists
// into rhythmbox_library, rhythmbox_playlists and
// rhythmbox_playlist_tracks of the given connection, in one transaction
// that first empties them, and builds the tree of the playlists (each
// item's data is the playlist's id). Runs on the thread that owns the
// connection.
class RhythmboxImporter {
  public:
    RhythmboxImporter(const QSqlDatabase& database,
            const QString& databaseFile,
            const QString& playlistsFile,
            LibraryFeature* pFeature,
            const std::atomic<bool>* pCancel);

    // The playlist tree (owned by the caller), or null when the database
    // could not be read or one of the files is not well-formed. A missing
    // playlist file gives an empty tree.
    TreeItem* importLibrary();

  private:
    bool isCancelled() const {
        return m_pCancel && m_pCancel->load(std::memory_order_relaxed);
    }
    bool importTracks(QXmlStreamReader& xml, ExternalLibraryTables& tables);
    void importTrack(QXmlStreamReader& xml, ExternalLibraryTables& tables);
    bool importPlaylists(QXmlStreamReader& xml, ExternalLibraryTables& tables, TreeItem* pRoot);
    void importPlaylist(QXmlStreamReader& xml, const QString& name, ExternalLibraryTables& tables,
            TreeItem* pRoot);

    QSqlDatabase m_database;
    const QString m_databaseFile;
    const QString m_playlistsFile;
    LibraryFeature* const m_pFeature;
    const std::atomic<bool>* const m_pCancel;
};
