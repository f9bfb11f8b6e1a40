#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QWidget>
#include <functional>

#include "library/itunes/itunesimporter.h"
#include "library/rhythmbox/rhythmboximporter.h"
#include "library/traktor/traktorimporter.h"
#include "library/treeitem.h"
#include "mixer/samplerbank.h"
#include "musicbrainz/musicbrainzclient.h"
#include "preferences/broadcastprofile.h"
#include "skin/legacy/legacyskinparser.h"
#include "soundio/soundmanagerconfig.h"
#include "test/unit/filelibrary.h"
#include "test/unit/messagecapture.h"
#include "test/unit/plainimageloaders.h"
#include "test/unit/playermanagerfixture.h"
#include "test/unit/residentmemory.h"
#include "util/xmlentitylimit.h"
#include "util/xmlparse.h"

namespace {

// One 4 KB entity referenced 40,000 times: 160 KB that would expand to
// 160 MB of text (and many times that as nodes).
QByteArray manyReferences(const QByteArray& root, const QByteArray& doctype = "d") {
    QByteArray document = "<?xml version=\"1.0\"?>\n<!DOCTYPE " + doctype +
            " [\n<!ENTITY e \"" + QByteArray(4096, 'x') + "\">\n]>\n<" + root + ">";
    for (int i = 0; i < 40000; ++i) {
        document += "&e;";
    }
    return document + "</" + root + ">\n";
}

// Nested declarations: each level is ten of the one below.
QByteArray nestedReferences(const QByteArray& root) {
    QByteArray document = "<!DOCTYPE d [\n<!ENTITY a0 \"xxxxxxxxxx\">\n";
    for (int level = 1; level < 8; ++level) {
        const QByteArray below = "&a" + QByteArray::number(level - 1) + ";";
        document += "<!ENTITY a" + QByteArray::number(level) + " \"" + below.repeated(10) +
                "\">\n";
    }
    return document + "]>\n<" + root + ">&a7;</" + root + ">\n";
}

QByteArray parameterEntity(const QByteArray& root) {
    return "<!DOCTYPE d [\n<!ENTITY % p \"<!ENTITY e 'xxxx'>\">\n%p;\n]>\n<" + root + ">&e;</" +
            root + ">\n";
}

TEST(XmlEntityLimitTest, RefusesWhatExpandsPastTheLimit) {
    struct Case {
        const char* name;
        QByteArray document;
        bool passes;
        const char* error;
    };
    const QByteArray justBelow = "<!DOCTYPE d [<!ENTITY e \"" + QByteArray(1024, 'y') +
            "\">]><d>" + QByteArray("&e;").repeated(63) + "</d>";
    const Case cases[] = {
            {"no document type", "<d>&amp;&lt;&#65;</d>", true, ""},
            {"document type without entities", "<!DOCTYPE skin><skin>a</skin>", true, ""},
            {"external document type",
                    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\"><plist/>",
                    true, ""},
            {"a few small entities", "<!DOCTYPE d [<!ENTITY c \"(c)\">]><d a=\"&c;\">&c;&c;</d>",
                    true, ""},
            {"just below the limit", justBelow, true, ""},
            {"many references", manyReferences("d"), false, "expand to more than 65536"},
            {"references in attributes",
                    "<!DOCTYPE d [<!ENTITY e \"" + QByteArray(4096, 'x') + "\">]><d a=\"" +
                            QByteArray("&e;").repeated(20) + "\"/>",
                    false, "expand to more than"},
            {"nested references", nestedReferences("d"), false, "expand to more than"},
            {"parameter entity", parameterEntity("d"), false, "parameter entities"},
            {"document type past the prolog size",
                    "<!DOCTYPE d [<!-- " + QByteArray(2 * 1024 * 1024, 'c') + " -->]><d/>",
                    false, "document type longer than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_EQ(c.passes, XmlEntityLimit::check(c.document, &error));
        EXPECT_TRUE(error.contains(QLatin1String(c.error))) << error.toStdString();
        // The same in UTF-16, which a byte scan alone would miss.
        QTextCodec* pCodec = QTextCodec::codecForName("UTF-16LE");
        const QByteArray wide = pCodec->fromUnicode(QString::fromUtf8(c.document));
        QString wideError;
        EXPECT_EQ(c.passes, XmlEntityLimit::check(wide, &wideError));
    }
}

TEST(XmlEntityLimitTest, ReferencesAcrossReadChunksAreCountedAndThePositionKept) {
    // References from the second megabyte on, one split by each chunk end.
    QByteArray document = "<!DOCTYPE d [<!ENTITY entity \"" + QByteArray(2048, 'z') +
            "\">]><d>" + QByteArray(1024 * 1024 - 40, ' ');
    document += QByteArray("&entity;").repeated(40) + "</d>";
    QBuffer buffer(&document);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    ASSERT_TRUE(buffer.seek(0));
    QString error;
    EXPECT_FALSE(XmlEntityLimit::check(&buffer, &error));
    EXPECT_EQ(0, buffer.pos());
}

// Each reader of outside XML, given the hostile documents: every one is
// refused quickly and without the memory the expansion would take, and the
// program goes on.
class XmlReaderEntityLimitTest : public PlayerManagerFixture, private PlainImageLoaders {
  protected:
    QString write(const QString& name, const QByteArray& content) {
        const QString path = m_dir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    QTemporaryDir m_dir;
};

TEST_F(XmlReaderEntityLimitTest, EveryReaderRefusesHostileEntities) {
    FileLibrary library;
    // Whether the reader accepted the document made from the root element.
    struct Reader {
        const char* name;
        QByteArray root;
        std::function<bool(const QByteArray&)> read;
        // A document with a small entity that the reader accepts.
        QByteArray accepted = QByteArray();
    };
    const Reader readers[] = {
            {"controller preset", "controller",
                    [this](const QByteArray& document) {
                        return !XmlParse::openXMLFile(write("p.midi.xml", document),
                                "controller")
                                        .isNull();
                    }},
            {"broadcast profile", "BroadcastProfile",
                    [this](const QByteArray& document) {
                        const BroadcastProfilePtr pProfile =
                                BroadcastProfile::loadFromFile(write("b.bcp.xml", document));
                        return pProfile && !pProfile->getHost().isEmpty();
                    }},
            {"skin", "skin",
                    [this](const QByteArray& document) {
                        write("skin/skin.xml", document);
                        QWidget parent;
                        LegacySkinParser parser(config(), nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr);
                        return parser.parseSkin(m_dir.filePath("skin"), &parent) != nullptr;
                    }},
            {"iTunes", "plist",
                    [this, &library](const QByteArray& document) {
                        ITunesImporter importer(
                                library.database(), write("i.xml", document), nullptr, nullptr);
                        std::unique_ptr<TreeItem> pRoot(importer.importLibrary());
                        return pRoot != nullptr;
                    }},
            {"Traktor", "NML",
                    [this, &library](const QByteArray& document) {
                        TraktorImporter importer(
                                library.database(), write("t.nml", document), nullptr, nullptr);
                        std::unique_ptr<TreeItem> pRoot(importer.importLibrary());
                        return pRoot != nullptr;
                    }},
            {"Rhythmbox", "rhythmdb",
                    [this, &library](const QByteArray& document) {
                        RhythmboxImporter importer(library.database(),
                                write("r.xml", document),
                                m_dir.filePath("none.xml"),
                                nullptr,
                                nullptr);
                        std::unique_ptr<TreeItem> pRoot(importer.importLibrary());
                        return pRoot != nullptr;
                    }},
            {"MusicBrainz reply", "metadata",
                    [](const QByteArray& document) {
                        return !MusicBrainzClient::parseReply(document).isEmpty();
                    }},
            {"skin template", "Template",
                    [this](const QByteArray& document) {
                        write("templated/skin.xml", "<skin><Template src=\"skin:t.xml\"/></skin>");
                        write("templated/t.xml", document);
                        QWidget parent;
                        LegacySkinParser parser(config(), nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr);
                        MessageCapture capture;
                        parser.parseSkin(m_dir.filePath("templated"), &parent);
                        return capture.count(QStringLiteral("loadTemplate - setContent failed")) == 0;
                    },
                    "<!DOCTYPE d [<!ENTITY n \"l\">]><Template><Label>"
                    "<ObjectName>&n;</ObjectName></Label></Template>"},
            {"sampler bank", "samplerbank",
                    [this](const QByteArray& document) {
                        SamplerBank bank(m_pPlayerManager.get());
                        return bank.loadSamplerBankFromPath(write("bank.xml", document));
                    },
                    "<!DOCTYPE SamplerBank [<!ENTITY g \"[Sampler1]\">]><samplerbank>"
                    "<sampler group=\"&g;\"/></samplerbank>"},
            {"sound configuration", "SoundManagerConfig",
                    [this](const QByteArray& document) {
                        SoundManagerConfig soundConfig;
                        soundConfig.setConfigFile(QFileInfo(write("soundconfig.xml", document)));
                        return soundConfig.readFromDisk();
                    },
                    "<!DOCTYPE d [<!ENTITY r \"48000\">]><SoundManagerConfig api=\"None\""
                    " samplerate=\"&r;\"/>"},
    };
    for (const Reader& reader : readers) {
        SCOPED_TRACE(reader.name);
        if (!reader.accepted.isEmpty()) {
            EXPECT_TRUE(reader.read(reader.accepted));
        }
        for (const QByteArray& document : {manyReferences(reader.root),
                     nestedReferences(reader.root), parameterEntity(reader.root)}) {
            const qint64 before = residentBytes();
            QElapsedTimer timer;
            timer.start();
            EXPECT_FALSE(reader.read(document));
            EXPECT_LT(timer.elapsed(), 20000);
            EXPECT_LT(residentBytes() - before, qint64{64} << 20);
        }
    }
}

TEST_F(XmlReaderEntityLimitTest, DomReadersStillReadSmallEntities) {
    const QString path = write("profile.bcp.xml",
            "<!DOCTYPE broadcastprofile [<!ENTITY h \"example.org\">]>\n"
            "<BroadcastProfile><Host>stream.&h;</Host><Port>8000</Port></BroadcastProfile>\n");
    const BroadcastProfilePtr pProfile = BroadcastProfile::loadFromFile(path);
    ASSERT_TRUE(pProfile);
    EXPECT_EQ("stream.example.org", pProfile->getHost());

    QFile file(write("refused.xml", manyReferences("d")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QDomDocument document;
    QString error;
    int line = -1;
    EXPECT_FALSE(XmlParse::setContent(&document, &file, &error, &line));
    EXPECT_TRUE(error.contains("XML entity references expand to more than"));
    EXPECT_EQ(0, line);
}

} // namespace
