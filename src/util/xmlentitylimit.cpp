/*
 * Bounds what the entities of an XML document can expand to without expanding them: only lengths
 * are added up. A first pass peeks at the start of the document, where PrologScanner stores the
 * expanded length of each internal entity it finds declared. Only if there are some does a second
 * pass read the document through ChunkReader, while addReferences sums the lengths of the
 * references. Both passes look for ASCII characters, so UTF-16 and UTF-32 are turned into UTF-8
 * first. The public check puts the device back where it was, so that the caller can parse from
 * there.
 */
#include "util/xmlentitylimit.h"

#include <QBuffer>
#include <QByteArray>
#include <QHash>
#include <QTextCodec>
#include <QTextDecoder>
#include <algorithm>
#include <memory>

namespace {

// The second pass holds about one chunk and a short tail of the one before, however long the
// document is.
constexpr qint64 kChunkBytes = 1024 * 1024;

// The expanded length of each declared internal entity, by name.
using Entities = QHash<QByteArray, qint64>;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// "&" ends a name as well: in "&a&b;" the first "&" starts no reference, but "&b;" is still found.
bool endsName(char c) {
    return isSpace(c) || c == ';' || c == '&' || c == '<' || c == '>' || c == '"' || c == '\'';
}

// The codec of a document that is not ASCII-compatible, from its byte
// order mark or its first characters; null for the others, which are
// scanned as they are.
QTextCodec* wideCodec(const QByteArray& head) {
    const auto starts = [&head](std::initializer_list<int> bytes) {
        if (head.size() < static_cast<int>(bytes.size())) {
            return false;
        }
        int i = 0;
        for (int byte : bytes) {
            // char may be signed: without the cast 0xFF would compare as -1 and no byte order mark
            // would match.
            if (static_cast<uchar>(head.at(i++)) != byte) {
                return false;
            }
        }
        return true;
    };
    const char* name = nullptr;
    // The four-byte patterns come first, because FF FE 00 00 also starts with the UTF-16LE mark FF
    // FE, and 3C 00 00 00 with 3C 00.
    if (starts({0xFF, 0xFE, 0x00, 0x00}) || starts({0x3C, 0x00, 0x00, 0x00})) {
        name = "UTF-32LE";
    } else if (starts({0x00, 0x00, 0xFE, 0xFF}) || starts({0x00, 0x00, 0x00, 0x3C})) {
        name = "UTF-32BE";
    } else if (starts({0xFF, 0xFE}) || starts({0x3C, 0x00})) {
        name = "UTF-16LE";
    } else if (starts({0xFE, 0xFF}) || starts({0x00, 0x3C})) {
        name = "UTF-16BE";
    }
    return name ? QTextCodec::codecForName(name) : nullptr;
}

// Hands out the document in ASCII-compatible chunks (UTF-16 and UTF-32
// become UTF-8).
class ChunkReader {
  public:
    // Uses one decoder for the whole document, since it keeps the bytes of a character cut by a
    // chunk's edge until the next call. A null codec passes the bytes through unchanged.
    ChunkReader(QIODevice* pDevice, QTextCodec* pCodec)
            : m_pDevice(pDevice),
              m_pDecoder(pCodec ? pCodec->makeDecoder() : nullptr) {
    }
    QByteArray next() {
        const QByteArray bytes = m_pDevice->read(kChunkBytes);
        return m_pDecoder ? m_pDecoder->toUnicode(bytes).toUtf8() : bytes;
    }

  private:
    QIODevice* const m_pDevice;
    const std::unique_ptr<QTextDecoder> m_pDecoder;
};

// Reads the declarations of the document type of an ASCII-compatible text.
class PrologScanner {
  public:
    // Keeps a reference to the text, which must outlive the scanner. truncated says that the text
    // may be only the start of a longer document.
    PrologScanner(const QByteArray& text, bool truncated)
            : m_text(text),
              m_truncated(truncated) {
    }

    // False with the error when refused.
    bool scan(Entities* pEntities, QString* pError) {
        m_pEntities = pEntities;
        const Result result = scanProlog();
        if (result == Result::Refused) {
            *pError = m_error;
            return false;
        }
        // Running out of text is a refusal only if the text was cut off. A complete document that
        // simply ends here is left to its reader to report.
        if (result == Result::Unfinished && m_truncated) {
            *pError = QStringLiteral("XML document type longer than %1 bytes")
                              .arg(XmlEntityLimit::kMaxPrologBytes);
            return false;
        }
        return true;
    }

  private:
    enum class Result { Done, Unfinished, Refused };

