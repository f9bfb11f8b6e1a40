#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

#include "engine/enginebuffer.h"
#include "test/unit/allocationcounter.h"
#include "test/unit/deckfixture.h"
#include "test/readerwait.h"

// The keylock scalers are made off the engine thread (at construction and
// by the thread that changes the mixer's sample rate) and handed over: the
// callback builds none, neither at its first run nor on a change of the
// rate or of the keylock engine, and a keylock deck plays on across them.
namespace {

const QString kGroup = QStringLiteral("[Channel1]");

class EngineBufferScalerHandoverTest : public DeckFixture {
  protected:
    // Callbacks of the deck with the allocations of its process and
    // post-processing counted; every period callbacks, from the first,
    // change(i) runs uncounted. A new scaler starts with the silence
    // SoundTouch is primed with (a whole buffer at 96 kHz), so the two
    // callbacks after a change may be quiet; the deck must be heard in
    // each period after them. Each callback waits for the reader's worker
    // (a chunk it has not served yet plays as silence, as it should).
    long countedCallbacks(int count, int period, const std::function<void(int)>& change) {
        long allocations = 0;
        bool heard = true;
        for (int i = 0; i < count; ++i) {
            if (i % period == 0) {
                EXPECT_TRUE(heard) << "silent through the period before callback " << i;
                heard = false;
                change(i);
            }
            EXPECT_TRUE(readAhead()) << "callback " << i;
            t_allocations = 0;
            t_countAllocations = true;
            m_pBuffer->process(m_output.data(), kBufferSize);
            m_pBuffer->postProcess(kBufferSize);
            t_countAllocations = false;
            allocations += t_allocations;
            m_pScheduler->runWorkers();
            if (i % period >= 2 && rms() > 0.05) {
                heard = true;
            }
        }
        EXPECT_TRUE(heard) << "silent through the last period";
        return allocations;
    }

    // Until the reader holds the audio from the heard position to beyond
    // what the next callback reads at any of the tests' rates.
    bool readAhead() {
        return waitUntilReadAhead(
                m_pBuffer, 16 * kBufferSize, [this] { m_pScheduler->runWorkers(); });
    }

    double rms() const {
        double sum = 0.0;
        for (const CSAMPLE v : m_output) {
            sum += double(v) * v;
        }
        return std::sqrt(sum / m_output.size());
    }

    // A 220 Hz sine of the seconds, loaded and playing with keylock.
    void playSineWithKeylock(double seconds) {
        const int frames = static_cast<int>(seconds * kSampleRate);
        std::vector<CSAMPLE> samples(2 * frames);
        for (int f = 0; f < frames; ++f) {
            samples[2 * f] = samples[2 * f + 1] =
                    0.5f * static_cast<float>(std::sin(2 * M_PI * 220 * f / kSampleRate));
        }
        const QString path = writeFloatFile(QStringLiteral("sine.wav"), samples);
        ASSERT_FALSE(path.isEmpty());
        ASSERT_TRUE(loadAndWait(m_pBuffer, path));
        set(kGroup, "keylock", 1.0);
        set(kGroup, "rate", 0.05);
        set(kGroup, "play", 1.0);
        // Until the cache serves the audio.
        ASSERT_TRUE(callbackUntil(m_pBuffer, [this] { return rms() > 0.2; }));
        for (int i = 0; i < 20; ++i) {
            callback(m_pBuffer);
        }
    }

