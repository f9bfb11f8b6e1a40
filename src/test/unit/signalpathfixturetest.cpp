/*
 * Checks the engine test fixtures themselves: the control values and tracks they start with, how
 * the mock scalers report movement, and that an unreadable or missing track file gives one failure
 * quickly. Both fixtures' default values are checked by one helper. The failure tests run fixture
 * code under a reporter that collects its failures, so that an expected failure can be inspected
 * instead of failing the running test.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>

#include "control/controlobject.h"
#include "engine/enginebuffer.h"
#include "engine/enginedeck.h"
#include "mixer/deck.h"
#include "test/signalpathtest.h"
#include "track/track.h"

namespace {

// The failures that f records in the running test, intercepted.
template<typename F>
void interceptFailures(testing::TestPartResultArray* pResults, F f) {
    // Takes effect until the function returns, so assertions after the call count as usual again.
    // Failures recorded on other threads are not intercepted.
    testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, pResults);
    f();
}

// Uses nonfatal checks alone, so one wrong default does not hide the others and the calling test
// goes on.
void expectFixtureDefaults() {
    EXPECT_EQ(3.0, ControlObject::get(ConfigKey("[Master]", "num_decks")));
    for (const char* group : {"[Channel1]", "[Channel2]", "[Channel3]"}) {
        SCOPED_TRACE(group);
        EXPECT_DOUBLE_EQ(0.08, ControlObject::get(ConfigKey(group, "rateRange")));
        EXPECT_EQ(1.0, ControlObject::get(ConfigKey(group, "rate_dir")));
        EXPECT_EQ(1.0, ControlObject::get(ConfigKey(group, "master")));
    }
    EXPECT_EQ(2.0, ControlObject::get(ConfigKey("[PreviewDeck1]", "file_bpm")));
    for (const char* item : {"enabled", "headEnabled", "booth_enabled"}) {
        EXPECT_EQ(1.0, ControlObject::get(ConfigKey("[Master]", item))) << item;
    }
}

class MockedBackendFixtureTest : public MockedEngineBackendTest {};

TEST_F(MockedBackendFixtureTest, DefaultsAndFreshScalers) {
    expectFixtureDefaults();
    // The test body has processed no buffer yet, so both readings must still be -1.0.
    for (const MockScaler* pScaler : {m_pMockScaleVinyl1, m_pMockScaleKeylock1,
                 m_pMockScaleVinyl2, m_pMockScaleKeylock3}) {
        EXPECT_EQ(-1.0, pScaler->getProcessedTempo());
        EXPECT_EQ(-1.0, pScaler->getProcessedPitch());
    }
    for (Deck* pDeck : {m_pMixerDeck1, m_pMixerDeck2, m_pMixerDeck3}) {
        const TrackPointer pTrack = pDeck->getLoadedTrack();
        ASSERT_TRUE(pTrack);
        EXPECT_EQ(44100, pTrack->getSampleRate());
        EXPECT_EQ(10.0, pTrack->getDuration(Track::DurationRounding::NONE));
        EXPECT_TRUE(pDeck->getEngineDeck()->getEngineBuffer()->isTrackLoaded());
    }
    // Compares pointers: deck 1 must hold the fixture's own track object, not an equal one.
    EXPECT_EQ(m_pTrack1, m_pMixerDeck1->getLoadedTrack());
    EXPECT_NE(m_pTrack1, m_pTrack2);
}

TEST_F(MockedBackendFixtureTest, TestScalerMovesByRoundedTempoFrames) {
    // round(512 x tempo) frames per step, halves away from zero.
    CSAMPLE unused[8] = {};
    struct Case {
        double tempo;
        double frames;
    };
    // The fractions sit around the rounding limit: 512 x 0.5009765625 is 256.5 and gives 257, its
    // negative gives -257, while 512 x 1.00048828125 is 512.25 and gives 512.
    for (const Case c : {Case{1.0, 512}, Case{0.0, 0}, Case{0.5009765625, 257},
                 Case{-0.5009765625, -257}, Case{1.00048828125, 512}}) {
        SCOPED_TRACE(c.tempo);
        double tempo = c.tempo;
        double pitch = 1.0;
        m_pMockScaleKeylock2->setScaleParameters(1.0, &tempo, &pitch);
        // 1024 samples are the 512 stereo frames of the formula. The array of 8 is enough only
        // because the scaler writes nothing, which the last loop checks.
        EXPECT_EQ(c.frames, m_pMockScaleKeylock2->getScaled(unused, 1024));
        EXPECT_EQ(c.tempo, m_pMockScaleKeylock2->getProcessedTempo());
    }
    for (CSAMPLE sample : unused) {
        EXPECT_EQ(0.0f, sample) << "the test scaler writes no output";
    }
}

TEST_F(MockedBackendFixtureTest, StoppedScratchDoesNotMove) {
    ControlObject::set(ConfigKey(m_sGroup1, "scratch2_enable"), 1.0);
    ControlObject::set(ConfigKey(m_sGroup1, "scratch2"), 1.0);
    m_pEngineMaster->process(kProcessBufferSize);
    ControlObject::set(ConfigKey(m_sGroup1, "scratch2"), 0.0);
    m_pEngineMaster->process(kProcessBufferSize);
    // Read after the first buffer at speed 0, so any movement that buffer still makes does not
    // count. The next one must leave the position exactly equal.
    const double position = m_pChannel1->getEngineBuffer()->getVisualPlayPos();
    m_pEngineMaster->process(kProcessBufferSize);
    EXPECT_EQ(0.0, m_pMockScaleVinyl1->getProcessedTempo());
    EXPECT_EQ(position, m_pChannel1->getEngineBuffer()->getVisualPlayPos());
}

class SignalPathFixtureTest : public SignalPathTest {};

TEST_F(SignalPathFixtureTest, DecksShareTheLoadedTestFile) {
    expectFixtureDefaults();
    const TrackPointer pTrack = m_pMixerDeck1->getLoadedTrack();
    ASSERT_TRUE(pTrack);
    // The expected path starts at the current directory, so the test has to run from the folder
    // that contains src/test.
    EXPECT_EQ(QDir::currentPath() + "/src/test/sine-30.wav", pTrack->getLocation());
    EXPECT_EQ(pTrack, m_pMixerDeck2->getLoadedTrack());
    EXPECT_EQ(pTrack, m_pMixerDeck3->getLoadedTrack());
    for (EngineDeck* pChannel : {m_pChannel1, m_pChannel2, m_pChannel3}) {
        EXPECT_TRUE(pChannel->getEngineBuffer()->isTrackLoaded());
    }
}

TEST_F(SignalPathFixtureTest, UnreadableFileFailsTheLoadAtOnce) {
    const QString path = m_testDataDir.filePath("broken.wav");
    {
        // The inner block closes the file, so its bytes are written out before the track is
        // loaded.
        QFile broken(path);
        ASSERT_TRUE(broken.open(QFile::WriteOnly));
        broken.write("RIFF not really a wave file");
    }
    QElapsedTimer timer;
    timer.start();
    testing::TestPartResultArray results;
    interceptFailures(&results,
            [&] { loadTrack(m_pMixerDeck1, Track::createUncached(QFileInfo(path))); });
    // Fatal, because reading result 0 of an empty array would abort the program.
    ASSERT_EQ(1, results.size());
    EXPECT_TRUE(results.GetTestPartResult(0).nonfatally_failed());
    EXPECT_NE(nullptr, strstr(results.GetTestPartResult(0).message(), "failed"))
            << results.GetTestPartResult(0).message();
    EXPECT_LT(timer.elapsed(), 5000) << "the fixture must not wait for its time-out";
}

// A fixture built in a folder without the test file.
class BareSignalPath : public SignalPathTest {
  public:
    // TestBody is pure virtual in testing::Test; an empty one lets a test construct the fixture by
    // hand.
    void TestBody() override {
    }
};

TEST(SignalPathMissingFileTest, FailsAtOnceWithTheMissingPath) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder exists but stays empty, so that only the file itself is missing.
    ASSERT_TRUE(QDir(dir.path()).mkpath("src/test"));
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    QElapsedTimer timer;
    timer.start();
    testing::TestPartResultArray results;
    // Construction and destruction both happen while failures are intercepted. SetUp is not run,
    // as gtest does not drive this object.
    interceptFailures(&results, [] { BareSignalPath fixture; });
    // The current directory belongs to the whole process. It is restored before the next ASSERT,
    // which could return early and leave later tests in the temporary folder.
    QDir::setCurrent(previous);
    ASSERT_EQ(1, results.size());
    EXPECT_NE(nullptr, strstr(results.GetTestPartResult(0).message(), "sine-30.wav"))
            << results.GetTestPartResult(0).message();
    EXPECT_LT(timer.elapsed(), 5000);
}

} // namespace
