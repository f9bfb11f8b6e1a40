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
// thread, by proxies on a listener thread (one of them moved there from a
// thread that then ended) and by a script connection: the write allocates
// nothing and takes no lock; every listener hears the changes in its own
// thread, in order, up to the last one.
TEST_F(ControlNotifierTest, RealtimeWritesReachListenersInTheirThreadsInOrder) {
    ControlObject control(m_key);

    ValueRecorder autoRecorder;
    ControlProxy autoProxy(m_key);
    ASSERT_TRUE(autoProxy.connectValueChanged(&autoRecorder, &ValueRecorder::record));
    ValueRecorder queuedRecorder;
    ControlProxy queuedProxy(m_key);
    ASSERT_TRUE(queuedProxy.connectValueChanged(
            &queuedRecorder, &ValueRecorder::record, Qt::QueuedConnection));

    // A listener thread with an event loop and a proxy of its own, and a
    // proxy made and watched on a second thread that moves it to the
    // listener thread and ends: it is watched in its new thread. The
    // listener thread checks and deletes both.
    std::atomic<QThread*> pListenerThread{nullptr};
    std::atomic<bool> handedOver{false};
    std::atomic<ValueRecorder*> pMovedRecorder{nullptr};
    std::atomic<ControlProxy*> pMovedProxy{nullptr};
    std::atomic<bool> listenerDone{false};
    std::thread listener([&] {
        QEventLoop loop; // gives the thread an event dispatcher
        ValueRecorder recorder;
        ControlProxy proxy(m_key);
        proxy.connectValueChanged(&recorder, &ValueRecorder::record);
        pListenerThread.store(QThread::currentThread());
        while (!handedOver.load()) {
            std::this_thread::yield();
        }
        for (const ValueRecorder* pRecorder : {&recorder, pMovedRecorder.load()}) {
            EXPECT_TRUE(processEventsUntil([&] { return pRecorder->last() == kWrites; }));
            EXPECT_FALSE(pRecorder->wrongThread());
            EXPECT_FALSE(pRecorder->outOfOrder());
        }
        delete pMovedProxy.load();
        delete pMovedRecorder.load();
        listenerDone.store(true);
    });
    std::thread mover([&] {
        QEventLoop loop;
        auto* pRecorder = new ValueRecorder();
        auto* pProxy = new ControlProxy(m_key);
        pProxy->connectValueChanged(pRecorder, &ValueRecorder::record);
        pMovedRecorder.store(pRecorder);
        pMovedProxy.store(pProxy);
        while (!pListenerThread.load()) {
            std::this_thread::yield();
        }
        pRecorder->moveToThread(pListenerThread.load());
        pProxy->moveToThread(pListenerThread.load());
        // A poll or two here, then the thread's end hands the proxy on.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
        processEventsUntil([&] { return std::chrono::steady_clock::now() > until; });
    });
    mover.join();
    handedOver.store(true);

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

// Exposes the poll to the test, which runs it at a chosen moment.
class PolledProxy : public ControlProxy {
  public:
    using ControlProxy::announceRealtimeChanges;
    using ControlProxy::ControlProxy;
};

// A change made outside the real-time thread waits as a queued signal while
// a newer one from the real-time thread is polled first: the older one is
// not announced after it. In the auto mode the queued signal comes from
// another thread, in the queued mode from the listener's own.
TEST_F(ControlNotifierTest, AQueuedOlderChangeIsNotAnnouncedAfterAPolledNewerOne) {
    for (const auto mode : {Qt::AutoConnection, Qt::QueuedConnection}) {
        SCOPED_TRACE(mode);
        ControlObject control(m_key);
        ValueRecorder recorder;
        PolledProxy proxy(m_key);
        ASSERT_TRUE(proxy.connectValueChanged(&recorder, &ValueRecorder::record, mode));
        if (mode == Qt::AutoConnection) {
            std::thread([&control] { control.set(1.0); }).join();
        } else {
            control.set(1.0);
        }
        std::thread([&control] {
            const tarvo::ScopedRealtimeThread realtime;
            control.set(2.0);
        }).join();
        proxy.announceRealtimeChanges();
        EXPECT_EQ(1, recorder.count());
        QCoreApplication::processEvents();
        EXPECT_EQ(1, recorder.count());
        EXPECT_EQ(2.0, recorder.last());
        // A later change still arrives.
        control.set(3.0);
        QCoreApplication::processEvents();
        EXPECT_EQ(3.0, recorder.last());
        EXPECT_FALSE(recorder.outOfOrder());
    }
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
