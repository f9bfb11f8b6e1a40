/*
 * Decides whether an XML document keeps within fixed limits before another reader parses it. The
 * passes run in a set order: the prolog scan settles the encoding and refuses an internal subset,
 * the markup scan decodes with that encoding and counts attributes and namespace declarations, and
 * a streaming parser then checks the nesting depth and, for decode, that the document is well
 * formed. The Encoding filled by the first pass tells the later code how many bytes to skip and
 * how to turn the rest into characters. The first limit broken ends the check, and its reason and
 * place go back in a Refusal.
 */
#include "util/outsidexml.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QIODevice>
#include <QTextCodec>
#include <QTextDecoder>
#include <QXmlStreamReader>
#include <algorithm>
#include <initializer_list>
#include <memory>

namespace {

// How the document's bytes become characters, from its first bytes as the
// streaming parser reads them.
enum class Family { Ascii, Utf16Le, Utf16Be };

// What the prolog scan learns and later decoding needs. bomBytes is 0, 2 or 3, and decoding starts
// past that many bytes. latin1 is set only when the declaration names ISO-8859-1; without it an
// ASCII-compatible document is decoded as UTF-8.
struct Encoding {
    Family family = Family::Ascii;
    int bomBytes = 0;
    bool latin1 = false;
};

bool startsWith(const QByteArray& bytes, std::initializer_list<int> start) {
    if (bytes.size() < static_cast<int>(start.size())) {
        return false;
    }
    int i = 0;
    for (int byte : start) {
        // Where char is signed, 0xFF would compare as -1 without the cast and no byte order mark
        // would match.
        if (static_cast<uchar>(bytes.at(i++)) != byte) {
            return false;
        }
    }
    return true;
}

bool isSpace(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') ||
            c == QLatin1Char('\n');
}

const QString kEncodings = QStringLiteral("only UTF-8, UTF-16 and ISO-8859-1 are read");

const QString kInternalSubset = QStringLiteral(
        "XML document type declares entities or attribute defaults (an internal subset), "
        "which are not read");

// Where the document type that starts at from ends (past its ">") or its
// internal subset starts (at its "["), outside the quoted identifiers; -1
// when the text ends first.
int doctypeEnd(QStringView text, int from, bool* pSubset) {
    // For "<!DOCTYPE a>" scanned from 9, the ">" is at 11 and the result is 12, the first
    // character after the document type. For "<!DOCTYPE a [" the result is 12 too, but there it is
    // the place of the "[" itself, and *pSubset is true.
    for (int i = from; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = text.indexOf(c, i + 1);
            if (end < 0) {
                return -1;
            }
            // Jumps to the closing quote, so that a ">" or "[" inside an identifier such as "a>b"
            // neither ends the document type nor passes for a subset.
            i = end;
        } else if (c == QLatin1Char('[') || c == QLatin1Char('>')) {
            *pSubset = c == QLatin1Char('[');
            return *pSubset ? i : i + 1;
        }
    }
    return -1;
}

// Reads the XML declaration and the document type of the start of the
// document.
class PrologScanner {
  public:
    // head: the document's first bytes; truncated when the document goes on.
    PrologScanner(const QByteArray& head, bool truncated)
            : m_head(head),
              m_truncated(truncated) {
    }

    // Runs detect, decodeHead and scanProlog in that order: the family must be known before the
    // bytes can become text, and the text must exist before a declaration can be compared with the
    // family. *pEncoding is written only on success, *pRefusal only on failure.
    bool scan(Encoding* pEncoding, OutsideXml::Refusal* pRefusal) {
        if (!detect()) {
            return fail(pRefusal);
        }
        decodeHead();
        const Result result = scanProlog();
        if (result == Result::Refused) {
            return fail(pRefusal);
        }
        // Unfinished has two meanings. If the document goes on past the head, its prolog is over
        // the limit and is refused. If the head is the whole document, it simply ends early; that
        // passes here and is left to the parser to report.
        if (result == Result::Unfinished && m_truncated) {
            m_refusal.message =
                    QStringLiteral("XML prolog (the part before the root element) longer "
                                   "than %1 bytes")
                            .arg(OutsideXml::kMaxPrologBytes);
            m_refusal.line = 0;
            return fail(pRefusal);
        }
        *pEncoding = m_encoding;
        return true;
    }

  private:
    enum class Result { Done, Unfinished, Refused };

    bool fail(OutsideXml::Refusal* pRefusal) const {
        *pRefusal = m_refusal;
        return false;
    }

