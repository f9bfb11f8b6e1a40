// Thread-sanitizer builds only: tells the sanitizer about the ordering that
// Qt's event queue and QThread::wait give. Debian's Qt is not instrumented
// and locks on futexes, so a queued call, a posted event or the end of a
// thread orders nothing in the sanitizer's eyes, and every hand-off through
// them is reported as a race. The program's own calls into Qt are wrapped
// here (the program's definitions take precedence over the library's); the
// receiving side is the application's notify().
//
// The model is Qt's own guarantee and no wider:
// - everything a sender did before emitting comes before a slot that runs
//   from one of its queued signals (release on the sender, acquire on the
//   sender named by the queued call event);
// - everything done before posting an event or invoking a method on an
//   object comes before the delivery to that object;
// - a blocking invocation's caller sees everything the slot did;
// - everything a thread did comes before a successful wait() for it;
// - everything done before starting a pool task comes before the task,
//   and every task comes before a successful waitForDone() of its pool;
// - everything a future's task did before reporting results or its end
//   comes before a wait for them, and the last holder of a future's state
//   (who frees its results) sees what every other holder did before.
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QFutureInterfaceBase>
#include <QMetaObject>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>
#include <QtCore/private/qobject_p.h>

#include "tsanqtordering.h"

extern "C" {
void __tsan_acquire(void* addr);
void __tsan_release(void* addr);
}

namespace {

template<typename Function>
Function nextDefinition(const char* symbol) {
    void* pFunction = dlsym(RTLD_NEXT, symbol);
    if (!pFunction) {
        qFatal("tsan ordering: %s not found", symbol);
    }
    return reinterpret_cast<Function>(pFunction);
}

// The sanitizer drops what was released on an address when its memory is
// freed, and a sender often goes before its queued calls are delivered:
// objects are mapped onto slots of a table that is never freed (two
// objects sharing a slot only order a little more than Qt does).
constexpr std::size_t kSlots = std::size_t{1} << 14;

std::size_t slot(const void* pObject) {
    const auto bits = reinterpret_cast<std::uintptr_t>(pObject);
    return ((bits >> 4) ^ (bits >> 18)) & (kSlots - 1);
}

void* address(const void* pObject) {
    static std::uint64_t table[kSlots];
    return &table[slot(pObject)];
}

// The emissions under way per slot. A queued call's argument copies are
// made inside the emission, after its first release, and the event can
// be delivered before the emission returns and releases again: a
// receiver on another thread waits for that (see beforeDelivery).
std::atomic<int>& emissions(const void* pObject) {
    static std::atomic<int> s_emissions[kSlots];
    return s_emissions[slot(pObject)];
}

class Emission {
  public:
    explicit Emission(const QObject* pSender)
            : m_pSender(pSender) {
        __tsan_release(address(pSender));
        ++emissions(pSender);
    }
    ~Emission() {
        // The queued calls' argument copies are made inside; a receiver
        // that runs after this point sees them too.
        __tsan_release(address(m_pSender));
        --emissions(m_pSender);
    }
    Emission(const Emission&) = delete;
    Emission& operator=(const Emission&) = delete;

  private:
    const QObject* const m_pSender;
};

constexpr char kEndMarked[] = "_tarvo_tsan_end_marked";

// Runs a pool task after taking over what its starter did; the pool sees
// only this wrapper, which owns the task as the pool would have.
class OrderedRunnable : public QRunnable {
  public:
    OrderedRunnable(QThreadPool* pPool, QRunnable* pTask)
            : m_pPool(pPool),
              m_pTask(pTask) {
        setAutoDelete(true);
    }
    ~OrderedRunnable() override {
        // A task the pool dropped unrun (clear()) goes as it would have.
        if (m_owned && m_pTask->autoDelete()) {
            delete m_pTask;
        }
    }
    void run() override {
        __tsan_acquire(address(this));
        m_owned = false;
        const bool autoDelete = m_pTask->autoDelete();
        m_pTask->run();
        if (autoDelete) {
            delete m_pTask;
        }
        __tsan_release(address(m_pPool));
    }
    void disown() {
        m_owned = false;
    }

  private:
    QThreadPool* const m_pPool;
    QRunnable* const m_pTask;
    bool m_owned = true;
};

} // anonymous namespace

