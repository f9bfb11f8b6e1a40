#include "test/unit/allocationcounter.h"

#include <link.h>
#include <malloc.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SANITIZE_THREAD__)
#define TARVO_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TARVO_THREAD_SANITIZER 1
#endif
#endif

#if defined(__SANITIZE_ADDRESS__)
#define TARVO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVO_ADDRESS_SANITIZER 1
#endif
#endif


#ifdef TARVO_THREAD_SANITIZER
// The sanitizer's runtime has them (its dynamic annotations).
extern "C" void AnnotateIgnoreWritesBegin(const char* pFile, int line);
extern "C" void AnnotateIgnoreWritesEnd(const char* pFile, int line);
#endif

#ifdef TARVO_ADDRESS_SANITIZER
// The sanitizer's runtime has it; GCC ships no header for it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(
        void (*pMallocHook)(const volatile void*, std::size_t),
        void (*pFreeHook)(const volatile void*));
#endif

// Constant-initialised: the allocation functions may run before any
// dynamic initialiser, and reading these never allocates.
thread_local bool t_countAllocations = false;
thread_local long t_allocations = 0;

namespace {

inline void countAllocation() {
    if (t_countAllocations) {
        ++t_allocations;
    }
}

} // namespace

#if defined(TARVO_ADDRESS_SANITIZER)

namespace {

void onSanitizerMalloc(const volatile void*, std::size_t) {
    countAllocation();
}

void onSanitizerFree(const volatile void*) {
}

// Before main, so that the tests' first region is counted.
[[maybe_unused]] const int kHooksInstalled =
        __sanitizer_install_malloc_and_free_hooks(onSanitizerMalloc, onSanitizerFree);

} // namespace

#elif defined(TARVO_THREAD_SANITIZER)

// Neither a hook nor allocation functions of the program's own: with
// either, the sanitizer reported the events Qt queues between threads,
// whose locks it cannot see, as races. Only operator new counts, below.

#else // the program's own allocation functions

// glibc's allocator under its own names: forwarding to them needs no
// lookup, so the replacements work from the first call the loader makes.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void __libc_free(void* p);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
}

namespace {

bool isPowerOfTwo(std::size_t n) {
    return n != 0 && (n & (n - 1)) == 0;
}

} // namespace