    Result refuse(const QString& message) {
        m_refusal.message = message;
        m_refusal.line = 1 + static_cast<int>(m_text.leftRef(m_pos).count(QLatin1Char('\n')));
        m_refusal.column = m_pos - (m_text.lastIndexOf(QLatin1Char('\n'), m_pos - 1) + 1) + 1;
        return Result::Refused;
    }

    // The byte order mark or the first characters, as the streaming parser
    // tells them apart.
    bool detect() {
        // UTF-32 has to be tested first: its little-endian mark FF FE 00 00 begins with the UTF-16
        // mark FF FE, and 3C 00 00 00 begins with 3C 00, so the tests below would take either for
        // UTF-16.
        if (startsWith(m_head, {0x00, 0x00, 0xFE, 0xFF}) ||
                startsWith(m_head, {0xFF, 0xFE, 0x00, 0x00}) ||
                startsWith(m_head, {0x3C, 0x00, 0x00, 0x00}) ||
                startsWith(m_head, {0x00, 0x00, 0x00, 0x3C})) {
            m_refusal.message = QStringLiteral("XML in UTF-32 is not read: ") + kEncodings;
            return false;
        }
        if (startsWith(m_head, {0xEF, 0xBB, 0xBF})) {
            m_encoding.bomBytes = 3;
        } else if (startsWith(m_head, {0xFF, 0xFE})) {
            m_encoding = Encoding{Family::Utf16Le, 2, false};
        } else if (startsWith(m_head, {0xFE, 0xFF})) {
            m_encoding = Encoding{Family::Utf16Be, 2, false};
        } else if (startsWith(m_head, {0x3C, 0x00})) {
            // Without a mark, the position of the zero byte beside "<" (3C) gives the byte order.
            // A document that starts with anything else stays in the Ascii family.
            m_encoding.family = Family::Utf16Le;
        } else if (startsWith(m_head, {0x00, 0x3C})) {
            m_encoding.family = Family::Utf16Be;
        }
        return true;
    }

    // UTF-16 becomes characters; an ASCII-compatible document is scanned
    // byte by byte, where neither UTF-8 nor ISO-8859-1 makes markup of a
    // byte above 127.
    void decodeHead() {
        const char* pStart = m_head.constData() + m_encoding.bomBytes;
        const int size = m_head.size() - m_encoding.bomBytes;
        if (m_encoding.family == Family::Ascii) {
            m_text = QString::fromLatin1(pStart, size);
            return;
        }
        QTextCodec* pCodec = QTextCodec::codecForName(
                m_encoding.family == Family::Utf16Le ? "UTF-16LE" : "UTF-16BE");
        // Clearing the lowest bit drops an odd last byte, which is half a code unit: of 7 bytes, 6
        // are decoded.
        m_text = pCodec->toUnicode(pStart, size & ~1);
    }

    bool at(const char* pToken) const {
        return m_text.midRef(m_pos).startsWith(QLatin1String(pToken));
    }

    bool skipPast(const char* pEnd) {
        // When the end is not found m_pos stays where it was, and the caller reports the prolog as
        // unfinished.
        const int end = m_text.indexOf(QLatin1String(pEnd), m_pos);
        if (end < 0) {
            return false;
        }
        m_pos = end + static_cast<int>(qstrlen(pEnd));
        return true;
    }

