/*
 * Runs one effect for each input/output pair and fades it in and out. Requests only mark pairs as
 * Enabling or Disabling; the next process call for a pair combines that mark with the chain's
 * state, runs the processor, crossfades with the input if the processor does not ramp by itself,
 * and then settles the pair to Enabled or Disabled. A pair therefore has to be processed once
 * after a change before its state is final. The parameters and the processor are owned here and
 * live as long as the effect.
 */
#include "engine/effects/engineeffect.h"

#include "util/sampleutil.h"

namespace {

// Effect states are made for the largest buffer the engine passes.
const tarvo::EngineParameters kInitialParameters(96000, 80000);

// Creates an entry for each pair in advance. Enable requests walk the existing entries, so a pair
// left out here would not be switched by them.
void setAll(ChannelHandleMap<ChannelHandleMap<EffectEnableState>>* pStates,
        const QSet<ChannelHandleAndGroup>& inputs,
        const QSet<ChannelHandleAndGroup>& outputs) {
    for (const ChannelHandleAndGroup& input : inputs) {
        ChannelHandleMap<EffectEnableState>& row = (*pStates)[input.handle()];
        for (const ChannelHandleAndGroup& output : outputs) {
            row[output.handle()] = EffectEnableState::Disabled;
        }
    }
}

} // namespace

EngineEffect::EngineEffect(EffectManifestPointer pManifest,
        const QSet<ChannelHandleAndGroup>& activeInputChannels,
        const QSet<ChannelHandleAndGroup>& registeredInputChannels,
        const QSet<ChannelHandleAndGroup>& registeredOutputChannels,
        EffectsManager* pEffectsManager,
        EffectInstantiatorPointer pInstantiator)
        : m_pManifest(pManifest),
          m_pProcessor(nullptr),
          m_effectRampsFromDry(pManifest->effectRampsFromDry()) {
    // The list owns the parameters and the map only points at them. With a duplicate id the map
    // keeps the later one, while the list still holds and frees both.
    for (const EffectManifestParameterPointer& pParameter : pManifest->parameters()) {
        EngineEffectParameter* pEngineParameter = new EngineEffectParameter(pParameter);
        m_parameters.append(pEngineParameter);
        m_parametersById[pParameter->id()] = pEngineParameter;
    }
    setAll(&m_enableStates, registeredInputChannels, registeredOutputChannels);
    // Comes after the parameters are built, because the instantiator receives this effect and can
    // look them up.
    if (pInstantiator) {
        m_pProcessor = pInstantiator->instantiate(this, pManifest);
    }
    if (m_pProcessor) {
        m_pProcessor->initialize(activeInputChannels, pEffectsManager, kInitialParameters);
    }
}

// The processor was made with a pointer to this effect, so it goes first, while the parameters
// still exist.
EngineEffect::~EngineEffect() {
    delete m_pProcessor;
    qDeleteAll(m_parameters);
}

bool EngineEffect::processEffectsRequest(EffectsRequest& message,
        EffectsResponsePipe* pResponsePipe) {
    EffectsResponse response(message);
    switch (message.type) {
    case EffectsRequest::SET_EFFECT_PARAMETERS: {
        const bool enable = message.SetEffectParameters.enabled;
        for (int i = 0; i < m_enableStates.size(); ++i) {
            // Rows and entries exist only for handles below the size.
            ChannelHandleMap<EffectEnableState>& row = m_enableStates.valueAt(i);
            for (int j = 0; j < row.size(); ++j) {
                EffectEnableState& state = row.valueAt(j);
                if (!enable) {
                    // A Disabled pair has nothing to fade out, so marking it would run the effect
                    // for one needless buffer.
                    if (state != EffectEnableState::Disabled) {
                        state = EffectEnableState::Disabling;
                    }
                } else if (state == EffectEnableState::Disabled ||
                        state == EffectEnableState::Disabling) {
                    // Pairs that are already Enabled or Enabling are left alone, so a repeated
                    // enable request does not start a second fade. One still Disabling turns round
                    // and fades in.
                    state = EffectEnableState::Enabling;
                }
            }
        }
        response.success = true;
        pResponsePipe->writeMessages(&response, 1);
        return true;
    }
    case EffectsRequest::SET_PARAMETER_VALUE: {
        const int index = message.SetParameterParameters.iParameter;
        // QVector::value gives null past the end, so an index equal to the parameter count is
        // answered with NO_SUCH_PARAMETER and does not read out of bounds.
        EngineEffectParameter* pParameter = index >= 0 ? m_parameters.value(index) : nullptr;
        if (!pParameter) {
            response.success = false;
            response.status = EffectsResponse::NO_SUCH_PARAMETER;
        } else {
            pParameter->setNumbers(message.minimum, message.maximum,
                    message.default_value, message.value);
            response.success = true;
        }
        pResponsePipe->writeMessages(&response, 1);
        return true;
    }
    // No response is written here; false tells the caller that the request was not handled.
    default:
        return false;
    }
}

