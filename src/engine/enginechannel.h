#pragma once

#include <QString>

#include "engine/channelhandle.h"
#include "engine/engineobject.h"
#include "engine/enginevumeter.h"

class ControlProxy;
class ControlPushButton;
class EffectsManager;
class EngineBuffer;
class EngineEffectsManager;

// A channel of the master mixer (deck, microphone, auxiliary). The mixer
// owns it once added, asks it each callback whether it is active and where
// it wants to go, and lets it fill its buffer.
class EngineChannel : public EngineObject {
    Q_OBJECT
  public:
    enum Orientation {
        LEFT = 0,
        CENTER = 1, // not on the crossfader
        RIGHT = 2,
    };

    EngineChannel(const ChannelHandleAndGroup& handleGroup,
            Orientation defaultOrientation,
            EffectsManager* pEffectsManager);
    ~EngineChannel() override;

    // Engine thread, calls of one callback in this order: isActive, the
    // routing queries, process, collectFeatures, then postProcess once
    // every active channel was processed.
    void process(CSAMPLE* pOut, const int iBufferSize) override = 0;
    void collectFeatures(GroupFeatureState* pGroupFeatures) const override = 0;
    virtual Orientation getOrientation() const;
    virtual const QString& getGroup() const;
    virtual bool isActive() = 0;
    virtual bool isPflEnabled() const;
    virtual bool isMasterEnabled() const;
    virtual bool isTalkoverEnabled() const;
    virtual void postProcess(const int iBufferSize) = 0;
    virtual EngineBuffer* getEngineBuffer();

    ChannelHandle getHandle() const {
        return m_handleGroup.handle();
    }

    void setPfl(bool enabled);
    void setMaster(bool enabled);

  protected:
    // The channel's pre-fader effects on its buffer, in place; nothing
    // without engine effects. Engine thread.
    void processPreFaderEffects(CSAMPLE* pInOut, int iBufferSize) const;

    const ChannelHandleAndGroup m_handleGroup;
    EffectsManager* m_pEffectsManager; // borrowed, may be null

    EngineVuMeter m_vuMeter;
    ControlProxy* m_pSampleRate;
    // Input samples of the current callback, set by the sound system just
    // before the mixer runs (engine thread).
    const CSAMPLE* m_sampleBuffer;

  private slots:
    void slotOrientationLeft(double v);
    void slotOrientationRight(double v);
    void slotOrientationCenter(double v);

  private:
    ControlPushButton* m_pMaster;
    ControlPushButton* m_pPFL;
    ControlPushButton* m_pOrientation;
    ControlPushButton* m_pOrientationLeft;
    ControlPushButton* m_pOrientationRight;
    ControlPushButton* m_pOrientationCenter;
    ControlPushButton* m_pTalkover;
    EngineEffectsManager* m_pEngineEffectsManager; // null without effects
    ChannelHandle m_masterHandle;
};
