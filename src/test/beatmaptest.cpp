/*
 * Tests a beat map built from an explicit list of beats: scaling, searches for neighbouring and
 * n-th beats, and the tempo around a position. The fixture's track receives its tempo and sample
 * rate before a map is built from it. Beat lists are written in frames, while the searches take
 * and return samples, so with two samples to a frame the beat at frame 7 is found at sample 14.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QVector>

#include "track/beatmap.h"
#include "track/track.h"

namespace {

class BeatMapTest : public testing::Test {
  protected:
    BeatMapTest()
            : m_pTrack(Track::createUncached(QFileInfo())),
              m_iSampleRate(100),
              m_iFrameSize(2) {
    }

    ~BeatMapTest() override {
        m_pTrack.reset();
    }

    // Frame positions: firstBeat + i * beatLength for i from 0.
    QVector<double> createBeatVector(double firstBeat,
            unsigned int numBeats,
            double beatLength) const {
        QVector<double> beats;
        for (unsigned int i = 0; i < numBeats; ++i) {
            // Each beat is computed from the first one, so rounding errors do not add up along the
            // list.
            beats.append(firstBeat + i * beatLength);
        }
        return beats;
    }

    // Seconds per beat times frames per second, so 120 BPM gives 60.0 * 100 / 120 = 50 frames. The
    // tempo must not be zero.
    double getBeatLengthFrames(double bpm) const {
        return 60.0 * m_iSampleRate / bpm;
    }

    double getBeatLengthSamples(double bpm) const {
        return getBeatLengthFrames(bpm) * m_iFrameSize;
    }

    // Track at 60 BPM and 100 Hz, and a map of 100 beats one second apart
    // from frame 7.
    std::unique_ptr<BeatMap> createRegularMap(double bpm) {
        m_pTrack->setBpm(bpm);
        m_pTrack->setSampleRate(m_iSampleRate);
        // At 60 BPM the beats fall on frames 7, 107 and so on to 9907, which the searches report
        // as samples 14, 214 and on to 19814.
        const QVector<double> beats = createBeatVector(7.0, 100, getBeatLengthFrames(bpm));
        return std::make_unique<BeatMap>(*m_pTrack, 0, beats);
    }

    // The common steps of the position tests.
    void checkNthBeats(const BeatMap& map,
            double position,
            double forwardRef,
            double backwardRef,
            double beatLengthSamples) const {
        // The first beat in either direction is the reference itself, hence i - 1. From beat 20
        // the loop reaches back to beat 2 and forward to beat 38, inside the map of 100 beats.
        for (int i = 1; i < 20; ++i) {
            EXPECT_DOUBLE_EQ(forwardRef + beatLengthSamples * (i - 1),
                    map.findNthBeat(position, i));
            EXPECT_DOUBLE_EQ(backwardRef - beatLengthSamples * (i - 1),
                    map.findNthBeat(position, -i));
        }
    }

    void checkOnBeat(const BeatMap& map, double position, double closestBeat,
            double beatLengthSamples) const {
        checkNthBeats(map, position, closestBeat, closestBeat, beatLengthSamples);

        double prevBeat = -1;
        double nextBeat = -1;
        map.findPrevNextBeats(position, &prevBeat, &nextBeat);
        EXPECT_EQ(closestBeat, prevBeat);
        EXPECT_EQ(closestBeat + beatLengthSamples, nextBeat);

        // Asked singly, both directions return the beat at the position; only the pair lookup
        // above puts the next beat one further on.
        EXPECT_EQ(closestBeat, map.findNextBeat(position));
        EXPECT_EQ(closestBeat, map.findPrevBeat(position));
    }

    TrackPointer m_pTrack;
    int m_iSampleRate;
    int m_iFrameSize;
};

// Each factor is followed by its inverse, so the tempo runs 60, 120, 60, 40, 60, 45, 60 and each
// pair starts from the same value. Reordering the steps changes the expected figures.
TEST_F(BeatMapTest, Scale) {
    const double bpm = 60.0;
    const auto pMap = createRegularMap(bpm);

    EXPECT_DOUBLE_EQ(bpm, pMap->getBpm());
    pMap->scale(Beats::ScaleDouble);
    EXPECT_DOUBLE_EQ(2 * bpm, pMap->getBpm());

    pMap->scale(Beats::ScaleHalve);
    EXPECT_DOUBLE_EQ(bpm, pMap->getBpm());

    pMap->scale(Beats::ScaleTwoThirds);
    EXPECT_DOUBLE_EQ(bpm * 2 / 3, pMap->getBpm());

    pMap->scale(Beats::ScaleThreeHalves);
    EXPECT_DOUBLE_EQ(bpm, pMap->getBpm());

    pMap->scale(Beats::ScaleThreeFourths);
    EXPECT_DOUBLE_EQ(bpm * 3 / 4, pMap->getBpm());

    pMap->scale(Beats::ScaleFourThirds);
    EXPECT_DOUBLE_EQ(bpm, pMap->getBpm());
}

TEST_F(BeatMapTest, TestNthBeat) {
    const double bpm = 60.0;
    const auto pMap = createRegularMap(bpm);
    const double beatLengthSamples = getBeatLengthSamples(bpm);
    const double firstBeat = 7.0 * m_iFrameSize;
    const double lastBeat = firstBeat + beatLengthSamples * 99;

    EXPECT_EQ(lastBeat, pMap->findNthBeat(lastBeat, 1));
    EXPECT_EQ(lastBeat, pMap->findNextBeat(lastBeat));
    // The last beat counts as the first hit, so the second would lie beyond the map, which is
    // reported as -1.
    EXPECT_EQ(-1, pMap->findNthBeat(lastBeat, 2));

    EXPECT_EQ(firstBeat, pMap->findNthBeat(firstBeat, -1));
    EXPECT_EQ(firstBeat, pMap->findPrevBeat(firstBeat));
    EXPECT_EQ(-1, pMap->findNthBeat(firstBeat, -2));

    // Starting from 0 shows that the -1 expected below was written by the call.
    double prevBeat = 0;
    double nextBeat = 0;
    pMap->findPrevNextBeats(lastBeat, &prevBeat, &nextBeat);
    EXPECT_EQ(lastBeat, prevBeat);
    EXPECT_EQ(-1, nextBeat);

    pMap->findPrevNextBeats(firstBeat, &prevBeat, &nextBeat);
    EXPECT_EQ(firstBeat, prevBeat);
    EXPECT_EQ(firstBeat + beatLengthSamples, nextBeat);
}

TEST_F(BeatMapTest, TestNthBeatWhenOnBeat) {
    const double bpm = 60.0;
    const auto pMap = createRegularMap(bpm);
    const double beatLengthSamples = getBeatLengthSamples(bpm);
    const double firstBeat = 7.0 * m_iFrameSize;
    // Beat 20.
    const double position = firstBeat + 20 * beatLengthSamples;

    // Counting starts at 1 or -1; zero names no beat and gives -1.
    EXPECT_EQ(-1, pMap->findNthBeat(position, 0));
    checkOnBeat(*pMap, position, position, beatLengthSamples);
}

TEST_F(BeatMapTest, TestNthBeatWhenOnBeat_BeforeEpsilon) {
    const double bpm = 60.0;
    const auto pMap = createRegularMap(bpm);
    const double beatLengthSamples = getBeatLengthSamples(bpm);
    const double firstBeat = 7.0 * m_iFrameSize;
    const double kClosestBeat = firstBeat + 20 * beatLengthSamples;
    // One sample (0.005 beats) before the beat counts as on it.
    const double position = kClosestBeat - beatLengthSamples * 0.005;
    // Beat 20 lies at 14 + 20 * 200 = 4014, and 200 * 0.005 takes one off. Pinning the figure
    // stops the test if the distance ever changes.
    ASSERT_EQ(4013, position);

    EXPECT_EQ(-1, pMap->findNthBeat(position, 0));
    checkOnBeat(*pMap, position, kClosestBeat, beatLengthSamples);
}

TEST_F(BeatMapTest, TestNthBeatWhenOnBeat_AfterEpsilon) {
    const double bpm = 60.0;
    const auto pMap = createRegularMap(bpm);
    const double beatLengthSamples = getBeatLengthSamples(bpm);
    const double firstBeat = 7.0 * m_iFrameSize;
    const double kClosestBeat = firstBeat + 20 * beatLengthSamples;
    // One sample (0.005 beats) after the beat counts as on it.
    const double position = kClosestBeat + beatLengthSamples * 0.005;
    ASSERT_EQ(4015, position);

    EXPECT_EQ(-1, pMap->findNthBeat(position, 0));
    EXPECT_EQ(kClosestBeat, pMap->findClosestBeat(position));
    checkOnBeat(*pMap, position, kClosestBeat, beatLengthSamples);
}

TEST_F(BeatMapTest, TestNthBeatWhenNotOnBeat) {
    const double bpm = 60.0;
    const auto pMap = createRegularMap(bpm);
    const double beatLengthSamples = getBeatLengthSamples(bpm);
    const double firstBeat = 7.0 * m_iFrameSize;
    // The neighbours are samples 4014 and 4214, so the position is 4114, too far from either to
    // count as on a beat.
    const double previousBeat = firstBeat + 20 * beatLengthSamples;
    const double nextBeat = previousBeat + beatLengthSamples;
    // Midway between beats 20 and 21.
    const double position = (nextBeat + previousBeat) / 2.0;

    EXPECT_EQ(-1, pMap->findNthBeat(position, 0));
    checkNthBeats(*pMap, position, nextBeat, previousBeat, beatLengthSamples);

    double foundPrevBeat = -1;
    double foundNextBeat = -1;
    pMap->findPrevNextBeats(position, &foundPrevBeat, &foundNextBeat);
    EXPECT_EQ(previousBeat, foundPrevBeat);
    EXPECT_EQ(nextBeat, foundNextBeat);
}

TEST_F(BeatMapTest, TestBpmAround) {
    const double filebpm = 60.0;
    // The beat length at the starting tempo, 200 samples. The real beats get closer together, so
    // position 60 * 200 = 12000 is already past the last one.
    const double approx_beat_length = getBeatLengthSamples(filebpm);
    m_pTrack->setBpm(filebpm);
    m_pTrack->setSampleRate(m_iSampleRate);
    const int numBeats = 64;

    // A tempo that rises by 1 BPM a beat, from 60 BPM.
    QVector<double> beats;
    // The gaps differ, so positions are summed: 0, 100, about 198.4 and so on, in frames. The 64
    // beats leave 63 gaps, from 60 up to 122 BPM, and the last beat is near frame 4333, or sample
    // 8666.
    double beatPos = 0;
    for (int i = 0; i < numBeats; ++i) {
        beats.append(beatPos);
        beatPos += m_iSampleRate * 60.0 / (60.0 + i);
    }

    auto pMap = std::make_unique<BeatMap>(*m_pTrack, 0, beats);

    // The average BPM over 4 beats on either side of the position.
    EXPECT_DOUBLE_EQ(64.024390243902445,
            pMap->getBpmAroundPosition(4 * approx_beat_length, 4));
    // Past the last beat.
    EXPECT_DOUBLE_EQ(118.98016997167139,
            pMap->getBpmAroundPosition(60 * approx_beat_length, 4));
    // At the start.
    EXPECT_DOUBLE_EQ(62.968515742128936, pMap->getBpmAroundPosition(0, 4));
    // Far past the end.
    EXPECT_DOUBLE_EQ(118.98016997167139,
            pMap->getBpmAroundPosition(65 * approx_beat_length, 4));

    // A map of only three beats, one second apart.
    const QVector<double> tinyMap = createBeatVector(10.0, 3, m_iSampleRate);
    // Three beats cannot fill four on either side; the 100-frame gaps still give 60 BPM.
    pMap = std::make_unique<BeatMap>(*m_pTrack, 0, tinyMap);
    EXPECT_DOUBLE_EQ(filebpm, pMap->getBpmAroundPosition(1 * approx_beat_length, 4));
}

} // anonymous namespace
