/*
 * Keeps a net byte count per thread of what the Qt Script library allocates, by pointing that
 * library's imported allocation functions at counting wrappers. Before main, route() finds the
 * loaded library, walks its dynamic section and overwrites the matching slots of its import table.
 * From then on a wrapper passes the call on to the real function and adjusts t_bytes, which
 * threadBytes() reads without a lock because each thread has its own. If the library or its tables
 * are not found, nothing is written and the count stays zero.
 */
#include "script/scriptmemory.h"

#include <elf.h>
#include <link.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>

namespace {

// Initial-exec: reading it from within an allocation allocates nothing.
__attribute__((tls_model("initial-exec"))) thread_local qint64 t_bytes = 0;

// Written only under the call_once in route(); isCounting() calls route() first, so it reads the
// flag without a lock.
bool s_counting = false;

// Takes the size the allocator really reserved, not the size asked for: a free is given only the
// pointer and must subtract the same figure that the allocation added. Null counts zero, so failed
// allocations and free(nullptr) change nothing.
qint64 usableBytes(void* p) {
    return p ? static_cast<qint64>(malloc_usable_size(p)) : 0;
}

// Rounds up to whole pages, as the kernel maps them: with pages of 4096 bytes, 5000 gives (5000 +
// 4095) / 4096 = 2 pages, so 8192, while 4096 stays 4096.
qint64 mappedBytes(std::size_t length) {
    static const std::size_t pageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return static_cast<qint64>((length + pageSize - 1) / pageSize * pageSize);
}

void* countedMalloc(std::size_t size) {
    void* p = malloc(size);
    t_bytes += usableBytes(p);
    return p;
}

void* countedCalloc(std::size_t count, std::size_t size) {
    void* p = calloc(count, size);
    t_bytes += usableBytes(p);
    return p;
}

void* countedRealloc(void* p, std::size_t size) {
    // Read first, as realloc may free the old block.
    const qint64 before = usableBytes(p);
    void* pNew = realloc(p, size);
    // Null for a nonzero size is a failure: the old block lives on and the count stays as it was.
    if (pNew) {
        t_bytes += usableBytes(pNew) - before;
    } else if (p && size == 0) {
        t_bytes -= before; // freed
    }
    return pNew;
}

void countedFree(void* p) {
    t_bytes -= usableBytes(p);
    free(p);
}

void* countedNew(std::size_t size) {
    // A failure throws past the count, so the library meets the same exception as without the
    // wrapper.
    void* p = ::operator new(size);
    t_bytes += usableBytes(p);
    return p;
}

void* countedNewArray(std::size_t size) {
    void* p = ::operator new[](size);
    t_bytes += usableBytes(p);
    return p;
}

void countedDelete(void* p) noexcept {
    t_bytes -= usableBytes(p);
    ::operator delete(p);
}

void countedDeleteArray(void* p) noexcept {
    t_bytes -= usableBytes(p);
    ::operator delete[](p);
}

void countedDeleteSized(void* p, std::size_t size) noexcept {
    // The size passed in is the one requested, which may be less than what was added, so it is not
    // used for the count.
    t_bytes -= usableBytes(p);
#ifdef __cpp_sized_deallocation
    ::operator delete(p, size);
#else
    // Clang declares the sized forms only with -fsized-deallocation.
    static_cast<void>(size);
    ::operator delete(p);
#endif
}

void countedDeleteArraySized(void* p, std::size_t size) noexcept {
    t_bytes -= usableBytes(p);
#ifdef __cpp_sized_deallocation
    ::operator delete[](p, size);
#else
    static_cast<void>(size);
    ::operator delete[](p);
#endif
}

void* countedMmap(void* pAddress, std::size_t length, int protection, int flags, int fd, off_t offset) {
    void* p = mmap(pAddress, length, protection, flags, fd, offset);
    if (p != MAP_FAILED) {
        t_bytes += mappedBytes(length);
    }
    return p;
}

int countedMunmap(void* pAddress, std::size_t length) {
    const int result = munmap(pAddress, length);
    // Unmapping part of a mapping subtracts just those pages, so piecemeal calls still add up.
    if (result == 0) {
        t_bytes -= mappedBytes(length);
    }
    return result;
}

struct Route {
    const char* name;
    void* pCounted;
};

// The mangled names are operator new, new[], delete and delete[], the last two also in their sized
// forms. An allocating function added here needs its releasing counterpart too, or the count
// drifts.
const Route kRoutes[] = {
        {"malloc", reinterpret_cast<void*>(&countedMalloc)},
        {"calloc", reinterpret_cast<void*>(&countedCalloc)},
        {"realloc", reinterpret_cast<void*>(&countedRealloc)},
        {"free", reinterpret_cast<void*>(&countedFree)},
        {"_Znwm", reinterpret_cast<void*>(&countedNew)},
        {"_Znam", reinterpret_cast<void*>(&countedNewArray)},
        {"_ZdlPv", reinterpret_cast<void*>(&countedDelete)},
        {"_ZdaPv", reinterpret_cast<void*>(&countedDeleteArray)},
        {"_ZdlPvm", reinterpret_cast<void*>(&countedDeleteSized)},
        {"_ZdaPvm", reinterpret_cast<void*>(&countedDeleteArraySized)},
        {"mmap", reinterpret_cast<void*>(&countedMmap)},
        {"munmap", reinterpret_cast<void*>(&countedMunmap)},
};

const Route* routeOf(const char* pName) {
    for (const Route& route : kRoutes) {
        if (std::strcmp(route.name, pName) == 0) {
            return &route;
        }
    }
    return nullptr;
}

// Both relro bounds at zero make an empty range, so no slot counts as read-only.
struct Library {
    ElfW(Addr) base = 0;
    const ElfW(Dyn)* pDynamic = nullptr;
    ElfW(Addr) relroBegin = 0;
    ElfW(Addr) relroEnd = 0;
};

// Returning zero lets dl_iterate_phdr go on to the next library; 1 ends the walk and becomes its
// result, which routeScriptLibrary tests.
int findScriptLibrary(dl_phdr_info* pInfo, std::size_t, void* pData) {
    if (!pInfo->dlpi_name || !std::strstr(pInfo->dlpi_name, "libQt5Script.so")) {
        return 0;
    }
    auto* pLibrary = static_cast<Library*>(pData);
    pLibrary->base = pInfo->dlpi_addr;
    for (int i = 0; i < pInfo->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = pInfo->dlpi_phdr[i];
        if (header.p_type == PT_DYNAMIC) {
            pLibrary->pDynamic = reinterpret_cast<const ElfW(Dyn)*>(pInfo->dlpi_addr + header.p_vaddr);
        } else if (header.p_type == PT_GNU_RELRO) {
            pLibrary->relroBegin = pInfo->dlpi_addr + header.p_vaddr;
            pLibrary->relroEnd = pLibrary->relroBegin + header.p_memsz;
        }
    }
    return 1;
}

// The loader stores most addresses of the dynamic section relocated.
ElfW(Addr) addressOf(const Library& library, ElfW(Addr) pointer) {
    // A value below the base is taken as an offset: with base 0x7f0000000000, 0x3a8 becomes
    // 0x7f00000003a8.
    return pointer < library.base ? pointer + library.base : pointer;
}

void writeSlot(const Library& library, ElfW(Addr) slot, void* pTarget) {
    // The loader write-protects this range once it has relocated it, so a plain store there would
    // crash.
    const bool readOnly = slot >= library.relroBegin && slot < library.relroEnd;
    static const ElfW(Addr) pageSize = static_cast<ElfW(Addr)>(sysconf(_SC_PAGESIZE));
    // mprotect wants the start of a page: with 4096-byte pages, slot 0x5018 gives 0x5000.
    void* pPage = reinterpret_cast<void*>(slot & ~(pageSize - 1));
    if (readOnly && mprotect(pPage, pageSize, PROT_READ | PROT_WRITE) != 0) {
        return;
    }
    // Atomic, so a thread calling through the slot meanwhile finds either the old address or the
    // new one.
    __atomic_store_n(reinterpret_cast<void**>(slot), pTarget, __ATOMIC_RELEASE);
    if (readOnly) {
        mprotect(pPage, pageSize, PROT_READ);
    }
}

void routeRelocations(const Library& library,
        const ElfW(Rela)* pRelocations,
        std::size_t bytes,
        const ElfW(Sym)* pSymbols,
        const char* pNames) {
    const std::size_t count = bytes / sizeof(ElfW(Rela));
    for (std::size_t i = 0; i < count; ++i) {
        const ElfW(Rela)& relocation = pRelocations[i];
        const auto type = ELF64_R_TYPE(relocation.r_info);
        // Both types fill a slot with a plain function address, which can be swapped outright.
        if (type != R_X86_64_JUMP_SLOT && type != R_X86_64_GLOB_DAT) {
            continue;
        }
        const ElfW(Sym)& symbol = pSymbols[ELF64_R_SYM(relocation.r_info)];
        // Symbols that the library defines itself are left alone.
        if (symbol.st_shndx != SHN_UNDEF) {
            continue;
        }
        if (const Route* pRoute = routeOf(pNames + symbol.st_name)) {
            writeSlot(library, library.base + relocation.r_offset, pRoute->pCounted);
            s_counting = true;
        }
    }
}

void routeScriptLibrary() {
    Library library;
    if (!dl_iterate_phdr(findScriptLibrary, &library) || !library.pDynamic) {
        return;
    }
    const ElfW(Sym)* pSymbols = nullptr;
    const char* pNames = nullptr;
    const ElfW(Rela)* pPlt = nullptr;
    std::size_t pltBytes = 0;
    const ElfW(Rela)* pRela = nullptr;
    std::size_t relaBytes = 0;
    // The entries may come in any order, so addresses and sizes are gathered before either table
    // is used.
    for (const ElfW(Dyn)* pEntry = library.pDynamic; pEntry->d_tag != DT_NULL; ++pEntry) {
        switch (pEntry->d_tag) {
        case DT_SYMTAB:
            pSymbols = reinterpret_cast<const ElfW(Sym)*>(addressOf(library, pEntry->d_un.d_ptr));
            break;
        case DT_STRTAB:
            pNames = reinterpret_cast<const char*>(addressOf(library, pEntry->d_un.d_ptr));
            break;
        case DT_JMPREL:
            pPlt = reinterpret_cast<const ElfW(Rela)*>(addressOf(library, pEntry->d_un.d_ptr));
            break;
        case DT_PLTRELSZ:
            pltBytes = pEntry->d_un.d_val;
            break;
        case DT_RELA:
            pRela = reinterpret_cast<const ElfW(Rela)*>(addressOf(library, pEntry->d_un.d_ptr));
            break;
        case DT_RELASZ:
            relaBytes = pEntry->d_un.d_val;
            break;
        default:
            break;
        }
    }
    if (!pSymbols || !pNames) {
        return;
    }
    if (pPlt) {
        routeRelocations(library, pPlt, pltBytes, pSymbols, pNames);
    }
    if (pRela) {
        routeRelocations(library, pRela, relaBytes, pSymbols, pNames);
    }
}

std::once_flag s_routed;

void route() {
    std::call_once(s_routed, routeScriptLibrary);
}

// Before main: what the library allocates from the first engine on counts.
[[maybe_unused]] const bool kRoutedAtStart = (route(), true);

} // namespace

namespace scriptmemory {

// Only the difference between two readings on the same thread tells anything, which is how
// ScriptWatchdog::settleMemory uses it.
qint64 threadBytes() {
    return t_bytes;
}

// Routes first, since another file's static initialiser could ask before kRoutedAtStart is set.
bool isCounting() {
    route();
    return s_counting;
}

} // namespace scriptmemory
