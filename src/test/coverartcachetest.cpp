/*
 * Covers loaded through loadCover() are compared with the same pictures read directly, once from a
 * track's tags and once from an image file. The paths start at the current directory, so the tests
 * must run from the source root.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include "library/coverartcache.h"
#include "test/librarytest.h"
#include "track/coverartutils.h"
#include "util/sandbox.h"

namespace {

const QString kTrackLocationTest =
        QDir::currentPath() + "/src/test/id3-test-data/cover-test-png.mp3";
const QString kCoverFileTest = QStringLiteral("cover_test.jpg");
const QString kCoverLocationTest = QDir::currentPath() + "/src/test/id3-test-data/" + kCoverFileTest;

class CoverArtCacheTest : public LibraryTest, public CoverArtCache {
  protected:
    void checkCoverFromMetadata(const QString& trackLocation) {
        CoverInfo info;
        info.type = CoverInfo::METADATA;
        info.source = CoverInfo::GUESSED;
        info.coverLocation = QString();
        info.trackLocation = trackLocation;

        // The hash in the request was left at its default. It must come back unchanged, as must
        // the empty cover location, since the picture is inside the track.
        CoverArtCache::FutureResult res;
        res = CoverArtCache::loadCover(info, nullptr, 0, false);
        EXPECT_QSTRING_EQ(QString(), res.cover.coverLocation);
        EXPECT_EQ(info.hash, res.cover.hash);

        SecurityTokenPointer securityToken =
                Sandbox::openSecurityToken(QFileInfo(trackLocation), true);
        QImage img = CoverArtUtils::extractEmbeddedCoverWithToken(
                QFileInfo(trackLocation), securityToken);
        // Two null images compare equal, so without this check a failure on both sides would pass.
        EXPECT_FALSE(img.isNull());
        EXPECT_EQ(img, res.cover.image);
    }

    void checkCoverFromFile(const QString& trackLocation, const QString& coverLocation,
            const QString& absoluteCoverLocation) {
        // The reference is read by its absolute path, because coverLocation may be just a file
        // name that is resolved against the track's folder.
        QImage img = QImage(absoluteCoverLocation);

        CoverInfo info;
        info.type = CoverInfo::FILE;
        info.source = CoverInfo::GUESSED;
        info.coverLocation = coverLocation;
        info.trackLocation = trackLocation;
        // An arbitrary number, not the hash of the picture: finding it in the result shows that
        // loadCover() passes the hash on and does not compute it.
        info.hash = 4321;

        CoverArtCache::FutureResult res;
        res = CoverArtCache::loadCover(info, nullptr, 0, false);
        EXPECT_QSTRING_EQ(info.coverLocation, res.cover.coverLocation);
        EXPECT_EQ(info.hash, res.cover.hash);

        EXPECT_FALSE(img.isNull());
        EXPECT_EQ(img, res.cover.image);
    }
};

TEST_F(CoverArtCacheTest, loadCover) {
    checkCoverFromMetadata(kTrackLocationTest);
    checkCoverFromFile(kTrackLocationTest, kCoverFileTest, kCoverLocationTest);
    // Without a track location the absolute cover location still loads.
    checkCoverFromFile(QString(), kCoverLocationTest, kCoverLocationTest);
}

} // namespace
