/*
 * Runs a row of effects on one input/output pair and mixes the result with the dry input. Requests
 * change the effect list, the mix and the enable states; process applies them to the next buffer,
 * passing each effect's output to the following one through two scratch buffers. Disabling an
 * input is split in two: the request is kept while the pairs fade out, and answerSettledDisables
 * replies afterwards, when the per-input states are no longer in use. Until then that input can be
 * neither enabled nor disabled again.
 */
#include "engine/effects/engineeffectchain.h"

#include "engine/engine.h"
#include "engine/effects/engineeffect.h"
#include "engine/effects/positionlist.h"
#include "util/logger.h"
#include "util/sampleutil.h"

namespace {

const tarvo::Logger kLogger("EngineEffectChain");

// Ends a ramp after its one buffer; Enabled and Disabled stay as they are.
void settle(EffectEnableState* pState) {
    if (*pState == EffectEnableState::Disabling) {
        *pState = EffectEnableState::Disabled;
    } else if (*pState == EffectEnableState::Enabling) {
        *pState = EffectEnableState::Enabled;
    }
}

} // namespace

// The chain itself starts Enabled with a mix of 0, so in both mix modes the effects stay inaudible
// until a request raises the mix. The scratch buffers hold MAX_BUFFER_LEN samples, which is the
// most process may be asked for.
EngineEffectChain::EngineEffectChain(const QString& id,
        const QSet<ChannelHandleAndGroup>& registeredInputChannels,
        const QSet<ChannelHandleAndGroup>& registeredOutputChannels)
        : m_id(id),
          m_enableState(EffectEnableState::Enabled),
          m_mixMode(EffectChainMixMode::DrySlashWet),
          m_dMix(0),
          m_buffer1(MAX_BUFFER_LEN),
          m_buffer2(MAX_BUFFER_LEN) {
    // Enabling and disabling an input walk the entries of its row, so each registered output gets
    // one now.
    for (const ChannelHandleAndGroup& input : registeredInputChannels) {
        ChannelHandleMap<ChannelStatus>& row = m_channelStatus[input.handle()];
        for (const ChannelHandleAndGroup& output : registeredOutputChannels) {
            row[output.handle()] = ChannelStatus();
        }
    }
}

EngineEffectChain::~EngineEffectChain() = default;

bool EngineEffectChain::processEffectsRequest(EffectsRequest& message,
        EffectsResponsePipe* pResponsePipe) {
    EffectsResponse response(message);
    switch (message.type) {
    case EffectsRequest::SET_CHAIN_PARAMETERS:
        response.success = updateParameters(message);
        break;
    case EffectsRequest::ADD_EFFECT_TO_CHAIN:
        response.success = addEffect(message.AddEffectToChain.pEffect,
                message.AddEffectToChain.iIndex);
        break;
    case EffectsRequest::REMOVE_EFFECT_FROM_CHAIN:
        response.success = removeEffect(message.RemoveEffectFromChain.pEffect,
                message.RemoveEffectFromChain.iIndex);
        break;
    case EffectsRequest::ENABLE_CHAIN_FOR_INPUT:
        response.success = enableForInputChannel(
                message.EnableInputChannelForChain.pChannelHandle,
                message.EnableInputChannelForChain.pEffectStatesMapArray);
        break;
    case EffectsRequest::DISABLE_CHAIN_FOR_INPUT:
        if (disableForInputChannel(&message)) {
            // Answered once the input has ramped out.
            return true;
        }
        response.success = false;
        break;
    // Returns before the shared write below: a request of another type gets no response from the
    // chain.
    default:
        return false;
    }
    pResponsePipe->writeMessages(&response, 1);
    return true;
}

bool EngineEffectChain::updateParameters(const EffectsRequest& message) {
    m_mixMode = message.SetEffectChainParameters.mix_mode;
    m_dMix = static_cast<CSAMPLE>(message.SetEffectChainParameters.mix);
    if (!message.SetEffectChainParameters.enabled) {
        // A chain that is already Disabled stays so; marking it Disabling would make its active
        // pairs run once more.
        if (m_enableState != EffectEnableState::Disabled) {
            m_enableState = EffectEnableState::Disabling;
        }
    } else if (m_enableState == EffectEnableState::Disabled) {
        m_enableState = EffectEnableState::Enabling;
    }
    return true;
}

