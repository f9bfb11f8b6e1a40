#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <type_traits>

#include "util/types.h"

// A lock-free queue between exactly one writing and one reading thread,
// on a ring of fixed power-of-two capacity. Neither side blocks or
// allocates after construction, so the real-time engine may use either
// end. Indices run modulo twice the capacity, which tells a full ring from
// an empty one. Elements are copied byte-wise, hence trivially copyable.
//
// A request above 2^30 elements gets no storage: such a FIFO reports 0
// readable and 0 writable elements and its operations touch no memory.
//
// The storage is zeroed, and its pages are touched when the FIFO is made,
// so that neither side faults them in later (the engine writes to rings
// in its callback). Pages::Lazy leaves them to the first write instead,
// for a ring that may be far larger than what it will hold: its storage is
// a mapping of its own, never memory the allocator had already touched.
template<class DataType>
class FIFO {
    static_assert(std::is_trivially_copyable<DataType>::value,
            "FIFO copies its elements byte-wise");

  public:
    static constexpr SINT kMaxCapacity = SINT(1) << 30;

    enum class Pages {
        Touched,
        Lazy,
    };

    explicit FIFO(SINT requestedSize, Pages pages = Pages::Touched)
            : m_pData(nullptr),
              m_capacity(0),
              m_smallMask(0),
              m_bigMask(0),
              m_writeIndex(0),
              m_readIndex(0) {
        const SINT capacity = roundUpCapacity(requestedSize);
        if (capacity > 0 && pages == Pages::Lazy &&
                std::is_trivially_default_constructible<DataType>::value) {
            m_pData = mapZeroed(capacity);
            m_mapped = m_pData != nullptr;
        } else if (capacity > 0) {
            m_pData = allocateZeroed(capacity);
        }
        if (m_pData && pages == Pages::Touched) {
            touchPages(m_pData, capacity);
        }
        if (m_pData) {
            m_capacity = capacity;
            m_smallMask = capacity - 1;
            // Twice the largest capacity is 2^31: computed in 64 bits.
            m_bigMask = static_cast<SINT>(2 * static_cast<int64_t>(capacity) - 1);
        }
    }
    FIFO(const FIFO&) = delete;
    FIFO& operator=(const FIFO&) = delete;

    virtual ~FIFO() {
        if (m_mapped) {
            munmap(m_pData, sizeof(DataType) * static_cast<std::size_t>(m_capacity));
            return;
        }
        if constexpr (std::is_trivially_default_constructible<DataType>::value) {
            std::free(m_pData);
        } else {
            delete[] m_pData;
        }
    }

    // The capacity for a requested size: the smallest power of two that is
    // not below it (1 for 0 or 1), or 0 when that exceeds kMaxCapacity.
    static constexpr SINT roundUpCapacity(SINT requestedSize) {
        int64_t capacity = 1;
        while (capacity < requestedSize) {
            capacity *= 2;
        }
        return capacity > kMaxCapacity ? 0 : static_cast<SINT>(capacity);
    }

    // Either side.
    SINT readAvailable() const {
        return (m_writeIndex.load(std::memory_order_acquire) -
                       m_readIndex.load(std::memory_order_acquire)) &
                m_bigMask;
    }
    SINT writeAvailable() const {
        return m_capacity - readAvailable();
    }

    // Reader: copies out at most count elements (in up to two pieces
    // around the end of the ring) and returns how many.
    SINT read(DataType* pData, SINT count) {
        DataType* pRegion1;
        SINT size1;
        DataType* pRegion2;
        SINT size2;
        const SINT n = acquireReadRegions(count, &pRegion1, &size1, &pRegion2, &size2);
        if (n <= 0) {
            return 0;
        }
        std::memcpy(static_cast<void*>(pData), pRegion1, sizeof(DataType) * size1);
        if (size2 > 0) {
            std::memcpy(static_cast<void*>(pData + size1), pRegion2, sizeof(DataType) * size2);
        }
        releaseReadRegions(n);
        return n;
    }

    // Writer: copies in at most count elements and publishes them; returns
    // how many were written.
    SINT write(const DataType* pData, SINT count) {
        DataType* pRegion1;
        SINT size1;
        DataType* pRegion2;
        SINT size2;
        const SINT n = acquireWriteRegions(count, &pRegion1, &size1, &pRegion2, &size2);
        if (n <= 0) {
            return 0;
        }
        std::memcpy(static_cast<void*>(pRegion1), pData, sizeof(DataType) * size1);
        if (size2 > 0) {
            std::memcpy(static_cast<void*>(pRegion2), pData + size1, sizeof(DataType) * size2);
        }
        releaseWriteRegions(n);
        return n;
    }

