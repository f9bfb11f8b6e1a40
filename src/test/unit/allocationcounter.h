#pragma once

// Heap allocations made by a thread while its flag is set are counted:
// operator new, malloc, calloc, realloc, reallocarray and the aligned
// allocations (posix_memalign, aligned_alloc, memalign, valloc, pvalloc),
// whether our code, Qt, the C++ library or C code calls them. Frees are not
// counted. The other threads, and this one while its flag is clear, see no
// difference.
//
// In a plain build the program defines the allocation functions and
// forwards to the C library's allocator. Under AddressSanitizer or
// ThreadSanitizer the sanitizer owns malloc; there the count comes from
// the sanitizer's allocation hook, which sees the same calls.
extern thread_local bool t_countAllocations;
extern thread_local long t_allocations;
