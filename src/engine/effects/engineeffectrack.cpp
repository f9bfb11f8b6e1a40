#include "engine/effects/engineeffectrack.h"

#include "engine/effects/engineeffectchain.h"
#include "engine/effects/positionlist.h"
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
    return positionlist::addAt(&m_chains, pChain, iIndex, kMaxChains);
}

bool EngineEffectRack::removeEffectChain(EngineEffectChain* pChain, int iIndex) {
    const positionlist::Removal removal = positionlist::removeAt(&m_chains, pChain, iIndex);
    if (removal == positionlist::Removal::SomethingElseThere) {
        kLogger.warning() << debugString() << "WARNING: REMOVE_CHAIN_FROM_RACK consistency error"
                          << m_chains[iIndex] << "loaded but received request to remove"
                          << pChain;
    }
    return removal == positionlist::Removal::Removed;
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
