#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QScriptEngine>
#include <QThread>
#include <QUuid>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "control/controlobject.h"
#include "control/controlobjectscript.h"
#include "control/controlproxy.h"
#include "test/tarvotest.h"
#include "test/unit/allocationcounter.h"
#include "test/unit/lockcounter.h"
#include "util/realtimethread.h"

namespace {

constexpr int kWrites = 3000;

// Records what one listener heard and checks, as it arrives, that each
// value is newer than the last and is heard in the receiver's own thread.
// Read by other threads through the atomics only.
class ValueRecorder : public QObject {
  public:
    void record(double value) {
        if (QThread::currentThread() != thread()) {
            m_wrongThread.store(true);
        }
        if (m_count.load() > 0 && value <= m_last.load()) {
            m_outOfOrder.store(true);
        }
        m_last.store(value);
        m_count.fetch_add(1);
    }
    double last() const {
        return m_last.load();
    }
    int count() const {
        return m_count.load();
    }
    bool wrongThread() const {
        return m_wrongThread.load();
    }
    bool outOfOrder() const {
        return m_outOfOrder.load();
    }

  private:
    std::atomic<double> m_last{0.0};
    std::atomic<int> m_count{0};
    std::atomic<bool> m_wrongThread{false};
    std::atomic<bool> m_outOfOrder{false};
};

// Runs the calling thread's event loop until done() or a generous timeout.
template<typename Done>
bool processEventsUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Writes values from a thread marked real-time, as the sound callback does,
// pausing now and then so that listeners poll between the writes.
class RealtimeWriter {
  public:
    template<typename Write>
    explicit RealtimeWriter(Write write)
            : m_thread([this, write] {
                  const tarvo::ScopedRealtimeThread realtime;
                  t_allocations = 0;
                  t_locks = 0;
                  for (int i = 1; i <= kWrites; ++i) {
                      t_countAllocations = true;
                      t_countLocks = true;
                      write(i);
                      t_countLocks = false;
                      t_countAllocations = false;
                      if (i % 100 == 0) {
                          std::this_thread::sleep_for(std::chrono::milliseconds(1));
                      }
                  }
                  m_allocations.store(t_allocations);
                  m_locks.store(t_locks);
              }) {
    }
    ~RealtimeWriter() {
        join();
    }
    void join() {
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }
    long allocations() const {
        return m_allocations.load();
    }
    long locks() const {
        return m_locks.load();
    }

