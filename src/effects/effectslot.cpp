/*
 * Ties one effect position to its control objects and carries values between them and the loaded
 * effect. Loading fills the counters, hands the effect to the parameter slots and then sends the
 * meta value through those slots; clearing undoes this but leaves the enable switch and the meta
 * knob as they are. The buttons for next, previous and clear change no effect here: they emit
 * signals that ask a receiver to do it. The counter controls must exist before the parameter
 * slots, since adding a slot updates its counter.
 */
#include "effects/effectslot.h"

#include "control/controlencoder.h"
#include "control/controlobject.h"
#include "control/controlpotmeter.h"
#include "control/controlpushbutton.h"
#include "effects/effect.h"
#include "effects/effectbuttonparameterslot.h"
#include "effects/effectparameterslot.h"
#include "effects/softtakeoverlink.h"
#include "util/logger.h"
#include "util/xmlparse.h"

namespace {

const tarvo::Logger kLogger("EffectSlot");

} // namespace

EffectSlot::EffectSlot(const QString& group, unsigned int iChainNumber, unsigned int iEffectNumber)
        : m_iChainNumber(iChainNumber),
          m_iEffectNumber(iEffectNumber),
          m_group(group) {
    // These five are outputs: read-only for others, while the slot publishes into them with
    // setAndConfirm().
    m_pControlLoaded = new ControlObject(ConfigKey(m_group, "loaded"));
    m_pControlLoaded->setReadOnly();
    m_pControlNumParameters = new ControlObject(ConfigKey(m_group, "num_parameters"));
    m_pControlNumParameters->setReadOnly();
    m_pControlNumParameterSlots = new ControlObject(ConfigKey(m_group, "num_parameterslots"));
    m_pControlNumParameterSlots->setReadOnly();
    m_pControlNumButtonParameters = new ControlObject(ConfigKey(m_group, "num_button_parameters"));
    m_pControlNumButtonParameters->setReadOnly();
    m_pControlNumButtonParameterSlots =
            new ControlObject(ConfigKey(m_group, "num_button_parameterslots"));
    m_pControlNumButtonParameterSlots->setReadOnly();

    m_pControlEnabled = new ControlPushButton(ConfigKey(m_group, "enabled"));
    m_pControlEnabled->setButtonMode(ControlPushButton::POWERWINDOW);
    connect(m_pControlEnabled, &ControlObject::valueChanged, this, &EffectSlot::slotEnabled);

    m_pControlNextEffect = new ControlPushButton(ConfigKey(m_group, "next_effect"));
    connect(m_pControlNextEffect, &ControlObject::valueChanged, this, &EffectSlot::slotNextEffect);
    m_pControlPrevEffect = new ControlPushButton(ConfigKey(m_group, "prev_effect"));
    connect(m_pControlPrevEffect, &ControlObject::valueChanged, this, &EffectSlot::slotPrevEffect);
    m_pControlEffectSelector = new ControlEncoder(ConfigKey(m_group, "effect_selector"), false);
    connect(m_pControlEffectSelector, &ControlObject::valueChanged,
            this, &EffectSlot::slotEffectSelector);
    m_pControlClear = new ControlPushButton(ConfigKey(m_group, "clear"));
    connect(m_pControlClear, &ControlObject::valueChanged, this, &EffectSlot::slotClear);

    // Makes 16 knob and 16 button slots up front, so they exist before any effect is loaded.
    for (unsigned int i = 0; i < kDefaultParameterSlots; ++i) {
        addEffectParameterSlot();
        addEffectButtonParameterSlot();
    }

    m_pControlMetaParameter = new ControlPotmeter(ConfigKey(m_group, "meta"), 0.0, 1.0);
    m_pControlMetaParameter->set(0.0);
    m_pControlMetaParameter->setDefaultValue(0.0);
    // The lambda leaves force at false: the signal brings one value, and a connection to a member
    // pointer does not apply default arguments.
    connect(m_pControlMetaParameter, &ControlObject::valueChanged,
            this, [this](double v) { slotEffectMetaParameter(v); });

    m_pMetaSoftTakeover = new SoftTakeoverLink();
    // Comes last, because clear() writes the counters and walks the parameter slots made above.
    clear();
}

EffectSlot::~EffectSlot() {
    // Comes first, while the controls it writes to still exist. It also cuts the effect's signals
    // to this slot, as the effect can live on through other pointers.
    clear();
    delete m_pControlLoaded;
    delete m_pControlNumParameters;
    delete m_pControlNumParameterSlots;
    delete m_pControlNumButtonParameters;
    delete m_pControlNumButtonParameterSlots;
    delete m_pControlEnabled;
    delete m_pControlNextEffect;
    delete m_pControlPrevEffect;
    delete m_pControlEffectSelector;
    delete m_pControlClear;
    delete m_pControlMetaParameter;
    delete m_pMetaSoftTakeover;
    m_parameters.clear();
    m_buttonParameters.clear();
}

