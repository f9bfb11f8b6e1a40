#include "effects/effectbuttonparameterslot.h"

#include <algorithm>

#include "control/controlpushbutton.h"
#include "effects/effect.h"
#include "effects/effectparameter.h"
#include "util/xmlparse.h"

EffectButtonParameterSlot::EffectButtonParameterSlot(
        const QString& group, unsigned int iParameterSlotNumber)
        : EffectParameterSlotBase(group, iParameterSlotNumber) {
    const QString itemPrefix = buttonParameterItemPrefix(iParameterSlotNumber);
    m_pControlLoaded = new ControlObject(ConfigKey(m_group, itemPrefix + QStringLiteral("_loaded")));
    m_pControlValue = new ControlPushButton(ConfigKey(m_group, itemPrefix));
    m_pControlValue->setButtonMode(ControlPushButton::POWERWINDOW);
    m_pControlType = new ControlObject(ConfigKey(m_group, itemPrefix + QStringLiteral("_type")));
    connect(m_pControlValue, &ControlObject::valueChanged,
            this, &EffectButtonParameterSlot::slotValueChanged);
    m_pControlType->setReadOnly();
    m_pControlLoaded->setReadOnly();
    clear();
}

EffectButtonParameterSlot::~EffectButtonParameterSlot() {
    delete m_pControlValue;
}

void EffectButtonParameterSlot::loadEffect(EffectPointer pEffect) {
    if (m_pEffectParameter) {
        clear();
    }
    if (pEffect) {
        m_pEffect = pEffect;
        m_pEffectParameter = pEffect->getButtonParameterForSlot(m_iParameterSlotNumber);
        if (m_pEffectParameter) {
            const int states = std::max(2, static_cast<int>(
                            m_pEffectParameter->getManifest()->getSteps().size()));
            m_pControlValue->setStates(states);
            showParameter(m_pControlValue);
            connect(m_pEffectParameter, &EffectParameter::valueChanged,
                    this, &EffectButtonParameterSlot::slotParameterValueChanged);
        }
    }
    emit updated();
}

void EffectButtonParameterSlot::clear() {
    clearParameter(m_pControlValue);
    emit updated();
}

void EffectButtonParameterSlot::slotParameterValueChanged(double value) {
    m_pControlValue->set(value);
}

void EffectButtonParameterSlot::slotValueChanged(double v) {
    if (m_pEffectParameter) {
        m_pEffectParameter->setValue(v);
    }
}

QDomElement EffectButtonParameterSlot::toXml(QDomDocument* pDoc) const {
    QDomElement parameterElement;
    if (!m_pEffectParameter) {
        return parameterElement;
    }
    parameterElement = pDoc->createElement(EffectXml::kParameter);
    XmlParse::addElement(*pDoc, parameterElement, EffectXml::kParameterValue,
            QString::number(m_pControlValue->get(), 'g', 6));
    return parameterElement;
}

void EffectButtonParameterSlot::loadParameterSlotFromXml(const QDomElement& parameterElement) {
    if (!m_pEffectParameter) {
        return;
    }
    if (!parameterElement.hasChildNodes()) {
        m_pControlValue->reset();
        return;
    }
    bool conversionWorked = false;
    const double value = XmlParse::selectNodeDouble(
            parameterElement, EffectXml::kParameterValue, &conversionWorked);
    if (conversionWorked) {
        m_pControlValue->setParameterFrom(value, nullptr);
    }
}