bool EngineEffect::loadStatesForInputChannel(const ChannelHandle* inputChannel,
        const EffectStatesMap* pStatesMap) {
    return m_pProcessor && m_pProcessor->loadStatesForInputChannel(inputChannel, pStatesMap);
}

void EngineEffect::deleteStatesForInputChannel(const ChannelHandle* inputChannel) {
    if (m_pProcessor) {
        m_pProcessor->deleteStatesForInputChannel(inputChannel);
    }
}

bool EngineEffect::process(const ChannelHandle& inputHandle,
        const ChannelHandle& outputHandle,
        const CSAMPLE* pInput,
        CSAMPLE* pOutput,
        unsigned int numSamples,
        unsigned int sampleRate,
        EffectEnableState chainEnableState,
        const GroupFeatureState& groupFeatures) {
    // A reference, so that settling at the end is kept for the next buffer. effectiveState is a
    // copy that the chain may override for this buffer only.
    EffectEnableState& pairState = m_enableStates[inputHandle][outputHandle];
    EffectEnableState effectiveState = pairState;
    // The chain can hold back or fade an active effect but cannot wake a Disabled one. With the
    // pair Enabled and the chain Enabling, the effect fades in; with the pair Disabling and the
    // chain Enabling, it still fades out.
    if (effectiveState != EffectEnableState::Disabled) {
        if (chainEnableState == EffectEnableState::Disabled) {
            effectiveState = EffectEnableState::Disabled;
        } else if (chainEnableState == EffectEnableState::Disabling) {
            effectiveState = EffectEnableState::Disabling;
        } else if (chainEnableState == EffectEnableState::Enabling &&
                effectiveState != EffectEnableState::Disabling) {
            effectiveState = EffectEnableState::Enabling;
        }
    }

    bool processed = false;
    if (effectiveState != EffectEnableState::Disabled) {
        const SINT samples = static_cast<SINT>(numSamples);
        if (m_pProcessor) {
            // The processor is told half the sample count: 1024 interleaved samples are passed as
            // 512, while the copies and ramps here work on all 1024.
            const tarvo::EngineParameters parameters(
                    static_cast<SINT>(sampleRate), samples / 2);
            m_pProcessor->process(inputHandle, outputHandle, pInput, pOutput, parameters,
                    effectiveState, groupFeatures);
        } else {
            // Without DSP the effect passes its input on.
            SampleUtil::copy(pOutput, pInput, samples);
        }
        // A processor that ramps from dry has already used effectiveState for its own fade; a
        // second crossfade here would apply the ramp twice.
        if (!m_effectRampsFromDry) {
            if (effectiveState == EffectEnableState::Disabling) {
                // The input rises from 0 to 1 while the effect falls from 1 to 0, so the buffer
                // ends on the plain input and the next one can skip the effect without a click.
                // pOutput is both a source and the destination.
                SampleUtil::copy2WithRampingGain(
                        pOutput, pInput, 0.0f, 1.0f, pOutput, 1.0f, 0.0f, samples);
            } else if (effectiveState == EffectEnableState::Enabling) {
                SampleUtil::copy2WithRampingGain(
                        pOutput, pInput, 1.0f, 0.0f, pOutput, 0.0f, 1.0f, samples);
            }
        }
        processed = true;
    }

    // A ramp is over after one buffer. This also runs when the chain was Disabled and nothing was
    // processed, so a pair does not keep an old ramp for later.
    if (pairState == EffectEnableState::Disabling) {
        pairState = EffectEnableState::Disabled;
    } else if (pairState == EffectEnableState::Enabling) {
        pairState = EffectEnableState::Enabled;
    }
    return processed;
}
