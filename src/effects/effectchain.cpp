#include "effects/effectchain.h"

#include "effects/effect.h"
#include "effects/effectsmanager.h"
#include "engine/effects/engineeffectchain.h"
#include "engine/effects/engineeffectrack.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("EffectChain");

const tarvo::EngineParameters kStateParameters(96000, 80000);

} // namespace

EffectChain::EffectChain(EffectsManager* pEffectsManager,
        const QString& id,
        EffectChainPointer pPrototype)
        : QObject(pEffectsManager),
          m_pEffectsManager(pEffectsManager),
          m_pPrototype(pPrototype),
          m_bEnabled(true),
          m_id(id),
          m_mixMode(EffectChainMixMode::DrySlashWet),
          m_dMix(0),
          m_pEngineEffectChain(nullptr),
          m_bAddedToEngine(false) {
}

EffectChain::~EffectChain() {
    for (int i = m_effects.size() - 1; i >= 0; --i) {
        removeEffect(static_cast<unsigned int>(i));
    }
}

EffectChainPointer EffectChain::clone(EffectChainPointer pChain) {
    if (!pChain) {
        return EffectChainPointer();
    }
    EffectsManager* pManager = pChain->m_pEffectsManager;
    EffectChainPointer pClone(new EffectChain(pManager, pChain->id(), pChain));
    pClone->setName(pChain->name());
    for (const EffectPointer& pEffect : pChain->effects()) {
        EffectPointer pCopy;
        if (pEffect) {
            pCopy = pManager->instantiateEffect(pEffect->getManifest()->id());
        }
        pClone->addEffect(pCopy);
    }
    return pClone;
}

void EffectChain::setName(const QString& name) {
    m_name = name;
    emit nameChanged(name);
}

void EffectChain::setDescription(const QString& description) {
    m_description = description;
    emit descriptionChanged(description);
}

void EffectChain::setEnabled(bool enabled) {
    m_bEnabled = enabled;
    sendParameterUpdate();
    emit enabledChanged(enabled);
}

void EffectChain::setMix(double dMix) {
    m_dMix = dMix;
    sendParameterUpdate();
    emit mixChanged(dMix);
}

void EffectChain::setMixMode(EffectChainMixMode mixMode) {
    m_mixMode = mixMode;
    sendParameterUpdate();
    emit mixModeChanged(mixMode);
}

void EffectChain::sendParameterUpdate() {
    if (!m_bAddedToEngine) {
        return;
    }
    EffectsRequest* pRequest = new EffectsRequest();
    pRequest->type = EffectsRequest::SET_CHAIN_PARAMETERS;
    pRequest->pTargetChain = m_pEngineEffectChain;
    pRequest->SetEffectChainParameters.enabled = m_bEnabled;
    pRequest->SetEffectChainParameters.mix_mode = m_mixMode;
    pRequest->SetEffectChainParameters.mix = m_dMix;
    m_pEffectsManager->writeRequest(pRequest);
}

void EffectChain::addEffect(EffectPointer pEffect) {
    if (pEffect && m_effects.contains(pEffect)) {
        return;
    }
    if (m_effects.size() >= kMaxEffectsPerChain) {
        kLogger.warning() << debugString() << "holds" << kMaxEffectsPerChain
                          << "effects at most; refusing another";
        return;
    }
    m_effects.append(pEffect);
    if (!pEffect) {
        return;
    }
    const int position = m_effects.size() - 1;
    if (m_bAddedToEngine) {
        pEffect->addToEngine(m_pEngineEffectChain, position, m_enabledInputChannels);
    }
    emit effectChanged(static_cast<unsigned int>(position));
}

void EffectChain::replaceEffect(unsigned int effectSlotNumber, EffectPointer pEffect) {
    const int position = static_cast<int>(effectSlotNumber);
    if (position >= m_effects.size()) {
        if (!pEffect) {
            return;
        }
        if (position >= kMaxEffectsPerChain) {
            kLogger.warning() << debugString() << "has no position" << position;
            return;
        }
        while (position >= m_effects.size()) {
            m_effects.append(EffectPointer());
        }
    }
    EffectPointer pOldEffect = m_effects[position];
    if (pOldEffect && m_bAddedToEngine) {
        pOldEffect->removeFromEngine(m_pEngineEffectChain, position);
    }
    m_effects.replace(position, pEffect);
    if (pEffect && m_bAddedToEngine) {
        pEffect->addToEngine(m_pEngineEffectChain, position, m_enabledInputChannels);
    }
    emit effectChanged(effectSlotNumber);
}