// The new slot's number is the list size before the append, so numbers run from 0 without gaps and
// match the list index.
void EffectSlot::addEffectParameterSlot() {
    m_parameters.append(EffectParameterSlotPointer(
            new EffectParameterSlot(m_group, static_cast<unsigned int>(m_parameters.size()))));
    m_pControlNumParameterSlots->setAndConfirm(m_pControlNumParameterSlots->get() + 1);
}

void EffectSlot::addEffectButtonParameterSlot() {
    m_buttonParameters.append(EffectButtonParameterSlotPointer(new EffectButtonParameterSlot(
            m_group, static_cast<unsigned int>(m_buttonParameters.size()))));
    m_pControlNumButtonParameterSlots->setAndConfirm(m_pControlNumButtonParameterSlots->get() + 1);
}

// Returns null with a warning past the end. The number is unsigned, so a -1 converted to it
// becomes huge and is refused as well.
EffectParameterSlotPointer EffectSlot::getEffectParameterSlot(unsigned int slotNumber) {
    if (slotNumber >= static_cast<unsigned int>(m_parameters.size())) {
        kLogger.warning() << debugString() << "WARNING: slotNumber out of range";
        return EffectParameterSlotPointer();
    }
    return m_parameters.at(static_cast<int>(slotNumber));
}

EffectButtonParameterSlotPointer EffectSlot::getEffectButtonParameterSlot(
        unsigned int slotNumber) {
    if (slotNumber >= static_cast<unsigned int>(m_buttonParameters.size())) {
        kLogger.warning() << debugString() << "WARNING: slotNumber out of range";
        return EffectButtonParameterSlotPointer();
    }
    return m_buttonParameters.at(static_cast<int>(slotNumber));
}

// Puts an effect into the slot, or empties it on null. With adoptMetaknobPosition the knob stays
// and the parameters follow it; otherwise the knob jumps to the effect's own default. updated()
// goes out at the end in both cases, and on null also from within clear().
void EffectSlot::loadEffect(EffectPointer pEffect, bool adoptMetaknobPosition) {
    if (pEffect) {
        m_pEffect = pEffect;
        m_pControlLoaded->setAndConfirm(1.0);
        m_pControlNumParameters->setAndConfirm(pEffect->numKnobParameters());
        m_pControlNumButtonParameters->setAndConfirm(pEffect->numButtonParameters());
        // The switch belongs to the place, so the effect takes over its state. This comes before
        // the connect, so a change signalled here does not come back to the switch.
        pEffect->setEnabled(m_pControlEnabled->toBool());
        connect(pEffect.data(), &Effect::enabledChanged,
                this, &EffectSlot::slotEffectEnabledChanged);
        // Grows on demand and never shrinks: an effect with 20 knobs adds 4 to the first 16, and
        // they stay for later effects.
        while (static_cast<unsigned int>(m_parameters.size()) < pEffect->numKnobParameters()) {
            addEffectParameterSlot();
        }
        while (static_cast<unsigned int>(m_buttonParameters.size()) <
                pEffect->numButtonParameters()) {
            addEffectButtonParameterSlot();
        }
        // All slots get the effect, also those past its parameter count. They need it before the
        // meta value, which is sent through them further down.
        for (const EffectParameterSlotPointer& pParameter : qAsConst(m_parameters)) {
            pParameter->loadEffect(pEffect);
        }
        for (const EffectButtonParameterSlotPointer& pParameter : qAsConst(m_buttonParameters)) {
            pParameter->loadEffect(pEffect);
        }
        if (adoptMetaknobPosition) {
            slotEffectMetaParameter(m_pControlMetaParameter->get(), true);
        } else {
            m_pControlMetaParameter->set(pEffect->getMetaknobDefault());
            // The direct call is needed to force the value through: the connected lambda passes
            // force as false.
            slotEffectMetaParameter(pEffect->getMetaknobDefault(), true);
        }
        emit effectLoaded(pEffect, m_iEffectNumber);
    } else {
        clear();
        emit effectLoaded(EffectPointer(), m_iEffectNumber);
    }
    emit updated();
}

// Works on an empty slot too. The parameter slots let go of the effect while m_pEffect still holds
// it; only then is this last reference of the slot dropped.
void EffectSlot::clear() {
    if (m_pEffect) {
        // Cuts every connection from the effect to this slot and leaves its connections to other
        // receivers alone.
        disconnect(m_pEffect.data(), nullptr, this, nullptr);
    }
    m_pControlLoaded->setAndConfirm(0.0);
    m_pControlNumParameters->setAndConfirm(0.0);
    m_pControlNumButtonParameters->setAndConfirm(0.0);
    for (const EffectParameterSlotPointer& pParameter : qAsConst(m_parameters)) {
        pParameter->clear();
    }
    for (const EffectButtonParameterSlotPointer& pParameter : qAsConst(m_buttonParameters)) {
        pParameter->clear();
    }
    m_pEffect.clear();
    emit updated();
}

