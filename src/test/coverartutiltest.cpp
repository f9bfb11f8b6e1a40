/*
 * Two parts of finding a cover are checked: reading the picture embedded in audio files of several
 * formats, and choosing one image file from a list of candidates by its name. For the choice, the
 * test writes scaled copies of one embedded picture under various names and compares the selected
 * location and hash with the expected file. Each selection sees only the list it is given, so
 * files may lie in the folder without taking part.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "library/coverartcache.h"
#include "sources/soundsourceproxy.h"
#include "test/librarytest.h"
#include "track/coverartutils.h"
#include "track/track.h"

namespace {

const QDir kTestDir(QDir::current().absoluteFilePath("src/test/id3-test-data"));
const QString kReferencePNGLocationTest = kTestDir.absoluteFilePath("reference_cover.png");
const QString kReferenceJPGLocationTest = kTestDir.absoluteFilePath("cover_test.jpg");

// The supported formats depend on the sound sources available, so callers skip what cannot be
// decoded here.
bool supportsExtension(const QString& extension) {
    return SoundSourceProxy::getSupportedFileExtensions().contains(extension);
}

void checkEmbeddedCover(const QString& trackLocation, const SecurityTokenPointer& pToken,
        const QImage& expectedImage) {
    const QImage actualImage =
            CoverArtUtils::extractEmbeddedCoverWithToken(QFileInfo(trackLocation), pToken);
    // The assertion leaves only this helper, so the caller goes on with its next file. It also
    // keeps a null picture from being compared.
    ASSERT_FALSE(actualImage.isNull());
    EXPECT_EQ(expectedImage, actualImage);
}

class CoverArtUtilTest : public LibraryTest, public CoverArtCache {
  protected:
    // Leaves these tables empty, so that rows written by one test are not seen by the next.
    void TearDown() override {
        QSqlQuery query(dbConnection());
        query.prepare("DELETE FROM " + QStringLiteral("directories"));
        ASSERT_TRUE(query.exec());
        query.prepare("DELETE FROM library");
        ASSERT_TRUE(query.exec());
        query.prepare("DELETE FROM track_locations");
        ASSERT_TRUE(query.exec());
    }
};

TEST_F(CoverArtUtilTest, extractEmbeddedCover) {
    const QImage pngCover = QImage(kReferencePNGLocationTest);
    const QImage jpgCover = QImage(kReferenceJPGLocationTest);
    const SecurityTokenPointer pToken;

    struct Row {
        const char* extension;
        QList<QPair<QString, QImage>> files;
    };
    // The expected picture depends on the file: the two MP3 files carry different image formats,
    // and the other files all hold the PNG picture.
    const Row rows[] = {
            {"aiff", {{"cover-test.aiff", pngCover}}},
            {"flac", {{"cover-test.flac", pngCover}}},
            {"m4a", {{"cover-test.m4a", pngCover}}},
            {"mp3", {{"cover-test-png.mp3", pngCover}, {"cover-test-jpg.mp3", jpgCover}}},
            {"ogg", {{"cover-test.ogg", pngCover}}},
            {"opus", {{"cover-test.opus", pngCover}}},
            {"wav", {{"cover-test.wav", pngCover}}},
            {"wv", {{"cover-test.wv", pngCover}}},
    };
    for (const Row& row : rows) {
        if (!supportsExtension(row.extension)) {
            continue;
        }
        for (const auto& file : row.files) {
            // Adds the file name to any failure, since all files are checked by the same lines.
            SCOPED_TRACE(qPrintable(file.first));
            checkEmbeddedCover(kTestDir.absoluteFilePath(file.first), pToken, file.second);
        }
    }
}

TEST_F(CoverArtUtilTest, searchImage) {
    // A folder of its own per run: nothing left behind by another run can
    // be in the way.
    const QTemporaryDir tempDir;
    ASSERT_TRUE(tempDir.isValid());
    const QString trackdir(tempDir.path() + "/TrackDir");
    ASSERT_FALSE(QDir().exists(trackdir));
    ASSERT_TRUE(QDir().mkpath(trackdir));

    const QString kTrackLocationTest = kTestDir.absoluteFilePath("cover-test-png.mp3");
    TrackPointer pTrack(Track::createUncached(QFileInfo(kTrackLocationTest), SecurityTokenPointer()));
    QList<QFileInfo> covers;
    // No candidates: no cover.
    CoverInfo expected1;
    // Type, cover location and hash keep their defaults, which is what a track without any
    // candidate must get.
    expected1.source = CoverInfo::GUESSED;
    expected1.trackLocation = pTrack->getLocation();
    EXPECT_EQ(expected1, CoverArtUtils::selectCoverArtForTrack(*pTrack, covers));

    // The embedded cover, imported with the metadata.
    pTrack = Track::createUncached(QFileInfo(kTrackLocationTest), SecurityTokenPointer());
    // Reads the tags of the file into the track, and with them the cover information checked
    // below.
    SoundSourceProxy(pTrack).updateTrackFromSource();
    CoverInfo result = pTrack->getCoverInfoWithLocation();
    EXPECT_EQ(result.type, CoverInfo::METADATA);
    EXPECT_EQ(result.source, CoverInfo::GUESSED);
    EXPECT_QSTRING_EQ(result.coverLocation, QString());
    // A hash other than the default shows that a picture was really found.
    EXPECT_NE(result.hash, CoverInfoRelative().hash);

    // The same extension in two forms: save() takes a C string, while the paths are put together
    // from QStrings.
    const char* format("jpg");
    const QString qFormat(format);

    // The embedded image is the template of every file written below.
    result.trackLocation = kTrackLocationTest;
    QImage img = CoverArtUtils::loadCover(result);
    EXPECT_EQ(img.isNull(), false);

    QString trackBaseName = "cover-test";
    QString trackAlbum = "album_name";

    CoverInfoRelative expected2;
    expected2.source = CoverInfo::GUESSED;
    expected2.type = CoverInfo::FILE;

    // A lone candidate is taken whatever its name.
    QString cLoc_foo = QString(trackdir + "/" + "foo." + qFormat);
    EXPECT_TRUE(img.save(cLoc_foo, format));

    expected2.coverLocation = "foo.jpg";
    // The hash comes from the file as read back, not from img: JPEG is lossy, so the decoded
    // pixels can differ from those that were saved.
    expected2.hash = CoverArtUtils::calculateHash(QImage(cLoc_foo));
    covers << QFileInfo(cLoc_foo);
    CoverInfoRelative res2 =
            CoverArtUtils::selectCoverArtForTrackByNames(trackBaseName, trackAlbum, covers);
    EXPECT_EQ(expected2, res2);
    // The file is no longer needed, and the folder has to be empty for the final rmdir().
    QFile::remove(cLoc_foo);

    QStringList extraCovers;
    // Other images in the folder: they are never chosen, only cleaned up.
    QString cLoc_big1 = QString(trackdir + "/" + "big1." + qFormat);
    EXPECT_TRUE(img.scaled(1000, 1000).save(cLoc_big1, format));
    QString cLoc_big2 = QString(trackdir + "/" + "big2." + qFormat);
    EXPECT_TRUE(img.scaled(900, 900).save(cLoc_big2, format));
    QString cLoc_big3 = QString(trackdir + "/" + "big3." + qFormat);
    EXPECT_TRUE(img.scaled(800, 800).save(cLoc_big3, format));
    extraCovers << cLoc_big1 << cLoc_big2 << cLoc_big3;

    // The preferred names, best first.
    QList<QFileInfo> prefCovers;
    // The order of the list matters, since the loop below expects its first entry to win each
    // round. Some files share a size and so hold the same picture, such as cover-test and
    // album_name at 500 by 500; for these it is the location, not the hash, that tells which one
    // was chosen.
    QString cLoc_filename = QString(trackdir + "/cover-test." + qFormat);
    EXPECT_TRUE(img.scaled(500, 500).save(cLoc_filename, format));
    prefCovers << QFileInfo(cLoc_filename);
    QString cLoc_albumName = QString(trackdir + "/album_name." + qFormat);
    EXPECT_TRUE(img.scaled(500, 500).save(cLoc_albumName, format));
    prefCovers << QFileInfo(cLoc_albumName);
    QString cLoc_cover = QString(trackdir + "/" + "cover." + qFormat);
    EXPECT_TRUE(img.scaled(400, 400).save(cLoc_cover, format));
    prefCovers << QFileInfo(cLoc_cover);
    QString cLoc_front = QString(trackdir + "/" + "front." + qFormat);
    EXPECT_TRUE(img.scaled(300, 300).save(cLoc_front, format));
    prefCovers << QFileInfo(cLoc_front);
    QString cLoc_album = QString(trackdir + "/" + "album." + qFormat);
    EXPECT_TRUE(img.scaled(100, 100).save(cLoc_album, format));
    prefCovers << QFileInfo(cLoc_album);
    QString cLoc_folder = QString(trackdir + "/" + "folder." + qFormat);
    EXPECT_TRUE(img.scaled(100, 100).save(cLoc_folder, format));
    prefCovers << QFileInfo(cLoc_folder);
    // These two names match neither the track, the album nor a known cover name. They can be
    // chosen only when a single candidate is left.
    QString cLoc_other1 = QString(trackdir + "/" + "other1." + qFormat);
    EXPECT_TRUE(img.scaled(10, 10).save(cLoc_other1, format));
    prefCovers << QFileInfo(cLoc_other1);
    QString cLoc_other2 = QString(trackdir + "/" + "other2." + qFormat);
    EXPECT_TRUE(img.scaled(10, 10).save(cLoc_other2, format));
    prefCovers << QFileInfo(cLoc_other2);

    ASSERT_EQ(8, prefCovers.size());

    // The best remaining one wins; with only other1 and other2 left nothing
    // does, and other2 alone is taken.
    while (!prefCovers.isEmpty()) {
        QFileInfo cover = prefCovers.first();

        // In this round other1 and other2 are both left and nothing ranks one above the other, so
        // the result is an empty cover. One round later other2 is the lone candidate and is
        // expected as a file again.
        if (cover.baseName() == "other1") {
            expected2.type = CoverInfo::NONE;
            expected2.coverLocation = QString();
            expected2.hash = CoverInfoRelative().hash;
        } else {
            expected2.type = CoverInfo::FILE;
            expected2.coverLocation = cover.fileName();
            expected2.hash = CoverArtUtils::calculateHash(QImage(cover.filePath()));
        }
        res2 = CoverArtUtils::selectCoverArtForTrackByNames(
                trackBaseName, trackAlbum, prefCovers);
        // Location and hash are also compared one by one, so that a failure shows which of them
        // differs.
        EXPECT_QSTRING_EQ(expected2.coverLocation, res2.coverLocation);
        EXPECT_EQ(expected2.hash, res2.hash);
        EXPECT_EQ(expected2, res2);

        // The file goes only after its hash has been read and the selection has run. Dropping the
        // head of the list makes the next best name the expected one.
        QFile::remove(cover.filePath());
        prefCovers.pop_front();
    }

    // Of two candidates of equal rank the first in the list wins. Where case
    // is ignored both names are one file holding the second image, which
    // is what the expected hash reads.
    QString cLoc_coverJPG = trackdir + "/" + "cover." + "JPG";
    EXPECT_TRUE(img.scaled(200, 200).save(cLoc_coverJPG, "JPG"));
    // This entry comes first in the list, which is what decides between the two names.
    prefCovers.append(QFileInfo(cLoc_coverJPG));
    QString cLoc_coverjpg = trackdir + "/" + "cover." + "jpg";
    EXPECT_TRUE(img.scaled(400, 400).save(cLoc_coverjpg, "jpg"));
    prefCovers.append(QFileInfo(cLoc_coverjpg));
    extraCovers << cLoc_coverJPG << cLoc_coverjpg;

    res2 = CoverArtUtils::selectCoverArtForTrackByNames(
            trackBaseName, trackAlbum, prefCovers);
    expected2.type = CoverInfo::FILE;
    expected2.coverLocation = "cover.JPG";
    // Read only after both files were written, so that it sees the final contents where the names
    // share one file.
    expected2.hash = CoverArtUtils::calculateHash(QImage(cLoc_coverJPG));
    EXPECT_EQ(expected2, res2);

    // Names outside ASCII; the track's own name beats the album's in any
    // order.
    trackBaseName = QString::fromUtf8("track_ðÑöæäî");
    trackAlbum = QString::fromUtf8("öæäîðÑ_album");

    // The two cover files stay on disk until the end, but they are no longer candidates.
    prefCovers.clear();

    cLoc_albumName = QString(trackdir + "/" + trackAlbum + "." + qFormat);
    EXPECT_TRUE(img.save(cLoc_albumName, format));
    // The album's image is the only candidate here, so this step shows mainly that its name comes
    // through intact in the result.
    prefCovers.append(QFileInfo(cLoc_albumName));
    res2 = CoverArtUtils::selectCoverArtForTrackByNames(
            trackBaseName, trackAlbum, prefCovers);
    expected2.hash = CoverArtUtils::calculateHash(QImage(cLoc_albumName));
    expected2.coverLocation = trackAlbum + ".jpg";
    EXPECT_EQ(expected2, res2);

    cLoc_filename = QString(trackdir + "/" + trackBaseName + "." + qFormat);
    EXPECT_TRUE(img.save(cLoc_filename, format));
    // The track's image is added behind the album's, so its win shows that the rank of the name
    // counts and not the place in the list. In the loop above the track's name came first.
    prefCovers.append(QFileInfo(cLoc_filename));
    res2 = CoverArtUtils::selectCoverArtForTrackByNames(
            trackBaseName, trackAlbum, prefCovers);
    expected2.hash = CoverArtUtils::calculateHash(QImage(cLoc_filename));
    expected2.coverLocation = trackBaseName + ".jpg";
    EXPECT_EQ(expected2, res2);

    QFile::remove(cLoc_filename);
    QFile::remove(cLoc_albumName);

    for (const QString& loc : qAsConst(extraCovers)) {
        QFile::remove(loc);
    }
    // rmdir() removes only an empty folder, so this also shows that every file written above was
    // deleted.
    EXPECT_TRUE(QDir(trackdir).rmdir(trackdir));
}

} // namespace
