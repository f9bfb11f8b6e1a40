#pragma once

#include <memory>

#include "engine/enginecontrol.h"
#include "util/movingaveragefilter.h"

class BpmControl;
class ControlObject;
class ControlPotmeter;
class ControlPushButton;
class ControlProxy;
class ControlTTRotary;
class PositionScratchController;

// The deck control that owns the rate slider and everything that changes
// the speed for a moment: fast search, temporary and permanent rate
// buttons, jog, wheel, controller scratching, position scratching, reverse
// and reverse roll. The engine buffer asks it for the speed once per
// callback.
class RateControl : public EngineControl {
    Q_OBJECT
  public:
    enum class RampMode {
        Stepping = 0,
        Linear = 1,
    };

    RateControl(const QString& group, UserSettingsPointer pConfig);
    ~RateControl() override;

    // Process-wide amounts in percent, shared by every deck.
    static void setTempRateAmount1(double percent); // coarse
    static void setTempRateAmount2(double percent); // fine
    static void setPermRateAmount1(double percent);
    static void setPermRateAmount2(double percent);
    static void setRateRampMode(RampMode mode);
    static void setRateRampSensitivity(double sensitivity);

    // Set-up: the deck's BPM control, which gives a sync follower its rate.
    void setBpmControl(BpmControl* pBpmControl) {
        m_pBpmControl = pBpmControl;
    }

    // Engine thread, once per callback: the deck's speed.
    double calculateSpeed(double baseRate,
            double speed,
            bool paused,
            int samplesPerBuffer,
            bool* pReportScratching,
            bool* pReportReverse);

    // Engine thread: the position scratch controller's last play position.
    void notifySeek(double newPosition) override;

  public slots:
    void slotControlFastForward(double value);
    void slotControlFastBack(double value);
    void slotControlRatePermUp(double value);
    void slotControlRatePermUpSmall(double value);
    void slotControlRatePermDown(double value);
    void slotControlRatePermDownSmall(double value);
    void slotReverseRollActivate(double value);

  private:
    void processTempRate(int samplesPerBuffer);
    double getJogFactor();
    void changeRate(double amountPercent);

    ControlObject* m_pRateDir;
    ControlPotmeter* m_pRateRange;
    ControlPotmeter* m_pRateSlider;
    ControlPotmeter* m_pRateSearch;
    ControlPushButton* m_pReverseButton;
    ControlPushButton* m_pForwardButton;
    ControlPushButton* m_pBackButton;
    ControlPushButton* m_pReverseRollButton;
    ControlProxy* m_pSlipEnabled;
    ControlObject* m_pVCEnabled;    // looked up, may be missing
    ControlObject* m_pVCScratching; // looked up, may be missing
    ControlObject* m_pVCMode;       // looked up, may be missing
    ControlPushButton* m_pButtonRatePermDown;
    ControlPushButton* m_pButtonRatePermDownSmall;
    ControlPushButton* m_pButtonRatePermUp;
    ControlPushButton* m_pButtonRatePermUpSmall;
    ControlPushButton* m_pButtonRateTempDown;
    ControlPushButton* m_pButtonRateTempDownSmall;
    ControlPushButton* m_pButtonRateTempUp;
    ControlPushButton* m_pButtonRateTempUpSmall;
    ControlObject* m_pSampleRate; // [Master] samplerate, looked up
    ControlTTRotary* m_pWheel;
    ControlObject* m_pScratch2;
    ControlPushButton* m_pScratch2Enable;
    ControlPushButton* m_pScratch2Scratching;
    ControlObject* m_pJog;
    ControlProxy* m_pSyncMode;

    BpmControl* m_pBpmControl; // not owned; null until set

    std::unique_ptr<PositionScratchController> m_pScratchController;
    MovingAverageFilter m_jogFilter;
    double m_dTempRateChange; // the temporary offset, within -1 .. 1
    bool m_bTempStarted;
    double m_dRateTempRampChange; // step per callback in linear mode
};
