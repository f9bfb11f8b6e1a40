/*
 * Reads an M3U playlist into a list of files and writes one from a list of paths. parse() loads
 * the whole file, cuts it into lines as bytes, collects the entries and hands them in one list to
 * resolveEntries() before it returns m_sLocations. getFilepath() works on a stream instead and
 * resolves line by line through lineLocation(). The writers build the complete text in memory and
 * pass it to saveFileWhole() in one call.
 */
#include "library/parserm3u.h"

#include <QDir>
#include <QFile>
#include <QTextCodec>
#include <QTextStream>

#include <cstring>

#include "library/playlistexportbox.h"
#include "util/logger.h"
#include "util/savefile.h"

namespace {

const tarvo::Logger kLogger("ParserM3u");

// The blanks of QChar::isSpace below 0x80.
bool isAsciiSpace(char c) {
    // The range from tab to carriage return is the five codes 9 to 13. Bytes from 0x80 up match
    // neither test, whether char is signed or not.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The bytes as text when they are all ASCII, into *pText (reused).
bool widenAscii(const char* pBytes, int length, QString* pText) {
    pText->resize(length);
    QChar* pOut = pText->data();
    unsigned char high = 0;
    for (int i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(pBytes[i]);
        // One OR per byte keeps the top bit if any byte had it, so a single test after the loop is
        // enough. When that test fails, *pText holds the bytes widened one by one, and the caller
        // must decode them anew.
        high |= c;
        pOut[i] = QLatin1Char(static_cast<char>(c));
    }
    return high < 0x80;
}

} // namespace

ParserM3u::ParserM3u() = default;

ParserM3u::~ParserM3u() = default;

QList<QString> ParserM3u::parse(const QString& filename) {
    clearLocations();
    QByteArray bytes;
    if (!readPlaylistFile(filename, &bytes) || isBinaryStart(bytes)) {
        kLogger.warning() << "Failed to open playlist file" << filename;
        return m_sLocations;
    }
    // Lines end at "\n" as a text stream reads them; a "\r" before it goes
    // with the white space that each line is trimmed of. Comment lines are
    // not decoded, and ASCII lines are decoded without the codec: both
    // codecs read ASCII alike.
    const QByteArray text = playlistBytes(bytes);
    QTextCodec* pCodec = playlistCodec(text);
    // The codec drops a byte-order mark at the start of the text only.
    QTextCodec::ConverterState inText(QTextCodec::IgnoreHeader);
    const QString basepath = filename.section('/', 0, -2);
    const char* const pText = text.constData();
    const char* const pEnd = pText + text.size();
    QString ascii;
    QVector<QString> entries;
    for (const char* pLine = pText; pLine < pEnd;) {
        const char* pLineEnd = static_cast<const char*>(std::memchr(pLine, '\n', pEnd - pLine));
        // The last line may lack a "\n"; it then runs to the end of the text.
        if (!pLineEnd) {
            pLineEnd = pEnd;
        }
        const char* p = pLine;
        while (p < pLineEnd && isAsciiSpace(*p)) {
            ++p;
        }
        // The step to the next line comes before the checks, because the "continue" below would
        // otherwise read the same line again.
        pLine = pLineEnd < pEnd ? pLineEnd + 1 : pEnd;
        if (p == pLineEnd || *p == '#') {
            continue;
        }
        const int length = static_cast<int>(pLineEnd - p);
        QString decoded;
        QStringView line;
        if (widenAscii(p, length, &ascii)) {
            // This is a view of the reused buffer, valid until the next widenAscii() call, which
            // is why an entry is copied when it is appended.
            line = ascii;
        } else {
            // Only a line at the very start is decoded without inText, so that the codec can drop
            // a byte-order mark there.
            decoded = p == pText ? pCodec->toUnicode(p, length)
                                 : pCodec->toUnicode(p, length, &inText);
            line = decoded;
        }
        const QStringView entry = line.trimmed();
        // The byte checks above miss what shows only after decoding: a first line of byte-order
        // mark and "#EXTM3U" starts with "#" only now, and a line of no-break spaces is empty only
        // now.
        if (!entry.isEmpty() && entry.front() != QLatin1Char('#')) {
            entries.append(entry.toString());
        }
    }
    resolveEntries(entries, basepath);
    return m_sLocations;
}

QString ParserM3u::getFilepath(QTextStream* stream, QString basepath) {
    QString line;
    while (stream->readLineInto(&line)) {
        // Tested before lineLocation(), which returns null for comments too: a blank line ends the
        // search, while a comment or an unresolved entry lets it go on.
        if (QStringView(line).trimmed().isEmpty()) {
            return QString();
        }
        const QString location = lineLocation(line, basepath);
        if (!location.isNull()) {
            return location;
        }
    }
    return QString();
}

QString ParserM3u::lineLocation(QStringView line, const QString& basepath) {
    const QStringView entry = line.trimmed();
    if (entry.isEmpty() || entry.front() == QLatin1Char('#')) {
        return QString();
    }
    return resolveEntry(entry, basepath);
}

bool ParserM3u::writeM3UFile(const QString& file,
        QList<QString>& items,
        bool useRelativePath,
        bool useUtf8) {
    QTextCodec* pCodec = QTextCodec::codecForName(useUtf8 ? "UTF-8" : "windows-1252");
    if (!useUtf8) {
        // All items are checked before any text is built, since fromUnicode() would put a
        // substitute for a character the codec lacks. The first item that fails is the one named
        // in the box.
        for (const QString& item : items) {
            if (!pCodec->canEncode(item)) {
                showPlaylistExportWarning(tr("Playlist Export Failed"),
                        tr("File path contains characters, not allowed in m3u playlists.\n") +
                                tr("Export a m3u8 playlist instead!\n") + item);
                return false;
            }
        }
    }
    const QString basepath = file.section('/', 0, -2);
    kLogger.debug() << "Basepath: " << basepath;
    const QDir baseDir(basepath);
    QString text = QStringLiteral("#EXTM3U\n");
    for (const QString& item : items) {
        text += QStringLiteral("#EXTINF\n");
        // With the playlist in "/music/lists", the item "/music/a.mp3" is written as "../a.mp3".
        text += useRelativePath ? baseDir.relativeFilePath(item) : item;
        text += QLatin1Char('\n');
    }
    QString error;
    if (!tarvo::saveFileWhole(file, pCodec->fromUnicode(text), &error)) {
        kLogger.warning() << error;
        showPlaylistExportWarning(tr("Playlist Export Failed"),
                tr("Could not create file") + QLatin1Char(' ') + file);
        return false;
    }
    return true;
}

bool ParserM3u::writeM3UFile(const QString& file, QList<QString>& items, bool useRelativePath) {
    return writeM3UFile(file, items, useRelativePath, false);
}

bool ParserM3u::writeM3U8File(const QString& file, QList<QString>& items, bool useRelativePath) {
    return writeM3UFile(file, items, useRelativePath, true);
}
