/*
 * Checks the cover helpers piece by piece: choosing an image by its name, listing a folder's
 * images, loading a cover, the messages logged on failure, the text and comparison of cover infos,
 * the pixel hash and the extension pattern. The tests that need files share a fixture that writes
 * tiny images into a temporary folder of its own. The others work on values in memory or on paths
 * that lead nowhere.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "test/unit/messagecapture.h"
#include "track/coverartutils.h"
#include "track/coverinfo.h"
#include "track/track.h"

namespace {

class CoverSelectionTest : public testing::Test {
  protected:
    CoverSelectionTest() {
        EXPECT_TRUE(m_dir.isValid());
    }

    // A small image file whose pixels differ per name, so hashes differ.
    QFileInfo writeImage(const QString& fileName) {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(QColor(qHash(fileName) & 0xff, 10, 20));
        const QString path = m_dir.filePath(fileName);
        // The format comes from the suffix, with "JPG" spelled as Qt's "JPEG": "Cover.JPG" is
        // saved as JPEG, "cover.bmp" as BMP.
        const QString format = QFileInfo(fileName).suffix().toUpper() == "JPG"
                ? QStringLiteral("JPEG")
                : QFileInfo(fileName).suffix().toUpper();
        EXPECT_TRUE(image.save(path, qPrintable(format)));
        return QFileInfo(path);
    }

    // Keeps the order of the names, which decides between candidates of equal rank.
    QList<QFileInfo> writeImages(const QStringList& fileNames) {
        QList<QFileInfo> files;
        for (const QString& fileName : fileNames) {
            files << writeImage(fileName);
        }
        return files;
    }

    QTemporaryDir m_dir;
};

TEST_F(CoverSelectionTest, RanksCandidatesByName) {
    struct Case {
        QStringList files;
        QString expected; // empty: no choice
    };
    // The track's base name is "my" and its album "The Album". A lone image is taken whatever its
    // name, but three with unknown names give no choice. "MY.TRACK.png" beats "cover.bmp", so
    // neither case nor the text after the first dot prevents a match with the track. The album's
    // own name beats "cover.png", and the word "album" beats "folder".
    const Case cases[] = {
            {{"foo.jpg"}, "foo.jpg"},
            {{"big1.jpg", "big2.jpg", "big3.jpg"}, ""},
            {{"Folder.png", "front.jpg", "cover.bmp"}, "cover.bmp"},
            {{"Folder.png", "front.jpg", "cover.bmp", "MY.TRACK.png"}, "MY.TRACK.png"},
            {{"cover.png", "front.png", "album.png", "folder.png", "The Album.png"},
                    "The Album.png"},
            {{"folder.png", "album.png"}, "album.png"},
            // Of two with the same rank the first stays.
            {{"Cover.png", "COVER.jpg"}, "Cover.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.files.join(',')));
        const QList<QFileInfo> files = writeImages(c.files);
        const CoverInfoRelative info =
                CoverArtUtils::selectCoverArtForTrackByNames("my", "The Album", files);
        // The source is set to GUESSED even when no image was chosen.
        EXPECT_EQ(CoverInfoRelative::GUESSED, info.source);
        if (c.expected.isEmpty()) {
            EXPECT_EQ(CoverInfoRelative::NONE, info.type);
            EXPECT_EQ(QString(), info.coverLocation);
            EXPECT_EQ(0, info.hash);
        } else {
            EXPECT_EQ(CoverInfoRelative::FILE, info.type);
            EXPECT_EQ(c.expected, info.coverLocation);
            // Hashes the image as read back from the file, because JPEG does not keep the pixels
            // exactly as they were filled in.
            EXPECT_EQ(CoverArtUtils::calculateHash(QImage(m_dir.filePath(c.expected))),
                    info.hash);
        }
        // The cases share one folder, so each clears its files before the next writes its own.
        for (const QFileInfo& file : files) {
            QFile::remove(file.absoluteFilePath());
        }
    }
}

// An upper-case extension counts. A name with ".jpg" in the middle does not, nor does a folder
// called "sub.png".
TEST_F(CoverSelectionTest, FolderListingKeepsOnlyImageFiles) {
    writeImages({"Cover.JPG", "b.png"});
    QFile textFile(m_dir.filePath("cover.jpg.txt"));
    ASSERT_TRUE(textFile.open(QIODevice::WriteOnly));
    textFile.close();
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("sub.png"));
    QStringList names;
    for (const QFileInfo& file : CoverArtUtils::findPossibleCoversInFolder(m_dir.path())) {
        names << file.fileName();
    }
    // Sorted because the test does not rely on the order of the listing.
    names.sort();
    EXPECT_EQ(QStringList({"Cover.JPG", "b.png"}), names);
}

TEST_F(CoverSelectionTest, LoadCoverOfVanishedFileIsNull) {
    const QFileInfo file = writeImage("cover.png");
    CoverInfo info;
    info.type = CoverInfo::FILE;
    info.coverLocation = "cover.png";
    // The track file is never created: its path only supplies the folder in which "cover.png" is
    // looked up.
    info.trackLocation = m_dir.filePath("track.flac");
    // Loading must work first, or the null after the removal would prove nothing.
    EXPECT_FALSE(CoverArtUtils::loadCover(info).isNull());
    QFile::remove(file.absoluteFilePath());
    EXPECT_TRUE(CoverArtUtils::loadCover(info).isNull());
    info.type = CoverInfo::NONE;
    EXPECT_TRUE(CoverArtUtils::loadCover(info).isNull());
}

// Its own logger, the function named, debug lines only when the level lets
// them through.
TEST(CoverArtUtilsLoggingTest, LoadCoverMessages) {
    struct Case {
        const char* what;
        int level;
        CoverInfo::Type type;
        QString trackLocation;
        QStringList expected;
    };
    // The first two cases differ only in the level, so the missing message is due to the level
    // alone. The whole list is compared, so an extra line fails too.
    const Case cases[] = {
            {"closed debug level", 1, CoverInfo::METADATA, QString(), {}},
            {"embedded cover without track", 3, CoverInfo::METADATA, QString(),
                    {"CoverArtUtils - loadCover: METADATA cover with empty trackLocation."}},
            {"missing cover file", 3, CoverInfo::FILE, QStringLiteral("/nowhere/track.flac"),
                    {"CoverArtUtils - loadCover: FILE cover does not exist: \"cover.png\" "
                     "\"/nowhere/track.flac\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CoverInfo info;
        info.type = c.type;
        info.coverLocation = QStringLiteral("cover.png");
        info.trackLocation = c.trackLocation;
        // Level and capture last for one case; both end with the loop body.
        LogLevelScope level(c.level);
        MessageCapture capture;
        EXPECT_TRUE(CoverArtUtils::loadCover(info).isNull());
        EXPECT_EQ(c.expected, capture.messages());
    }
}

TEST(CoverInfoTest, TextsAndEquality) {
    EXPECT_EQ(QString("NONE,UNKNOWN,,0x0"), CoverInfoRelative().toRelativeText());
    CoverInfo info;
    info.type = CoverInfo::FILE;
    info.source = CoverInfo::USER_SELECTED;
    info.coverLocation = "a.jpg";
    info.hash = 0xbeef;
    info.trackLocation = "/music/t.flac";
    // The hash is written in hex, and the text ends in a comma because the last field is empty.
    EXPECT_EQ(QString("FILE,USER_SELECTED,a.jpg,0xbeef,/music/t.flac,"), info.toText());

    CoverInfo other = info;
    other.trackLocation = "/music/u.flac";
    EXPECT_NE(info, other);
    // The casts pick the comparison of the base class, which leaves out the track's location: the
    // two infos differ as a whole but are equal in their relative part.
    EXPECT_EQ(static_cast<const CoverInfoRelative&>(info),
            static_cast<const CoverInfoRelative&>(other));
}

// Three RGB888 pixels take 9 bytes, but the line is 12 bytes long. The hash covers the whole
// buffer, so the 3 padding bytes count as well.
TEST(CoverArtHashTest, ChecksumOfThePixelBuffer) {
    // CRC-16/X.25 of "123456789" is 0x906E.
    QImage image(reinterpret_cast<const uchar*>("123456789\0\0\0"), 3, 1, 12,
            QImage::Format_RGB888);
    ASSERT_EQ(12, image.sizeInBytes());
    EXPECT_EQ(qChecksum("123456789\0\0\0", 12), CoverArtUtils::calculateHash(image));
    // Ties qChecksum itself to the known value, so the comparison above rests on the right
    // algorithm.
    EXPECT_EQ(0x906E, qChecksum("123456789", 9));
    EXPECT_EQ(0, CoverArtUtils::calculateHash(QImage()));
}

// The plus signs of "c++" must be escaped or they would act as repetition. An empty list still
// gives a valid pattern, which matches names ending in a dot.
TEST(FileExtensionsRegexTest, EscapesAndJoins) {
    EXPECT_EQ(QString("\\.(mp3|c\\+\\+)$"), fileExtensionsRegex({"mp3", "c++"}));
    EXPECT_EQ(QString("\\.()$"), fileExtensionsRegex({}));
    // Case is ignored through the option given here, so callers have to pass it themselves.
    const QRegularExpression regex(CoverArtUtils::supportedCoverArtExtensionsRegex(),
            QRegularExpression::CaseInsensitiveOption);
    EXPECT_TRUE(regex.match("Cover.JPEG").hasMatch());
    EXPECT_FALSE(regex.match("cover.jpg.txt").hasMatch());
}

} // anonymous namespace
