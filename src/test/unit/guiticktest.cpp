/*
 * Tests the pieces that pace GUI work. GuiTick publishes accumulated time in two controls,
 * GuiTickTimer and WidgetRenderTimer turn changes of the tick control into their own signals, and
 * TaskWatcher signals when its count of running tasks returns to zero. The timer tests set the
 * clock and the tick by hand, each apart from the other, so that they do not depend on the speed
 * of the machine.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "control/controlobject.h"
#include "control/controlproxy.h"
#include "test/unit/messagecapture.h"
#include "util/taskwatcher.h"
#include "util/time.h"
#include "waveform/guitick.h"
#include "waveform/guiticktimer.h"
#include "waveform/widgetrendertimer.h"

namespace {

// A GUI tick advanced by hand.
class SteppedGuiTick : public GuiTick {
  public:
    using GuiTick::advance;
};

TEST(GuiTickTest, FiftyMillisecondTickFollowsAccumulatedTime) {
    // The tick comes before the proxies, so that the controls exist when they are looked up.
    SteppedGuiTick tick;
    ControlProxy tickTime("[Master]", "guiTickTime");
    ControlProxy tick50ms("[Master]", "guiTick50ms");
    ASSERT_TRUE(tickTime.valid());
    ASSERT_TRUE(tick50ms.valid());
    // The 50 ms control moves once more than 50 ms have passed since its last value: at 0.06, then
    // at 0.12. At 0.10 only 0.04 have passed since 0.06, so it is not bound to multiples of 50 ms.
    const double expected50ms[] = {0, 0, 0.06, 0.06, 0.06, 0.12};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        tick.advance(tarvo::Duration::fromMillis(20));
        EXPECT_DOUBLE_EQ(0.02 * (i + 1), tickTime.get());
        EXPECT_DOUBLE_EQ(expected50ms[i], tick50ms.get());
    }
}

TEST(GuiTickTest, ProcessMeasuresRealTime) {
    SteppedGuiTick tick;
    ControlProxy tickTime("[Master]", "guiTickTime");
    tick.process();
    const double first = tickTime.get();
    // The real time is unknown here, so only a wide range is checked. The second reading may equal
    // the first if the clock has hardly moved.
    EXPECT_GT(first, 0.0);
    EXPECT_LT(first, 10.0);
    tick.process();
    EXPECT_GE(tickTime.get(), first);
}

// The process clock stands still unless the test moves it; a control
// plays the GUI tick.
class GuiTickTimerTest : public testing::Test {
  protected:
    GuiTickTimerTest()
            : m_pTick(std::make_unique<ControlObject>(ConfigKey("[Master]", "guiTickTime"))) {
        tarvo::Time::setTestMode(true);
        at(0);
    }
    ~GuiTickTimerTest() override {
        // Test mode is shared by the whole process, so it is switched off again for the tests that
        // follow.
        tarvo::Time::setTestMode(false);
    }

    void at(double seconds) {
        // Test times count from 1000 s, so at(4.999) sets the clock to 1004.999 s and at(0) is
        // still far from zero.
        tarvo::Time::setTestElapsedTime(tarvo::Duration::fromSeconds(1000 + seconds));
    }
    void tick() {
        // The value rises by one each time, so each tick is a real change of the control. It says
        // nothing about the time, which at() sets.
        m_pTick->set(m_pTick->get() + 1);
    }

    std::unique_ptr<ControlObject> m_pTick;
};

TEST_F(GuiTickTimerTest, FirstTickFiresThenAtLeastTheIntervalApart) {
    GuiTickTimer timer;
    QSignalSpy timeouts(&timer, &GuiTickTimer::timeout);
    tick();
    EXPECT_EQ(0, timeouts.size()); // not started

    timer.start(tarvo::Duration::fromSeconds(5));
    // The first tick after a start fires at once, although no time has passed.
    tick();
    EXPECT_EQ(1, timeouts.size());
    at(4.999);
    tick();
    EXPECT_EQ(1, timeouts.size());
    // The limit is inclusive: 4.999 s was too early, exactly 5 s is enough.
    at(5);
    tick();
    EXPECT_EQ(2, timeouts.size());

    // Starting again resets and does not double the connection.
    timer.start(tarvo::Duration::fromSeconds(5));
    tick();
    EXPECT_EQ(3, timeouts.size());
    // 15 s have passed, three intervals, yet one tick gives one timeout: missed ones are not made
    // up for.
    at(20);
    tick();
    EXPECT_EQ(4, timeouts.size());

    timer.stop();
    EXPECT_FALSE(timer.isActive());
    at(40);
    tick();
    tick();
    EXPECT_EQ(4, timeouts.size());
}

TEST_F(GuiTickTimerTest, RenderTimerUpdatesOnlyAfterActivity) {
    WidgetRenderTimer renderTimer(tarvo::Duration::fromMillis(20), tarvo::Duration::fromSeconds(1));
    QSignalSpy updates(&renderTimer, &WidgetRenderTimer::update);
    tick();
    EXPECT_EQ(0, updates.size()); // no activity yet: not ticking

    at(0.1);
    renderTimer.activity();
    tick();
    EXPECT_EQ(1, updates.size());
    at(0.2);
    tick();
    EXPECT_EQ(1, updates.size()); // nothing new happened

    at(0.3);
    // Several activities before a tick lead to a single update.
    renderTimer.activity();
    renderTimer.activity();
    at(0.31);
    tick();
    EXPECT_EQ(2, updates.size());

    // Past the inactivity timeout the timer stops following the tick.
    at(2);
    tick();
    at(3);
    renderTimer.activity();
    at(3.01);
    tick();
    EXPECT_EQ(3, updates.size());
}

TEST(TaskWatcherTest, AllTasksDoneOnceAfterTheLast) {
    TaskWatcher watcher;
    QSignalSpy done(&watcher, &TaskWatcher::allTasksDone);
    watcher.watchTask();
    watcher.watchTask();
    watcher.taskDone();
    EXPECT_EQ(0, done.size());
    watcher.taskDone();
    EXPECT_EQ(1, done.size());
}

TEST(TaskWatcherTest, ConcurrentTasksSignalExactlyOnce) {
    TaskWatcher watcher;
    std::atomic<int> emitted{0};
    QObject::connect(&watcher, &TaskWatcher::allTasksDone, [&emitted] {
        ++emitted;
    }); // direct: runs in the finishing thread
    constexpr int kTasks = 8;
    // All tasks are registered before a thread starts. Otherwise a quick thread could bring the
    // count to zero early and cause more than one signal.
    for (int i = 0; i < kTasks; ++i) {
        watcher.watchTask();
    }
    std::vector<std::thread> tasks;
    for (int i = 0; i < kTasks; ++i) {
        tasks.emplace_back([&watcher] {
            watcher.taskDone();
        });
    }
    for (std::thread& task : tasks) {
        task.join();
    }
    EXPECT_EQ(1, emitted.load());
}

TEST(TaskWatcherTest, DestroyedEarlyWarnsWithoutSignal) {
    MessageCapture capture;
    int emitted = 0;
    {
        // The watcher dies at the end of this block with one task still open, while the capture
        // outlives it and receives the warning.
        TaskWatcher watcher;
        QObject::connect(&watcher, &TaskWatcher::allTasksDone, [&emitted] {
            ++emitted;
        });
        watcher.watchTask();
    }
    EXPECT_EQ(0, emitted);
    EXPECT_EQ(QStringList{QStringLiteral("TaskWatcher - TaskWatcher destroyed before all tasks were done.")},
            capture.messages());
}

} // namespace
