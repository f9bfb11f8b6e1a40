#pragma once

#include "engine/engineinputchannel.h"

// An auxiliary (line-level) input: goes to the master mix like a deck.
class EngineAux : public EngineInputChannel {
    Q_OBJECT
  public:
    EngineAux(const ChannelHandleAndGroup& handleGroup, EffectsManager* pEffectsManager);
    ~EngineAux() override;

  protected:
    void warnWrongInputType() const override;
};
