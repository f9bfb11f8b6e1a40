#include <gtest/gtest.h>
#include <sndfile.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/cachingreader.h"
#include "engine/engineworkerscheduler.h"
#include "test/unit/flacbytes.h"
#include "test/unit/messagecapture.h"
#include "test/unit/staircasefile.h"
#include "track/track.h"
#include "util/sampleutil.h"

namespace {

constexpr SINT kChunkFrames = CachingReaderChunk::kFrames;

using staircasefile::staircase;
using staircasefile::writeStaircase;

// Load results, delivered on the worker thread.
class LoadRecorder {
  public:
    explicit LoadRecorder(CachingReader* pReader) {
        QObject::connect(pReader, &CachingReader::trackLoaded, pReader,
                [this](TrackPointer, int sampleRate, int numSamples) {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_loaded.push_back({sampleRate, numSamples});
                },
                Qt::DirectConnection);
        QObject::connect(pReader, &CachingReader::trackLoadFailed, pReader,
                [this](TrackPointer, QString reason) {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_failures.append(reason);
                },
                Qt::DirectConnection);
    }
    std::vector<std::pair<int, int>> loaded() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_loaded;
    }
    QStringList failures() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_failures;
    }

  private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<int, int>> m_loaded;
    QStringList m_failures;
};

// Plays the engine's part: the test thread processes the reader and ends
// "callbacks" by running the scheduler, which wakes the worker.
class CachingReaderTest : public testing::Test {
  protected:
    CachingReaderTest()
            : m_reader("[Channel1]", UserSettingsPointer()),
              m_recorder(&m_reader),
              m_buffer(2 * 4 * kChunkFrames) {
        m_scheduler.start();
        m_reader.bindWorker(&m_scheduler);
    }

    QString tempPath(const QString& name) const {
        return m_tempDir.filePath(name);
    }

    TrackPointer staircaseTrack(const QString& name, SINT frames,
            int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT) {
        const QString path = tempPath(name);
        EXPECT_TRUE(writeStaircase(path, frames, format));
        return Track::createUncached(QFileInfo(path));
    }

    // Runs callbacks until done() holds or 10 s passed.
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

    bool load(TrackPointer pTrack) {
        const size_t before = m_recorder.loaded().size();
        m_reader.newTrack(pTrack);
        m_scheduler.runWorkers();
        return runUntil([&] {
            // Loaded and the status seen: a zero-length read answers 2.
            return m_recorder.loaded().size() > before &&
                    m_reader.read(0, 0, false, m_buffer.data()) == CachingReader::AVAILABLE;
        });
    }

    void hintChunk(SINT chunkIndex) {
        HintVector hints;
        hints.append(Hint{chunkIndex * kChunkFrames, kChunkFrames, 1});
        m_reader.hintAndMaybeWake(hints);
    }

    CachingReader::ReadResult readChunk(SINT chunkIndex) {
        return m_reader.read(2 * chunkIndex * kChunkFrames, 2 * kChunkFrames, false,
                m_buffer.data());
    }

    // Hints the chunk until it reads.
    bool cacheChunk(SINT chunkIndex) {
        return runUntil([&] {
            hintChunk(chunkIndex);
            return readChunk(chunkIndex) == CachingReader::AVAILABLE;
        });
    }

    // The buffer holds frames [firstFrame, firstFrame + frames) of the
    // staircase, in reverse frame order with reverse.
    // maxError allows for the 16-bit quantisation of compressed files.
    void expectStaircase(SINT firstFrame, SINT frames, bool reverse = false,
            CSAMPLE maxError = 0.0f) {
        for (SINT i = 0; i < frames; ++i) {
            const SINT frame = reverse ? firstFrame + frames - 1 - i : firstFrame + i;
            ASSERT_NEAR(staircase(frame), m_buffer[2 * i], maxError) << "at " << i;
            ASSERT_NEAR(-staircase(frame), m_buffer[2 * i + 1], maxError) << "at " << i;
        }
    }

    QTemporaryDir m_tempDir;
    CachingReader m_reader;
    // Destroyed first: its thread must not wake a worker that is gone.
    EngineWorkerScheduler m_scheduler;
    LoadRecorder m_recorder;
    std::vector<CSAMPLE> m_buffer;
};

TEST_F(CachingReaderTest, ReadBeforeAnyTrackLeavesTheBuffer) {
    m_buffer.assign(m_buffer.size(), 7.0f);
    EXPECT_EQ(CachingReader::UNAVAILABLE, m_reader.read(0, 64, false, m_buffer.data()));
    EXPECT_EQ(7.0f, m_buffer[0]);
    EXPECT_EQ(7.0f, m_buffer[63]);
}