bool EngineEffectChain::addEffect(EngineEffect* pEffect, int iIndex) {
    // Positions beyond the state array would run without per-input states.
    if (!positionlist::addAt(&m_effects, pEffect, iIndex, kMaxEffectsPerChain)) {
        kLogger.warning() << debugString() << "refusing an effect at position" << iIndex;
        return false;
    }
    return true;
}

bool EngineEffectChain::removeEffect(EngineEffect* pEffect, int iIndex) {
    const positionlist::Removal removal = positionlist::removeAt(&m_effects, pEffect, iIndex);
    if (removal == positionlist::Removal::SomethingElseThere) {
        kLogger.warning() << debugString()
                          << "WARNING: REMOVE_EFFECT_FROM_CHAIN consistency error"
                          << m_effects[iIndex] << "loaded but received request to remove"
                          << pEffect;
    }
    return removal == positionlist::Removal::Removed;
}

bool EngineEffectChain::isDisablePending(ChannelHandle input) const {
    for (const PendingDisable& pending : m_pendingDisables) {
        if (pending.input == input) {
            return true;
        }
    }
    return false;
}

bool EngineEffectChain::enableForInputChannel(
        const ChannelHandle* inputHandle, EffectStatesArray* pStates) {
    // Both checks come before any change, so a request with a null pointer leaves the pairs
    // untouched.
    if (!inputHandle || !pStates) {
        return false;
    }
    // A refusal changes nothing; the offered states go back to the GUI.
    if (isDisablePending(*inputHandle)) {
        return false;
    }
    ChannelHandleMap<ChannelStatus>& row = m_channelStatus[*inputHandle];
    // The whole row is checked before the first entry is changed, so a refusal cannot leave some
    // outputs enabled. An input that is already active is refused, because its effects hold states
    // in use.
    for (int i = 0; i < row.size(); ++i) {
        const EffectEnableState state = row.valueAt(i).enableState;
        if (state == EffectEnableState::Enabled || state == EffectEnableState::Enabling) {
            return false;
        }
    }
    for (int i = 0; i < row.size(); ++i) {
        row.valueAt(i).enableState = EffectEnableState::Enabling;
    }
    // State maps are matched by position: the effect at position 2 gets the third map. Empty
    // positions are skipped, and their maps are not handed to an effect. The index stays inside
    // the array because addEffect limits the list to kMaxEffectsPerChain.
    for (int i = 0; i < m_effects.size(); ++i) {
        if (m_effects[i]) {
            m_effects[i]->loadStatesForInputChannel(inputHandle, &(*pStates)[i]);
        }
    }
    return true;
}

// Starts the fade-out and queues the request. False means that nothing was changed and the caller
// answers at once with a failure: for a null handle, an input already being disabled, or a full
// queue.
bool EngineEffectChain::disableForInputChannel(EffectsRequest* pRequest) {
    const ChannelHandle* inputHandle = pRequest->DisableInputChannelForChain.pChannelHandle;
    if (!inputHandle || isDisablePending(*inputHandle) ||
            m_pendingDisables.size() >= ChannelHandleMap<int>::kMaxExpectedGroups) {
        return false;
    }
    ChannelHandleMap<ChannelStatus>& row = m_channelStatus[*inputHandle];
    for (int i = 0; i < row.size(); ++i) {
        EffectEnableState& state = row.valueAt(i).enableState;
        if (state != EffectEnableState::Disabled) {
            state = EffectEnableState::Disabling;
        }
    }
    // The request is kept by pointer and used again for the answer, so it has to stay alive until
    // then.
    m_pendingDisables.append(PendingDisable{*inputHandle, pRequest});
    return true;
}

// Finishes the queued disables. It has to run after the buffer that faded the inputs out, since it
// cuts off whatever is still ramping.
void EngineEffectChain::answerSettledDisables(EffectsResponsePipe* pResponsePipe) {
    for (const PendingDisable& pending : m_pendingDisables) {
        ChannelHandleMap<ChannelStatus>& row = m_channelStatus[pending.input];
        for (int i = 0; i < row.size(); ++i) {
            // Forced rather than settled: an output for which no buffer was processed would
            // otherwise remain Disabling.
            row.valueAt(i).enableState = EffectEnableState::Disabled;
        }
        // Reports which effects may hold states for this input. The array needs
        // kMaxEffectsPerChain places; with two effects in the list, places 2 and 3 become null. It
        // is filled before the response is written, so the receiver finds it complete.
        EngineEffect** pHolders = pending.pRequest->DisableInputChannelForChain.pEffectsHoldingStates;
        for (int i = 0; i < kMaxEffectsPerChain; ++i) {
            pHolders[i] = i < m_effects.size() ? m_effects[i] : nullptr;
        }
        EffectsResponse response(*pending.pRequest, true);
        pResponsePipe->writeMessages(&response, 1);
    }
    m_pendingDisables.clear();
}

