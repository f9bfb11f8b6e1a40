#pragma once

#include "engine/engineinputchannel.h"

// A microphone: stays out of the master mix and reaches the listeners
// through the talkover bus.
class EngineMicrophone : public EngineInputChannel {
    Q_OBJECT
  public:
    EngineMicrophone(const ChannelHandleAndGroup& handleGroup, EffectsManager* pEffectsManager);
    ~EngineMicrophone() override;

  protected:
    void warnWrongInputType() const override;
};
