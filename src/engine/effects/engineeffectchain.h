#pragma once

#include <QSet>
#include <QString>
#include <QVarLengthArray>

#include "engine/channelhandle.h"
#include "engine/effects/effectsdefs.h"
#include "engine/effects/message.h"
#include "engine/effects/positionlist.h"
#include "engine/groupfeaturestate.h"
#include "util/samplebuffer.h"

class EngineEffect;

// The engine-side mirror of a chain: up to kMaxEffectsPerChain effects in
// order, mixed with the dry signal, with an enable ramp per input/output
// pair. Built on the GUI thread, then changed only by requests and run on
// the engine thread.
class EngineEffectChain : public EffectsRequestHandler {
  public:
    EngineEffectChain(const QString& id,
            const QSet<ChannelHandleAndGroup>& registeredInputChannels,
            const QSet<ChannelHandleAndGroup>& registeredOutputChannels);
    ~EngineEffectChain() override;

    bool processEffectsRequest(EffectsRequest& message,
            EffectsResponsePipe* pResponsePipe) override;

    // Engine thread. Returns whether any effect processed; the output is
    // not written otherwise.
    bool process(const ChannelHandle& inputHandle,
            const ChannelHandle& outputHandle,
            const CSAMPLE* pIn,
            CSAMPLE* pOut,
            unsigned int numSamples,
            unsigned int sampleRate,
            const GroupFeatureState& groupFeatures);

    // Engine thread. Answers the disable requests that arrived before the
    // last processed callback (or all of them when the chain is no longer
    // processed): pairs that did not run since are settled as Disabled, and
    // the answer names the effects whose states of that input the GUI may
    // now free.
    void answerSettledDisables(EffectsResponsePipe* pResponsePipe);
    bool hasPendingDisables() const { return !m_pendingDisables.isEmpty(); }

    const QString& id() const { return m_id; }
    EffectEnableState enableState() const { return m_enableState; }
    EffectEnableState enableState(ChannelHandle input, ChannelHandle output) const {
        return m_channelStatus.at(input).at(output).enableState;
    }
    int numEffects() const { return m_effects.size(); }
    bool holdsEffect(const EngineEffect* pObject) const {
        return positionlist::contains(m_effects, pObject);
    }

  private:
    struct ChannelStatus {
        CSAMPLE_GAIN oldMix = 0;
        EffectEnableState enableState = EffectEnableState::Disabled;
    };
    struct PendingDisable {
        ChannelHandle input;
        EffectsRequest* pRequest;
    };

    QString debugString() const {
        return QStringLiteral("EngineEffectChain(%1)").arg(m_id);
    }
    bool updateParameters(const EffectsRequest& message);
    bool addEffect(EngineEffect* pEffect, int iIndex);
    bool removeEffect(EngineEffect* pEffect, int iIndex);
    bool enableForInputChannel(const ChannelHandle* inputHandle, EffectStatesArray* pStates);
    bool disableForInputChannel(EffectsRequest* pRequest);
    bool isDisablePending(ChannelHandle input) const;

    const QString m_id;
    EffectEnableState m_enableState;
    EffectChainMixMode m_mixMode;
    CSAMPLE m_dMix;
    QVarLengthArray<EngineEffect*, kMaxEffectsPerChain> m_effects;
    tarvo::SampleBuffer m_buffer1;
    tarvo::SampleBuffer m_buffer2;
    ChannelHandleMap<ChannelHandleMap<ChannelStatus>> m_channelStatus;
    QVarLengthArray<PendingDisable, ChannelHandleMap<int>::kMaxExpectedGroups> m_pendingDisables;
};
