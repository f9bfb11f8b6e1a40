#include "engine/effects/engineeffectsmanager.h"

#include "engine/effects/engineeffect.h"
#include "engine/effects/engineeffectchain.h"
#include "engine/effects/engineeffectrack.h"
#include "engine/effects/positionlist.h"
#include "engine/engine.h"
#include "util/sampleutil.h"

namespace {

using positionlist::contains;
using positionlist::removeAll;

// After an add or a removal the live list follows whether the holder
// (rack or chain) keeps the object.
template<class List, class T>
void followHolder(List* pList, T* pObject, bool held) {
    if (!pObject) {
        return;
    }
    if (!held) {
        removeAll(pList, pObject);
    } else if (!contains(*pList, pObject) && pList->size() < EngineEffectsManager::kMaxObjects) {
        pList->append(pObject);
    }
}

// Hands the request to its target when the engine holds that; otherwise
// the answer gets the status and false is returned.
template<class List, class T>
bool deliver(const List& live,
        T* pTarget,
        EffectsRequest* pRequest,
        EffectsResponsePipe* pResponsePipe,
        EffectsResponse::StatusCode missingStatus,
        EffectsResponse* pResponse) {
    if (!contains(live, pTarget)) {
        pResponse->status = missingStatus;
        return false;
    }
    if (!pTarget->processEffectsRequest(*pRequest, pResponsePipe)) {
        pResponse->status = EffectsResponse::REJECTED;
        return false;
    }
    return true;
}

bool isValidStage(int stage) {
    return stage >= 0 && stage < EngineEffectsManager::kNumStages;
}

} // namespace

EngineEffectsManager::EngineEffectsManager(EffectsResponsePipe* pResponsePipe)
        : m_pResponsePipe(pResponsePipe),
          m_buffer1(MAX_BUFFER_LEN),
          m_buffer2(MAX_BUFFER_LEN) {
}

EngineEffectsManager::~EngineEffectsManager() {
    delete m_pResponsePipe;
}

void EngineEffectsManager::onCallbackStart() {
    // Disables that arrived before the last callback have ramped out.
    for (EngineEffectChain* pChain : m_chains) {
        if (pChain->hasPendingDisables()) {
            pChain->answerSettledDisables(m_pResponsePipe);
        }
    }
    EffectsRequest* pRequest = nullptr;
    while (m_pResponsePipe->readMessages(&pRequest, 1) > 0) {
        handleRequest(pRequest);
    }
}

void EngineEffectsManager::handleRequest(EffectsRequest* pRequest) {
    // Once a handler has answered, the GUI may free the request: what is
    // needed afterwards is read first.
    const EffectsRequest::MessageType type = pRequest->type;
    EffectsResponse response(*pRequest);
    switch (type) {
    case EffectsRequest::ADD_EFFECT_RACK:
    case EffectsRequest::REMOVE_EFFECT_RACK:
        if (processEffectsRequest(*pRequest, m_pResponsePipe)) {
            return;
        }
        break;
    case EffectsRequest::ADD_CHAIN_TO_RACK:
    case EffectsRequest::REMOVE_CHAIN_FROM_RACK: {
        EngineEffectRack* pRack = pRequest->pTargetRack;
        if (!pRack) {
            response.status = EffectsResponse::NO_SUCH_RACK;
            break;
        }
        EngineEffectChain* pChain = type == EffectsRequest::ADD_CHAIN_TO_RACK
                ? pRequest->AddChainToRack.pChain
                : pRequest->RemoveChainFromRack.pChain;
        if (type == EffectsRequest::REMOVE_CHAIN_FROM_RACK && contains(m_chains, pChain)) {
            // Not run any more: its disables are answered before the removal.
            pChain->answerSettledDisables(m_pResponsePipe);
        }
        if (!pRack->processEffectsRequest(*pRequest, m_pResponsePipe)) {
            response.status = EffectsResponse::REJECTED;
            break;
        }
        followHolder(&m_chains, pChain, pRack->holdsChain(pChain));
        return;
    }
    case EffectsRequest::SET_CHAIN_PARAMETERS:
    case EffectsRequest::ADD_EFFECT_TO_CHAIN:
    case EffectsRequest::REMOVE_EFFECT_FROM_CHAIN:
    case EffectsRequest::ENABLE_CHAIN_FOR_INPUT:
    case EffectsRequest::DISABLE_CHAIN_FOR_INPUT: {
        EngineEffectChain* pChain = pRequest->pTargetChain;
        EngineEffect* pEffect = nullptr;
        if (type == EffectsRequest::ADD_EFFECT_TO_CHAIN) {
            pEffect = pRequest->AddEffectToChain.pEffect;
        } else if (type == EffectsRequest::REMOVE_EFFECT_FROM_CHAIN) {
            pEffect = pRequest->RemoveEffectFromChain.pEffect;
        }
        if (!deliver(m_chains, pChain, pRequest, m_pResponsePipe,
                    EffectsResponse::NO_SUCH_CHAIN, &response)) {
            break;
        }
        followHolder(&m_effects, pEffect, pChain->holdsEffect(pEffect));
        return;
    }
    case EffectsRequest::SET_EFFECT_PARAMETERS:
    case EffectsRequest::SET_PARAMETER_VALUE: {
        if (!deliver(m_effects, pRequest->pTargetEffect, pRequest, m_pResponsePipe,
                    EffectsResponse::NO_SUCH_EFFECT, &response)) {
            break;
        }
        return;
    }
    default:
        response.status = EffectsResponse::UNHANDLED_TYPE;
        break;
    }
    m_pResponsePipe->writeMessages(&response, 1);
}