    // Writer: the regions into which at most count elements can be written
    // directly; the second is the wrap-around part (null and 0 when there
    // is none). Returns the sum of both sizes. releaseWriteRegions then
    // publishes the elements actually written.
    SINT acquireWriteRegions(SINT count,
            DataType** ppRegion1,
            SINT* pSize1,
            DataType** ppRegion2,
            SINT* pSize2) {
        const SINT writeIndex = m_writeIndex.load(std::memory_order_relaxed);
        const SINT readIndex = m_readIndex.load(std::memory_order_acquire);
        const SINT available = m_capacity - ((writeIndex - readIndex) & m_bigMask);
        return regions(writeIndex, count, available, ppRegion1, pSize1, ppRegion2, pSize2);
    }
    void releaseWriteRegions(SINT count) {
        if (count <= 0 || !m_pData) {
            return;
        }
        const SINT writeIndex = m_writeIndex.load(std::memory_order_relaxed);
        m_writeIndex.store(advanced(writeIndex, count), std::memory_order_release);
    }

    // Reader: the regions from which at most count elements can be read
    // (or skipped) directly. releaseReadRegions frees them for the writer.
    SINT acquireReadRegions(SINT count,
            DataType** ppRegion1,
            SINT* pSize1,
            DataType** ppRegion2,
            SINT* pSize2) {
        const SINT readIndex = m_readIndex.load(std::memory_order_relaxed);
        const SINT writeIndex = m_writeIndex.load(std::memory_order_acquire);
        const SINT available = (writeIndex - readIndex) & m_bigMask;
        return regions(readIndex, count, available, ppRegion1, pSize1, ppRegion2, pSize2);
    }
    void releaseReadRegions(SINT count) {
        if (count <= 0 || !m_pData) {
            return;
        }
        const SINT readIndex = m_readIndex.load(std::memory_order_relaxed);
        m_readIndex.store(advanced(readIndex, count), std::memory_order_release);
    }

  private:
    // Zeroed storage. Plain elements come from calloc, whose fresh pages
    // take no memory until they are written (null when there is no memory:
    // the ring then has no storage).
    static DataType* allocateZeroed(SINT capacity) {
        if constexpr (std::is_trivially_default_constructible<DataType>::value) {
            return static_cast<DataType*>(std::calloc(capacity, sizeof(DataType)));
        } else {
            auto* pData = new DataType[capacity];
            std::memset(static_cast<void*>(pData), 0, sizeof(DataType) * capacity);
            return pData;
        }
    }

    // Zeroed pages the kernel maps on their first use; null when there is
    // no memory.
    static DataType* mapZeroed(SINT capacity) {
        void* pData = mmap(nullptr,
                sizeof(DataType) * static_cast<std::size_t>(capacity),
                PROT_READ | PROT_WRITE,
                MAP_PRIVATE | MAP_ANONYMOUS,
                -1,
                0);
        return pData == MAP_FAILED ? nullptr : static_cast<DataType*>(pData);
    }

    // Writes a zero into every page of the storage (calloc's fresh pages
    // are mapped on their first write). Through a volatile pointer: a plain
    // zero written to calloc's memory may be left out by the compiler.
    static void touchPages(DataType* pData, SINT capacity) {
        constexpr std::size_t kSmallestPage = 4096;
        volatile unsigned char* pBytes = reinterpret_cast<unsigned char*>(pData);
        const std::size_t size = sizeof(DataType) * static_cast<std::size_t>(capacity);
        for (std::size_t offset = 0; offset < size; offset += kSmallestPage) {
            pBytes[offset] = 0;
        }
        pBytes[size - 1] = 0;
    }

    // An index moved on by count, modulo twice the capacity. The sum can
    // pass the 32-bit range at the largest capacity, hence 64 bits.
    SINT advanced(SINT index, SINT count) const {
        return static_cast<SINT>((static_cast<int64_t>(index) + count) & m_bigMask);
    }

    SINT regions(SINT index,
            SINT count,
            SINT available,
            DataType** ppRegion1,
            SINT* pSize1,
            DataType** ppRegion2,
            SINT* pSize2) const {
        const SINT n = (count < available) ? count : available;
        if (n <= 0 || !m_pData) {
            *ppRegion1 = nullptr;
            *pSize1 = 0;
            *ppRegion2 = nullptr;
            *pSize2 = 0;
            return 0;
        }
        const SINT offset = index & m_smallMask;
        if (offset + n > m_capacity) {
            const SINT first = m_capacity - offset;
            *ppRegion1 = m_pData + offset;
            *pSize1 = first;
            *ppRegion2 = m_pData;
            *pSize2 = n - first;
        } else {
            *ppRegion1 = m_pData + offset;
            *pSize1 = n;
            *ppRegion2 = nullptr;
            *pSize2 = 0;
        }
        return n;
    }

    DataType* m_pData; // owned; null without storage
    bool m_mapped = false; // m_pData is a mapping of its own (Pages::Lazy)
    SINT m_capacity;
    SINT m_smallMask;
    SINT m_bigMask;
    std::atomic<SINT> m_writeIndex; // written by the writer only
    std::atomic<SINT> m_readIndex;  // written by the reader only
};
