#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <memory>
#include <vector>

#include "control/controlobject.h"
#include "util/performancetimer.h"
#include "waveform/visualplayposition.h"
#include "waveform/vsyncthread.h"

namespace {

// A display whose next swap comes a fixed time after any callback entry.
class FixedSwapVSyncThread : public VSyncThread {
  public:
    explicit FixedSwapVSyncThread(int swapMicros)
            : m_swapMicros(swapMicros) {
    }
    int fromTicksToNextSyncMicros(qint64 ticks) const override {
        Q_UNUSED(ticks);
        return m_swapMicros;
    }

  private:
    const int m_swapMicros;
};

class VisualPlayPositionTest : public testing::Test {
  protected:
    VisualPlayPositionTest()
            : m_bufferSize(ConfigKey("[Master]", "audio_buffer_size")) {
        // A 10 ms sound card buffer, heard 5 ms after the callback entry.
        m_bufferSize.set(10.0);
        PerformanceTimer timer;
        timer.start();
        VisualPlayPosition::setCallbackEntryToDacSecs(0.005, timer);
    }

    ControlObject m_bufferSize;
};

TEST_F(VisualPlayPositionTest, NothingIsReportedBeforeTheFirstPosition) {
    QSharedPointer<VisualPlayPosition> pPosition =
            VisualPlayPosition::getVisualPlayPosition("[ChannelVppA]");
    FixedSwapVSyncThread vsync(12000);
    EXPECT_EQ(-1.0, pPosition->getAtNextVSync(&vsync));
    EXPECT_EQ(-1.0, pPosition->getEnginePlayPos());
    double play = 42.0;
    double slip = 43.0;
    pPosition->getPlaySlipAt(0, &play, &slip);
    EXPECT_EQ(42.0, play);
    EXPECT_EQ(43.0, slip);
}

TEST_F(VisualPlayPositionTest, ExtrapolatesToTheNextSwap) {
    struct Case {
        int swapMicros;
        double expected;
    };
    // Offset = swap - 5000 us of converter delay, at most two buffers.
    const Case cases[] = {
            {12000, 0.5007},
            {40000, 0.502}, // limited to 20000 us
            {5000, 0.5},
            {2000, 0.4997}, // the swap comes before the audio is heard
    };
    QSharedPointer<VisualPlayPosition> pPosition =
            VisualPlayPosition::getVisualPlayPosition("[ChannelVppB]");
    pPosition->set(0.5, 1.0, 0.001, 0.25);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.swapMicros);
        FixedSwapVSyncThread vsync(c.swapMicros);
        EXPECT_NEAR(c.expected, pPosition->getAtNextVSync(&vsync), 1e-12);
    }
    EXPECT_EQ(0.5, pPosition->getEnginePlayPos());
}

TEST_F(VisualPlayPositionTest, TheRateScalesTheStep) {
    QSharedPointer<VisualPlayPosition> pPosition =
            VisualPlayPosition::getVisualPlayPosition("[ChannelVppC]");
    FixedSwapVSyncThread vsync(12000);
    pPosition->set(0.5, -2.0, 0.001, 0.0);
    EXPECT_NEAR(0.5 - 2 * 0.0007, pPosition->getAtNextVSync(&vsync), 1e-12);
}

TEST_F(VisualPlayPositionTest, WithoutABufferSizeThePositionStands) {
    m_bufferSize.set(0.0);
    QSharedPointer<VisualPlayPosition> pPosition =
            VisualPlayPosition::getVisualPlayPosition("[ChannelVppD]");
    FixedSwapVSyncThread vsync(12000);
    pPosition->set(0.25, 1.0, 0.001, 0.0);
    EXPECT_EQ(0.25, pPosition->getAtNextVSync(&vsync));
    // A later buffer size is followed.
    m_bufferSize.set(10.0);
    EXPECT_NEAR(0.2507, pPosition->getAtNextVSync(&vsync), 1e-12);
}

