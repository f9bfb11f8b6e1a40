#pragma once

#include <QVarLengthArray>

#include "engine/channelhandle.h"
#include "engine/effects/message.h"
#include "engine/effects/positionlist.h"
#include "engine/groupfeaturestate.h"
#include "util/samplebuffer.h"

class EngineEffectChain;

// The engine-side mirror of a rack: its chains by position, run one after
// the other. Built on the GUI thread, then changed only by requests and run
// on the engine thread.
class EngineEffectRack : public EffectsRequestHandler {
  public:
    static constexpr int kMaxChains = 256;

    explicit EngineEffectRack(int iRackNumber);
    ~EngineEffectRack() override;

    bool processEffectsRequest(EffectsRequest& message,
            EffectsResponsePipe* pResponsePipe) override;

    // Engine thread. In place when pIn == pOut. Returns whether any chain
    // processed; a separate output is not written otherwise.
    bool process(const ChannelHandle& inputHandle,
            const ChannelHandle& outputHandle,
            const CSAMPLE* pIn,
            CSAMPLE* pOut,
            unsigned int numSamples,
            unsigned int sampleRate,
            const GroupFeatureState& groupFeatures);

    int numChains() const { return m_chains.size(); }
    bool holdsChain(const EngineEffectChain* pObject) const {
        return positionlist::contains(m_chains, pObject);
    }

  private:
    QString debugString() const {
        return QStringLiteral("EngineEffectRack%1").arg(m_iRackNumber);
    }
    bool addEffectChain(EngineEffectChain* pChain, int iIndex);
    bool removeEffectChain(EngineEffectChain* pChain, int iIndex);

    const int m_iRackNumber;
    QVarLengthArray<EngineEffectChain*, kMaxChains> m_chains;
    tarvo::SampleBuffer m_buffer1;
    tarvo::SampleBuffer m_buffer2;
};
