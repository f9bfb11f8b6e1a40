#include "control/atomicvaluering.h"

AtomicValueRing::AtomicValueRing()
        : m_ring(0.0) {
}
