#include <gtest/gtest.h>
#include <sndfile.h>

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "control/control.h"
#include "control/controlobject.h"
#include "engine/cachingreader.h"
#include "engine/enginebufferscalelinear.h"
#include "engine/enginebufferscalerubberband.h"
#include "engine/enginebufferscalest.h"
#include "engine/enginecontrol.h"
#include "engine/engineworkerscheduler.h"
#include "engine/loopingcontrol.h"
#include "engine/ratecontrol.h"
#include "engine/readaheadmanager.h"
#include "test/tarvotest.h"
#include "test/unit/allocationcounter.h"
#include "test/unit/cyclicsource.h"
#include "track/track.h"

// What the engine thread runs of a deck's plumbing allocates nothing once
// it has started.
namespace {

constexpr int kBufferSize = 1024;

TEST(DeckRealtimeTest, TheCounterSeesAllocations) {
    EXPECT_EQ(1, allocationsOf([] {
        int* volatile pProbe = new int(1);
        delete pProbe;
    }));
}

TEST(DeckRealtimeTest, ScalersAllocateNothingWhileTheRateMoves) {
    struct Kind {
        const char* name;
        std::function<std::unique_ptr<EngineBufferScale>(ReadAheadManager*)> make;
    };
    const Kind kinds[] = {
            {"linear", [](ReadAheadManager* p) { return std::make_unique<EngineBufferScaleLinear>(p); }},
            {"SoundTouch", [](ReadAheadManager* p) { return std::make_unique<EngineBufferScaleST>(p); }},
            {"Rubber Band",
                    [](ReadAheadManager* p) {
                        return std::make_unique<EngineBufferScaleRubberBand>(p);
                    }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        CyclicSource source(100);
        std::unique_ptr<EngineBufferScale> pScaler = kind.make(&source);
        std::vector<CSAMPLE> buffer(kBufferSize);
        // Between the slowest and a fast speed with keylock, some odd block
        // sizes and clears. (SoundTouch builds a new anti-alias filter on
        // every pitch change, so the pitch stays.)
        auto play = [&] {
            for (int i = 0; i < 300; ++i) {
                double tempo = 0.1 + (i % 19) * 0.1;
                double pitch = 1.0;
                pScaler->setScaleParameters(1.0, &tempo, &pitch);
                pScaler->getScaled(buffer.data(), (i % 7 == 0) ? 514 : kBufferSize);
                if (i % 50 == 49) {
                    pScaler->clear();
                }
            }
        };
        // The first pass may grow the libraries' buffers to their sizes.
        play();
        EXPECT_EQ(0, allocationsOf(play));
    }
}

// At each clear the Rubber Band scaler takes a stretcher prepared on
// another thread for its pitch scale and time ratio: neither the take nor
// what it plays through it allocates, at everyday pitch scales, at 2 (a
// track at twice the mixer's rate, where the library changes its windows)
// and below 1/2 (a 44.1 kHz track on a 96 kHz mixer with the key down).
TEST(DeckRealtimeTest, RubberBandTakesAStretcherPreparedForItAtEachClear) {
    struct Case {
        double baseRate;
        double tempo;
        double semitones;
    };
    const Case cases[] = {{1.0, 1.0, 0.0},
            {1.0, 1.02, 2.0},
            {1.0, 0.9, -1.5},
            {1.0, 1.37, 0.33},
            {2.0, 1.0, 0.0},
            {2.0, 0.8, 1.0},
            {44100.0 / 96000.0, 1.1, -0.5},
            {0.5, 0.7, -1.0}};
    EngineWorkerScheduler scheduler;
    scheduler.start();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "base rate " << c.baseRate << ", tempo " << c.tempo
                                        << ", " << c.semitones << " semitones");
        CyclicSource source(100);
        EngineBufferScaleRubberBand scaler(&source);
        scaler.bindWorker(&scheduler);
        std::vector<CSAMPLE> buffer(kBufferSize);
        const auto callback = [&] {
            double tempo = c.tempo;
            double pitch = std::exp2(c.semitones / 12.0);
            scaler.setScaleParameters(c.baseRate, &tempo, &pitch);
            scaler.getScaled(buffer.data(), kBufferSize);
        };
        for (int i = 0; i < 20; ++i) {
            callback();
        }
        for (int round = 0; round < 3; ++round) {
            // A hang guard only; the preparing thread is woken as the
            // engine wakes it.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!scaler.hasPreparedStretcher() && std::chrono::steady_clock::now() < deadline) {
                scheduler.runWorkers();
                QThread::msleep(1);
            }
            ASSERT_TRUE(scaler.hasPreparedStretcher());
            bool taken = false;
            EXPECT_EQ(0, allocationsOf([&] {
                scaler.clear();
                // Not woken since: the one taken is not replaced yet.
                taken = !scaler.hasPreparedStretcher();
                for (int i = 0; i < 20; ++i) {
                    callback();
                }
            }));
            EXPECT_TRUE(taken);
        }
    }
}

