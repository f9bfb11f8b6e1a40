/*
 * Pins down the behaviour of the two kinds of beats, BeatGrid with one constant tempo and BeatMap
 * with a list of single beats, and of BeatFactory, which creates them from detected beats or
 * stored bytes. Tests build beats on a track without a file, query or edit them, and compare exact
 * positions; signal spies and captured log messages cover the side effects. Stored forms are also
 * altered through their protobuf messages to reach states the normal constructors do not give.
 * Queries and edits speak in stereo samples, lists and stored beats in frames, so an expected
 * position is twice the frame.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QHash>
#include <QSignalSpy>
#include <QVector>
#include <QtEndian>

#include <cmath>
#include <functional>
#include <cstring>
#include <limits>
#include <vector>

#include "test/unit/messagecapture.h"
#include "track/beatfactory.h"
#include "track/beatgrid.h"
#include "track/beatmap.h"
#include "track/track.h"

namespace {

constexpr int kSampleRate = 44100;

TrackPointer newTrack(int sampleRate = kSampleRate) {
    TrackPointer pTrack = Track::createUncached(QFileInfo());
    pTrack->setSampleRate(sampleRate);
    return pTrack;
}

// 120 BPM at 44100 Hz: one beat every 44100 samples from sample 0.
std::unique_ptr<BeatGrid> makeGrid(const Track& track, double bpm, double firstBeatSample) {
    // The 0 leaves the sample rate to the track: a 44100 Hz track at 120 BPM gives beats 44100
    // samples, or 22050 frames, apart.
    auto pGrid = std::make_unique<BeatGrid>(track, 0);
    pGrid->setGrid(bpm, firstBeatSample);
    return pGrid;
}

// One findNthBeat query and its expected result.
struct NthBeatCase {
    double position;
    // Positive counts forward and 1 is the beat at or after the position; negative counts backward
    // and -1 is the beat at or before it. 0 finds nothing.
    int n;
    // -1 stands for no beat. Real beats lie on even samples, so the two cannot be confused.
    double expected;
};

void expectNthBeats(const Beats& beats, std::initializer_list<NthBeatCase> cases) {
    for (const NthBeatCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << " n=" << c.n);
        EXPECT_EQ(c.expected, beats.findNthBeat(c.position, c.n));
    }
}

TEST(BeatGridQueryTest, QueriesAtAndAroundBeats) {
    const TrackPointer pTrack = newTrack();
    const auto pGrid = makeGrid(*pTrack, 120, 0);
    expectNthBeats(*pGrid, {
            {0, 1, 0},
            {0, 2, 44100},
            {0, -1, 0},
            {0, -2, -44100},
            {0, 0, -1},
            // A two-hundredth of a beat off counts as on the beat...
            {44100 - 220.5, 1, 44100},
            {44100 + 220.5, -1, 44100},
            {44100 + 220.5, 1, 44100},
            // ...two hundredths do not.
            {44100 + 882, 1, 88200},
            {44100 + 882, -1, 44100},
    });

    double prev = 0;
    double next = 0;
    // A position on a beat takes that beat as the previous one, so the pair is never the same beat
    // twice.
    EXPECT_TRUE(pGrid->findPrevNextBeats(44100, &prev, &next));
    EXPECT_EQ(44100, prev);
    EXPECT_EQ(88200, next);
    // A tie goes to the later beat.
    EXPECT_EQ(44100, pGrid->findClosestBeat(22050));
    // 22048 is one frame before the middle between 0 and 44100, so the earlier beat is nearer.
    EXPECT_EQ(0, pGrid->findClosestBeat(22048));
}

TEST(BeatGridQueryTest, PositionsAreEven) {
    const TrackPointer pTrack = newTrack();
    // Beat length 41669.29 samples.
    const auto pGrid = makeGrid(*pTrack, 127, 0);
    // The step has a fraction, so the positions asked for are mostly neither whole samples nor
    // frame starts.
    for (double position = 0; position < 2e6; position += 12345.6) {
        SCOPED_TRACE(position);
        for (const double beat : {pGrid->findNextBeat(position),
                     pGrid->findPrevBeat(position),
                     pGrid->findNthBeat(position, 3),
                     pGrid->findClosestBeat(position)}) {
            // Two samples make a stereo frame. An odd position would start on the second channel,
            // so beats have to be rounded to whole frames even when the beat length is not whole.
            EXPECT_EQ(0, std::fmod(beat, 2.0));
        }
    }
}

TEST(BeatGridQueryTest, InvalidGridFindsNothing) {
    const TrackPointer pTrack = newTrack();
    BeatGrid grid(*pTrack, 0);
    QSignalSpy updated(&grid, &BeatGrid::updated);
    // Start values other than -1 show that a failed search still writes both outputs.
    double prev = 0;
    double next = 0;
    EXPECT_EQ(0, grid.getBpm());
    // Without a tempo getBpm gives 0, but the range query gives -1.
    EXPECT_EQ(-1, grid.getBpmRange(0, 100));
    EXPECT_EQ(-1, grid.findNextBeat(0));
    EXPECT_EQ(-1, grid.findClosestBeat(0));
    EXPECT_FALSE(grid.findPrevNextBeats(0, &prev, &next));
    EXPECT_EQ(-1, prev);
    EXPECT_EQ(-1, next);
    EXPECT_FALSE(grid.hasBeatInRange(0, 1e6));
    EXPECT_FALSE(grid.findBeats(0, 1e6));
    // There is no beat to move, so nothing changes and nothing is announced.
    grid.translate(100);
    EXPECT_EQ(0, updated.count());
    // scale sets the BPM (0) and so emits.
    grid.scale(Beats::ScaleDouble);
    EXPECT_EQ(1, updated.count());
}

// A tempo that is not finite must never give a "valid" grid whose beat
// length is 0 (every query would divide by zero).
TEST(BeatGridQueryTest, NonFiniteTempoGivesNoBeats) {
    const TrackPointer pTrack = newTrack();
    for (const double bpm : {std::numeric_limits<double>::infinity(),
                 std::numeric_limits<double>::quiet_NaN(), -5.0}) {
        SCOPED_TRACE(bpm);
        const auto pGrid = makeGrid(*pTrack, bpm, 0);
        EXPECT_EQ(0, pGrid->getBpm());
        EXPECT_EQ(-1, pGrid->findNextBeat(1000));
        // The tempo is refused on both ways in, setGrid above and setBpm here.
        pGrid->setBpm(bpm);
        EXPECT_EQ(0, pGrid->getBpm());
        EXPECT_EQ(-1, pGrid->findNextBeat(1000));
    }
}

TEST(BeatGridQueryTest, BeatsInRangeAndTranslation) {
    const TrackPointer pTrack = newTrack();
    const auto pGrid = makeGrid(*pTrack, 120, 20);
    // The first beat at sample 20 is frame 10. Beats follow every 44100 samples, so 132320 is the
    // first one past the range.
    auto pIterator = pGrid->findBeats(0, 100000);
    ASSERT_TRUE(pIterator);
    QVector<double> beats;
    while (pIterator->hasNext()) {
        beats << pIterator->next();
    }
    EXPECT_EQ(QVector<double>({20, 44120, 88220}), beats);
    EXPECT_TRUE(pGrid->hasBeatInRange(44000, 44200));
    // 44700 is 580 samples past the beat at 44120, too far to count as on it, and the next beat is
    // at 88220.
    EXPECT_FALSE(pGrid->hasBeatInRange(44700, 88000));

    QSignalSpy updated(pGrid.get(), &BeatGrid::updated);
    // Frame 10, +3 samples: 23 * 0.5 truncated is frame 11.
    pGrid->translate(3);
    EXPECT_EQ(22, pGrid->findNextBeat(0));
    // -25 samples from frame 11: -3 * 0.5 truncated toward zero is -1.
    pGrid->translate(-25);
    // Rounding down instead of toward zero would put the beat on frame -2, sample -4. A grid may
    // start before the track does, so the negative position is a real beat here.
    EXPECT_EQ(-2, pGrid->findNthBeat(0, -1));
    EXPECT_EQ(2, updated.count());
}

TEST(BeatGridQueryTest, BpmIsLimitedTo500) {
    const TrackPointer pTrack = newTrack();
    const auto pGrid = makeGrid(*pTrack, 120, 0);
    QSignalSpy updated(pGrid.get(), &BeatGrid::updated);
    // A tempo that is too high is cut to the limit instead of being refused, and the change is
    // announced once.
    pGrid->setBpm(600);
    EXPECT_EQ(500, pGrid->getBpm());
    EXPECT_EQ(1, updated.count());
    pGrid->setBpm(300);
    // Doubling 300 gives 600, so scaling is subject to the same limit.
    pGrid->scale(Beats::ScaleDouble);
    EXPECT_EQ(500, pGrid->getBpm());
}

// Builds the old 16-byte layout: the BPM as a little-endian double in the first 8 bytes and the
// first beat, as a frame, in the next 8.
QByteArray legacyGridBytes(double bpm, double firstBeatFrame) {
    QByteArray bytes(16, '\0');
    quint64 bits;
    // The double is copied into an integer of the same size so that qToLittleEndian can order its
    // bytes on any host.
    std::memcpy(&bits, &bpm, sizeof(bits));
    qToLittleEndian(bits, bytes.data());
    std::memcpy(&bits, &firstBeatFrame, sizeof(bits));
    qToLittleEndian(bits, bytes.data() + 8);
    return bytes;
}

TEST(BeatsSerializationTest, RoundTripsKeepVersionAndBeats) {
    const TrackPointer pTrack = newTrack();
    const auto pGrid = makeGrid(*pTrack, 128, 200);
    // The version chooses the reader, so it is passed along with the bytes, as is the sub-version.
    const BeatsPointer pLoadedGrid = BeatFactory::loadBeatsFromByteArray(
            *pTrack, pGrid->getVersion(), "sub", pGrid->toByteArray());
    ASSERT_TRUE(pLoadedGrid);
    EXPECT_EQ(QString("BeatGrid-2.0"), pLoadedGrid->getVersion());
    EXPECT_EQ(QString("sub"), pLoadedGrid->getSubVersion());
    EXPECT_EQ(128, pLoadedGrid->getBpm());
    EXPECT_EQ(200, pLoadedGrid->findNextBeat(0));
    // Equal bytes also cover stored fields that the queries above do not reveal.
    EXPECT_EQ(pGrid->toByteArray(), pLoadedGrid->toByteArray());

    BeatMap map(*pTrack, 0, QVector<double>({100, 22150, 44200, 66250}));
    // Moves the third beat by 100 frames, so the distances are uneven and the map cannot be
    // mistaken for a constant tempo when it is read back.
    map.moveBeat(2 * 44200, 2 * 44300);
    const BeatsPointer pLoadedMap = BeatFactory::loadBeatsFromByteArray(
            *pTrack, map.getVersion(), QString(), map.toByteArray());
    ASSERT_TRUE(pLoadedMap);
    EXPECT_EQ(QString("BeatMap-1.0"), pLoadedMap->getVersion());
    EXPECT_EQ(map.toByteArray(), pLoadedMap->toByteArray());
    EXPECT_EQ(2 * 44300, pLoadedMap->findNthBeat(0, 3));
    EXPECT_DOUBLE_EQ(map.getBpm(), pLoadedMap->getBpm());
}

TEST(BeatsSerializationTest, LegacyGridBytesAndUnknownVersions) {
    const TrackPointer pTrack = newTrack();
    const BeatsPointer pLegacy = BeatFactory::loadBeatsFromByteArray(
            *pTrack, "BeatGrid-1.0", QString(), legacyGridBytes(128.0, 100.0));
    ASSERT_TRUE(pLegacy);
    // Old bytes turn into a current grid on loading, and the grid reports the current version.
    // Frame 100 becomes sample 200.
    EXPECT_EQ(QString("BeatGrid-2.0"), pLegacy->getVersion());
    EXPECT_EQ(128, pLegacy->getBpm());
    EXPECT_EQ(200, pLegacy->findNextBeat(0));

    // The bytes are those of a valid grid, so it is the version text alone that causes the
    // refusal.
    EXPECT_FALSE(BeatFactory::loadBeatsFromByteArray(
            *pTrack, "BeatGrid-3.0", QString(), pLegacy->toByteArray()));
}

// The stored form of a valid 120 BPM grid, with its BPM then replaced.
QByteArray gridBytesWithBpm(const Track& track, double bpm) {
    // Starting from bytes the grid wrote itself keeps its other fields valid, so the BPM is the
    // only thing a test varies.
    const QByteArray valid = makeGrid(track, 120, 200)->toByteArray();
    tarvo::track::io::BeatGrid message;
    // EXPECT instead of ASSERT, because ASSERT can only be used in a function that returns void.
    EXPECT_TRUE(message.ParseFromArray(valid.constData(), valid.size()));
    message.mutable_bpm()->set_bpm(bpm);
    const std::string bytes = message.SerializeAsString();
    return QByteArray(bytes.data(), static_cast<int>(bytes.size()));
}

// A stored BPM that setBpm would not keep, or too slow for a second beat
// to exist, is refused with a warning: no beat lies at NaN or infinity,
// and beats never pile up on one sample (which made numBeatsInRange loop
// for ever).
TEST(BeatsSerializationTest, StoredGridBpmOutOfRangeIsRefused) {
    const TrackPointer pTrack = newTrack();
    const double kInfinity = std::numeric_limits<double>::infinity();
    // 501 is just above the limit of 500 and 1e-4 well below the slowest tempo kept further down,
    // 0.01. 1e-310 is too small for a normal double, so dividing by it overflows to infinity.
    for (const double bpm : {1e300, 501.0, 1e-310, 1e-300, 1e-4, kInfinity,
                 std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(bpm);
        // The protobuf form and the old 16-byte form both have to be refused with the same
        // warning.
        for (const QByteArray& bytes : {gridBytesWithBpm(*pTrack, bpm), legacyGridBytes(bpm, 100)}) {
            MessageCapture capture;
            EXPECT_FALSE(BeatFactory::loadBeatsFromByteArray(
                    *pTrack, "BeatGrid-2.0", QString(), bytes));
            EXPECT_TRUE(capture.contains("refusing stored beats with a BPM of"));
            // Constructed directly, without the factory, the grid still exists but ends up without
            // tempo.
            const BeatGrid grid(*pTrack, 0, bytes);
            // ASSERT stops here if a bad tempo was kept, before the count below could run without
            // end.
            ASSERT_EQ(0, grid.getBpm());
            EXPECT_EQ(-1, grid.findNextBeat(1000));
            EXPECT_EQ(-1, grid.numBeatsInRange(0, 1e6));
        }
    }
    // The limits themselves, and a grid without tempo, are kept silently.
    struct Case {
        double bpm;
        double secondBeat;
    };
    // At 44100 Hz a minute has 5292000 samples. 500 BPM gives 5292000 / 500 = 10584 per beat, and
    // 0.01 BPM gives 529200000. The first beat is at 200 in both.
    for (const Case c : {Case{500, 200 + 10584}, Case{0.01, 200 + 529200000}, Case{0, -1},
                 Case{-3, -1}}) {
        SCOPED_TRACE(c.bpm);
        MessageCapture capture;
        const BeatsPointer pGrid = BeatFactory::loadBeatsFromByteArray(
                *pTrack, "BeatGrid-2.0", QString(), gridBytesWithBpm(*pTrack, c.bpm));
        ASSERT_TRUE(pGrid);
        // A negative BPM is treated like 0, as a grid without tempo, and not as an error.
        EXPECT_EQ(c.bpm > 0 ? c.bpm : 0, pGrid->getBpm());
        EXPECT_EQ(c.secondBeat, pGrid->findNthBeat(0, 2));
        EXPECT_FALSE(capture.contains("refusing"));
    }
}

TEST(BeatFactoryTest, SubVersionFragments) {
    // The BPM limits and the offset correction appear when the first argument is true. The call
    // after this one passes false and leaves them out, although its second argument is still true.
    // The fragments come in alphabetical order of their keys.
    EXPECT_EQ(QString("max_bpm=140|min_bpm=70|offset_correction=1|rounding=0.05"),
            BeatFactory::getPreferredSubVersion(true, true, 70, 140, {}));
    EXPECT_EQ(QString("rounding=0.05"),
            BeatFactory::getPreferredSubVersion(false, true, 70, 140, {}));
    QHash<QString, QString> extra;
    extra.insert("vamp_plugin_id", "qm-tempotracker:0");
    // The bar separates fragments, so a value that contains one would break the text apart. This
    // entry is dropped and the valid one is kept.
    extra.insert("bad", "a|b");
    MessageCapture capture;
    EXPECT_EQ(QString("rounding=0.05|vamp_plugin_id=qm-tempotracker:0"),
            BeatFactory::getPreferredSubVersion(false, false, 70, 140, extra));
}

TEST(BeatFactoryTest, PreferredBeatsCarryVersionAndSubVersion) {
    const TrackPointer pTrack = newTrack();
    QVector<double> beatFrames;
    for (int i = 0; i < 40; ++i) {
        // 22050 frames at 44100 Hz are half a second, so 120 BPM, with the first beat on frame
        // 1000, sample 2000.
        beatFrames << 1000 + i * 22050.0;
    }
    const BeatsPointer pGrid = BeatFactory::makePreferredBeats(
            *pTrack, beatFrames, {}, true, false, kSampleRate, 40 * 22050 + 2000, 70, 140);
    ASSERT_TRUE(pGrid);
    EXPECT_EQ(QString("BeatGrid-2.0"), pGrid->getVersion());
    EXPECT_EQ(BeatFactory::getPreferredSubVersion(true, false, 70, 140, {}),
            pGrid->getSubVersion());
    EXPECT_EQ(120, pGrid->getBpm());
    EXPECT_EQ(2000, pGrid->findNextBeat(0));

    // The same beats with the first flag off give a map. The BPM limits are passed again but leave
    // no trace in its sub-version.
    const BeatsPointer pMap = BeatFactory::makePreferredBeats(
            *pTrack, beatFrames, {}, false, false, kSampleRate, 40 * 22050 + 2000, 70, 140);
    ASSERT_TRUE(pMap);
    EXPECT_EQ(QString("BeatMap-1.0"), pMap->getVersion());
    EXPECT_EQ(QString("rounding=0.05"), pMap->getSubVersion());
}

// Coinciding beats have no tempo: no beats, with a warning.
TEST(BeatFactoryTest, BeatsWithoutTempoGiveNoGrid) {
    const TrackPointer pTrack = newTrack();
    MessageCapture capture;
    // Two beats on one frame have no distance between them, and a single beat has no second one to
    // measure to. Both give a null pointer.
    EXPECT_FALSE(BeatFactory::makePreferredBeats(*pTrack, QVector<double>({500, 500}),
            {}, true, false, kSampleRate, 100000, 70, 140));
    EXPECT_FALSE(BeatFactory::makePreferredBeats(*pTrack, QVector<double>({500}),
            {}, true, false, kSampleRate, 100000, 70, 140));
    EXPECT_TRUE(capture.messages().join('\n').contains("no tempo"));
}

// The factory's messages come from its own logger and name the function
// they are in; its debug lines appear only when the level lets them.
TEST(BeatFactoryTest, MessagesComeFromItsLogger) {
    const TrackPointer pTrack = newTrack();
    QHash<QString, QString> badExtra;
    badExtra.insert("bad", "a|b");
    struct Case {
        const char* what;
        // Level 1 keeps debug lines out and level 3 lets them through; the unknown version runs at
        // both to show the difference.
        int level;
        std::function<void()> call;
        // The complete list of messages, so an extra line fails the case just as a missing one
        // does.
        QStringList expected;
    };
    const Case cases[] = {
            {"unparsable grid", 1,
                    [&] {
                        // The bytes neither parse as a message nor have the 16 bytes of the old
                        // layout. This is a warning, so it appears at level 1 too.
                        BeatFactory::loadBeatsFromByteArray(
                                *pTrack, "BeatGrid-2.0", QString(), QByteArray("\xff\xff", 2));
                    },
                    {"BeatFactory - loadBeatsFromByteArray: stored beats of version "
                     "\"BeatGrid-2.0\" do not parse, size 2"}},
            {"unknown version, closed debug level", 1,
                    [&] {
                        BeatFactory::loadBeatsFromByteArray(
                                *pTrack, "BeatGrid-9.0", QString(), QByteArray());
                    },
                    {}},
            {"unknown version", 3,
                    [&] {
                        BeatFactory::loadBeatsFromByteArray(
                                *pTrack, "BeatGrid-9.0", QString(), QByteArray());
                    },
                    {"BeatFactory - BeatFactory::loadBeatsFromByteArray could not parse "
                     "serialized beats."}},
            {"invalid sub-version text, closed debug level", 1,
                    [&] { BeatFactory::getPreferredSubVersion(false, false, 70, 140, badExtra); },
                    {}},
            {"beats without tempo", 1,
                    [&] {
                        // A single beat gives the tempo 0, which the message reports along with
                        // the number of beats.
                        BeatFactory::makePreferredBeats(*pTrack, QVector<double>({500}), {}, true,
                                false, kSampleRate, 100000, 70, 140);
                    },
                    {"BeatFactory - makePreferredBeats: the detected beats give no tempo 0 "
                     "from 1 beats"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Level and capture are in place before the call and last for one case, so messages of one
        // row never count for another.
        LogLevelScope level(c.level);
        MessageCapture capture;
        c.call();
        EXPECT_EQ(c.expected, capture.messages());
    }
}

TEST(BeatsNonVirtualTest, BeatsFromSampleAndBeatCounts) {
    const TrackPointer pTrack = newTrack();
    const auto pGrid = makeGrid(*pTrack, 120, 0);
    // Halfway between two beats, 0 beats away: the position itself.
    EXPECT_EQ(22050, pGrid->findNBeatsFromSample(22050, 0));
    // On a beat, 1.5 beats: halfway between the next beat and the one after.
    EXPECT_EQ(44100 + 22050, pGrid->findNBeatsFromSample(0, 1.5));
    // An empty range gives -1 rather than 0.
    EXPECT_EQ(-1, pGrid->numBeatsInRange(0, 0));
    // Counts the beats at 0, 44100 and 88200. The beat at 132300 lies exactly on the end and is
    // left out.
    EXPECT_EQ(3, pGrid->numBeatsInRange(0, 3 * 44100));
}

class BeatMapEditTest : public testing::Test {
  protected:
    // At 100 Hz a frame is a hundredth of a second, which keeps the numbers small: beats 100
    // frames apart are 60 BPM, and frame 100 is sample 200.
    BeatMapEditTest()
            : m_pTrack(newTrack(100)) {
    }

    // Lists the enabled beats from sample 0 on, in samples. Beats before the start of the track do
    // not show up here.
    static QVector<double> beatsOf(const Beats& beats) {
        QVector<double> result;
        auto pIterator = beats.findBeats(0, 1e9);
        // findBeats can return null when there is nothing to find, so the pointer is tested first
        // and the result is then empty.
        while (pIterator && pIterator->hasNext()) {
            result << pIterator->next();
        }
        return result;
    }

    TrackPointer m_pTrack;
};

TEST_F(BeatMapEditTest, CreationDropsOutOfOrderAndNegativeBeats) {
    MessageCapture capture;
    // 100.7 is cut to frame 100. 100.2 falls on the same frame, 50 lies before it and -1 before
    // the track, so these three are dropped. 200 follows in order and stays.
    BeatMap map(*m_pTrack, 0, QVector<double>({100.7, 100.2, 50, -1, 200}));
    EXPECT_EQ(QVector<double>({200, 400}), beatsOf(map));
    // Three dropped beats make up the 6. A message that contains both texts is counted by both
    // filters.
    EXPECT_EQ(6, capture.messages().filter("BeatMap::createFromVector").size() +
                    capture.messages().filter("discarding beat").size());
}

TEST_F(BeatMapEditTest, QueriesAtTheEnds) {
    BeatMap empty(*m_pTrack, 0);
    // An empty map has no tempo at all and gives -1, while the single beat below gives 0.
    EXPECT_EQ(-1, empty.getBpm());
    EXPECT_EQ(-1, empty.findNextBeat(0));
    BeatMap single(*m_pTrack, 0, QVector<double>({50}));
    EXPECT_EQ(0, single.getBpm());
    BeatMap map(*m_pTrack, 0, QVector<double>({0, 100, 200}));
    // Sample 400 is the last beat, so a second one ahead does not exist. A map ends with its
    // beats, unlike a grid, which continues on both sides.
    EXPECT_EQ(-1, map.findNthBeat(400, 2));
    EXPECT_EQ(-1, map.findNthBeat(0, -2));
    EXPECT_FALSE(map.hasBeatInRange(500, 1000));
}

TEST_F(BeatMapEditTest, OnBeatWithinATenthOfASecond) {
    const TrackPointer pTrack = newTrack();
    BeatMap map(*pTrack, 0, QVector<double>({0, 22050, 44100}));
    // Frame 20000 is 2050 frames (< 4410) before the beat at 22050.
    EXPECT_EQ(44100, map.findNextBeat(2 * 20000));
    // The previous beat may lie after the position: sample 40000 counts as on the beat at 44100,
    // so searches in both directions return that beat.
    EXPECT_EQ(44100, map.findPrevBeat(2 * 20000));
    double prev = 0;
    double next = 0;
    EXPECT_TRUE(map.findPrevNextBeats(2 * 20000, &prev, &next));
    // The near beat takes the place of the previous one, as if the position were exactly on it.
    EXPECT_EQ(44100, prev);
    EXPECT_EQ(88200, next);
}

TEST_F(BeatMapEditTest, EditsSignalAndKeepOrder) {
    BeatMap map(*m_pTrack, 0, QVector<double>({100, 200}));
    QSignalSpy updated(&map, &BeatMap::updated);

    // Frame 200 already has a beat. The list stays as it is and no signal is sent.
    map.addBeat(2 * 200);
    EXPECT_EQ(0, updated.count());
    map.addBeat(2 * 300);
    EXPECT_EQ(QVector<double>({200, 400, 600}), beatsOf(map));
    // No beat lies on frame 250, so the list does not change, but the signal is sent all the same.
    // That makes 2 together with the beat added above.
    map.removeBeat(2 * 250);
    EXPECT_EQ(QVector<double>({200, 400, 600}), beatsOf(map));
    EXPECT_EQ(2, updated.count());

    // Frames 200 and 300 move to 50 and 150, samples 100 and 300. Frame 100 would move to -50,
    // before the track, and is no longer listed.
    map.translate(-2 * 150);
    EXPECT_EQ(QVector<double>({100, 300}), beatsOf(map));

    // A map takes its tempo from its beats, so setBpm neither changes it nor signals. The third
    // signal came from translate.
    map.setBpm(200);
    EXPECT_EQ(3, updated.count());
}

TEST_F(BeatMapEditTest, ScaleKeepsTheFirstBeat) {
    QVector<double> frames;
    for (int i = 0; i < 10; ++i) {
        frames << i * 100.0;
    }
    BeatMap halved(*m_pTrack, 0, frames);
    // Every second beat goes, starting with the second one, so frames 0, 200, 400, 600 and 800
    // remain.
    halved.scale(Beats::ScaleHalve);
    EXPECT_EQ(QVector<double>({0, 400, 800, 1200, 1600}), beatsOf(halved));

    BeatMap twoThirds(*m_pTrack, 0, frames.mid(0, 7));
    twoThirds.scale(Beats::ScaleTwoThirds);
    // Seven beats span six gaps of 100 frames. Two thirds of the tempo makes that four gaps of
    // 150, so frames 0, 150, 300, 450 and 600.
    EXPECT_EQ(QVector<double>({0, 300, 600, 900, 1200}), beatsOf(twoThirds));
}

// Stored beats at frames 0, 100 (disabled), 200 and 300, at 100 Hz: a
// tenth of a second is 10 frames.
QByteArray mapBytesWithDisabledBeat() {
    tarvo::track::io::BeatMap message;
    for (const int frame : {0, 100, 200, 300}) {
        tarvo::track::io::Beat* pBeat = message.add_beat();
        pBeat->set_frame_position(frame);
        // The flag is written for this one beat. The others leave the field unset, which reads as
        // enabled.
        if (frame == 100) {
            pBeat->set_enabled(false);
        }
    }
    const std::string bytes = message.SerializeAsString();
    return QByteArray(bytes.data(), static_cast<int>(bytes.size()));
}

// A disabled beat still decides which beat a position is on, but it is
// never handed out.
TEST_F(BeatMapEditTest, DisabledBeatCountsAsOnBeatButIsNeverReturned) {
    BeatMap map(*m_pTrack, 0, mapBytesWithDisabledBeat());
    EXPECT_EQ(QVector<double>({0, 400, 600}), beatsOf(map));

    // Sample 204 is frame 102, within 10 frames of the disabled beat.
    expectNthBeats(map, {
            {204, 1, 400},
            {204, 2, 600},
            {204, 3, -1},
            {204, -1, 0},
            {204, -2, -1},
            // Frame 150 lies between beats: the disabled one is previous.
            {300, -1, 0},
            {300, 1, 400},
    });

    double prev = 0;
    double next = 0;
    EXPECT_TRUE(map.findPrevNextBeats(204, &prev, &next));
    EXPECT_EQ(0, prev);
    EXPECT_EQ(400, next);
    // 400 is 196 samples away and 0 is 204, so the later beat wins once the disabled one is passed
    // over.
    EXPECT_EQ(400, map.findClosestBeat(204));
    // The disabled beat at 200 is the only one in this range, and it does not count.
    EXPECT_FALSE(map.hasBeatInRange(150, 398));
}

TEST_F(BeatMapEditTest, MovedBeatKeepsItsEnabledFlag) {
    BeatMap map(*m_pTrack, 0, mapBytesWithDisabledBeat());
    // Samples 200 and 300 are frames 100 and 150. The moved beat stays second, between frames 0
    // and 200.
    map.moveBeat(200, 300);
    // Still disabled at frame 150, so still not handed out...
    EXPECT_EQ(QVector<double>({0, 400, 600}), beatsOf(map));
    // ...and the stored form keeps the flag.
    tarvo::track::io::BeatMap message;
    const QByteArray bytes = map.toByteArray();
    ASSERT_TRUE(message.ParseFromArray(bytes.constData(), bytes.size()));
    // Disabled beats are still saved. Dropping them would change the answers for positions near
    // them after loading.
    ASSERT_EQ(4, message.beat_size());
    EXPECT_EQ(150, message.beat(1).frame_position());
    EXPECT_FALSE(message.beat(1).enabled());
    EXPECT_TRUE(message.beat(2).enabled());
    // A flag that was never set is not written out either, so saving a loaded map adds nothing to
    // its beats.
    EXPECT_FALSE(message.beat(2).has_enabled());
}

// The stored form of a valid map at frames 0, 100 and 200, with its beats
// then rewritten to the given frames (the third beat disabled).
QByteArray mapBytesWithFrames(const Track& track, std::initializer_list<int> frames) {
    const QByteArray valid = BeatMap(track, 0, QVector<double>({0, 100, 200})).toByteArray();
    tarvo::track::io::BeatMap message;
    EXPECT_TRUE(message.ParseFromArray(valid.constData(), valid.size()));
    // A copy, not a reference, because the list it comes from is cleared on the next line. It
    // carries over whatever else the map stores with a beat.
    const tarvo::track::io::Beat beat = message.beat(0);
    message.clear_beat();
    for (const int frame : frames) {
        tarvo::track::io::Beat* pBeat = message.add_beat();
        *pBeat = beat;
        pBeat->set_frame_position(frame);
        // The size already includes the beat just added, so this is the third one in the order
        // given, whatever its frame.
        if (message.beat_size() == 3) {
            pBeat->set_enabled(false);
        }
    }
    const std::string bytes = message.SerializeAsString();
    return QByteArray(bytes.data(), static_cast<int>(bytes.size()));
}

// Stored beats out of order or repeated are sorted on load, one per frame
// (the first stored wins), so every search and iterator moves forward.
TEST_F(BeatMapEditTest, StoredBeatsAreSortedAndDistinct) {
    const TrackPointer& pTrack = m_pTrack;
    MessageCapture capture;
    // The disabled third beat is the second one on frame 100.
    const BeatMap map(*pTrack, 0, mapBytesWithFrames(*pTrack, {300, 100, 100, 200, 0, 300}));
    EXPECT_TRUE(capture.contains("stored beats out of order or repeated"));

    tarvo::track::io::BeatMap stored;
    const QByteArray bytes = map.toByteArray();
    ASSERT_TRUE(stored.ParseFromArray(bytes.constData(), bytes.size()));
    std::vector<int> frames;
    for (const tarvo::track::io::Beat& beat : stored.beat()) {
        frames.push_back(beat.frame_position());
        // Of the two beats on frame 100 the enabled one was stored first. Had the disabled one
        // been kept, this check would fail.
        EXPECT_TRUE(beat.enabled());
    }
    EXPECT_EQ(std::vector<int>({0, 100, 200, 300}), frames);

    EXPECT_EQ(QVector<double>({0, 200, 400, 600}), beatsOf(map));
    // Sample 300 is frame 150, midway between two beats and on neither. The last row asks for a
    // beat before the first one.
    expectNthBeats(map, {
            {300, 1, 400},
            {300, -1, 200},
            {300, 2, 600},
            {300, -2, 0},
            {0, -2, -1},
    });
    EXPECT_EQ(3, map.numBeatsInRange(0, 500));
    // 100 frames at 100 Hz are one second per beat. A repeated beat left in the list would change
    // this.
    EXPECT_DOUBLE_EQ(60, map.getBpm());

    // An ordered list is taken as it is, silently.
    MessageCapture orderedCapture;
    const BeatMap ordered(*pTrack, 0, mapBytesWithFrames(*pTrack, {0, 100, 200}));
    // The third beat, on frame 200, is disabled and so missing from the list; frames 0 and 100
    // remain.
    EXPECT_EQ(QVector<double>({0, 200}), beatsOf(ordered));
    EXPECT_TRUE(orderedCapture.messages().isEmpty());
}

// Reading stored bytes and setGrid set the grid silently; a clone copies
// grid and sub-version.
TEST(BeatGridQueryTest, SettingTheGridEmitsNothingAndClonesCopyIt) {
    const TrackPointer pTrack = newTrack();
    BeatGrid source(*pTrack, 0);
    source.setGrid(128, 200);
    source.setSubVersion("sub");
    BeatGrid grid(*pTrack, 0);
    QSignalSpy updated(&grid, &BeatGrid::updated);
    // setGrid is the silent way to fill a grid, in contrast to setBpm, which announces the change.
    grid.setGrid(90, 0);
    EXPECT_EQ(90, grid.getBpm());
    BeatGrid parsed(*pTrack, 0, source.toByteArray());
    QSignalSpy parsedUpdated(&parsed, &BeatGrid::updated);
    EXPECT_EQ(128, parsed.getBpm());
    EXPECT_EQ(0, updated.count());
    EXPECT_EQ(0, parsedUpdated.count());

    const BeatsPointer pClone = source.clone();
    ASSERT_TRUE(pClone);
    // The sub-version is checked on its own because it travels beside the bytes: the factory takes
    // it as a separate argument when loading.
    EXPECT_EQ(QString("sub"), pClone->getSubVersion());
    EXPECT_EQ(source.toByteArray(), pClone->toByteArray());
    EXPECT_EQ(200, pClone->findNextBeat(0));
}

} // anonymous namespace
