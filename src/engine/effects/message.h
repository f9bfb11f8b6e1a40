#pragma once

#include <QtGlobal>
#include <cstring>

#include "engine/channelhandle.h"
#include "engine/effects/effectsdefs.h"
#include "util/messagepipe.h"

class EngineEffect;
class EngineEffectChain;
class EngineEffectRack;

// A change to the engine-side mirror. Made and freed on the GUI thread,
// handed to the engine by pointer; between writing it and reading its
// answer only the engine touches it.
struct EffectsRequest {
    enum MessageType {
        ADD_EFFECT_RACK = 0,
        REMOVE_EFFECT_RACK,
        ADD_CHAIN_TO_RACK,
        REMOVE_CHAIN_FROM_RACK,
        SET_CHAIN_PARAMETERS,
        ADD_EFFECT_TO_CHAIN,
        REMOVE_EFFECT_FROM_CHAIN,
        ENABLE_CHAIN_FOR_INPUT,
        DISABLE_CHAIN_FOR_INPUT,
        SET_EFFECT_PARAMETERS,
        SET_PARAMETER_VALUE,
        NUM_REQUEST_TYPES
    };

    EffectsRequest()
            : type(NUM_REQUEST_TYPES),
              request_id(-1),
              minimum(0),
              maximum(0),
              default_value(0),
              value(0) {
        pTargetRack = nullptr;
        pTargetChain = nullptr;
        pTargetEffect = nullptr;
        // The largest member of the payload covers all of it.
        static_assert(sizeof(DisableInputChannelForChain) >= sizeof(SetEffectChainParameters) &&
                        sizeof(DisableInputChannelForChain) >= sizeof(EnableInputChannelForChain),
                "the payload is zeroed through its largest member");
        std::memset(static_cast<void*>(&DisableInputChannelForChain), 0,
                sizeof(DisableInputChannelForChain));
    }

    MessageType type;
    qint64 request_id;

    union {
        EngineEffectRack* pTargetRack;
        EngineEffectChain* pTargetChain;
        EngineEffect* pTargetEffect;
    };

    union {
        struct {
            EngineEffectRack* pRack;
            int signalProcessingStage;
        } AddEffectRack;
        struct {
            EngineEffectRack* pRack;
            int signalProcessingStage;
        } RemoveEffectRack;
        struct {
            EngineEffectChain* pChain;
            int iIndex;
        } AddChainToRack;
        struct {
            EngineEffectChain* pChain;
            int iIndex;
        } RemoveChainFromRack;
        struct {
            bool enabled;
            EffectChainMixMode mix_mode;
            double mix;
        } SetEffectChainParameters;
        struct {
            EngineEffect* pEffect;
            int iIndex;
        } AddEffectToChain;
        struct {
            EngineEffect* pEffect;
            int iIndex;
        } RemoveEffectFromChain;
        struct {
            EffectStatesArray* pEffectStatesMapArray;
            const ChannelHandle* pChannelHandle;
        } EnableInputChannelForChain;
        struct {
            const ChannelHandle* pChannelHandle;
            // Written by the engine when it answers: the effects that held
            // states of the input, whose states the GUI then frees.
            EngineEffect* pEffectsHoldingStates[kMaxEffectsPerChain];
        } DisableInputChannelForChain;
        struct {
            bool enabled;
        } SetEffectParameters;
        struct {
            int iParameter;
        } SetParameterParameters;
    };

    double minimum;
    double maximum;
    double default_value;
    double value;
};

// The answer to one request, copied by value through the pipe.
struct EffectsResponse {
    enum StatusCode {
        OK = 0,
        UNHANDLED_TYPE,
        NO_SUCH_RACK,
        NO_SUCH_CHAIN,
        NO_SUCH_EFFECT,
        NO_SUCH_PARAMETER,
        REJECTED,
        NO_STATUS,
        NUM_STATUS_CODES
    };

    EffectsResponse()
            : request_id(-1),
              success(false),
              status(NO_STATUS) {
    }

    explicit EffectsResponse(const EffectsRequest& request, bool succeeded = false)
            : request_id(request.request_id),
              success(succeeded),
              status(NO_STATUS) {
    }

    qint64 request_id;
    bool success;
    StatusCode status;
};

typedef MessagePipe<EffectsRequest*, EffectsResponse> EffectsRequestPipe;
typedef MessagePipe<EffectsResponse, EffectsRequest*> EffectsResponsePipe;
typedef TwoWayMessagePipe<EffectsRequest*, EffectsResponse> EffectsTwoWayPipe;

// An engine object that takes requests (engine thread). For the types it
// handles it writes the answer and returns true; other types return false
// without answering.
class EffectsRequestHandler {
  public:
    virtual bool processEffectsRequest(EffectsRequest& message,
            EffectsResponsePipe* pResponsePipe) = 0;
    virtual ~EffectsRequestHandler() = default;
};
