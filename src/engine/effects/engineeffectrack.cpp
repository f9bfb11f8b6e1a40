#include "engine/effects/engineeffectrack.h"

#include "engine/effects/engineeffectchain.h"
#include "engine/engine.h"
#include "util/logger.h"
#include "util/sampleutil.h"

namespace {

const tarvo::Logger kLogger("EngineEffectRack");

} // namespace

EngineEffectRack::EngineEffectRack(int iRackNumber)
        : m_iRackNumber(iRackNumber),
          m_buffer1(MAX_BUFFER_LEN),
          m_buffer2(MAX_BUFFER_LEN) {
}

EngineEffectRack::~EngineEffectRack() = default;

bool EngineEffectRack::processEffectsRequest(EffectsRequest& message,
        EffectsResponsePipe* pResponsePipe) {
    EffectsResponse response(message);
    switch (message.type) {
    case EffectsRequest::ADD_CHAIN_TO_RACK:
        response.success = addEffectChain(
                message.AddChainToRack.pChain, message.AddChainToRack.iIndex);
        break;
    case EffectsRequest::REMOVE_CHAIN_FROM_RACK:
        response.success = removeEffectChain(
                message.RemoveChainFromRack.pChain, message.RemoveChainFromRack.iIndex);
        break;
    default:
        return false;
    }
    pResponsePipe->writeMessages(&response, 1);
    return true;
}

bool EngineEffectRack::addEffectChain(EngineEffectChain* pChain, int iIndex) {
    if (iIndex < 0 || iIndex >= kMaxChains) {
        return false;
    }
    for (const EngineEffectChain* pPresent : m_chains) {
        if (pPresent == pChain) {
            return false;
        }
    }
    while (iIndex >= m_chains.size()) {
        m_chains.append(nullptr);
    }
    m_chains[iIndex] = pChain;
    return true;
}

bool EngineEffectRack::removeEffectChain(EngineEffectChain* pChain, int iIndex) {
    if (iIndex < 0 || iIndex >= m_chains.size()) {
        return false;
    }
    if (m_chains[iIndex] == pChain) {
        m_chains[iIndex] = nullptr;
        return true;
    }
    kLogger.warning() << debugString() << "WARNING: REMOVE_CHAIN_FROM_RACK consistency error"
                      << m_chains[iIndex] << "loaded but received request to remove" << pChain;
    return false;
}

bool EngineEffectRack::process(const ChannelHandle& inputHandle,
        const ChannelHandle& outputHandle,
        const CSAMPLE* pIn,
        CSAMPLE* pOut,
        unsigned int numSamples,
        unsigned int sampleRate,
        const GroupFeatureState& groupFeatures) {
    bool processedAny = false;
    if (pIn == pOut) {
        for (EngineEffectChain* pChain : m_chains) {
            if (pChain &&
                    pChain->process(inputHandle, outputHandle, pOut, pOut, numSamples,
                            sampleRate, groupFeatures)) {
                processedAny = true;
            }
        }
        return processedAny;
    }
    const CSAMPLE* pIntermediateInput = pIn;
    for (EngineEffectChain* pChain : m_chains) {
        if (!pChain) {
            continue;
        }
        CSAMPLE* pIntermediateOutput = (pIntermediateInput == m_buffer1.data())
                ? m_buffer2.data()
                : m_buffer1.data();
        if (pChain->process(inputHandle, outputHandle, pIntermediateInput, pIntermediateOutput,
                    numSamples, sampleRate, groupFeatures)) {
            processedAny = true;
            pIntermediateInput = pIntermediateOutput;
        }
    }
    if (processedAny) {
        SampleUtil::copy(pOut, pIntermediateInput, static_cast<SINT>(numSamples));
    }
    return processedAny;
}
