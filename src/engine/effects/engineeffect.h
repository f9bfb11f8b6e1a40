#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <QVector>

#include "engine/channelhandle.h"
#include "engine/effects/effectprocessor.h"
#include "engine/effects/engineeffectparameter.h"
#include "engine/effects/message.h"

// The engine-side mirror of one effect in one chain position. Built on the
// GUI thread, then changed only by requests and run on the engine thread.
class EngineEffect : public EffectsRequestHandler {
  public:
    // The processor learns the inputs the chain is enabled for; the enable
    // table covers every registered input and output.
    EngineEffect(EffectManifestPointer pManifest,
            const QSet<ChannelHandleAndGroup>& activeInputChannels,
            const QSet<ChannelHandleAndGroup>& registeredInputChannels,
            const QSet<ChannelHandleAndGroup>& registeredOutputChannels,
            EffectsManager* pEffectsManager,
            EffectInstantiatorPointer pInstantiator);
    ~EngineEffect() override;

    bool processEffectsRequest(EffectsRequest& message,
            EffectsResponsePipe* pResponsePipe) override;

    // Engine thread. Returns whether the processor ran.
    bool process(const ChannelHandle& inputHandle,
            const ChannelHandle& outputHandle,
            const CSAMPLE* pInput,
            CSAMPLE* pOutput,
            unsigned int numSamples,
            unsigned int sampleRate,
            EffectEnableState chainEnableState,
            const GroupFeatureState& groupFeatures);

    // Null when the instantiator made none.
    EffectProcessor* getProcessor() const { return m_pProcessor; }
    const EffectManifestPointer& getManifest() const { return m_pManifest; }
    int numParameters() const { return m_parameters.size(); }
    const EngineEffectParameter* parameter(int index) const { return m_parameters.value(index); }
    EffectEnableState enableState(ChannelHandle input, ChannelHandle output) const {
        return m_enableStates.at(input).at(output);
    }

    // Engine thread, while enabling a chain for the input.
    bool loadStatesForInputChannel(const ChannelHandle* inputChannel,
            const EffectStatesMap* pStatesMap);
    // GUI thread, once the engine has let go of that input.
    void deleteStatesForInputChannel(const ChannelHandle* inputChannel);

  private:
    EffectManifestPointer m_pManifest;
    EffectProcessor* m_pProcessor;
    ChannelHandleMap<ChannelHandleMap<EffectEnableState>> m_enableStates;
    QVector<EngineEffectParameter*> m_parameters;
    QMap<QString, EngineEffectParameter*> m_parametersById;
    bool m_effectRampsFromDry;
};