    Result scanProlog() {
        // The character after "<?xml" must be a space or "?", since "<?xml-stylesheet" begins the
        // same way and is an ordinary processing instruction for the loop below.
        if (at("<?xml") && m_text.size() > 5 &&
                (isSpace(m_text.at(5)) || m_text.at(5) == QLatin1Char('?'))) {
            const int end = m_text.indexOf(QLatin1String("?>"));
            if (end < 0) {
                return Result::Unfinished;
            }
            const Result result = checkEncoding(m_text.left(end));
            if (result != Result::Done) {
                return result;
            }
            // checkEncoding may have moved m_pos to the encoding for the sake of a refusal; this
            // puts it past the declaration whatever it did.
            m_pos = end + 2;
        }
        // Each turn skips white space and then one instruction, comment or document type, so these
        // may come in any number and order. The first other character ends the prolog.
        while (true) {
            while (m_pos < m_text.size() && isSpace(m_text.at(m_pos))) {
                ++m_pos;
            }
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
                const Result result = scanDoctype();
                if (result != Result::Done) {
                    return result;
                }
            } else {
                // The root element, or what the parser reports as not well
                // formed.
                return Result::Done;
            }
        }
    }

    // Up to and past the closing ">"; an internal subset is refused.
    Result scanDoctype() {
        bool subset = false;
        const int end = doctypeEnd(m_text, m_pos + 9, &subset);
        if (end < 0) {
            return Result::Unfinished;
        }
        // Set before refusing, so that the place reported for an internal subset is its "[".
        m_pos = end;
        return subset ? refuse(kInternalSubset) : Result::Done;
    }

    Result checkEncoding(const QString& declaration) {
        // The leading white space keeps the pattern from matching inside a longer name. The value
        // may stand in either kind of quotes, each with its own group.
        static const QRegularExpression kEncoding(
                QStringLiteral("\\sencoding\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)')"));
        const QRegularExpressionMatch match = kEncoding.match(declaration);
        if (!match.hasMatch()) {
            return Result::Done;
        }
        m_pos = match.capturedStart();
        // Only one of the two groups took part in the match; the other is empty, so joining them
        // gives the value.
        const QString declared = match.captured(1) + match.captured(2);
        const QString name = declared.toUpper();
        const bool utf8 = name == QLatin1String("UTF-8") || name == QLatin1String("US-ASCII") ||
                name == QLatin1String("ASCII");
        const bool latin1 = name == QLatin1String("ISO-8859-1") ||
                name == QLatin1String("ISO_8859-1") || name == QLatin1String("ISO8859-1") ||
                name == QLatin1String("LATIN1");
        // The declared name must agree with the family found from the first bytes. A document that
        // starts with the plain bytes of "<?xml" but declares UTF-16 is refused. Plain "UTF-16"
        // leaves the byte order open, so it needs a mark; without one the name must be UTF-16LE or
        // UTF-16BE.
        bool fits = false;
        switch (m_encoding.family) {
        case Family::Ascii:
            // After a UTF-8 byte order mark only UTF-8.
            fits = utf8 || (latin1 && m_encoding.bomBytes == 0);
            break;
        case Family::Utf16Le:
            fits = name == QLatin1String("UTF-16LE") ||
                    (name == QLatin1String("UTF-16") && m_encoding.bomBytes > 0);
            break;
        case Family::Utf16Be:
            fits = name == QLatin1String("UTF-16BE") ||
                    (name == QLatin1String("UTF-16") && m_encoding.bomBytes > 0);
            break;
        }
        // Chooses between the two messages: a name that is not supported at all, or a supported
        // one that does not suit the bytes.
        const bool known = utf8 || latin1 || name.startsWith(QLatin1String("UTF-16"));
        if (!known) {
            return refuse(QStringLiteral("XML encoding \"%1\" is not read: ").arg(declared) +
                    kEncodings);
        }
        if (!fits) {
            return refuse(QStringLiteral("XML declares the encoding \"%1\", which its first "
                                         "bytes do not have")
                                  .arg(declared));
        }
        m_encoding.latin1 = latin1;
        return Result::Done;
    }

    const QByteArray& m_head;
    const bool m_truncated;
    Encoding m_encoding;
    QString m_text;
    // Index into m_text, which starts after the byte order mark.
    int m_pos = 0;
    OutsideXml::Refusal m_refusal;
};

bool scanProlog(const QByteArray& head, bool truncated, Encoding* pEncoding,
        OutsideXml::Refusal* pRefusal) {
    return PrologScanner(head, truncated).scan(pEncoding, pRefusal);
}

// Counts the attributes of each start tag and the namespace declarations
// of the whole document, character by character and before any parser
// sees them: the streaming parser compares each attribute with those
// before it and looks each prefix up among all declarations in scope, so
// many of either on a small document take it minutes.
class MarkupScanner {
  public:
    // False, with the refusal, once a limit is passed.
    bool feed(QStringView text, OutsideXml::Refusal* pRefusal) {
        // State, counts and position carry over from call to call, so a tag or comment may be
        // split between two chunks. One scanner therefore serves one document, from its start and
        // in order.
        for (const QChar c : text) {
            if (!step(c)) {
                pRefusal->message = m_message;
                pRefusal->line = m_line;
                pRefusal->column = m_column;
                return false;
            }
            if (c == QLatin1Char('\n')) {
                ++m_line;
                m_column = 0;
            } else {
                ++m_column;
            }
        }
        return true;
    }

