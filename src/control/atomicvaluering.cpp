#include "control/atomicvaluering.h"

AtomicValueRing::AtomicValueRing() = default;

double AtomicValueRing::getValue() const {
    uint32_t slot = m_readIndex.load(std::memory_order_acquire) % kSlotCount;
    for (;;) {
        const Slot& candidate = m_slots[slot];
        // A positive count before our decrement means no writer holds the
        // slot, and none can claim it until we give our count back.
        const int32_t before = candidate.readers.fetch_sub(1, std::memory_order_acq_rel);
        if (before > 0) {
            const double value = candidate.value;
            candidate.readers.fetch_add(1, std::memory_order_acq_rel);
            return value;
        }
        candidate.readers.fetch_add(1, std::memory_order_acq_rel);
        slot = (slot + kSlotCount - 1) % kSlotCount;
    }
}

void AtomicValueRing::setValue(double value) {
    for (;;) {
        const uint32_t slot =
                m_writeIndex.fetch_add(1, std::memory_order_acq_rel) % kSlotCount;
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