TEST(DeckRealtimeTest, ReaderAndReadAheadAllocateNothing) {
    QTemporaryDir tempDir;
    const QString path = tempDir.filePath("a.wav");
    {
        SF_INFO info = {};
        info.samplerate = 44100;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* pFile = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
        ASSERT_TRUE(pFile);
        std::vector<short> samples(2 * 44100 * 4, 1000);
        sf_writef_short(pFile, samples.data(), 44100 * 4);
        sf_close(pFile);
    }
    CachingReader reader("[Channel1]", UserSettingsPointer());
    // Destroyed first: its thread must not wake a worker that is gone.
    EngineWorkerScheduler scheduler;
    scheduler.start();
    reader.bindWorker(&scheduler);
    LoopingControl loopingControl("[Channel1]", UserSettingsPointer());
    ReadAheadManager readAhead(&reader, &loopingControl);
    std::vector<CSAMPLE> buffer(kBufferSize);
    reader.newTrack(Track::createUncached(QFileInfo(path)));
    scheduler.runWorkers();
    HintVector hints;
    hints.reserve(16);
    // One callback of the engine: hints, then reads.
    auto callback = [&](double rate) {
        reader.process();
        hints.clear();
        readAhead.hintReader(rate, &hints);
        reader.hintAndMaybeWake(hints);
        readAhead.getNextSamples(rate, buffer.data(), kBufferSize);
        readAhead.getFilePlaypositionFromLog(readAhead.getPlaypos(), kBufferSize);
        scheduler.runWorkers();
    };
    // Warm up until the audio plays.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (buffer[0] == 0.0f && std::chrono::steady_clock::now() < deadline) {
        callback(1.0);
        QThread::msleep(1);
    }
    ASSERT_NE(0.0f, buffer[0]);
    EXPECT_EQ(0, allocationsOf([&] {
        for (int i = 0; i < 300; ++i) {
            callback(i % 60 < 40 ? 1.5 : -1.0);
            if (i % 100 == 99) {
                readAhead.notifySeek(2.0 * 44100 * (i / 100));
            }
        }
    }));
}

class RateControlRealtimeTest : public TarvoTest {};

TEST_F(RateControlRealtimeTest, CalculateSpeedAllocatesNothing) {
    ControlObject sampleRate(ConfigKey("[Master]", "samplerate"));
    sampleRate.set(44100);
    RateControl rateControl("[Channel1]", config());
    RateControl::setTempRateAmount1(4);
    bool scratching;
    bool reverse;
    rateControl.calculateSpeed(1.0, 1.0, false, kBufferSize, &scratching, &reverse);
    // Looked up here: making a key allocates its texts.
    const auto pJog = ControlDoublePrivate::getControl(ConfigKey("[Channel1]", "jog"));
    const auto pTempUp = ControlDoublePrivate::getControl(ConfigKey("[Channel1]", "rate_temp_up"));
    const auto pScratch =
            ControlDoublePrivate::getControl(ConfigKey("[Channel1]", "scratch_position_enable"));
    ASSERT_TRUE(pJog && pTempUp && pScratch);
    EXPECT_EQ(0, allocationsOf([&] {
        for (int i = 0; i < 300; ++i) {
            if (i % 10 == 0) {
                pJog->set(i % 20 ? 3.0 : -3.0, nullptr);
            }
            pTempUp->set(i % 50 < 25 ? 1.0 : 0.0, nullptr);
            pScratch->set(i % 100 < 30 ? 1.0 : 0.0, nullptr);
            rateControl.calculateSpeed(1.0, 1.0, i % 3 == 0, kBufferSize, &scratching, &reverse);
        }
    }));
    RateControl::setTempRateAmount1(0);
}

} // namespace