  private:
    enum class State {
        Text,
        Open,        // after "<"
        Bang,        // after "<!"
        BangDash,    // after "<!-"
        Comment,     // up to "-->"
        CData,       // up to "]]>"
        // A "[" has no meaning in this state: a document type with an internal subset was refused
        // by the prolog scan, so the first ">" outside quotes is the end.
        Declaration, // up to ">" outside quotes
        Instruction, // up to "?>"
        Tag,         // a start tag's name and attributes
        EndTag,      // up to ">"
    };

    bool step(QChar c) {
        switch (m_state) {
        case State::Text:
            if (c == QLatin1Char('<')) {
                m_state = State::Open;
            }
            return true;
        case State::Open:
            if (c == QLatin1Char('!')) {
                m_state = State::Bang;
            } else if (c == QLatin1Char('?')) {
                m_state = State::Instruction;
                // Starting at 0 keeps the "?" of the opening from counting towards the end: "<?>"
                // stays open.
                m_run = 0;
            } else if (c == QLatin1Char('/')) {
                m_state = State::EndTag;
            } else {
                m_state = State::Tag;
                // Attributes are counted per start tag, so the count begins again here.
                // m_namespaces is left alone because its limit holds for the whole document.
                m_attributes = 0;
                m_quote = QChar();
                m_name.clear();
                m_afterSpace = false;
                m_name.append(c);
            }
            return true;
        case State::Bang:
            if (c == QLatin1Char('-')) {
                m_state = State::BangDash;
            } else if (c == QLatin1Char('[')) {
                m_state = State::CData;
                m_run = 0;
            } else {
                m_state = State::Declaration;
                m_quote = QChar();
            }
            return true;
        // Takes the second dash of the opening without counting it, so "<!-->" does not close
        // itself and two more dashes are needed before the ">".
        case State::BangDash:
            m_state = State::Comment;
            m_run = 0;
            return true;
        case State::Comment:
            endsWith(c, QLatin1Char('-'));
            return true;
        case State::CData:
            endsWith(c, QLatin1Char(']'));
            return true;
        case State::Instruction:
            if (c == QLatin1Char('>') && m_run > 0) {
                m_state = State::Text;
            }
            m_run = c == QLatin1Char('?') ? 1 : 0;
            return true;
        case State::Declaration:
            if (!m_quote.isNull()) {
                if (c == m_quote) {
                    m_quote = QChar();
                }
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                m_quote = c;
            } else if (c == QLatin1Char('>')) {
                m_state = State::Text;
            }
            return true;
        case State::EndTag:
            if (c == QLatin1Char('>')) {
                m_state = State::Text;
            }
            return true;
        case State::Tag:
            return stepTag(c);
        }
        return true;
    }

    // Past "-->" or "]]>": two marks, then ">".
    void endsWith(QChar c, QChar mark) {
        // At least two rather than exactly two, because a longer run also ends the section: in
        // "]]]>" m_run is 3 when the ">" comes.
        if (c == QLatin1Char('>') && m_run >= 2) {
            m_state = State::Text;
        }
        m_run = c == mark ? m_run + 1 : 0;
    }

    bool stepTag(QChar c) {
        if (!m_quote.isNull()) {
            if (c == m_quote) {
                m_quote = QChar();
                // A closing quote ends the attribute as a space does, so in a="1"b="2" the b
                // starts a new name instead of being added to the old one.
                m_afterSpace = true;
            }
            return true;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            m_quote = c;
        } else if (c == QLatin1Char('>')) {
            m_state = State::Text;
        } else if (c == QLatin1Char('=')) {
            // Each "=" outside quotes stands for one attribute; those inside values never get
            // here. The 256th attribute passes and the 257th is refused.
            if (++m_attributes > kMaxAttributes) {
                m_message = QStringLiteral("XML element with more than %1 attributes")
                                    .arg(kMaxAttributes);
                return false;
            }
            // Matches "xmlns" alone or followed by a colon. For xmlns:a the stored name is
            // "xmlns:", which counts; for xmlnsfoo it is "xmlnsf", which does not.
            const bool declaration = m_name.startsWith(QLatin1String("xmlns")) &&
                    (m_name.size() == 5 || m_name.at(5) == QLatin1Char(':'));
            if (declaration && ++m_namespaces > kMaxNamespaces) {
                m_message = QStringLiteral("XML with more than %1 namespace declarations")
                                    .arg(kMaxNamespaces);
                return false;
            }
        } else if (isSpace(c)) {
            m_afterSpace = true;
        } else {
            // The name of the next attribute, as far as it tells a
            // namespace declaration.
            if (m_afterSpace) {
                // The old name is dropped only when a new one begins, not at the space itself, so
                // that in xmlns = "u" the name is still there when the "=" arrives.
                m_name.clear();
                m_afterSpace = false;
            }
            // Six characters are enough for the test at the "=", and the cap keeps a very long
            // name from taking memory.
            if (m_name.size() < 6) {
                m_name.append(c);
            }
        }
        return true;
    }

