/*
 * Checks the playlist readers and writers against real files in a temporary folder, and the UTF-8
 * check and CSV splitting on bytes in memory. The file tests share one fixture: it makes a few
 * tracks, writes playlist bytes with "$DIR" replaced by the real folder, and expands the expected
 * paths in the same way before comparing. Reading is checked against tables, against a second
 * line-by-line path for M3U, and against what the file system itself answers. Writing is checked
 * by reading the files back and by comparing exact bytes. Relative entries depend on the process's
 * working folder, which one test changes and puts back.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <memory>

#include <sys/stat.h>

#include "library/parsercsv.h"
#include "library/parserm3u.h"
#include "library/parserpls.h"
#include "test/unit/heldglobalpool.h"

namespace {

// Exposes the shared text tests of the readers, and the line reader.
class TextProbe : public ParserM3u {
  public:
    using Parser::isBinary;
    using Parser::decodePlaylistText;
    using Parser::isUtf8;
    using ParserM3u::getFilepath;
};

// The entries of an M3U decoded as a whole and read line by line through
// a text stream.
QStringList readThroughStream(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives an empty list, the same answer the parsers give for a
    // missing playlist.
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // The stream below keeps a pointer to this string instead of a copy, so the string has to
    // outlive it.
    QString text = TextProbe::decodePlaylistText(file.readAll());
    QTextStream stream(&text, QIODevice::ReadOnly);
    TextProbe probe;
    QStringList entries;
    while (!stream.atEnd()) {
        // The section drops the part after the last slash: "/tmp/x/list.m3u" gives "/tmp/x", the
        // folder that relative entries are looked up in. An empty answer is skipped and does not
        // end the loop; the end of the stream does that.
        const QString entry = probe.getFilepath(&stream, path.section('/', 0, -2));
        if (!entry.isEmpty()) {
            entries << entry;
        }
    }
    return entries;
}

// A folder with a few tracks, and playlists written into it. "$DIR" in a
// playlist's bytes and in expected paths stands for the folder.
class PlaylistFileTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // Paths are compared as text, so links in the temporary folder's own path are resolved
        // once here. canonicalPath() gives an empty string for a folder that does not exist, which
        // is why the folder is checked first.
        m_path = QDir(m_dir.path()).canonicalPath();
        ASSERT_TRUE(QDir(m_path).mkpath("sub"));
        // The names cover a plain file, one in a subfolder, one that a URL must percent-encode,
        // and accents both inside a name and as its first letter. The readers drop M3U and PLS
        // entries without a file, so these must exist on disk.
        for (const QString& name : {QStringLiteral("a.mp3"),
                     QStringLiteral("sub/b.mp3"),
                     QStringLiteral("with space.mp3"),
                     QStringLiteral("café.mp3"),
                     QStringLiteral("Été.mp3")}) {
            QFile file(QDir(m_path).filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
            file.write("x");
        }
    }

    // Takes the bytes by value because the replacement edits them. Writing to a name again
    // replaces the old content, so a table can reuse one name. The file is closed, and so flushed,
    // when the function returns, before a caller parses it. EXPECT is used since ASSERT cannot
    // stand in a function that returns a value.
    QString writePlaylist(const QString& name, QByteArray bytes) {
        bytes.replace("$DIR", m_path.toUtf8());
        const QString path = QDir(m_path).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QStringList expand(const QStringList& paths) const {
        QStringList expanded;
        // The loop variable is a copy because replace() changes the string in place.
        for (QString path : paths) {
            expanded << path.replace(QLatin1String("$DIR"), m_path);
        }
        return expanded;
    }

    // Removes the folder with its content when the fixture goes, so a test starts without
    // playlists left by another.
    QTemporaryDir m_dir;
    QString m_path;
};

struct ReadCase {
    const char* what;
    QByteArray bytes;
    QStringList expected;
};

// "m3u" and "m3u8" both fall through to the M3U parser, as would an unknown suffix.
std::unique_ptr<Parser> parserFor(const QString& suffix) {
    if (suffix == "pls") {
        return std::make_unique<ParserPls>();
    }
    if (suffix == "csv") {
        return std::make_unique<ParserCsv>();
    }
    return std::make_unique<ParserM3u>();
}

// Playlists as other programs write them.
TEST_F(PlaylistFileTest, ReadsEntriesAsOtherProgramsWriteThem) {
    // M3U lookups try a relative entry below the working folder first, so these expectations hold
    // as long as that folder has no "a.mp3" or "sub/b.mp3" of its own.
    const QStringList ab{"$DIR/a.mp3", "$DIR/sub/b.mp3"};
    // Literals are split after some hex escapes, as in "\xEF\xBB\xBF" "a.mp3", because the "a"
    // would otherwise be read as one more hex digit. A lone CR ends a line in the file that has no
    // LF, but not in the CRLF file: there "sub/b.mp3\ra.mp3" is one line naming no file, which
    // leaves a.mp3 and the last sub/b.mp3. M3U drops missing files and folders, while CSV keeps
    // "missing.mp3" and puts it below the playlist's folder.
    const struct {
        const char* suffix;
        ReadCase c;
    } cases[] = {
            {"m3u", {"relative with EXTINF", "#EXTM3U\n#EXTINF:215,Artist, A - Title\na.mp3\n#EXTINF:-1,B\nsub/b.mp3\n", ab}},
            {"m3u", {"absolute", "$DIR/a.mp3\n$DIR/sub/b.mp3\n", ab}},
            {"m3u", {"file URLs", "file://$DIR/a.mp3\nfile://$DIR/with%20space.mp3\n", {"$DIR/a.mp3", "$DIR/with space.mp3"}}},
            {"m3u", {"backslashes", "sub\\b.mp3\r\n", {"$DIR/sub/b.mp3"}}},
            {"m3u", {"byte-order mark", "\xEF\xBB\xBF" "a.mp3\nsub/b.mp3\n", ab}},
            {"m3u", {"CRLF", "#EXTM3U\r\na.mp3\r\nsub/b.mp3\r\n", ab}},
            {"m3u", {"CR", "#EXTM3U\ra.mp3\rsub/b.mp3\r", ab}},
            {"m3u", {"CR inside a CRLF line", "a.mp3\r\nsub/b.mp3\ra.mp3\r\nsub/b.mp3\r\n", ab}},
            {"m3u", {"CR before the next line", "a.mp3\r\n\rsub/b.mp3\r\n", ab}},
            {"m3u8", {"Unicode blanks", "\xC2\xA0" "a.mp3\xE2\x80\x83\n\xC2\x85sub/b.mp3\xE2\x80\xA8\n", ab}},
            {"m3u8", {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF" "a.mp3\n", {"$DIR/a.mp3"}}},
            {"m3u8", {"byte-order marks inside", "caf\xC3\xA9.mp3\n\xEF\xBB\xBF" "a.mp3\n \xEF\xBB\xBFsub/b.mp3\n", {"$DIR/café.mp3"}}},
            {"m3u", {"windows-1252 blanks", "a.mp3\xA0\n#\xE9\n\xA0sub/b.mp3\n", ab}},
            {"m3u", {"comment after blanks", " \t#a.mp3\nsub/b.mp3\n", {"$DIR/sub/b.mp3"}}},
            {"m3u", {"no final newline", "a.mp3\nsub/b.mp3", ab}},
            {"m3u", {"leading and inner blank lines", "\n\r\n  a.mp3\n\n\nsub/b.mp3\n", ab}},
            {"m3u", {"tab first", "\ta.mp3\n", {"$DIR/a.mp3"}}},
            {"m3u", {"windows-1252", "#EXTM3U\ncaf\xE9.mp3\n", {"$DIR/café.mp3"}}},
            {"m3u", {"windows-1252, accent first", "\xC9t\xE9.mp3\n", {"$DIR/Été.mp3"}}},
            {"m3u8", {"UTF-8", "#EXTM3U\ncaf\xC3\xA9.mp3\n", {"$DIR/café.mp3"}}},
            {"m3u8", {"UTF-8, accent first", "\xC3\x89t\xC3\xA9.mp3\n", {"$DIR/Été.mp3"}}},
            {"m3u", {"missing entries skipped", "missing.mp3\na.mp3\n$DIR/sub\n", {"$DIR/a.mp3"}}},
            {"m3u", {"binary start", "\x01" "a.mp3\n", {}}},
            {"m3u", {"stray continuation byte first", "\x80" "a.mp3\n", {}}},
            {"m3u", {"empty", "", {}}},
            {"pls", {"numbered from 1, blank line", "[playlist]\nNumberOfEntries=2\n\nFile1=a.mp3\nTitle1=A\nLength1=-1\n\nFile2=sub/b.mp3\nVersion=2\n", ab}},
            {"pls", {"numbered from 0", "[playlist]\nFile0=a.mp3\nFile1=sub/b.mp3\n", ab}},
            {"pls", {"CRLF, absolute and URL", "[playlist]\r\nFile1=$DIR/a.mp3\r\nFile2=file://$DIR/sub/b.mp3\r\nNumberOfEntries=2\r\n", ab}},
            {"pls", {"backslashes, no final newline", "[playlist]\nFile1=sub\\b.mp3", {"$DIR/sub/b.mp3"}}},
            {"pls", {"windows-1252", "[playlist]\nFile1=caf\xE9.mp3\n", {"$DIR/café.mp3"}}},
            {"pls", {"UTF-8 with byte-order mark", "\xEF\xBB\xBF[playlist]\nFile1=caf\xC3\xA9.mp3\n", {"$DIR/café.mp3"}}},
            {"pls", {"title naming a file", "[playlist]\nTitle1=File=a.mp3\nFile1=sub/b.mp3\n", {"$DIR/sub/b.mp3"}}},
            {"csv", {"as the track table writes it", "\"#\",\"Location\",\"Title\"\r\n\"1\",\"$DIR/a.mp3\",\"A\"\r\n\"2\",\"$DIR/sub/b.mp3\",\"B, \"\"b\"\"\"\r\n", ab}},
            {"csv", {"location last, no final line end", "\"Title\",\"Location\"\r\n\"A\",\"$DIR/a.mp3\"\r\n\"B\",\"$DIR/sub/b.mp3\"", ab}},
            {"csv", {"location first, CRLF", "Location,Title\r\n$DIR/a.mp3,A\r\n$DIR/sub/b.mp3,B\r\n", ab}},
            {"csv", {"relative and missing kept", "Location\na.mp3\nmissing.mp3\n", {"$DIR/a.mp3", "$DIR/missing.mp3"}}},
            {"csv", {"byte-order mark, CR", "\xEF\xBB\xBFLocation\r$DIR/a.mp3\r", {"$DIR/a.mp3"}}},
            {"csv", {"windows-1252", "Location\ncaf\xE9.mp3\n", {"$DIR/café.mp3"}}},
            {"csv", {"UTF-8", "Location\ncaf\xC3\xA9.mp3\n", {"$DIR/café.mp3"}}},
            {"csv", {"no location column", "Title\nA\n", {}}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(std::string(entry.suffix) + ": " + entry.c.what);
        // Rows with the same suffix overwrite the same file.
        const QString path = writePlaylist(QStringLiteral("list.") + entry.suffix, entry.c.bytes);
        const auto pParser = parserFor(entry.suffix);
        EXPECT_EQ(expand(entry.c.expected), QStringList(pParser->parse(path)));
        // The stream path has no binary check of its own, so files that parse() turns away as
        // binary are left out here. That includes the empty one, which counts as binary.
        if (QString(entry.suffix).startsWith("m3u") && !TextProbe().isBinary(path)) {
            EXPECT_EQ(expand(entry.c.expected), readThroughStream(path));
        }
    }
}

// Entries resolved as the file system answers for each one: the path
// itself (below the working folder when relative), else below the
// playlist's folder. Each entry comes three times, so that its folders are
// asked about more than once.
TEST_F(PlaylistFileTest, EntriesResolveAsTheFileSystemAnswers) {
    const QDir dir(m_path);
    // A folder with a track's name: it exists but is no regular file, so an existence check alone
    // would wrongly accept it.
    ASSERT_TRUE(dir.mkdir("folder.mp3"));
    // The copy's name differs from "case.mp3" and "CASE.MP3" in case alone. Whether those two
    // match is left to the file system, as the expected list is asked from it below.
    ASSERT_TRUE(QFile(dir.filePath("a.mp3")).copy(dir.filePath("Case.mp3")));
    ASSERT_TRUE(QFile::link(dir.filePath("a.mp3"), dir.filePath("link.mp3")));
    // QFileInfo follows links, so isFile() is true for link.mp3 and false for this one, whose
    // target does not exist. It is false for dirlink.mp3 as well, which leads to a folder.
    ASSERT_TRUE(QFile::link(dir.filePath("none.mp3"), dir.filePath("broken.mp3")));
    ASSERT_TRUE(QFile::link(dir.filePath("sub"), dir.filePath("dirlink.mp3")));
    ASSERT_TRUE(QFile::link(dir.filePath("sub"), dir.filePath("linked")));
    // A named pipe exists and is not a folder, yet it is no regular file either, so it must not be
    // listed.
    ASSERT_EQ(0, mkfifo(QFile::encodeName(dir.filePath("pipe.mp3")).constData(), 0600));
    // The working folder holds files of its own.
    QTemporaryDir working;
    // "sub/b.mp3" exists both here and beside the playlist, which shows which folder wins;
    // "here.mp3" exists here alone.
    ASSERT_TRUE(QDir(working.path()).mkpath("sub"));
    for (const char* name : {"sub/b.mp3", "here.mp3"}) {
        ASSERT_TRUE(QFile(QDir(working.path()).filePath(name)).open(QIODevice::WriteOnly));
    }
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(working.path()));
    // The destructor also runs when an ASSERT leaves the test early, so later tests get their
    // working folder back. Being declared after the temporary folder, it is destroyed first, and
    // the process has left that folder before it is removed.
    struct Restore {
        QString path;
        ~Restore() {
            QDir::setCurrent(path);
        }
    } restore{previous};

    // The ".." entries keep their form, because joining paths does not clean them: "sub/../a.mp3"
    // passes through a real folder, "nosuch/../a.mp3" through a missing one. The last entry has an
    // encoded zero byte after the name of an existing file.
    const QStringList entries = expand({"Case.mp3", "case.mp3", "CASE.MP3", "link.mp3",
            "broken.mp3", "dirlink.mp3", "folder.mp3", "pipe.mp3", "linked/b.mp3",
            "sub/../a.mp3", "nosuch/../a.mp3", "sub/", "sub/.", "sub/..", "here.mp3",
            "sub/b.mp3", "sub/none.mp3", "$DIR/link.mp3", "$DIR/folder.mp3",
            "$DIR/linked/b.mp3", "$DIR/sub/../sub/b.mp3", "file://$DIR/a.mp3%00.txt"});
    QByteArray bytes;
    // The whole list is repeated, not each entry in turn, so a folder comes up again after others
    // have been asked about.
    for (int i = 0; i < 3; ++i) {
        bytes += entries.join('\n').toUtf8() + '\n';
    }
    const QString path = writePlaylist("list.m3u8", bytes);
    ParserM3u parser;
    QStringList asked;
    // Builds the expected list in the playlist's order with its repeats, since the comparison
    // below covers both.
    for (int i = 0; i < 3; ++i) {
        for (const QString& entry : entries) {
            const QString local = parser.playlistEntrytoLocalFile(entry);
            // filePath() returns an absolute path unchanged, so for such entries the second
            // question is the same as the first.
            const QString inBase = dir.filePath(local);
            // A relative path is tested against the working folder and kept as it stands:
            // "here.mp3" is expected as "here.mp3", not as an absolute path.
            if (QFileInfo(local).isFile()) {
                asked << local;
            } else if (QFileInfo(inBase).isFile()) {
                asked << inBase;
            }
        }
    }
    const QStringList found = parser.parse(path);
    EXPECT_EQ(asked, found);
    // The list above was computed, so these fixed answers make sure that the interesting entries
    // really were found, and were not missing from both lists alike.
    for (const QString& location : expand({"$DIR/Case.mp3", "$DIR/link.mp3", "$DIR/linked/b.mp3",
                 "$DIR/sub/../a.mp3", "here.mp3", "sub/b.mp3", "$DIR/sub/../sub/b.mp3"})) {
        EXPECT_TRUE(found.contains(location)) << location.toStdString();
    }
    // "$DIR/sub/b.mp3" is absent although the file exists: the entry "sub/b.mp3" was met first in
    // the working folder, and the absolute entry that reaches the file is spelled
    // "$DIR/sub/../sub/b.mp3".
    for (const QString& location : expand({"$DIR/broken.mp3", "$DIR/dirlink.mp3",
                 "$DIR/folder.mp3", "$DIR/pipe.mp3", "$DIR/sub/b.mp3", "$DIR/sub/none.mp3"})) {
        EXPECT_FALSE(found.contains(location)) << location.toStdString();
    }
}

// What one parse learnt of the folders does not outlive it.
TEST_F(PlaylistFileTest, ParseAgainSeesChangedFiles) {
    // Both names come twice relative and once absolute, so a folder's content is needed more than
    // once within one parse. At first sub/new.mp3 is missing, and three of the six lines give a
    // path.
    const QString path = writePlaylist("list.m3u",
            "sub/b.mp3\nsub/b.mp3\nsub/new.mp3\nsub/new.mp3\n$DIR/sub/b.mp3\n$DIR/sub/new.mp3\n");
    // One parser serves both parses; with a new one, anything it remembered would go unnoticed.
    ParserM3u parser;
    EXPECT_EQ(expand({"$DIR/sub/b.mp3", "$DIR/sub/b.mp3", "$DIR/sub/b.mp3"}),
            QStringList(parser.parse(path)));
    const QDir dir(m_path);
    // The two files swap roles, so a remembered listing would fail in both directions: it would
    // still name b.mp3 and would miss new.mp3.
    ASSERT_TRUE(QFile::remove(dir.filePath("sub/b.mp3")));
    ASSERT_TRUE(QFile(dir.filePath("sub/new.mp3")).open(QIODevice::WriteOnly));
    EXPECT_EQ(expand({"$DIR/sub/new.mp3", "$DIR/sub/new.mp3", "$DIR/sub/new.mp3"}),
            QStringList(parser.parse(path)));
}

// Folders named by many entries are listed up front, with idle threads of
// the global pool helping; with none idle the parse lists them alone.
TEST_F(PlaylistFileTest, ManyFoldersResolveWithTheGlobalPoolIdleOrBusy) {
    const QDir dir(m_path);
    QByteArray bytes;
    QStringList expected;
    // Gives 24 folders with 3 tracks each. A track adds three lines, two of which resolve, so with
    // the doubling below the playlist has 24 * 3 * 3 * 2 = 432 lines and 288 expected paths, and a
    // folder is named by 18 lines.
    for (int folder = 0; folder < 24; ++folder) {
        const QString name = QStringLiteral("f%1").arg(folder);
        ASSERT_TRUE(dir.mkdir(name));
        for (int track = 0; track < 3; ++track) {
            const QString file = QStringLiteral("%1/t%2.mp3").arg(name).arg(track);
            ASSERT_TRUE(QFile(dir.filePath(file)).open(QIODevice::WriteOnly));
            // Relative and absolute, each named twice; a missing file
            // beside them.
            bytes += file.toUtf8() + "\n$DIR/" + file.toUtf8() + "\n" + name.toUtf8() +
                    "/none.mp3\n";
            expected << dir.filePath(file) << dir.filePath(file);
        }
    }
    // Both are doubled together, so the expected order still follows the lines.
    bytes += bytes;
    expected += expected;
    const QString path = writePlaylist("many.m3u", bytes);
    ParserM3u parser;
    EXPECT_EQ(expected, QStringList(parser.parse(path)));

    // Every thread of the pool held until the parse is done.
    const HeldGlobalPool held;
    // The answer must be the same in content and order as with the pool free. A parse that waited
    // for a pool thread would hang here, as the threads stay held to the end of the test.
    EXPECT_EQ(expected, QStringList(parser.parse(path)));
}

// A playlist that cannot be opened is answered with an empty list, by the CSV parser too, although
// that one keeps entries whose tracks are missing.
TEST_F(PlaylistFileTest, MissingFileGivesNothing) {
    for (const char* suffix : {"m3u", "pls", "csv"}) {
        SCOPED_TRACE(suffix);
        EXPECT_TRUE(parserFor(suffix)->parse(QDir(m_path).filePath("none.") + suffix).isEmpty());
    }
}

// Relative and absolute files must read back to the same absolute paths: a relative entry is found
// through the playlist's folder. The names all fit windows-1252, without which the .m3u file could
// not be written. The second round overwrites the files of the first.
TEST_F(PlaylistFileTest, WrittenPlaylistsReadBack) {
    QList<QString> items = expand({"$DIR/a.mp3", "$DIR/sub/b.mp3", "$DIR/with space.mp3", "$DIR/café.mp3"});
    for (const bool relative : {false, true}) {
        SCOPED_TRACE(relative ? "relative" : "absolute");
        const QString m3u = QDir(m_path).filePath("out.m3u");
        ASSERT_TRUE(ParserM3u::writeM3UFile(m3u, items, relative));
        EXPECT_EQ(items, ParserM3u().parse(m3u));
        const QString m3u8 = QDir(m_path).filePath("out.m3u8");
        ASSERT_TRUE(ParserM3u::writeM3U8File(m3u8, items, relative));
        EXPECT_EQ(items, ParserM3u().parse(m3u8));
        const QString pls = QDir(m_path).filePath("out.pls");
        ASSERT_TRUE(ParserPls::writePLSFile(pls, items, relative));
        EXPECT_EQ(items, ParserPls().parse(pls));
    }
}

TEST_F(PlaylistFileTest, WrittenFilesAsOtherProgramsExpect) {
    QList<QString> items = expand({"$DIR/a.mp3", "$DIR/café.mp3"});
    const QString m3u = QDir(m_path).filePath("out.m3u");
    ASSERT_TRUE(ParserM3u::writeM3UFile(m3u, items, true));
    const QString pls = QDir(m_path).filePath("out.pls");
    ASSERT_TRUE(ParserPls::writePLSFile(pls, items, true));
    const struct {
        QString path;
        QByteArray bytes;
    } cases[] = {
            {m3u, "#EXTM3U\n#EXTINF\na.mp3\n#EXTINF\ncaf\xE9.mp3\n"},
            {pls, "[playlist]\nNumberOfEntries=2\nFile1=a.mp3\nFile2=caf\xC3\xA9.mp3\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QFile file(c.path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(c.bytes, file.readAll());
    }
}

// Windows-1252 has no code for these characters, so the writer reports failure and leaves no file,
// even though the first item alone could be written. The .m3u8 file takes the same list, with the
// two characters as three UTF-8 bytes each.
TEST_F(PlaylistFileTest, M3uRefusesPathsOutsideWindows1252) {
    QList<QString> items = expand({"$DIR/a.mp3", "$DIR/日本.mp3"});
    const QString m3u = QDir(m_path).filePath("out.m3u");
    EXPECT_FALSE(ParserM3u::writeM3UFile(m3u, items, false));
    EXPECT_FALSE(QFileInfo::exists(m3u));
    const QString m3u8 = QDir(m_path).filePath("out.m3u8");
    EXPECT_TRUE(ParserM3u::writeM3U8File(m3u8, items, false));
    QFile file(m3u8);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("\xE6\x97\xA5\xE6\x9C\xAC.mp3"));
}

// The writers do not create missing folders; they return false.
TEST_F(PlaylistFileTest, UnwritableFileFailsAndKeepsNothing) {
    QList<QString> items = expand({"$DIR/a.mp3"});
    const QString inMissingFolder = QDir(m_path).filePath("no/such/folder/out");
    EXPECT_FALSE(ParserM3u::writeM3U8File(inMissingFolder + ".m3u8", items, false));
    EXPECT_FALSE(ParserPls::writePLSFile(inMissingFolder + ".pls", items, false));
}

// Stricter than plain UTF-8 validity: the control bytes 01 and 7F are refused, while tab, CR and
// LF pass. The limits are tested from both sides: ED 9F BF is U+D7FF and passes, ED A0 80 would be
// U+D800 and fails, F4 90 80 80 would be U+110000 and fails. C0 AF and E0 80 AF are longer
// spellings of "/". In the long rows the odd byte sits at index 15, 23 or 31, the last place of an
// eight-byte group.
TEST(PlaylistTextTest, Utf8Check) {
    const struct {
        const char* bytes;
        bool utf8;
    } cases[] = {
            {"", true},
            {"plain\ttext\r\n", true},
            {"caf\xC3\xA9", true},
            {"\xE2\x82\xAC", true},              // euro sign
            {"\xF0\x9F\x8E\xB5", true},          // a four-byte sequence
            {"\xED\x9F\xBF", true},              // last before the surrogates
            {"caf\xE9", false},                  // windows-1252
            {"\xC3", false},                     // cut off
            {"\xC0\xAF", false},                 // overlong
            {"\xE0\x80\xAF", false},             // overlong
            {"\xED\xA0\x80", false},             // surrogate
            {"\xF4\x90\x80\x80", false},         // beyond U+10FFFF
            {"\x7F", false},
            {"\x01", false},
            // Long enough to be checked in blocks.
            {"0123456789abcdef\tline\r\nnext line\n0123456789abcdef", true},
            {"0123456789abcd\xC3\xA9" "0123456789abcdef", true},
            {"0123456789abcde\x7F" "0123456789abcdef", false},
            {"0123456789abcde\x01" "0123456789abcdef", false},
            {"0123456789abcdef0123456\xE9" "0123456789", false},
            {"0123456789abcdef0123456789abcde\xFF", false},
    };
    for (const auto& c : cases) {
        // The trace is in hex because many rows hold bytes that cannot be printed.
        SCOPED_TRACE(QByteArray(c.bytes).toHex().toStdString());
        EXPECT_EQ(c.utf8, TextProbe::isUtf8(c.bytes));
    }
    // A null pointer is not UTF-8, unlike the empty string in the first row.
    EXPECT_FALSE(TextProbe::isUtf8(nullptr));
}

// Expects leading line ends and tabs to be passed over before the content is judged:
// "\n\r\n\ta.mp3" is text, but line ends with nothing after them are binary, as is an empty file.
// An accented letter in either encoding is a valid start. The row with a zero byte passes its
// length, since a byte array made from a plain literal would stop at the zero.
TEST_F(PlaylistFileTest, BinaryCheck) {
    const struct {
        QByteArray bytes;
        bool binary;
    } cases[] = {
            {"#EXTM3U\n", false},
            {"\xEF\xBB\xBF#EXTM3U\n", false},
            {"\n\r\n\ta.mp3", false},
            {"\xC3\x89t\xC3\xA9.mp3", false},
            {"\xC9t\xE9.mp3", false},
            {"\x9D\x9D", true},  // neither UTF-8 nor a windows-1252 letter
            {"\x80\x81", true},
            {QByteArray("\0abc", 4), true},
            {"\x1A", true},
            {"\n\n\n", true},
            {"", true},
    };
    TextProbe probe;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        EXPECT_EQ(c.binary, probe.isBinary(writePlaylist("probe.m3u", c.bytes)));
    }
    // A file that cannot be read counts as binary, so a caller needs no separate check for it.
    EXPECT_TRUE(probe.isBinary(QDir(m_path).filePath("none.m3u")));
}

TEST(CsvTokenizeTest, SplitsRowsAndFields) {
    using Rows = QList<QStringList>;
    // A line end closes a row and does not open another, so "a,b\n" is one row, while a blank line
    // between rows is a row with one empty field. Quotes may begin inside a field: ab"c,d"e gives
    // abc,de. A zero byte makes the field Latin-1 even when the rest is valid UTF-8, so the four
    // bytes 61 00 C3 A9 become four characters and not three.
    const struct {
        const char* what;
        QByteArray text;
        Rows rows;
    } cases[] = {
            {"empty", "", {}},
            {"one field, no line end", "a", {{"a"}}},
            {"line end last", "a,b\n", {{"a", "b"}}},
            {"CRLF is one line end", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
            {"CR alone", "a\rb", {{"a"}, {"b"}}},
            {"blank line in between", "a\n\nb\n", {{"a"}, {""}, {"b"}}},
            {"empty fields", ",,\n", {{"", "", ""}}},
            {"quoted delimiter and line ends", "\"a,b\",\"c\r\nd\"\n", {{"a,b", "c\r\nd"}}},
            {"doubled quotes", "\"say \"\"hi\"\"\",x", {{"say \"hi\"", "x"}}},
            {"quoted part inside a field", "ab\"c,d\"e\n", {{"abc,de"}}},
            {"unterminated quote", "\"abc", {{"abc"}}},
            {"UTF-8 field", "caf\xC3\xA9", {{"café"}}},
            {"Latin-1 field", "caf\xE9", {{"café"}}},
            {"zero byte: Latin-1", QByteArray("a\0\xC3\xA9", 4), {{QString::fromLatin1("a\0\xC3\xA9", 4)}}},
            {"byte-order mark kept", "x,\xEF\xBB\xBFy", {{"x", QString(QChar(0xFEFF)) + "y"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.rows, ParserCsv::tokenize(c.text, ','));
    }
}

TEST(CsvTokenizeTest, WrittenLinesSplitBackIntoTheirFields) {
    // The cells hold what needs quoting: a comma, quotes, a line end, and a cell of two quote
    // characters. None begins like a formula, since such a cell gains an apostrophe and would not
    // come back equal.
    const QList<QStringList> rows{
            {"#", "Location", "Title"},
            {"1", "/music/a, b.mp3", "He said \"yes\""},
            {"2", "/music/line\r\nend.mp3", ""},
            {"3", "/music/café.mp3", "\"\""},
    };
    QString text;
    for (const QStringList& row : rows) {
        text += ParserCsv::csvLine(row);
    }
    EXPECT_TRUE(text.endsWith("\r\n"));
    EXPECT_EQ(rows, ParserCsv::tokenize(text.toUtf8(), ','));
}

// A leading "=", "+", "-", "@", tab or CR gets an apostrophe in front, unless the cell is a plain
// number: "-2+3" becomes "'-2+3", but "-3.5" and "+12" stay. A tab is marked even before harmless
// text, and "=" inside a cell does not count.
TEST(CsvTokenizeTest, CellsThatBeginLikeAFormulaAreWrittenAsText) {
    const struct {
        const char* value;
        const char* written;
    } cases[] = {
            {"=HYPERLINK(\"http://x\")", "'=HYPERLINK(\"http://x\")"},
            {"+cmd", "'+cmd"},
            {"-2+3", "'-2+3"},
            {"@SUM(A1)", "'@SUM(A1)"},
            {"\t=cmd|' /C calc'!A0", "'\t=cmd|' /C calc'!A0"},
            {"\r=1+2", "'\r=1+2"},
            {"\tplain", "'\tplain"},
            {"-3.5", "-3.5"},
            {"+12", "+12"},
            {"a=b", "a=b"},
            {"", ""},
    };
    for (const auto& c : cases) {
        // The written line is split again before comparing, so the table shows cell values without
        // the CSV quoting around them.
        EXPECT_EQ(QList<QStringList>{QStringList{QString::fromUtf8(c.written)}},
                ParserCsv::tokenize(ParserCsv::csvLine({QString::fromUtf8(c.value)}).toUtf8(), ','))
                << c.value;
    }
}

} // namespace
