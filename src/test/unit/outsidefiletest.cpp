/*
 * Feeds files that are costly, endless or out of place to the code that opens outside files, and
 * checks that it refuses them, logs why and keeps its memory bounded. The helpers build the bytes,
 * Folder puts them into a temporary directory, and the tests run tables of cases through the
 * resolver, the capped reader, the skin parser and the script, preset and playlist readers. Memory
 * is judged by the growth of the process's peak, so the first reading is taken before the call
 * under test. The tests on shipped files use relative paths and need the project's root as working
 * directory.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <QtEndian>

#include "controllers/controllerengine.h"
#include "controllers/controllerpresetfilehandler.h"
#include "controllers/presetinfo.h"
#include "library/parsercsv.h"
#include "library/parserm3u.h"
#include "skin/legacy/legacyskinparser.h"
#include "skin/legacy/skinloader.h"
#include "skin/skinfiles.h"
#include "test/unit/messagecapture.h"
#include "test/unit/plainimageloaders.h"
#include "test/unit/playermanagerfixture.h"
#include "util/outsidefile.h"

namespace {

// The peak resident memory of the process so far.
qint64 peakBytes() {
    // The peak never falls, so the difference of two readings shows just the growth past the
    // highest use so far: after an earlier peak of 500 MB, a call that brings the use to 400 MB
    // shows as 0.
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes, hence the factor.
    return static_cast<qint64>(usage.ru_maxrss) * 1024;
}

// Low enough that one decoded hugePng() breaks it: 20000 x 20000 pixels of 4 bytes are 1.6 GB. The
// expanded entitySvg() breaks it too, as its 163,840,000 characters take about 328 MB in a
// QString.
constexpr qint64 kMaxGrowth = 256LL * 1024 * 1024;

// PNG stores its numbers with the highest byte first, whatever the host does: 20000 is 0x4E20 and
// becomes 00 00 4E 20.
QByteArray bigEndian32(quint32 value) {
    QByteArray bytes(4, '\0');
    qToBigEndian(value, reinterpret_cast<uchar*>(bytes.data()));
    return bytes;
}

// The length field counts the data alone, while the checksum covers the type and the data. IEND
// thus has length 0 and a checksum over its four letters. A wrong checksum could get the picture
// refused as damaged, before its size matters.
void appendChunk(QByteArray* pPng, const QByteArray& type, const QByteArray& data) {
    pPng->append(bigEndian32(static_cast<quint32>(data.size())));
    const QByteArray typed = type + data;
    pPng->append(typed);
    pPng->append(bigEndian32(static_cast<quint32>(
            crc32(0, reinterpret_cast<const Bytef*>(typed.constData()),
                    static_cast<uInt>(typed.size())))));
}

// A PNG of a few hundred bytes that claims a 20000 x 20000 canvas.
QByteArray hugePng() {
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header = bigEndian32(20000) + bigEndian32(20000);
    // The length has to be given, since the literal holds zero bytes at which a plain append would
    // stop. With the two sizes this makes the 13 bytes that an IHDR chunk must have.
    header.append("\x08\x02\x00\x00\x00", 5);
    appendChunk(&png, "IHDR", header);
    // qCompress() puts the uncompressed length in four bytes before the zlib stream. IDAT holds
    // the bare stream, so they are cut off. The 4096 bytes are far fewer than the canvas needs,
    // which keeps the file small.
    appendChunk(&png, "IDAT", qCompress(QByteArray(4096, '\0')).mid(4));
    appendChunk(&png, "IEND", QByteArray());
    return png;
}

// A picture that really decodes, so that a refusal can only come from where the file lies and not
// from what it holds.
QByteArray smallPng() {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// An SVG whose internal entity is referenced many times.
QByteArray entitySvg() {
    // The 40,000 references take 120,000 bytes and stand for 4096 characters each, so about 124 KB
    // of file would expand to some 164 million characters.
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [\n<!ENTITY e \"" + QByteArray(4096, 'x') +
            "\">\n]>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
            "<desc>" +
            QByteArray("&e;").repeated(40000) + "</desc></svg>\n";
}

// A temporary directory that is removed with its content when the object goes. The makers take
// names relative to it, create the folders on the way and return the full path. They report
// trouble with EXPECT, so a failed setup shows up as a test failure but does not end the test.
class Folder {
  public:
    Folder() {
        EXPECT_TRUE(m_dir.isValid());
    }
    // Creates nothing, so it also serves to name a file that is meant to be missing.
    QString path(const QString& name) const {
        return m_dir.filePath(name);
    }
    // Replaces an existing file, which the skin test relies on when it writes skin.xml anew for
    // each hostile file. The file is closed on return, so the content is on disk before the path
    // is used.
    QString write(const QString& name, const QByteArray& content) const {
        const QString file = path(name);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(content);
        return file;
    }
    // A sparse file: its size costs no disk.
    QString writeSized(const QString& name, qint64 size) const {
        // The empty file must exist before it can be resized. The bytes that were never written
        // read as zeros.
        const QString file = write(name, QByteArray());
        EXPECT_TRUE(QFile(file).resize(size));
        return file;
    }
    QString fifo(const QString& name) const {
        const QString file = path(name);
        QDir().mkpath(QFileInfo(file).absolutePath());
        // mkfifo() fails when the name is taken, so a name can be used once per folder. The tests
        // give each case its own subfolder for that reason.
        EXPECT_EQ(0, mkfifo(QFile::encodeName(file).constData(), 0600));
        return file;
    }
    QString link(const QString& name, const QString& target) const {
        const QString file = path(name);
        QDir().mkpath(QFileInfo(file).absolutePath());
        // The target comes first and the new link second. Like mkfifo(), this fails when the
        // link's name already exists.
        EXPECT_TRUE(QFile::link(target, file));
        return file;
    }

  private:
    QTemporaryDir m_dir;
};

// SVGs whose <image> the renderer would load itself: a linked file, and an
// embedded PNG past the pixel cap.
QByteArray svgWithImage(const QByteArray& href) {
    // The reference goes into the quoted attribute as it is, so it must hold no quote, ampersand
    // or angle bracket. A plain path and base64 data meet that.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"10\" height=\"10\">"
           "<image width=\"10\" height=\"10\" xlink:href=\"" +
            href + "\"/></svg>\n";
}

} // namespace

// Runs names through resolve() with two allowed folders, skin and other, and a file beside them.
// Refused means that the name leads to something that may not be read, No that nothing was found.
// The caller can so tell a forbidden file from a missing one.
TEST(OutsideFileTest, NamesResolveToRegularFilesInsideTheirFoldersOnly) {
    Folder folder;
    const QString inside = folder.write("skin/images/a.png", "a");
    folder.write("other/b.png", "b");
    folder.write("outside.png", "o");
    folder.fifo("skin/fifo");
    folder.link("skin/zero", "/dev/zero");
    folder.link("skin/out.png", folder.path("outside.png"));
    // A link is judged by where it ends: this one ends inside and resolves to the picture's own
    // path, while out.png and zero end outside and are refused.
    folder.link("skin/alias.png", inside);
    QDir().mkpath(folder.path("skin/dir"));
    const QStringList folders{folder.path("skin"), folder.path("other")};
    struct Case {
        QString name;
        OutsideFile::Found found;
        QString path; // when found
    };
    // Taken after the file was written, as the canonical path of a missing file is empty. It is
    // needed because the temporary directory may itself lie behind a link.
    const QString canonical = QFileInfo(inside).canonicalFilePath();
    const Case cases[] = {
            {"images/a.png", OutsideFile::Found::Yes, canonical},
            // Found in the second folder.
            {"b.png", OutsideFile::Found::Yes,
                    QFileInfo(folder.path("other/b.png")).canonicalFilePath()},
            // ".." and absolute names that stay inside.
            {"images/../images/a.png", OutsideFile::Found::Yes, canonical},
            {inside, OutsideFile::Found::Yes, canonical},
            {"alias.png", OutsideFile::Found::Yes, canonical},
            {"../outside.png", OutsideFile::Found::Refused, {}},
            {folder.path("outside.png"), OutsideFile::Found::Refused, {}},
            {"/dev/zero", OutsideFile::Found::Refused, {}},
            {"out.png", OutsideFile::Found::Refused, {}},
            {"zero", OutsideFile::Found::Refused, {}},
            {"fifo", OutsideFile::Found::Refused, {}},
            {"dir", OutsideFile::Found::Refused, {}},
            {"unknownprefix:a.png", OutsideFile::Found::Refused, {}},
            {"missing.png", OutsideFile::Found::No, {}},
            {"", OutsideFile::Found::No, {}},
            {":/images/library/cover_default.svg", OutsideFile::Found::Yes,
                    ":/images/library/cover_default.svg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QString path;
        QString error;
        EXPECT_EQ(c.found, OutsideFile::resolve(c.name, folders, &path, &error));
        // The path counts for a found file alone, the error for a refused one alone. For a missing
        // file neither is compared.
        if (c.found == OutsideFile::Found::Yes) {
            EXPECT_EQ(c.path, path);
        }
        if (c.found == OutsideFile::Found::Refused) {
            // The message opens with the name as the caller wrote it, such as "../outside.png:",
            // and not with the path it leads to.
            EXPECT_TRUE(error.startsWith(c.name + ":")) << error.toStdString();
        }
    }
}

// Tries both sides of the limit: a file of exactly the cap is read, one byte more is refused. A
// refusal must name the file and the reason and leave the output empty.
TEST(OutsideFileTest, ReadsOnlyRegularFilesUpToTheCapOfTheirKind) {
    Folder folder;
    // Asked from the code under test, so the sizes below follow when the limit changes.
    const qint64 cap = OutsideFile::maxBytes(OutsideFile::Kind::Xml);
    struct Case {
        QString path;
        bool reads;
        QString error;
    };
    // The files are made while the table is filled, so they all exist before the first case runs.
    const Case cases[] = {
            {folder.write("ok.xml", "<a/>"), true, {}},
            {folder.write("empty.xml", ""), true, {}},
            {folder.writeSized("cap.xml", cap), true, {}},
            {folder.writeSized("big.xml", cap + 1),
                    false,
                    QStringLiteral("XML file of %1 bytes is larger than the limit of %2 bytes")
                            .arg(cap + 1)
                            .arg(cap)},
            // Opening a FIFO would wait for a writer.
            {folder.fifo("fifo.xml"), false, "is no regular file"},
            {"/dev/zero", false, "is no regular file"},
            {folder.link("zero.xml", "/dev/zero"), false, "is no regular file"},
            {folder.path("missing.xml"), false, "No such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const qint64 before = peakBytes();
        QByteArray bytes;
        QString error;
        EXPECT_EQ(c.reads, OutsideFile::read(c.path, OutsideFile::Kind::Xml, &bytes, &error));
        // Leaves room for two copies of a file at the cap plus 64 MiB. Reading on in /dev/zero,
        // which has no end, would break it.
        EXPECT_LT(peakBytes() - before, 2 * cap + kMaxGrowth / 4);
        if (c.reads) {
            // Catches a read that stops short. The empty file shows that zero bytes are a success
            // and no error.
            EXPECT_EQ(QFileInfo(c.path).size(), bytes.size());
        } else {
            EXPECT_TRUE(error.startsWith(c.path)) << error.toStdString();
            EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
            EXPECT_TRUE(bytes.isEmpty());
        }
    }
}

// Each hostile file named by each element of a skin that names a file: the
// skin still loads, a warning names the file, and no read of the hostile
// file's size happens.
class SkinFileGateTest : public PlayerManagerFixture, private PlainImageLoaders {
  protected:
    // The name in the skin and the text looked for in the log differ: "skin:../skin0-outside.png"
    // has to bring up "outside.png", and the file over the cap has to bring up the number of bytes
    // allowed.
    struct Hostile {
        const char* what;
        QString name;     // as the skin names it
        QString named;    // what the warning holds
    };

    // The hostile files of one kind in or beside the skin folder: each
    // refused before it is read. Pictures also meet the XML checks and the
    // pixel cap, templates the XML checks.
    QList<Hostile> hostileFiles(
            const QString& skin, const QString& suffix, OutsideFile::Kind kind) {
        const qint64 cap = OutsideFile::maxBytes(kind);
        // Lies beside the skin folder and begins with its name: "skin0-outside.png" next to
        // "skin0". A check that compared the paths as text, without the separator after the
        // folder, would take it for a file inside.
        const QString outside = m_folder.write(skin + "-outside" + suffix, smallPng());
        m_folder.fifo(skin + "/fifo" + suffix);
        m_folder.link(skin + "/zero" + suffix, "/dev/zero");
        m_folder.link(skin + "/out" + suffix, outside);
        m_folder.writeSized(skin + "/big" + suffix, cap + 1);
        // Written for each kind, though the list below names them just for the kinds whose content
        // is checked.
        m_folder.write(skin + "/entity.svg", entitySvg());
        m_folder.write(skin + "/huge.png", hugePng());
        m_folder.write(skin + "/linked.svg", svgWithImage("/dev/zero"));
        m_folder.write(skin + "/embedded.svg",
                svgWithImage("data:image/png;base64," + hugePng().toBase64()));
        // These seven are refused for their place, type or size, whatever the kind of file.
        QList<Hostile> files{
                {"/dev/zero", "/dev/zero", "/dev/zero"},
                {"FIFO", "skin:fifo" + suffix, "fifo" + suffix},
                {"link to /dev/zero", "skin:zero" + suffix, "zero" + suffix},
                {"link out", "skin:out" + suffix, "out" + suffix},
                {"..", "skin:../" + skin + "-outside" + suffix, "outside" + suffix},
                {"absolute outside", outside, "outside" + suffix},
                {"over the cap", "skin:big" + suffix, QString::number(cap)},
        };
        // From here on the files are regular, small and inside the folder, so the content has to
        // refuse them. That gives 7 cases for a style sheet or script, 8 for a template and 11 for
        // a picture.
        if (kind == OutsideFile::Kind::Image || kind == OutsideFile::Kind::Xml) {
            files.append({"entity SVG", "skin:entity.svg", "entity.svg"});
        }
        if (kind == OutsideFile::Kind::Image) {
            files.append({"huge PNG", "skin:huge.png", "huge.png"});
            files.append({"SVG linking a file", "skin:linked.svg", "linked.svg"});
            files.append({"SVG embedding a huge PNG", "skin:embedded.svg", "embedded.svg"});
        }
        return files;
    }

    Folder m_folder;
};

// Combines each element with the hostile files of its kind, which makes 66 skins: four picture
// elements with 11 files, the template with 8, style sheet and script with 7 each.
TEST_F(SkinFileGateTest, EveryElementRefusesHostileFilesAndTheSkinStillLoads) {
    struct Element {
        const char* what;
        const char* suffix;
        OutsideFile::Kind kind;
        QByteArray markup; // NAME stands for the file's name
    };
    const Element elements[] = {
            {"DefaultCover", ".png", OutsideFile::Kind::Image,
                    "<CoverArt><DefaultCover>NAME</DefaultCover></CoverArt>"},
            {"combo box Icon", ".png", OutsideFile::Kind::Image,
                    "<ComboBox><State><Number>0</Number><Icon>NAME</Icon><Text>t</Text></State>"
                    "</ComboBox>"},
            {"Display BackPath", ".png", OutsideFile::Kind::Image,
                    "<Display><BackPath>NAME</BackPath></Display>"},
            {"style sheet image", ".png", OutsideFile::Kind::Image,
                    "<WidgetGroup><Style>QLabel { image: url(NAME); }</Style></WidgetGroup>"},
            {"Style src", ".qss", OutsideFile::Kind::Style,
                    "<WidgetGroup><Style src=\"NAME\"/></WidgetGroup>"},
            {"Template src", ".xml", OutsideFile::Kind::Xml, "<Template src=\"NAME\"/>"},
            {"SVG script src", ".js", OutsideFile::Kind::Script,
                    "<Display><BackPath><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" "
                    "height=\"4\"><script src=\"NAME\"/></svg></BackPath></Display>"},
    };
    int skinNumber = 0;
    for (const Element& element : elements) {
        // A folder for each element, because several share the suffix .png and the FIFO and the
        // links cannot be made twice.
        const QString skin = QStringLiteral("skin%1").arg(skinNumber++);
        const QList<Hostile> files = hostileFiles(skin, element.suffix, element.kind);
        for (const Hostile& file : files) {
            SCOPED_TRACE(std::string(element.what) + " naming " + file.what);
            QByteArray markup = element.markup;
            markup.replace("NAME", file.name.toUtf8());
            // The label follows the element under test, so finding it later proves that parsing
            // went on after the refusal.
            m_folder.write(skin + "/skin.xml",
                    "<skin><WidgetGroup><Children>" + markup +
                            "<Label><ObjectName>alive</ObjectName></Label>"
                            "</Children></WidgetGroup></skin>");
            // New for each file, so a warning about an earlier one cannot pass for this one.
            MessageCapture capture;
            const qint64 before = peakBytes();
            QWidget parent;
            LegacySkinParser parser(
                    config(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
            QWidget* pSkin = parser.parseSkin(m_folder.path(skin), &parent);
            EXPECT_LT(peakBytes() - before, kMaxGrowth);
            // Ends the test on a null skin, as the next line reads through the pointer.
            ASSERT_NE(nullptr, pSkin);
            EXPECT_NE(nullptr, pSkin->findChild<QWidget*>(QStringLiteral("alive")));
            const QStringList warnings = capture.messages().filter(file.named);
            EXPECT_FALSE(warnings.isEmpty()) << capture.messages().join('\n').toStdString();
        }
    }
}

// Puts different content under the one fixed name, which ends in .png. The SVG cases thus show
// that the content is looked at and not the suffix.
TEST_F(SkinFileGateTest, ThePreviewIsReadInsideTheSkinFolderOnly) {
    const QString name = QStringLiteral("preferences_preview_screenshot.png");
    const QString outside = m_folder.write("outside.png", smallPng());
    struct Case {
        const char* what;
        std::function<void(const QString&)> make;
        bool reads;
    };
    const Folder& folder = m_folder;
    const Case cases[] = {
            {"picture", [&](const QString& p) { folder.write(p, smallPng()); }, true},
            {"link to /dev/zero", [&](const QString& p) { folder.link(p, "/dev/zero"); }, false},
            {"link out", [&](const QString& p) { folder.link(p, outside); }, false},
            {"FIFO", [&](const QString& p) { folder.fifo(p); }, false},
            {"huge PNG", [&](const QString& p) { folder.write(p, hugePng()); }, false},
            {"entity SVG", [&](const QString& p) { folder.write(p, entitySvg()); }, false},
            {"SVG linking a file",
                    [&](const QString& p) { folder.write(p, svgWithImage("/dev/zero")); },
                    false},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file name is the same for all cases, so each needs a folder of its own: a link or
        // FIFO cannot replace an existing file.
        const QString skin = QStringLiteral("skin%1").arg(i++);
        c.make(skin + "/" + name);
        MessageCapture capture;
        // Starts as No, so the Refused expected below must have been set by the call.
        OutsideFile::Found found = OutsideFile::Found::No;
        const QImage image =
                SkinFiles::readImage(name, {m_folder.path(skin)}, 1.0, &found);
        EXPECT_EQ(c.reads, !image.isNull());
        if (!c.reads) {
            EXPECT_EQ(OutsideFile::Found::Refused, found);
            EXPECT_TRUE(capture.contains(name)) << capture.messages().join('\n').toStdString();
        }
    }
    // The project skin's own preview.
    SkinLoader loader(config());
    const QPixmap preview = loader.getSkinPreview(QStringLiteral("Quorne"));
    // Read directly by Qt as the measure, by a path relative to the project's root.
    EXPECT_EQ(QImage(QStringLiteral("res/skins/Quorne/") + name).size(), preview.size());
}

// The counterpart of the refusals: the checks must let through what a real skin uses.
TEST_F(SkinFileGateTest, EveryShippedSkinFileLoads) {
    MessageCapture capture;
    QWidget parent;
    LegacySkinParser parser(
            config(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    QWidget* pSkin = parser.parseSkin(QStringLiteral("res/skins/Quorne"), &parent);
    ASSERT_NE(nullptr, pSkin);
    // A root widget alone would not show that the elements inside were built.
    EXPECT_GT(parent.findChildren<QWidget*>().size(), 100);
    // Parts of the logged texts. When the wording of one of those messages changes, it has to
    // change here too.
    for (const char* refusal : {"Skin file not read", "Skin picture not read",
                 "Style sheet picture not read", "not drawn"}) {
        EXPECT_EQ(0, capture.count(QString::fromLatin1(refusal)))
                << capture.messages().filter(QString::fromLatin1(refusal))
                           .join('\n')
                           .toStdString();
    }
}

// Holds a script engine and the folder for its files. The folder is declared first and so outlives
// the engine, as members go in reverse order.
class PresetFileGateTest : public TarvoTest {
  protected:
    PresetFileGateTest()
            : m_pEngine(std::make_unique<ControllerEngine>(nullptr)) {
    }
    ~PresetFileGateTest() override {
        // Runs before the engine is deleted, since a destructor's body comes before its members
        // go.
        m_pEngine->gracefulShutdown();
    }
    Folder m_folder;
    std::unique_ptr<ControllerEngine> m_pEngine;
};

TEST_F(PresetFileGateTest, ScriptFilesResolveInsideThePresetFoldersOnly) {
    const QString user = m_folder.path("user");
    const QString system = m_folder.path("system");
    m_folder.write("system/shared.js", "var sharedLoaded = 'yes';");
    m_folder.write("user/own.js", "var ownLoaded = 'yes';");
    // Leaves the user folder but ends in the system folder, which is allowed too, so it loads.
    m_folder.link("user/alias.js", m_folder.path("system/shared.js"));
    const QString outside = m_folder.write("outside.js", "var outsideLoaded = 'yes';");
    m_folder.fifo("user/fifo.js");
    m_folder.link("user/zero.js", "/dev/zero");
    m_folder.link("user/out.js", outside);
    const qint64 cap = OutsideFile::maxBytes(OutsideFile::Kind::Script);
    m_folder.writeSized("user/big.js", cap + 1);
    struct Case {
        QString name;
        bool loads;
        QString named;
    };
    const Case cases[] = {
            {"own.js", true, {}},
            {"shared.js", true, {}},
            {"alias.js", true, {}},
            {"fifo.js", false, "fifo.js"},
            {"zero.js", false, "zero.js"},
            {"out.js", false, "out.js"},
            {"big.js", false, QString::number(cap)},
            {"../outside.js", false, "outside.js"},
            {outside, false, "outside.js"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        MessageCapture capture;
        const qint64 before = peakBytes();
        QList<ControllerPreset::ScriptFileInfo> scripts;
        // One script per call, so the result belongs to this name.
        scripts.append({c.name, QString(), false});
        EXPECT_EQ(c.loads, m_pEngine->loadScriptFiles({user, system}, scripts));
        EXPECT_LT(peakBytes() - before, kMaxGrowth);
        if (!c.loads) {
            EXPECT_TRUE(capture.contains(c.named)) << capture.messages().join('\n').toStdString();
        }
    }
}

TEST_F(PresetFileGateTest, PresetsAndPlaylistsPastTheirCapOrNotRegularAreRefused) {
    const qint64 xmlCap = OutsideFile::maxBytes(OutsideFile::Kind::Xml);
    const qint64 playlistCap = OutsideFile::maxBytes(OutsideFile::Kind::Playlist);
    // Valid markup past the cap: only the size refuses it.
    QByteArray preset = "<controller><info><name>P</name></info>";
    // The comment is 16 bytes long, so dividing by 16 and adding one gives more than the cap
    // whatever the remainder.
    preset += QByteArray("<!-- padding -->").repeated(static_cast<int>(xmlCap / 16) + 1);
    preset += "</controller>";
    const QString bigPreset = m_folder.write("user/big.midi.xml", preset);
    const QString fifoPreset = m_folder.fifo("user/fifo.midi.xml");
    // A line is 17 bytes, so the rows alone pass the cap by the same sum.
    const QString bigCsv = m_folder.write("big.csv",
            "Location\n" +
                    QByteArray("/music/track.mp3\n").repeated(
                            static_cast<int>(playlistCap / 17) + 1));
    const QString fifoM3u = m_folder.fifo("fifo.m3u");
    for (const QString& path : {bigPreset, fifoPreset}) {
        SCOPED_TRACE(path.toStdString());
        MessageCapture capture;
        const qint64 before = peakBytes();
        EXPECT_FALSE(PresetInfo(path).isValid());
        EXPECT_LT(peakBytes() - before, kMaxGrowth);
        EXPECT_TRUE(capture.contains(path));
    }
    {
        MessageCapture capture;
        const qint64 before = peakBytes();
        EXPECT_TRUE(ParserCsv().parse(bigCsv).isEmpty());
        EXPECT_LT(peakBytes() - before, kMaxGrowth);
        // An empty list could also come from a file in which nothing was recognised. The number in
        // the log shows that the size was the reason.
        EXPECT_TRUE(capture.contains(QString::number(playlistCap)));
        EXPECT_TRUE(ParserM3u().parse(fifoM3u).isEmpty());
        EXPECT_TRUE(capture.contains("is no regular file"));
    }
}

TEST_F(PresetFileGateTest, EveryShippedPresetAndItsScriptsLoad) {
    const QDir shipped(QStringLiteral("res/controllers"));
    const QStringList presets = shipped.entryList({QStringLiteral("*.xml")}, QDir::Files);
    // With another working directory the list would be empty and the loop would check nothing.
    ASSERT_FALSE(presets.isEmpty());
    for (const QString& name : presets) {
        SCOPED_TRACE(name.toStdString());
        MessageCapture capture;
        const QString path = shipped.absoluteFilePath(name);
        EXPECT_TRUE(PresetInfo(path).isValid());
        const ControllerPresetPointer pPreset =
                ControllerPresetFileHandler::loadPreset(path, QStringList());
        ASSERT_TRUE(pPreset);
        // A new engine for each preset keeps the scripts of one away from the next. The fixture
        // shuts down its own engine only, so this one is shut down at the end of the round.
        ControllerEngine engine(nullptr);
        // The user folder is never created in this test, so the scripts have to come from the
        // shipped one.
        engine.loadScriptFiles({m_folder.path("user"), shipped.absolutePath()},
                pPreset->scriptFiles());
        EXPECT_EQ(0, capture.count("Refusing script file"));
        EXPECT_EQ(0, capture.count("Problem opening the script file"));
        engine.gracefulShutdown();
    }
}
