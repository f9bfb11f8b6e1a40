/*
 * Runs the beat and key analyzers on generated samples, with small test Vamp plug-ins in place of
 * real detectors, so the expected tempo and key follow from the input. The fixture writes the
 * plug-in choice and detection switches to the configuration, and run feeds the samples to an
 * analyzer, which leaves its result on the shared track. Most of the remaining checks ask whether
 * a stored result still counts as current: tests change a setting, usually initialize the analyzer
 * again, and then query isDisabledOrLoadStoredSuccess. Captured log messages tell apart the
 * reasons for skipping or repeating an analysis.
 */
#include <gtest/gtest.h>

#include <QFileInfo>

#include <vector>

#include "analyzer/analyzerbeats.h"
#include "analyzer/analyzerkey.h"
#include "test/tarvotest.h"
#include "test/unit/analyzertesthelpers.h"
#include "test/unit/messagecapture.h"
#include "test/unit/vamptestpath.h"
#include "track/beatfactory.h"
#include "track/beats.h"
#include "track/keyfactory.h"
#include "track/keys.h"
#include "track/track.h"

namespace {

constexpr int kSampleRate = 44100;

// Interleaved stereo clicks of 10 frames at 0.9, one every period frames
// from the first one on.
std::vector<float> clicks(int frames, int first, int period) {
    // Two samples per frame, silent to begin with; the loops below only write the clicks.
    std::vector<float> samples(static_cast<size_t>(frames) * 2, 0.0f);
    // The period must be positive, or the loop never ends, and first must not be negative, as it
    // becomes an index.
    for (int click = first; click < frames; click += period) {
        // A click that starts within the last 10 frames is cut short so that it stays inside the
        // buffer.
        for (int i = click; i < std::min(frames, click + 10); ++i) {
            samples[2 * i] = samples[2 * i + 1] = 0.9f;
        }
    }
    return samples;
}

// The settings made here are the starting point of each test, which then overrides single values
// through set. The plug-in path is added first, before an analyzer can look for the test library.
class AnalyzerBeatsKeyTest : public TarvoTest {
  protected:
    AnalyzerBeatsKeyTest() {
        vamptest::addTestPluginPath();
        // The track needs no audio file, as the samples are handed to the analyzer directly.
        m_pTrack = Track::createUncached(QFileInfo());
        m_pTrack->setSampleRate(kSampleRate);
        set("[BPM]", "BPMDetectionEnabled", "1");
        set("[BPM]", "BeatDetectionFixedTempoAssumption", "1");
        set("[Vamp]", "AnalyserBeatLibrary", "tarvotestvamp");
        set("[Vamp]", "AnalyserBeatPluginID", "test-clicks:0");
        set("[Key]", "KeyDetectionEnabled", "1");
        set("[Vamp]", "AnalyserKeyLibrary", "tarvotestvamp");
        set("[Vamp]", "AnalyserKeyPluginID", "test-key:0");
    }

    void set(const char* group, const char* item, const QString& value) {
        config()->setValue(ConfigKey(group, item), value);
    }

    // The result is false when the analyzer declines the track, as with detection switched off or
    // the BPM locked.
    bool run(Analyzer* pAnalyzer, const std::vector<float>& samples) {
        return analyzertest::runAnalyzer(pAnalyzer, m_pTrack, kSampleRate, samples);
    }