    // The length test comes first, so a token is never compared past the end of the text.
    bool at(const char* pToken) const {
        const int length = static_cast<int>(qstrlen(pToken));
        return m_pos + length <= m_text.size() &&
                qstrncmp(m_text.constData() + m_pos, pToken, length) == 0;
    }
    void skipSpace() {
        while (m_pos < m_text.size() && isSpace(m_text.at(m_pos))) {
            ++m_pos;
        }
    }
    // Leaves the position alone when the end marker is missing; the callers then report the text
    // as unfinished.
    bool skipPast(const char* pEnd) {
        const int end = m_text.indexOf(pEnd, m_pos);
        if (end < 0) {
            return false;
        }
        m_pos = end + static_cast<int>(qstrlen(pEnd));
        return true;
    }
    // Past the next ">" outside quotes.
    bool skipDeclaration() {
        while (m_pos < m_text.size()) {
            const char c = m_text.at(m_pos);
            if (c == '"' || c == '\'') {
                // A quoted ">" does not end the declaration: in <!ATTLIST a b CDATA ">"> only the
                // second one does.
                const int end = m_text.indexOf(c, m_pos + 1);
                if (end < 0) {
                    return false;
                }
                m_pos = end + 1;
            } else {
                ++m_pos;
                if (c == '>') {
                    return true;
                }
            }
        }
        return false;
    }
    Result refuse(const QString& error) {
        m_error = error;
        return Result::Refused;
    }

    // Passes over white space, processing instructions and comments until the document type or
    // anything else turns up. The entities stay empty if there is no document type, which spares
    // the second pass.
    Result scanProlog() {
        while (true) {
            skipSpace();
            if (m_pos >= m_text.size()) {
                return Result::Unfinished;
            }
            if (at("<?")) {
                if (!skipPast("?>")) {
                    return Result::Unfinished;
                }
            } else if (at("<!--")) {
                if (!skipPast("-->")) {
                    return Result::Unfinished;
                }
            } else if (at("<!DOCTYPE")) {
                // The length of "<!DOCTYPE".
                m_pos += 9;
                return scanDoctype();
            } else {
                // The root element: no document type.
                return Result::Done;
            }
        }
    }

    Result scanDoctype() {
        while (m_pos < m_text.size()) {
            const char c = m_text.at(m_pos);
            // Quoted identifiers are skipped whole, so a "[" or ">" inside one neither opens the
            // subset nor ends the document type.
            if (c == '"' || c == '\'') {
                const int end = m_text.indexOf(c, m_pos + 1);
                if (end < 0) {
                    return Result::Unfinished;
                }
                m_pos = end + 1;
            } else if (c == '[') {
                ++m_pos;
                const Result result = scanInternalSubset();
                // A refusal or an early end goes straight up to scan; after Done the loop goes on
                // to look for the closing ">".
                if (result != Result::Done) {
                    return result;
                }
            } else {
                ++m_pos;
                if (c == '>') {
                    return Result::Done;
                }
            }
        }
        return Result::Unfinished;
    }

    // Up to and past the closing "]".
    Result scanInternalSubset() {
        while (true) {
            skipSpace();
            if (m_pos >= m_text.size()) {
                return Result::Unfinished;
            }
            if (m_text.at(m_pos) == ']') {
                ++m_pos;
                return Result::Done;
            }
            // A parameter entity can bring in further declarations that this scan would not see,
            // so its use is refused here and its declaration in scanEntity.
            if (m_text.at(m_pos) == '%') {
                return refuse(QStringLiteral("XML parameter entities are not supported"));
            }
            bool finished = true;
            // The order matters: "<!" also matches the start of a comment and of an entity
            // declaration, so it is tested after both and takes what is left, such as <!ELEMENT or
            // <!ATTLIST.
            if (at("<!--")) {
                finished = skipPast("-->");
            } else if (at("<?")) {
                finished = skipPast("?>");
            } else if (at("<!ENTITY")) {
                m_pos += 8;
                const Result result = scanEntity();
                if (result != Result::Done) {
                    return result;
                }
            } else if (at("<!")) {
                finished = skipDeclaration();
            } else {
                // Not well formed: the reader says so.
                return Result::Done;
            }
            if (!finished) {
                return Result::Unfinished;
            }
        }
    }

    // Starts just after "<!ENTITY" and ends past the closing ">". Only a name followed directly by
    // a quoted value is stored; with SYSTEM or PUBLIC there instead, the declaration is skipped.
    Result scanEntity() {
        skipSpace();
        if (m_pos < m_text.size() && m_text.at(m_pos) == '%') {
            return refuse(QStringLiteral("XML parameter entities are not supported"));
        }
        const int nameStart = m_pos;
        while (m_pos < m_text.size() && !endsName(m_text.at(m_pos))) {
            ++m_pos;
        }
        const QByteArray name = m_text.mid(nameStart, m_pos - nameStart);
        skipSpace();
        if (m_pos >= m_text.size()) {
            return Result::Unfinished;
        }
        const char quote = m_text.at(m_pos);
        if (quote == '"' || quote == '\'') {
            const int end = m_text.indexOf(quote, m_pos + 1);
            if (end < 0) {
                return Result::Unfinished;
            }
            const QByteArray value = m_text.mid(m_pos + 1, end - m_pos - 1);
            m_pos = end + 1;
            // The first declaration of a name is the one that holds.
            if (!name.isEmpty() && !m_pEntities->contains(name)) {
                m_pEntities->insert(name, expandedLength(value));
            }
        }
        // An external entity is never loaded.
        return skipDeclaration() ? Result::Done : Result::Unfinished;
    }

