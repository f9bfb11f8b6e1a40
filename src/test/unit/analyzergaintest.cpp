/*
 * Checks the ReplayGain 1.0 computation and the two gain analyzers against levels worked out
 * separately, from the filter's coefficient tables and from the known level of sine tones. The
 * first tests drive ReplayGain directly through titleGainOf(), which brings the samples to 16-bit
 * scale. The fixture tests run AnalyzerGain or AnalyzerEbur128 over a track and read the result
 * back from it. The version in the settings, 1 or 2, picks which of the two analyzers takes part,
 * so it has to be set before an analyzer is run.
 */
#include <gtest/gtest.h>

#include <QFileInfo>

#include <cmath>
#include <complex>
#include <vector>

#include "analyzer/analyzerebur128.h"
#include "analyzer/analyzergain.h"
#include "replaygain/replaygain.h"
#include "replaygain/replaygaintables.h"
#include "test/tarvotest.h"
#include "test/unit/analyzertesthelpers.h"
#include "test/unit/messagecapture.h"
#include "track/replaygainsettings.h"
#include "track/track.h"

namespace {

// What titleGain() answers for a title without a full window. Float holds this whole number
// exactly, so the tests can compare it with EXPECT_EQ.
constexpr float kNotEnoughSamples = -24601.0f;

// Interleaved stereo sine, the same on both channels.
std::vector<float> stereoSine(double frequency, int sampleRate, double amplitude, int frames) {
    std::vector<float> samples(static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        // The phase is computed from the frame index in double precision, so no rounding error
        // builds up over a long tone.
        const float value = static_cast<float>(
                amplitude * std::sin(2.0 * M_PI * frequency * i / sampleRate));
        samples[2 * i] = value;
        samples[2 * i + 1] = value;
    }
    return samples;
}

// |H| of the equal-loudness filter at the frequency, evaluated from the
// coefficient tables in the frequency domain.
double filterMagnitude(int rateIndex, double frequency, int sampleRate) {
    // The rate index must belong to the sample rate: in the cases below 0 goes with 48000 Hz, 1
    // with 44100 Hz and 4 with 22050 Hz.
    const std::complex<double> z =
            std::polar(1.0, -2.0 * M_PI * frequency / sampleRate); // z^-1
    // Evaluates numerator and denominator as polynomials in z^-1. The power starts at 1, so the
    // first table entry weighs the current sample, in a as well as in b.
    auto response = [&](const float* b, const float* a, int n) {
        std::complex<double> num = 0.0;
        std::complex<double> den = 0.0;
        std::complex<double> power = 1.0;
        for (int k = 0; k < n; ++k) {
            num += static_cast<double>(b[k]) * power;
            den += static_cast<double>(a[k]) * power;
            power *= z;
        }
        return num / den;
    };
    // The two filters run one after the other, so their responses multiply.
    return std::abs(response(replaygain::kYuleB[rateIndex], replaygain::kYuleA[rateIndex],
                   replaygain::kYuleCoefficients) *
            response(replaygain::kButterB[rateIndex], replaygain::kButterA[rateIndex],
                    replaygain::kButterCoefficients));
}

// Feeds planar copies of interleaved samples in blocks of the given size.
float titleGainOf(ReplayGain* pReplayGain, const std::vector<float>& interleaved,
        int blockFrames, float scale = 32767.0f) {
    // Samples in the range -1 to 1 are scaled because ReplayGain measures levels at 16-bit scale.
    // The block size must be positive, or the loop below would not advance.
    const int frames = static_cast<int>(interleaved.size() / 2);
    std::vector<float> left(frames);
    std::vector<float> right(frames);
    for (int i = 0; i < frames; ++i) {
        left[i] = interleaved[2 * i] * scale;
        right[i] = interleaved[2 * i + 1] * scale;
    }
    for (int i = 0; i < frames; i += blockFrames) {
        const int count = std::min(blockFrames, frames - i);
        // EXPECT instead of ASSERT, as the fatal macros can only be used in functions that return
        // void.
        EXPECT_TRUE(pReplayGain->process(left.data() + i, right.data() + i, count));
    }
    // This also ends the title: the next samples passed to the same object count for a new one.
    return pReplayGain->titleGain();
}

TEST(ReplayGainAnalysisTest, supportedRatesAndChannels) {
    ReplayGain replayGain;
    for (int rate : {48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000}) {
        EXPECT_TRUE(replayGain.initialise(rate, 2)) << rate;
        EXPECT_TRUE(replayGain.initialise(rate, 1)) << rate;
    }
    EXPECT_FALSE(replayGain.initialise(96000, 2));
    EXPECT_FALSE(replayGain.initialise(44100, 3));
    EXPECT_FALSE(replayGain.initialise(44100, 0));
    // An object that was never initialised must refuse samples instead of measuring with no rate
    // set.
    ReplayGain uninitialised;
    float sample = 0.0f;
    EXPECT_FALSE(uninitialised.process(&sample, &sample, 1));
}

TEST(ReplayGainAnalysisTest, silenceGivesReferenceGain) {
    ReplayGain replayGain;
    ASSERT_TRUE(replayGain.initialise(44100, 2));
    // Two seconds of zeros count as a level of 0 dB, so the gain is the reference of 64.82 dB
    // itself.
    EXPECT_FLOAT_EQ(64.82f, titleGainOf(&replayGain, std::vector<float>(44100 * 2 * 2), 4096));
}

// Steady tones: every window has the same level, so the gain is the
// reference minus the level of the filtered tone.
TEST(ReplayGainAnalysisTest, steadyTones) {
    struct Case {
        int sampleRate;
        int rateIndex;
        double frequency;
        double amplitude;
    };
    const Case cases[] = {
            {44100, 1, 1000.0, 1.0},
            {44100, 1, 100.0, 0.5},
            {48000, 0, 3000.0, 0.25},
            {22050, 4, 440.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sampleRate << " Hz, " << c.frequency << " Hz");
        ReplayGain replayGain;
        ASSERT_TRUE(replayGain.initialise(c.sampleRate, 2));
        const double magnitude = filterMagnitude(c.rateIndex, c.frequency, c.sampleRate);
        // The RMS of a sine is its amplitude divided by the square root of 2. Amplitude 0.5 gives
        // 32767 * 0.5 / 1.4142 = 11585, or 81.28 dB, before the filter's magnitude is applied.
        const double rms = c.amplitude * 32767.0 * magnitude / std::sqrt(2.0);
        const double expected = 64.82 - 20.0 * std::log10(rms);
        const float gain = titleGainOf(&replayGain,
                stereoSine(c.frequency, c.sampleRate, c.amplitude, c.sampleRate * 3), 4096);
        EXPECT_NEAR(expected, gain, 0.05);
    }
}

TEST(ReplayGainAnalysisTest, fullScaleToneAt1kHz) {
    ReplayGain replayGain;
    ASSERT_TRUE(replayGain.initialise(44100, 2));
    const float gain = titleGainOf(&replayGain, stereoSine(1000.0, 44100, 1.0, 44100 * 2), 4096);
    // A full-scale sine is 87.30 dB at 16-bit scale, and the published
    // filter takes 8.31 dB off at 1 kHz: 64.82 - 87.30 + 8.31.
    EXPECT_NEAR(-14.17, gain, 0.03);
}

// The result does not depend on how the samples are split into calls,
// also for calls shorter than the filter history.
TEST(ReplayGainAnalysisTest, blockSizeDoesNotMatter) {
    std::vector<float> samples = stereoSine(1234.0, 44100, 0.7, 44100);
    // A loud second half, so that the histogram has more than one step.
    for (size_t i = samples.size() / 2; i < samples.size(); ++i) {
        samples[i] *= 1.3f;
    }
    ReplayGain replayGain;
    ASSERT_TRUE(replayGain.initialise(44100, 2));
    const float whole = titleGainOf(&replayGain, samples, 44100);
    // 2205 frames are exactly one 50 ms window at 44.1 kHz. With blocks of 4096 the first window
    // ends inside a call, and with blocks of 1 it takes 2205 calls to fill one.
    for (int block : {1, 7, 10, 11, 2205, 4096}) {
        // Initialised again for each block size, so that every run starts from the same state as
        // the reference run.
        ASSERT_TRUE(replayGain.initialise(44100, 2));
        EXPECT_FLOAT_EQ(whole, titleGainOf(&replayGain, samples, block)) << block;
    }
}

TEST(ReplayGainAnalysisTest, monoEqualsStereoWithEqualChannels) {
    const std::vector<float> samples = stereoSine(500.0, 44100, 0.5, 44100);
    ReplayGain stereo;
    ASSERT_TRUE(stereo.initialise(44100, 2));
    const float stereoGain = titleGainOf(&stereo, samples, 4096);
    ReplayGain mono;
    ASSERT_TRUE(mono.initialise(44100, 1));
    std::vector<float> left(44100);
    for (int i = 0; i < 44100; ++i) {
        // The same scale as the default of titleGainOf(); any other would shift the mono gain
        // against the stereo one.
        left[i] = samples[2 * i] * 32767.0f;
    }
    // With one channel the right pointer is not needed and may be null.
    ASSERT_TRUE(mono.process(left.data(), nullptr, 44100));
    EXPECT_FLOAT_EQ(stereoGain, mono.titleGain());
}

TEST(ReplayGainAnalysisTest, shortTitleAndConsecutiveTitles) {
    ReplayGain replayGain;
    ASSERT_TRUE(replayGain.initialise(44100, 2));
    // One frame short of a 50 ms window.
    EXPECT_EQ(kNotEnoughSamples,
            titleGainOf(&replayGain, stereoSine(1000.0, 44100, 1.0, 2204), 4096));
    // Asked again without new samples, the object has no window to report either.
    EXPECT_EQ(kNotEnoughSamples, replayGain.titleGain());
    // A loud title does not leak into the next, silent one.
    const float loud = titleGainOf(&replayGain, stereoSine(1000.0, 44100, 1.0, 44100), 4096);
    // About -14 dB, as computed for the full-scale tone above.
    EXPECT_LT(loud, 0.0f);
    EXPECT_FLOAT_EQ(64.82f, titleGainOf(&replayGain, std::vector<float>(44100 * 2), 4096));
    // The silent title leaves nothing behind either: the same tone gives the first result again.
    EXPECT_FLOAT_EQ(loud, titleGainOf(&replayGain, stereoSine(1000.0, 44100, 1.0, 44100), 4096));
}

// Gives each test a track without a stored gain and settings with version 1, under which
// AnalyzerGain is active. The tests of AnalyzerEbur128 switch to version 2 themselves.
class AnalyzerGainTest : public TarvoTest {
  protected:
    AnalyzerGainTest() {
        m_pTrack = Track::createUncached(QFileInfo());
        ReplayGainSettings(config()).setReplayGainAnalyzerVersion(1);
    }

