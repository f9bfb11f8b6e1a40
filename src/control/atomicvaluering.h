#pragma once

#include "control/atomicring.h"

// One double that any number of threads read and write without locks (see
// AtomicRing).
class AtomicValueRing final {
  public:
    AtomicValueRing();

    AtomicValueRing(const AtomicValueRing&) = delete;
    AtomicValueRing& operator=(const AtomicValueRing&) = delete;

    // Any thread; never blocks, never allocates.
    double getValue() const {
        return m_ring.getValue();
    }
    // Any thread; never blocks, never allocates. Of two concurrent writers
    // the one that publishes last wins.
    void setValue(double value) {
        m_ring.setValue(value);
    }

  private:
    AtomicRing<double> m_ring;
};
