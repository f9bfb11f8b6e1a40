/*
 * Keeps a deck's pitch ratio, tempo ratio, pitch knobs and displayed key consistent with each
 * other. Pitch, rate and file key changes do not compute in their slots: they set a bit through
 * requestUpdate, and whichever thread holds m_gate runs the matching update and publishes the
 * result in m_pitchRateInfo, where the engine reads it. Key, sync and reset actions are first
 * turned into a value of m_pPitch and then take the same path. The updates keep pitchRatio equal
 * to the speed-slider part times pitchTweakRatio.
 */
#include "engine/keycontrol.h"

#include <cmath>

#include "control/controlobject.h"
#include "control/controlpotmeter.h"
#include "control/controlpushbutton.h"
#include "engine/enginebuffer.h"
#include "track/keyutils.h"

namespace {

// keylockMode: what engaging keylock keeps (0: the original key).
constexpr double kLockCurrentKey = 1.0;
// keyunlockMode: what releasing keylock keeps.
constexpr double kUnlockKeepLockedKey = 1.0;

bool isKnownKey(KeyUtils::ChromaticKey key) {
    return key != tarvo::track::io::key::INVALID && KeyUtils::isValidKey(key);
}

} // namespace

KeyControl::KeyControl(const QString& group, UserSettingsPointer pConfig)
        : EngineControl(group, pConfig),
          m_pPitch(new ControlPotmeter(ConfigKey(group, "pitch"), -6.0, 6.0)),
          m_pPitchAdjust(new ControlPotmeter(ConfigKey(group, "pitch_adjust"), -3.0, 3.0)),
          m_pButtonSyncKey(new ControlPushButton(ConfigKey(group, "sync_key"))),
          m_pButtonResetKey(new ControlPushButton(ConfigKey(group, "reset_key"))),
          m_pFileKey(new ControlObject(ConfigKey(group, "file_key"))),
          m_pEngineKey(new ControlObject(ConfigKey(group, "key"))),
          m_pEngineKeyDistance(
                  new ControlPotmeter(ConfigKey(group, "visual_key_distance"), -0.5, 0.5)),
          m_keylockMode(new ControlPushButton(ConfigKey(group, "keylockMode"))),
          m_keyunlockMode(new ControlPushButton(ConfigKey(group, "keyunlockMode"))),
          m_pRateSlider(ControlObject::getControl(ConfigKey(group, "rate"))),
          m_pRateRange(ControlObject::getControl(ConfigKey(group, "rateRange"))),
          m_pRateDir(ControlObject::getControl(ConfigKey(group, "rate_dir"))),
          m_pVCEnabled(ControlObject::getControl(ConfigKey(group, "vinylcontrol_enabled"), false)),
          m_pVCRate(ControlObject::getControl(ConfigKey(group, "vinylcontrol_rate"), false)),
          m_pKeylock(ControlObject::getControl(ConfigKey(group, "keylock"))),
          m_pitchRateInfo(PitchTempoRatio{}),
          m_updateRequests(0) {
    // Whole semitones with the big steps, tenths with the small ones.
    m_pPitch->setStepCount(12);
    m_pPitch->setSmallStepCount(120);
    m_pPitchAdjust->setStepCount(6);
    m_pPitchAdjust->setSmallStepCount(60);
    m_keylockMode->setButtonMode(ControlPushButton::TOGGLE);
    m_keyunlockMode->setButtonMode(ControlPushButton::TOGGLE);

    connect(m_pPitch, &ControlObject::valueChanged,
            this, &KeyControl::slotPitchChanged, Qt::DirectConnection);
    connect(m_pPitchAdjust, &ControlObject::valueChanged,
            this, &KeyControl::slotPitchAdjustChanged, Qt::DirectConnection);
    connect(m_pButtonSyncKey, &ControlObject::valueChanged,
            this, &KeyControl::slotSyncKey, Qt::DirectConnection);
    connect(m_pButtonResetKey, &ControlObject::valueChanged,
            this, &KeyControl::slotResetKey, Qt::DirectConnection);
    connect(m_pFileKey, &ControlObject::valueChanged,
            this, &KeyControl::slotFileKeyChanged, Qt::DirectConnection);
    connect(m_pEngineKey, &ControlObject::valueChanged,
            this, &KeyControl::slotSetEngineKey, Qt::DirectConnection);
    connect(m_pEngineKeyDistance, &ControlObject::valueChanged,
            this, &KeyControl::slotSetEngineKeyDistance, Qt::DirectConnection);

    // The rate controls are looked up, not created here, so they have to exist before this object;
    // a null one is skipped and read as a default in updateRate.
    for (ControlObject* pControl :
            {m_pRateSlider, m_pRateRange, m_pRateDir, m_pVCEnabled, m_pVCRate, m_pKeylock}) {
        connectRateControl(pControl);
    }
}