    // A true result means that the analyzer took part, not that it stored a gain: the short track
    // and the unsupported rate below give true and store nothing.
    bool run(Analyzer* pAnalyzer, int sampleRate, const std::vector<float>& samples) {
        return analyzertest::runAnalyzer(pAnalyzer, m_pTrack, sampleRate, samples);
    }

    TrackPointer m_pTrack;
};

TEST_F(AnalyzerGainTest, storesRatioOfGain) {
    AnalyzerGain analyzer(config());
    const std::vector<float> samples = stereoSine(1000.0, 44100, 0.5, 44100 * 2);
    // Measures the same samples without the analyzer, so the test checks the scaling and
    // conversion around the computation and not the filter again.
    ReplayGain reference;
    ASSERT_TRUE(reference.initialise(44100, 2));
    const float gain = titleGainOf(&reference, samples, 4096);

    // A ratio of 0 counts as no gain, so the analysis still runs, while the peak of 0.75 shows
    // that storing a new ratio keeps the peak.
    m_pTrack->setReplayGain(tarvo::ReplayGain(0.0, 0.75f));
    ASSERT_TRUE(run(&analyzer, 44100, samples));
    // Decibels become a ratio by 10^(gain / 20); a gain of about -8.15 dB gives about 0.39. The
    // casts repeat the rounding to float, without which the comparison as double would fail.
    EXPECT_DOUBLE_EQ(static_cast<float>(std::pow(10.0, gain * 0.05f)),
            m_pTrack->getReplayGain().getRatio());
    EXPECT_FLOAT_EQ(0.75f, m_pTrack->getReplayGain().getPeak());
}

TEST_F(AnalyzerGainTest, silenceIsNoFailure) {
    AnalyzerGain analyzer(config());
    ASSERT_TRUE(run(&analyzer, 44100, std::vector<float>(44100 * 2)));
    // 64.82 dB is a ratio of about 1742. It is stored as it is, with no upper limit.
    EXPECT_DOUBLE_EQ(static_cast<float>(std::pow(10.0, 64.82f * 0.05f)),
            m_pTrack->getReplayGain().getRatio());
}

TEST_F(AnalyzerGainTest, shortTrackLeavesGainUnchanged) {
    LogLevelScope debugLevel(3);
    // The capture has to exist before the run, since it is searched afterwards for a message
    // written during it.
    MessageCapture capture;
    AnalyzerGain analyzer(config());
    ASSERT_TRUE(run(&analyzer, 44100, stereoSine(1000.0, 44100, 0.5, 2204)));
    EXPECT_FALSE(m_pTrack->getReplayGain().hasRatio());
    EXPECT_TRUE(capture.contains("ReplayGain 1.0 analysis failed"));
}

TEST_F(AnalyzerGainTest, unsupportedRateTakesPartButStoresNothing) {
    AnalyzerGain analyzer(config());
    // 96000 Hz is refused by ReplayGain::initialise(), yet the analyzer still reports that it
    // takes part; the track just ends without a ratio.
    EXPECT_TRUE(run(&analyzer, 96000, stereoSine(1000.0, 96000, 0.5, 96000)));
    EXPECT_FALSE(m_pTrack->getReplayGain().hasRatio());
}

TEST_F(AnalyzerGainTest, settingsDecideWhetherToAnalyse) {
    AnalyzerGain analyzer(config());
    ReplayGainSettings settings(config());
    // No gain is stored yet and version 1 is set, so there is work to do. A length of 0 samples is
    // refused all the same.
    EXPECT_FALSE(analyzer.isDisabledOrLoadStoredSuccess(m_pTrack));
    EXPECT_FALSE(analyzer.initialize(m_pTrack, 44100, 0));

    m_pTrack->setReplayGain(tarvo::ReplayGain(0.5, 1.0f));
    EXPECT_TRUE(analyzer.isDisabledOrLoadStoredSuccess(m_pTrack));
    // The analyzer was built before this change and still follows it, so it reads the settings at
    // the call and not just at construction.
    settings.setReplayGainReanalyze(true);
    EXPECT_FALSE(analyzer.isDisabledOrLoadStoredSuccess(m_pTrack));

    settings.setReplayGainAnalyzerVersion(2);
    // With version 2 this analyzer counts as disabled, even though reanalysis is still switched
    // on.
    EXPECT_TRUE(analyzer.isDisabledOrLoadStoredSuccess(m_pTrack));
    EXPECT_FALSE(analyzer.initialize(m_pTrack, 44100, 1000));
}

TEST_F(AnalyzerGainTest, ebur128OfTones) {
    ReplayGainSettings(config()).setReplayGainAnalyzerVersion(2);
    struct Case {
        double lufs;
        double expectedRatio;
    };
    // A stereo 997 Hz sine of amplitude A measures 20 log10(A) LUFS.
    const Case cases[] = {{-18.0, 1.0}, {-24.0, std::pow(10.0, 0.3)}, {-12.0, std::pow(10.0, -0.3)}};
    // The reference is -18 LUFS. A tone at -24 needs 6 dB more, a ratio of 10^(6 / 20) = 1.995,
    // and one at -12 needs 6 dB less, 0.501.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lufs);
        // Removes the gain of the previous case, which would otherwise count as a stored result
        // and keep the next analysis from running.
        m_pTrack->setReplayGain(tarvo::ReplayGain());
        AnalyzerEbur128 analyzer(config());
        ASSERT_TRUE(run(&analyzer, 44100,
                stereoSine(997.0, 44100, std::pow(10.0, c.lufs / 20.0), 44100 * 5)));
        // The tolerance of 0.5 per cent is relative to the ratio and equals about 0.04 dB in each
        // case.
        EXPECT_NEAR(c.expectedRatio, m_pTrack->getReplayGain().getRatio(), 0.005 * c.expectedRatio);
    }
}

