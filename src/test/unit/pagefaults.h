#pragma once

#include <sys/resource.h>

#include <fstream>
#include <string>

// The page faults the calling thread has taken so far, minor and major.
inline long pageFaultsOfThisThread() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// Under ThreadSanitizer every access also writes the sanitizer's shadow
// memory, four times the size of what is accessed and mapped on first
// use: the count then holds the sanitizer's faults, not the program's.
#if defined(__SANITIZE_THREAD__)
constexpr bool kPageFaultsAreTheProgramsOwn = false;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kPageFaultsAreTheProgramsOwn = false;
#else
constexpr bool kPageFaultsAreTheProgramsOwn = true;
#endif
#else
constexpr bool kPageFaultsAreTheProgramsOwn = true;
#endif

// The pages the kernel has moved so far, machine-wide (its compaction
// runs in bursts on a busy machine); 0 when it does not say. A moved page
// faults again on its next access, however long ago it was touched.
inline long pagesMigratedSoFar() {
    std::ifstream vmstat("/proc/vmstat");
    std::string name;
    long value = 0;
    while (vmstat >> name >> value) {
        if (name == "pgmigrate_success") {
            return value;
        }
    }
    return 0;
}