// Deletes what the constructor created; the rate, vinyl and keylock controls were borrowed and are
// left alone.
KeyControl::~KeyControl() {
    delete m_pPitch;
    delete m_pPitchAdjust;
    delete m_pButtonSyncKey;
    delete m_pButtonResetKey;
    delete m_pFileKey;
    delete m_pEngineKey;
    delete m_pEngineKeyDistance;
    delete m_keylockMode;
    delete m_keyunlockMode;
}

void KeyControl::connectRateControl(ControlObject* pControl) {
    if (!pControl) {
        return;
    }
    connect(pControl, &ControlObject::valueChanged,
            this, &KeyControl::slotRateChanged, Qt::DirectConnection);
    // Changes made by the engine arrive through a signal of their own, so both are needed to
    // follow the rate.
    connect(pControl, &ControlObject::valueChangedFromEngine,
            this, &KeyControl::slotRateChanged, Qt::DirectConnection);
}

// Applies pending requests first, so the caller gets a ratio that includes them. If the gate is
// taken, the last published ratio is returned and the bits stay set for a later run.
KeyControl::PitchTempoRatio KeyControl::getPitchTempoRatio() {
    if (m_gate.enterEngine()) {
        runRequestedUpdates();
        m_gate.leave();
    }
    return m_pitchRateInfo.getValue();
}

double KeyControl::getKey() const {
    return m_pEngineKey->get();
}

void KeyControl::requestUpdate(UpdateRequest request) {
    // The bit is set before the gate is tried, so a failed try loses nothing: a holder in the loop
    // below checks again after leaving, and one in getPitchTempoRatio leaves the bit to the next
    // call.
    m_updateRequests.fetch_or(request, std::memory_order_release);
    if (m_gate.isHeldByThisThread()) {
        // A control change inside an update: the running loop takes it.
        return;
    }
    // Another thread may leave the gate just before our request arrived,
    // so this one tries again for as long as requests are left.
    while (m_updateRequests.load(std::memory_order_acquire) != 0 && m_gate.tryEnter()) {
        runRequestedUpdates();
        m_gate.leave();
    }
}

void KeyControl::runRequestedUpdates() {
    int requests;
    // Takes all bits at once; a request made during the pass sets its bit anew and gets another
    // pass. Repeated changes of one control merge into one update, which works because the updates
    // read the controls instead of a passed value.
    while ((requests = m_updateRequests.exchange(0, std::memory_order_acq_rel)) != 0) {
        if (requests & kUpdatePitch) {
            updatePitch();
        }
        if (requests & kUpdatePitchAdjust) {
            updatePitchAdjust();
        }
        if (requests & kUpdateRate) {
            updateRate();
        }
        if (requests & kUpdateFileKey) {
            // A new file key changes the shown key but not the ratios; 12 semitones make one
            // octave, so a pitch of 6 is passed as 0.5.
            updateKeyCOs(m_pFileKey->get(), m_pPitch->get() / 12.0);
        }
    }
}

void KeyControl::slotPitchChanged(double) {
    requestUpdate(kUpdatePitch);
}

void KeyControl::slotPitchAdjustChanged(double) {
    requestUpdate(kUpdatePitchAdjust);
}

void KeyControl::slotRateChanged() {
    requestUpdate(kUpdateRate);
}

