/*
 * Feeds generated signals of known tempo, first beat and key through two Vamp plug-ins and
 * compares what comes back with the figures the signals were built from. Apart from the loading
 * test, the path is the same: interleaved stereo samples go to analyse, which streams them through
 * a fresh VampAnalyzer for one plug-in output and returns a PluginRun to check. The number after
 * the colon in a plug-in id is the output's place in the list that
 * pluginsLoadByKeyWithTheirOutputs pins down. The tests share no state, so they can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <QVector>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "analyzer/vamp/vampanalyzer.h"
#include "analyzer/vamp/vamppluginadapter.h"
#include "test/unit/tarvominimalsignals.h"

// The program's own Vamp plug-in library, loaded by its plug-in keys through
// the SDK's loader and run as the beat and key analyzers run it.
namespace {

using namespace tarvominimaltest;

constexpr int kRate = 44100;
const QString kLibrary = QStringLiteral("libtarvominimal");

// What one plug-in output gave for one signal. Both lists stay empty unless the whole signal went
// through, so tests assert initialised before they judge them.
struct PluginRun {
    // True only when Init and every Process call succeeded; a block refused midway clears it
    // again.
    bool initialised = false;
    QVector<double> frames;
    QVector<double> values;
};

// Runs one plug-in output over the stereo samples in the queue's blocks.
PluginRun analyse(const QString& pluginId, const std::vector<float>& samples, int rate = kRate) {
    PluginRun run;
    VampAnalyzer vamp;
    // The length is given in floats, counting both channels, not in stereo frames.
    run.initialised = vamp.Init(kLibrary, pluginId, rate, static_cast<int>(samples.size()), false);
    if (!run.initialised) {
        return run;
    }
    // Steps in floats: 8192 of them are 4096 stereo frames. The step is even, so each block starts
    // on a left sample. The last block takes what remains: 30 s at 44100 Hz are 2646000 floats,
    // that is 322 full blocks and one of 8176.
    for (size_t i = 0; i < samples.size(); i += 8192) {
        if (!vamp.Process(samples.data() + i,
                    static_cast<int>(std::min<size_t>(8192, samples.size() - i)))) {
            run.initialised = false;
            return run;
        }
    }
    // Results are read only after Finish, when the plug-in has been told that no more input
    // follows.
    vamp.Finish();
    run.frames = vamp.GetFeatureFrames();
    run.values = vamp.GetFeatureLastValues();
    return run;
}

// Least-squares tempo of beat positions (frames), numbered by the true period.
double fittedBpm(const QVector<double>& frames, double bpm, int rate = kRate) {
    // Frames per beat at the true tempo: 22050 for 120 BPM at 44100 Hz.
    const double period = 60.0 * rate / bpm;
    double sumX = 0, sumY = 0, sumXX = 0, sumXY = 0;
    for (double frame : frames) {
        // Numbers a beat by its distance from the first, not by its place in the list, so a missed
        // beat leaves a gap instead of bending the line: at 120 BPM, frames 0, 22050 and 66150
        // become beats 0, 1 and 3.
        const double x = std::round((frame - frames.front()) / period);
        sumX += x;
        sumY += frame;
        sumXX += x * x;
        sumXY += x * frame;
    }
    const double n = frames.size();
    // The slope is in frames per beat. The divisor is zero unless at least two beats have
    // different numbers, which is why callers first assert that there are two or more beats.
    const double slope = (n * sumXY - sumX * sumY) / (n * sumXX - sumX * sumX);
    return 60.0 * rate / slope;
}

TEST(TarvoMinimalTest, pluginsLoadByKeyWithTheirOutputs) {
    struct Case {
        const char* identifier;
        std::vector<std::string> outputs;
    };
    // The order of the outputs counts, as the vectors are compared element by element and the
    // other tests pick outputs by index, such as 2 for tempo or key.
    const Case cases[] = {
            {"qm-tempotracker", {"beats", "detection_fn", "tempo"}},
            {"qm-keydetector", {"tonic", "mode", "key"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        const auto key = tarvo::VampPluginAdapter::composePluginKey(
                kLibrary.toStdString(), c.identifier);
        EXPECT_EQ(std::string("libtarvominimal:") + c.identifier, key);
        tarvo::VampPluginAdapter adapter;
        adapter.loadPlugin(key, kRate, Vamp::HostExt::PluginLoader::ADAPT_ALL_SAFE);
        // Ends the test here, since the queries below need a loaded plug-in.
        ASSERT_TRUE(adapter.isPluginLoaded());
        EXPECT_EQ(c.identifier, adapter.getIdentifier());
        std::vector<std::string> outputs;
        for (const auto& output : adapter.getOutputDescriptors()) {
            outputs.push_back(output.identifier);
        }
        EXPECT_EQ(c.outputs, outputs);
        EXPECT_GT(adapter.getPreferredBlockSize(), 0u);
        // Equal step and block size means that successive blocks neither overlap nor leave gaps.
        EXPECT_EQ(adapter.getPreferredBlockSize(), adapter.getPreferredStepSize());
    }
}

// Tempo within 0.5 BPM and the first beat within 10 ms, for clicks and for
// a drum pattern across the tempo range, also after a silent lead-in.
TEST(TarvoMinimalTest, beatsOfClickAndDrumPatterns) {
    // The signal to build and, at the same time, the expected result; firstBeat is in seconds.
    struct Case {
        Pattern pattern;
        double bpm;
        double firstBeat;
    };
    // Some lead-ins last longer than a beat: 2.31 s at 140 BPM is over five periods, so a beat
    // grid carried back into the silence would fail the first-beat check.
    const Case cases[] = {
            {Pattern::Clicks, 80.0, 0.25},
            {Pattern::Clicks, 92.5, 0.0},
            {Pattern::Clicks, 110.0, 0.4},
            {Pattern::Clicks, 123.7, 0.137},
            {Pattern::Clicks, 140.0, 2.31},
            {Pattern::Clicks, 161.3, 0.05},
            {Pattern::Clicks, 180.0, 0.3},
            {Pattern::Drums, 80.0, 0.1},
            {Pattern::Drums, 95.0, 0.61},
            {Pattern::Drums, 118.2, 0.0},
            {Pattern::Drums, 128.0, 0.2},
            {Pattern::Drums, 145.5, 1.7},
            {Pattern::Drums, 170.0, 0.33},
            {Pattern::Drums, 180.0, 0.08},
    };
    constexpr double kSeconds = 30.0;
    double worstTempo = 0.0;
    double worstFirstBeat = 0.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.pattern == Pattern::Clicks ? "clicks " : "drums ")
                                        << c.bpm << " BPM, first beat " << c.firstBeat);
        const PluginRun run = analyse("qm-tempotracker:0",
                beatPattern(c.pattern, c.bpm, c.firstBeat, kSeconds, kRate));
        ASSERT_TRUE(run.initialised);
        // Beats at firstBeat, then one per period up to the end: for 80 BPM from 0.25 s, 29.75 *
        // 80 / 60 = 39.67, so 39 more after the first, 40 in all.
        const int expectedBeats =
                static_cast<int>(std::floor((kSeconds - c.firstBeat) * c.bpm / 60.0)) + 1;
        ASSERT_GE(run.frames.size(), 2);
        // Guards what the fit can hide: fittedBpm numbers beats by the true period, so extra beats
        // halfway between would hardly move its slope. One beat more or less is allowed.
        EXPECT_NEAR(expectedBeats, run.frames.size(), 1);
        const double tempoError = std::abs(fittedBpm(run.frames, c.bpm) - c.bpm);
        const double firstBeatError = std::abs(run.frames.front() / kRate - c.firstBeat);
        EXPECT_LT(tempoError, 0.5);
        EXPECT_LT(firstBeatError, 0.010);
        worstTempo = std::max(worstTempo, tempoError);
        worstFirstBeat = std::max(worstFirstBeat, firstBeatError);
    }
    // Reached only if no assertion ended the loop; shows how much of the two tolerances is used
    // up.
    std::printf("beats: worst tempo error %.3f BPM, worst first beat error %.1f ms\n",
            worstTempo, worstFirstBeat * 1000.0);
}

// The tempo output carries the BPM as one value at the first beat.
TEST(TarvoMinimalTest, tempoOutput) {
    for (const double bpm : {87.0, 126.0, 174.0}) {
        SCOPED_TRACE(bpm);
        const PluginRun run = analyse("qm-tempotracker:2",
                beatPattern(Pattern::Drums, bpm, 0.2, 20.0, kRate));
        ASSERT_TRUE(run.initialised);
        ASSERT_EQ(1, run.values.size());
        EXPECT_NEAR(bpm, run.values.front(), 0.5);
        ASSERT_EQ(1, run.frames.size());
        // In frames: 8820, give or take 441.
        EXPECT_NEAR(0.2 * kRate, run.frames.front(), 0.010 * kRate);
    }
}

// Cadences in major and minor keys give one key, numbered as the stored
// keys are (1 C major ... 12 B major, 13 C minor ... 24 B minor), from the
// start; the tonic and mode outputs agree.
TEST(TarvoMinimalTest, keysOfChordProgressions) {
    struct Case {
        int tonic; // semitones above C
        bool minor;
        // The tonic plus 1, and 12 more for minor: A minor is 9 + 1 + 12 = 22.
        int key;
    };
    const Case cases[] = {
            {0, false, 1},
            {7, false, 8},
            {3, false, 4},
            {9, false, 10},
            {11, false, 12},
            {6, false, 7},
            {9, true, 22},
            {4, true, 17},
            {5, true, 18},
            {1, true, 14},
            {10, true, 23},
            {0, true, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key);
        // Four chords of 1.5 s make a 6 s cadence, so 24 s hold it four times and end on the tonic
        // chord.
        const std::vector<float> samples = chordProgression(
                c.tonic, c.minor ? minorCadence() : majorCadence(), 1.5, 24.0, kRate);
        const PluginRun keys = analyse("qm-keydetector:2", samples);
        ASSERT_TRUE(keys.initialised);
        // Comparing whole lists also checks the count: a passing change to another key would add a
        // value and fail.
        EXPECT_EQ(QVector<double>({static_cast<double>(c.key)}), keys.values);
        EXPECT_EQ(QVector<double>({0.0}), keys.frames);
        // The tonic output counts from 1 and ignores the mode, so A minor gives 10 here and 1 from
        // the mode output.
        EXPECT_EQ(QVector<double>({c.tonic + 1.0}), analyse("qm-keydetector:0", samples).values);
        EXPECT_EQ(QVector<double>({c.minor ? 1.0 : 0.0}),
                analyse("qm-keydetector:1", samples).values);
    }
}

// The first `seconds` of a stereo signal, as a file cut there, with
// silence before and after.
std::vector<float> cut(const std::vector<float>& samples, double seconds, double leadSeconds = 0.0,
        double trailSeconds = 0.0, int rate = kRate) {
    // Doubling after the cast keeps the number of floats even; an odd one would swap left and
    // right in what follows.
    std::vector<float> result(2 * static_cast<size_t>(leadSeconds * rate), 0.0f);
    // A cut beyond the end keeps the whole signal.
    const size_t length = std::min(samples.size(), 2 * static_cast<size_t>(seconds * rate));
    result.insert(result.end(), samples.begin(), samples.begin() + length);
    result.resize(result.size() + 2 * static_cast<size_t>(trailSeconds * rate), 0.0f);
    return result;
}

// A steady key stays one key to the end wherever the music is cut, with or
// without silence around it; the key comes at the first sound. Slow chords
// leave the last few seconds with little of the tonic, which must not turn
// into a change to the dominant.
TEST(TarvoMinimalTest, steadyKeyWhereverTheMusicEnds) {
    struct Music {
        int tonic;
        bool minor;
        double chordSeconds;
        int key;
    };
    const Music music[] = {
            {7, false, 4.0, 8},
            {0, false, 3.0, 1},
            {7, false, 3.0, 8},
            {7, true, 3.0, 20},
            {9, false, 2.0, 10},
            {4, true, 1.5, 17},
    };
    struct Cut {
        double seconds;
        double lead;
        double trail;
    };
    // The cuts fall on different chords of the cadence: with 4 s chords, 26.5 s is 2.5 s into the
    // V chord of the second round. The last three add silence before or after.
    const Cut cuts[] = {
            {13.7, 0.0, 0.0},
            {17.0, 0.0, 0.0},
            {22.0, 0.0, 0.0},
            {26.5, 0.0, 0.0},
            {33.0, 0.0, 0.0},
            {37.5, 0.0, 0.0},
            {41.0, 0.0, 0.0},
            {49.7, 0.0, 0.0},
            {18.0, 2.0, 6.0},
            {34.0, 0.0, 8.0},
            {47.0, 3.3, 6.0},
    };
    for (const Music& m : music) {
        // Made once for all cuts of a key, and longer than the latest of them, 49.7 s.
        const std::vector<float> samples = chordProgression(
                m.tonic, m.minor ? minorCadence() : majorCadence(), m.chordSeconds, 50.0, kRate);
        for (const Cut& c : cuts) {
            SCOPED_TRACE(testing::Message() << "key " << m.key << ", chords of " << m.chordSeconds
                                            << " s, cut at " << c.seconds << " s, silence "
                                            << c.lead << " s before and " << c.trail << " s after");
            const PluginRun run =
                    analyse("qm-keydetector:2", cut(samples, c.seconds, c.lead, c.trail));
            ASSERT_TRUE(run.initialised);
            EXPECT_EQ(QVector<double>({static_cast<double>(m.key)}), run.values);
            EXPECT_EQ(1, run.frames.size());
            // The expectation above does not stop the test, so an empty list must not be indexed.
            if (!run.frames.isEmpty()) {
                // The first frame that hears the music is centred up to a
                // hop before it.
                EXPECT_LE(run.frames[0], c.lead * kRate);
                // For a lead of 2 s the frame must lie above 70560 and at or below 88200; without
                // a lead, zero and slightly negative positions pass.
                EXPECT_GT(run.frames[0], (c.lead - 0.4) * kRate);
            }
        }
    }
}

// A change of key is reported within 5 s of where it happens, also a change
// to the dominant, and wherever the music after it is cut.
TEST(TarvoMinimalTest, keyChange) {
    // Two keys in a row: change is the length of the first part and so the time of the switch,
    // after the length of the second, both in seconds.
    struct Case {
        int fromTonic;
        bool fromMinor;
        int toTonic;
        bool toMinor;
        double change;
        double after;
        std::vector<double> keys;
    };
    // In the last case the first part stops at 20 s, inside the iv chord of D minor that began at
    // 19.5 s. That chord is G minor, already the tonic triad of the next key.
    const Case cases[] = {
            {0, false, 4, true, 30.0, 30.0, {1, 17}},
            {0, false, 9, false, 30.0, 30.0, {1, 10}},
            {0, false, 9, false, 30.0, 12.0, {1, 10}},
            {0, false, 9, false, 30.0, 21.5, {1, 10}},
            {7, false, 2, false, 24.0, 16.0, {8, 3}},
            {7, false, 2, false, 24.0, 27.3, {8, 3}},
            {9, true, 5, false, 18.0, 16.0, {22, 6}},
            {9, true, 5, false, 18.0, 24.7, {22, 6}},
            {2, true, 7, true, 20.0, 15.0, {15, 20}},
    };
    constexpr double kChordSeconds = 1.5;
    double worst = 0.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.keys.front() << " for " << c.change
                                        << " s, then key " << c.keys.back() << " for " << c.after
                                        << " s");
        std::vector<float> samples = chordProgression(c.fromTonic,
                c.fromMinor ? minorCadence() : majorCadence(), kChordSeconds, c.change, kRate);
        const std::vector<float> second = chordProgression(c.toTonic,
                c.toMinor ? minorCadence() : majorCadence(), kChordSeconds, c.after, kRate);
        // The second progression starts afresh on its own tonic chord, right at the change.
        samples.insert(samples.end(), second.begin(), second.end());
        const PluginRun run = analyse("qm-keydetector:2", samples);
        ASSERT_TRUE(run.initialised);
        EXPECT_EQ(QVector<double>(c.keys.begin(), c.keys.end()), run.values);
        // Must hold before frames[1] is read below.
        ASSERT_EQ(2, run.frames.size());
        EXPECT_EQ(0.0, run.frames[0]);
        // Counts either way: a change reported too early is as wrong as one too late.
        const double error = std::abs(run.frames[1] / kRate - c.change);
        EXPECT_LT(error, 5.0);
        worst = std::max(worst, error);
    }
    std::printf("key change: worst distance %.2f s\n", worst);
}

// Other sample rates, and drums over chords: both plug-ins on one mix.
TEST(TarvoMinimalTest, mixAtOtherRates) {
    struct Case {
        int rate;
        double bpm;
        int tonic;
        bool minor;
        int key;
    };
    const Case cases[] = {
            {44100, 124.0, 9, true, 22},
            {48000, 97.0, 2, false, 3},
            {48000, 172.0, 7, true, 20},
            {22050, 135.0, 5, false, 6},
            {48000, 80.0, 11, true, 24},
            {44100, 180.0, 10, false, 11},
            {22050, 87.0, 2, true, 15},
            {96000, 128.0, 4, true, 17},
    };
    constexpr double kSeconds = 24.0;
    constexpr double kFirstBeat = 0.15;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.bpm << " BPM, key " << c.key);
        std::vector<float> samples =
                beatPattern(Pattern::Drums, c.bpm, kFirstBeat, kSeconds, c.rate);
        const std::vector<float> chords = chordProgression(
                c.tonic, c.minor ? minorCadence() : majorCadence(), 2.0, kSeconds, c.rate);
        // Both signals are built with the same length and rate, so the index fits both; giving one
        // another duration would break this.
        for (size_t i = 0; i < samples.size(); ++i) {
            samples[i] += chords[i];
        }
        // The rate has to be passed here and to fittedBpm, as both fall back to kRate: 97 BPM at
        // 48000 Hz would otherwise come out as about 89.
        const PluginRun beats = analyse("qm-tempotracker:0", samples, c.rate);
        ASSERT_TRUE(beats.initialised);
        ASSERT_GE(beats.frames.size(), 2);
        EXPECT_NEAR(c.bpm, fittedBpm(beats.frames, c.bpm, c.rate), 0.5);
        EXPECT_NEAR(kFirstBeat, beats.frames.front() / c.rate, 0.010);
        const PluginRun keys = analyse("qm-keydetector:2", samples, c.rate);
        ASSERT_TRUE(keys.initialised);
        EXPECT_EQ(QVector<double>({static_cast<double>(c.key)}), keys.values);
    }
}

// Silence and input too short for a tempo give no beats, no tempo and no key.
TEST(TarvoMinimalTest, silenceAndShortInputGiveNothing) {
    struct Case {
        const char* pluginId;
        std::vector<float> samples;
    };
    const std::vector<float> silence(2 * 10 * kRate, 0.0f);
    // At 120 BPM the second beat would fall at 0.5 s, so 0.3 s hold a single click and no period
    // to measure.
    const std::vector<float> shortClicks = beatPattern(Pattern::Clicks, 120.0, 0.0, 0.3, kRate);
    const std::vector<float> fewFrames(2 * 100, 0.25f);
    const Case cases[] = {
            {"qm-tempotracker:0", silence},
            {"qm-tempotracker:2", silence},
            {"qm-keydetector:2", silence},
            {"qm-tempotracker:0", shortClicks},
            {"qm-tempotracker:2", shortClicks},
            {"qm-tempotracker:0", fewFrames},
            {"qm-keydetector:2", fewFrames},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pluginId << ", " << c.samples.size() / 2 << " frames");
        const PluginRun run = analyse(c.pluginId, c.samples);
        // Makes the empty lists below mean that nothing was found, not that the plug-in failed to
        // run.
        ASSERT_TRUE(run.initialised);
        EXPECT_TRUE(run.frames.isEmpty());
        EXPECT_TRUE(run.values.isEmpty());
    }
}

} // namespace
