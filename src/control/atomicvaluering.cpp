/*
 * Starts the lock-free double at 0.0, which getValue returns until a setValue.
 */
#include "control/atomicvaluering.h"

AtomicValueRing::AtomicValueRing()
        : m_value(0.0) {
}
