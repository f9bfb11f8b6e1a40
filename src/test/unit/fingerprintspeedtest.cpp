/*
 * Holds the fingerprinter to a time budget relative to a floor measured in the same run, so the
 * limit does not hang on how fast the machine is. Both sides work on one generated file, and their
 * results are compared in each run, since a ratio between different work would mean nothing.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <limits>

#include "musicbrainz/chromaprinter.h"
#include "test/unit/fingerprinttestaudio.h"
#include "test/unit/threadcputime.h"
#include "track/track.h"

namespace {

using namespace fingerprinttestaudio;

constexpr int kRuns = 5;
constexpr double kBudget = 1.2;

// The fingerprint of a two-minute stereo track costs at most 1.2 times
// decoding it and running Chromaprint on the samples directly (the best
// of five runs each, taken alternately, in this thread's processor time).
TEST(FingerprintSpeedTest, TwoMinutesWithinBudgetOfDecodingPlusChromaprint) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // Returns from the test, so not even the track is generated under a sanitizer.
    GTEST_SKIP() << "timings under a sanitizer say nothing about the program";
#endif
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("two-minutes.wav"));
    ASSERT_TRUE(writeFile(path, melody(ChromaPrinter::kFingerprintSeconds * kSampleRate, 2, 12), 2,
            SF_FORMAT_WAV));
    const TrackPointer pTrack = Track::createUncached(QFileInfo(path));
    // Starting at the largest value lets the first run replace it; later runs can only lower it.
    qint64 bestFingerprint = std::numeric_limits<qint64>::max();
    qint64 bestFloor = std::numeric_limits<qint64>::max();
    for (int run = 0; run < kRuns; ++run) {
        qint64 start = threadCpuNanos();
        // Constructing the printer is part of the measured time; creating the track above is not.
        ChromaPrinter printer;
        const QString fingerprint = printer.getFingerprint(pTrack);
        bestFingerprint = std::min(bestFingerprint, threadCpuNanos() - start);
        start = threadCpuNanos();
        const QString floor = decodeAndFingerprint(path);
        bestFloor = std::min(bestFloor, threadCpuNanos() - start);
        ASSERT_FALSE(fingerprint.isEmpty());
        ASSERT_EQ(floor, fingerprint);
    }
    const double ratio = static_cast<double>(bestFingerprint) / static_cast<double>(bestFloor);
    EXPECT_LE(ratio, kBudget) << "fingerprint " << bestFingerprint / 1000000 << " ms, floor "
                              << bestFloor / 1000000 << " ms";
}

} // namespace
