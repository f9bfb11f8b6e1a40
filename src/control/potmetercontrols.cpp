/*
 * Gives a potmeter a set of push buttons, each tied to a slot that changes the potmeter through
 * one shared proxy. A press arrives as a value above 0 and acts, while the release arrives as 0
 * and is ignored, so one press makes one change. The step slots move the parameter; the set and
 * toggle slots write plain values.
 */
#include "control/potmetercontrols.h"

#include "control/controlproxy.h"
#include "control/controlpushbutton.h"

PotmeterControls::PotmeterControls(const ConfigKey& key)
        : m_pControl(new ControlProxy(key, this)),
          m_stepCount(10),
          m_smallStepCount(100.0) {
    if (key.isNull()) {
        return; // a potmeter without a control has nothing to step
    }
    addButton(key, "_up", &PotmeterControls::incValue);
    addButton(key, "_down", &PotmeterControls::decValue);
    addButton(key, "_up_small", &PotmeterControls::incSmallValue);
    addButton(key, "_down_small", &PotmeterControls::decSmallValue);
    addButton(key, "_set_default", &PotmeterControls::setToDefault);
    addButton(key, "_set_zero", &PotmeterControls::setToZero);
    addButton(key, "_set_one", &PotmeterControls::setToOne);
    addButton(key, "_set_minus_one", &PotmeterControls::setToMinusOne);
    addButton(key, "_toggle", &PotmeterControls::toggleValue);
    addButton(key, "_minus_toggle", &PotmeterControls::toggleMinusValue);
}

PotmeterControls::~PotmeterControls() = default;

// The button's key is the potmeter's item plus the suffix in the same group: "volume" with "_up"
// gives "volume_up". As a child of this object the button is deleted with it.
void PotmeterControls::addButton(
        const ConfigKey& key, const char* suffix, void (PotmeterControls::*slot)(double)) {
    auto* pButton = new ControlPushButton(
            ConfigKey(key.group, key.item + QLatin1String(suffix)), false, 0.0);
    pButton->setParent(this);
    connect(pButton, &ControlObject::valueChanged, this, slot, Qt::AutoConnection);
}

// Ten default steps of 1/10 add up to 1.0 in the parameter, whatever range the value itself has.
void PotmeterControls::stepParameter(double step) {
    m_pControl->setParameter(m_pControl->getParameter() + step);
}

void PotmeterControls::incValue(double value) {
    if (value > 0) {
        stepParameter(1.0 / m_stepCount);
    }
}

void PotmeterControls::decValue(double value) {
    if (value > 0) {
        stepParameter(-1.0 / m_stepCount);
    }
}

void PotmeterControls::incSmallValue(double value) {
    if (value > 0) {
        stepParameter(1.0 / m_smallStepCount);
    }
}

void PotmeterControls::decSmallValue(double value) {
    if (value > 0) {
        stepParameter(-1.0 / m_smallStepCount);
    }
}

void PotmeterControls::setToOne(double value) {
    if (value > 0) {
        m_pControl->set(1.0);
    }
}

void PotmeterControls::setToMinusOne(double value) {
    if (value > 0) {
        m_pControl->set(-1.0);
    }
}

void PotmeterControls::setToZero(double value) {
    if (value > 0) {
        m_pControl->set(0.0);
    }
}

void PotmeterControls::setToDefault(double value) {
    if (value > 0) {
        m_pControl->reset();
    }
}

// The old value is not remembered: 0.3 goes to 0, and the next press gives 1.
void PotmeterControls::toggleValue(double value) {
    if (value > 0) {
        m_pControl->set(m_pControl->get() > 0.0 ? 0.0 : 1.0);
    }
}

// 0 does not count as positive, so a first press at 0 gives 1 and the next gives -1.
void PotmeterControls::toggleMinusValue(double value) {
    if (value > 0) {
        m_pControl->set(m_pControl->get() > 0.0 ? -1.0 : 1.0);
    }
}
