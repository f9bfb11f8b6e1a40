#include <gtest/gtest.h>
#include <sndfile.h>

#include <QFile>
#include <atomic>
#include <thread>
#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include "control/controlobject.h"
#include "engine/cachingreaderchunk.h"
#include "engine/enginebuffer.h"
#include "engine/enginebufferscale.h"
#include "test/unit/allocationcounter.h"
#include "test/unit/damagedfile.h"
#include "test/unit/deckfixture.h"
#include "test/unit/flacbytes.h"
#include "test/unit/lockcounter.h"
#include "test/unit/messagecapture.h"
#include "test/unit/staircasefile.h"

// The deck's engine buffer playing real files through its reader: seeks,
// slip, end of track, scaler switches, missing and damaged audio, and what
// its callback does not do (allocate, lock, wait).
namespace {

using staircasefile::staircase;

const QString kGroup = QStringLiteral("[Channel1]");
constexpr int kFrames = DeckFixture::kBufferSize / 2;

class EngineBufferDeckTest : public DeckFixture {
  protected:
    void SetUp() override {
        m_pDeck = addDeck(kGroup);
        m_pBuffer = m_pDeck->getEngineBuffer();
    }

    // A staircase file of the seconds, loaded, its start cached.
    void loadStaircase(double seconds) {
        const QString path = writeStaircaseFile(QStringLiteral("stairs.wav"),
                static_cast<SINT>(seconds * kSampleRate),
                SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        ASSERT_FALSE(path.isEmpty());
        ASSERT_TRUE(loadAndWait(m_pBuffer, path));
        ASSERT_TRUE(seekAndWaitForAudio(0.0));
    }

    // One callback; the locks and waits that it took (none: the engine
    // never waits for the reader, however long the reader takes).
    long callbackCountingLocks() {
        t_locks = 0;
        t_countLocks = true;
        callback(m_pBuffer);
        t_countLocks = false;
        return t_locks;
    }

    // Seeks exactly, playing, and runs callbacks until the output is the
    // file's audio; then pauses at the sought position again. False when
    // the audio does not come.
    bool seekAndWaitForAudio(double position) {
        // Queued first: at the track's end play is refused without a seek.
        m_pBuffer->queueNewPlaypos(position, EngineBuffer::SEEK_EXACT);
        set(kGroup, "play", 1.0);
        const bool playing = callbackUntil(m_pBuffer, [this, position] {
            // The end of the buffer: its start may fade out the old position.
            if (m_output[DeckFixture::kBufferSize - 2] != 0.0f) {
                return true;
            }
            // Back again, so that the hints stay at the position.
            m_pBuffer->queueNewPlaypos(position, EngineBuffer::SEEK_EXACT);
            return false;
        });
        set(kGroup, "play", 0.0);
        m_pBuffer->queueNewPlaypos(position, EngineBuffer::SEEK_EXACT);
        callback(m_pBuffer);
        return playing;
    }

    // The output holds the staircase from the frame on, forward.
    ::testing::AssertionResult outputIsStaircaseFrom(double firstFrame) {
        for (int i = 0; i < kFrames; ++i) {
            const CSAMPLE expected = staircase(static_cast<SINT>(firstFrame) + i);
            if (std::fabs(m_output[2 * i] - expected) > 1e-6f ||
                    std::fabs(m_output[2 * i + 1] + expected) > 1e-6f) {
                return ::testing::AssertionFailure()
                        << "frame " << i << " is " << m_output[2 * i] << ", "
                        << m_output[2 * i + 1] << " instead of +-" << expected;
            }
        }
        return ::testing::AssertionSuccess();
    }

    bool outputIsSilent() const {
        for (CSAMPLE sample : m_output) {
            if (sample != 0.0f) {
                return false;
            }
        }
        return true;
    }

    EngineDeck* m_pDeck = nullptr;
    EngineBuffer* m_pBuffer = nullptr;
};

TEST_F(EngineBufferDeckTest, UnityRatePlaysTheFileSampleForSample) {
    loadStaircase(5);
    set(kGroup, "play", 1.0);
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        // The engine plays what its worker has read so far; the test waits
        // for the worker, then expects every frame.
        ASSERT_TRUE(waitUntilCached(m_pBuffer, i * DeckFixture::kBufferSize,
                2 * DeckFixture::kBufferSize));
        callback(m_pBuffer);
        ASSERT_TRUE(outputIsStaircaseFrom(static_cast<double>(i) * kFrames));
        EXPECT_DOUBLE_EQ((i + 1) * 1.0 * DeckFixture::kBufferSize, playPosition(m_pBuffer));
    }
}

TEST_F(EngineBufferDeckTest, SeekTypesLandWhereTheyShould) {
    loadStaircase(5);
    const double trackSamples = get(kGroup, "track_samples");
    ASSERT_EQ(2.0 * 5 * kSampleRate, trackSamples);
    struct Case {
        const char* name;
        double position;
        int type;
        double expected;
    };
    // Paused, quantize off: none of them is phase-adjusted.
    const Case cases[] = {
            {"exact", 10000, EngineBuffer::SEEK_EXACT, 10000},
            {"standard", 20000, EngineBuffer::SEEK_STANDARD, 20000},
            {"phase only with a position becomes standard", 30000, EngineBuffer::SEEK_PHASE,
                    30000},
            {"exact then phase", 40000, EngineBuffer::SEEK_EXACT_PHASE, 40000},
            {"standard phase", 50000, EngineBuffer::SEEK_STANDARD_PHASE, 50000},
            {"beyond the end is held at the end", 3 * trackSamples, EngineBuffer::SEEK_EXACT,
                    trackSamples},
            {"back to the start", 0, EngineBuffer::SEEK_EXACT, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_pBuffer->queueNewPlaypos(c.position, static_cast<EngineBuffer::SeekRequest>(c.type));
        callback(m_pBuffer);
        EXPECT_DOUBLE_EQ(c.expected, playPosition(m_pBuffer));
        // Taken once: the next callback stays.
        callback(m_pBuffer);
        EXPECT_DOUBLE_EQ(c.expected, playPosition(m_pBuffer));
    }
}

TEST_F(EngineBufferDeckTest, TheLastQueuedSeekWinsAndUnknownTypesAreDropped) {
    loadStaircase(5);
    m_pBuffer->queueNewPlaypos(10000, EngineBuffer::SEEK_EXACT);
    m_pBuffer->queueNewPlaypos(24000, EngineBuffer::SEEK_EXACT);
    callback(m_pBuffer);
    EXPECT_DOUBLE_EQ(24000, playPosition(m_pBuffer));

    MessageCapture capture;
    m_pBuffer->queueNewPlaypos(50000, static_cast<EngineBuffer::SeekRequest>(9));
    callback(m_pBuffer);
    EXPECT_DOUBLE_EQ(24000, playPosition(m_pBuffer));
    EXPECT_EQ(1, capture.count("Unhandled seek request type: "));
}

TEST_F(EngineBufferDeckTest, PlayingSeekContinuesFromTheSoughtSample) {
    loadStaircase(5);
    ASSERT_TRUE(seekAndWaitForAudio(2.0 * 30000));
    set(kGroup, "play", 1.0);
    // Paused at the sought sample: playing starts there.
    callback(m_pBuffer);
    EXPECT_TRUE(outputIsStaircaseFrom(30000));
    callback(m_pBuffer);
    EXPECT_TRUE(outputIsStaircaseFrom(30000 + kFrames));
    // Back to where the audio is cached, while playing.
    m_pBuffer->queueNewPlaypos(2.0 * 1000, EngineBuffer::SEEK_EXACT);
    callback(m_pBuffer);
    EXPECT_DOUBLE_EQ(2.0 * 1000 + DeckFixture::kBufferSize, playPosition(m_pBuffer));
    // The crossfade starts with the old position and ends on the new.
    EXPECT_NEAR(staircase(30000 + 2 * kFrames), m_output[0], 1e-6);
    const CSAMPLE last = staircase(1000 + kFrames - 1);
    EXPECT_NEAR(last, m_output[DeckFixture::kBufferSize - 2], 0.01);
}

TEST_F(EngineBufferDeckTest, SlipReturnsToWhereTheTrackWouldBe) {
    loadStaircase(10);
    set(kGroup, "play", 1.0);
    for (int i = 0; i < 10; ++i) {
        callback(m_pBuffer);
    }
    const double before = playPosition(m_pBuffer);
    set(kGroup, "slip_enabled", 1.0);
    for (int i = 0; i < 5; ++i) {
        callback(m_pBuffer);
    }
    // A detour elsewhere while slipping.
    m_pBuffer->queueNewPlaypos(2.0 * 150000, EngineBuffer::SEEK_EXACT);
    for (int i = 0; i < 7; ++i) {
        callback(m_pBuffer);
    }
    EXPECT_DOUBLE_EQ(2.0 * 150000 + 7 * DeckFixture::kBufferSize, playPosition(m_pBuffer));
    set(kGroup, "slip_enabled", 0.0);
    callback(m_pBuffer);
    // 12 callbacks slipped and the one that ends the slip.
    EXPECT_DOUBLE_EQ(before + 13 * DeckFixture::kBufferSize, playPosition(m_pBuffer));
}

TEST_F(EngineBufferDeckTest, EndOfTrackStopsOrRepeats) {
    struct Case {
        bool repeat;
        double playAfter;
    };
    const Case cases[] = {{false, 0.0}, {true, 1.0}};
    loadStaircase(1);
    const double trackSamples = get(kGroup, "track_samples");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.repeat ? "repeat" : "no repeat");
        set(kGroup, "repeat", c.repeat ? 1.0 : 0.0);
        ASSERT_TRUE(seekAndWaitForAudio(trackSamples - 3.5 * DeckFixture::kBufferSize));
        set(kGroup, "play", 1.0);
        // Three whole buffers and one that reaches past the end.
        for (int i = 0; i < 3; ++i) {
            callback(m_pBuffer);
            ASSERT_EQ(1.0, get(kGroup, "play")) << i;
        }
        callback(m_pBuffer);
        EXPECT_EQ(c.playAfter, get(kGroup, "play"));
        callback(m_pBuffer);
        if (c.repeat) {
            // Back at the start and playing on.
            EXPECT_LT(playPosition(m_pBuffer), 2.0 * DeckFixture::kBufferSize);
        } else {
            EXPECT_DOUBLE_EQ(trackSamples, playPosition(m_pBuffer));
            EXPECT_TRUE(outputIsSilent());
        }
        set(kGroup, "play", 0.0);
        callback(m_pBuffer);
    }
}

