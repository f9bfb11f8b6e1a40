#pragma once

#include <QVarLengthArray>

#include "engine/channelhandle.h"
#include "engine/effects/message.h"
#include "engine/groupfeaturestate.h"
#include "util/samplebuffer.h"

class EngineEffect;
class EngineEffectChain;
class EngineEffectRack;

// The engine thread's end of the effects: at the start of every callback it
// applies and answers the requests of the GUI side; during the callback the
// master and the channels run the racks of a stage on their buffers. It
// owns nothing but its end of the pipe: every engine object is built and
// freed on the GUI thread.
class EngineEffectsManager : public EffectsRequestHandler {
  public:
    enum class SignalProcessingStage {
        Prefader = 0,
        Postfader = 1,
    };
    static constexpr int kNumStages = 2;
    static constexpr int kMaxObjects = 256;

    // Takes ownership of the engine end of the pipe.
    explicit EngineEffectsManager(EffectsResponsePipe* pResponsePipe);
    ~EngineEffectsManager() override;

    // Engine thread, before any channel is processed.
    void onCallbackStart();

    // Racks of the pre-fader stage on a channel's buffer, in place.
    void processPreFaderInPlace(const ChannelHandle& inputHandle,
            const ChannelHandle& outputHandle,
            CSAMPLE* pInOut,
            unsigned int numSamples,
            unsigned int sampleRate);

    // The gain ramp, then the post-fader racks, in place.
    void processPostFaderInPlace(const ChannelHandle& inputHandle,
            const ChannelHandle& outputHandle,
            CSAMPLE* pInOut,
            unsigned int numSamples,
            unsigned int sampleRate,
            const GroupFeatureState& groupFeatures,
            CSAMPLE_GAIN oldGain = CSAMPLE_GAIN_ONE,
            CSAMPLE_GAIN newGain = CSAMPLE_GAIN_ONE);

    // The post-fader racks on the gain-ramped source, added into pOut. The
    // source is never written.
    void processPostFaderAndMix(const ChannelHandle& inputHandle,
            const ChannelHandle& outputHandle,
            const CSAMPLE* pIn,
            CSAMPLE* pOut,
            unsigned int numSamples,
            unsigned int sampleRate,
            const GroupFeatureState& groupFeatures,
            CSAMPLE_GAIN oldGain = CSAMPLE_GAIN_ONE,
            CSAMPLE_GAIN newGain = CSAMPLE_GAIN_ONE);

    bool processEffectsRequest(EffectsRequest& message,
            EffectsResponsePipe* pResponsePipe) override;

  private:
    typedef QVarLengthArray<EngineEffectRack*, kMaxObjects> RackList;

    bool addEffectRack(EngineEffectRack* pRack, int stage);
    bool removeEffectRack(EngineEffectRack* pRack, int stage);
    void handleRequest(EffectsRequest* pRequest);
    void processInPlace(int stage,
            const ChannelHandle& inputHandle,
            const ChannelHandle& outputHandle,
            CSAMPLE* pInOut,
            unsigned int numSamples,
            unsigned int sampleRate,
            const GroupFeatureState& groupFeatures,
            CSAMPLE_GAIN oldGain,
            CSAMPLE_GAIN newGain);

    EffectsResponsePipe* m_pResponsePipe;
    RackList m_racks[kNumStages];
    QVarLengthArray<EngineEffectChain*, kMaxObjects> m_chains;
    QVarLengthArray<EngineEffect*, kMaxObjects> m_effects;
    tarvo::SampleBuffer m_buffer1;
    tarvo::SampleBuffer m_buffer2;
};
