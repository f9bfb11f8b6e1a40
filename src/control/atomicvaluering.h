#pragma once

#include <atomic>

// One double that any number of threads read and write without locks. A
// double fits a machine word here, so a plain atomic holds it; AtomicRing
// is for wider values.
class AtomicValueRing final {
  public:
    AtomicValueRing();

    AtomicValueRing(const AtomicValueRing&) = delete;
    AtomicValueRing& operator=(const AtomicValueRing&) = delete;

    // Any thread; never blocks, never allocates.
    double getValue() const {
        return m_value.load(std::memory_order_acquire);
    }
    // Any thread; never blocks, never allocates. Of two concurrent writers
    // the one that stores last wins.
    void setValue(double value) {
        m_value.store(value, std::memory_order_release);
    }

  private:
    static_assert(std::atomic<double>::is_always_lock_free,
            "a double must be read and written without a lock");
    std::atomic<double> m_value;
};
