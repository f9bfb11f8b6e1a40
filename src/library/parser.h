#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVector>
#include <QStringView>
#include <memory>

class PlaylistEntryResolver;
class QTextCodec;

// The readers of playlist files. A reader returns the file paths that a
// playlist names and keeps them until the next parse. Paths use "/" as
// separator; the base path of a playlist is its folder (the text before
// the last "/" of its name). GUI thread, or any one thread at a time.
class Parser : public QObject {
    Q_OBJECT
  public:
    Parser();
    ~Parser() override;

    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    virtual QList<QString> parse(const QString& filename) = 0;

    // A "file:" URL becomes its local path (also a drive path such as
    // "c:/foo.mp3" on every platform); any other entry keeps its text with
    // each "\" turned into "/".
    QString playlistEntrytoLocalFile(const QString& entry);

  protected:
    void clearLocations();

    // True for a file that cannot be read or does not start like text.
    // Leading blanks and line ends, a UTF-8 byte-order mark and accented
    // letters (UTF-8 or windows-1252) count as text.
    bool isBinary(const QString& filename);
    // The same for the start of a file's bytes.
    static bool isBinaryStart(const QByteArray& bytes);
    // The playlist's bytes through OutsideFile: a regular file no larger
    // than the playlist cap, or false with a warning naming the file and
    // the limit.
    static bool readPlaylistFile(const QString& filename, QByteArray* pBytes);

    // True when the zero-terminated bytes are UTF-8 text: tab, line ends,
    // printable ASCII and well-formed multi-byte sequences only.
    static bool isUtf8(const char* text);

    // The bytes as text: UTF-8 when isUtf8 accepts them, otherwise
    // windows-1252. Reads up to the first zero byte; a byte-order mark is
    // dropped, and a text with "\r" but no "\r\n" has its "\r" turned into
    // "\n".
    static QString decodePlaylistText(QByteArray bytes);
    // The steps of decodePlaylistText: the bytes that are text, and their
    // codec.
    static QByteArray playlistBytes(QByteArray bytes);
    static QTextCodec* playlistCodec(const QByteArray& text);

    // The file that the entry names, found as the path itself or below the
    // base path; null when there is none (logged). Folders are looked up
    // once per parse (until clearLocations).
    QString resolveEntry(const QString& entry, const QString& basepath);
    QString resolveEntry(QStringView entry, const QString& basepath);
    // resolveEntry for each entry in order, into m_sLocations; the folders
    // that many entries name are listed up front, several at a time.
    void resolveEntries(const QVector<QString>& entries, const QString& basepath);

    QList<QString> m_sLocations;

  private:
    PlaylistEntryResolver* resolver(const QString& basepath);

    std::unique_ptr<PlaylistEntryResolver> m_pResolver;
};
