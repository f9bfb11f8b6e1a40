/*
 * Maps controls to heap-allocated soft-takeover states and passes each incoming value to the state
 * of its control. A control without a state lets its values through.
 */
#include "controllers/softtakeoverctrl.h"

#include <QtAlgorithms>

#include "control/controlpotmeter.h"
#include "controllers/softtakeover.h"

SoftTakeoverCtrl::~SoftTakeoverCtrl() {
    qDeleteAll(m_softTakeovers);
}

void SoftTakeoverCtrl::enable(ControlObject* control) {
    if (!qobject_cast<ControlPotmeter*>(control)) {
        return;
    }
    // Inserting over an existing key would leak the old state and lose its last value and time.
    if (!m_softTakeovers.contains(control)) {
        m_softTakeovers.insert(control, new SoftTakeover());
    }
}

void SoftTakeoverCtrl::disable(ControlObject* control) {
    if (!control) {
        return;
    }
    // take() yields null for an unknown control, and deleting null does nothing.
    delete m_softTakeovers.take(control);
}

bool SoftTakeoverCtrl::ignore(ControlObject* control, double newParameter) {
    if (!control || m_softTakeovers.isEmpty()) {
        return false;
    }
    SoftTakeover* pSoftTakeover = m_softTakeovers.value(control);
    return pSoftTakeover && pSoftTakeover->ignore(control, newParameter);
}

void SoftTakeoverCtrl::ignoreNext(ControlObject* control) {
    SoftTakeover* pSoftTakeover = m_softTakeovers.value(control);
    if (pSoftTakeover) {
        pSoftTakeover->ignoreNext();
    }
}
