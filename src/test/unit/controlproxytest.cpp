/*
 * Checks who hears a control write, how often and in which thread, when the control is reached
 * through its owning ControlObject or through ControlProxy handles. A typical test attaches
 * proxies to the fixture's key, writes through one handle and compares the counts kept by
 * SignalCounter objects. The owner has two counters, one per signal, so its own writes can be told
 * from those of others. The counters are plain unsynchronised fields, so they are read in the
 * thread that receives the signals.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QList>
#include <QThread>
#include <memory>
#include <thread>

#include "control/controlobject.h"
#include "control/controlproxy.h"
#include "test/tarvotest.h"

namespace {

// Counts the valueChanged signals of one handle and the thread they ran in.
class SignalCounter : public QObject {
  public:
    void count(double value) {
        ++m_count;
        m_lastValue = value;
        m_values.append(value);
        m_lastThread = QThread::currentThread();
    }
    int m_count = 0;
    double m_lastValue = 0.0;
    QList<double> m_values;
    QThread* m_lastThread = nullptr;
};

class ControlProxyTest : public TarvoTest {
  protected:
    ControlProxyTest()
            : m_pControl(std::make_unique<ControlObject>(m_key)) {
        QObject::connect(m_pControl.get(), &ControlObject::valueChanged,
                &m_ownerOutside, &SignalCounter::count);
        QObject::connect(m_pControl.get(), &ControlObject::valueChangedFromEngine,
                &m_ownerOwn, &SignalCounter::count);
    }

    // A proxy whose valueChanged is counted by counter.
    std::unique_ptr<ControlProxy> makeProxy(SignalCounter* pCounter,
            Qt::ConnectionType mode = Qt::AutoConnection) {
        // A fatal ASSERT needs a void function, so a refused connection is only recorded here and
        // the proxy is still returned.
        auto pProxy = std::make_unique<ControlProxy>(m_key);
        EXPECT_TRUE(pProxy->connectValueChanged(pCounter, &SignalCounter::count, mode));
        return pProxy;
    }

    const ConfigKey m_key{"[Channel1]", "proxied"};
    SignalCounter m_ownerOutside;
    SignalCounter m_ownerOwn;
    // Declared last, so that m_key exists when the constructor uses it and the control is
    // destroyed before the counters its signals go to.
    std::unique_ptr<ControlObject> m_pControl;
};

TEST_F(ControlProxyTest, OwnWritesAreNotEchoed) {
    SignalCounter first;
    SignalCounter second;
    auto pFirst = makeProxy(&first);
    auto pSecond = makeProxy(&second);

    pFirst->set(0.5);
    EXPECT_EQ(0, first.m_count);
    EXPECT_EQ(1, second.m_count);
    EXPECT_DOUBLE_EQ(0.5, second.m_lastValue);
    EXPECT_EQ(1, m_ownerOutside.m_count);
    EXPECT_EQ(0, m_ownerOwn.m_count);

    // These two carry the sender just as set does: first stays at 0 while second goes from 1 to 3.
    pFirst->setParameter(0.25);
    pFirst->slotSet(0.75);
    EXPECT_EQ(0, first.m_count);
    EXPECT_EQ(3, second.m_count);
}

TEST_F(ControlProxyTest, OwnerWritesReachEveryProxyAndComeBackAsFromEngine) {
    SignalCounter first;
    SignalCounter second;
    auto pFirst = makeProxy(&first);
    auto pSecond = makeProxy(&second);

    m_pControl->set(2.0);
    EXPECT_EQ(1, first.m_count);
    EXPECT_EQ(1, second.m_count);
    EXPECT_EQ(0, m_ownerOutside.m_count);
    EXPECT_EQ(1, m_ownerOwn.m_count);
}

TEST_F(ControlProxyTest, WritesWithoutSenderReachEveryHandle) {
    SignalCounter first;
    auto pFirst = makeProxy(&first);
    m_pControl->set(1.0);
    ControlObject::set(m_key, 3.0);
    pFirst->reset(); // back to the default, with no sender
    // The proxy hears all three writes, even the reset it issued itself. The owner's outside
    // counter has 2, because the write of 1.0 was its own.
    EXPECT_EQ(3, first.m_count);
    EXPECT_DOUBLE_EQ(0.0, first.m_lastValue);
    EXPECT_EQ(2, m_ownerOutside.m_count);
}

TEST_F(ControlProxyTest, ConnectionModes) {
    SignalCounter a;
    SignalCounter b;
    auto pProxy = makeProxy(&a, Qt::DirectConnection);
    // The same mode again adds a receiver but no second cell connection.
    EXPECT_TRUE(pProxy->connectValueChanged(&b, &SignalCounter::count, Qt::DirectConnection));
    m_pControl->set(1.0);
    EXPECT_EQ(1, a.m_count);
    EXPECT_EQ(1, b.m_count);

    // A second mode is a second cell connection: the proxy emits twice.
    SignalCounter c;
    EXPECT_TRUE(pProxy->connectValueChanged(&c, &SignalCounter::count, Qt::AutoConnection));
    m_pControl->set(2.0);
    // The second write is emitted twice to each receiver, so a has 1 + 2 = 3. c joined after the
    // first write and has only the 2.
    EXPECT_EQ(3, a.m_count);
    EXPECT_EQ(2, c.m_count);

    for (const auto mode : {Qt::BlockingQueuedConnection, Qt::UniqueConnection}) {
        SignalCounter d;
        EXPECT_FALSE(pProxy->connectValueChanged(&d, &SignalCounter::count, mode));
    }
}

// With no control behind its key, or with no key, a proxy can still be called: connecting returns
// false, set has no effect and reads give 0.0.
TEST_F(ControlProxyTest, EmptyProxyDoesNothing) {
    ControlProxy empty(ConfigKey("[Channel1]", "missing"));
    SignalCounter counter;
    EXPECT_FALSE(empty.connectValueChanged(&counter, &SignalCounter::count));
    empty.set(1.0);
    EXPECT_DOUBLE_EQ(0.0, empty.get());
    EXPECT_FALSE(empty.valid());
    ControlProxy unbound;
    EXPECT_FALSE(unbound.valid());
    EXPECT_DOUBLE_EQ(0.0, unbound.getParameter());
}

TEST_F(ControlProxyTest, QueuedModeDeliversInTheProxysThreadWithTheSetValue) {
    SignalCounter counter;
    auto pProxy = makeProxy(&counter, Qt::QueuedConnection);
    // A plain thread: its join is a synchronisation that ThreadSanitizer
    // sees (Qt's own waits are not instrumented).
    std::thread writer([this] {
        m_pControl->set(1.0);
        m_pControl->set(2.0);
    });
    // Both writes are complete after the join, so the count of 0 below means that the deliveries
    // are waiting, not that the writes are still to come.
    writer.join();
    EXPECT_EQ(0, counter.m_count); // nothing until the event loop runs
    QCoreApplication::processEvents();
    EXPECT_EQ(2, counter.m_count);
    // Each delivery carries the value that was set, not a later read.
    EXPECT_EQ((QList<double>{1.0, 2.0}), counter.m_values);
    EXPECT_EQ(QThread::currentThread(), counter.m_lastThread);
}

TEST_F(ControlProxyTest, EmitValueChangedSendsTheCurrentValue) {
    SignalCounter counter;
    auto pProxy = makeProxy(&counter);
    m_pControl->set(6.0);
    pProxy->emitValueChanged();
    // One signal comes from the set and one from emitValueChanged, which notifies without writing
    // a new value.
    EXPECT_EQ(2, counter.m_count);
    EXPECT_DOUBLE_EQ(6.0, counter.m_lastValue);
}

} // namespace