TEST_F(EngineBufferDeckTest, AMissingChunkPlaysAsSilenceWithoutWaiting) {
    // Longer than the reader's cache: the far end is not read ahead.
    loadStaircase(40);
    set(kGroup, "play", 1.0);
    callback(m_pBuffer);
    const double target = 2.0 * 30 * kSampleRate;
    m_pBuffer->queueNewPlaypos(target, EngineBuffer::SEEK_EXACT);
    EXPECT_EQ(0, callbackCountingLocks());
    // The old position fades out over the buffer into silence.
    EXPECT_NEAR(0.0f, m_output[DeckFixture::kBufferSize - 2], 1e-4);
    EXPECT_NEAR(0.0f, m_output[DeckFixture::kBufferSize - 1], 1e-4);
    // Silence until the worker has read the chunk, which the hints asked
    // for; the position goes on meanwhile.
    int silentCallbacks = 0;
    ASSERT_TRUE(callbackUntil(m_pBuffer, [&] {
        if (outputIsSilent()) {
            ++silentCallbacks;
            return false;
        }
        return true;
    }));
    const double first = playPosition(m_pBuffer) / 2 - kFrames;
    EXPECT_DOUBLE_EQ(target / 2 + (silentCallbacks + 1) * kFrames, first);
    // The read-ahead fades the first audio after the gap in; the next
    // buffer is the file's.
    EXPECT_LT(std::fabs(m_output[0]), 0.01f);
    callback(m_pBuffer);
    EXPECT_TRUE(outputIsStaircaseFrom(first + kFrames));
}