    TrackPointer m_pTrack;
};

// 120 BPM: a click every 22050 frames, the first after 0.25 s.
TEST_F(AnalyzerBeatsKeyTest, beatsOfClickTrack) {
    AnalyzerBeats analyzer(config(), false);
    // 20 seconds hold 40 clicks, at frames 11025, 33075 and so on. 22050 frames are half a second
    // at 44100 Hz, which makes 120 beats a minute.
    ASSERT_TRUE(run(&analyzer, clicks(kSampleRate * 20, 11025, 22050)));
    BeatsPointer pBeats = m_pTrack->getBeats();
    ASSERT_TRUE(pBeats);
    EXPECT_NEAR(120.0, pBeats->getBpm(), 0.5);
    // Beat positions are in interleaved samples.
    EXPECT_NEAR(2 * 11025, pBeats->findNextBeat(0), 2 * 441);
    EXPECT_EQ("BeatGrid-2.0", pBeats->getVersion());
    // The same settings find the stored beats current.
    EXPECT_TRUE(analyzer.isDisabledOrLoadStoredSuccess(m_pTrack));
}

TEST_F(AnalyzerBeatsKeyTest, beatDetectionSwitchedOffOrLocked) {
    LogLevelScope debugLevel(3);
    MessageCapture capture;
    set("[BPM]", "BPMDetectionEnabled", "0");
    AnalyzerBeats analyzer(config(), false);
    // One second of sound is enough here because the analyzer declines before it detects anything.
    EXPECT_FALSE(run(&analyzer, clicks(kSampleRate, 100, 22050)));
    EXPECT_TRUE(capture.contains("Beat calculation is deactivated"));
    // Forced detection ignores the switch.
    AnalyzerBeats forced(config(), true);
    EXPECT_TRUE(run(&forced, clicks(kSampleRate * 10, 100, 22050)));
    ASSERT_TRUE(m_pTrack->getBeats());

    set("[BPM]", "BPMDetectionEnabled", "1");
    // The beats of the forced run are cleared first, so that finding none afterwards shows the
    // locked run made none.
    m_pTrack->setBeats(BeatsPointer());
    m_pTrack->setBpmLocked(true);
    // The same analyzer was declined earlier for the switch and is now declined for the lock, so
    // it must read the switch anew at each start.
    EXPECT_FALSE(run(&analyzer, clicks(kSampleRate * 10, 100, 22050)));
    EXPECT_FALSE(m_pTrack->getBeats());
    EXPECT_TRUE(capture.contains("Track is BpmLocked: Beat calculation will not start"));
}

// Without plug-in settings the default beat tracker is asked for.
TEST_F(AnalyzerBeatsKeyTest, defaultBeatPluginWhenSettingsAbsent) {
    LogLevelScope debugLevel(3);
    MessageCapture capture;
    set("[Vamp]", "AnalyserBeatLibrary", "");
    set("[Vamp]", "AnalyserBeatPluginID", "");
    AnalyzerBeats analyzer(config(), false);
    // No samples are processed: the choice of plug-in is made during initialize, and that is all
    // the test looks at.
    analyzer.initialize(m_pTrack, kSampleRate, 88200);
    analyzer.cleanup(m_pTrack);
    EXPECT_FALSE(capture.contains("VampAnalyzer: got malformed pluginId"));
    // Either message will do, so the test passes whether or not the default plug-in is installed
    // on the machine.
    EXPECT_TRUE(capture.contains("qm-tempotracker:0") ||
            capture.contains("VampAnalyzer: Cannot load Vamp Plug-in."));
}

TEST_F(AnalyzerBeatsKeyTest, storedBeatsAgainstChangedSettings) {
    LogLevelScope debugLevel(3);
    AnalyzerBeats analyzer(config(), false);
    ASSERT_TRUE(run(&analyzer, clicks(kSampleRate * 10, 11025, 22050)));
    ASSERT_TRUE(analyzer.isDisabledOrLoadStoredSuccess(m_pTrack));

    // Another tempo assumption makes them outdated.
    set("[BPM]", "BeatDetectionFixedTempoAssumption", "0");
    set("[BPM]", "ReanalyzeWhenSettingsChange", "1");
    // Initialize takes in the changed settings before the query below. With no samples processed,
    // the track keeps the beats of the first run, which the next steps need.
    analyzer.initialize(m_pTrack, kSampleRate, 88200);
    analyzer.cleanup(m_pTrack);
    EXPECT_FALSE(analyzer.isDisabledOrLoadStoredSuccess(m_pTrack));

    // Capturing starts only here, so the message expected below cannot come from the earlier
    // initialize.
    MessageCapture capture;
    set("[BPM]", "ReanalyzeWhenSettingsChange", "0");
    // The beats are as outdated as before, but with reanalysis off they are kept and the analysis
    // is skipped.
    analyzer.initialize(m_pTrack, kSampleRate, 88200);
    EXPECT_TRUE(analyzer.isDisabledOrLoadStoredSuccess(m_pTrack));
    EXPECT_TRUE(capture.contains("Beat calculation skips analyzing because the track has"));

    // Fast analysis is part of the settings as well.
    set("[BPM]", "BeatDetectionFixedTempoAssumption", "1");
    set("[BPM]", "FastAnalysisEnabled", "1");
    set("[BPM]", "ReanalyzeWhenSettingsChange", "1");
    // The tempo assumption is back at the value the stored beats were made with, leaving fast
    // analysis as the only difference that can make them outdated.
    analyzer.initialize(m_pTrack, kSampleRate, 88200);
    analyzer.cleanup(m_pTrack);
    EXPECT_FALSE(analyzer.isDisabledOrLoadStoredSuccess(m_pTrack));
}

TEST_F(AnalyzerBeatsKeyTest, zeroBpmBeatsAreReplaced) {
    LogLevelScope debugLevel(3);
    MessageCapture capture;
    // A grid of 0 BPM counts as no usable result. It is replaced although the test never turns on
    // ReanalyzeWhenSettingsChange.
    m_pTrack->setBeats(BeatFactory::makeBeatGrid(*m_pTrack, 0.0, 0.0));
    AnalyzerBeats analyzer(config(), false);
    ASSERT_TRUE(run(&analyzer, clicks(kSampleRate * 10, 11025, 22050)));
    EXPECT_TRUE(capture.contains("BPM is 0 for track so re-analyzing despite preference settings."));
    EXPECT_TRUE(capture.contains("Replacing 0-BPM beatgrid with a"));
    ASSERT_TRUE(m_pTrack->getBeats());
    EXPECT_NEAR(120.0, m_pTrack->getBeats()->getBpm(), 0.5);
}

// The test key detector reports the block peak x 100 as key number: 5,
// then 30 (no key, dropped), then 10.
TEST_F(AnalyzerBeatsKeyTest, keysOfDetector) {
    // Seven seconds of stereo: two at level 0.05, two at 0.30 and three at 0.10.
    std::vector<float> samples(static_cast<size_t>(kSampleRate) * 7 * 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        const size_t frame = i / 2;
        const float level = frame < 2u * kSampleRate ? 0.05f : frame < 4u * kSampleRate ? 0.30f : 0.10f;
        // The sign flips from frame to frame and both channels are equal, so the peak magnitude
        // within a section stays at its level.
        samples[i] = (frame % 2) ? -level : level;
    }
    AnalyzerKey analyzer(config());
    ASSERT_TRUE(run(&analyzer, samples));
    const Keys keys = m_pTrack->getKeys();
    ASSERT_TRUE(keys.isValid());
    // With 30 dropped, no other key follows 5 until second 4, so 5 covers four seconds against
    // three for 10. Counting only its own two seconds, it would be the shorter one.
    EXPECT_EQ(5, static_cast<int>(keys.getGlobalKey()));
    EXPECT_EQ("KeyMap-1.0", keys.getVersion());
    EXPECT_TRUE(analyzer.isDisabledOrLoadStoredSuccess(m_pTrack));

    // Fast analysis makes the stored keys outdated.
    LogLevelScope debugLevel(3);
    MessageCapture capture;
    set("[Key]", "FastAnalysisEnabled", "1");
    // Outdated keys are still accepted while ReanalyzeWhenSettingsChange is not set; the log
    // message is the only sign of the difference.
    EXPECT_TRUE(analyzer.isDisabledOrLoadStoredSuccess(m_pTrack));
    EXPECT_TRUE(capture.contains("Track has previous key detection result that is not up"));
    set("[Key]", "ReanalyzeWhenSettingsChange", "1");
    // Now initialize agrees to analyze again. Cleanup ends that run without any samples, and the
    // old keys no longer pass as current.
    ASSERT_TRUE(analyzer.initialize(m_pTrack, kSampleRate, 88200));
    analyzer.cleanup(m_pTrack);
    EXPECT_FALSE(analyzer.isDisabledOrLoadStoredSuccess(m_pTrack));
}

TEST_F(AnalyzerBeatsKeyTest, keyDetectionSwitchedOff) {
    LogLevelScope debugLevel(3);
    MessageCapture capture;
    set("[Key]", "KeyDetectionEnabled", "0");
    AnalyzerKey analyzer(config());
    // Called directly instead of through run, since the refusal already comes from initialize and
    // no samples are needed.
    EXPECT_FALSE(analyzer.initialize(m_pTrack, kSampleRate, 88200));
    EXPECT_TRUE(capture.contains("Key detection is deactivated"));
    EXPECT_FALSE(m_pTrack->getKeys().isValid());
}

} // namespace
