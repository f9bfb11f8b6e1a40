#include <gtest/gtest.h>
#include <sndfile.h>

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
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