TEST_F(AnalyzerGainTest, ebur128OfSilenceAndSettings) {
    MessageCapture capture;
    ReplayGainSettings settings(config());
    settings.setReplayGainAnalyzerVersion(2);
    AnalyzerEbur128 analyzer(config());
    m_pTrack->setReplayGain(tarvo::ReplayGain(0.0, 0.5f));
    // Unlike ReplayGain 1.0, this measurement has no valid result for silence, so finalize() logs
    // that and leaves the ratio unset.
    ASSERT_TRUE(run(&analyzer, 44100, std::vector<float>(44100 * 2 * 3)));
    EXPECT_TRUE(capture.contains("AnalyzerEbur128::finalize() averageLufs invalid:"));
    EXPECT_FALSE(m_pTrack->getReplayGain().hasRatio());

    m_pTrack->setReplayGain(tarvo::ReplayGain(0.5, 1.0f));
    EXPECT_TRUE(analyzer.isDisabledOrLoadStoredSuccess(m_pTrack));
    settings.setReplayGainReanalyze(true);
    EXPECT_FALSE(analyzer.isDisabledOrLoadStoredSuccess(m_pTrack));
    settings.setReplayGainAnalyzerVersion(1);
    EXPECT_FALSE(analyzer.initialize(m_pTrack, 44100, 1000));
    // A cleaned-up measurement stores nothing.
    settings.setReplayGainAnalyzerVersion(2);
    // Takes part although a gain of 0.5 is stored, because reanalysis is still on. 88200 samples
    // are the 44100 stereo frames of the tone below.
    ASSERT_TRUE(analyzer.initialize(m_pTrack, 44100, 88200));
    const std::vector<float> tone = stereoSine(997.0, 44100, 0.5, 44100);
    analyzer.process(tone.data(), static_cast<int>(tone.size()));
    analyzer.cleanup(m_pTrack);
    // After cleanup() there is no measurement left to finish, so the stored ratio of 0.5 must
    // survive this call.
    analyzer.finalize(m_pTrack);
    EXPECT_DOUBLE_EQ(0.5, m_pTrack->getReplayGain().getRatio());
}

} // namespace
