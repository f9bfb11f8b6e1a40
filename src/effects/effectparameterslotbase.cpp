/*
 * Keeps the controls of one parameter slot in step with the parameter loaded into it.
 * showParameter copies the parameter's default, value and hint into the controls and then raises
 * the loaded flag; clearParameter lets go of the parameter and sets the same controls back to
 * zero. The constructor leaves both member controls null while these two methods dereference them,
 * so a subclass has to create them first. The value control stays with the caller and is passed in
 * each time.
 */
#include "effects/effectparameterslotbase.h"

#include <QCoreApplication>

#include "control/controlobject.h"
#include "effects/effect.h"
#include "effects/effectparameter.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("EffectParameterSlotBase");

} // namespace

EffectParameterSlotBase::EffectParameterSlotBase(
        const QString& group, unsigned int iParameterSlotNumber)
        : m_iParameterSlotNumber(iParameterSlotNumber),
          m_group(group),
          m_pEffectParameter(nullptr),
          m_pControlLoaded(nullptr),
          m_pControlType(nullptr),
          m_dChainParameter(0.0) {
}

// The two controls belong to this class and are deleted here. The parameter is a borrowed pointer
// and is only reset.
EffectParameterSlotBase::~EffectParameterSlotBase() {
    m_pEffectParameter = nullptr;
    m_pEffect.clear();
    delete m_pControlLoaded;
    delete m_pControlType;
}

EffectManifestParameterPointer EffectParameterSlotBase::getManifest() const {
    return m_pEffectParameter ? m_pEffectParameter->getManifest()
                              : EffectManifestParameterPointer();
}

QString EffectParameterSlotBase::name() const {
    return m_pEffectParameter ? m_pEffectParameter->name() : QString();
}

QString EffectParameterSlotBase::shortName() const {
    return m_pEffectParameter ? m_pEffectParameter->shortName() : QString();
}

QString EffectParameterSlotBase::description() const {
    return m_pEffectParameter
            ? m_pEffectParameter->description()
            : QCoreApplication::translate("EffectParameterSlotBase", "No effect loaded.");
}

// Needs a loaded parameter, as nothing here tests for null. Values equal to a bound pass: 1.0 in a
// range of 0.0 to 1.0 logs nothing.
void EffectParameterSlotBase::checkSanity() const {
    const double value = m_pEffectParameter->getValue();
    const double minimum = m_pEffectParameter->getMinimum();
    const double maximum = m_pEffectParameter->getMaximum();
    const double defaultValue = m_pEffectParameter->getDefault();
    if (value > maximum || value < minimum || defaultValue > maximum ||
            defaultValue < minimum) {
        kLogger.warning() << m_group << m_iParameterSlotNumber
                          << "WARNING: EffectParameter does not satisfy basic sanity checks.";
    }
}

void EffectParameterSlotBase::showParameter(ControlObject* pValueControl) {
    checkSanity();
    pValueControl->setDefaultValue(m_pEffectParameter->getDefault());
    pValueControl->set(m_pEffectParameter->getValue());
    m_pControlType->setAndConfirm(static_cast<double>(m_pEffectParameter->controlHint()));
    // Set last, so whoever reacts to the loaded flag finds default, value and type already in
    // place.
    m_pControlLoaded->setAndConfirm(1.0);
}

void EffectParameterSlotBase::clearParameter(ControlObject* pValueControl) {
    if (m_pEffectParameter) {
        // Has to come before the pointer is reset, since the pointer names the sender to
        // disconnect.
        disconnect(m_pEffectParameter, nullptr, this, nullptr);
        m_pEffectParameter = nullptr;
    }
    m_pEffect.clear();
    m_pControlLoaded->setAndConfirm(0.0);
    pValueControl->set(0.0);
    pValueControl->setDefaultValue(0.0);
    m_pControlType->setAndConfirm(0.0);
}