namespace tarvo::tsan {

void beforeDelivery(QObject* pReceiver, QEvent* pEvent) {
    __tsan_acquire(address(pReceiver));
    if (pEvent->type() == QEvent::MetaCall) {
        const QObject* pSender = static_cast<QMetaCallEvent*>(pEvent)->sender();
        if (pSender) {
            // Woken inside the sender's emission: wait for its end, but
            // only a moment, as an emission may wait for this very thread
            // (a blocking call) or be one of this thread's own.
            if (emissions(pSender).load() > 0 && pSender->thread() != QThread::currentThread()) {
                const auto deadline =
                        std::chrono::steady_clock::now() + std::chrono::milliseconds(5);
                while (emissions(pSender).load() > 0 &&
                        std::chrono::steady_clock::now() < deadline) {
                    std::this_thread::yield();
                }
            }
            __tsan_acquire(address(pSender));
        }
    }
}

void afterDelivery(QObject* pReceiver, QEvent* pEvent) {
    if (pEvent->type() == QEvent::MetaCall) {
        // For a blocking caller waiting on the receiver.
        __tsan_release(address(pReceiver));
    }
}

} // namespace tarvo::tsan

void QMetaObject::activate(QObject* sender, const QMetaObject* m, int local_signal_index, void** argv) {
    using Real = void (*)(QObject*, const QMetaObject*, int, void**);
    static const Real real = nextDefinition<Real>("_ZN11QMetaObject8activateEP7QObjectPKS_iPPv");
    const Emission emission(sender);
    real(sender, m, local_signal_index, argv);
}

void QMetaObject::activate(QObject* sender, int signal_offset, int local_signal_index, void** argv) {
    using Real = void (*)(QObject*, int, int, void**);
    static const Real real = nextDefinition<Real>("_ZN11QMetaObject8activateEP7QObjectiiPPv");
    const Emission emission(sender);
    real(sender, signal_offset, local_signal_index, argv);
}

bool QMetaObject::invokeMethodImpl(QObject* object,
        QtPrivate::QSlotObjectBase* slot,
        Qt::ConnectionType type,
        void* ret) {
    using Real = bool (*)(QObject*, QtPrivate::QSlotObjectBase*, Qt::ConnectionType, void*);
    static const Real real = nextDefinition<Real>(
            "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14"
            "ConnectionTypeEPv");
    __tsan_release(address(object));
    // Qt frees the call's functor as soon as a blocking call returns, in
    // code compiled here: hold it until the caller has taken the slot's
    // side over.
    slot->ref();
    const bool result = real(object, slot, type, ret);
    __tsan_acquire(address(object));
    slot->destroyIfLastRef();
    return result;
}

bool QMetaObject::invokeMethod(QObject* obj,
        const char* member,
        Qt::ConnectionType type,
        QGenericReturnArgument ret,
        QGenericArgument val0,
        QGenericArgument val1,
        QGenericArgument val2,
        QGenericArgument val3,
        QGenericArgument val4,
        QGenericArgument val5,
        QGenericArgument val6,
        QGenericArgument val7,
        QGenericArgument val8,
        QGenericArgument val9) {
    using Real = bool (*)(QObject*,
            const char*,
            Qt::ConnectionType,
            QGenericReturnArgument,
            QGenericArgument,
            QGenericArgument,
            QGenericArgument,
            QGenericArgument,
            QGenericArgument,
            QGenericArgument,
            QGenericArgument,
            QGenericArgument,
            QGenericArgument,
            QGenericArgument);
    static const Real real = nextDefinition<Real>(
            "_ZN11QMetaObject12invokeMethodEP7QObjectPKcN2Qt14ConnectionTypeE22"
            "QGenericReturnArgument16QGenericArgumentS7_S7_S7_S7_S7_S7_S7_S7_S7_");
    __tsan_release(address(obj));
    const bool result =
            real(obj, member, type, ret, val0, val1, val2, val3, val4, val5, val6, val7, val8, val9);
    __tsan_acquire(address(obj));
    return result;
}

void QCoreApplication::postEvent(QObject* receiver, QEvent* event, int priority) {
    using Real = void (*)(QObject*, QEvent*, int);
    static const Real real = nextDefinition<Real>("_ZN16QCoreApplication9postEventEP7QObjectP6QEventi");
    __tsan_release(address(receiver));
    real(receiver, event, priority);
}

