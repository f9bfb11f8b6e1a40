/*
 * Holds the value of one effect parameter within its range and passes it on. The constructor
 * repairs a range or default that does not fit, and setValue() clamps, stores, sends to the engine
 * and then emits. The constructor sends nothing, so the engine first hears of the default through
 * updateEngineState().
 */
#include "effects/effectparameter.h"

#include "effects/effect.h"
#include "effects/effectsmanager.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("EffectParameter");

} // namespace

EffectParameter::EffectParameter(Effect* pEffect,
        EffectsManager* pEffectsManager,
        int iParameterNumber,
        EffectManifestParameterPointer pParameter)
        : m_pEffect(pEffect),
          m_pEffectsManager(pEffectsManager),
          m_iParameterNumber(iParameterNumber),
          m_pParameter(pParameter),
          m_minimum(pParameter->getMinimum()),
          m_maximum(pParameter->getMaximum()),
          m_default(pParameter->getDefault()) {
    // A reversed range shrinks to its minimum: 5 to 2 becomes 5 to 5. This runs before the default
    // is checked, so a default of 3 then becomes 5 as well.
    if (m_minimum > m_maximum) {
        kLogger.warning() << debugString() << "WARNING: Parameter maximum is less than the minimum.";
        m_maximum = m_minimum;
    }
    if (m_default < m_minimum || m_default > m_maximum) {
        kLogger.warning() << debugString()
                          << "WARNING: Parameter default is outside of minimum/maximum range.";
        m_default = m_minimum;
    }
    m_value = m_default;
}

EffectParameter::~EffectParameter() = default;

void EffectParameter::setValue(double value) {
    m_value = value;
    if (m_value < m_minimum) {
        m_value = m_minimum;
        kLogger.warning() << debugString() << "WARNING: Value was outside of limits, clamped.";
    } else if (m_value > m_maximum) {
        m_value = m_maximum;
        kLogger.warning() << debugString() << "WARNING: Value was outside of limits, clamped.";
    }
    // Follows the clamping, so the engine and the listeners get the same value, inside the range.
    updateEngineState();
    emit valueChanged(m_value);
}

void EffectParameter::updateEngineState() {
    EngineEffect* pEngineEffect = m_pEffect->getEngineEffect();
    // Without an engine effect nothing is sent, but m_value is kept, so a later call can send it.
    if (!pEngineEffect) {
        return;
    }
    EffectsRequest* pRequest = new EffectsRequest();
    pRequest->type = EffectsRequest::SET_PARAMETER_VALUE;
    pRequest->pTargetEffect = pEngineEffect;
    pRequest->SetParameterParameters.iParameter = m_iParameterNumber;
    pRequest->minimum = m_minimum;
    pRequest->maximum = m_maximum;
    pRequest->default_value = m_default;
    pRequest->value = m_value;
    m_pEffectsManager->writeRequest(pRequest);
}
