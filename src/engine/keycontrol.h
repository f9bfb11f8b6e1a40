#pragma once

#include <atomic>

#include "control/atomicring.h"
#include "engine/enginecontrol.h"

class ControlObject;
class ControlPotmeter;
class ControlPushButton;

// The deck control that turns the rate slider, the pitch knobs and keylock
// into the tempo and pitch ratios of each callback, and keeps the deck's
// key controls in step: the key the deck sounds in, its distance from a
// clean key, and key sync with another deck.
class KeyControl : public EngineControl {
    Q_OBJECT
  public:
    struct PitchTempoRatio {
        double pitchRatio = 1.0;      // speed-slider part times tweak part
        double tempoRatio = 1.0;      // from the rate slider or vinyl
        double pitchTweakRatio = 1.0; // the pitch_adjust part
        bool keylock = false;         // whether keylock is engaged
    };

    // Speed-slider part of a record.
    static double speedSliderPart(const PitchTempoRatio& ratio) {
        return ratio.pitchRatio / ratio.pitchTweakRatio;
    }

    KeyControl(const QString& group, UserSettingsPointer pConfig);
    ~KeyControl() override;

    // Engine thread: runs the updates that the slots have asked for since
    // the last call, then returns the record.
    PitchTempoRatio getPitchTempoRatio();
    // The numeric key the deck sounds in.
    double getKey() const;

  public slots:
    void slotPitchChanged(double);
    void slotPitchAdjustChanged(double);
    void slotRateChanged();
    void slotFileKeyChanged(double value);
    void slotSetEngineKey(double key);
    void slotSetEngineKeyDistance(double distance);
    void slotSyncKey(double value);
    void slotResetKey(double value);

  private:
    void updatePitch();
    void updatePitchAdjust();
    void updateRate();
    // Sets key, visual_key_distance and pitch from the file key moved by
    // the octaves.
    void updateKeyCOs(double fileKeyNumeric, double pitchOctaves);
    // pitch := the steps from the file key to the key plus the distance.
    void setPitchToKey(double key, double distance);
    void connectRateControl(ControlObject* pControl);

    ControlPotmeter* m_pPitch;
    ControlPotmeter* m_pPitchAdjust;
    ControlPushButton* m_pButtonSyncKey;
    ControlPushButton* m_pButtonResetKey;
    ControlObject* m_pFileKey;
    ControlObject* m_pEngineKey;
    ControlPotmeter* m_pEngineKeyDistance;
    ControlPushButton* m_keylockMode;
    ControlPushButton* m_keyunlockMode;

    // Looked up; the vinyl controls may be missing.
    ControlObject* m_pRateSlider;
    ControlObject* m_pRateRange;
    ControlObject* m_pRateDir;
    ControlObject* m_pVCEnabled;
    ControlObject* m_pVCRate;
    ControlObject* m_pKeylock;

    // Written by the slots' thread and by the engine thread; each update
    // recomputes it from the controls.
    AtomicRing<PitchTempoRatio> m_pitchRateInfo;
    std::atomic<int> m_updatePitchRequest;
    std::atomic<int> m_updatePitchAdjustRequest;
    std::atomic<int> m_updateRateRequest;
};
