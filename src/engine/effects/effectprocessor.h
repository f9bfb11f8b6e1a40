#pragma once

#include <QSet>
#include <QSharedPointer>

#include "engine/channelhandle.h"
#include "engine/effects/effectmanifest.h"
#include "engine/effects/effectsdefs.h"
#include "engine/groupfeaturestate.h"
#include "util/engineparameters.h"
#include "util/types.h"

class EffectsManager;
class EngineEffect;

// The per-channel state of an effect; processors derive their own.
class EffectState {
  public:
    virtual ~EffectState() = default;
};

// The DSP of one effect inside its engine effect. createState runs on the
// GUI thread, process on the engine thread.
class EffectProcessor {
  public:
    virtual ~EffectProcessor() = default;

    virtual void initialize(const QSet<ChannelHandleAndGroup>& activeInputChannels,
            EffectsManager* pEffectsManager,
            const tarvo::EngineParameters& bufferParameters) = 0;
    // A new state, owned by the caller until handed over.
    virtual EffectState* createState(const tarvo::EngineParameters& bufferParameters) = 0;
    // Takes over the states of that input by output handle.
    virtual bool loadStatesForInputChannel(const ChannelHandle* inputChannel,
            const EffectStatesMap* pStatesMap) = 0;
    // Frees the states of that input (GUI thread, after the engine let go).
    virtual void deleteStatesForInputChannel(const ChannelHandle* inputChannel) = 0;
    // Writes one buffer; called while the state is Enabling, Enabled or
    // Disabling. Engine thread: no lock, no allocation.
    virtual void process(const ChannelHandle& inputHandle,
            const ChannelHandle& outputHandle,
            const CSAMPLE* pInput,
            CSAMPLE* pOutput,
            const tarvo::EngineParameters& bufferParameters,
            EffectEnableState enableState,
            const GroupFeatureState& groupFeatures) = 0;
};

// Makes the processor of an effect (GUI thread).
class EffectInstantiator {
  public:
    virtual ~EffectInstantiator() = default;
    virtual EffectProcessor* instantiate(EngineEffect* pEngineEffect,
            EffectManifestPointer pManifest) = 0;
};

typedef QSharedPointer<EffectInstantiator> EffectInstantiatorPointer;
