#pragma once

// Locks and waits made by a thread while its flag is set are counted:
// - QMutex::lock (also reached through QMutexLocker and QRecursiveMutex)
//   where our code calls it; Qt's calls inside its own library are bound
//   within Qt and only seen once they wait on the futex below;
// - pthread mutexes (std::mutex, std::recursive_mutex, std::lock_guard):
//   lock, trylock, timed and clock locks;
// - pthread read-write locks (std::shared_mutex): every read and write
//   lock, also the try and timed forms;
// - condition waits (std::condition_variable, QWaitCondition) and POSIX
//   semaphore waits;
// - futex waits made through syscall (contended QMutex, QSemaphore,
//   QReadWriteLock, the C++ library's atomic waits).
// QMutex::tryLock is not counted: a try that fails never waits.
//
// The program defines these functions and forwards to the next
// definition (the C library's, or the sanitizer's interceptor). Under
// ThreadSanitizer only QMutex::lock is counted: putting a function between
// Qt and the sanitizer's interceptors would make the sanitizer model Qt's
// internal locks, which its suppressions leave out.
extern thread_local bool t_countLocks;
extern thread_local long t_locks;

#if defined(__SANITIZE_THREAD__)
#define TARVO_LOCKCOUNTER_QMUTEX_ONLY 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TARVO_LOCKCOUNTER_QMUTEX_ONLY 1
#endif
#endif

#ifdef TARVO_LOCKCOUNTER_QMUTEX_ONLY
constexpr bool kCountsPthreadLocks = false;
#else
constexpr bool kCountsPthreadLocks = true;
#endif