    EngineBuffer* m_pBuffer = nullptr;
};

TEST_F(EngineBufferScalerHandoverTest, TheFirstCallbackBuildsNoScaler) {
    for (const double keylockEngine : {0.0, 1.0}) {
        SCOPED_TRACE(keylockEngine);
        set("[Master]", "keylock_engine", keylockEngine);
        m_pBuffer = addDeck(QStringLiteral("[Channel%1]").arg(m_decks.size() + 1))
                            ->getEngineBuffer();
        set(m_pBuffer->getGroup(), "keylock", 1.0);
        t_allocations = 0;
        t_countAllocations = true;
        m_pBuffer->process(m_output.data(), kBufferSize);
        m_pBuffer->postProcess(kBufferSize);
        t_countAllocations = false;
        EXPECT_EQ(0, t_allocations);
    }
}

TEST_F(EngineBufferScalerHandoverTest, SampleRateChangesBuildNothingInTheCallback) {
    m_pBuffer = addDeck(kGroup)->getEngineBuffer();
    for (const double keylockEngine : {0.0, 1.0}) {
        SCOPED_TRACE(keylockEngine);
        set("[Master]", "keylock_engine", keylockEngine);
        playSineWithKeylock(30);
        const double rates[] = {48000, 44100, 96000, 44100};
        // The first round may grow what the libraries keep for later.
        auto change = [&](int i) { set("[Master]", "samplerate", rates[i / 20]); };
        countedCallbacks(80, 20, change);
        const double before = get(kGroup, "playposition");
        EXPECT_EQ(0, countedCallbacks(80, 20, change));
        // The deck moved on.
        EXPECT_GT(get(kGroup, "playposition"), before);
        set(kGroup, "play", 0.0);
        callback(m_pBuffer);
    }
}

TEST_F(EngineBufferScalerHandoverTest, KeylockEngineChangesBuildNothingInTheCallback) {
    m_pBuffer = addDeck(kGroup)->getEngineBuffer();
    playSineWithKeylock(30);
    auto toggle = [](int i) { set("[Master]", "keylock_engine", (i / 10) % 2); };
    countedCallbacks(40, 10, toggle);
    EXPECT_EQ(0, countedCallbacks(80, 10, toggle));
}

// The rate changes on its own thread while the engine thread plays: each
// change is prepared there and taken over by a callback, and the keylock
// deck keeps sounding (the thread sanitizer sees the handover).
TEST_F(EngineBufferScalerHandoverTest, SampleRateChangesFromAnotherThreadWhilePlaying) {
    m_pBuffer = addDeck(kGroup)->getEngineBuffer();
    for (const double keylockEngine : {0.0, 1.0}) {
        SCOPED_TRACE(keylockEngine);
        set("[Master]", "keylock_engine", keylockEngine);
        playSineWithKeylock(30);
        std::atomic<bool> done{false};
        std::atomic<int> loudCallbacks{0};
        std::atomic<int> changes{0};
        std::atomic<int> callbacks{0};
        std::vector<CSAMPLE> output(kBufferSize);
        // At least 400 callbacks and, however slow the machine, at least
        // ten changes while they run.
        std::thread engine([&] {
            for (int i = 0; (i < 400 || changes.load() < 10) && i < 20000; ++i) {
                if (!readAhead()) {
                    break;
                }
                ++callbacks;
                m_pBuffer->process(output.data(), kBufferSize);
                m_pBuffer->postProcess(kBufferSize);
                m_pScheduler->runWorkers();
                double sum = 0.0;
                for (const CSAMPLE v : output) {
                    sum += double(v) * v;
                }
                if (std::sqrt(sum / output.size()) > 0.05) {
                    ++loudCallbacks;
                }
                QThread::usleep(250);
            }
            done = true;
        });
        while (!done) {
            set("[Master]", "samplerate", changes % 2 ? 44100.0 : 48000.0);
            ++changes;
            QThread::usleep(5000);
        }
        engine.join();
        set("[Master]", "samplerate", kSampleRate);
        EXPECT_GE(changes.load(), 10);
        EXPECT_GE(callbacks.load(), 400) << "the reader stopped serving the deck";
        // Only the two callbacks after each change may be quiet.
        EXPECT_GE(loudCallbacks.load(), callbacks.load() - 2 * changes.load());
        set(kGroup, "play", 0.0);
        callback(m_pBuffer);
    }
}

} // namespace
