/*
 * Gives XML that is small to store but costly to read to the check, to the decoder and then to the
 * program's own readers, and expects a refusal that names the limit. The generators take the name
 * of the root element, so one table of hostile documents fits readers of different formats. Tables
 * at the exact limits and the project's own files show that ordinary documents still pass. Each
 * reader must first accept a plain document, and its memory is measured around the hostile ones.
 * The shipped files are found relative to the working directory.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QWidget>
#include <functional>

#include "controllers/presetinfo.h"
#include "library/itunes/itunesimporter.h"
#include "library/rhythmbox/rhythmboximporter.h"
#include "library/traktor/traktorimporter.h"
#include "library/treeitem.h"
#include "mixer/samplerbank.h"
#include "musicbrainz/musicbrainzclient.h"
#include "preferences/broadcastprofile.h"
#include "skin/legacy/legacyskinparser.h"
#include "skin/pixmapsource.h"
#include "skin/wimagestore.h"
#include "skin/skinfiles.h"
#include "soundio/soundmanagerconfig.h"
#include "test/unit/filelibrary.h"
#include "test/unit/messagecapture.h"
#include "test/unit/plainimageloaders.h"
#include "test/unit/playermanagerfixture.h"
#include "test/unit/residentmemory.h"
#include "util/boundedimage.h"
#include "util/outsidexml.h"
#include "util/xmlparse.h"

namespace {

// One 4 KB entity referenced 40,000 times: 160 KB that would expand to
// 160 MB of text (and many times that as nodes).
QByteArray manyReferences(const QByteArray& root) {
    // The XML declaration stands alone on the first line and the document type on the second.
    // utf7References() replaces that exact declaration, and the last test below counts on the
    // position.
    QByteArray document = "<?xml version=\"1.0\"?>\n<!DOCTYPE " + root + " [\n<!ENTITY e \"" +
            QByteArray(4096, 'x') + "\">\n]>\n<" + root + ">";
    document += QByteArray("&e;").repeated(40000);
    return document + "</" + root + ">\n";
}

// Each level is ten of the one below, declared from the bottom up or, as a
// count of earlier declarations misses, from the top down.
QByteArray entityChain(const QByteArray& root, bool topFirst) {
    // Ten characters at the bottom and ten times as many on each of the eight levels above: a8
    // stands for 1,000,000,000 characters, from a document of about 500 bytes.
    QList<QByteArray> declarations{"<!ENTITY a0 \"xxxxxxxxxx\">\n"};
    for (int level = 1; level < 9; ++level) {
        const QByteArray below = "&a" + QByteArray::number(level - 1) + ";";
        declarations.append(
                "<!ENTITY a" + QByteArray::number(level) + " \"" + below.repeated(10) + "\">\n");
    }
    if (topFirst) {
        // Still valid XML: references inside an entity's value are resolved when the entity is
        // used, so a8 may come before a7 as long as both are declared before the body.
        std::reverse(declarations.begin(), declarations.end());
    }
    QByteArray document = "<!DOCTYPE " + root + " [\n";
    for (const QByteArray& declaration : declarations) {
        document += declaration;
    }
    return document + "]>\n<" + root + ">&a8;</" + root + ">\n";
}

QByteArray parameterEntity(const QByteArray& root) {
    // The declaration of e is the value of p and takes effect once p is expanded. The result is
    // four characters long, so this one is refused for its form and not for its size.
    return "<!DOCTYPE " + root + " [\n<!ENTITY % p \"<!ENTITY e 'xxxx'>\">\n%p;\n]>\n<" + root +
            ">&e;</" + root + ">\n";
}

// The references written "+ACY-", an ampersand in UTF-7, which a byte scan
// does not see.
QByteArray utf7References(const QByteArray& root) {
    QByteArray document = manyReferences(root);
    document.replace("<?xml version=\"1.0\"?>", "<?xml version=\"1.0\" encoding=\"UTF-7\"?>");
    // The first such pair ends the document type, as the entity's value is nothing but x. The
    // references behind it become "+ACY-e;". The document still has an internal subset, but the
    // encoding is what it is refused for.
    const int bodyStart = document.indexOf("]>");
    return document.left(bodyStart) + document.mid(bodyStart).replace("&", "+ACY-");
}

// An entity whose value becomes references once its character references
// are read.
QByteArray characterReferences(const QByteArray& root) {
    // Character reference 38 is the ampersand, so the value of a becomes 200 references to b. With
    // 200 uses of a that makes 200 x 200 x 4096, or about 164 million characters.
    return "<!DOCTYPE " + root + " [\n<!ENTITY b \"" + QByteArray(4096, 'x') +
            "\">\n<!ENTITY a \"" + QByteArray("&#38;b;").repeated(200) + "\">\n]>\n<" + root +
            ">" + QByteArray("&a;").repeated(200) + "</" + root + ">\n";
}

// 60,000 levels, in 420 KB.
QByteArray deepNesting(const QByteArray& root) {
    // Well formed and without a document type, so the depth alone has to refuse it. A reader that
    // calls itself for each level would need 60,000 nested calls.
    return "<" + root + ">" + QByteArray("<n>").repeated(60000) +
            QByteArray("</n>").repeated(60000) + "</" + root + ">\n";
}

// A default of 100,000 characters for an attribute of 3,000 elements.
QByteArray attributeDefaults(const QByteArray& root) {
    // Needs no entity: the parser adds the default to each element that lacks the attribute. 3,000
    // times 100,000 are 300 million characters, from about 112 KB.
    return "<!DOCTYPE " + root + " [\n<!ATTLIST e d CDATA \"" + QByteArray(100000, 'x') +
            "\">\n]>\n<" + root + ">" + QByteArray("<e/>").repeated(3000) + "</" + root +
            ">\n";
}

// 40,000 attributes on one element: 600 KB that the streaming parser
// takes seconds to minutes over.
QByteArray manyAttributes(const QByteArray& root) {
    // The names all differ, as a repeated attribute would be an error in itself and end the
    // reading early.
    QByteArray document = "<" + root;
    for (int i = 0; i < 40000; ++i) {
        document += " a" + QByteArray::number(i) + "=\"\"";
    }
    return document + "/>\n";
}

// A namespace declaration on each of 20,000 elements.
QByteArray manyNamespaces(const QByteArray& root) {
    // The elements are siblings, so the depth stays at two and no more than one declaration is in
    // force at a time. It is their number in the whole document that must be limited.
    return "<" + root + ">" + QByteArray("<p:e xmlns:p=\"u\"/>").repeated(20000) + "</" +
            root + ">\n";
}

// A plain function pointer is enough for the generator. entityChain() takes a second argument and
// is wrapped in lambdas without captures, which convert to it.
struct Hostile {
    const char* name;
    QByteArray (*make)(const QByteArray& root);
    // Part of the reason the check gives.
    const char* reason;
};

// The attacks by expansion share one reason: they are refused for having an internal subset at
// all, so nobody has to work out what it would expand to.
const Hostile kHostile[] = {
        {"many references", manyReferences, "internal subset"},
        {"entity chain bottom up", [](const QByteArray& r) { return entityChain(r, false); },
                "internal subset"},
        {"entity chain top down", [](const QByteArray& r) { return entityChain(r, true); },
                "internal subset"},
        {"parameter entity", parameterEntity, "internal subset"},
        {"UTF-7 references", utf7References,
                "is not read: only UTF-8, UTF-16 and ISO-8859-1 are read"},
        {"character references in entity values", characterReferences, "internal subset"},
        {"deep nesting", deepNesting, "nested deeper than 256 levels"},
        {"attribute defaults", attributeDefaults, "internal subset"},
        {"many attributes", manyAttributes, "element with more than 256 attributes"},
        {"many namespace declarations", manyNamespaces,
                "with more than 256 namespace declarations"},
};

// The most memory the process held so far.
qint64 peakResidentBytes() {
    // The peak also shows memory that was freed again before the call returned, which a reading of
    // the present use misses. It never falls, so it shows just growth past earlier peaks. Linux
    // counts it in kilobytes.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64{usage.ru_maxrss} * 1024;
}

// Gives exactly this many attributes and no others, so 256 and 257 test the two sides of the
// limit.
QByteArray attributes(int count) {
    QByteArray document = "<d";
    for (int i = 0; i < count; ++i) {
        document += " a" + QByteArray::number(i) + "='1'";
    }
    return document + "/>";
}

// Puts each document through the check on bytes, the check on a device and the decoder, which must
// agree.
TEST(OutsideXmlTest, RefusesWhatNoFormatNeeds) {
    struct Case {
        const char* name;
        QByteArray document;
        // Empty when it passes.
        const char* reason;
    };
    // The outermost n is the root itself and counts as the first level, so this is exactly at the
    // limit.
    const QByteArray nested256 =
            QByteArray("<n>").repeated(256) + QByteArray("</n>").repeated(256);
    const QByteArray nested257 =
            QByteArray("<n>").repeated(257) + QByteArray("</n>").repeated(257);
    // Among the edges: a bracket in a quoted identifier, comment or instruction opens no subset.
    // The 300 elements with one attribute each pass, as that limit holds per element. Namespace
    // declarations are counted over the document: one on the root and 256 on its children make
    // 257. The UTF-32 bytes need their length given because they contain zeros, and they begin
    // with the same two bytes as the UTF-16 mark, so the check has to look further.
    const Case cases[] = {
            {"no document type", "<d>&amp;&lt;&#65;&#x26;</d>", ""},
            {"document type without a subset", "<!DOCTYPE skin><skin>a</skin>", ""},
            {"external document type of a property list",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist/>",
                    ""},
            {"bracket inside the quoted identifier",
                    "<!DOCTYPE d SYSTEM \"a[1].dtd\"><d/>", ""},
            {"comments and instructions before the root",
                    "<?xml version='1.0' encoding='utf-8'?><!-- [ --><?pi [?><d/>", ""},
            {"UTF-8 byte order mark", "\xEF\xBB\xBF<?xml version=\"1.0\"?><d/>", ""},
            {"US-ASCII", "<?xml version=\"1.0\" encoding=\"US-ASCII\"?><d/>", ""},
            {"ISO-8859-1", "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><d>\xE9</d>", ""},
            {"256 levels", nested256, ""},
            {"257 levels", nested257, "nested deeper than 256 levels"},
            {"256 attributes", attributes(256), ""},
            {"257 attributes", attributes(257), "element with more than 256 attributes"},
            {"equals signs in values, text, comments, sections and instructions",
                    "<?p a=b?><d a=\"=\" b='=='>=<!-- a=b c=d -->"
                    "<![CDATA[<e a=b c=d>]]><?q a=b?>" +
                            QByteArray("<e a=\"=\"/>").repeated(300) + "</d>",
                    ""},
            {"256 namespace declarations",
                    "<d>" + QByteArray("<e xmlns=\"u\"/>").repeated(256) + "</d>", ""},
            {"257 namespace declarations",
                    "<d xmlns:a=\"u\">" + QByteArray("<e xmlns:b = \"u\"/>").repeated(256) +
                            "</d>",
                    "with more than 256 namespace declarations"},
            {"empty internal subset", "<!DOCTYPE d []><d/>", "internal subset"},
            {"internal subset after an identifier",
                    "<!DOCTYPE d SYSTEM \"d.dtd\" [<!ENTITY e \"x\">]><d>&e;</d>",
                    "internal subset"},
            {"UTF-7", "<?xml version=\"1.0\" encoding=\"UTF-7\"?><d>+ACY-amp;</d>",
                    "encoding \"UTF-7\" is not read: only UTF-8, UTF-16 and ISO-8859-1"},
            {"windows-1252", "<?xml version=\"1.0\" encoding='windows-1252'?><d/>",
                    "encoding \"windows-1252\" is not read"},
            {"EBCDIC", "<?xml version=\"1.0\" encoding=\"IBM037\"?><d/>",
                    "encoding \"IBM037\" is not read"},
            {"UTF-32", QByteArray("\xFF\xFE\x00\x00<\x00\x00\x00", 8), "UTF-32 is not read"},
            {"UTF-16 declared in bytes",
                    "<?xml version=\"1.0\" encoding=\"UTF-16\"?><d/>",
                    "which its first bytes do not have"},
            {"ISO-8859-1 after a UTF-8 byte order mark",
                    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><d/>",
                    "which its first bytes do not have"},
            {"prolog past its size",
                    "<!-- " + QByteArray(2 * 1024 * 1024, 'c') + " --><d/>",
                    "prolog (the part before the root element) longer than 1048576 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty reason marks a document that passes. The search for the reason below then holds
        // for any message, so both sorts share the same lines.
        const bool passes = qstrlen(c.reason) == 0;
        OutsideXml::Refusal refusal;
        EXPECT_EQ(passes, OutsideXml::check(c.document, &refusal));
        EXPECT_TRUE(refusal.message.contains(QLatin1String(c.reason)))
                << refusal.message.toStdString();
        // The device gives the same answer and is left where it was.
        QByteArray padded = "  " + c.document;
        QBuffer buffer(&padded);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        ASSERT_TRUE(buffer.seek(2));
        OutsideXml::Refusal deviceRefusal;
        EXPECT_EQ(passes, OutsideXml::check(&buffer, &deviceRefusal));
        EXPECT_EQ(refusal.message, deviceRefusal.message);
        // The reader that follows starts at the same place, so the check has to put the position
        // back.
        EXPECT_EQ(2, buffer.pos());
        QString text;
        EXPECT_EQ(passes, OutsideXml::decode(c.document, &text, &refusal));
        // A refused document must leave no text behind that a caller could go on to parse.
        EXPECT_EQ(passes, !text.isEmpty());
    }
}

TEST(OutsideXmlTest, DecodesWithTheDocumentsOwnEncoding) {
    struct Case {
        const char* name;
        QByteArray document;
    };
    // Neither of the two special characters is ASCII: in UTF-8 one takes two bytes and the other
    // three, so a wrong decoding changes the text.
    const QString expected = QStringLiteral("caf\u00e9 \u266b");
    QTextCodec* pLe = QTextCodec::codecForName("UTF-16LE");
    QTextCodec* pBe = QTextCodec::codecForName("UTF-16BE");
    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?><d>") + expected +
            QStringLiteral("</d>");
    // With a byte order mark the declaration says just UTF-16 and the mark gives the order.
    // Without one the declaration names the order, but it is itself written in two-byte units and
    // can be read only once the first bytes have told the layout.
    const Case cases[] = {
            {"UTF-8", xml.arg("UTF-8").toUtf8()},
            {"UTF-16LE with a byte order mark",
                    QByteArray("\xFF\xFE") + pLe->fromUnicode(xml.arg("UTF-16"))},
            {"UTF-16BE with a byte order mark",
                    QByteArray("\xFE\xFF") + pBe->fromUnicode(xml.arg("UTF-16"))},
            {"UTF-16LE without one", pLe->fromUnicode(xml.arg("UTF-16LE"))},
            {"UTF-16BE without one", pBe->fromUnicode(xml.arg("UTF-16BE"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString text;
        OutsideXml::Refusal refusal;
        ASSERT_TRUE(OutsideXml::decode(c.document, &text, &refusal))
                << refusal.message.toStdString();
        QDomDocument document;
        // Parsed from characters and not from bytes, so the tree shows what decode() made of the
        // encoding.
        ASSERT_TRUE(document.setContent(text));
        EXPECT_EQ(expected, document.documentElement().text());
        // The streaming parser reads the same characters from the bytes.
        EXPECT_TRUE(OutsideXml::check(c.document, &refusal));
    }
    // ISO-8859-1 reads each byte as one character.
    QString text;
    OutsideXml::Refusal refusal;
    // The byte E9 is the accented letter in ISO-8859-1. Followed by an angle bracket it is no
    // valid UTF-8, so the declaration has to be followed here.
    ASSERT_TRUE(OutsideXml::decode(
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><d>caf\xE9</d>", &text, &refusal));
    QDomDocument document;
    ASSERT_TRUE(document.setContent(text));
    EXPECT_EQ(QStringLiteral("caf\u00e9"), document.documentElement().text());
}

TEST(OutsideXmlTest, RefusalsSayWhereAndTreeReadersRefuseBrokenXml) {
    // The 300 elements are never closed. The check must stop at the depth limit and so does not
    // get as far as that error.
    QByteArray nested = "<d>\n" + QByteArray("<n>").repeated(300) + "</d>";
    OutsideXml::Refusal refusal;
    EXPECT_FALSE(OutsideXml::check(nested, &refusal));
    EXPECT_EQ(2, refusal.line);
    // Just past the 256th start tag, the root's included.
    EXPECT_EQ(255 * 3 + 3, refusal.column);
    // The root on the first line is level 1, so 255 of the n tags reach level 256. The next one
    // passes it and ends at character 768 of the second line.
    EXPECT_EQ(QStringLiteral("XML elements nested deeper than 256 levels at line 2, column 768"),
            refusal.text());

    const QByteArray subset = "<?xml version=\"1.0\"?>\n<!DOCTYPE d\n [ ]><d/>";
    // The position is that of the opening bracket, behind one space on the third line, and not
    // that of the document type on the second.
    EXPECT_FALSE(OutsideXml::check(subset, &refusal));
    EXPECT_EQ(3, refusal.line);
    EXPECT_EQ(2, refusal.column);

    // The streaming readers stop at the error themselves; a tree is not
    // built from what the check could not read to the end.
    const QByteArray broken = "<a:d><open></a:d>";
    // The element named open is never closed. The check alone lets this pass, the decoder below
    // does not, so a caller that builds a tree has to go through decode().
    EXPECT_TRUE(OutsideXml::check(broken, &refusal));
    QString text;
    EXPECT_FALSE(OutsideXml::decode(broken, &text, &refusal));
    EXPECT_TRUE(refusal.message.startsWith(QStringLiteral("XML not well formed:")));
    EXPECT_EQ(1, refusal.line);
    // Nothing is handed out, although the first tags could be read.
    EXPECT_TRUE(text.isEmpty());
    // Prefixes are parts of names, as the tree reader reads them.
    EXPECT_TRUE(OutsideXml::decode("<a:d><b:e/></a:d>", &text, &refusal));
}

// What the program ships and the test files of the other programs' formats
// pass.
TEST(OutsideXmlTest, TheProjectsOwnFilesPass) {
    QStringList paths;
    // Shipped skins and controller presets are searched for on disk, so new ones are covered
    // without a change here.
    for (const char* folder : {"res/skins", "res/controllers"}) {
        QDirIterator it(QDir::current().filePath(QLatin1String(folder)),
                {QStringLiteral("*.xml"), QStringLiteral("*.svg")}, QDir::Files,
                QDirIterator::Subdirectories);
        while (it.hasNext()) {
            paths.append(it.next());
        }
    }
    // A missing folder yields no files and no error, so this catches a wrong working directory
    // before the loop passes on an almost empty list.
    ASSERT_GT(paths.size(), 10);
    paths.append(QStringLiteral(":/schema.xml"));
    // Read by the streaming readers.
    QStringList streamed;
    // Named one by one, so a file that goes missing fails at open() below.
    for (const char* path : {"itunes_xml/library.xml", "itunes_xml/ids-out-of-order.xml",
                 "itunes_xml/late-folder.xml", "traktor_nml/collection.nml",
                 "traktor_nml/nameless-playlist.nml", "rhythmbox_xml/library.xml",
                 "musicbrainz_reply/seed-releases", "musicbrainz_reply/seed-latin1",
                 "musicbrainz_reply/seed-two-recordings"}) {
        streamed.append(QDir::current().filePath(QStringLiteral("fuzz/corpus/") + path));
    }
    for (const QString& path : paths + streamed) {
        SCOPED_TRACE(path.toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        OutsideXml::Refusal refusal;
        EXPECT_TRUE(OutsideXml::check(bytes, &refusal)) << refusal.text().toStdString();
        QString text;
        // The streamed formats get the check alone, since their readers work on the bytes and do
        // not use the decoded text.
        if (!streamed.contains(path)) {
            EXPECT_TRUE(OutsideXml::decode(bytes, &text, &refusal))
                    << refusal.text().toStdString();
        }
    }
}

// Each reader of outside XML, given the hostile documents: every one is
// refused without the memory the expansion would take, and the program
// goes on.
class OutsideXmlReaderTest : public PlayerManagerFixture, private PlainImageLoaders {
  protected:
    // Replaces a file of the same name and closes it before the path is returned. The readers
    // below count on that, as they write each document over the last one.
    QString write(const QString& name, const QByteArray& content) {
        const QString path = m_dir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path;
    }

    // One directory for the whole test, so files of different readers share it and keep apart by
    // name.
    QTemporaryDir m_dir;
};

// Runs ten hostile documents through each of fourteen readers. A reader is wrapped in a function
// that takes the document and tells whether it was accepted, so that files, bytes in memory and
// network replies can be treated alike.
TEST_F(OutsideXmlReaderTest, EveryReaderRefusesHostileXml) {
    FileLibrary library;
    struct Reader {
        const char* name;
        QByteArray root;
        // Whether the reader accepted the document.
        std::function<bool(const QByteArray&)> read;
        // A plain document that the reader accepts.
        QByteArray accepted;
        // What the refusal's message or log line holds besides the reason.
        QString names;
    };
    // Hands back a bool because the parent, and with it the widget tree, is gone on return. A
    // pointer would dangle.
    const auto parseSkin = [this](const QString& folder) {
        QWidget parent;
        LegacySkinParser parser(
                config(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        const bool built = parser.parseSkin(m_dir.filePath(folder), &parent) != nullptr;
        return built;
    };
    const Reader readers[] = {
            {"controller preset", "controller",
                    [this](const QByteArray& document) {
                        return PresetInfo(write("p.midi.xml", document)).isValid();
                    },
                    "<controller><info><name>P</name></info></controller>",
                    m_dir.filePath("p.midi.xml")},
            {"broadcast profile", "BroadcastProfile",
                    [this](const QByteArray& document) {
                        const BroadcastProfilePtr pProfile =
                                BroadcastProfile::loadFromFile(write("b.bcp.xml", document));
                        // Judged by the host, which has to come from the document, and not by the
                        // pointer alone.
                        return pProfile && !pProfile->getHost().isEmpty();
                    },
                    "<!DOCTYPE broadcastprofile>\n<BroadcastProfile><Host>stream.example.org"
                    "</Host></BroadcastProfile>",
                    m_dir.filePath("b.bcp.xml")},
            {"skin", "skin",
                    [this, parseSkin](const QByteArray& document) {
                        write("skin/skin.xml", document);
                        return parseSkin("skin");
                    },
                    "<skin><WidgetGroup><ObjectName>g</ObjectName></WidgetGroup></skin>",
                    m_dir.filePath("skin/skin.xml")},
            {"skin template", "Template",
                    [this](const QByteArray& document) {
                        // The skin around it is plain and just the template is hostile. A skin may
                        // be built without the refused template, so the label inside it tells
                        // whether it was accepted.
                        write("templated/skin.xml",
                                "<skin><WidgetGroup><Children><Template src=\"skin:t.xml\"/>"
                                "</Children></WidgetGroup></skin>");
                        write("templated/t.xml", document);
                        QWidget parent;
                        LegacySkinParser parser(config(), nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr);
                        QWidget* pSkin = parser.parseSkin(m_dir.filePath("templated"), &parent);
                        return pSkin && pSkin->findChild<QWidget*>(QStringLiteral("l"));
                    },
                    "<Template><Label><ObjectName>l</ObjectName></Label></Template>",
                    m_dir.filePath("templated/t.xml")},
            {"skin SVG", "svg",
                    [this](const QByteArray& document) {
                        // Makes the temporary directory the skin folder, so the picture lies
                        // inside it and cannot be refused for its place.
                        SkinFiles::setFolders(m_dir.path(), QString());
                        // The raw pointer belongs to the caller, so it goes straight into a
                        // unique_ptr.
                        const std::unique_ptr<QImage> pImage(WImageStore::getImageNoCache(
                                PixmapSource(write("i.svg", document)), 1.0));
                        return pImage != nullptr;
                    },
                    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\">"
                    "<rect width=\"4\" height=\"4\" fill=\"red\"/></svg>",
                    m_dir.filePath("i.svg")},
            {"skin picture with a bitmap's name", "svg",
                    [this](const QByteArray& document) {
                        SkinFiles::setFolders(m_dir.path(), QString());
                        // SVG content under a bitmap's name: the checks for SVG have to apply by
                        // content, or the suffix would be a way past them.
                        const std::unique_ptr<QImage> pImage(WImageStore::getImageNoCache(
                                PixmapSource(write("p.png", document)), 1.0));
                        return pImage && !pImage->isNull();
                    },
                    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\">"
                    "<rect width=\"4\" height=\"4\" fill=\"red\"/></svg>",
                    "Refusing an SVG picture"},
            {"SVG picture", "svg",
                    [](const QByteArray& document) {
                        // Works on bytes without a file, so there is no path that the log line
                        // could hold.
                        return !readBoundedImage(document).isNull();
                    },
                    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\">"
                    "<rect width=\"4\" height=\"4\" fill=\"red\"/></svg>",
                    "Refusing an SVG picture"},
            {"iTunes", "plist",
                    [this, &library](const QByteArray& document) {
                        ITunesImporter importer(
                                library.database(), write("i.xml", document), nullptr, nullptr);
                        // The caller owns the returned tree. A null pointer is how a refused
                        // library shows.
                        std::unique_ptr<TreeItem> pRoot(importer.importLibrary());
                        return pRoot != nullptr;
                    },
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                    "<plist version=\"1.0\"><dict><key>Tracks</key><dict></dict>"
                    "<key>Playlists</key><array></array></dict></plist>",
                    m_dir.filePath("i.xml")},
            {"Traktor", "NML",
                    [this, &library](const QByteArray& document) {
                        TraktorImporter importer(
                                library.database(), write("t.nml", document), nullptr, nullptr);
                        std::unique_ptr<TreeItem> pRoot(importer.importLibrary());
                        return pRoot != nullptr;
                    },
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NML VERSION=\"19\">"
                    "<COLLECTION ENTRIES=\"0\"></COLLECTION></NML>",
                    m_dir.filePath("t.nml")},
            {"Rhythmbox", "rhythmdb",
                    [this, &library](const QByteArray& document) {
                        // The playlist file named here does not exist. The plain library is still
                        // accepted, so the library document alone decides the result.
                        RhythmboxImporter importer(library.database(),
                                write("r.xml", document),
                                m_dir.filePath("none.xml"),
                                nullptr,
                                nullptr);
                        std::unique_ptr<TreeItem> pRoot(importer.importLibrary());
                        return pRoot != nullptr;
                    },
                    "<?xml version=\"1.0\"?><rhythmdb version=\"2.0\"></rhythmdb>",
                    m_dir.filePath("r.xml")},
            {"Rhythmbox playlists", "rhythmdb-playlists",
                    [this, &library](const QByteArray& document) {
                        // The reverse of the reader above: the library is plain and the playlists
                        // carry the document. Refusing them fails the whole import.
                        RhythmboxImporter importer(library.database(),
                                write("r.xml", "<rhythmdb version=\"2.0\"></rhythmdb>"),
                                write("playlists.xml", document),
                                nullptr,
                                nullptr);
                        std::unique_ptr<TreeItem> pRoot(importer.importLibrary());
                        return pRoot != nullptr;
                    },
                    "<?xml version=\"1.0\"?><rhythmdb-playlists></rhythmdb-playlists>",
                    m_dir.filePath("playlists.xml")},
            {"MusicBrainz reply", "metadata",
                    [](const QByteArray& document) {
                        bool refused = false;
                        // The flag tells a refused reply from one that merely holds no recordings,
                        // so the returned value is not looked at.
                        MusicBrainzClient::parseReply(document, &refused);
                        return !refused;
                    },
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><metadata><recording>"
                    "<title>Song</title></recording></metadata>",
                    "MusicBrainzClient GET reply refused"},
            {"sampler bank", "samplerbank",
                    [this](const QByteArray& document) {
                        SamplerBank bank(m_pPlayerManager.get());
                        return bank.loadSamplerBankFromPath(write("bank.xml", document));
                    },
                    "<!DOCTYPE SamplerBank><samplerbank><sampler group=\"[Sampler1]\"/>"
                    "</samplerbank>",
                    QString()},
            {"sound configuration", "SoundManagerConfig",
                    [this](const QByteArray& document) {
                        SoundManagerConfig soundConfig;
                        // Has to come before reading, as it sets the file that readFromDisk()
                        // opens.
                        soundConfig.setConfigFile(QFileInfo(write("soundconfig.xml", document)));
                        return soundConfig.readFromDisk();
                    },
                    "<SoundManagerConfig api=\"None\" samplerate=\"48000\"/>",
                    QString()},
    };
    for (const Reader& reader : readers) {
        SCOPED_TRACE(reader.name);
        // Shows that the reader works at all, without which the refusals below would prove
        // nothing. It also runs before the measurement, so what a reader sets up on its first use
        // is not counted.
        EXPECT_TRUE(reader.read(reader.accepted));
        for (const Hostile& hostile : kHostile) {
            SCOPED_TRACE(hostile.name);
            // Made with the root that the reader expects, so a wrong root name cannot be the cause
            // of the refusal. It is built before the first reading, which keeps its own size out
            // of the growth.
            const QByteArray document = hostile.make(reader.root);
            releaseFreedMemory();
            const qint64 before = residentBytes();
            const qint64 peakBefore = peakResidentBytes();
            QElapsedTimer timer;
            timer.start();
            MessageCapture capture;
            EXPECT_FALSE(reader.read(document));
            // A hang guard only.
            EXPECT_LT(timer.elapsed(), 60000);
            // 48 MiB are about 50 million bytes, while the documents that expand stand for 160
            // million characters and more. This line catches memory that is kept, the next one
            // also memory that was used for a while and freed.
            EXPECT_LT(residentBytes() - before, qint64{48} << 20);
            EXPECT_LT(peakResidentBytes() - peakBefore, qint64{48} << 20);
            // The user is told which file and which limit.
            const QStringList messages = capture.messages().filter(QLatin1String(hostile.reason));
            EXPECT_FALSE(messages.isEmpty()) << capture.messages().join('\n').toStdString();
            if (!reader.names.isEmpty() && !messages.isEmpty()) {
                // Searches the lines that already hold the reason, so the file and the limit have
                // to stand in the same message. It is skipped when there is no such line, which
                // was reported just above.
                EXPECT_TRUE(messages.filter(reader.names).size() > 0)
                        << messages.join('\n').toStdString();
            }
        }
    }
}

// Templates that each nest a little add up past the depth that one file
// may have: the parser's own recursion stops there.
TEST_F(OutsideXmlReaderTest, SkinElementsNestedThroughTemplatesAreBounded) {
    // Writes a chain in which each template holds ten nested groups and names the next, and the
    // last holds a label. The level counts below are 11 for each template, for itself and its
    // groups, plus the outer group and the label: 20 x 11 + 2 = 222 and 30 x 11 + 2 = 332. One
    // file alone stays far below 256, so the check of single files passes them all.
    const auto makeSkin = [this](const QString& folder, int templates) {
        write(folder + "/skin.xml",
                "<skin><WidgetGroup><Children><Template src=\"skin:t0.xml\"/>"
                "</Children></WidgetGroup></skin>");
        for (int i = 0; i < templates; ++i) {
            const QByteArray next = i + 1 < templates
                    ? "<Template src=\"skin:t" + QByteArray::number(i + 1) + ".xml\"/>"
                    : "<Label><ObjectName>innermost</ObjectName></Label>";
            write(folder + QStringLiteral("/t%1.xml").arg(i),
                    "<Template>" + QByteArray("<WidgetGroup><Children>").repeated(10) + next +
                            QByteArray("</Children></WidgetGroup>").repeated(10) +
                            "</Template>");
        }
    };
    // 20 templates: 222 levels.
    makeSkin("fits", 20);
    // 30 templates: 332 levels, each file 22 deep.
    makeSkin("deep", 30);
    QWidget parent;
    {
        LegacySkinParser parser(
                config(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        QWidget* pSkin = parser.parseSkin(m_dir.filePath("fits"), &parent);
        ASSERT_NE(nullptr, pSkin);
        // The label sits in the last template, so finding it proves that the whole chain was
        // followed.
        EXPECT_NE(nullptr, pSkin->findChild<QWidget*>(QStringLiteral("innermost")));
        EXPECT_TRUE(parser.error().isEmpty());
    }
    // Set up after the first skin was parsed, so the count below concerns the deep one alone.
    MessageCapture capture;
    LegacySkinParser parser(
            config(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    // Too much depth fails the whole skin, and the error names skin.xml, where the chain begins,
    // and not the template in which the limit was met.
    EXPECT_EQ(nullptr, parser.parseSkin(m_dir.filePath("deep"), &parent));
    EXPECT_EQ(m_dir.filePath("deep/skin.xml") +
                    QStringLiteral(": elements nested deeper than 256 levels, templates included"),
            parser.error());
    // Reported once, although the parser has to come back out of hundreds of nested elements.
    EXPECT_EQ(1, capture.count(QStringLiteral("Skin elements nested deeper than 256 levels")));
}

// The check's position has to reach the user through both ways of reading a tree: the log line of
// openXMLFile() and the output arguments of setContent().
TEST_F(OutsideXmlReaderTest, TreeReadersTellWhereTheLimitIsMet) {
    const QString path = write("deep.midi.xml", deepNesting("controller"));
    MessageCapture capture;
    EXPECT_TRUE(XmlParse::openXMLFile(path, "controller").isNull());
    EXPECT_EQ(1,
            capture.count(QStringLiteral("Error parsing XML file %1: XML elements nested "
                                         "deeper than 256 levels at line 1, column ")
                                  .arg(path)));

    QFile file(write("refused.xml", manyReferences("d")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QDomDocument document;
    QString error;
    // Values that no position can have, so the numbers compared below must have been set by the
    // call.
    int line = -1;
    int column = -1;
    EXPECT_FALSE(XmlParse::setContent(&document, &file, &error, &line, &column));
    EXPECT_TRUE(error.contains("internal subset")) << error.toStdString();
    // The document type is on the second line, after the XML declaration. With the root named d,
    // the opening bracket is the 13th character: nine for the keyword, a space, the d, a space and
    // the bracket.
    EXPECT_EQ(2, line);
    EXPECT_EQ(13, column);
}

} // namespace
