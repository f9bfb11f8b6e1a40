/*
 * Turns the raw bytes of playlist files into text, and playlist entries into paths of files that
 * were found. Bytes come in through readPlaylistFile, are judged by isBinaryStart and decoded by
 * decodePlaylistText. Entries are rewritten as local paths and looked up by a
 * PlaylistEntryResolver, which is made on first use and kept for one base path. A parse should
 * begin with clearLocations, which drops the old results together with that resolver.
 */
#include "library/parser.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextCodec>
#include <QUrl>

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "library/playlistentryresolver.h"
#include "util/logger.h"
#include "util/outsidefile.h"

namespace {

const tarvo::Logger kLogger("Parser");

// How much of a file's start the text test looks at.
constexpr int kSniffBytes = 64;

bool isBlank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The length of the well-formed UTF-8 sequence at p (up to end), 0 when
// there is none.
int utf8SequenceLength(const unsigned char* p, const unsigned char* end) {
    // Reads the first byte untested, so p must be before end.
    const unsigned char c = p[0];
    // The bound is tested before the read, so a sequence cut off by end gives 0.
    auto within = [&](int i, unsigned char low, unsigned char high) {
        return p + i < end && p[i] >= low && p[i] <= high;
    };
    if (c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c <= 0x7E)) {
        return 1;
    }
    // 0xC0 and 0xC1 could only spell ASCII in two bytes, which UTF-8 forbids, so they end up at 0.
    // Example: 0xC3 0xA9 returns 2.
    if (c >= 0xC2 && c <= 0xDF) {
        return within(1, 0x80, 0xBF) ? 2 : 0;
    }
    // A second byte below 0xA0 would be an overlong spelling of a character that fits in two
    // bytes.
    if (c == 0xE0) {
        return within(1, 0xA0, 0xBF) && within(2, 0x80, 0xBF) ? 3 : 0;
    }
    if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
        return within(1, 0x80, 0xBF) && within(2, 0x80, 0xBF) ? 3 : 0;
    }
    // A second byte from 0xA0 on would encode a UTF-16 surrogate, which is not allowed in UTF-8.
    if (c == 0xED) {
        return within(1, 0x80, 0x9F) && within(2, 0x80, 0xBF) ? 3 : 0;
    }
    // Below 0x90 the character would fit in three bytes.
    if (c == 0xF0) {
        return within(1, 0x90, 0xBF) && within(2, 0x80, 0xBF) && within(3, 0x80, 0xBF) ? 4 : 0;
    }
    if (c >= 0xF1 && c <= 0xF3) {
        return within(1, 0x80, 0xBF) && within(2, 0x80, 0xBF) && within(3, 0x80, 0xBF) ? 4 : 0;
    }
    // Above 0x8F the value would pass U+10FFFF, the end of Unicode.
    if (c == 0xF4) {
        return within(1, 0x80, 0x8F) && within(2, 0x80, 0xBF) && within(3, 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
}

#ifdef __SSE2__
// Whether all of the 16 bytes at p are printable ASCII (0x20 to 0x7E), tab
// or line ends.
bool isPlainText16(const unsigned char* p) {
    // The unaligned load lets p point anywhere in the text.
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Signed: bytes from 0x80 count as below 0x20.
    const __m128i control = _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20));
    const __m128i allowed = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')),
            _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t')),
                    _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'))));
    // The signed compare with 0x7E can catch 0x7F alone; bytes from 0x80 are already in control
    // and are never in allowed.
    const __m128i bad = _mm_or_si128(_mm_andnot_si128(allowed, control),
            _mm_cmpgt_epi8(bytes, _mm_set1_epi8(0x7E)));
    return _mm_movemask_epi8(bad) == 0;
}
#endif

// Whether all of the 8 bytes at p are printable ASCII (0x20 to 0x7E).
bool isPrintableAscii8(const unsigned char* p) {
    constexpr quint64 kOnes = 0x0101010101010101ULL;
    constexpr quint64 kHighBits = 0x8080808080808080ULL;
    quint64 word;
    // Copied because p need not be aligned for a quint64. The byte order does not matter, as the
    // bytes are tested alike.
    std::memcpy(&word, p, sizeof(word));
    // A byte below 0x20, or one above 0x7E (0x7F and every byte from 0x80).
    const quint64 below = (word - kOnes * 0x20) & ~word & kHighBits;
    // Adding 1 lifts 0x7F to 0x80, and the OR keeps high bits that were already set. A carry or
    // borrow into the next byte starts only in a byte that is itself rejected, so the verdict
    // stays exact.
    const quint64 above = ((word + kOnes) | word) & kHighBits;
    return (below | above) == 0;
}

// Most entries are their own local path: all but "file:" URLs and
// entries with a backslash.
bool isOwnLocalPath(QStringView entry) {
    return !entry.startsWith(QLatin1String("file:")) &&
            std::find(entry.begin(), entry.end(), QLatin1Char('\\')) == entry.end();
}

} // namespace

Parser::Parser() = default;

Parser::~Parser() = default;

void Parser::clearLocations() {
    m_sLocations.clear();
    // The next parse then looks at the folders afresh instead of using earlier lookups.
    m_pResolver.reset();
}

QString Parser::resolveEntry(const QString& entry, const QString& basepath) {
    const QString path = playlistEntrytoLocalFile(entry);
    const QString found = resolver(basepath)->resolve(path);
    if (found.isNull()) {
        kLogger.warning() << path << "not found";
    }
    return found;
}

QString Parser::resolveEntry(QStringView entry, const QString& basepath) {
    // Only an entry that must be rewritten is copied into a QString; the others are looked up from
    // the view.
    if (!isOwnLocalPath(entry)) {
        return resolveEntry(entry.toString(), basepath);
    }
    const QString found = resolver(basepath)->resolve(entry);
    if (found.isNull()) {
        kLogger.warning() << entry << "not found";
    }
    return found;
}