    static constexpr int kMaxAttributes = OutsideXml::kMaxAttributes;
    static constexpr int kMaxNamespaces = OutsideXml::kMaxNamespaces;

    State m_state = State::Text;
    // Length of the run of end marks ("-", "]" or "?") just before the current character; an
    // instruction uses only 0 and 1.
    int m_run = 0;
    QChar m_quote;
    QString m_name;
    bool m_afterSpace = false;
    int m_attributes = 0;
    int m_namespaces = 0;
    int m_line = 1;
    int m_column = 0;
    QString m_message;
};

// The characters of the bytes as the streaming parser reads them, a
// chunk at a time; an ASCII-compatible document byte by byte, as the
// prolog is scanned.
class ChunkDecoder {
  public:
    explicit ChunkDecoder(const Encoding& encoding) {
        if (encoding.family != Family::Ascii) {
            // A decoder rather than the codec itself, because it remembers half a code unit
            // between calls: a device may return an odd number of bytes, and the next chunk then
            // completes the character.
            m_pDecoder.reset(QTextCodec::codecForName(encoding.family == Family::Utf16Le
                            ? "UTF-16LE"
                            : "UTF-16BE")
                            ->makeDecoder());
        }
    }
    QString decode(const char* pBytes, int size) {
        // No decoder means an ASCII-compatible document, where each byte gives one character and
        // nothing has to be kept between chunks.
        return m_pDecoder ? m_pDecoder->toUnicode(pBytes, size)
                          : QString::fromLatin1(pBytes, size);
    }

  private:
    std::unique_ptr<QTextDecoder> m_pDecoder;
};

// Bounds the text decoded at one time, so that the scan does not hold a second, wider copy of the
// whole document.
constexpr int kChunkBytes = 1024 * 1024;

bool scanMarkup(const QByteArray& document, const Encoding& encoding,
        OutsideXml::Refusal* pRefusal) {
    MarkupScanner scanner;
    ChunkDecoder decoder(encoding);
    for (int start = encoding.bomBytes; start < document.size(); start += kChunkBytes) {
        const int size = std::min(kChunkBytes, document.size() - start);
        if (!scanner.feed(decoder.decode(document.constData() + start, size), pRefusal)) {
            return false;
        }
    }
    return true;
}

// From the device's position, which it changes.
bool scanMarkup(QIODevice* pDevice, const Encoding& encoding, OutsideXml::Refusal* pRefusal) {
    MarkupScanner scanner;
    ChunkDecoder decoder(encoding);
    // Only moves the device past the byte order mark, which is not part of the text.
    const QByteArray bom = pDevice->read(encoding.bomBytes);
    Q_UNUSED(bom);
    while (true) {
        const QByteArray chunk = pDevice->read(kChunkBytes);
        if (chunk.isEmpty()) {
            return true;
        }
        if (!scanner.feed(decoder.decode(chunk.constData(), chunk.size()), pRefusal)) {
            return false;
        }
    }
}

// What a document that is not well formed means to checkStructure: check passes it on for the
// later reader to report, decode refuses it. A limit broken before the error is refused either
// way.
enum class OnError { Pass, Refuse };

