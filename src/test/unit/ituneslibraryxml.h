/*
 * Builds an XML document by appending text to one body, which document() then wraps in the plist
 * header and footer. Nothing checks the order of calls: the tracks section has to be opened,
 * filled and closed, then the playlists section likewise, before document() is taken. The static
 * helpers produce key and value pairs that callers join and pass in as a track's or playlist's
 * further keys. generated() runs the whole sequence with values computed from the indices, so
 * equal arguments give equal bytes.
 */
#pragma once

#include <QByteArray>
#include <QString>

// Writes iTunes library XML files for the tests and the benchmark: the
// plist frame with its track dictionary and playlist array.
class ITunesLibraryXml {
  public:
    void musicFolder(const QString& url) {
        m_body += key("Music Folder") + "<string>" + url.toUtf8() + "</string>\n";
    }
    // The tracks' dictionary; each track a dictionary of its keys.
    void beginTracks() {
        m_body += key("Tracks") + "<dict>\n";
    }
    // The id is written twice, as the entry's key and as its "Track ID". The keys must be complete
    // pairs, as text() and integer() make them.
    void track(int id, const QByteArray& keys) {
        m_body += key(QByteArray::number(id)) + "<dict>\n" + key("Track ID") + "<integer>" +
                QByteArray::number(id) + "</integer>\n" + keys + "</dict>\n";
    }
    void endTracks() {
        m_body += "</dict>\n";
    }
    void beginPlaylists() {
        m_body += key("Playlists") + "<array>\n";
    }
    // A playlist with the extra keys (such as a system mark) and its items;
    // without items there is no "Playlist Items" key at all.
    void playlist(int id, const QByteArray& name, const QByteArray& extraKeys,
            const QList<int>& items, bool hasItems = true) {
        m_body += "<dict>\n" + key("Name") + "<string>" + name + "</string>\n" + extraKeys +
                key("Playlist ID") + "<integer>" + QByteArray::number(id) + "</integer>\n";
        // The flag decides, not the list: an empty list with hasItems true still writes an empty
        // array.
        if (hasItems) {
            m_body += key("Playlist Items") + "<array>\n";
            for (int item : items) {
                m_body += "<dict>\n" + key("Track ID") + "<integer>" + QByteArray::number(item) +
                        "</integer>\n</dict>\n";
            }
            m_body += "</array>\n";
        }
        m_body += "</dict>\n";
    }
    void endPlaylists() {
        m_body += "</array>\n";
    }

    // Leaves the body as it is and closes just the outer frame, so open sections must have been
    // ended before.
    QByteArray document() const {
        return QByteArrayLiteral(
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC "
                       "\"-//Apple Computer//DTD PLIST 1.0//EN\" "
                       "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist "
                       "version=\"1.0\">\n<dict>\n") +
                key("Major Version") + "<integer>1</integer>\n" + m_body + "</dict>\n</plist>\n";
    }

    static QByteArray key(const QByteArray& name) {
        return "<key>" + name + "</key>";
    }
    // The value goes in as given, so the caller passes text that is already valid inside XML.
    static QByteArray text(const QByteArray& name, const QByteArray& value) {
        return key(name) + "<string>" + value + "</string>\n";
    }
    static QByteArray integer(const QByteArray& name, qint64 value) {
        return key(name) + "<integer>" + QByteArray::number(value) + "</integer>\n";
    }

    // A library of generated tracks and playlists; each playlist holds
    // tracksPerPlaylist tracks.
    static QByteArray generated(int tracks, int playlists, int tracksPerPlaylist) {
        // With playlists that hold items, tracks must be at least 1, as it is the divisor for the
        // item ids.
        ITunesLibraryXml xml;
        xml.beginTracks();
        for (int i = 1; i <= tracks; ++i) {
            const QByteArray n = QByteArray::number(i);
            // The remainders make values repeat across tracks: tracks 1 and 501 share "Album 1",
            // and ratings run through 0, 20, 40, 60, 80 and 100. Title, artist and location
            // contain the index itself and so stay distinct.
            xml.track(i,
                    text("Name", "Title " + n) + text("Artist", "Artist " + n) +
                            text("Album", "Album " + QByteArray::number(i % 500)) +
                            text("Genre", "House") + integer("Year", 1990 + i % 30) +
                            integer("Total Time", 180000 + i % 60000) +
                            integer("Bit Rate", 320) + integer("BPM", 120 + i % 10) +
                            integer("Rating", (i % 6) * 20) +
                            text("Location",
                                    "file://localhost/C:/Music/Folder%20" +
                                            QByteArray::number(i % 100) + "/track%20" + n +
                                            ".mp3"));
        }
        xml.endTracks();
        xml.beginPlaylists();
        for (int p = 1; p <= playlists; ++p) {
            QList<int> items;
            for (int j = 0; j < tracksPerPlaylist; ++j) {
                // Always an id from 1 to tracks. With 50,000 tracks, playlist 1 starts with 98,
                // 111, 124. Twenty items span 247 ids, so none repeats within a playlist if the
                // library has more than 247 tracks.
                items.append(1 + (p * 97 + j * 13) % tracks);
            }
            // Playlist ids start at 100001, above the track ids of a library of up to 100,000
            // tracks.
            xml.playlist(100000 + p, "Playlist " + QByteArray::number(p), QByteArray(), items);
        }
        xml.endPlaylists();
        return xml.document();
    }

  private:
    QByteArray m_body;
};
