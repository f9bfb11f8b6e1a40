#pragma once

// Heap allocations made by a thread while its flag is set are counted:
// operator new, malloc, calloc, realloc, reallocarray and the aligned
// allocations (posix_memalign, aligned_alloc, memalign, valloc, pvalloc),
// whether our code, Qt, the C++ library or C code calls them. Frees are not
// counted. The other threads, and this one while its flag is clear, see no
// difference.
//
// In a plain build the program defines the allocation functions and
// forwards to the C library's allocator. Under AddressSanitizer, which
// owns malloc, the count comes from its allocation hook, which sees the
// same calls. Under ThreadSanitizer only operator new is counted.
extern thread_local bool t_countAllocations;
extern thread_local long t_allocations;

#if defined(__SANITIZE_THREAD__)
#define TARVO_ALLOCATIONCOUNTER_NO_MALLOC 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TARVO_ALLOCATIONCOUNTER_NO_MALLOC 1
#endif
#endif

#ifdef TARVO_ALLOCATIONCOUNTER_NO_MALLOC
constexpr bool kCountsMalloc = false;
#else
constexpr bool kCountsMalloc = true;
#endif

// Counts this thread's allocations while f runs.
template<typename F>
long allocationsOf(F&& f) {
    t_allocations = 0;
    t_countAllocations = true;
    f();
    t_countAllocations = false;
    return t_allocations;
}