// Reads the whole document as the streaming parser does: no deeper than
// kMaxDepth, and a document type without declarations (which the prolog
// scan refused before this parser could expand them).
bool checkStructure(QXmlStreamReader* pReader, OnError onError, OutsideXml::Refusal* pRefusal) {
    // As the tree readers, which read prefixes as parts of names.
    pReader->setNamespaceProcessing(false);
    int depth = 0;
    const auto refuse = [pReader, pRefusal](const QString& message) {
        pRefusal->message = message;
        pRefusal->line = static_cast<int>(pReader->lineNumber());
        pRefusal->column = static_cast<int>(pReader->columnNumber());
        return false;
    };
    while (!pReader->atEnd()) {
        switch (pReader->readNext()) {
        case QXmlStreamReader::StartElement:
            // The root element is level 1, so level 256 passes and level 257 is refused.
            if (++depth > OutsideXml::kMaxDepth) {
                return refuse(QStringLiteral("XML elements nested deeper than %1 levels")
                                      .arg(OutsideXml::kMaxDepth));
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::DTD:
        {
            bool subset = false;
            const QString dtd = pReader->text().toString();
            const int start = dtd.indexOf(QLatin1String("<!DOCTYPE"));
            // Asks the parser for its declarations and also searches the text for a "[", because a
            // subset may hold neither entities nor notations, only attribute defaults for example.
            if (!pReader->entityDeclarations().isEmpty() ||
                    !pReader->notationDeclarations().isEmpty() ||
                    (start >= 0 && doctypeEnd(dtd, start + 9, &subset) >= 0 && subset)) {
                return refuse(kInternalSubset);
            }
            break;
        }
        default:
            break;
        }
    }
    // atEnd() is true after an error as well, so the loop alone does not tell a complete document
    // from one that broke off.
    if (pReader->hasError() && onError == OnError::Refuse) {
        return refuse(QStringLiteral("XML not well formed: ") + pReader->errorString());
    }
    return true;
}

} // namespace

QString OutsideXml::Refusal::text() const {
    if (line <= 0) {
        return message;
    }
    return QStringLiteral("%1 at line %2, column %3").arg(message).arg(line).arg(column);
}

bool OutsideXml::check(QIODevice* pDevice, Refusal* pRefusal) {
    // The device must be able to seek, since the document is read twice from this position.
    const qint64 start = pDevice->pos();
    const QByteArray head = pDevice->peek(kMaxPrologBytes);
    Encoding encoding;
    // peek leaves the position alone, so nothing has to be restored on this return. A full head
    // counts as truncated because peek does not tell whether more follows.
    if (!scanProlog(head, head.size() == kMaxPrologBytes, &encoding, pRefusal)) {
        return false;
    }
    bool ok = scanMarkup(pDevice, encoding, pRefusal);
    // The markup scan has read ahead, up to the end if it passed; the streaming parser has to
    // begin at the start again.
    pDevice->seek(start);
    if (ok) {
        QXmlStreamReader reader(pDevice);
        ok = checkStructure(&reader, OnError::Pass, pRefusal);
    }
    // Done on refusal too, so the caller finds the device where it was.
    pDevice->seek(start);
    return ok;
}

bool OutsideXml::check(const QByteArray& document, Refusal* pRefusal) {
    const QByteArray head = document.left(kMaxPrologBytes);
    Encoding encoding;
    // The order matters: the markup scan decodes with the encoding that the prolog scan fills in.
    if (!scanProlog(head, document.size() > kMaxPrologBytes, &encoding, pRefusal) ||
            !scanMarkup(document, encoding, pRefusal)) {
        return false;
    }
    QXmlStreamReader reader(document);
    return checkStructure(&reader, OnError::Pass, pRefusal);
}

// *pText is left as it was when the prolog is refused and is emptied when a later step refuses, so
// it holds usable text only when the result is true.
bool OutsideXml::decode(const QByteArray& document, QString* pText, Refusal* pRefusal) {
    const QByteArray head = document.left(kMaxPrologBytes);
    Encoding encoding;
    if (!scanProlog(head, document.size() > kMaxPrologBytes, &encoding, pRefusal)) {
        return false;
    }
    const char* pStart = document.constData() + encoding.bomBytes;
    const int size = document.size() - encoding.bomBytes;
    switch (encoding.family) {
    case Family::Ascii:
        *pText = encoding.latin1 ? QString::fromLatin1(pStart, size)
                                 : QString::fromUtf8(pStart, size);
        break;
    case Family::Utf16Le:
        *pText = QTextCodec::codecForName("UTF-16LE")->toUnicode(pStart, size);
        break;
    case Family::Utf16Be:
        *pText = QTextCodec::codecForName("UTF-16BE")->toUnicode(pStart, size);
        break;
    }
    MarkupScanner scanner;
    // Runs on the decoded text, so columns here count characters and not bytes. It comes before
    // the parser, whose time the attribute and namespace limits protect.
    if (!scanner.feed(*pText, pRefusal)) {
        pText->clear();
        return false;
    }
    // The text is read as it is: its declared encoding no longer counts.
    QXmlStreamReader reader(*pText);
    if (!checkStructure(&reader, OnError::Refuse, pRefusal)) {
        pText->clear();
        return false;
    }
    return true;
}