void KeyControl::updatePitch() {
    PitchTempoRatio info = m_pitchRateInfo.getValue();
    // The pitch knob moves the whole pitch; the speed-slider part stays, so
    // the tweak takes up the change.
    const double speedSlider = speedSliderPart(info);
    info.pitchRatio = std::pow(2.0, m_pPitch->get() / 12.0);
    // With a speed-slider part of 1.1 and the pitch set to 0, the ratio is 1.0, the tweak 1 / 1.1
    // = 0.909 and pitch_adjust shows about -1.65 semitones.
    info.pitchTweakRatio = info.pitchRatio / speedSlider;
    m_pitchRateInfo.setValue(info);
    m_pPitchAdjust->set(12.0 * std::log2(info.pitchTweakRatio));
    updateKeyCOs(m_pFileKey->get(), std::log2(info.pitchRatio));
}

// The counterpart of updatePitch: the tweak is given and the whole pitch follows. With a
// speed-slider part of 1.1, an adjustment of 1 semitone gives 1.1 * 1.0595 = 1.165, shown as a
// pitch of about 2.65.
void KeyControl::updatePitchAdjust() {
    PitchTempoRatio info = m_pitchRateInfo.getValue();
    const double speedSlider = speedSliderPart(info);
    info.pitchTweakRatio = std::pow(2.0, m_pPitchAdjust->get() / 12.0);
    info.pitchRatio = speedSlider * info.pitchTweakRatio;
    m_pitchRateInfo.setValue(info);
    updateKeyCOs(m_pFileKey->get(), std::log2(info.pitchRatio));
}

void KeyControl::updateRate() {
    PitchTempoRatio info = m_pitchRateInfo.getValue();
    // While vinyl control is enabled its rate replaces the slider's.
    if (m_pVCEnabled && m_pVCEnabled->get() > 0.0 && m_pVCRate) {
        info.tempoRatio = m_pVCRate->get();
    } else {
        const double rateDir = m_pRateDir ? m_pRateDir->get() : 0.0;
        const double rateRange = m_pRateRange ? m_pRateRange->get() : 0.0;
        const double rate = m_pRateSlider ? m_pRateSlider->get() : 0.0;
        // Direction -1, range 0.08 and slider 0.5 give 0.96; a missing control counts as 0 and
        // leaves the tempo at 1.0.
        info.tempoRatio = 1.0 + rateDir * rateRange * rate;
    }
    // A ratio of 0 must not get further: it would be a divisor when keylock is released, and
    // without keylock it would make the pitch ratio 0, whose logarithm is infinite. A keylock
    // change made meanwhile is handled at the next nonzero tempo, because info.keylock is not
    // touched here.
    if (info.tempoRatio == 0.0) {
        // Standing still: the pitch keeps what it was.
        m_pitchRateInfo.setValue(info);
        return;
    }

    double speedSlider = speedSliderPart(info);
    const bool keylockOn = m_pKeylock && m_pKeylock->get() > 0.0;
    if (keylockOn) {
        // Acts just on the change from off to on, which info.keylock remembers. After that the
        // speed-slider part stays frozen, so the slider moves the tempo and not the pitch. Engaged
        // at tempo 1.05, the part becomes 1.05 in current-key mode and 1.0 otherwise.
        if (!info.keylock) {
            speedSlider = m_keylockMode->get() == kLockCurrentKey ? info.tempoRatio : 1.0;
            info.keylock = true;
        }
    } else {
        if (info.keylock) {
            // Locked at part 1.0 with tempo 1.05 and tweak 1.0, the tweak becomes 0.952.
            // Multiplied by the new part 1.05 below, the pitch ratio is still 1.0, so nothing
            // jumps.
            if (m_keyunlockMode->get() == kUnlockKeepLockedKey) {
                // The heard pitch moves into the tweak.
                info.pitchTweakRatio = speedSlider / info.tempoRatio * info.pitchTweakRatio;
                m_pPitchAdjust->set(12.0 * std::log2(info.pitchTweakRatio));
            } else if (m_keylockMode->get() == kLockCurrentKey) {
                info.pitchTweakRatio = 1.0;
            }
            info.keylock = false;
        }
        // Without keylock the pitch follows the tempo, as on a turntable.
        speedSlider = info.tempoRatio;
    }
    info.pitchRatio = info.pitchTweakRatio * speedSlider;
    m_pitchRateInfo.setValue(info);
    updateKeyCOs(m_pFileKey->get(), std::log2(info.pitchRatio));
}

