#include "test/unit/lockcounter.h"

#include <dlfcn.h>

#include <QMutex>
#include <cstdio>
#include <cstdlib>

thread_local bool t_countLocks = false;
thread_local long t_locks = 0;

namespace {

using LockFunction = void (*)(QMutex*);

LockFunction realLock() {
    static const LockFunction pLock =
            reinterpret_cast<LockFunction>(dlsym(RTLD_NEXT, "_ZN6QMutex4lockEv"));
    if (!pLock) {
        std::fputs("QMutex::lock not found in the Qt library\n", stderr);
        std::abort();
    }
    return pLock;
}

} // namespace

void QMutex::lock() QT_MUTEX_LOCK_NOEXCEPT {
    if (t_countLocks) {
        ++t_locks;
    }
    realLock()(this);
}
