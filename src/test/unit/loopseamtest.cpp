#include <gtest/gtest.h>
#include <sndfile.h>

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <memory>
#include <vector>

#include "control/controlobject.h"
#include "engine/cachingreader.h"
#include "engine/enginebufferscalelinear.h"
#include "engine/engineworkerscheduler.h"
#include "engine/loopingcontrol.h"
#include "engine/readaheadmanager.h"
#include "track/track.h"

// A loop played through the real read-ahead manager, caching reader and
// linear scaler. The track is a staircase that repeats every loop length,
// so a loop on one period must sound exactly like playing straight on: a
// gap or a doubled frame at the seam shifts every sample after it, and the
// crossfade at the jump mixes equal samples.
namespace {

const QString kGroup = QStringLiteral("[LoopSeam]");
constexpr SINT kPeriodFrames = 1000;
constexpr SINT kTrackFrames = 120 * kPeriodFrames;
constexpr double kLoopIn = 2.0 * 50 * kPeriodFrames;
constexpr double kLoopOut = kLoopIn + 2.0 * kPeriodFrames;
constexpr SINT kBufferSize = 1024;
constexpr int kCallbacks = 40;

CSAMPLE staircase(SINT frame) {
    return static_cast<CSAMPLE>(frame % kPeriodFrames) / kPeriodFrames;
}

bool writeStaircase(const QString& path) {
    SF_INFO info = {};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* pFile = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!pFile) {
        return false;
    }
    std::vector<float> samples(2 * kTrackFrames);
    for (SINT f = 0; f < kTrackFrames; ++f) {
        samples[2 * f] = staircase(f);
        samples[2 * f + 1] = -staircase(f);
    }
    const sf_count_t written = sf_writef_float(pFile, samples.data(), kTrackFrames);
    sf_close(pFile);
    return written == kTrackFrames;
}

// The caching reader, with the span of track samples that reads touched.
class RecordingReader : public CachingReader {
  public:
    RecordingReader()
            : CachingReader(kGroup, UserSettingsPointer()) {
    }
    ReadResult read(SINT startSample, SINT numSamples, bool reverse, CSAMPLE* pBuffer) override {
        const ReadResult result = CachingReader::read(startSample, numSamples, reverse, pBuffer);
        if (m_recording && numSamples > 0) {
            const SINT first = reverse ? startSample - numSamples : startSample;
            m_lowest = std::min(m_lowest, first);
            m_highest = std::max(m_highest, first + numSamples);
            m_allAvailable = m_allAvailable && result == AVAILABLE;
        }
        return result;
    }
    void startRecording() {
        m_recording = true;
        m_lowest = std::numeric_limits<SINT>::max();
        m_highest = std::numeric_limits<SINT>::min();
        m_allAvailable = true;
    }

    bool m_recording = false;
    SINT m_lowest = 0;
    SINT m_highest = 0;
    bool m_allAvailable = true;
};

class LoopSeamTest : public testing::Test {
  protected:
    LoopSeamTest()
            : m_trackSamples(ConfigKey(kGroup, "track_samples")),
              m_loopingControl(kGroup, UserSettingsPointer()) {
        m_scheduler.start();
        m_reader.bindWorker(&m_scheduler);
    }

    void SetUp() override {
        const QString path = m_tempDir.filePath("staircase.wav");
        ASSERT_TRUE(writeStaircase(path));
        m_pTrack = Track::createUncached(QFileInfo(path));
        m_reader.newTrack(m_pTrack);
        m_scheduler.runWorkers();
        // The whole track is cached before playing, so that every read
        // is served (the reader keeps far more chunks than these).
        const SINT chunks = (kTrackFrames + CachingReaderChunk::kFrames - 1) /
                CachingReaderChunk::kFrames;
        ASSERT_LT(chunks, CachingReader::kNumberOfChunks);
        std::vector<CSAMPLE> probe(2 * CachingReaderChunk::kFrames);
        ASSERT_TRUE(runUntil([&] {
            HintVector hints;
            for (SINT c = 0; c < chunks; ++c) {
                hints.append(Hint{static_cast<int>(c * CachingReaderChunk::kFrames),
                        CachingReaderChunk::kFrames, 1});
            }
            m_reader.hintAndMaybeWake(hints);
            for (SINT c = 0; c < chunks; ++c) {
                const SINT frames = std::min(CachingReaderChunk::kFrames,
                        kTrackFrames - c * CachingReaderChunk::kFrames);
                if (m_reader.read(2 * c * CachingReaderChunk::kFrames, 2 * frames, false,
                            probe.data()) != CachingReader::AVAILABLE) {
                    return false;
                }
            }
            return true;
        }));
        m_trackSamples.set(2.0 * kTrackFrames);
        m_loopingControl.trackLoaded(m_pTrack);
    }

