#pragma once

#include "engine/enginechannel.h"
#include "soundio/audiodestination.h"
#include "soundio/audiopath.h"

class ControlAudioTaperPot;
class ControlObject;

// A mixer channel fed by one sound-card input path (microphone, auxiliary):
// input x pregain, then the VU meter; silence and inactive without input.
class EngineInputChannel : public EngineChannel, public AudioDestination {
    Q_OBJECT
  public:
    ~EngineInputChannel() override;

    // Engine thread.
    void process(CSAMPLE* pOut, const int iBufferSize) override;
    void collectFeatures(GroupFeatureState* pGroupFeatures) const override;
    // Active in the callbacks in which the configured input delivered
    // samples; the meters drop to 0 on the first callback without.
    bool isActive() override;
    void postProcess(const int iBufferSize) override;

    // Sound callback thread, before the mixer runs.
    void receiveBuffer(AudioInput input, const CSAMPLE* pBuffer, unsigned int iNumFrames) override;
    // Thread that configures the sound devices.
    void onInputConfigured(AudioInput input) override;
    void onInputUnconfigured(AudioInput input) override;

  protected:
    EngineInputChannel(const ChannelHandleAndGroup& handleGroup,
            EffectsManager* pEffectsManager,
            AudioPath::AudioPathType acceptedType,
            bool masterOn);

    // Logged when a path of another type is configured for the channel.
    virtual void warnWrongInputType() const = 0;

  private:
    void setInputConfigured(AudioInput input, double value);

    const AudioPath::AudioPathType m_acceptedType;
    ControlObject* m_pInputConfigured;
    ControlAudioTaperPot* m_pPregain;
    bool m_wasActive = false;
};
