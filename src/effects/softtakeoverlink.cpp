#include "effects/softtakeoverlink.h"

#if __has_include("controllers/softtakeover.h")
#include "controllers/softtakeover.h"
#define TARVO_EFFECTS_SOFTTAKEOVER 1
#else
#define TARVO_EFFECTS_SOFTTAKEOVER 0
#endif

#if TARVO_EFFECTS_SOFTTAKEOVER

SoftTakeoverLink::SoftTakeoverLink()
        : m_pSoftTakeover(new SoftTakeover()) {
}

SoftTakeoverLink::~SoftTakeoverLink() {
    delete m_pSoftTakeover;
}

bool SoftTakeoverLink::ignore(ControlObject* pControl, double newParameter) {
    return m_pSoftTakeover->ignore(pControl, newParameter);
}

void SoftTakeoverLink::ignoreNext() {
    m_pSoftTakeover->ignoreNext();
}

void SoftTakeoverLink::setThreshold(double threshold) {
    m_pSoftTakeover->setThreshold(threshold);
}

#else

// Null is enough here, since none of the methods in this branch reads the pointer.
SoftTakeoverLink::SoftTakeoverLink()
        : m_pSoftTakeover(nullptr) {
}

SoftTakeoverLink::~SoftTakeoverLink() = default;

bool SoftTakeoverLink::ignore(ControlObject*, double) {
    return false;
}

void SoftTakeoverLink::ignoreNext() {
}

void SoftTakeoverLink::setThreshold(double) {
}

#endif
