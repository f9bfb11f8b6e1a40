#pragma once

#include <QObject>
#include <QString>

#include "engine/enginesidechaincompressor.h"
#include "preferences/usersettings.h"

class ControlPotmeter;
class ControlProxy;
class ControlPushButton;

// Lowers the crossfader buses while the talkover mix carries signal. Keeps
// its strength ("duckStrength", x100) and mode ("duckMode") in the settings.
class EngineTalkoverDucking : public QObject, public EngineSideChainCompressor {
    Q_OBJECT
  public:
    enum TalkoverDuckSetting {
        OFF = 0,
        AUTO = 1,
        MANUAL = 2,
    };

    EngineTalkoverDucking(UserSettingsPointer pConfig, const QString& group);
    ~EngineTalkoverDucking() override;

    // Engine thread. A mode value other than 0, 1 or 2 counts as OFF.
    TalkoverDuckSetting getMode() const;

    // Engine thread: the ducking gain for one buffer; only AUTO advances the
    // compressor.
    CSAMPLE getGain(int numFrames);

  public slots:
    // These run in the thread that changed the control.
    void slotSampleRateChanged(double);
    void slotDuckStrengthChanged(double);
    void slotDuckModeChanged(double);

  private:
    void applyParameters(double sampleRate, double strength);
    void warnIfInvalidMode(double mode) const;

    UserSettingsPointer m_pConfig;
    const QString m_group;
    ControlProxy* m_pMasterSampleRate; // child of this object
    ControlPotmeter* m_pDuckStrength;
    ControlPushButton* m_pTalkoverDucking;
};