    bool runUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            m_reader.process();
            if (done()) {
                return true;
            }
            m_scheduler.runWorkers();
            QThread::msleep(1);
        }
        return false;
    }

    void enableLoop(double start, double end) {
        ControlObject::set(ConfigKey(kGroup, "loop_start_position"), start);
        ControlObject::set(ConfigKey(kGroup, "loop_end_position"), end);
        ControlObject::set(ConfigKey(kGroup, "reloop_toggle"), 1.0);
        ControlObject::set(ConfigKey(kGroup, "reloop_toggle"), 0.0);
    }

    // Plays kCallbacks buffers from startSample at rate with the given
    // loop control; the play positions seen after each buffer go to
    // pPositions.
    std::vector<CSAMPLE> play(LoopingControl* pLoopingControl, double startSample, double rate,
            std::vector<double>* pPositions) {
        ReadAheadManager readAhead(&m_reader, pLoopingControl);
        EngineBufferScaleLinear scaler(&readAhead);
        double tempo = rate;
        double pitch = 1.0;
        scaler.setScaleParameters(1.0, &tempo, &pitch);
        readAhead.notifySeek(startSample);
        std::vector<CSAMPLE> output(kCallbacks * kBufferSize);
        for (int i = 0; i < kCallbacks; ++i) {
            m_reader.process();
            scaler.getScaled(&output[i * kBufferSize], kBufferSize);
            pPositions->push_back(readAhead.getPlaypos());
        }
        return output;
    }

    QTemporaryDir m_tempDir;
    ControlObject m_trackSamples;
    RecordingReader m_reader;
    // Destroyed first: its thread must not wake a worker that is gone.
    EngineWorkerScheduler m_scheduler;
    LoopingControl m_loopingControl;
    TrackPointer m_pTrack;
};

TEST_F(LoopSeamTest, LoopRepeatsItsSamplesWithoutGapOrDoubledFrame) {
    enableLoop(kLoopIn, kLoopOut);
    ASSERT_TRUE(m_loopingControl.isLoopingEnabled());
    // Each run crosses the seam many times: 40 buffers at rate 2 play 40
    // loop lengths.
    const struct Case {
        double rate;
        double start;
    } cases[] = {
            {1.0, kLoopIn + 2 * 137},
            {0.5, kLoopIn + 2 * 900},
            {2.0, kLoopIn},
            {-1.0, kLoopOut - 2 * 250},
            {-2.0, kLoopOut},
            {1.5, kLoopIn + 2 * 999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rate " << c.rate << " from " << c.start);
        std::vector<double> loopPositions;
        m_reader.startRecording();
        const std::vector<CSAMPLE> looped = play(&m_loopingControl, c.start, c.rate, &loopPositions);
        // Every read came from the loop or the loop length in front of
        // its target (the crossfade), and the cache held it.
        EXPECT_TRUE(m_reader.m_allAvailable);
        EXPECT_GE(m_reader.m_lowest, kLoopIn - (kLoopOut - kLoopIn) - 2);
        EXPECT_LE(m_reader.m_highest, kLoopOut + (kLoopOut - kLoopIn) + 2);
        for (double position : loopPositions) {
            EXPECT_GE(position, kLoopIn - 2);
            EXPECT_LE(position, kLoopOut + 2);
        }
        m_reader.m_recording = false;

        // Straight on through the repeating track, without a loop.
        std::vector<double> straightPositions;
        const std::vector<CSAMPLE> straight = play(nullptr, c.start, c.rate, &straightPositions);
        ASSERT_GT(std::abs(straightPositions.back() - c.start), 10 * (kLoopOut - kLoopIn));
        ASSERT_EQ(straight.size(), looped.size());
        int mismatches = 0;
        for (size_t i = 0; i < looped.size() && mismatches < 5; ++i) {
            if (std::abs(looped[i] - straight[i]) > 1e-5f) {
                ADD_FAILURE() << "sample " << i << ": looped " << looped[i]
                              << ", straight " << straight[i];
                ++mismatches;
            }
        }
    }
}

// The staircase at rate 1 through the loop is the loop region, sample for
// sample, wrapping from its last frame to its first.
TEST_F(LoopSeamTest, UnityRateWrapsFromLastFrameToFirst) {
    enableLoop(kLoopIn, kLoopOut);
    std::vector<double> positions;
    const std::vector<CSAMPLE> looped = play(&m_loopingControl, kLoopIn, 1.0, &positions);
    for (size_t frame = 0; frame < looped.size() / 2; ++frame) {
        const SINT expected = static_cast<SINT>(frame % kPeriodFrames);
        ASSERT_FLOAT_EQ(staircase(expected), looped[2 * frame]) << "frame " << frame;
        ASSERT_FLOAT_EQ(-staircase(expected), looped[2 * frame + 1]) << "frame " << frame;
    }
}

} // namespace
