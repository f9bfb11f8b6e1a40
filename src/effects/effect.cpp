#include "effects/effect.h"

#include "effects/effectparameter.h"
#include "effects/effectsmanager.h"
#include "engine/effects/engineeffect.h"
#include "engine/effects/engineeffectchain.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("Effect");

bool isButton(const EffectManifestParameterPointer& pParameter) {
    return pParameter->controlHint() ==
            EffectManifestParameter::ControlHint::TOGGLE_STEPPING;
}

} // namespace

Effect::Effect(EffectsManager* pEffectsManager,
        EffectManifestPointer pManifest,
        EffectInstantiatorPointer pInstantiator)
        : m_pEffectsManager(pEffectsManager),
          m_pManifest(pManifest),
          m_pInstantiator(pInstantiator),
          m_pEngineEffect(nullptr),
          m_bAddedToEngine(false),
          m_bEnabled(false) {
    int index = 0;
    for (const EffectManifestParameterPointer& pParameter : m_pManifest->parameters()) {
        EffectParameter* pEffectParameter =
                new EffectParameter(this, pEffectsManager, index++, pParameter);
        m_parameters.append(pEffectParameter);
        if (m_parametersById.contains(pParameter->id())) {
            kLogger.warning() << debugString()
                              << "WARNING: Loaded EffectManifest that had parameters with "
                                 "duplicate IDs. Dropping one of them.";
        }
        m_parametersById[pParameter->id()] = pEffectParameter;
    }
}

Effect::~Effect() {
    qDeleteAll(m_parameters);
}

EffectState* Effect::createState(const tarvo::EngineParameters& bufferParameters) {
    if (!m_pEngineEffect || !m_pEngineEffect->getProcessor()) {
        return new EffectState();
    }
    return m_pEngineEffect->getProcessor()->createState(bufferParameters);
}

unsigned int Effect::numKnobParameters() const {
    unsigned int count = 0;
    for (const EffectParameter* pParameter : m_parameters) {
        if (!isButton(pParameter->getManifest())) {
            ++count;
        }
    }
    return count;
}

unsigned int Effect::numButtonParameters() const {
    return static_cast<unsigned int>(m_parameters.size()) - numKnobParameters();
}

EffectParameter* Effect::parameterForSlot(bool button, unsigned int slotNumber) const {
    unsigned int seen = 0;
    for (EffectParameter* pParameter : m_parameters) {
        const EffectManifestParameterPointer& pManifest = pParameter->getManifest();
        if (isButton(pManifest) != button || !pManifest->showInParameterSlot()) {
            continue;
        }
        if (seen == slotNumber) {
            return pParameter;
        }
        ++seen;
    }
    return nullptr;
}

EffectParameter* Effect::getKnobParameterForSlot(unsigned int slotNumber) const {
    return parameterForSlot(false, slotNumber);
}

EffectParameter* Effect::getButtonParameterForSlot(unsigned int slotNumber) const {
    return parameterForSlot(true, slotNumber);
}

void Effect::setEnabled(bool enabled) {
    if (enabled == m_bEnabled) {
        return;
    }
    m_bEnabled = enabled;
    updateEngineState();
    emit enabledChanged(m_bEnabled);
}

void Effect::addToEngine(EngineEffectChain* pChain,
        int iIndex,
        const QSet<ChannelHandleAndGroup>& activeInputChannels) {
    if (!pChain || m_pEngineEffect || m_bAddedToEngine) {
        return;
    }
    m_pEngineEffect = new EngineEffect(m_pManifest, activeInputChannels,
            m_pEffectsManager->registeredInputChannels(),
            m_pEffectsManager->registeredOutputChannels(), m_pEffectsManager, m_pInstantiator);
    EffectsRequest* pRequest = new EffectsRequest();
    pRequest->type = EffectsRequest::ADD_EFFECT_TO_CHAIN;
    pRequest->pTargetChain = pChain;
    pRequest->AddEffectToChain.pEffect = m_pEngineEffect;
    pRequest->AddEffectToChain.iIndex = iIndex;
    m_pEffectsManager->writeRequest(pRequest);
    m_bAddedToEngine = true;
}

void Effect::removeFromEngine(EngineEffectChain* pChain, int iIndex) {
    if (!pChain || !m_pEngineEffect || !m_bAddedToEngine) {
        return;
    }
    EffectsRequest* pRequest = new EffectsRequest();
    pRequest->type = EffectsRequest::REMOVE_EFFECT_FROM_CHAIN;
    pRequest->pTargetChain = pChain;
    pRequest->RemoveEffectFromChain.pEffect = m_pEngineEffect;
    pRequest->RemoveEffectFromChain.iIndex = iIndex;
    m_pEffectsManager->writeRequest(pRequest);
    m_pEngineEffect = nullptr;
    m_bAddedToEngine = false;
}

void Effect::updateEngineState() {
    if (!m_pEngineEffect) {
        return;
    }
    EffectsRequest* pRequest = new EffectsRequest();
    pRequest->type = EffectsRequest::SET_EFFECT_PARAMETERS;
    pRequest->pTargetEffect = m_pEngineEffect;
    pRequest->SetEffectParameters.enabled = m_bEnabled;
    m_pEffectsManager->writeRequest(pRequest);
    for (EffectParameter* pParameter : m_parameters) {
        pParameter->updateEngineState();
    }
}
