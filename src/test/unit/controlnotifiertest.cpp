#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QScriptEngine>
#include <QThread>
#include <QUuid>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "control/controlnotifier.h"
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

// Many controls with two proxies each, a few or all of them changed on the
// real-time thread between two polls: the poll lets the handles of the
// changed controls announce and no others, whatever their number, and each
// of those hears its new value.
TEST_F(ControlNotifierTest, APollVisitsTheHandlesOfTheChangedControlsOnly) {
    constexpr int kControls = 3000;
    constexpr int kProxiesPerControl = 2;
    std::vector<std::unique_ptr<ControlObject>> controls;
    std::vector<std::unique_ptr<ValueRecorder>> recorders;
    std::vector<std::unique_ptr<ControlProxy>> proxies;
    for (int i = 0; i < kControls; ++i) {
        const ConfigKey key("[NotifierCount]", QStringLiteral("c%1").arg(i));
        controls.push_back(std::make_unique<ControlObject>(key));
        for (int j = 0; j < kProxiesPerControl; ++j) {
            recorders.push_back(std::make_unique<ValueRecorder>());
            proxies.push_back(std::make_unique<ControlProxy>(key));
            ASSERT_TRUE(proxies.back()->connectValueChanged(
                    recorders.back().get(), &ValueRecorder::record));
        }
    }
    // The first poll lets every new handle announce once.
    ControlNotifier::pollThisThread();

    double value = 0.0;
    for (const int changes : {0, 1, 7, 300, kControls}) {
        SCOPED_TRACE(changes);
        value += 1.0;
        std::vector<bool> changed(kControls, false);
        {
            const tarvo::ScopedRealtimeThread realtime;
            for (int j = 0; j < changes; ++j) {
                const int i = j * (kControls / changes);
                controls[i]->set(value);
                changed[i] = true;
            }
        }
        std::vector<int> countsBefore;
        for (const auto& pRecorder : recorders) {
            countsBefore.push_back(pRecorder->count());
        }
        const quint64 visitedBefore = ControlNotifier::handlesVisitedByThisThread();
        ControlNotifier::pollThisThread();
        EXPECT_EQ(static_cast<quint64>(kProxiesPerControl * changes),
                ControlNotifier::handlesVisitedByThisThread() - visitedBefore);
        for (size_t r = 0; r < recorders.size(); ++r) {
            const bool due = changed[r / kProxiesPerControl];
            EXPECT_EQ(countsBefore[r] + (due ? 1 : 0), recorders[r]->count()) << r;
            if (due) {
                EXPECT_EQ(value, recorders[r]->last()) << r;
            }
        }
    }
    // A poll with nothing changed visits nothing.
    const quint64 visitedBefore = ControlNotifier::handlesVisitedByThisThread();
    ControlNotifier::pollThisThread();
    EXPECT_EQ(0u, ControlNotifier::handlesVisitedByThisThread() - visitedBefore);
}

// Steps drawn at random: controls changed on the real-time thread, on other
// threads and on this one, several between two polls; proxies made and
// destroyed between polls; short-lived controls made, changed and destroyed
// with their proxies, so that their cells' slots are taken again. At each
// poll every proxy has heard, in order, the last value of its control when
// that changed since the proxy was made.
TEST_F(ControlNotifierTest, EveryChangeIsHeardWhateverCameBetweenThePolls) {
    const unsigned int seed = std::random_device()();
    std::printf("seed %u\n", seed);
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    auto below = [&random](int n) {
        return static_cast<int>(random() % static_cast<unsigned int>(n));
    };

    constexpr int kControls = 300; // several blocks of slots
    constexpr int kSteps = 3000;
    constexpr int kMaxListeners = 400;
    auto keyOf = [](const char* group, int i) {
        return ConfigKey(QString::fromLatin1(group), QStringLiteral("c%1").arg(i));
    };
    std::vector<std::unique_ptr<ControlObject>> controls;
    std::vector<int> changedAtStep(kControls, -1);
    for (int i = 0; i < kControls; ++i) {
        controls.push_back(std::make_unique<ControlObject>(keyOf("[NotifierMix]", i)));
    }
    struct Listener {
        std::unique_ptr<ValueRecorder> pRecorder;
        std::unique_ptr<ControlProxy> pProxy;
        int control;
        int madeAtStep;
    };
    std::vector<Listener> listeners;
    double value = 0.0;
    int checks = 0;

    auto checkAll = [&](int step) {
        QCoreApplication::processEvents();
        ControlNotifier::pollThisThread();
        QCoreApplication::processEvents();
        ++checks;
        for (const Listener& listener : listeners) {
            EXPECT_FALSE(listener.pRecorder->outOfOrder()) << step;
            EXPECT_FALSE(listener.pRecorder->wrongThread()) << step;
            if (changedAtStep[listener.control] >= listener.madeAtStep) {
                ASSERT_EQ(controls[listener.control]->get(), listener.pRecorder->last())
                        << "step " << step << ", control " << listener.control;
            }
        }
    };

    for (int step = 0; step < kSteps; ++step) {
        switch (below(8)) {
        case 0:
        case 1: { // a few changes on the real-time thread
            std::vector<int> changed;
            for (int n = 1 + below(5); n > 0; --n) {
                changed.push_back(below(kControls));
            }
            const double first = value + 1.0;
            value += static_cast<double>(changed.size());
            std::thread([&] {
                const tarvo::ScopedRealtimeThread realtime;
                double next = first;
                for (const int i : changed) {
                    controls[i]->set(next++);
                }
            }).join();
            for (const int i : changed) {
                changedAtStep[i] = step;
            }
            break;
        }
        case 2: { // a change on another thread
            const int i = below(kControls);
            value += 1.0;
            std::thread([&] { controls[i]->set(value); }).join();
            changedAtStep[i] = step;
            break;
        }
        case 3: { // a change on this thread
            const int i = below(kControls);
            value += 1.0;
            controls[i]->set(value);
            changedAtStep[i] = step;
            break;
        }
        case 4: { // a new proxy
            if (listeners.size() >= kMaxListeners) {
                break;
            }
            Listener listener{std::make_unique<ValueRecorder>(), nullptr, below(kControls), step};
            listener.pProxy = std::make_unique<ControlProxy>(keyOf("[NotifierMix]", listener.control));
            const auto mode = below(2) == 0 ? Qt::AutoConnection : Qt::QueuedConnection;
            ASSERT_TRUE(listener.pProxy->connectValueChanged(
                    listener.pRecorder.get(), &ValueRecorder::record, mode));
            listeners.push_back(std::move(listener));
            break;
        }
        case 5: { // a proxy goes
            if (!listeners.empty()) {
                listeners.erase(listeners.begin() + below(static_cast<int>(listeners.size())));
            }
            break;
        }
        case 6: { // a short-lived control, changed on the real-time thread
            const ConfigKey key = keyOf("[NotifierBrief]", step);
            auto pControl = std::make_unique<ControlObject>(key);
            ValueRecorder recorder;
            auto pProxy = std::make_unique<ControlProxy>(key);
            ASSERT_TRUE(pProxy->connectValueChanged(&recorder, &ValueRecorder::record));
            std::thread([&] {
                const tarvo::ScopedRealtimeThread realtime;
                pControl->set(1.0);
            }).join();
            if (below(2) == 0) {
                ControlNotifier::pollThisThread();
                EXPECT_EQ(1.0, recorder.last());
            }
            break;
        }
        default:
            checkAll(step);
            break;
        }
        if (HasFatalFailure()) {
            return;
        }
    }
    checkAll(kSteps);
    EXPECT_GT(checks, 0);
}

} // namespace
