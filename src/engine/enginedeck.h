#pragma once

#include <atomic>

#include "engine/enginechannel.h"
#include "preferences/usersettings.h"
#include "soundio/audiodestination.h"
#include "soundio/audiopath.h"

class ControlObject;
class ControlPushButton;
class EngineBuffer;
class EngineMaster;
class EnginePregain;

// The mixer channel of a track player (deck, sampler, preview deck). Owns
// the player's playback engine and pregain stage; each callback it hands
// the master mixer the engine's output or, while passthrough is on, the
// deck's vinyl-control input as it arrives.
class EngineDeck : public EngineChannel, public AudioDestination {
    Q_OBJECT
  public:
    EngineDeck(const ChannelHandleAndGroup& handleGroup,
            UserSettingsPointer pConfig,
            EngineMaster* pMixingEngine,
            EffectsManager* pEffectsManager,
            EngineChannel::Orientation defaultOrientation = CENTER);
    ~EngineDeck() override;

    // Engine thread.
    void process(CSAMPLE* pOut, const int iBufferSize) override;
    void collectFeatures(GroupFeatureState* pGroupFeatures) const override;
    bool isActive() override;
    void postProcess(const int iBufferSize) override;

    EngineBuffer* getEngineBuffer() override;

    // Sound callback thread, before the mixer runs.
    void receiveBuffer(AudioInput input, const CSAMPLE* pBuffer, unsigned int iNumFrames) override;
    // Thread that configures the sound devices.
    void onInputConfigured(AudioInput input) override;
    void onInputUnconfigured(AudioInput input) override;

  signals:
    void noPassthroughInputConfigured();

  public slots:
    void slotPassingToggle(double v);
    void slotPassthroughChangeRequest(double v);

  private:
    void setInputConfigured(AudioInput input, double value);

    UserSettingsPointer m_pConfig;
    EngineBuffer* m_pBuffer;
    EnginePregain* m_pPregain;

    ControlObject* m_pInputConfigured;
    ControlPushButton* m_pPassing;
    // Written by the thread that sets passthrough, read by the callback.
    std::atomic<bool> m_bPassthroughIsActive;
    bool m_bPassthroughWasActive;
    bool m_wasActive;
};