// Shows a pitch shift on the key, distance and pitch controls. pitchOctaves is the base-2
// logarithm of the pitch ratio, so 0.25 sets the pitch to 3 semitones.
void KeyControl::updateKeyCOs(double fileKeyNumeric, double pitchOctaves) {
    const KeyUtils::ChromaticKey fileKey = KeyUtils::keyFromNumericValue(fileKeyNumeric);
    const QPair<KeyUtils::ChromaticKey, double> adjusted =
            KeyUtils::scaleKeyOctaves(fileKey, pitchOctaves);
    m_pEngineKey->set(KeyUtils::keyToNumericValue(adjusted.first));
    m_pEngineKeyDistance->set(adjusted.second);
    m_pPitch->set(pitchOctaves * 12.0);
}

void KeyControl::slotFileKeyChanged(double) {
    requestUpdate(kUpdateFileKey);
}

void KeyControl::setPitchToKey(double key, double distance) {
    const KeyUtils::ChromaticKey fileKey = KeyUtils::keyFromNumericValue(m_pFileKey->get());
    const KeyUtils::ChromaticKey wantedKey = KeyUtils::keyFromNumericValue(key);
    // Without two known keys there is no step count, so the pitch stays as it is.
    if (!isKnownKey(fileKey) || !isKnownKey(wantedKey)) {
        return;
    }
    // Both terms are semitones relative to the file key: 2 steps and a distance of 0.25 give a
    // pitch of 2.25, whatever the pitch was before.
    m_pPitch->set(KeyUtils::shortestStepsToKey(fileKey, wantedKey) + distance);
    // Requests the update explicitly, so it does not depend on set running the slot; a second
    // request merely computes the same result again.
    slotPitchChanged(m_pPitch->get());
}

void KeyControl::slotSetEngineKey(double key) {
    // A new key keeps the present distance from the exact key; slotSetEngineKeyDistance does the
    // reverse and keeps the key.
    setPitchToKey(key, m_pEngineKeyDistance->get());
}

void KeyControl::slotSetEngineKeyDistance(double distance) {
    setPitchToKey(m_pEngineKey->get(), distance);
}

void KeyControl::slotSyncKey(double value) {
    // Acts on the press; the release arrives as 0.
    if (value <= 0) {
        return;
    }
    EngineBuffer* pOtherEngineBuffer = pickSyncTarget();
    if (!pOtherEngineBuffer) {
        return;
    }
    const QString otherGroup = pOtherEngineBuffer->getGroup();
    const KeyUtils::ChromaticKey fileKey = KeyUtils::keyFromNumericValue(m_pFileKey->get());
    const KeyUtils::ChromaticKey otherKey =
            KeyUtils::keyFromNumericValue(ControlObject::get(ConfigKey(otherGroup, "key")));
    if (!isKnownKey(fileKey) || !isKnownKey(otherKey)) {
        return;
    }
    const double otherDistance = ControlObject::get(ConfigKey(otherGroup, "visual_key_distance"));
    // Counted from this deck's file key, not its current key, because m_pPitch is the whole shift
    // and replaces the old one. Adding the other deck's distance detunes both decks alike.
    m_pPitch->set(KeyUtils::shortestStepsToCompatibleKey(fileKey, otherKey) + otherDistance);
    slotPitchChanged(m_pPitch->get());
}

// Pitch 0 means the file's own key, not a neutral tweak: if the speed slider shifts the pitch,
// updatePitch sets the tweak to cancel that shift.
void KeyControl::slotResetKey(double value) {
    if (value > 0) {
        m_pPitch->set(0.0);
        slotPitchChanged(0.0);
    }
}