  private:
    std::atomic<long> m_allocations{-1};
    std::atomic<long> m_locks{-1};
    std::thread m_thread;
};

class ControlNotifierTest : public TarvoTest {
  protected:
    const ConfigKey m_key{"[Channel1]", "notified"};
};

// A control the engine writes, heard by proxies in both modes on the test
// thread, by a proxy moved to a thread of its own and by a script
// connection: the write stores and publishes only; every listener hears the
// changes in its own thread, in order, up to the last one.
TEST_F(ControlNotifierTest, RealtimeWritesReachListenersInTheirThreadsInOrder) {
    ControlObject control(m_key);

    ValueRecorder autoRecorder;
    ControlProxy autoProxy(m_key);
    ASSERT_TRUE(autoProxy.connectValueChanged(&autoRecorder, &ValueRecorder::record));
    ValueRecorder queuedRecorder;
    ControlProxy queuedProxy(m_key);
    ASSERT_TRUE(queuedProxy.connectValueChanged(
            &queuedRecorder, &ValueRecorder::record, Qt::QueuedConnection));

    // A listener thread with an event loop of its own, with a proxy of its
    // own and one made on the test thread and moved there, where it is
    // watched from then on. The thread checks and deletes both.
    auto* pMovedRecorder = new ValueRecorder();
    auto* pMovedProxy = new ControlProxy(m_key);
    ASSERT_TRUE(pMovedProxy->connectValueChanged(pMovedRecorder, &ValueRecorder::record));
    std::atomic<QThread*> pListenerThread{nullptr};
    std::atomic<bool> moved{false};
    std::atomic<bool> listenerDone{false};
    std::thread listener([&] {
        QEventLoop loop; // gives the thread an event dispatcher
        ValueRecorder recorder;
        ControlProxy proxy(m_key);
        proxy.connectValueChanged(&recorder, &ValueRecorder::record);
        pListenerThread.store(QThread::currentThread());
        while (!moved.load()) {
            std::this_thread::yield();
        }
        for (const ValueRecorder* pRecorder : {&recorder, pMovedRecorder}) {
            EXPECT_TRUE(processEventsUntil([&] { return pRecorder->last() == kWrites; }));
            EXPECT_FALSE(pRecorder->wrongThread());
            EXPECT_FALSE(pRecorder->outOfOrder());
        }
        delete pMovedProxy;
        delete pMovedRecorder;
        listenerDone.store(true);
    });
    while (!pListenerThread.load()) {
        std::this_thread::yield();
    }
    pMovedRecorder->moveToThread(pListenerThread.load());
    pMovedProxy->moveToThread(pListenerThread.load());
    moved.store(true);

    QScriptEngine scriptEngine;
    scriptEngine.evaluate("var heard = []; function cb(v) { heard.push(v); }");
    ControlObjectScript script(m_key);
    ScriptConnection connection;
    connection.key = m_key;
    connection.id = QUuid::createUuid();
    connection.callback = scriptEngine.globalObject().property("cb");
    connection.thisObject = scriptEngine.globalObject();
    EXPECT_TRUE(script.addScriptConnection(connection));
    auto scriptLast = [&scriptEngine] {
        return scriptEngine.evaluate("heard.length ? heard[heard.length - 1] : 0").toNumber();
    };

    RealtimeWriter writer([&control](int i) { control.set(i); });
    const bool heardAll = processEventsUntil([&] {
        return autoRecorder.last() == kWrites && queuedRecorder.last() == kWrites &&
                listenerDone.load() && scriptLast() == kWrites;
    });
    writer.join();
    listener.join();

    EXPECT_EQ(0, writer.allocations());
    EXPECT_EQ(0, writer.locks());
    EXPECT_TRUE(heardAll);
    for (const ValueRecorder* pRecorder : {&autoRecorder, &queuedRecorder}) {
        EXPECT_FALSE(pRecorder->wrongThread());
        EXPECT_FALSE(pRecorder->outOfOrder());
        EXPECT_GT(pRecorder->count(), 0);
    }
    EXPECT_TRUE(scriptEngine
                        .evaluate("heard.every(function (v, i) {"
                                  "    return i == 0 || v > heard[i - 1]; })")
                        .toBool());
}

// One writer outside the real-time thread (its changes travel as queued
// signals) and one on it (polled) take turns for a while, writing through
// many polls: the listener never hears an older value after a newer one
// and ends on the last.
TEST_F(ControlNotifierTest, QueuedAndPolledChangesKeepTheirOrder) {
    ControlObject control(m_key);
    ValueRecorder recorder;
    ControlProxy proxy(m_key);
    ASSERT_TRUE(proxy.connectValueChanged(&recorder, &ValueRecorder::record));

    // Odd values from the plain writer, even ones from the real-time one;
    // the turn after the last is 0.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    std::atomic<int> next{1};
    std::atomic<int> last{0};
    auto takeTurns = [&](bool realtime) {
        const int parity = realtime ? 0 : 1;
        std::unique_ptr<tarvo::ScopedRealtimeThread> pRealtime;
        if (realtime) {
            pRealtime = std::make_unique<tarvo::ScopedRealtimeThread>();
        }
        for (;;) {
            const int value = next.load();
            if (value == 0) {
                return;
            }
            if (value % 2 != parity) {
                std::this_thread::yield();
                continue;
            }
            control.set(value);
            // A few microseconds per turn spread the writes over many polls.
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(5);
            while (std::chrono::steady_clock::now() < until) {
            }
            if (until > end) {
                last.store(value);
                next.store(0);
                return;
            }
            next.store(value + 1);
        }
    };
    std::thread plain(takeTurns, false);
    std::thread realtime(takeTurns, true);
    const bool heardAll = processEventsUntil(
            [&] { return last.load() > 0 && recorder.last() == last.load(); });
    plain.join();
    realtime.join();

    EXPECT_TRUE(heardAll);
    EXPECT_FALSE(recorder.outOfOrder());
    EXPECT_FALSE(recorder.wrongThread());
}

// A receiver that deletes another watched proxy, and a proxy that goes
// before the next poll: neither is announced afterwards.
TEST_F(ControlNotifierTest, ProxiesMayGoWhileTheyAreWatched) {
    ControlObject control(m_key);
    auto pGone = std::make_unique<ControlProxy>(m_key);
    ValueRecorder goneRecorder;
    ASSERT_TRUE(pGone->connectValueChanged(&goneRecorder, &ValueRecorder::record));
    pGone.reset();

    std::unique_ptr<ControlProxy> pVictim;
    ControlProxy killer(m_key);
    ValueRecorder killerRecorder;
    ASSERT_TRUE(killer.connectValueChanged(&killerRecorder, [&](double value) {
        killerRecorder.record(value);
        pVictim.reset();
    }));
    // Watched after the killer, so due later in the same poll.
    pVictim = std::make_unique<ControlProxy>(m_key);
    ValueRecorder victimRecorder;
    ASSERT_TRUE(pVictim->connectValueChanged(&victimRecorder, &ValueRecorder::record));
    auto pLate = std::make_unique<ControlProxy>(m_key);
    ValueRecorder lateRecorder;
    ASSERT_TRUE(pLate->connectValueChanged(&lateRecorder, &ValueRecorder::record));

    RealtimeWriter writer([&control](int i) { control.set(i); });
    writer.join();
    EXPECT_TRUE(processEventsUntil([&] { return lateRecorder.last() == kWrites; }));
    EXPECT_EQ(nullptr, pVictim.get());
    EXPECT_EQ(0, goneRecorder.count());
    EXPECT_EQ(0, victimRecorder.count());
    EXPECT_EQ(kWrites, killerRecorder.last());
}

} // namespace
