#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>

// One double that any number of threads read and write without locks.
// Writers claim a free slot of an eight-slot ring, store into it and then
// publish its index; readers copy the published slot and step back to an
// older one when a writer holds it. A slot's counter is kFree when idle,
// kFree - n while n readers copy it, and 0 or below while a writer has it.
class AtomicValueRing final {
  public:
    AtomicValueRing();

    AtomicValueRing(const AtomicValueRing&) = delete;
    AtomicValueRing& operator=(const AtomicValueRing&) = delete;

    // Any thread; never blocks, never allocates.
    double getValue() const;
    // Any thread; never blocks, never allocates. Of two concurrent writers
    // the one that publishes last wins.
    void setValue(double value);

  private:
    static constexpr int32_t kFree = std::numeric_limits<int32_t>::max();
    static constexpr uint32_t kSlotCount = 8;

    struct Slot {
        double value = 0.0; // written by the writer that holds the slot
        mutable std::atomic<int32_t> readers{kFree};
    };

    std::array<Slot, kSlotCount> m_slots;
    std::atomic<uint32_t> m_readIndex{0};  // slot last published
    std::atomic<uint32_t> m_writeIndex{1}; // counter from which writers take slots
};