void QThread::start(Priority priority) {
    using Real = void (*)(QThread*, Priority);
    static const Real real = nextDefinition<Real>("_ZN7QThread5startENS_8PriorityE");
    if (!property(kEndMarked).toBool()) {
        setProperty(kEndMarked, true);
        // finished is emitted on the thread itself, after run() returned.
        QObject::connect(
                this,
                &QThread::finished,
                this,
                [this]() { __tsan_release(address(this)); },
                Qt::DirectConnection);
    }
    real(this, priority);
}

bool QThread::wait(QDeadlineTimer deadline) {
    using Real = bool (*)(QThread*, QDeadlineTimer);
    static const Real real = nextDefinition<Real>("_ZN7QThread4waitE14QDeadlineTimer");
    const bool finished = real(this, deadline);
    if (finished) {
        __tsan_acquire(address(this));
    }
    return finished;
}

bool QThread::wait(unsigned long time) {
    using Real = bool (*)(QThread*, unsigned long);
    static const Real real = nextDefinition<Real>("_ZN7QThread4waitEm");
    const bool finished = real(this, time);
    if (finished) {
        __tsan_acquire(address(this));
    }
    return finished;
}

void QThreadPool::start(QRunnable* runnable, int priority) {
    using Real = void (*)(QThreadPool*, QRunnable*, int);
    static const Real real = nextDefinition<Real>("_ZN11QThreadPool5startEP9QRunnablei");
    if (!runnable) {
        real(this, runnable, priority);
        return;
    }
    auto* pWrapper = new OrderedRunnable(this, runnable);
    __tsan_release(address(pWrapper));
    real(this, pWrapper, priority);
}

bool QThreadPool::tryStart(QRunnable* runnable) {
    using Real = bool (*)(QThreadPool*, QRunnable*);
    static const Real real = nextDefinition<Real>("_ZN11QThreadPool8tryStartEP9QRunnable");
    if (!runnable) {
        return real(this, runnable);
    }
    auto* pWrapper = new OrderedRunnable(this, runnable);
    __tsan_release(address(pWrapper));
    if (real(this, pWrapper)) {
        return true;
    }
    // Not taken: the caller keeps its task.
    pWrapper->disown();
    delete pWrapper;
    return false;
}

bool QThreadPool::waitForDone(int msecs) {
    using Real = bool (*)(QThreadPool*, int);
    static const Real real = nextDefinition<Real>("_ZN11QThreadPool11waitForDoneEi");
    const bool done = real(this, msecs);
    if (done) {
        __tsan_acquire(address(this));
    }
    return done;
}

// A future's state is named by its mutex, which all copies share.
void QFutureInterfaceBase::reportResultsReady(int beginIndex, int endIndex) {
    using Real = void (*)(QFutureInterfaceBase*, int, int);
    static const Real real = nextDefinition<Real>("_ZN20QFutureInterfaceBase18reportResultsReadyEii");
    __tsan_release(address(mutex()));
    real(this, beginIndex, endIndex);
}

void QFutureInterfaceBase::reportFinished() {
    using Real = void (*)(QFutureInterfaceBase*);
    static const Real real = nextDefinition<Real>("_ZN20QFutureInterfaceBase14reportFinishedEv");
    __tsan_release(address(mutex()));
    real(this);
}

void QFutureInterfaceBase::waitForResult(int resultIndex) {
    using Real = void (*)(QFutureInterfaceBase*, int);
    static const Real real = nextDefinition<Real>("_ZN20QFutureInterfaceBase13waitForResultEi");
    real(this, resultIndex);
    __tsan_acquire(address(mutex()));
}

void QFutureInterfaceBase::waitForFinished() {
    using Real = void (*)(QFutureInterfaceBase*);
    static const Real real = nextDefinition<Real>("_ZN20QFutureInterfaceBase15waitForFinishedEv");
    real(this);
    __tsan_acquire(address(mutex()));
}

bool QFutureInterfaceBase::derefT() const {
    using Real = bool (*)(const QFutureInterfaceBase*);
    static const Real real = nextDefinition<Real>("_ZNK20QFutureInterfaceBase6derefTEv");
    void* const pState = address(mutex());
    __tsan_release(pState);
    const bool othersLeft = real(this);
    if (!othersLeft) {
        __tsan_acquire(pState);
    }
    return othersLeft;
}