    // The length of a value plus the stored lengths of the entities it refers to. The characters
    // of the references themselves stay in the sum, which errs on the high side: with a at 10
    // characters, "&a;&a;" gives 6 + 20 = 26.
    qint64 expandedLength(const QByteArray& value) const {
        qint64 length = value.size();
        for (int i = value.indexOf('&'); i >= 0; i = value.indexOf('&', i + 1)) {
            const int end = value.indexOf(';', i + 1);
            if (end < 0) {
                break;
            }
            const auto it = m_pEntities->constFind(value.mid(i + 1, end - i - 1));
            if (it != m_pEntities->constEnd()) {
                length += *it;
            }
        }
        // One above the limit, 65537, is enough for a single reference to be refused. The cap also
        // keeps the numbers small when entities are nested many levels deep, where the true length
        // could overflow.
        return std::min(length, XmlEntityLimit::kMaxExpansion + 1);
    }

    const QByteArray& m_text;
    const bool m_truncated;
    Entities* m_pEntities = nullptr;
    int m_pos = 0;
    QString m_error;
};

// Adds the expansion of the references in text[0, end) to *pTotal; false
// as soon as it passes the limit.
bool addReferences(const QByteArray& text, int end, const Entities& entities, qint64* pTotal) {
    for (int i = text.indexOf('&'); i >= 0 && i < end; i = text.indexOf('&', i + 1)) {
        int nameEnd = i + 1;
        while (nameEnd < text.size() && !endsName(text.at(nameEnd))) {
            ++nameEnd;
        }
        // No ";" right after the name means that this is not a reference; the search goes on from
        // the next "&".
        if (nameEnd >= text.size() || text.at(nameEnd) != ';') {
            continue;
        }
        const auto it = entities.constFind(text.mid(i + 1, nameEnd - i - 1));
        // Character references such as "&#65;" and undeclared names, usually the built-in "&amp;",
        // add nothing.
        if (it == entities.constEnd()) {
            continue;
        }
        *pTotal += *it;
        // Tested after each addition, so the total stays below twice the limit plus two and cannot
        // overflow.
        if (*pTotal > XmlEntityLimit::kMaxExpansion) {
            return false;
        }
    }
    return true;
}

bool checkFromHere(QIODevice* pDevice, QString* pError) {
    // Peeking leaves the position alone, so the second pass starts at the same byte as this one.
    const QByteArray head = pDevice->peek(XmlEntityLimit::kMaxPrologBytes);
    QTextCodec* pCodec = wideCodec(head);
    const QByteArray text = pCodec ? pCodec->toUnicode(head).toUtf8() : head;
    Entities entities;
    const bool truncated = head.size() == XmlEntityLimit::kMaxPrologBytes;
    if (!PrologScanner(text, truncated).scan(&entities, pError)) {
        return false;
    }
    if (entities.isEmpty()) {
        return true;
    }
    // The longest name decides how much of a chunk's end has to wait for the next chunk.
    int longestName = 0;
    for (auto it = entities.constBegin(); it != entities.constEnd(); ++it) {
        longestName = std::max(longestName, it.key().size());
    }
    // References are counted over the whole text, the declarations' own
    // values too: a count that is never too small.
    ChunkReader reader(pDevice, pCodec);
    QByteArray pending;
    qint64 total = 0;
    while (true) {
        const QByteArray chunk = reader.next();
        pending.append(chunk);
        // An empty chunk marks the end. The tail has nothing more to wait for then and is searched
        // to its last byte.
        const bool last = chunk.isEmpty();
        // A reference that may go on in the next chunk waits for it.
        const int end = last ? pending.size() : std::max(0, pending.size() - longestName - 2);
        if (!addReferences(pending, end, entities, &total)) {
            *pError = QStringLiteral("XML entity references expand to more than %1 characters")
                              .arg(XmlEntityLimit::kMaxExpansion);
            return false;
        }
        if (last) {
            return true;
        }
        // Each reference is counted once: those that start before end are done, the others move to
        // the front of the next round. With a longest name of 3 and 20 bytes pending, end is 15; a
        // reference starting at 14 takes at most bytes 14 to 18 and is complete.
        pending = pending.mid(end);
    }
}

} // namespace

// Goes back to the start position whether the document passed or not. The device must be able to
// seek, or the caller would parse from where the check stopped.
bool XmlEntityLimit::check(QIODevice* pDevice, QString* pError) {
    const qint64 start = pDevice->pos();
    const bool ok = checkFromHere(pDevice, pError);
    pDevice->seek(start);
    return ok;
}

bool XmlEntityLimit::check(const QByteArray& document, QString* pError) {
    QBuffer buffer;
    // Must come before open: a QBuffer does not take new data while it is open.
    buffer.setData(document);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return true;
    }
    return check(&buffer, pError);
}
