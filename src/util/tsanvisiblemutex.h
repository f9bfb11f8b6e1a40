#pragma once

#include <QMutex>
#include <QReadWriteLock>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#define TARVO_ANNOTATE_MUTEX 1
#endif

// A QMutex whose locking the thread sanitizer sees. Debian's Qt is not
// instrumented, so the order a plain QMutex gives is invisible to it and
// the data it guards looks raced; here each lock and unlock is announced.
// Without the sanitizer it is the QMutex alone: tryLock never waits and
// takes no lock of the C library.
class TsanVisibleMutex {
  public:
    TsanVisibleMutex() {
#ifdef TARVO_ANNOTATE_MUTEX
        __tsan_mutex_create(this, 0);
#endif
    }
    ~TsanVisibleMutex() {
#ifdef TARVO_ANNOTATE_MUTEX
        __tsan_mutex_destroy(this, 0);
#endif
    }
    TsanVisibleMutex(const TsanVisibleMutex&) = delete;
    TsanVisibleMutex& operator=(const TsanVisibleMutex&) = delete;

    void lock() {
#ifdef TARVO_ANNOTATE_MUTEX
        __tsan_mutex_pre_lock(this, 0);
#endif
        m_mutex.lock();
#ifdef TARVO_ANNOTATE_MUTEX
        __tsan_mutex_post_lock(this, 0, 0);
#endif
    }

    bool tryLock() {
#ifdef TARVO_ANNOTATE_MUTEX
        __tsan_mutex_pre_lock(this, __tsan_mutex_try_lock);
#endif
        const bool locked = m_mutex.tryLock();
#ifdef TARVO_ANNOTATE_MUTEX
        __tsan_mutex_post_lock(this,
                locked ? __tsan_mutex_try_lock
                       : __tsan_mutex_try_lock | __tsan_mutex_try_lock_failed,
                0);
#endif
        return locked;
    }

    void unlock() {
#ifdef TARVO_ANNOTATE_MUTEX
        __tsan_mutex_pre_unlock(this, 0);
#endif
        m_mutex.unlock();
#ifdef TARVO_ANNOTATE_MUTEX
        __tsan_mutex_post_unlock(this, 0);
#endif
    }

  private:
    QMutex m_mutex;
};

// The same for a QReadWriteLock: many readers or one writer, each lock and
// unlock announced to the thread sanitizer as such.
class TsanVisibleReadWriteLock {
  public:
    TsanVisibleReadWriteLock() {
#ifdef TARVO_ANNOTATE_MUTEX
        __tsan_mutex_create(this, 0);
#endif
    }
    ~TsanVisibleReadWriteLock() {
#ifdef TARVO_ANNOTATE_MUTEX
        __tsan_mutex_destroy(this, 0);
#endif
    }
    TsanVisibleReadWriteLock(const TsanVisibleReadWriteLock&) = delete;
    TsanVisibleReadWriteLock& operator=(const TsanVisibleReadWriteLock&) = delete;

    void lockForRead() {
#ifdef TARVO_ANNOTATE_MUTEX
        __tsan_mutex_pre_lock(this, __tsan_mutex_read_lock);
#endif
        m_lock.lockForRead();
#ifdef TARVO_ANNOTATE_MUTEX
        __tsan_mutex_post_lock(this, __tsan_mutex_read_lock, 0);
#endif
    }

    void unlockAfterRead() {
#ifdef TARVO_ANNOTATE_MUTEX
        __tsan_mutex_pre_unlock(this, __tsan_mutex_read_lock);
#endif
        m_lock.unlock();
#ifdef TARVO_ANNOTATE_MUTEX
        __tsan_mutex_post_unlock(this, __tsan_mutex_read_lock);
#endif
    }

    void lockForWrite() {
#ifdef TARVO_ANNOTATE_MUTEX
        __tsan_mutex_pre_lock(this, 0);
#endif
        m_lock.lockForWrite();
#ifdef TARVO_ANNOTATE_MUTEX
        __tsan_mutex_post_lock(this, 0, 0);
#endif
    }

    void unlockAfterWrite() {
#ifdef TARVO_ANNOTATE_MUTEX
        __tsan_mutex_pre_unlock(this, 0);
#endif
        m_lock.unlock();
#ifdef TARVO_ANNOTATE_MUTEX
        __tsan_mutex_post_unlock(this, 0);
#endif
    }

  private:
    QReadWriteLock m_lock;
};

// Scoped locks of a TsanVisibleReadWriteLock.
class TsanVisibleReadLocker {
  public:
    explicit TsanVisibleReadLocker(TsanVisibleReadWriteLock* pLock)
            : m_pLock(pLock) {
        m_pLock->lockForRead();
    }
    ~TsanVisibleReadLocker() {
        m_pLock->unlockAfterRead();
    }
    TsanVisibleReadLocker(const TsanVisibleReadLocker&) = delete;
    TsanVisibleReadLocker& operator=(const TsanVisibleReadLocker&) = delete;

  private:
    TsanVisibleReadWriteLock* m_pLock;
};

class TsanVisibleWriteLocker {
  public:
    explicit TsanVisibleWriteLocker(TsanVisibleReadWriteLock* pLock)
            : m_pLock(pLock) {
        m_pLock->lockForWrite();
    }
    ~TsanVisibleWriteLocker() {
        m_pLock->unlockAfterWrite();
    }
    TsanVisibleWriteLocker(const TsanVisibleWriteLocker&) = delete;
    TsanVisibleWriteLocker& operator=(const TsanVisibleWriteLocker&) = delete;

  private:
    TsanVisibleReadWriteLock* m_pLock;
};
