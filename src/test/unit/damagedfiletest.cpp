/*
 * Checks the damage helpers themselves, so that a failing decoder test points at the decoder. The
 * byte routines run on ten known bytes, the file routines on a small written copy, and the reader
 * on an intact WAV file and an empty one.
 */
#include "test/unit/damagedfile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "test/tarvotest.h"

namespace {

class DamagedFileTest : public TarvoTest {};

// Ten different bytes, so a shifted or wrongly cut range shows up.
const QByteArray kBytes = QByteArray("0123456789");

TEST_F(DamagedFileTest, ByteRoutinesChangeOnlyTheirRange) {
    EXPECT_EQ(QByteArray("01234"), damagedfile::cutAt(kBytes, 0.5));
    EXPECT_EQ(QByteArray(), damagedfile::cutAt(kBytes, -1.0));
    EXPECT_EQ(kBytes, damagedfile::cutAt(kBytes, 2.0));
    EXPECT_EQ(QByteArray("012"), damagedfile::keepFirst(kBytes, 3));
    EXPECT_EQ(kBytes, damagedfile::keepFirst(kBytes, 99));
    // The length is given because the text would otherwise end at its first zero byte. The third
    // zero is written with three octal digits so that the following 3 is not taken into the
    // escape.
    EXPECT_EQ(QByteArray("\0\0\0003456789", 10), damagedfile::zeroFirst(kBytes, 3));
    EXPECT_EQ(QByteArray(10, '\0'), damagedfile::zeroFirst(kBytes, 99));

    const QByteArray overwritten = damagedfile::overwriteRandom(kBytes, 4, 4, 7);
    ASSERT_EQ(kBytes.size(), overwritten.size());
    EXPECT_EQ(kBytes.left(4), overwritten.left(4));
    EXPECT_EQ(kBytes.mid(8), overwritten.mid(8));
    // The seed is fixed, so this outcome does not vary from run to run.
    EXPECT_NE(kBytes.mid(4, 4), overwritten.mid(4, 4));
    EXPECT_EQ(overwritten, damagedfile::overwriteRandom(kBytes, 4, 4, 7));
    EXPECT_NE(overwritten, damagedfile::overwriteRandom(kBytes, 4, 4, 8));
    // Clamped at the end of the data.
    EXPECT_EQ(kBytes.size(), damagedfile::overwriteRandom(kBytes, 8, 100, 7).size());
}

TEST_F(DamagedFileTest, CopiesLandInTheTestDataDirectory) {
    const QString filePath = damagedfile::writeCopy(kBytes, QStringLiteral("copy"),
            QStringLiteral("mp3"));
    ASSERT_FALSE(filePath.isEmpty());
    EXPECT_EQ(QStringLiteral("mp3"), QFileInfo(filePath).suffix());
    EXPECT_EQ(QDir(testDataDir()).absoluteFilePath(QStringLiteral("copy.mp3")), filePath);
    EXPECT_EQ(kBytes, damagedfile::readBytes(filePath));
    EXPECT_TRUE(damagedfile::readBytes(filePath + QStringLiteral(".missing")).isEmpty());
}

TEST_F(DamagedFileTest, ReadsAnIntactFileCompletely) {
    // The path is relative to the working directory, which must be the one that holds src/test.
    const damagedfile::ReadAllResult result = damagedfile::openAndReadAll(
            QDir::current().absoluteFilePath(QStringLiteral("src/test/sine-30.wav")),
            std::chrono::seconds(30), 1000);
    ASSERT_TRUE(result.opened);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(0, result.misplacedReads);
    EXPECT_EQ(0, result.emptyReads);
    EXPECT_EQ(result.frameIndexRange.length(), result.framesRead);
    EXPECT_EQ(2, result.channelCount);
    // Samples across chunk borders come out in order and complete.
    const tarvo::IndexRange frames =
            tarvo::IndexRange::forward(result.frameIndexRange.start() + 990, 30);
    // 30 stereo frames make 60 samples. The first 10 frames end chunk 0, so sample 20 is the first
    // one of chunk 1.
    const std::vector<CSAMPLE> samples = result.samplesOf(frames);
    ASSERT_EQ(60u, samples.size());
    EXPECT_EQ(result.chunks[0].samples[990 * 2], samples[0]);
    EXPECT_EQ(result.chunks[1].samples[0], samples[20]);
    // Only the first of these two frames exists, and a partly covered range gives nothing.
    EXPECT_TRUE(result.samplesOf(tarvo::IndexRange::forward(result.frameIndexRange.end() - 1, 2))
                        .empty());

    EXPECT_FALSE(damagedfile::openAndReadAll(
            damagedfile::writeCopy(QByteArray(), QStringLiteral("empty"), QStringLiteral("wav")),
            std::chrono::seconds(5))
                         .opened);
}

} // namespace