TEST_F(EngineBufferDeckTest, KeylockSwitchCrossfadesIntoTheNewScaler) {
    // A sine: any jump from one scaler's output into another's is heard.
    std::vector<CSAMPLE> samples(2 * 5 * kSampleRate);
    for (size_t f = 0; f < samples.size() / 2; ++f) {
        samples[2 * f] = samples[2 * f + 1] =
                0.5f * static_cast<float>(std::sin(2 * M_PI * 220 * f / kSampleRate));
    }
    const QString path = writeFloatFile(QStringLiteral("sine.wav"), samples);
    ASSERT_FALSE(path.isEmpty());
    ASSERT_TRUE(loadAndWait(m_pBuffer, path));
    ASSERT_TRUE(seekAndWaitForAudio(0.0));
    set(kGroup, "play", 1.0);
    // Largest step between neighbouring frames of the sine itself.
    const double sineStep = 0.5 * 2 * M_PI * 220 / kSampleRate;
    std::vector<CSAMPLE> played;
    for (int i = 0; i < 40; ++i) {
        if (i == 10) {
            set(kGroup, "keylock", 1.0);
        }
        callback(m_pBuffer);
        for (int f = 0; f < kFrames; ++f) {
            played.push_back(m_output[2 * f]);
        }
    }
    // From before the switch to the end of the callback that switched and
    // one frame into the next. (The new scaler's own start after its
    // cleared latency is not the engine buffer's doing.)
    double largestStep = 0;
    size_t where = 0;
    for (size_t f = 5 * kFrames; f <= 11 * kFrames; ++f) {
        const double step = std::fabs(played[f] - played[f - 1]);
        if (step > largestStep) {
            largestStep = step;
            where = f;
        }
    }
    EXPECT_LT(largestStep, 3 * sineStep)
            << "at frame " << where << ": " << played[where - 1] << " " << played[where];
}