bool EngineEffectsManager::processEffectsRequest(EffectsRequest& message,
        EffectsResponsePipe* pResponsePipe) {
    EffectsResponse response(message);
    switch (message.type) {
    case EffectsRequest::ADD_EFFECT_RACK:
        response.success = addEffectRack(
                message.AddEffectRack.pRack, message.AddEffectRack.signalProcessingStage);
        break;
    case EffectsRequest::REMOVE_EFFECT_RACK:
        response.success = removeEffectRack(
                message.RemoveEffectRack.pRack, message.RemoveEffectRack.signalProcessingStage);
        break;
    default:
        return false;
    }
    pResponsePipe->writeMessages(&response, 1);
    return true;
}

bool EngineEffectsManager::addEffectRack(EngineEffectRack* pRack, int stage) {
    if (!isValidStage(stage) || contains(m_racks[stage], pRack) ||
            m_racks[stage].size() >= kMaxObjects) {
        return false;
    }
    m_racks[stage].append(pRack);
    return true;
}

bool EngineEffectsManager::removeEffectRack(EngineEffectRack* pRack, int stage) {
    return isValidStage(stage) && removeAll(&m_racks[stage], pRack);
}

void EngineEffectsManager::processPreFaderInPlace(const ChannelHandle& inputHandle,
        const ChannelHandle& outputHandle,
        CSAMPLE* pInOut,
        unsigned int numSamples,
        unsigned int sampleRate) {
    const GroupFeatureState features;
    processInPlace(static_cast<int>(SignalProcessingStage::Prefader), inputHandle,
            outputHandle, pInOut, numSamples, sampleRate, features, CSAMPLE_GAIN_ONE,
            CSAMPLE_GAIN_ONE);
}

void EngineEffectsManager::processPostFaderInPlace(const ChannelHandle& inputHandle,
        const ChannelHandle& outputHandle,
        CSAMPLE* pInOut,
        unsigned int numSamples,
        unsigned int sampleRate,
        const GroupFeatureState& groupFeatures,
        CSAMPLE_GAIN oldGain,
        CSAMPLE_GAIN newGain) {
    processInPlace(static_cast<int>(SignalProcessingStage::Postfader), inputHandle,
            outputHandle, pInOut, numSamples, sampleRate, groupFeatures, oldGain, newGain);
}

void EngineEffectsManager::processInPlace(int stage,
        const ChannelHandle& inputHandle,
        const ChannelHandle& outputHandle,
        CSAMPLE* pInOut,
        unsigned int numSamples,
        unsigned int sampleRate,
        const GroupFeatureState& groupFeatures,
        CSAMPLE_GAIN oldGain,
        CSAMPLE_GAIN newGain) {
    const SINT samples = static_cast<SINT>(numSamples);
    if (oldGain != CSAMPLE_GAIN_ONE || newGain != CSAMPLE_GAIN_ONE) {
        SampleUtil::applyRampingGain(pInOut, oldGain, newGain, samples);
    }
    for (EngineEffectRack* pRack : m_racks[stage]) {
        if (pRack) {
            pRack->process(inputHandle, outputHandle, pInOut, pInOut, numSamples, sampleRate,
                    groupFeatures);
        }
    }
}

void EngineEffectsManager::processPostFaderAndMix(const ChannelHandle& inputHandle,
        const ChannelHandle& outputHandle,
        const CSAMPLE* pIn,
        CSAMPLE* pOut,
        unsigned int numSamples,
        unsigned int sampleRate,
        const GroupFeatureState& groupFeatures,
        CSAMPLE_GAIN oldGain,
        CSAMPLE_GAIN newGain) {
    const SINT samples = static_cast<SINT>(numSamples);
    const CSAMPLE* pIntermediateInput = pIn;
    if (oldGain != CSAMPLE_GAIN_ONE || newGain != CSAMPLE_GAIN_ONE) {
        if (samples % 2 != 0) {
            // A ramp covers whole frames only: the odd last sample of the
            // scratch copy would otherwise hold another channel's audio.
            SampleUtil::clear(m_buffer1.data(), samples);
        }
        SampleUtil::copyWithRampingGain(m_buffer1.data(), pIn, oldGain, newGain, samples);
        pIntermediateInput = m_buffer1.data();
    }
    for (EngineEffectRack* pRack :
            m_racks[static_cast<int>(SignalProcessingStage::Postfader)]) {
        if (!pRack) {
            continue;
        }
        CSAMPLE* pIntermediateOutput = (pIntermediateInput == m_buffer1.data())
                ? m_buffer2.data()
                : m_buffer1.data();
        if (pRack->process(inputHandle, outputHandle, pIntermediateInput,
                    pIntermediateOutput, numSamples, sampleRate, groupFeatures)) {
            pIntermediateInput = pIntermediateOutput;
        }
    }
    SampleUtil::add(pOut, pIntermediateInput, samples);
}
