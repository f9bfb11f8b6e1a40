/*
 * Checks how AnalyzerQueue orders, interrupts, drops and finishes tracks, with fake analyzers in
 * place of the real ones. FakeAnalyzer notes its calls and sample counts in a Recorder, which the
 * test thread reads, while the queue's signals fill the lists of the fixture. Two semaphores can
 * hold the worker in initialize() while a test queues more tracks, and a delay per block keeps a
 * track running long enough to be interrupted. A track's progress of 1000 says that the queue is
 * done with it, whether it was analysed, skipped or broken off by a read failure.
 */
#include <gtest/gtest.h>

#include <FLAC/stream_encoder.h>

#include <QFile>

#include <atomic>
#include <memory>
#include <mutex>

#include "analyzer/analyzerqueue.h"
#include "analyzer/countingsemaphore.h"
#include "mixer/playerinfo.h"
#include "test/tarvotest.h"
#include "test/unit/analyzertesthelpers.h"
#include "test/unit/messagecapture.h"
#include "track/track.h"

using namespace analyzertest;

namespace {

constexpr int kSampleRate = 44100;
constexpr int kBlockFrames = 4096;

// What the fake analyzers saw, shared with the test thread.
class Recorder {
  public:
    void add(const QString& event) {
        std::lock_guard<std::mutex> locker(m_mutex);
        m_events.append(event);
    }
    void addSamples(const QString& name, int count) {
        std::lock_guard<std::mutex> locker(m_mutex);
        // The first block of a name creates its entry with a count of 0.
        m_samples[name] += count;
    }
    QStringList events() const {
        std::lock_guard<std::mutex> locker(m_mutex);
        // The copy is made under the lock, so the caller can go through it while the worker adds
        // more events.
        return m_events;
    }
    int count(const QString& event) const {
        // Takes no lock here, since events() does and std::mutex must not be locked twice by one
        // thread.
        return events().count(event);
    }
    qint64 samples(const QString& name) const {
        std::lock_guard<std::mutex> locker(m_mutex);
        // Gives 0 for a name that was never counted and, unlike operator[], adds no entry.
        return m_samples.value(name);
    }

    // The analyzer stops in initialize() of the track of this name until
    // the test releases it.
    QString gateName;
    // The worker releases this one when it has reached the gate and then waits for gateRelease.
    // The handshake is meant for a single analyzer: a second one would stop at the gate as well
    // and need its own release.
    CountingSemaphore gateEntered;
    CountingSemaphore gateRelease;
    // Microseconds slept per block, so that a track takes long enough to be
    // interrupted.
    std::atomic<int> blockDelayMicros{0};
    // Names whose analyses are all stored already.
    QStringList storedNames;

  private:
    // Guards the events and sample counts only. gateName and storedNames are read without it, so a
    // test sets them before it queues the tracks they concern. Mutable, so that the const readers
    // can lock it.
    mutable std::mutex m_mutex;
    QStringList m_events;
    QHash<QString, qint64> m_samples;
};

QString nameOf(const TrackPointer& pTrack) {
    return pTrack->getFileInfo().fileName();
}

class FakeAnalyzer : public Analyzer {
  public:
    explicit FakeAnalyzer(Recorder* pRecorder)
            : m_pRecorder(pRecorder) {
    }

    bool initialize(TrackPointer tio, int, int totalSamples) override {
        // Kept because process() is not told which track its samples belong to.
        m_name = nameOf(tio);
        m_pRecorder->add("init:" + m_name);
        m_pRecorder->addSamples("announced:" + m_name, totalSamples);
        // The init event is already recorded here, so a test that has entered the gate can rely on
        // it.
        if (m_name == m_pRecorder->gateName) {
            m_pRecorder->gateEntered.release();
            m_pRecorder->gateRelease.acquire();
        }
        // A track whose results are stored makes this analyzer sit out, which the queue learns
        // from the return value.
        m_active = !m_pRecorder->storedNames.contains(m_name);
        return m_active;
    }
    bool isDisabledOrLoadStoredSuccess(TrackPointer tio) const override {
        // Goes by its argument and not by m_name, since the queue also asks about waiting tracks
        // while another one is being analysed.
        return m_pRecorder->storedNames.contains(nameOf(tio));
    }
    void process(const float*, const int count) override {
        if (!m_active) {
            return;
        }
        m_pRecorder->addSamples(m_name, count);
        // Read anew for every block, so a test can drop the delay to 0 while a track is running.
        const int delay = m_pRecorder->blockDelayMicros.load();
        if (delay > 0) {
            QThread::usleep(delay);
        }
    }
    void cleanup(TrackPointer tio) override {
        // Only an active analyzer records its end, and both ways of ending clear the flag. An
        // event list therefore shows one cleanup or one finalize per initialize() that took part,
        // even if the queue calls both.
        if (m_active) {
            m_pRecorder->add("cleanup:" + nameOf(tio));
        }
        m_active = false;
    }
    void finalize(TrackPointer tio) override {
        if (m_active) {
            m_pRecorder->add("finalize:" + nameOf(tio));
        }
        m_active = false;
    }

