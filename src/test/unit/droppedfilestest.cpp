/*
 * Runs DragAndDropHelper's built-in rules for turning URLs into track files against a real
 * temporary folder. SetUp clears any installed resolver and fills the folder with tracks, a text
 * file, a directory named like a track, and playlists; TearDown puts the resolver back. The tests
 * then compare the files returned, in order, with the expected names.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include "widget/draganddrophelper.h"

namespace {

// The files that dropped URLs give, by the library's own rules: a folder
// with two tracks, a text file and playlists naming them.
class DroppedFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_folder.isValid());
        // The rules themselves, not a test's resolver.
        m_previous = DragAndDropHelper::setFilesFromUrls({});
        // The files are empty: the rules accept them by name and existence, without needing audio
        // inside.
        for (const char* name : {"a.wav", "b.mp3", "c.txt"}) {
            write(QString::fromLatin1(name), QByteArray());
        }
        // A directory whose name ends like a track, to show that the extension alone is not
        // enough.
        QDir(m_folder.path()).mkdir(QStringLiteral("d.flac"));
        // Relative entries, one missing, one not audio.
        const QByteArray m3u = "#EXTM3U\n#EXTINF:1,B\nb.mp3\nmissing.ogg\nc.txt\n" +
                path("a.wav").toUtf8() + "\n";
        // Of the four entries only b.mp3 and the absolute path of a.wav survive, in that order.
        write(QStringLiteral("list.m3u"), m3u);
        // Where the file system ignores case this is the same file as list.m3u; the equal contents
        // keep both cases valid there too.
        write(QStringLiteral("LIST.M3U"), m3u);
        write(QStringLiteral("other.m3u8"), "a.wav\n");
        write(QStringLiteral("list.PLS"),
                "[playlist]\nNumberOfEntries=2\nFile1=missing.ogg\nFile2=b.mp3\n");
    }
    void TearDown() override {
        DragAndDropHelper::setFilesFromUrls(std::move(m_previous));
    }

    QString path(const QString& name) const {
        return QDir(m_folder.path()).filePath(name);
    }
    QUrl url(const char* name) const {
        return QUrl::fromLocalFile(path(QString::fromLatin1(name)));
    }
    // A failed ASSERT leaves only this function, so SetUp would carry on after it, with the
    // failure recorded.
    void write(const QString& name, const QByteArray& bytes) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir m_folder;
    DragAndDropHelper::FilesFromUrls m_previous;
};

TEST_F(DroppedFilesTest, UrlsGiveTheExistingSupportedFilesInOrder) {
    struct Case {
        const char* what;
        QList<QUrl> urls;
        bool firstOnly;
        bool acceptPlaylists;
        QStringList names;
    };
    // With firstOnly the search goes on until a URL yields something: c.txt has the wrong type and
    // missing.ogg does not exist, so a.wav is taken. A playlist that yields files counts as one
    // hit with all its tracks, so the a.wav URL after list.m3u adds no third file.
    const QList<Case> cases = {
            {"two tracks", {url("b.mp3"), url("a.wav")}, false, false, {"b.mp3", "a.wav"}},
            {"the first only", {url("b.mp3"), url("a.wav")}, true, false, {"b.mp3"}},
            {"the first supported", {url("c.txt"), url("missing.ogg"), url("a.wav"), url("b.mp3")},
                    true, false, {"a.wav"}},
            {"a folder with a track's name", {url("d.flac"), url("a.wav")}, false, false,
                    {"a.wav"}},
            {"duplicates stay", {url("a.wav"), url("a.wav")}, false, false, {"a.wav", "a.wav"}},
            {"a playlist", {url("list.m3u")}, false, true, {"b.mp3", "a.wav"}},
            {"a playlist in capitals", {url("LIST.M3U")}, false, true, {"b.mp3", "a.wav"}},
            {"a playlist is no track", {url("LIST.M3U"), url("b.mp3")}, false, false, {"b.mp3"}},
            {"pls and m3u8", {url("list.PLS"), url("other.m3u8")}, false, true,
                    {"b.mp3", "a.wav"}},
            {"a whole playlist counts as the first", {url("list.m3u"), url("a.wav")}, true, true,
                    {"b.mp3", "a.wav"}},
            {"an empty playlist gives nothing", {url("c.txt"), url("missing.m3u"), url("b.mp3")},
                    true, true, {"b.mp3"}},
            {"nothing", {}, false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList names;
        for (const QFileInfo& file : DragAndDropHelper::filesFromUrls(
                     c.urls, c.firstOnly, c.acceptPlaylists)) {
            // Relative playlist entries must resolve against the playlist's own folder, not the
            // working directory.
            EXPECT_EQ(QDir(m_folder.path()).absolutePath(), file.absolutePath());
            names.append(file.fileName());
        }
        EXPECT_EQ(c.names, names);
    }
}

TEST_F(DroppedFilesTest, UrlsWithoutALocalPathAreTakenByTheirText) {
    // A bare path is no file URL: its text names the file.
    const QList<QFileInfo> files = DragAndDropHelper::filesFromUrls(
            {QUrl(), QUrl(QStringLiteral("http://127.0.0.1/b.mp3")), QUrl(path("a.wav"))},
            false,
            true);
    // The empty URL has no text and the http text names no existing file, which leaves the bare
    // path.
    ASSERT_EQ(1, files.size());
    EXPECT_EQ(path("a.wav"), files.first().filePath());
}

} // namespace