TEST_F(EngineBufferDeckTest, ATruncatedFilePlaysWhatCanBeReadAndNeverStalls) {
    const SINT frames = 20 * 8192;
    const QString whole = writeStaircaseFile(QStringLiteral("whole.flac"), frames,
            SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    ASSERT_FALSE(whole.isEmpty());
    const QString truncated = damagedfile::writeCopy(
            damagedfile::cutAt(damagedfile::readBytes(whole), 0.5),
            QStringLiteral("truncated"),
            QStringLiteral("flac"));
    ASSERT_FALSE(truncated.isEmpty());
    MessageCapture capture;
    ASSERT_TRUE(loadAndWait(m_pBuffer, truncated));
    ASSERT_TRUE(seekAndWaitForAudio(0.0));
    set(kGroup, "play", 1.0);
    // Play the whole track: first audio, then silence to the end, where
    // play stops. No callback waits.
    int audioCallbacks = 0;
    int silentCallbacks = 0;
    bool audioAfterSilence = false;
    long locks = 0;
    ASSERT_TRUE(callbackUntil(m_pBuffer, [&] {
        if (outputIsSilent()) {
            ++silentCallbacks;
        } else {
            ++audioCallbacks;
            audioAfterSilence = audioAfterSilence || silentCallbacks > 0;
        }
        return get(kGroup, "play") == 0.0;
    }, 30000));
    for (int i = 0; i < 20; ++i) {
        locks += callbackCountingLocks();
    }
    EXPECT_EQ(0, locks);
    const int totalCallbacks = frames / kFrames;
    // Roughly the first half is audio, the rest silence.
    EXPECT_GT(audioCallbacks, totalCallbacks / 4);
    EXPECT_LT(audioCallbacks, 3 * totalCallbacks / 4);
    EXPECT_GT(silentCallbacks, 0);
    EXPECT_FALSE(audioAfterSilence);
    const int failedReads = capture.count("Failed to read chunk samples");
    EXPECT_GE(failedReads, 1);
    // Playing the lost part again does not read it again.
    set(kGroup, "play", 1.0);
    m_pBuffer->queueNewPlaypos(2.0 * 0.75 * frames, EngineBuffer::SEEK_EXACT);
    for (int i = 0; i < 50; ++i) {
        callback(m_pBuffer);
        EXPECT_TRUE(outputIsSilent()) << i;
    }
    EXPECT_EQ(failedReads, capture.count("Failed to read chunk samples"));
}

// Seeks, rate, keylock and direction changes included; the post-processing
// (sync reports, indicators) too.
// A FLAC file whose stream information claims the largest frame count
// over a few chunks of audio: the deck plays its start, seeks to its end
// and plays to the end there, where it stops.
TEST_F(EngineBufferDeckTest, TheLargestClaimedLengthPlaysToItsEnd) {
    const QString whole = writeStaircaseFile(QStringLiteral("whole.flac"), 4 * 8192,
            SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    ASSERT_FALSE(whole.isEmpty());
    const QString claims = damagedfile::writeCopy(
            flacbytes::withTotalSamples(
                    damagedfile::readBytes(whole), std::numeric_limits<SINT>::max()),
            QStringLiteral("claims"), QStringLiteral("flac"));
    ASSERT_FALSE(claims.isEmpty());
    MessageCapture capture;
    ASSERT_TRUE(loadAndWait(m_pBuffer, claims));
    const double trackSamples = get(kGroup, "track_samples");
    EXPECT_EQ(2.0 * CachingReaderChunk::kMaxFrameIndex, trackSamples);
    ASSERT_TRUE(seekAndWaitForAudio(0.0));

    set(kGroup, "playposition", 1.0);
    callback(m_pBuffer);
    EXPECT_DOUBLE_EQ(trackSamples, playPosition(m_pBuffer));
    m_pBuffer->queueNewPlaypos(trackSamples - 3.5 * DeckFixture::kBufferSize,
            EngineBuffer::SEEK_EXACT);
    set(kGroup, "play", 1.0);
    ASSERT_TRUE(callbackUntil(m_pBuffer, [&] {
        EXPECT_TRUE(outputIsSilent());
        return get(kGroup, "play") == 0.0;
    }));
    EXPECT_DOUBLE_EQ(trackSamples, playPosition(m_pBuffer));
}

TEST_F(EngineBufferDeckTest, TheCallbackAllocatesNothingAndTakesNoLock) {
    loadStaircase(40);
    set(kGroup, "play", 1.0);
    auto run = [&](int callbacks) {
        for (int i = 0; i < callbacks; ++i) {
            // The rate moves, keylock and the direction change now and then.
            set(kGroup, "rate", (i % 50) * 0.004 - 0.1);
            set(kGroup, "keylock", (i / 100) % 2);
            set(kGroup, "reverse", (i % 150) > 140 ? 1.0 : 0.0);
            if (i % 40 == 39) {
                // A seek lands in the next callback.
                m_pBuffer->queueNewPlaypos(2.0 * (i % 7) * 100000, EngineBuffer::SEEK_STANDARD);
            }
            t_countAllocations = true;
            t_countLocks = true;
            m_pBuffer->process(m_output.data(), DeckFixture::kBufferSize);
            m_pBuffer->postProcess(DeckFixture::kBufferSize);
            t_countLocks = false;
            t_countAllocations = false;
            m_pScheduler->runWorkers();
        }
    };
    // Warm-up: both keylock states, both directions.
    run(300);
    t_allocations = 0;
    t_locks = 0;
    run(600);
    EXPECT_EQ(0, t_allocations);
    EXPECT_EQ(0, t_locks);
}

TEST_F(EngineBufferDeckTest, SyncRequestsWhilePlayingWaitForTheCallbackInOrder) {
    loadStaircase(2);
    struct Case {
        const char* name;
        std::vector<bool> requests;
        double modeAfter;
    };
    const Case cases[] = {
            {"enable", {true}, 1},
            {"enable then disable", {true, false}, 0},
            {"disable then enable", {false, true}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set(kGroup, "play", 0.0);
        // Stopped: at once.
        m_pBuffer->requestEnableSync(false);
        ASSERT_EQ(0, get(kGroup, "sync_mode"));
        set(kGroup, "play", 1.0);
        for (bool enable : c.requests) {
            m_pBuffer->requestEnableSync(enable);
        }
        EXPECT_EQ(0, get(kGroup, "sync_mode"));
        callback(m_pBuffer);
        EXPECT_EQ(c.modeAfter, get(kGroup, "sync_mode"));
    }
}

TEST_F(EngineBufferDeckTest, IndicatorsArePublishedAtOnceAfterASeek) {
    loadStaircase(5);
    set(kGroup, "play", 1.0);
    // Long enough for one publication, not for the next.
    for (int i = 0; i < 6; ++i) {
        callback(m_pBuffer);
    }
    const double shown = get(kGroup, "playposition");
    callback(m_pBuffer);
    EXPECT_EQ(shown, get(kGroup, "playposition"));
    m_pBuffer->queueNewPlaypos(200000, EngineBuffer::SEEK_EXACT);
    callback(m_pBuffer);
    const double trackSamples = get(kGroup, "track_samples");
    EXPECT_DOUBLE_EQ((200000 + DeckFixture::kBufferSize) / trackSamples,
            get(kGroup, "playposition"));
    EXPECT_NEAR((200000 + DeckFixture::kBufferSize) / 2.0 / kSampleRate,
            get(kGroup, "time_elapsed"), 1e-9);
    EXPECT_NEAR((trackSamples - 200000 - DeckFixture::kBufferSize) / 2.0 / kSampleRate,
            get(kGroup, "time_remaining"), 1e-9);
}

TEST_F(EngineBufferDeckTest, ControlsChangeFromAnotherThreadWhileTheEngineRuns) {
    loadStaircase(10);
    set(kGroup, "play", 1.0);
    std::atomic<bool> stop{false};
    std::atomic<int> callbacks{0};
    // The engine thread: callbacks as the sound card would run them.
    std::thread engine([&] {
        std::vector<CSAMPLE> output(DeckFixture::kBufferSize);
        while (!stop.load()) {
            m_pBuffer->process(output.data(), DeckFixture::kBufferSize);
            m_pBuffer->postProcess(DeckFixture::kBufferSize);
            m_pScheduler->runWorkers();
            ++callbacks;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    // This thread acts as the GUI and the controllers.
    for (int i = 0; i < 200; ++i) {
        m_pBuffer->queueNewPlaypos(2.0 * (i * 997 % 400000), EngineBuffer::SEEK_STANDARD);
        set(kGroup, "rate", (i % 20) * 0.01 - 0.1);
        set("[Master]", "keylock_engine", i % 2);
        set(kGroup, "keylock", (i / 10) % 2);
        set(kGroup, "slip_enabled", (i / 7) % 2);
        set(kGroup, "play", i % 13 == 12 ? 0.0 : 1.0);
        m_pBuffer->requestSyncPhase();
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    set(kGroup, "play", 1.0);
    const int before = callbacks.load();
    while (callbacks.load() < before + 20) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stop = true;
    engine.join();
    // The deck still plays where it is told to.
    m_pBuffer->queueNewPlaypos(2000, EngineBuffer::SEEK_EXACT);
    callback(m_pBuffer);
    EXPECT_EQ(1.0, get(kGroup, "play"));
    EXPECT_NEAR(2000 + DeckFixture::kBufferSize, playPosition(m_pBuffer),
            2 * DeckFixture::kBufferSize);
}

// Writes a constant and counts its calls; consumes frames at the tempo.
class CountingScaler : public EngineBufferScale {
  public:
    explicit CountingScaler(CSAMPLE value)
            : m_value(value) {
    }
    void clear() override {
        ++m_clears;
    }
    double getScaled(CSAMPLE* pOutput, SINT iOutputBufferSize) override {
        ++m_calls;
        for (SINT i = 0; i < iOutputBufferSize; ++i) {
            pOutput[i] = m_value;
        }
        return iOutputBufferSize / 2 * m_dTempoRatio;
    }
    int m_calls = 0;
    int m_clears = 0;

  private:
    const CSAMPLE m_value;
};

TEST_F(EngineBufferDeckTest, TestScalersStayWhateverTheKeylockEngine) {
    loadStaircase(5);
    CountingScaler vinyl(0.25f);
    CountingScaler keylock(0.5f);
    m_pBuffer->setScalerForTest(&vinyl, &keylock);
    set("[Master]", "keylock_engine", 1.0);
    set(kGroup, "play", 1.0);
    callback(m_pBuffer);
    EXPECT_EQ(0.25f, m_output[DeckFixture::kBufferSize - 1]);
    set(kGroup, "keylock", 1.0);
    callback(m_pBuffer);
    callback(m_pBuffer);
    // The keylock scaler is still the test's.
    EXPECT_EQ(0.5f, m_output[DeckFixture::kBufferSize - 1]);
    EXPECT_GT(keylock.m_calls, 0);
    // Without the read-ahead log the position follows the scaler's frames.
    const double before = playPosition(m_pBuffer);
    callback(m_pBuffer);
    EXPECT_DOUBLE_EQ(before + DeckFixture::kBufferSize, playPosition(m_pBuffer));
    set(kGroup, "play", 0.0);
    callback(m_pBuffer);
}

TEST_F(EngineBufferDeckTest, AnOddBufferSizeLeavesTheBufferAlone) {
    loadStaircase(1);
    set(kGroup, "play", 1.0);
    std::vector<CSAMPLE> odd(DeckFixture::kBufferSize + 1, 7.0f);
    const double before = playPosition(m_pBuffer);
    m_pBuffer->process(odd.data(), DeckFixture::kBufferSize + 1);
    for (CSAMPLE sample : odd) {
        ASSERT_EQ(7.0f, sample);
    }
    m_pBuffer->postProcess(DeckFixture::kBufferSize + 1);
    EXPECT_EQ(before, playPosition(m_pBuffer));
}

TEST_F(EngineBufferDeckTest, StartSeeksWithoutChangingPlay) {
    loadStaircase(2);
    for (double play : {0.0, 1.0}) {
        SCOPED_TRACE(play);
        set(kGroup, "play", play);
        m_pBuffer->queueNewPlaypos(50000, EngineBuffer::SEEK_EXACT);
        callback(m_pBuffer);
        set(kGroup, "start", 1.0);
        set(kGroup, "start", 0.0);
        callback(m_pBuffer);
        EXPECT_DOUBLE_EQ(play * DeckFixture::kBufferSize, playPosition(m_pBuffer));
        EXPECT_EQ(play, get(kGroup, "play"));
    }
    // The end and back to the start and stop.
    set(kGroup, "end", 1.0);
    callback(m_pBuffer);
    EXPECT_DOUBLE_EQ(get(kGroup, "track_samples"), playPosition(m_pBuffer));
    set(kGroup, "start_stop", 1.0);
    callback(m_pBuffer);
    EXPECT_EQ(0.0, get(kGroup, "play"));
    EXPECT_DOUBLE_EQ(0.0, playPosition(m_pBuffer));
    // A NaN position is ignored.
    set(kGroup, "playposition", std::nan(""));
    callback(m_pBuffer);
    EXPECT_DOUBLE_EQ(0.0, playPosition(m_pBuffer));
    set(kGroup, "playposition", 0.5);
    callback(m_pBuffer);
    EXPECT_DOUBLE_EQ(0.5 * get(kGroup, "track_samples"), playPosition(m_pBuffer));
}

TEST_F(EngineBufferDeckTest, EjectWorksOnlyWhilePaused) {
    loadStaircase(1);
    TrackPointer pEjected;
    int ejects = 0;
    QObject::connect(m_pBuffer, &EngineBuffer::trackLoaded, m_pBuffer,
            [&](TrackPointer pNew, TrackPointer pOld) {
                if (!pNew) {
                    pEjected = pOld;
                    ++ejects;
                }
            }, Qt::DirectConnection);
    const TrackPointer pLoaded = m_pBuffer->getLoadedTrack();
    set(kGroup, "play", 1.0);
    set(kGroup, "eject", 1.0);
    set(kGroup, "eject", 0.0);
    EXPECT_EQ(1.0, get(kGroup, "track_loaded"));
    EXPECT_EQ(0, ejects);
    set(kGroup, "play", 0.0);
    set(kGroup, "eject", 1.0);
    EXPECT_EQ(0.0, get(kGroup, "track_loaded"));
    EXPECT_EQ(0.0, get(kGroup, "track_samples"));
    EXPECT_FALSE(m_pBuffer->isTrackLoaded());
    EXPECT_FALSE(m_pBuffer->getLoadedTrack());
    EXPECT_EQ(1, ejects);
    EXPECT_EQ(pLoaded, pEjected);
    // An empty deck refuses to play and stays silent.
    set(kGroup, "play", 1.0);
    EXPECT_EQ(0.0, get(kGroup, "play"));
    m_output.assign(m_output.size(), 3.0f);
    callback(m_pBuffer);
    EXPECT_TRUE(outputIsSilent());
    EXPECT_EQ(0.0, m_pBuffer->getSpeed());
}

TEST_F(EngineBufferDeckTest, AFailedLoadLeavesTheDeckEmpty) {
    const QString path = makeTestDataDir() + QStringLiteral("/not-audio.wav");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("this is no audio");
    }
    QString reason;
    QObject::connect(m_pBuffer, &EngineBuffer::trackLoadFailed, m_pBuffer,
            [&](TrackPointer, QString why) { reason = why; }, Qt::DirectConnection);
    EXPECT_FALSE(loadAndWait(m_pBuffer, path, true));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(0.0, get(kGroup, "track_loaded"));
    EXPECT_EQ(0.0, get(kGroup, "play"));
    callback(m_pBuffer);
    EXPECT_TRUE(outputIsSilent());
}

TEST(LockCounterTest, CountsBlockingLocksOnly) {
    QMutex mutex;
    t_locks = 0;
    t_countLocks = true;
    mutex.lock();
    mutex.unlock();
    {
        QMutexLocker locker(&mutex);
    }
    if (mutex.tryLock()) {
        mutex.unlock();
    }
    t_countLocks = false;
    EXPECT_EQ(2, t_locks);
}

} // namespace
