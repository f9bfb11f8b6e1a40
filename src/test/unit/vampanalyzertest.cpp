#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <vector>

#include "analyzer/vamp/vampanalyzer.h"
#include "analyzer/vamp/vamppluginadapter.h"
#include "test/unit/messagecapture.h"
#include "test/unit/vamptestpath.h"

namespace {

const QString kLibrary = QStringLiteral("tarvotestvamp");

// Interleaved stereo ramp: frame i has the value i / scale on both channels.
std::vector<float> ramp(int frames, float scale) {
    std::vector<float> samples(static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        samples[2 * i] = samples[2 * i + 1] = static_cast<float>(i) / scale;
    }
    return samples;
}

// Feeds the samples in blocks of the queue's size.
void feed(VampAnalyzer* pVamp, const std::vector<float>& samples) {
    for (size_t i = 0; i < samples.size(); i += 8192) {
        ASSERT_TRUE(pVamp->Process(samples.data() + i,
                static_cast<int>(std::min<size_t>(8192, samples.size() - i))));
    }
}

class VampAnalyzerTest : public testing::Test {
  protected:
    VampAnalyzerTest() {
        vamptest::addTestPluginPath();
    }
};

TEST_F(VampAnalyzerTest, rejectsBadArguments) {
    struct Case {
        const char* pluginId;
        int sampleRate;
        int totalSamples;
        const char* warning;
    };
    const Case cases[] = {
            {"test-clicks:0", 0, 1000, "VampAnalyzer: Track has non-positive samplerate"},
            {"test-clicks:0", 44100, 0, "VampAnalyzer: Track has non-positive # of samples"},
            {"test-clicks", 44100, 1000, "VampAnalyzer: got malformed pluginId: "},
            {"test-clicks:x", 44100, 1000, "VampAnalyzer: got malformed pluginId: "},
            {"test-clicks:0:1", 44100, 1000, "VampAnalyzer: got malformed pluginId: "},
            {"test-clicks:3", 44100, 1000, "VampAnalyzer: Invalid output number!"},
            {"test-clicks:-1", 44100, 1000, "VampAnalyzer: Invalid output number!"},
            {"no-such-plugin:0", 44100, 1000, "VampAnalyzer: Cannot load Vamp Plug-in."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pluginId);
        MessageCapture capture;
        VampAnalyzer vamp;
        EXPECT_FALSE(vamp.Init(kLibrary, c.pluginId, c.sampleRate, c.totalSamples, false));
        EXPECT_TRUE(capture.contains(c.warning));
    }
    MessageCapture capture;
    VampAnalyzer vamp;
    EXPECT_FALSE(vamp.Init("no-such-library", "test-clicks:0", 44100, 1000, false));
    EXPECT_TRUE(capture.contains(
            "Please copy libtarvominimal.so from build dir to one of the following:"));
    float sample[2] = {};
    EXPECT_FALSE(vamp.Process(sample, 2));
    EXPECT_TRUE(capture.contains("VampAnalyzer: Plugin not loaded"));
}

// A preferred block size of 0 runs with 1024; the announced samples end in
// a zero-padded last block, after which the remaining features are in.
TEST_F(VampAnalyzerTest, defaultBlockSizeAndPaddedLastBlock) {
    VampAnalyzer vamp;
    const int frames = 10 * 1024 + 1;
    ASSERT_TRUE(vamp.Init(kLibrary, "test-clicks:1", 44100, frames * 2, false));
    feed(&vamp, ramp(frames, 1e9f));
    EXPECT_EQ(11 * 1024, vamp.processedFrames());
    const QVector<double> counts = vamp.GetFeatureLastValues();
    ASSERT_EQ(11, counts.size());
    EXPECT_EQ(11.0, counts.last());
    ASSERT_TRUE(vamp.Finish());
    EXPECT_EQ(11, vamp.GetFeatureLastValues().size());
    // Time stamps of the blocks, in frames.
    const QVector<double> positions = vamp.GetFeatureFrames();
    ASSERT_EQ(11, positions.size());
    EXPECT_EQ(0.0, positions.first());
    EXPECT_EQ(10.0 * 1024, positions.last());
}

// With steps shorter than the block, the end of each block becomes the
// start of the next, and each block is stamped with its first frame.
TEST_F(VampAnalyzerTest, overlappingBlocks) {
    VampAnalyzer vamp;
    const int frames = 8192;
    // Announce more than is fed, so that Finish collects the rest.
    ASSERT_TRUE(vamp.Init(kLibrary, "test-overlap:0", 44100, frames * 2 + 2000, false));
    feed(&vamp, ramp(frames, 1.0f));
    const QVector<double> beforeFinish = vamp.GetFeatureLastValues();
    ASSERT_TRUE(vamp.Finish());
    const QVector<double> values = vamp.GetFeatureLastValues();
    const QVector<double> positions = vamp.GetFeatureFrames();
    // (8192 - 2048) / 512 + 1 full blocks, then the remaining feature.
    ASSERT_EQ(13, beforeFinish.size());
    ASSERT_EQ(14, values.size());
    for (int k = 0; k < 13; ++k) {
        EXPECT_EQ(512.0 * k, values[k]) << k;
        EXPECT_EQ(512.0 * k, positions[k]) << k;
    }
    EXPECT_EQ(-1.0, values.last());
    // The remaining feature has no time stamp.
    EXPECT_EQ(13, positions.size());
}

TEST_F(VampAnalyzerTest, stepLargerThanBlockBecomesBlock) {
    VampAnalyzer vamp;
    ASSERT_TRUE(vamp.Init(kLibrary, "test-bigstep:0", 44100, 2048 * 2, false));
    feed(&vamp, ramp(2048, 1.0f));
    const QVector<double> values = vamp.GetFeatureLastValues();
    ASSERT_EQ(5, values.size()); // four blocks and the remaining feature
    EXPECT_EQ(QVector<double>({0.0, 512.0, 1024.0, 1536.0, -1.0}), values);
}

// Fast analysis takes no input after 120 s and collects no remaining
// features.
TEST_F(VampAnalyzerTest, fastAnalysisStopsAfter120Seconds) {
    const int sampleRate = 1000;
    const int frames = 130 * sampleRate;
    VampAnalyzer vamp;
    ASSERT_TRUE(vamp.Init(kLibrary, "test-overlap:0", sampleRate, frames * 2, true));
    feed(&vamp, ramp(frames, 1.0f));
    ASSERT_TRUE(vamp.Finish());
    const QVector<double> values = vamp.GetFeatureLastValues();
    // Steps of 512 until 120000 frames are reached.
    EXPECT_EQ((120000 + 511) / 512, values.size());
    EXPECT_FALSE(values.contains(-1.0));
    EXPECT_GE(vamp.processedFrames(), 120000);
    EXPECT_LT(vamp.processedFrames(), 120000 + 512);
}

TEST_F(VampAnalyzerTest, featuresWithoutValues) {
    VampAnalyzer vamp;
    ASSERT_TRUE(vamp.Init(kLibrary, "test-clicks:2", 44100, 4096 * 2, false));
    feed(&vamp, ramp(4096, 1e9f));
    ASSERT_TRUE(vamp.Finish());
    EXPECT_EQ(4, vamp.GetFeatureFrames().size());
    EXPECT_TRUE(vamp.GetFeatureLastValues().isEmpty());
}

TEST_F(VampAnalyzerTest, clickPositionsInFrames) {
    VampAnalyzer vamp;
    const int frames = 44100;
    std::vector<float> samples(frames * 2, 0.0f);
    const int clicks[] = {100, 5000, 22050, 40000};
    for (int click : clicks) {
        for (int i = click; i < click + 10; ++i) {
            samples[2 * i] = samples[2 * i + 1] = 0.9f;
        }
    }
    ASSERT_TRUE(vamp.Init(kLibrary, "test-clicks:0", 44100, frames * 2, false));
    feed(&vamp, samples);
    ASSERT_TRUE(vamp.Finish());
    EXPECT_EQ(QVector<double>({100.0, 5000.0, 22050.0, 40000.0}), vamp.GetFeatureFrames());
}

// The program's own plug-in library is found through the folder that the
// host adds to "VAMP_PATH", with the default ids of beat and key analysis.
TEST_F(VampAnalyzerTest, ownPluginLibraryLoadsThroughVampPath) {
    const QString library = QDir(QCoreApplication::applicationDirPath())
                                    .absoluteFilePath("plugins/vamp/libtarvominimal.so");
    if (!QFileInfo::exists(library)) {
        GTEST_SKIP() << "not built: " << library.toStdString();
    }
    for (const char* pluginId : {"qm-tempotracker:0", "qm-keydetector:2"}) {
        SCOPED_TRACE(pluginId);
        VampAnalyzer vamp;
        EXPECT_TRUE(vamp.Init("libtarvominimal", pluginId, 44100, 44100 * 2 * 10, false));
    }
}

TEST(VampPluginAdapterTest, vampPathAppendsOwnFolderWithColon) {
    const QByteArray saved = qgetenv("VAMP_PATH");
    QDir own(QCoreApplication::applicationDirPath());
    const bool ownExists = own.cd("plugins") && own.cd("vamp");
    const QString ownPath = QDir::toNativeSeparators(own.absolutePath());
    for (const QString& start : {QString("/a:/b"), QString()}) {
        SCOPED_TRACE(start.toStdString());
        qputenv("VAMP_PATH", start.toLocal8Bit());
        tarvo::VampPluginAdapter::setUpVampPath();
        QString expected = start;
        if (ownExists) {
            expected += (start.isEmpty() ? "" : ":") + ownPath;
        }
        EXPECT_EQ(expected, QString::fromLocal8Bit(qgetenv("VAMP_PATH")));
    }
    qputenv("VAMP_PATH", saved);
}

} // namespace