  private:
    Recorder* m_pRecorder;
    QString m_name;
    bool m_active = false;
};

class AnalyzerQueueTest : public TarvoTest {
  protected:
    ~AnalyzerQueueTest() override {
        // PlayerInfo is shared by the whole process, so a track left in the deck would change the
        // priorities in later tests.
        PlayerInfo::instance().setTrackInfo("[Channel1]", TrackPointer());
    }

    // Writes a real file, because the queue opens and decodes its tracks itself; only the
    // analyzers are fakes.
    TrackPointer makeWav(const QString& name, int frames) {
        const QString path = testDataDir().absoluteFilePath(name);
        EXPECT_TRUE(writeWavFile(path, kSampleRate, 2, frames, sine(440.0, kSampleRate, 0.5f)));
        return makeTrack(path);
    }

    std::unique_ptr<AnalyzerQueue> makeQueue(int analyzers = 2) {
        std::vector<std::unique_ptr<Analyzer>> chain;
        for (int i = 0; i < analyzers; ++i) {
            // The fakes keep a plain pointer to m_recorder. The queue has to be gone before the
            // fixture is, which holds as long as it is a local variable of the test.
            chain.push_back(std::make_unique<FakeAnalyzer>(&m_recorder));
        }
        auto pQueue = std::make_unique<AnalyzerQueue>(DbConnectionPoolPtr(), std::move(chain));
        // With the queue object as context the lambdas run in the thread it lives in, the test's,
        // when events are processed there. The lists therefore need no lock, but they change only
        // while a test handles events, as in waitFor().
        QObject::connect(pQueue.get(), &AnalyzerQueue::trackDone, pQueue.get(),
                [this](TrackPointer pTrack) { m_done.append(nameOf(pTrack)); });
        QObject::connect(pQueue.get(), &AnalyzerQueue::trackProgress, pQueue.get(),
                [this](int progress) { m_progress.append(progress); });
        QObject::connect(pQueue.get(), &AnalyzerQueue::trackFinished, pQueue.get(),
                [this](int) { ++m_finished; });
        return pQueue;
    }

    // Waits until the worker holds the gate track in initialize().
    void enterGate(AnalyzerQueue* pQueue, const TrackPointer& pGate) {
        // Set before the track is queued, since the worker may reach initialize() right after.
        m_recorder.gateName = nameOf(pGate);
        pQueue->queueAnalyseTrack(pGate);
        ASSERT_TRUE(m_recorder.gateEntered.tryAcquire(20000));
    }
    void releaseGate() {
        // Until this call the worker stays blocked in initialize(), and whatever is queued
        // meanwhile waits behind the gate track.
        m_recorder.gateRelease.release();
    }

