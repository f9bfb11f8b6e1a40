#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "sources/soundsourceproxy.h"
#include "test/tarvotest.h"
#include "track/track.h"
#include "track/trackmetadata.h"

namespace {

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
        SoundSourceProxy(pTrack).updateTrackFromSource(
                SoundSourceProxy::ImportTrackMetadataMode::Once);
        EXPECT_TRUE(pTrack->isMetadataSynchronized());
        EXPECT_TRUE(hasTrackMetadata(pTrack));
        EXPECT_TRUE(hasCoverArt(pTrack));
        pTrack->markClean();
        EXPECT_FALSE(pTrack->isDirty());
        return pTrack;
    }

    static TrackPointer newTestTrackParsedModified() {
        const TrackPointer pTrack = newTestTrackParsed();
        pTrack->setArtist(pTrack->getArtist() + pTrack->getArtist());
        CoverInfoRelative coverInfo = pTrack->getCoverInfo();
        coverInfo.source = CoverInfoRelative::USER_SELECTED;
        coverInfo.type = CoverInfoRelative::FILE;
        coverInfo.hash = coverInfo.hash + 1;
        pTrack->setCoverInfo(coverInfo);
        EXPECT_TRUE(pTrack->isDirty());
        return pTrack;
    }

    static tarvo::TrackMetadata trackMetadata(const TrackPointer& pTrack) {
        tarvo::TrackMetadata trackMetadata;
        pTrack->getTrackMetadata(&trackMetadata);
        return trackMetadata;
    }

    static void updateTrackFromSource(
            TrackPointer pTrack, SoundSourceProxy::ImportTrackMetadataMode mode) {
        SoundSourceProxy(std::move(pTrack)).updateTrackFromSource(mode);
    }
};

TEST_F(TrackUpdateTest, parseModifiedCleanOnce) {
    const TrackPointer pTrack = newTestTrackParsedModified();
    pTrack->markClean();

    const tarvo::TrackMetadata trackMetadataBefore = trackMetadata(pTrack);
    const CoverInfoRelative coverInfoBefore = pTrack->getCoverInfo();
    updateTrackFromSource(pTrack, SoundSourceProxy::ImportTrackMetadataMode::Once);
    const tarvo::TrackMetadata trackMetadataAfter = trackMetadata(pTrack);
    const CoverInfoRelative coverInfoAfter = pTrack->getCoverInfo();

    // Not updated
    EXPECT_TRUE(pTrack->isMetadataSynchronized());
    EXPECT_FALSE(pTrack->isDirty());
    EXPECT_TRUE(trackMetadataBefore == trackMetadataAfter);
    EXPECT_TRUE(coverInfoBefore == coverInfoAfter);
}

TEST_F(TrackUpdateTest, parseModifiedCleanAgainSkipCover) {
    const TrackPointer pTrack = newTestTrackParsedModified();
    pTrack->markClean();

    const tarvo::TrackMetadata trackMetadataBefore = trackMetadata(pTrack);
    const CoverInfoRelative coverInfoBefore = pTrack->getCoverInfo();
    updateTrackFromSource(pTrack, SoundSourceProxy::ImportTrackMetadataMode::Again);
    const tarvo::TrackMetadata trackMetadataAfter = trackMetadata(pTrack);
    const CoverInfoRelative coverInfoAfter = pTrack->getCoverInfo();

    // Updated, but the cover that the user chose stays
    EXPECT_TRUE(pTrack->isMetadataSynchronized());
    EXPECT_TRUE(pTrack->isDirty());
    EXPECT_FALSE(trackMetadataBefore == trackMetadataAfter);
    EXPECT_TRUE(coverInfoBefore == coverInfoAfter);
}

TEST_F(TrackUpdateTest, parseModifiedCleanAgainUpdateCover) {
    const TrackPointer pTrack = newTestTrackParsedModified();
    CoverInfoRelative guessedCoverInfo = pTrack->getCoverInfo();
    guessedCoverInfo.source = CoverInfoRelative::GUESSED;
    guessedCoverInfo.type = CoverInfoRelative::METADATA;
    pTrack->setCoverInfo(guessedCoverInfo);
    pTrack->markClean();

    const tarvo::TrackMetadata trackMetadataBefore = trackMetadata(pTrack);
    const CoverInfoRelative coverInfoBefore = pTrack->getCoverInfo();
    updateTrackFromSource(pTrack, SoundSourceProxy::ImportTrackMetadataMode::Again);
    const tarvo::TrackMetadata trackMetadataAfter = trackMetadata(pTrack);
    const CoverInfoRelative coverInfoAfter = pTrack->getCoverInfo();

    // Updated, the guessed cover replaced by the embedded one
    EXPECT_TRUE(pTrack->isMetadataSynchronized());
    EXPECT_TRUE(pTrack->isDirty());
    EXPECT_FALSE(trackMetadataBefore == trackMetadataAfter);
    EXPECT_FALSE(coverInfoBefore == coverInfoAfter);
}

TEST_F(TrackUpdateTest, parseModifiedDirtyAgain) {
    const TrackPointer pTrack = newTestTrackParsedModified();

    const tarvo::TrackMetadata trackMetadataBefore = trackMetadata(pTrack);
    const CoverInfoRelative coverInfoBefore = pTrack->getCoverInfo();
    updateTrackFromSource(pTrack, SoundSourceProxy::ImportTrackMetadataMode::Again);
    const tarvo::TrackMetadata trackMetadataAfter = trackMetadata(pTrack);
    const CoverInfoRelative coverInfoAfter = pTrack->getCoverInfo();

    // Updated, the cover that the user chose stays
    EXPECT_TRUE(pTrack->isMetadataSynchronized());
    EXPECT_TRUE(pTrack->isDirty());
    EXPECT_FALSE(trackMetadataBefore == trackMetadataAfter);
    EXPECT_TRUE(coverInfoBefore == coverInfoAfter);
}

} // namespace
