/*
 * Checks when reading a track's file again may overwrite what the track already holds. Each test
 * starts from a track that was parsed once and then given a different artist and cover, updates it
 * in one of two modes, and compares metadata and cover from before and after. The dirty flag is
 * the second witness: where a test clears it before the update, a set flag afterwards can only
 * come from the update.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "sources/soundsourceproxy.h"
#include "test/tarvotest.h"
#include "track/track.h"
#include "track/trackmetadata.h"

namespace {

// Taken from the working directory at program start, so the tests must be started from the folder
// that contains src.
const QDir kTestDir(QDir::current().absoluteFilePath(QStringLiteral("src/test/id3-test-data")));

class TrackUpdateTest : public TarvoTest {
  protected:
    static bool hasTrackMetadata(const TrackPointer& pTrack) {
        return !pTrack->getArtist().isEmpty();
    }

    static bool hasCoverArt(const TrackPointer& pTrack) {
        return pTrack->getCoverInfo().type != CoverInfoRelative::NONE;
    }

    static TrackPointer newTestTrack() {
        return Track::createUncached(
                QFileInfo(kTestDir.absoluteFilePath(QStringLiteral("TOAL_TPE2.mp3"))));
    }

    static TrackPointer newTestTrackParsed() {
        const TrackPointer pTrack = newTestTrack();
        // The first import into a fresh track. It sets the starting point for the tests, so its
        // results are checked here.
        SoundSourceProxy(pTrack).updateTrackFromSource(
                SoundSourceProxy::ImportTrackMetadataMode::Once);
        EXPECT_TRUE(pTrack->isMetadataSynchronized());
        EXPECT_TRUE(hasTrackMetadata(pTrack));
        EXPECT_TRUE(hasCoverArt(pTrack));
        // Importing may have marked the track as changed. Clearing the flag makes the check in
        // newTestTrackParsedModified() depend on that method's changes alone.
        pTrack->markClean();
        EXPECT_FALSE(pTrack->isDirty());
        return pTrack;
    }

    static TrackPointer newTestTrackParsedModified() {
        const TrackPointer pTrack = newTestTrackParsed();
        // Doubling the artist gives a value that differs from the file's, because
        // newTestTrackParsed() expects a non-empty one.
        pTrack->setArtist(pTrack->getArtist() + pTrack->getArtist());
        CoverInfoRelative coverInfo = pTrack->getCoverInfo();
        // Source, type and hash are all set apart from the embedded cover, so an overwritten cover
        // shows up in the comparison.
        coverInfo.source = CoverInfoRelative::USER_SELECTED;
        coverInfo.type = CoverInfoRelative::FILE;
        coverInfo.hash = coverInfo.hash + 1;
        pTrack->setCoverInfo(coverInfo);
        EXPECT_TRUE(pTrack->isDirty());
        return pTrack;
    }

    // The track's metadata and cover info before and after an update of
    // the track from its file by a proxy on a copy of the track pointer.
    struct Update {
        tarvo::TrackMetadata trackMetadataBefore;
        tarvo::TrackMetadata trackMetadataAfter;
        CoverInfoRelative coverInfoBefore;
        CoverInfoRelative coverInfoAfter;
    };

    static Update updateTrackFromSource(
            const TrackPointer& pTrack, SoundSourceProxy::ImportTrackMetadataMode mode) {
        Update update;
        pTrack->getTrackMetadata(&update.trackMetadataBefore);
        update.coverInfoBefore = pTrack->getCoverInfo();
        SoundSourceProxy(pTrack).updateTrackFromSource(mode);
        pTrack->getTrackMetadata(&update.trackMetadataAfter);
        update.coverInfoAfter = pTrack->getCoverInfo();
        return update;
    }
};

TEST_F(TrackUpdateTest, parseModifiedCleanOnce) {
    const TrackPointer pTrack = newTestTrackParsedModified();
    // Must come after the modifications, which set the flag that is checked below.
    pTrack->markClean();

    const Update update =
            updateTrackFromSource(pTrack, SoundSourceProxy::ImportTrackMetadataMode::Once);

    // Not updated
    EXPECT_TRUE(pTrack->isMetadataSynchronized());
    // Once must leave a track alone that was already imported, so the doubled artist stays and the
    // flag stays clear.
    EXPECT_FALSE(pTrack->isDirty());
    EXPECT_TRUE(update.trackMetadataBefore == update.trackMetadataAfter);
    EXPECT_TRUE(update.coverInfoBefore == update.coverInfoAfter);
}

TEST_F(TrackUpdateTest, parseModifiedCleanAgainSkipCover) {
    const TrackPointer pTrack = newTestTrackParsedModified();
    pTrack->markClean();

    const Update update =
            updateTrackFromSource(pTrack, SoundSourceProxy::ImportTrackMetadataMode::Again);

    // Updated, but the cover that the user chose stays
    EXPECT_TRUE(pTrack->isMetadataSynchronized());
    // Again replaces the doubled artist with the one from the file, which counts as a change.
    EXPECT_TRUE(pTrack->isDirty());
    EXPECT_FALSE(update.trackMetadataBefore == update.trackMetadataAfter);
    EXPECT_TRUE(update.coverInfoBefore == update.coverInfoAfter);
}

TEST_F(TrackUpdateTest, parseModifiedCleanAgainUpdateCover) {
    const TrackPointer pTrack = newTestTrackParsedModified();
    CoverInfoRelative guessedCoverInfo = pTrack->getCoverInfo();
    // Source and type now describe a guessed embedded cover, but the hash is still the one raised
    // by 1, so a fresh read of the cover can be noticed.
    guessedCoverInfo.source = CoverInfoRelative::GUESSED;
    guessedCoverInfo.type = CoverInfoRelative::METADATA;
    pTrack->setCoverInfo(guessedCoverInfo);
    // Clears the flag after setCoverInfo() as well, so that only the update can set it.
    pTrack->markClean();

    const Update update =
            updateTrackFromSource(pTrack, SoundSourceProxy::ImportTrackMetadataMode::Again);

    // Updated, the guessed cover replaced by the embedded one
    EXPECT_TRUE(pTrack->isMetadataSynchronized());
    EXPECT_TRUE(pTrack->isDirty());
    EXPECT_FALSE(update.trackMetadataBefore == update.trackMetadataAfter);
    EXPECT_FALSE(update.coverInfoBefore == update.coverInfoAfter);
}

TEST_F(TrackUpdateTest, parseModifiedDirtyAgain) {
    // Left dirty, unlike in the other tests: unsaved changes must not stop Again from reading the
    // file. The comparison of the metadata shows that the update took place.
    const TrackPointer pTrack = newTestTrackParsedModified();

    const Update update =
            updateTrackFromSource(pTrack, SoundSourceProxy::ImportTrackMetadataMode::Again);

    // Updated, the cover that the user chose stays
    EXPECT_TRUE(pTrack->isMetadataSynchronized());
    EXPECT_TRUE(pTrack->isDirty());
    EXPECT_FALSE(update.trackMetadataBefore == update.trackMetadataAfter);
    EXPECT_TRUE(update.coverInfoBefore == update.coverInfoAfter);
}

} // namespace