TEST_F(VisualPlayPositionTest, PlaySlipAtTheMomentGivesTheStoredSlipPosition) {
    QSharedPointer<VisualPlayPosition> pPosition =
            VisualPlayPosition::getVisualPlayPosition("[ChannelVppE]");
    pPosition->set(0.5, 1.0, 0.001, 0.125);
    double play = -1;
    double slip = -1;
    // Far in the past: the offset is negative, so the position lies behind
    // the stored one by at most what the time since the callback allows.
    pPosition->getPlaySlipAt(1000000, &play, &slip);
    EXPECT_EQ(0.125, slip);
    EXPECT_LT(play, 0.5);
    // Far in the future: limited to two buffers ahead.
    pPosition->getPlaySlipAt(-1000000, &play, &slip);
    EXPECT_NEAR(0.502, play, 1e-12);
}

TEST_F(VisualPlayPositionTest, InvalidUntilTheNextPosition) {
    QSharedPointer<VisualPlayPosition> pPosition =
            VisualPlayPosition::getVisualPlayPosition("[ChannelVppF]");
    pPosition->set(0.5, 1.0, 0.001, 0.0);
    pPosition->setInvalid();
    EXPECT_EQ(-1.0, pPosition->getEnginePlayPos());
    pPosition->set(0.75, 1.0, 0.001, 0.0);
    EXPECT_EQ(0.75, pPosition->getEnginePlayPos());
}

TEST_F(VisualPlayPositionTest, OneInstancePerGroupWhileItIsHeld) {
    QSharedPointer<VisualPlayPosition> pFirst =
            VisualPlayPosition::getVisualPlayPosition("[ChannelVppG]");
    QSharedPointer<VisualPlayPosition> pSecond =
            VisualPlayPosition::getVisualPlayPosition("[ChannelVppG]");
    EXPECT_EQ(pFirst.data(), pSecond.data());
    EXPECT_NE(pFirst.data(),
            VisualPlayPosition::getVisualPlayPosition("[ChannelVppH]").data());
    pFirst->set(0.5, 1.0, 0.001, 0.0);
    pFirst.reset();
    pSecond.reset();
    // Released: a fresh, invalid instance.
    QSharedPointer<VisualPlayPosition> pThird =
            VisualPlayPosition::getVisualPlayPosition("[ChannelVppG]");
    EXPECT_EQ(-1.0, pThird->getEnginePlayPos());
}

TEST(VSyncThreadTest, RefreshesPerFrameFollowTheInterval) {
    struct Case {
        int intervalMicros;
        int refreshes;
    };
    const Case cases[] = {{16666, 1}, {33333, 2}, {1000000, 60}, {8333, 0}};
    VSyncThread vsync;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intervalMicros);
        vsync.setSyncInterval(c.intervalMicros);
        EXPECT_EQ(c.intervalMicros, vsync.getSyncIntervalMicros());
        EXPECT_EQ(c.refreshes, vsync.getRefreshesPerFrame());
    }
}

TEST(VSyncThreadTest, AnOlderTimerIsFartherFromTheSwap) {
    VSyncThread vsync;
    const qint64 now = PerformanceTimer::now();
    const int fromNow = vsync.fromTicksToNextSyncMicros(now);
    const int fromEarlier = vsync.fromTicksToNextSyncMicros(now - 3000000); // 3 ms before
    // Whole microseconds, each truncated.
    EXPECT_NEAR(3000, fromEarlier - fromNow, 1);
}

TEST(VSyncThreadTest, RenderAndSwapAlternateAndWaitForTheSlot) {
    VSyncThread vsync;
    vsync.setSyncInterval(2000);
    // Written by the thread, read here only after it stopped.
    std::vector<char> events;
    std::atomic<int> count{0};
    QObject receiver;
    // Direct: the thread waits for the slot to release it.
    QObject::connect(&vsync, &VSyncThread::vsyncRender, &receiver, [&] {
        events.push_back('r');
        ++count;
        vsync.vsyncSlotFinished();
    }, Qt::DirectConnection);
    QObject::connect(&vsync, &VSyncThread::vsyncSwap, &receiver, [&] {
        events.push_back('s');
        if (++count < 10) {
            vsync.vsyncSlotFinished();
        }
    }, Qt::DirectConnection);
    vsync.start();
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 2000) {
        QThread::msleep(20);
        if (count.load() >= 10) {
            break;
        }
    }
    // The tenth event is a swap that is never released: nothing follows.
    QThread::msleep(50);
    vsync.stop();
    ASSERT_EQ(10u, events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(i % 2 == 0 ? 'r' : 's', events[i]) << i;
    }
}

} // namespace
