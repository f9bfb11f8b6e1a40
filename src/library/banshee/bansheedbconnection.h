#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

// Read-only access to a Banshee library database (SQLite) on a connection
// of its own, made and used by one thread.
class BansheeDbConnection {
  public:
    struct Playlist {
        int id = -1;
        QString name;
    };
    struct Track {
        int viewOrder = 0;
        QString title;
        QString artist;
        QString album;
        QString albumArtist;
        QString genre;
        QString comment;
        QString location;
        int year = 0;
        int trackNumber = 0;
        int duration = 0; // seconds
        int bitrate = 0;  // kbit/s
        int bpm = 0;
        int rating = 0;
    };

    // Opens the file read-only under a connection name of its own.
    explicit BansheeDbConnection(const QString& databaseFile);
    ~BansheeDbConnection();
    BansheeDbConnection(const BansheeDbConnection&) = delete;
    BansheeDbConnection& operator=(const BansheeDbConnection&) = delete;

    bool isOpen() const;
    // The user's Banshee database; empty when there is none.
    static QString getDatabaseFile();

    // The static playlists by name.
    QList<Playlist> getPlaylists();
    // The playlist's tracks in its order; -1 gives the whole music library.
    QList<Track> getPlaylistEntries(int playlistId);

  private:
    const QString m_connectionName;
    QSqlDatabase m_database;
};
