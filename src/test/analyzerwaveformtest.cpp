#include <gtest/gtest.h>

#include <QFileInfo>

#include <vector>

#include "analyzer/analyzerwaveform.h"
#include "library/dao/analysisdao.h"
#include "test/tarvotest.h"
#include "track/track.h"

namespace {

constexpr int kBigBufferSize = 1024 * 1024;
constexpr int kCanarySize = 1024 * 4;
constexpr float kMagicFloat = 1234.567890f;
constexpr float kCanaryFloat = 0.0f;

class AnalyzerWaveformTest : public TarvoTest {
  protected:
    AnalyzerWaveformTest()
            : analysisDao(config()),
              aw(&analysisDao),
              bigbuf(kBigBufferSize, kMagicFloat),
              canaryBigBuf(kBigBufferSize + 2 * kCanarySize, kCanaryFloat) {
        tio = Track::createUncached(QFileInfo(), SecurityTokenPointer());
        tio->setSampleRate(44100);
        std::fill(canaryBigBuf.begin() + kCanarySize,
                canaryBigBuf.begin() + kCanarySize + kBigBufferSize, kMagicFloat);
    }

    AnalysisDao analysisDao;
    AnalyzerWaveform aw;
    TrackPointer tio;
    std::vector<float> bigbuf;
    std::vector<float> canaryBigBuf;
};

// Basic test to make sure we don't alter the input buffer and don't step out
// of bounds.
TEST_F(AnalyzerWaveformTest, simpleAnalyze) {
    aw.initialize(tio, tio->getSampleRate(), kBigBufferSize);
    aw.process(bigbuf.data(), kBigBufferSize);
    aw.finalize(tio);
    for (int i = 0; i < kBigBufferSize; i++) {
        EXPECT_FLOAT_EQ(bigbuf[i], 1234.567890f);
    }
}

// Basic test to make sure we don't step out of bounds.
TEST_F(AnalyzerWaveformTest, canary) {
    aw.initialize(tio, tio->getSampleRate(), kBigBufferSize);
    aw.process(&canaryBigBuf[kCanarySize], kBigBufferSize);
    aw.finalize(tio);
    for (int i = 0; i < kCanarySize; i++) {
        EXPECT_FLOAT_EQ(canaryBigBuf[i], 0.0f);
    }
    for (int i = kCanarySize + kBigBufferSize; i < 2 * kCanarySize + kBigBufferSize; i++) {
        EXPECT_FLOAT_EQ(canaryBigBuf[i], 0.0f);
    }
}

// Test to make sure that if an incorrect totalSamples is passed to
// initialize(..) and process(..) is told to process more samples than that,
// that we don't step out of bounds.
TEST_F(AnalyzerWaveformTest, wrongTotalSamples) {
    aw.initialize(tio, tio->getSampleRate(), kBigBufferSize / 2);
    // Deliver double the announced samples, in slices.
    for (int i = kCanarySize; i < kCanarySize + kBigBufferSize; i += kBigBufferSize / 16) {
        aw.process(&canaryBigBuf[i], kBigBufferSize / 16);
    }
    aw.finalize(tio);
    for (int i = kCanarySize; i < kCanarySize + kBigBufferSize; i++) {
        EXPECT_FLOAT_EQ(canaryBigBuf[i], 1234.567890f);
    }
    for (int i = 0; i < kCanarySize; i++) {
        EXPECT_FLOAT_EQ(canaryBigBuf[i], 0.0f);
    }
    for (int i = kCanarySize + kBigBufferSize; i < 2 * kCanarySize + kBigBufferSize; i++) {
        EXPECT_FLOAT_EQ(canaryBigBuf[i], 0.0f);
    }
}

} // namespace