TEST_F(CachingReaderTest, InvalidArgumentsAreRejected) {
    ASSERT_TRUE(load(staircaseTrack("a.wav", 3 * kChunkFrames)));
    MessageCapture capture;
    EXPECT_EQ(CachingReader::UNAVAILABLE, m_reader.read(1, 64, false, m_buffer.data()));
    EXPECT_EQ(CachingReader::UNAVAILABLE, m_reader.read(0, 63, false, m_buffer.data()));
    EXPECT_EQ(CachingReader::UNAVAILABLE, m_reader.read(0, -2, false, m_buffer.data()));
    EXPECT_EQ(3, capture.count("Invalid arguments for read():"));
    EXPECT_EQ(CachingReader::UNAVAILABLE, m_reader.read(0, 64, false, nullptr));
}

TEST_F(CachingReaderTest, LoadReportsRateAndSamples) {
    ASSERT_TRUE(load(staircaseTrack("a.wav", 3 * kChunkFrames + 100)));
    ASSERT_EQ(1u, m_recorder.loaded().size());
    EXPECT_EQ(44100, m_recorder.loaded()[0].first);
    EXPECT_EQ(2 * (3 * kChunkFrames + 100), m_recorder.loaded()[0].second);
}

// A FLAC file whose stream information claims the largest frame count
// over three chunks of audio: the engine counts in SINT samples, so the
// reader plays it up to its frame limit; the last chunk there reads (as
// silence, behind the real audio) without leaving SINT.
TEST_F(CachingReaderTest, TheLargestClaimedLengthPlaysUpToTheFrameLimit) {
    const QString whole = tempPath("whole.flac");
    ASSERT_TRUE(writeStaircase(whole, 3 * kChunkFrames, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    QFile file(whole);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QFile claims(tempPath("claims.flac"));
    ASSERT_TRUE(claims.open(QIODevice::WriteOnly));
    claims.write(flacbytes::withTotalSamples(file.readAll(), std::numeric_limits<SINT>::max()));
    claims.close();

    MessageCapture capture;
    ASSERT_TRUE(load(Track::createUncached(QFileInfo(claims.fileName()))));
    ASSERT_EQ(1u, m_recorder.loaded().size());
    const int samples = m_recorder.loaded()[0].second;
    EXPECT_EQ(2 * CachingReaderChunk::kMaxFrameIndex, samples);
    ASSERT_GT(samples, 0);
    EXPECT_TRUE(capture.contains(QStringLiteral("Playing only the first")));
    EXPECT_EQ(0, CachingReaderChunk::kMaxFrameIndex % kChunkFrames);
    // Room behind the last position for a large engine read.
    EXPECT_GE(qint64(std::numeric_limits<SINT>::max()) - samples, 1 << 20);

    ASSERT_TRUE(cacheChunk(0));
    expectStaircase(0, kChunkFrames, false, 1.0f / 16384);
    // The last chunk and a read that runs past the end.
    const SINT lastChunk = samples / 2 / kChunkFrames - 1;
    CachingReader::ReadResult result = CachingReader::UNAVAILABLE;
    ASSERT_TRUE(runUntil([&] {
        hintChunk(lastChunk);
        result = readChunk(lastChunk);
        return result != CachingReader::UNAVAILABLE;
    }));
    for (SINT i = 0; i < 2 * kChunkFrames; ++i) {
        ASSERT_EQ(0.0f, m_buffer[i]) << i;
    }
    m_buffer.assign(m_buffer.size(), 7.0f);
    EXPECT_NE(CachingReader::UNAVAILABLE,
            m_reader.read(samples - 2 * 100, 2 * kChunkFrames, false, m_buffer.data()));
    for (SINT i = 0; i < 2 * kChunkFrames; ++i) {
        ASSERT_EQ(0.0f, m_buffer[i]) << i;
    }
}

// Forward and reverse reads across chunk borders give the track's frames;
// a read that starts before the track has silence first.
TEST_F(CachingReaderTest, ReadsCachedFramesInEitherDirection) {
    ASSERT_TRUE(load(staircaseTrack("a.wav", 3 * kChunkFrames)));
    for (SINT chunk = 0; chunk < 3; ++chunk) {
        ASSERT_TRUE(cacheChunk(chunk));
    }
    struct Case {
        SINT startFrame;
        SINT frames;
        bool reverse;
    };
    for (const Case c : {Case{0, 100, false}, Case{kChunkFrames - 7, 2 * kChunkFrames + 7, false},
                 Case{kChunkFrames + 3, 5, false}, Case{2 * kChunkFrames + 9, kChunkFrames + 9, true},
                 Case{kChunkFrames, 1, true}}) {
        SCOPED_TRACE(testing::Message() << c.startFrame << " " << c.frames << " " << c.reverse);
        const SINT first = c.reverse ? c.startFrame - c.frames : c.startFrame;
        EXPECT_EQ(CachingReader::AVAILABLE,
                m_reader.read(2 * c.startFrame, 2 * c.frames, c.reverse, m_buffer.data()));
        expectStaircase(first, c.frames, c.reverse);
    }

    m_buffer.assign(m_buffer.size(), 7.0f);
    EXPECT_EQ(CachingReader::PARTIALLY_AVAILABLE, m_reader.read(-20, 60, false, m_buffer.data()));
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(0.0f, m_buffer[i]);
    }
    EXPECT_EQ(staircase(1), m_buffer[22]);

    // Past the end: the rest is silence.
    m_buffer.assign(m_buffer.size(), 7.0f);
    EXPECT_EQ(CachingReader::PARTIALLY_AVAILABLE,
            m_reader.read(2 * (3 * kChunkFrames - 2), 8, false, m_buffer.data()));
    EXPECT_EQ(staircase(3 * kChunkFrames - 1), m_buffer[2]);
    EXPECT_EQ(0.0f, m_buffer[4]);
    EXPECT_EQ(0.0f, m_buffer[7]);
}

// A chunk that is still pending reads as unavailable when it comes first,
// else the cached part plays and the rest is silence.
TEST_F(CachingReaderTest, PendingChunksReadAsSilence) {
    ASSERT_TRUE(load(staircaseTrack("a.wav", 3 * kChunkFrames)));
    ASSERT_TRUE(cacheChunk(0));
    hintChunk(1); // requested, the worker not woken yet
    EXPECT_EQ(CachingReader::UNAVAILABLE, readChunk(1));
    m_buffer.assign(m_buffer.size(), 7.0f);
    EXPECT_EQ(CachingReader::PARTIALLY_AVAILABLE,
            m_reader.read(2 * (kChunkFrames - 4), 16, false, m_buffer.data()));
    EXPECT_EQ(staircase(kChunkFrames - 1), m_buffer[6]);
    for (int i = 8; i < 16; ++i) {
        EXPECT_EQ(0.0f, m_buffer[i]);
    }
    // Requested again on the next callbacks, then it plays.
    EXPECT_TRUE(cacheChunk(1));
    expectStaircase(kChunkFrames, kChunkFrames);
}

// With every chunk in use, a new chunk takes the place of the least
// recently used one; reads freshen a chunk.
TEST_F(CachingReaderTest, EvictsTheLeastRecentlyUsedChunk) {
    const SINT chunks = CachingReader::kNumberOfChunks;
    ASSERT_TRUE(load(staircaseTrack("long.wav", (chunks + 2) * kChunkFrames)));
    for (SINT chunk = 0; chunk < chunks; ++chunk) {
        ASSERT_TRUE(cacheChunk(chunk)) << chunk;
    }
    // Chunk 0 was used first; reading it makes chunk 1 the oldest.
    EXPECT_EQ(CachingReader::AVAILABLE, readChunk(0));
    ASSERT_TRUE(cacheChunk(chunks));
    EXPECT_EQ(CachingReader::UNAVAILABLE, readChunk(1));
    EXPECT_EQ(CachingReader::AVAILABLE, readChunk(0));
    EXPECT_EQ(CachingReader::AVAILABLE, readChunk(2));
    ASSERT_TRUE(cacheChunk(chunks + 1));
    EXPECT_EQ(CachingReader::UNAVAILABLE, readChunk(3));
    EXPECT_EQ(CachingReader::AVAILABLE, readChunk(chunks + 1));
    expectStaircase((chunks + 1) * kChunkFrames, kChunkFrames);
}

TEST_F(CachingReaderTest, HintLengths) {
    ASSERT_TRUE(load(staircaseTrack("a.wav", 3 * kChunkFrames)));
    MessageCapture capture;
    HintVector hints;
    hints.append(Hint{0, -1, 1}); // nothing before frame 0
    hints.append(Hint{5, -7, 1});
    m_reader.hintAndMaybeWake(hints);
    // The engine side only counts; the worker logs, folding repeats into one
    // line with their number.
    const QString negative = QStringLiteral("ERROR: Negative hint length. Ignoring.");
    const auto negativeHints = [&] {
        int total = 0;
        for (const QString& message : capture.messages().filter(negative)) {
            const QRegularExpressionMatch times =
                    QRegularExpression(QStringLiteral("\\((\\d+) times\\)")).match(message);
            total += times.hasMatch() ? times.captured(1).toInt() : 1;
        }
        return total;
    };
    ASSERT_TRUE(runUntil([&] { return negativeHints() >= 2; }));
    EXPECT_EQ(2, negativeHints());

    // -1 at frame 100 covers frames 0 to 99: chunk 0 only.
    hints.clear();
    hints.append(Hint{100, -1, 1});
    ASSERT_TRUE(runUntil([&] {
        m_reader.hintAndMaybeWake(hints);
        return readChunk(0) == CachingReader::AVAILABLE;
    }));
    EXPECT_EQ(CachingReader::UNAVAILABLE, readChunk(1));
    // 0 means 1024 frames forward.
    hints.clear();
    hints.append(Hint{2 * kChunkFrames - 10, 0, 1});
    ASSERT_TRUE(runUntil([&] {
        m_reader.hintAndMaybeWake(hints);
        return readChunk(2) == CachingReader::AVAILABLE;
    }));
    EXPECT_EQ(CachingReader::AVAILABLE, readChunk(1));
}

// A load that replaces a load answers the earlier requests as discarded;
// their chunks come back, so the whole cache serves the new track.
TEST_F(CachingReaderTest, NewLoadDiscardsPendingRequests) {
    ASSERT_TRUE(load(staircaseTrack("a.wav", 90 * kChunkFrames)));
    // Requests sit in the queue without a wake.
    for (SINT chunk = 0; chunk < 20; ++chunk) {
        hintChunk(chunk);
    }
    {
        MessageCapture capture;
        m_reader.newTrack(staircaseTrack("b.wav", 90 * kChunkFrames));
        m_reader.newTrack(staircaseTrack("c.wav", 90 * kChunkFrames));
        EXPECT_TRUE(capture.contains(
                "Loading a new track while loading a track may lead to inconsistent states"));
    }
    // Reads stay unavailable while loading.
    EXPECT_EQ(CachingReader::UNAVAILABLE, readChunk(0));
    ASSERT_TRUE(runUntil([&] {
        return m_recorder.loaded().size() >= 2 &&
                m_reader.read(0, 0, false, m_buffer.data()) == CachingReader::AVAILABLE;
    }));
    MessageCapture capture;
    for (SINT chunk = 0; chunk < CachingReader::kNumberOfChunks; ++chunk) {
        ASSERT_TRUE(cacheChunk(chunk)) << chunk;
    }
    EXPECT_FALSE(capture.contains("No cached LRU chunk available for freeing"));
    EXPECT_FALSE(capture.contains("Failed to allocate chunk"));
}

TEST_F(CachingReaderTest, FailedLoadsSayWhy) {
    QFile empty(tempPath("empty.wav"));
    ASSERT_TRUE(writeStaircase(empty.fileName(), 0, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    QFile garbage(tempPath("garbage.wav"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();
    struct Case {
        QString fileName;
        QString reason;
    };
    for (const Case& c : {Case{"missing.wav", "The file '%1' could not be found."},
                 Case{"garbage.wav", "The file '%1' could not be loaded"},
                 Case{"empty.wav", "The file '%1' "}}) {
        SCOPED_TRACE(c.fileName.toStdString());
        const int before = m_recorder.failures().size();
        m_reader.newTrack(Track::createUncached(QFileInfo(tempPath(c.fileName))));
        m_scheduler.runWorkers();
        ASSERT_TRUE(runUntil([&] { return m_recorder.failures().size() > before; }));
        EXPECT_TRUE(m_recorder.failures().last().startsWith(c.reason.arg(tempPath(c.fileName))))
                << m_recorder.failures().last().toStdString();
        EXPECT_EQ(CachingReader::UNAVAILABLE, m_reader.read(0, 0, false, m_buffer.data()));
        // The engine buffer answers a failure by unloading.
        m_reader.newTrack(TrackPointer());
        m_scheduler.runWorkers();
    }
    // After the failures a good track loads.
    EXPECT_TRUE(load(staircaseTrack("a.wav", kChunkFrames)));
}

// A file that stops decoding part-way plays what can be read; what cannot
// be read is silence and is not requested again and again.
TEST_F(CachingReaderTest, TruncatedFilePlaysWhatCanBeRead) {
    const SINT frames = 30 * kChunkFrames;
    const QString path = tempPath("whole.flac");
    ASSERT_TRUE(writeStaircase(path, frames, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    QFile whole(path);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray data = whole.readAll();
    QFile truncated(tempPath("truncated.flac"));
    ASSERT_TRUE(truncated.open(QIODevice::WriteOnly));
    truncated.write(data.left(data.size() / 2));
    truncated.close();

    ASSERT_TRUE(load(Track::createUncached(QFileInfo(truncated.fileName()))));
    MessageCapture capture;
    SINT lastGoodChunk = -1;
    SINT silentChunks = 0;
    for (SINT chunk = 0; chunk < 30; ++chunk) {
        SCOPED_TRACE(chunk);
        // A chunk either reads or turns silent within some callbacks.
        CachingReader::ReadResult result = CachingReader::UNAVAILABLE;
        ASSERT_TRUE(runUntil([&] {
            hintChunk(chunk);
            m_buffer.assign(m_buffer.size(), 7.0f);
            result = readChunk(chunk);
            return result != CachingReader::UNAVAILABLE;
        }));
        if (result == CachingReader::AVAILABLE) {
            EXPECT_EQ(lastGoodChunk, chunk - 1) << "a readable chunk after a silent one";
            lastGoodChunk = chunk;
            expectStaircase(chunk * kChunkFrames, kChunkFrames, false, 1.0f / 16384);
        } else {
            ++silentChunks;
            for (SINT i = 0; i < 2 * kChunkFrames; ++i) {
                if (m_buffer[i] == 7.0f) {
                    FAIL() << "sample " << i << " not written";
                }
            }
        }
    }
    // Roughly the first half plays.
    EXPECT_GE(lastGoodChunk, 10);
    EXPECT_LT(lastGoodChunk, 20);
    EXPECT_GT(silentChunks, 0);
    const int failedReads = capture.count("Failed to read chunk samples");
    EXPECT_GE(failedReads, 1);
    // Hinting the lost part again wakes no reads.
    for (int round = 0; round < 20; ++round) {
        for (SINT chunk = lastGoodChunk + 1; chunk < 30; ++chunk) {
            hintChunk(chunk);
            EXPECT_NE(CachingReader::UNAVAILABLE, readChunk(chunk));
        }
        m_reader.process();
        m_scheduler.runWorkers();
        QThread::msleep(1);
    }
    EXPECT_EQ(failedReads, capture.count("Failed to read chunk samples"));
    // The frames before the damage still play.
    for (SINT chunk = 0; chunk <= lastGoodChunk; ++chunk) {
        ASSERT_TRUE(cacheChunk(chunk)) << chunk;
        expectStaircase(chunk * kChunkFrames, kChunkFrames, false, 1.0f / 16384);
    }
}

// The engine thread plays through the reader while another thread loads
// tracks: reads never wait for the worker, and whatever a read calls
// available is the track's audio.
TEST_F(CachingReaderTest, EngineThreadNeverWaitsWhileTracksLoad) {
    std::vector<TrackPointer> tracks;
    for (int i = 0; i < 3; ++i) {
        tracks.push_back(staircaseTrack(QStringLiteral("t%1.wav").arg(i), 6 * kChunkFrames));
    }
    std::atomic<bool> done{false};
    std::atomic<int> available{0};
    std::atomic<int> wrongSamples{0};
    std::atomic<long long> longestReadMicros{0};
    std::thread engine([&] {
        std::vector<CSAMPLE> buffer(1024);
        SINT position = 0;
        while (!done.load()) {
            m_reader.process();
            HintVector hints;
            hints.append(Hint{position / 2, 4096, 1});
            m_reader.hintAndMaybeWake(hints);
            const auto start = std::chrono::steady_clock::now();
            const CachingReader::ReadResult result =
                    m_reader.read(position, 1024, false, buffer.data());
            const long long micros = std::chrono::duration_cast<std::chrono::microseconds>(
                    std::chrono::steady_clock::now() - start)
                                             .count();
            if (micros > longestReadMicros.load()) {
                longestReadMicros.store(micros);
            }
            if (result == CachingReader::AVAILABLE) {
                ++available;
                for (SINT i = 0; i < 512; ++i) {
                    if (buffer[2 * i] != staircase(position / 2 + i)) {
                        ++wrongSamples;
                    }
                }
            }
            m_scheduler.runWorkers();
            position = (position + 1024) % (2 * 5 * kChunkFrames);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    for (int round = 0; round < 12; ++round) {
        m_reader.newTrack(round % 4 == 3 ? TrackPointer() : tracks[round % 3]);
        QThread::msleep(25);
    }
    done.store(true);
    engine.join();
    EXPECT_GT(available.load(), 0);
    EXPECT_EQ(0, wrongSamples.load());
    // A read copies from memory; generous for the sanitizer builds.
    EXPECT_LT(longestReadMicros.load(), 50000);
}

} // namespace
