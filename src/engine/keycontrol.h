#pragma once

#include <atomic>

#include "control/atomicring.h"
#include "engine/enginecontrol.h"
#include "util/realtimestategate.h"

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
    // the last call, then returns the record. Never waits: while another
    // thread runs updates, the record as it stands.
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
    // Bits of m_updateRequests, applied in this order.
    enum UpdateRequest {
        kUpdatePitch = 1,
        kUpdatePitchAdjust = 2,
        kUpdateRate = 4,
        kUpdateFileKey = 8,
    };
    // Any thread but the engine's: asks for the update, and runs it (with
    // those asked for before) when the gate lets this thread in.
    void requestUpdate(UpdateRequest request);
    // By the gate's holder: runs the requested updates until none is left.
    void runRequestedUpdates();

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

    // Written by the gate's holder only (each update recomputes it from
    // the controls and the record before); read by the engine thread.
    AtomicRing<PitchTempoRatio> m_pitchRateInfo;
    // UpdateRequest bits: set by the slots, taken by the gate's holder.
    std::atomic<int> m_updateRequests;
    RealtimeStateGate m_gate;
};