extern "C" {

void* malloc(std::size_t size) noexcept {
    countAllocation();
    return __libc_malloc(size);
}

void free(void* p) noexcept {
    __libc_free(p);
}

void* calloc(std::size_t count, std::size_t size) noexcept {
    countAllocation();
    return __libc_calloc(count, size);
}

// Shrinking or growing, realloc may move the block: every call that
// leaves a block behind counts; realloc(p, 0) only frees.
void* realloc(void* p, std::size_t size) noexcept {
    if (!(p && size == 0)) {
        countAllocation();
    }
    return __libc_realloc(p, size);
}

void* reallocarray(void* p, std::size_t count, std::size_t size) noexcept {
    std::size_t bytes;
    if (__builtin_mul_overflow(count, size, &bytes)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(p, bytes);
}

int posix_memalign(void** pp, std::size_t alignment, std::size_t size) noexcept {
    if (!isPowerOfTwo(alignment) || alignment % sizeof(void*) != 0) {
        return EINVAL;
    }
    countAllocation();
    void* p = __libc_memalign(alignment, size);
    if (!p) {
        return ENOMEM;
    }
    *pp = p;
    return 0;
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    if (!isPowerOfTwo(alignment)) {
        errno = EINVAL;
        return nullptr;
    }
    countAllocation();
    return __libc_memalign(alignment, size);
}

void* memalign(std::size_t alignment, std::size_t size) noexcept {
    countAllocation();
    return __libc_memalign(alignment, size);
}

void* valloc(std::size_t size) noexcept {
    countAllocation();
    return __libc_valloc(size);
}

void* pvalloc(std::size_t size) noexcept {
    countAllocation();
    return __libc_pvalloc(size);
}

} // extern "C"

#endif

// operator new goes through malloc and aligned_alloc, which count it once;
// under ThreadSanitizer it counts here.
namespace {

#ifdef TARVO_THREAD_SANITIZER
// Qt's queued calls allocate and free their events and argument copies
// through these operators: malloc and free are then called from here, not
// from libQt5Core, and the suppression list's rule for calls made from Qt
// (whose event-queue mutex the sanitizer cannot see) would not apply. The
// same rule is applied here: what Qt allocates or frees is not recorded as
// a write.
struct CodeRange {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
};

int findQtCore(dl_phdr_info* pInfo, std::size_t, void* pData) {
    if (!pInfo->dlpi_name || !std::strstr(pInfo->dlpi_name, "libQt5Core.so")) {
        return 0;
    }
    auto* pRange = static_cast<CodeRange*>(pData);
    for (int i = 0; i < pInfo->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = pInfo->dlpi_phdr[i];
        if (header.p_type == PT_LOAD && (header.p_flags & PF_X)) {
            pRange->begin = pInfo->dlpi_addr + header.p_vaddr;
            pRange->end = pRange->begin + header.p_memsz;
            return 1;
        }
    }
    return 0;
}

bool calledFromQt(const void* pCaller) {
    // Qt is loaded before any initialiser runs.
    static const CodeRange s_qtCore = [] {
        CodeRange range;
        dl_iterate_phdr(&findQtCore, &range);
        return range;
    }();
    const auto pc = reinterpret_cast<std::uintptr_t>(pCaller);
    return pc >= s_qtCore.begin && pc < s_qtCore.end;
}

class IgnoreQtWrites {
  public:
    explicit IgnoreQtWrites(const void* pCaller)
            : m_ignore(calledFromQt(pCaller)) {
        if (m_ignore) {
            AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
        }
    }
    ~IgnoreQtWrites() {
        if (m_ignore) {
            AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
        }
    }
    IgnoreQtWrites(const IgnoreQtWrites&) = delete;
    IgnoreQtWrites& operator=(const IgnoreQtWrites&) = delete;

  private:
    const bool m_ignore;
};
#else
class IgnoreQtWrites {
  public:
    explicit IgnoreQtWrites(const void*) {
    }
};
#endif

void* allocate(std::size_t size, const void* pCaller) {
#ifdef TARVO_THREAD_SANITIZER
    countAllocation();
#endif
    void* p;
    {
        const IgnoreQtWrites ignore(pCaller);
        p = std::malloc(size == 0 ? 1 : size);
    }
    if (p) {
        return p;
    }
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment, const void* pCaller) {
#ifdef TARVO_THREAD_SANITIZER
    countAllocation();
#endif
    const std::size_t align = static_cast<std::size_t>(alignment);
    const std::size_t rounded = (std::max<std::size_t>(size, 1) + align - 1) / align * align;
    void* p;
    {
        const IgnoreQtWrites ignore(pCaller);
        p = std::aligned_alloc(align, rounded);
    }
    if (p) {
        return p;
    }
    throw std::bad_alloc();
}

#ifndef TARVO_THREAD_SANITIZER
// Only with our own operator delete (see below).
void release(void* p, const void* pCaller) {
    const IgnoreQtWrites ignore(pCaller);
    std::free(p);
}
#endif

} // namespace

#define TARVO_CALLER __builtin_return_address(0)

void* operator new(std::size_t size) {
    return allocate(size, TARVO_CALLER);
}
void* operator new[](std::size_t size) {
    return allocate(size, TARVO_CALLER);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size, TARVO_CALLER);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size, TARVO_CALLER);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocateAligned(size, alignment, TARVO_CALLER);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocateAligned(size, alignment, TARVO_CALLER);
}
// Under ThreadSanitizer the runtime's own operator delete stays in place: it
// takes the address of its caller, so that the frees Qt does for its
// cross-thread hand-offs (ordered by Qt's locks, which the sanitizer cannot
// see) fall under the Qt suppressions, while every delete in our code is
// still checked. A delete of ours would make all of them look like ours.
// The runtime frees blocks of either allocation function.
#ifndef TARVO_THREAD_SANITIZER
void operator delete(void* p) noexcept {
    release(p, TARVO_CALLER);
}
void operator delete[](void* p) noexcept {
    release(p, TARVO_CALLER);
}
void operator delete(void* p, std::size_t) noexcept {
    release(p, TARVO_CALLER);
}
void operator delete[](void* p, std::size_t) noexcept {
    release(p, TARVO_CALLER);
}
void operator delete(void* p, std::align_val_t) noexcept {
    release(p, TARVO_CALLER);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    release(p, TARVO_CALLER);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    release(p, TARVO_CALLER);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    release(p, TARVO_CALLER);
}
#endif
