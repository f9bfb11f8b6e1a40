#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <type_traits>

// One value of a trivially copyable type that any number of threads read
// and write without locks. Writers claim a free slot of an eight-slot ring,
// store into it and then publish its index; readers copy the published
// slot and step back to an older one when a writer holds it, so a reader
// gets a whole value, never a mix of two. A slot's counter is kFree when
// idle, kFree - n while n readers copy it, and 0 or below while a writer
// has it.
template<typename T>
class AtomicRing final {
    static_assert(std::is_trivially_copyable<T>::value, "values are copied byte-wise");

  public:
    AtomicRing() = default;
    explicit AtomicRing(const T& initial) {
        for (Slot& slot : m_slots) {
            slot.value = initial;
        }
    }

    AtomicRing(const AtomicRing&) = delete;
    AtomicRing& operator=(const AtomicRing&) = delete;

    // Any thread; never blocks, never allocates.
    T getValue() const {
        uint32_t slot = m_readIndex.load(std::memory_order_acquire) % kSlotCount;
        for (;;) {
            const Slot& candidate = m_slots[slot];
            // A positive count before our decrement means no writer holds
            // the slot, and none can claim it until we give our count back.
            const int32_t before = candidate.readers.fetch_sub(1, std::memory_order_acq_rel);
            if (before > 0) {
                const T value = candidate.value;
                candidate.readers.fetch_add(1, std::memory_order_acq_rel);
                return value;
            }
            candidate.readers.fetch_add(1, std::memory_order_acq_rel);
            slot = (slot + kSlotCount - 1) % kSlotCount;
        }
    }

    // Any thread; never blocks, never allocates. Of two concurrent writers
    // the one that publishes last wins.
    void setValue(const T& value) {
        for (;;) {
            const uint32_t slot = m_writeIndex.fetch_add(1, std::memory_order_acq_rel) % kSlotCount;
            Slot& candidate = m_slots[slot];
            int32_t expected = kFree;
            if (!candidate.readers.compare_exchange_strong(
                        expected, 0, std::memory_order_acq_rel)) {
                continue; // busy: readers inside or another writer; try the next one
            }
            candidate.value = value;
            candidate.readers.fetch_add(kFree, std::memory_order_acq_rel);
            m_readIndex.store(slot, std::memory_order_release);
            return;
        }
    }

  private:
    static constexpr int32_t kFree = std::numeric_limits<int32_t>::max();
    static constexpr uint32_t kSlotCount = 8;

    struct Slot {
        T value{}; // written by the writer that holds the slot
        mutable std::atomic<int32_t> readers{kFree};
    };

    std::array<Slot, kSlotCount> m_slots;
    std::atomic<uint32_t> m_readIndex{0};  // slot last published
    std::atomic<uint32_t> m_writeIndex{1}; // counter from which writers take slots
};