void Parser::resolveEntries(const QVector<QString>& entries, const QString& basepath) {
    QVector<QString> paths;
    paths.reserve(entries.size());
    for (const QString& entry : entries) {
        // The paths are rewritten before any lookup because prepare() takes the whole list at
        // once.
        paths.append(isOwnLocalPath(entry) ? entry : playlistEntrytoLocalFile(entry));
    }
    PlaylistEntryResolver* pResolver = resolver(basepath);
    pResolver->prepare(paths);
    for (const QString& path : qAsConst(paths)) {
        const QString found = pResolver->resolve(path);
        if (found.isNull()) {
            kLogger.warning() << path << "not found";
        } else {
            // Entries that are not found leave no gap, so the list can be shorter than entries;
            // order and duplicates are kept.
            m_sLocations.append(found);
        }
    }
}

PlaylistEntryResolver* Parser::resolver(const QString& basepath) {
    // Strings that share their data are equal, which spares comparing the text for each entry of
    // one playlist.
    if (!m_pResolver || (!m_pResolver->basePath().isSharedWith(basepath) &&
                                m_pResolver->basePath() != basepath)) {
        // This destroys the previous resolver, so a pointer returned earlier must not be used
        // after a call with another base path.
        m_pResolver = std::make_unique<PlaylistEntryResolver>(basepath);
    }
    return m_pResolver.get();
}

bool Parser::readPlaylistFile(const QString& filename, QByteArray* pBytes) {
    QString error;
    if (!OutsideFile::read(filename, OutsideFile::Kind::Playlist, pBytes, &error)) {
        kLogger.warning().noquote() << "Playlist not read:" << error;
        return false;
    }
    return true;
}

bool Parser::isBinary(const QString& filename) {
    QByteArray bytes;
    QString error;
    if (!OutsideFile::read(filename, OutsideFile::Kind::Playlist, &bytes, &error)) {
        kLogger.debug() << "Parser: Error reading from" << filename;
        return true;
    }
    return isBinaryStart(bytes);
}

bool Parser::isBinaryStart(const QByteArray& bytes) {
    {
        const QByteArray start = bytes.left(kSniffBytes);
        const auto* p = reinterpret_cast<const unsigned char*>(start.constData());
        const auto* end = p + start.size();
        // The first byte that is not blank decides. An empty file, or a sample of blanks alone,
        // has none and counts as binary.
        while (p < end && isBlank(*p)) {
            ++p;
        }
        if (p < end) {
            const unsigned char c = *p;
            if (c >= 0x20 && c <= 0x7E) {
                return false;
            }
            if (c == 0xEF && end - p >= 3 && p[1] == 0xBB && p[2] == 0xBF) {
                return false;
            }
            // An accented letter: a UTF-8 sequence (one cut off by the end
            // of the sample counts too), or a letter of windows-1252.
            if (c >= 0x80) {
                if (utf8SequenceLength(p, end) > 0 || c >= 0xC0) {
                    return false;
                }
            }
        }
    }
    return true;
}

bool Parser::isUtf8(const char* text) {
    if (!text) {
        return false;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const auto* end = p + qstrlen(text);
    while (p < end) {
#ifdef __SSE2__
        // A block that fails is not yet rejected: it may hold an accented letter, so the smaller
        // steps below look at it.
        if (end - p >= 16 && isPlainText16(p)) {
            p += 16;
            continue;
        }
#endif
        if (end - p >= 8 && isPrintableAscii8(p)) {
            p += 8;
            continue;
        }
        if ((*p >= 0x20 && *p <= 0x7E) || *p == '\n') {
            ++p;
            continue;
        }
        // Also accepts tab and "\r", which the test above leaves out.
        const int length = utf8SequenceLength(p, end);
        if (length == 0) {
            return false;
        }
        p += length;
    }
    return true;
}

QByteArray Parser::playlistBytes(QByteArray bytes) {
    // Cutting here first makes the length that isUtf8 sees, up to the first zero, the same as the
    // length that is later converted.
    if (const void* pZero = std::memchr(bytes.constData(), 0, bytes.size())) {
        bytes.truncate(static_cast<int>(static_cast<const char*>(pZero) - bytes.constData()));
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes.remove(0, 3);
    }
    // "a\rb" becomes "a\nb", while "a\r\nb" stays as it is. The memchr spares texts without "\r"
    // the second search.
    if (std::memchr(bytes.constData(), '\r', bytes.size()) && !bytes.contains("\r\n")) {
        bytes.replace('\r', '\n');
    }
    return bytes;
}

QTextCodec* Parser::playlistCodec(const QByteArray& text) {
    // One ill-formed sequence switches the whole text: 0xE9 followed by a space is not UTF-8, and
    // windows-1252 reads it as an accented e.
    return QTextCodec::codecForName(isUtf8(text.constData()) ? "UTF-8" : "windows-1252");
}

QString Parser::decodePlaylistText(QByteArray bytes) {
    const QByteArray text = playlistBytes(std::move(bytes));
    return playlistCodec(text)->toUnicode(text);
}

QString Parser::playlistEntrytoLocalFile(const QString& entry) {
    if (entry.startsWith(QLatin1String("file:"))) {
        QString path = QUrl(entry, QUrl::TolerantMode).toLocalFile();
        // Only Windows drops the slash in front of a drive letter itself.
        static const QRegularExpression kSlashedDrive(QStringLiteral("^/[A-Za-z]:(/|$)"));
        if (kSlashedDrive.match(path).hasMatch()) {
            path.remove(0, 1);
        }
        return path;
    }
    QString path = entry;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}
