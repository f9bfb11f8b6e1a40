/*
 * Checks that a track reference built from a file info carries the file's location and canonical
 * location, and that the id is optional and can be added by copying. The tests share one file info
 * and compare the reference with what TrackRef's own static functions derive from it.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include "track/trackref.h"

namespace {

class TrackRefTest : public testing::Test {
  protected:
    // Members are initialized in the order of their declaration, so the file and the directory
    // must stay declared before the name and the file info built from them.
    TrackRefTest()
            : m_tempFile(QStringLiteral("TrackRefTest.tmp")),
              m_tempDir(QDir::tempPath()),
              m_tempFileName(m_tempFile.fileName()),
              m_tempFileInfo(m_tempDir, m_tempFileName),
              m_validTrackId(123) {
    }

    void SetUp() override {
        // Checks the fixture's own ids first. A failure here keeps the test body from running.
        ASSERT_TRUE(m_validTrackId.isValid());
        ASSERT_FALSE(m_invalidTrackId.isValid());
    }

    static void verifyFileInfo(const TrackRef& actual, const QFileInfo& fileInfo) {
        EXPECT_TRUE(actual.hasLocation());
        EXPECT_EQ(TrackRef::location(fileInfo), actual.getLocation());
        // Needs a path that exists, since QFileInfo returns an empty canonical path for a missing
        // one.
        EXPECT_TRUE(actual.hasCanonicalLocation());
        EXPECT_EQ(TrackRef::canonicalLocation(fileInfo), actual.getCanonicalLocation());
    }

    // Never opened, so its name is empty and the file info names the
    // temporary directory itself: an existing path.
    QTemporaryFile m_tempFile;
    const QDir m_tempDir;
    const QString m_tempFileName;
    const QFileInfo m_tempFileInfo;
    const TrackId m_validTrackId;
    // Default-constructed, which is also the id expected from a reference made without one.
    const TrackId m_invalidTrackId;
};

TEST_F(TrackRefTest, DefaultConstructor) {
    const TrackRef actual;
    EXPECT_FALSE(actual.hasLocation());
    EXPECT_FALSE(actual.hasCanonicalLocation());
}

TEST_F(TrackRefTest, FromFileInfoWithId) {
    const TrackRef actual = TrackRef::fromFileInfo(m_tempFileInfo, m_validTrackId);
    verifyFileInfo(actual, m_tempFileInfo);
    EXPECT_TRUE(actual.hasId());
    EXPECT_EQ(m_validTrackId, actual.getId());
}

TEST_F(TrackRefTest, FromFileInfoWithoutId) {
    const TrackRef actual = TrackRef::fromFileInfo(m_tempFileInfo);
    verifyFileInfo(actual, m_tempFileInfo);
    EXPECT_FALSE(actual.hasId());
    EXPECT_EQ(m_invalidTrackId, actual.getId());
}

TEST_F(TrackRefTest, CopyAndSetId) {
    const TrackRef expected = TrackRef::fromFileInfo(m_tempFileInfo);
    const TrackRef actual(expected, m_validTrackId);
    verifyFileInfo(actual, m_tempFileInfo);
    EXPECT_TRUE(actual.hasId());
    EXPECT_EQ(m_validTrackId, actual.getId());
}

} // anonymous namespace
