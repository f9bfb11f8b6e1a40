#pragma once

// Blocking mutex locks (QMutex::lock, also reached through QMutexLocker and
// QRecursiveMutex) made by a thread while its flag is set are counted: the
// program defines QMutex::lock itself and forwards to Qt's, so the code
// linked into it is seen; tryLock is not counted.
extern thread_local bool t_countLocks;
extern thread_local long t_locks;