void EffectChain::removeEffect(unsigned int effectSlotNumber) {
    replaceEffect(effectSlotNumber, EffectPointer());
}

void EffectChain::enableForInputChannel(const ChannelHandleAndGroup& handleGroup) {
    if (m_enabledInputChannels.contains(handleGroup)) {
        return;
    }
    m_enabledInputChannels.insert(handleGroup);
    if (!m_bAddedToEngine) {
        return;
    }
    EffectStatesArray* pStates = new EffectStatesArray;
    const QSet<ChannelHandleAndGroup>& outputs = m_pEffectsManager->registeredOutputChannels();
    for (int i = 0; i < m_effects.size() && i < kMaxEffectsPerChain; ++i) {
        const EffectPointer& pEffect = m_effects.at(i);
        if (!pEffect) {
            continue;
        }
        for (const ChannelHandleAndGroup& output : outputs) {
            (*pStates)[i][output.handle()] = pEffect->createState(kStateParameters);
        }
    }
    EffectsRequest* pRequest = new EffectsRequest();
    pRequest->type = EffectsRequest::ENABLE_CHAIN_FOR_INPUT;
    pRequest->pTargetChain = m_pEngineEffectChain;
    pRequest->EnableInputChannelForChain.pEffectStatesMapArray = pStates;
    pRequest->EnableInputChannelForChain.pChannelHandle =
            m_pEffectsManager->stableChannelHandle(handleGroup.handle());
    m_pEffectsManager->writeRequest(pRequest);
    emit channelStatusChanged(handleGroup.name(), true);
}

void EffectChain::disableForInputChannel(const ChannelHandleAndGroup& handleGroup) {
    if (!m_enabledInputChannels.remove(handleGroup) || !m_bAddedToEngine) {
        return;
    }
    EffectsRequest* pRequest = new EffectsRequest();
    pRequest->type = EffectsRequest::DISABLE_CHAIN_FOR_INPUT;
    pRequest->pTargetChain = m_pEngineEffectChain;
    pRequest->DisableInputChannelForChain.pChannelHandle =
            m_pEffectsManager->stableChannelHandle(handleGroup.handle());
    m_pEffectsManager->writeRequest(pRequest);
    emit channelStatusChanged(handleGroup.name(), false);
}

void EffectChain::addToEngine(EngineEffectRack* pRack, int iIndex) {
    m_pEngineEffectChain = new EngineEffectChain(m_id,
            m_pEffectsManager->registeredInputChannels(),
            m_pEffectsManager->registeredOutputChannels());
    EffectsRequest* pRequest = new EffectsRequest();
    pRequest->type = EffectsRequest::ADD_CHAIN_TO_RACK;
    pRequest->pTargetRack = pRack;
    pRequest->AddChainToRack.pChain = m_pEngineEffectChain;
    pRequest->AddChainToRack.iIndex = iIndex;
    m_pEffectsManager->writeRequest(pRequest);
    m_bAddedToEngine = true;
    for (int i = 0; i < m_effects.size(); ++i) {
        if (m_effects.at(i)) {
            m_effects.at(i)->addToEngine(m_pEngineEffectChain, i, m_enabledInputChannels);
        }
    }
}

void EffectChain::removeFromEngine(EngineEffectRack* pRack, int iIndex) {
    if (!m_bAddedToEngine) {
        return;
    }
    for (int i = 0; i < m_effects.size(); ++i) {
        if (m_effects.at(i)) {
            m_effects.at(i)->removeFromEngine(m_pEngineEffectChain, i);
        }
    }
    EffectsRequest* pRequest = new EffectsRequest();
    pRequest->type = EffectsRequest::REMOVE_CHAIN_FROM_RACK;
    pRequest->pTargetRack = pRack;
    pRequest->RemoveChainFromRack.pChain = m_pEngineEffectChain;
    pRequest->RemoveChainFromRack.iIndex = iIndex;
    m_pEffectsManager->writeRequest(pRequest);
    m_bAddedToEngine = false;
    m_pEngineEffectChain = nullptr;
}

void EffectChain::updateEngineState() {
    if (!m_bAddedToEngine) {
        return;
    }
    sendParameterUpdate();
    for (const EffectPointer& pEffect : m_effects) {
        if (pEffect) {
            pEffect->updateEngineState();
        }
    }
}
