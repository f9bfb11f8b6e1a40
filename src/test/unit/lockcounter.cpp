#include "test/unit/lockcounter.h"

#include <dlfcn.h>

#include <QMutex>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#ifndef TARVO_LOCKCOUNTER_QMUTEX_ONLY
#include <linux/futex.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>
#include <ctime>
#endif

thread_local bool t_countLocks = false;
thread_local long t_locks = 0;

namespace {

inline void countLock() {
    if (t_countLocks) {
        ++t_locks;
    }
}

// The definition after this program's: the C library's, or a sanitizer's
// interceptor. Looked up on the first call without a guard (the lookup
// takes none of the locks defined here); a second thread that looks it up
// at the same time stores the same address.
template<typename Function>
Function next(std::atomic<Function>* pSlot, const char* pName, const char* pVersion = nullptr) {
    Function pFunction = pSlot->load(std::memory_order_acquire);
    if (!pFunction) {
        void* pSymbol = pVersion ? dlvsym(RTLD_NEXT, pName, pVersion) : dlsym(RTLD_NEXT, pName);
        if (!pSymbol) {
            std::fputs("lock counter: a forwarded function is missing\n", stderr);
            std::abort();
        }
        pFunction = reinterpret_cast<Function>(pSymbol);
        pSlot->store(pFunction, std::memory_order_release);
    }
    return pFunction;
}

using QMutexLock = void (*)(QMutex*);
std::atomic<QMutexLock> s_qMutexLock{nullptr};

} // namespace

void QMutex::lock() QT_MUTEX_LOCK_NOEXCEPT {
    countLock();
    next(&s_qMutexLock, "_ZN6QMutex4lockEv")(this);
}

#ifndef TARVO_LOCKCOUNTER_QMUTEX_ONLY

// Defines a counted function that forwards its arguments to the next one.
#define TARVO_COUNTED(ret, name, params, args, version)                    \
    namespace {                                                            \
    std::atomic<ret(*) params> s_##name{nullptr};                          \
    }                                                                      \
    extern "C" ret name params TARVO_COUNTED_NOEXCEPT {                    \
        countLock();                                                       \
        return next(&s_##name, #name, version) args;                       \
    }

#define TARVO_COUNTED_NOEXCEPT noexcept
TARVO_COUNTED(int, pthread_mutex_lock, (pthread_mutex_t * m), (m), nullptr)
TARVO_COUNTED(int, pthread_mutex_trylock, (pthread_mutex_t * m), (m), nullptr)
TARVO_COUNTED(int,
        pthread_mutex_timedlock,
        (pthread_mutex_t * m, const timespec* t),
        (m, t),
        nullptr)
TARVO_COUNTED(int,
        pthread_mutex_clocklock,
        (pthread_mutex_t * m, clockid_t c, const timespec* t),
        (m, c, t),
        nullptr)
TARVO_COUNTED(int, pthread_rwlock_rdlock, (pthread_rwlock_t * l), (l), nullptr)
TARVO_COUNTED(int, pthread_rwlock_wrlock, (pthread_rwlock_t * l), (l), nullptr)
TARVO_COUNTED(int, pthread_rwlock_tryrdlock, (pthread_rwlock_t * l), (l), nullptr)
TARVO_COUNTED(int, pthread_rwlock_trywrlock, (pthread_rwlock_t * l), (l), nullptr)
TARVO_COUNTED(int,
        pthread_rwlock_timedrdlock,
        (pthread_rwlock_t * l, const timespec* t),
        (l, t),
        nullptr)
TARVO_COUNTED(int,
        pthread_rwlock_timedwrlock,
        (pthread_rwlock_t * l, const timespec* t),
        (l, t),
        nullptr)
TARVO_COUNTED(int,
        pthread_rwlock_clockrdlock,
        (pthread_rwlock_t * l, clockid_t c, const timespec* t),
        (l, c, t),
        nullptr)
TARVO_COUNTED(int,
        pthread_rwlock_clockwrlock,
        (pthread_rwlock_t * l, clockid_t c, const timespec* t),
        (l, c, t),
        nullptr)
TARVO_COUNTED(int, sem_trywait, (sem_t * s), (s), nullptr)
#undef TARVO_COUNTED_NOEXCEPT

// Cancellation points: the C library declares them without noexcept. The
// condition waits have an older version beside the current one, which a
// plain lookup may return.
#define TARVO_COUNTED_NOEXCEPT
TARVO_COUNTED(int,
        pthread_cond_wait,
        (pthread_cond_t * c, pthread_mutex_t* m),
        (c, m),
        "GLIBC_2.3.2")
TARVO_COUNTED(int,
        pthread_cond_timedwait,
        (pthread_cond_t * c, pthread_mutex_t* m, const timespec* t),
        (c, m, t),
        "GLIBC_2.3.2")
TARVO_COUNTED(int,
        pthread_cond_clockwait,
        (pthread_cond_t * c, pthread_mutex_t* m, clockid_t clock, const timespec* t),
        (c, m, clock, t),
        nullptr)
TARVO_COUNTED(int, sem_wait, (sem_t * s), (s), nullptr)
TARVO_COUNTED(int, sem_timedwait, (sem_t * s, const timespec* t), (s, t), nullptr)
TARVO_COUNTED(int, sem_clockwait, (sem_t * s, clockid_t c, const timespec* t), (s, c, t), nullptr)
#undef TARVO_COUNTED_NOEXCEPT
#undef TARVO_COUNTED

namespace {

using Syscall = long (*)(long, ...);
std::atomic<Syscall> s_syscall{nullptr};

// The futex operations that may sleep.
bool isFutexWait(long op) {
    switch (op & FUTEX_CMD_MASK) {
    case FUTEX_WAIT:
    case FUTEX_WAIT_BITSET:
    case FUTEX_LOCK_PI:
    case FUTEX_LOCK_PI2:
    case FUTEX_TRYLOCK_PI:
    case FUTEX_WAIT_REQUEUE_PI:
        return true;
    default:
        return false;
    }
}

} // namespace

// Qt's futexes and the C++ library's atomic waits enter the kernel through
// syscall. A system call has at most six arguments; all six are passed on.
extern "C" long syscall(long number, ...) noexcept {
    va_list list;
    va_start(list, number);
    long args[6];
    for (long& arg : args) {
        arg = va_arg(list, long);
    }
    va_end(list);
    if (number == SYS_futex && isFutexWait(args[1])) {
        countLock();
    }
    return next(&s_syscall, "syscall")(
            number, args[0], args[1], args[2], args[3], args[4], args[5]);
}

#endif