    Recorder m_recorder;
    QStringList m_done;
    QList<int> m_progress;
    int m_finished = 0;
};

TEST_F(AnalyzerQueueTest, sameTrackObjectQueuedOnceAndNullIgnored) {
    TrackPointer pGate = makeWav("gate.wav", 100);
    TrackPointer pTrack = makeWav("a.wav", 5000);
    // Another object for the same file is another entry.
    TrackPointer pSameFile = makeTrack(pTrack->getFileInfo().absoluteFilePath());
    auto pQueue = makeQueue(1);
    // With the worker held, the repeated calls below meet an entry that is still waiting.
    // Otherwise the first one could be finished before the second is made.
    enterGate(pQueue.get(), pGate);
    pQueue->queueAnalyseTrack(pTrack);
    pQueue->queueAnalyseTrack(pTrack);
    pQueue->queueAnalyseTrack(TrackPointer());
    pQueue->slotAnalyseTrack(pTrack);
    pQueue->queueAnalyseTrack(pSameFile);
    releaseGate();

    // Waits for the last entry of the queue, after which the earlier ones are done too.
    ASSERT_TRUE(waitFor([&] { return pSameFile->getAnalyzerProgress() == 1000; }));
    // The three calls for pTrack made one entry and the second object for the same file made
    // another, so the name appears twice after the gate.
    EXPECT_EQ(QStringList({"gate.wav", "a.wav", "a.wav"}), m_done);
    EXPECT_EQ(2, m_recorder.count("finalize:a.wav"));
    EXPECT_EQ(1000, pTrack->getAnalyzerProgress());
    EXPECT_EQ(1000, pSameFile->getAnalyzerProgress());
}

// Every frame reaches the analyzers, the shorter last block included, and
// a track shorter than one block is analysed as well.
TEST_F(AnalyzerQueueTest, everyFrameIsProcessed) {
    // Three blocks and a rest of 100 frames, exactly two blocks, less than one block, and a single
    // frame.
    const int frameCounts[] = {kBlockFrames * 3 + 100, kBlockFrames * 2, 1000, 1};
    auto pQueue = makeQueue(2);
    QList<TrackPointer> tracks;
    for (int frames : frameCounts) {
        tracks.append(makeWav(QStringLiteral("t%1.wav").arg(frames), frames));
        pQueue->queueAnalyseTrack(tracks.last());
    }
    ASSERT_TRUE(waitFor([&] { return m_done.size() == tracks.size(); }));
    // trackFinished is a signal of its own and is awaited separately, so that the progress values
    // checked below have arrived.
    ASSERT_TRUE(waitFor([&] { return m_finished == tracks.size(); }));
    for (int i = 0; i < tracks.size(); ++i) {
        const QString name = nameOf(tracks[i]);
        SCOPED_TRACE(name.toStdString());
        // Two analyzers, each with every sample.
        EXPECT_EQ(2 * 2 * frameCounts[i], m_recorder.samples(name));
        EXPECT_EQ(2 * 2 * frameCounts[i], m_recorder.samples("announced:" + name));
        EXPECT_EQ(2, m_recorder.count("finalize:" + name));
        EXPECT_EQ(1000, tracks[i]->getAnalyzerProgress());
    }
    // Each track starts at 0 and ends with 99 then 100 per cent.
    EXPECT_EQ(4, m_progress.count(0));
    EXPECT_EQ(4, m_progress.count(100));
    EXPECT_EQ(4, m_progress.count(99));
}

// The number left that a finished track reports counts the tracks queued
// while it ran.
TEST_F(AnalyzerQueueTest, aTrackQueuedWhileOneRunsCountsInItsFinish) {
    const TrackPointer pFirst = makeWav("first.wav", 5000);
    const TrackPointer pSecond = makeWav("second.wav", 5000);
    auto pQueue = makeQueue(1);
    QList<int> left;
    QObject::connect(pQueue.get(), &AnalyzerQueue::trackFinished, pQueue.get(),
            [&left](int size) { left.append(size); });
    // The worker has taken the first track and waits for this answer.
    bool queued = false;
    QObject::connect(pQueue.get(), &AnalyzerQueue::trackProgress, pQueue.get(),
            [&](int progress) {
                // The handler runs while the worker waits for its answer, so the second track is
                // surely queued before the first is finished. The flag keeps the second track's
                // own progress of 0 from queueing it once more.
                if (!queued && progress == 0) {
                    queued = true;
                    pQueue->queueAnalyseTrack(pSecond);
                }
            });
    pQueue->queueAnalyseTrack(pFirst);
    ASSERT_TRUE(waitFor([&] { return left.size() == 2; }));
    // The first track finishes with one left, the second with none.
    EXPECT_EQ((QList<int>{1, 0}), left);
}

TEST_F(AnalyzerQueueTest, loadedTrackIsTakenFirst) {
    TrackPointer pGate = makeWav("gate.wav", 100);
    TrackPointer pFirst = makeWav("first.wav", 100);
    TrackPointer pLoaded = makeWav("loaded.wav", 100);
    // Loaded into a deck before it is queued, so that the worker sees its priority when it picks
    // the next track.
    PlayerInfo::instance().setTrackInfo("[Channel1]", pLoaded);
    auto pQueue = makeQueue(1);
    enterGate(pQueue.get(), pGate);
    pQueue->queueAnalyseTrack(pFirst);
    pQueue->queueAnalyseTrack(pLoaded);
    releaseGate();
    ASSERT_TRUE(waitFor([&] { return m_done.size() == 3; }));
    // In plain queue order first.wav would come second; the loaded track overtakes it.
    EXPECT_EQ(QStringList({"gate.wav", "loaded.wav", "first.wav"}), m_done);
}

TEST_F(AnalyzerQueueTest, loadedTrackInterruptsRunningTrack) {
    TrackPointer pLong = makeWav("long.wav", kBlockFrames * 200);
    TrackPointer pLoaded = makeWav("loaded.wav", kBlockFrames);
    // 200 blocks with 2 ms each take at least 0.4 seconds, which leaves time to interrupt the
    // track.
    m_recorder.blockDelayMicros = 2000;
    auto pQueue = makeQueue(1);
    pQueue->queueAnalyseTrack(pLong);
    // The track must be past initialize() and into its blocks, or there would be nothing to
    // interrupt.
    ASSERT_TRUE(waitFor([&] { return m_recorder.samples("long.wav") > 0; }));

    PlayerInfo::instance().setTrackInfo("[Channel1]", pLoaded);
    pQueue->slotAnalyseTrack(pLoaded);
    ASSERT_TRUE(waitFor([&] { return m_recorder.count("cleanup:long.wav") == 1; }));
    // The cleanup shows that the interruption has happened, so the second pass may run at full
    // speed.
    m_recorder.blockDelayMicros = 0;
    ASSERT_TRUE(waitFor([&] { return m_done.size() == 2; }));

    EXPECT_EQ(QStringList({"loaded.wav", "long.wav"}), m_done);
    // The interrupted track started again from its beginning.
    EXPECT_EQ(QStringList({"init:long.wav", "cleanup:long.wav", "init:loaded.wav",
                      "finalize:loaded.wav", "init:long.wav", "finalize:long.wav"}),
            m_recorder.events());
    // One full pass is 2 * 4096 * 200 = 1638400 samples. The count is higher because the
    // broken-off first pass is included.
    EXPECT_GT(m_recorder.samples("long.wav"), 2 * kBlockFrames * 200);
}

TEST_F(AnalyzerQueueTest, loadedRunningTrackIsNotInterrupted) {
    TrackPointer pLong = makeWav("long.wav", kBlockFrames * 50);
    TrackPointer pOther = makeWav("other.wav", kBlockFrames);
    // The running track is in a deck itself, so another loaded track has no higher priority and
    // must wait.
    PlayerInfo::instance().setTrackInfo("[Channel1]", pLong);
    m_recorder.blockDelayMicros = 1000;
    auto pQueue = makeQueue(1);
    pQueue->queueAnalyseTrack(pLong);
    ASSERT_TRUE(waitFor([&] { return m_recorder.samples("long.wav") > 0; }));
    PlayerInfo::instance().setTrackInfo("[Channel2]", pOther);
    pQueue->slotAnalyseTrack(pOther);
    ASSERT_TRUE(waitFor([&] { return m_done.size() == 2; }));
    // The fixture's destructor clears only the first deck, so the second is emptied here.
    PlayerInfo::instance().setTrackInfo("[Channel2]", TrackPointer());
    EXPECT_EQ(QStringList({"long.wav", "other.wav"}), m_done);
    EXPECT_EQ(0, m_recorder.count("cleanup:long.wav"));
}

// While priorities are checked, queued tracks that are done or whose
// results are all stored leave the queue without being decoded.
TEST_F(AnalyzerQueueTest, finishedTracksLeaveQueueOnPriorityCheck) {
    TrackPointer pLong = makeWav("long.wav", kBlockFrames * 100);
    TrackPointer pStored = makeWav("stored.wav", kBlockFrames);
    TrackPointer pDone = makeWav("done.wav", kBlockFrames);
    TrackPointer pLoaded = makeWav("loaded.wav", kBlockFrames);
    // Marked as done beforehand, so the queue has no reason to begin this track.
    pDone->setAnalyzerProgress(1000);
    m_recorder.storedNames = QStringList({"stored.wav"});
    m_recorder.blockDelayMicros = 2000;
    auto pQueue = makeQueue(1);
    pQueue->queueAnalyseTrack(pLong);
    ASSERT_TRUE(waitFor([&] { return m_recorder.samples("long.wav") > 0; }));
    pQueue->queueAnalyseTrack(pStored);
    pQueue->queueAnalyseTrack(pDone);
    PlayerInfo::instance().setTrackInfo("[Channel1]", pLoaded);
    // A loaded track makes the queue look through its waiting tracks and interrupt the long one;
    // the stored and the done track are dropped on that occasion.
    pQueue->slotAnalyseTrack(pLoaded);
    ASSERT_TRUE(waitFor([&] { return m_recorder.count("cleanup:long.wav") == 1; }));
    m_recorder.blockDelayMicros = 0;
    ASSERT_TRUE(waitFor([&] { return m_done.size() == 2; }));
    ASSERT_TRUE(waitFor([&] { return pStored->getAnalyzerProgress() == 1000; }));
    // The dropped tracks are not reported as done, although the stored one has its progress set to
    // 1000.
    EXPECT_EQ(QStringList({"loaded.wav", "long.wav"}), m_done);
    EXPECT_EQ(0, m_recorder.count("init:stored.wav"));
    EXPECT_EQ(0, m_recorder.count("init:done.wav"));
}

TEST_F(AnalyzerQueueTest, unreadableFileIsDropped) {
    MessageCapture capture;
    TrackPointer pMissing = makeTrack(testDataDir().absoluteFilePath("missing.wav"));
    TrackPointer pGood = makeWav("good.wav", 100);
    auto pQueue = makeQueue(1);
    pQueue->queueAnalyseTrack(pMissing);
    pQueue->queueAnalyseTrack(pGood);
    ASSERT_TRUE(waitFor([&] { return m_done.size() == 1; }));
    // No trackDone comes for the file that could not be opened, and the queue goes on with the
    // next track.
    EXPECT_EQ(QStringList({"good.wav"}), m_done);
    // Opening fails before any analyzer is initialized, so there is nothing to clean up.
    EXPECT_EQ(0, m_recorder.count("init:missing.wav"));
    EXPECT_TRUE(capture.contains("Failed to open file for analyzing:"));
}

// A 16-bit stereo FLAC file that is cut after half of its bytes: its header
// still announces every frame.
bool writeTruncatedFlac(const QString& path, int frames) {
    FLAC__StreamEncoder* pEncoder = FLAC__stream_encoder_new();
    FLAC__stream_encoder_set_channels(pEncoder, 2);
    FLAC__stream_encoder_set_bits_per_sample(pEncoder, 16);
    FLAC__stream_encoder_set_sample_rate(pEncoder, kSampleRate);
    // FLAC counts a stereo pair as one sample here, so this is the number of frames.
    FLAC__stream_encoder_set_total_samples_estimate(pEncoder, frames);
    bool ok = FLAC__stream_encoder_init_file(pEncoder, path.toLocal8Bit().constData(),
                      nullptr, nullptr) == FLAC__STREAM_ENCODER_INIT_STATUS_OK;
    std::vector<FLAC__int32> samples(static_cast<size_t>(frames) * 2);
    unsigned int state = 1;
    for (FLAC__int32& sample : samples) {
        // Noise hardly compresses and takes about the same space all along, so half of the bytes
        // hold roughly half of the frames. The values run from -10000 to 10000 and fit into 16
        // bits.
        state = state * 1103515245u + 12345u;
        sample = static_cast<FLAC__int32>((state >> 8) % 20001) - 10000;
    }
    ok = ok && FLAC__stream_encoder_process_interleaved(pEncoder, samples.data(), frames);
    // The call stands on the left of && so that the encoder is finished even after an earlier
    // failure. It writes out the remaining data and closes the file, which must happen before the
    // file is cut.
    ok = FLAC__stream_encoder_finish(pEncoder) && ok;
    FLAC__stream_encoder_delete(pEncoder);
    QFile file(path);
    return ok && file.resize(file.size() / 2);
}

// Reading that fails before the end is no completed analysis: nothing is
// finalized and stored, the track is not queued again, and its progress
// ends.
TEST_F(AnalyzerQueueTest, readFailureStoresNothing) {
    MessageCapture capture;
    const QString path = testDataDir().absoluteFilePath("cut.flac");
    ASSERT_TRUE(writeTruncatedFlac(path, kBlockFrames * 40));
    TrackPointer pCut = makeTrack(path);
    TrackPointer pGood = makeWav("good.wav", 100);
    auto pQueue = makeQueue(1);
    pQueue->queueAnalyseTrack(pCut);
    pQueue->queueAnalyseTrack(pGood);
    // The cut track never reports trackDone, so the test waits for the track behind it.
    ASSERT_TRUE(waitFor([&] { return pGood->getAnalyzerProgress() == 1000; }));
    EXPECT_TRUE(capture.contains("Aborting analysis after failed to read sample data from"));
    // The cut track has one init and one cleanup and does not come back, unlike an interrupted
    // track, which is started again.
    EXPECT_EQ(QStringList({"init:cut.flac", "cleanup:cut.flac", "init:good.wav",
                      "finalize:good.wav"}),
            m_recorder.events());
    EXPECT_EQ(QStringList({"good.wav"}), m_done);
    EXPECT_EQ(1000, pCut->getAnalyzerProgress());
    // Some blocks were read before the failure, but fewer than the 327680 samples that the header
    // promises.
    EXPECT_GT(m_recorder.samples("cut.flac"), 0);
    EXPECT_LT(m_recorder.samples("cut.flac"), 2 * kBlockFrames * 40);
}

TEST_F(AnalyzerQueueTest, noAnalyzerTakingPartSkipsDecoding) {
    TrackPointer pTrack = makeWav("stored.wav", kBlockFrames * 3);
    m_recorder.storedNames = QStringList({"stored.wav"});
    auto pQueue = makeQueue(2);
    pQueue->queueAnalyseTrack(pTrack);
    ASSERT_TRUE(waitFor([&] { return pTrack->getAnalyzerProgress() == 1000; }));
    // Both analyzers are asked before the queue decides that none takes part.
    EXPECT_EQ(2, m_recorder.count("init:stored.wav"));
    EXPECT_EQ(0, m_recorder.samples("stored.wav"));
    // A skipped track gets its progress of 1000 but no trackDone signal.
    EXPECT_TRUE(m_done.isEmpty());
}

// Destroying the queue ends its thread whether it waits for tracks, for
// the owner to take a progress post, or analyses.
TEST_F(AnalyzerQueueTest, destructionEndsThread) {
    // Stopped while the thread starts: a lost wake-up would hang here.
    for (int i = 0; i < 200; ++i) {
        auto pIdle = makeQueue(1);
    }

    TrackPointer pLong = makeWav("long.wav", kBlockFrames * 100);
    TrackPointer pNext = makeWav("next.wav", kBlockFrames);
    // The 100 blocks take at least 100 ms, twice the pause below, so the long track cannot be
    // finished before the queue is destroyed, even if the worker never has to wait.
    m_recorder.blockDelayMicros = 1000;
    {
        auto pQueue = makeQueue(1);
        pQueue->queueAnalyseTrack(pLong);
        pQueue->queueAnalyseTrack(pNext);
        // No events are pumped: the worker soon waits for the progress
        // semaphore or runs blocks.
        QThread::msleep(50);
    }
    // Ending the thread abandons the running track without storing anything and does not begin the
    // next one.
    EXPECT_EQ(0, m_recorder.count("finalize:long.wav"));
    EXPECT_EQ(0, m_recorder.count("init:next.wav"));
}

TEST_F(AnalyzerQueueTest, chainByMode) {
    // The log level is set before the queues are built, since their messages are checked at the
    // end of both parts.
    LogLevelScope debugLevel(3);
    MessageCapture capture;
    // No analysis enabled: every track is skipped.
    config()->setValue(ConfigKey("[ReplayGain]", "ReplayGainAnalyserEnabled"), false);
    {
        AnalyzerQueue full(DbConnectionPoolPtr(), config(), AnalyzerQueue::Mode::Full);
        // The benchmark's whole chain has the same five: waveform, two gain analyzers, beats and
        // key. Without the waveform four remain.
        EXPECT_EQ(5, full.analyzerCount());
        // Without a database connection the worker ends at once.
        ASSERT_TRUE(waitFor([&] { return full.isFinished(); }));
    }
    EXPECT_TRUE(capture.contains("Failed to obtain database connection for analyzer queue thread"));

    TrackPointer pTrack = makeWav("a.wav", 100);
    // This mode gets the same empty pool, but its worker keeps running without a database
    // connection and handles the track.
    AnalyzerQueue skip(DbConnectionPoolPtr(), config(), AnalyzerQueue::Mode::SkipWaveform);
    EXPECT_EQ(4, skip.analyzerCount());
    skip.queueAnalyseTrack(pTrack);
    ASSERT_TRUE(waitFor([&] { return pTrack->getAnalyzerProgress() == 1000; }));
    EXPECT_TRUE(capture.contains("Skipping track analysis because no analyzer initialized."));
}

} // namespace
