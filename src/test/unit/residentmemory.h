#pragma once

#include <QFile>
#include <malloc.h>
#include <unistd.h>

// The resident memory of this process, from the kernel's count; 0 when
// unknown. Tests compare it before and after hostile input.
inline qint64 residentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    return statm.readAll().split(' ').value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

// Gives the memory that earlier tests freed back to the system, so that
// what a test then allocates shows as growth and not as reuse.
inline void releaseFreedMemory() {
    malloc_trim(0);
}