// Returns whether any effect ran. When none did, pOut is left unwritten, so the caller has to go
// on with pIn.
bool EngineEffectChain::process(const ChannelHandle& inputHandle,
        const ChannelHandle& outputHandle,
        const CSAMPLE* pIn,
        CSAMPLE* pOut,
        unsigned int numSamples,
        unsigned int sampleRate,
        const GroupFeatureState& groupFeatures) {
    ChannelStatus& status = m_channelStatus[inputHandle][outputHandle];
    EffectEnableState effectiveState = status.enableState;
    // A pair that is off stays off. For an active pair, a chain state other than Enabled takes
    // over, so an Enabled pair in a Disabling chain hands Disabling to its effects.
    if (effectiveState != EffectEnableState::Disabled &&
            m_enableState != EffectEnableState::Enabled) {
        effectiveState = m_enableState;
    }

    bool processedAny = false;
    if (effectiveState != EffectEnableState::Disabled) {
        const SINT samples = static_cast<SINT>(numSamples);
        const CSAMPLE* pIntermediateInput = pIn;
        CSAMPLE* pIntermediateOutput = nullptr;
        bool addedDryBefore = false;
        for (EngineEffect* pEffect : m_effects) {
            if (!pEffect) {
                continue;
            }
            // The output is always the scratch buffer that is not being read: the first effect
            // reads pIn and writes m_buffer1, the second writes m_buffer2, the third m_buffer1
            // again. pIn is not overwritten, as the final mix still needs it.
            pIntermediateOutput = (pIntermediateInput == m_buffer1.data()) ? m_buffer2.data()
                                                                            : m_buffer1.data();
            if (pEffect->process(inputHandle, outputHandle, pIntermediateInput,
                        pIntermediateOutput, numSamples, sampleRate, effectiveState,
                        groupFeatures)) {
                processedAny = true;
                if (pEffect->getManifest()->addDryToWet()) {
                    // In DryPlusWet mode the final mix already adds the chain's input at full
                    // gain, so the first effect of this kind does not add its own. With two such
                    // effects, only the second adds its input. In DrySlashWet mode both do.
                    if (addedDryBefore || m_mixMode != EffectChainMixMode::DryPlusWet) {
                        SampleUtil::add(pIntermediateOutput, pIntermediateInput, samples);
                    }
                    addedDryBefore = true;
                }
                // Moves on only when the effect ran. One that is off leaves the input as it was,
                // so the next effect reads the same signal and may reuse the unused output buffer.
                pIntermediateInput = pIntermediateOutput;
            }
        }
        if (processedAny) {
            // The gains ramp from the mix this pair last used to the current one, which avoids a
            // click when the mix changes. The old value is kept per pair, as each pair has its own
            // last buffer.
            const CSAMPLE_GAIN oldMix = status.oldMix;
            const CSAMPLE_GAIN newMix = m_dMix;
            if (m_mixMode == EffectChainMixMode::DrySlashWet) {
                // Dry and wet gains add up to 1 throughout: a mix going from 0.25 to 0.75 takes
                // the dry gain from 0.75 to 0.25.
                SampleUtil::copy2WithRampingGain(pOut, pIn, 1.0f - oldMix, 1.0f - newMix,
                        pIntermediateInput, oldMix, newMix, samples);
            } else {
                SampleUtil::copy2WithRampingGain(pOut, pIn, 1.0f, 1.0f,
                        pIntermediateInput, oldMix, newMix, samples);
            }
        }
    }

    // Stored even when no effect ran, so a pair that becomes active later starts from the mix of
    // its previous buffer and not from an older one.
    status.oldMix = m_dMix;
    settle(&status.enableState);
    settle(&m_enableState);
    return processedAny;
}