double EffectSlot::getMetaParameter() const {
    return m_pControlMetaParameter->get();
}

// Covers the knob parameters; the soft takeover of the meta knob is not touched here.
void EffectSlot::syncSofttakeover() {
    for (const EffectParameterSlotPointer& pParameter : qAsConst(m_parameters)) {
        pParameter->syncSofttakeover();
    }
}

// Moves the knob with soft takeover. A value is dropped only if the takeover ignores it, the slot
// is on and force is false. ignore() stands first in the condition, so it is called for each
// value, even when the other tests alone would let it pass.
void EffectSlot::setMetaParameter(double v, bool force) {
    // While the slot is off (or forced) the meta knob follows at once.
    if (m_pMetaSoftTakeover->ignore(m_pControlMetaParameter, v) &&
            m_pControlEnabled->toBool() && !force) {
        return;
    }
    m_pControlMetaParameter->set(v);
    slotEffectMetaParameter(v, force);
}

// Passes the meta value to the knob parameters; the button parameters are not driven by it. A
// value out of range is clamped and written back to the knob, so 1.3 both shows and acts as 1.0.
void EffectSlot::slotEffectMetaParameter(double v, bool force) {
    if (v < 0.0 || v > 1.0) {
        kLogger.warning() << debugString() << "value out of limits";
        v = qBound(0.0, v, 1.0);
        m_pControlMetaParameter->set(v);
    }
    if (!m_pControlEnabled->toBool()) {
        force = true;
    }
    for (const EffectParameterSlotPointer& pParameter : qAsConst(m_parameters)) {
        pParameter->onEffectMetaParameterChanged(v, force);
    }
}

// Carries the switch to the effect. In an empty slot the switch just keeps its state, which
// loadEffect() applies to the next effect.
void EffectSlot::slotEnabled(double v) {
    if (m_pEffect) {
        m_pEffect->setEnabled(v > 0);
    }
}

// The opposite direction of slotEnabled(): a change made on the effect itself shows on the switch.
void EffectSlot::slotEffectEnabledChanged(bool enabled) {
    m_pControlEnabled->set(enabled ? 1.0 : 0.0);
}

// Uses only the sign: a value of 3 asks for one step, and 0 for none. The current effect goes
// along and is null when the slot is empty.
void EffectSlot::slotEffectSelector(double v) {
    if (v > 0) {
        emit nextEffect(m_iChainNumber, m_iEffectNumber, m_pEffect);
    } else if (v < 0) {
        emit prevEffect(m_iChainNumber, m_iEffectNumber, m_pEffect);
    }
}

// Acts on the press alone; the release arrives as 0 and is skipped, so one press makes one step.
void EffectSlot::slotNextEffect(double v) {
    if (v > 0) {
        slotEffectSelector(1);
    }
}

void EffectSlot::slotPrevEffect(double v) {
    if (v > 0) {
        slotEffectSelector(-1);
    }
}

// Asks for the clearing and leaves m_pEffect alone; the release is skipped here too.
void EffectSlot::slotClear(double v) {
    if (v > 0) {
        emit clearEffect(m_iEffectNumber);
    }
}

// An empty slot gives a bare element instead of none, so a caller that appends one element per
// slot keeps the positions.
QDomElement EffectSlot::toXml(QDomDocument* pDoc) const {
    QDomElement effectElement = pDoc->createElement(EffectXml::kEffect);
    if (!m_pEffect) {
        return effectElement;
    }
    // Keeps six significant digits: 0.12345678 is stored as 0.123457.
    XmlParse::addElement(*pDoc, effectElement, EffectXml::kEffectMetaParameter,
            QString::number(m_pControlMetaParameter->get(), 'g', 6));
    const EffectManifestPointer pManifest = m_pEffect->getManifest();
    XmlParse::addElement(*pDoc, effectElement, EffectXml::kEffectId, pManifest->id());
    XmlParse::addElement(*pDoc, effectElement, EffectXml::kEffectVersion, pManifest->version());

    QDomElement parametersElement = pDoc->createElement(EffectXml::kParametersRoot);
    auto appendParameter = [pDoc, &parametersElement](const EffectParameterSlotBase& slot) {
        QDomElement parameterElement = slot.toXml(pDoc);
        const EffectManifestParameterPointer pParameterManifest = slot.getManifest();
        // A slot with no content or no manifest is left out, so the place in the list does not
        // tell the slot number; the id identifies the parameter.
        if (parameterElement.hasChildNodes() && pParameterManifest) {
            XmlParse::addElement(*pDoc, parameterElement, EffectXml::kParameterId,
                    pParameterManifest->id());
            parametersElement.appendChild(parameterElement);
        }
    };
    for (const EffectParameterSlotPointer& pParameter : m_parameters) {
        appendParameter(*pParameter);
    }
    for (const EffectButtonParameterSlotPointer& pParameter : m_buttonParameters) {
        appendParameter(*pParameter);
    }
    effectElement.appendChild(parametersElement);
    return effectElement;
}
