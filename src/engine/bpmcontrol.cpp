/*
 * Links a deck's tempo and beat phase to its rate slider and to other decks. The local BPM comes
 * from the beats around the play position, or from the file BPM without them, and multiplied by
 * the rate ratio it gives the engine BPM. Sync works in two ways: syncTempo() copies another
 * deck's tempo once, while calcSyncedRate() steers a follower continuously towards a target phase.
 * The user offset, a phase shift made by nudging, is shared by the distance, steering and seek
 * calculations. Track and beats are held twice, behind a mutex for the slots and in m_engineBeats
 * for the engine.
 */
#include "engine/bpmcontrol.h"


#include <algorithm>
#include <cmath>

#include "control/controllinpotmeter.h"
#include "control/controlobject.h"
#include "control/controlproxy.h"
#include "control/controlpushbutton.h"
#include "engine/enginebuffer.h"
#include "engine/groupfeaturestate.h"
#include "track/track.h"
#include "util/duration.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("BpmControl");

constexpr int kLocalBpmSpan = 4;
constexpr int kTapFilterLength = 5;
// Two seconds between taps corresponds to 30 BPM.
constexpr tarvo::Duration kTapMaxInterval = tarvo::Duration::fromNanos(2000000000);
constexpr int kMinTapIntervals = 4;
// Keeps the ratio above zero, since slotTapFilter() and collectFeatures() divide by it.
constexpr double kMinRateRatio = 0.000001;
constexpr double kBpmAdjustStep = 0.01;
constexpr double kBpmAdjustMin = 1.0;
constexpr double kTranslateSeconds = 0.01;

// Sync adjustment: beyond kTrainWheels the follower runs kCatchUp fast; at
// or below kSyncDeadband it plays unchanged; in between the correction is
// proportional to the error, moves by at most kMaxStep per callback and
// stays within 1 +- kMaxAdjustment.
constexpr double kTrainWheels = 0.2;
// Equals 1 + kMaxAdjustment, so catching up is no faster than the strongest proportional
// correction.
constexpr double kCatchUp = 1.05;
constexpr double kSyncDeadband = 0.01;
constexpr double kSyncGain = 0.7;
// Starting from 1.0, the correction needs three callbacks to reach its limit of 0.05, which avoids
// an abrupt change of speed.
constexpr double kMaxStep = 0.02;
constexpr double kMaxAdjustment = 0.05;

enum class SyncMode { None = 0, Follower = 1, Master = 2 };

// Control values are doubles, so they are compared exactly; any value other than 1 or 2 counts as
// no sync.
SyncMode toSyncMode(double value) {
    if (value == 1.0) {
        return SyncMode::Follower;
    }
    if (value == 2.0) {
        return SyncMode::Master;
    }
    return SyncMode::None;
}

// A shift of the beats by whole frames: an odd sample count would put the
// beats, and every position quantized to them, between the two channels of
// a frame. The integer part, lowered by one when odd.
double frameAlignedShift(double samples) {
    // 441.7 becomes 441 and then 440. A negative odd value also goes down, from -441 to -442.
    const double whole = std::trunc(samples);
    return std::fmod(whole, 2.0) != 0.0 ? whole - 1.0 : whole;
}

} // namespace

BpmControl::BpmControl(const QString& group, UserSettingsPointer pConfig)
        : EngineControl(group, pConfig),
          m_pPlayButton(new ControlProxy(group, "play", this)),
          m_pReverseButton(new ControlProxy(group, "reverse", this)),
          m_pRateSlider(new ControlProxy(group, "rate", this)),
          m_pRateRange(new ControlProxy(group, "rateRange", this)),
          m_pRateDir(new ControlProxy(group, "rate_dir", this)),
          m_pLoopEnabled(new ControlProxy(group, "loop_enabled", this)),
          m_pLoopStartPosition(new ControlProxy(group, "loop_start_position", this)),
          m_pLoopEndPosition(new ControlProxy(group, "loop_end_position", this)),
          m_pThisBeatDistance(new ControlProxy(group, "beat_distance", this)),
          m_pSyncMode(new ControlProxy(group, "sync_mode", this)),
          m_pTrackSamples(new ControlProxy(group, "track_samples", this)),
          m_pPrevBeat(new ControlProxy(group, "beat_prev")),
          m_pNextBeat(new ControlProxy(group, "beat_next")),
          m_pClosestBeat(new ControlProxy(group, "beat_closest")),
          m_pQuantize(ControlObject::getControl(ConfigKey(group, "quantize"))),
          m_pFileBpm(new ControlObject(ConfigKey(group, "file_bpm"))),
          m_pLocalBpm(new ControlObject(ConfigKey(group, "local_bpm"))),
          m_pEngineBpm(new ControlLinPotmeter(ConfigKey(group, "bpm"), 1, 200, 1, 0.1, true)),
          m_pButtonAdjustFaster(new ControlPushButton(ConfigKey(group, "beats_adjust_faster"))),
          m_pButtonAdjustSlower(new ControlPushButton(ConfigKey(group, "beats_adjust_slower"))),
          m_pButtonTranslateEarlier(
                  new ControlPushButton(ConfigKey(group, "beats_translate_earlier"))),
          m_pButtonTranslateLater(new ControlPushButton(ConfigKey(group, "beats_translate_later"))),
          m_pButtonTap(new ControlPushButton(ConfigKey(group, "bpm_tap"))),
          m_pButtonSync(new ControlPushButton(ConfigKey(group, "beatsync"))),
          m_pButtonSyncPhase(new ControlPushButton(ConfigKey(group, "beatsync_phase"))),
          m_pButtonSyncTempo(new ControlPushButton(ConfigKey(group, "beatsync_tempo"))),
          m_pTranslateBeats(new ControlPushButton(ConfigKey(group, "beats_translate_curpos"))),
          m_pBeatsTranslateMatchAlignment(
                  new ControlPushButton(ConfigKey(group, "beats_translate_match_alignment"))),
          m_dSyncInstantaneousBpm(0.0),
          m_dSyncAdjustment(1.0),
          m_resetSyncAdjustment(0),
          m_tapFilter(this, kTapFilterLength, kTapMaxInterval) {
    m_dSyncTargetBeatDistance.setValue(0.0);
    m_dUserOffset.setValue(0.0);

    m_pRateSlider->connectValueChanged(
            this, &BpmControl::slotUpdateEngineBpm, Qt::DirectConnection);
    m_pRateRange->connectValueChanged(
            this, &BpmControl::slotUpdateRateSlider, Qt::DirectConnection);
    m_pRateDir->connectValueChanged(
            this, &BpmControl::slotUpdateEngineBpm, Qt::DirectConnection);

    connect(m_pFileBpm, &ControlObject::valueChanged,
            this, &BpmControl::slotFileBpmChanged, Qt::DirectConnection);
    connect(m_pEngineBpm, &ControlObject::valueChanged,
            this, &BpmControl::slotUpdateRateSlider, Qt::DirectConnection);
    connect(m_pButtonAdjustFaster, &ControlObject::valueChanged,
            this, &BpmControl::slotAdjustBeatsFaster, Qt::DirectConnection);
    connect(m_pButtonAdjustSlower, &ControlObject::valueChanged,
            this, &BpmControl::slotAdjustBeatsSlower, Qt::DirectConnection);
    connect(m_pButtonTranslateEarlier, &ControlObject::valueChanged,
            this, &BpmControl::slotTranslateBeatsEarlier, Qt::DirectConnection);
    connect(m_pButtonTranslateLater, &ControlObject::valueChanged,
            this, &BpmControl::slotTranslateBeatsLater, Qt::DirectConnection);
    connect(m_pButtonTap, &ControlObject::valueChanged,
            this, &BpmControl::slotBpmTap, Qt::DirectConnection);
    connect(&m_tapFilter, &TapFilter::tapped,
            this, &BpmControl::slotTapFilter, Qt::DirectConnection);
    connect(m_pButtonSync, &ControlObject::valueChanged,
            this, &BpmControl::slotControlBeatSync, Qt::DirectConnection);
    connect(m_pButtonSyncPhase, &ControlObject::valueChanged,
            this, &BpmControl::slotControlBeatSyncPhase, Qt::DirectConnection);
    connect(m_pButtonSyncTempo, &ControlObject::valueChanged,
            this, &BpmControl::slotControlBeatSyncTempo, Qt::DirectConnection);
    connect(m_pTranslateBeats, &ControlObject::valueChanged,
            this, &BpmControl::slotBeatsTranslate, Qt::DirectConnection);
    connect(m_pBeatsTranslateMatchAlignment, &ControlObject::valueChanged,
            this, &BpmControl::slotBeatsTranslateMatchAlignment, Qt::DirectConnection);
}

BpmControl::~BpmControl() {
    // Comes first so that the engine has let go of the beats before the controls are deleted.
    setTrackAndBeats(TrackPointer(), BeatsPointer());
    delete m_pFileBpm;
    delete m_pLocalBpm;
    delete m_pEngineBpm;
    delete m_pButtonAdjustFaster;
    delete m_pButtonAdjustSlower;
    delete m_pButtonTranslateEarlier;
    delete m_pButtonTranslateLater;
    delete m_pButtonTap;
    delete m_pButtonSync;
    delete m_pButtonSyncPhase;
    delete m_pButtonSyncTempo;
    delete m_pTranslateBeats;
    delete m_pBeatsTranslateMatchAlignment;
    // These three proxies were created without a parent, so they need an explicit delete; the
    // proxies given this object as parent are deleted by Qt. m_pQuantize was only looked up and is
    // not owned.
    delete m_pPrevBeat;
    delete m_pNextBeat;
    delete m_pClosestBeat;
}

double BpmControl::getBpm() const {
    return m_pEngineBpm->get();
}

double BpmControl::calcRateRatio() const {
    // With direction 1, range 0.08 and slider 0.5 the ratio is 1.04; direction -1 turns the same
    // slider position into 0.96.
    const double ratio = 1.0 + m_pRateDir->get() * m_pRateRange->get() * m_pRateSlider->get();
    return std::max(ratio, kMinRateRatio);
}

bool BpmControl::isMaster() const {
    return toSyncMode(m_pSyncMode->get()) == SyncMode::Master;
}

// Returns a copy of the pointer made under the mutex, so a slot can go on using the beats while
// another thread replaces them. Engine code reads through EngineBeats::Reader instead, which
// avoids this lock.
BeatsPointer BpmControl::beats() const {
    std::lock_guard<std::mutex> locker(m_trackMutex);
    return m_pBeats;
}

TrackPointer BpmControl::track() const {
    std::lock_guard<std::mutex> locker(m_trackMutex);
    return m_pTrack;
}

void BpmControl::setTrackAndBeats(TrackPointer pTrack, BeatsPointer pBeats) {
    // The replaced values are released after the engine has left them.
    TrackPointer pOldTrack;
    BeatsPointer pOldBeats;
    // Declared after the two old pointers, the lock is released before they are. If the last
    // reference to a track or its beats goes away here, its destructor therefore runs outside the
    // mutex.
    std::lock_guard<std::mutex> locker(m_trackMutex);
    pOldTrack = m_pTrack;
    pOldBeats = m_pBeats;
    m_pTrack = pTrack;
    m_pBeats = pBeats;
    // Returns once the engine has left the replaced beats; the engine never
    // takes m_trackMutex.
    m_engineBeats.set(pBeats);
}

// static
bool BpmControl::getBeatContextNoLookup(double dPosition,
        double dPrevBeat,
        double dNextBeat,
        double* dpBeatLength,
        double* dpBeatPercentage) {
    // -1 marks a missing beat. The outputs are left untouched then, so callers must check the
    // result before using them.
    if (dPrevBeat == -1 || dNextBeat == -1) {
        return false;
    }
    const double dBeatLength = dNextBeat - dPrevBeat;
    if (dpBeatLength) {
        *dpBeatLength = dBeatLength;
    }
    if (dpBeatPercentage) {
        // With beats at 1000 and 2000, position 1250 gives 0.25. Position 900 gives -0.1, which
        // wraps to 0.9. The wrap covers one beat only, so the position should lie within a beat of
        // the given pair. Two beats at the same place give 0 instead of a division by zero.
        double percentage = dBeatLength == 0.0 ? 0.0 : (dPosition - dPrevBeat) / dBeatLength;
        if (percentage < 0.0) {
            percentage += 1.0;
        }
        if (percentage > 1.0) {
            percentage -= 1.0;
        }
        *dpBeatPercentage = percentage;
    }
    return true;
}

// static
bool BpmControl::getBeatContext(const BeatsPointer& pBeats,
        double dPosition,
        double* dpPrevBeat,
        double* dpNextBeat,
        double* dpBeatLength,
        double* dpBeatPercentage) {
    // Looks the surrounding beats up first and leaves the arithmetic to getBeatContextNoLookup().
    // Each output pointer may be null when the caller does not need that value.
    if (!pBeats) {
        return false;
    }
    double dPrevBeat;
    double dNextBeat;
    if (!pBeats->findPrevNextBeats(dPosition, &dPrevBeat, &dNextBeat)) {
        return false;
    }
    if (dpPrevBeat) {
        *dpPrevBeat = dPrevBeat;
    }
    if (dpNextBeat) {
        *dpNextBeat = dNextBeat;
    }
    return getBeatContextNoLookup(dPosition, dPrevBeat, dNextBeat, dpBeatLength, dpBeatPercentage);
}

// static
double BpmControl::shortestPercentageChange(
        double currentPercentage, double targetPercentage) {
    // Gives the signed way round the beat circle with the smaller size. From 0.1 to 0.9 it is
    // -0.2, back across the beat, and from 0.9 to 0.1 it is 0.2, forwards across it. At exactly
    // half a beat the result is -0.5 in both directions.
    if (currentPercentage == targetPercentage) {
        return 0.0;
    }
    const double change = targetPercentage - currentPercentage;
    if (currentPercentage < targetPercentage) {
        // Forwards, or backwards across the beat.
        return std::fabs(change) < std::fabs(change - 1.0) ? change : change - 1.0;
    }
    const double forwardsAcross = 1.0 - currentPercentage + targetPercentage;
    return std::fabs(change) > std::fabs(forwardsAcross) ? forwardsAcross : change;
}

double BpmControl::getBeatDistance(double dThisPosition) const {
    const double dPrevBeat = m_pPrevBeat->get();
    const double dNextBeat = m_pNextBeat->get();
    const double dUserOffset = m_dUserOffset.getValue();
    if (dPrevBeat == -1 || dNextBeat == -1) {
        // Without a beat on both sides the phase counts as 0, and the offset is still subtracted
        // as in the normal case.
        return 0.0 - dUserOffset;
    }
    double dBeatPercentage = 0.0;
    getBeatContextNoLookup(dThisPosition, dPrevBeat, dNextBeat, nullptr, &dBeatPercentage);
    // The result can leave the range 0 to 1: phase 0.1 with an offset of 0.2 gives -0.1.
    return dBeatPercentage - dUserOffset;
}

double BpmControl::updateBeatDistance() {
    const double dBeatDistance = getBeatDistance(getSampleOfTrack().current);
    m_pThisBeatDistance->set(dBeatDistance);
    if (toSyncMode(m_pSyncMode->get()) == SyncMode::None) {
        // An offset has a meaning only relative to a sync partner. It is cleared after the
        // distance was computed, so the value published in this call still contains it.
        m_dUserOffset.setValue(0.0);
    }
    return dBeatDistance;
}

double BpmControl::updateLocalBpm() {
    double dLocalBpm = m_pFileBpm->get();
    {
        // The reader lives only in this inner block. It is gone before the controls below are set,
        // whose directly connected slots may run inside set().
        const EngineBeats::Reader pBeats(m_engineBeats);
        if (pBeats) {
            const double dBeatsBpm =
                    pBeats->getBpmAroundPosition(getSampleOfTrack().current, kLocalBpmSpan);
            // -1 means that no tempo could be found around the position, and the file BPM stays in
            // use.
            if (dBeatsBpm != -1) {
                dLocalBpm = dBeatsBpm;
            }
        }
    }
    // Writing only on a change spares the connected slots a run at each call while the tempo is
    // constant.
    if (dLocalBpm != m_pLocalBpm->get()) {
        m_pLocalBpm->set(dLocalBpm);
        m_pEngineBpm->set(m_pLocalBpm->get() * calcRateRatio());
    }
    return dLocalBpm;
}

void BpmControl::slotFileBpmChanged(double fileBpm) {
    double dLocalBpm = fileBpm;
    // Uses the same fallback rule as updateLocalBpm(), but takes the beats through the mutex
    // because this is a slot and not engine code.
    const BeatsPointer pBeats = beats();
    if (pBeats) {
        const double dBeatsBpm =
                pBeats->getBpmAroundPosition(getSampleOfTrack().current, kLocalBpmSpan);
        if (dBeatsBpm != -1) {
            dLocalBpm = dBeatsBpm;
        }
    }
    m_pLocalBpm->set(dLocalBpm);
    resetSyncAdjustment();
}

void BpmControl::slotUpdateEngineBpm() {
    m_pEngineBpm->set(m_pLocalBpm->get() * calcRateRatio());
}

void BpmControl::slotUpdateRateSlider() {
    const double dLocalBpm = m_pLocalBpm->get();
    const double dRateScale = m_pRateDir->get() * m_pRateRange->get();
    // Both values are divisors below. Without a known tempo or with a zero range, the slider stays
    // where it is.
    if (dLocalBpm == 0.0 || dRateScale == 0.0) {
        return;
    }
    // Reverses calcRateRatio(): local BPM 120, engine BPM 126, range 0.1 and direction 1 give
    // (1.05 - 1) / 0.1 = 0.5. As a change of range also ends up here, the slider moves and the
    // tempo stays.
    m_pRateSlider->set((m_pEngineBpm->get() / dLocalBpm - 1.0) / dRateScale);
}

void BpmControl::slotAdjustBeatsFaster(double value) {
    const BeatsPointer pBeats = beats();
    if (value > 0 && pBeats && (pBeats->getCapabilities() & Beats::CanSetBpm)) {
        pBeats->setBpm(pBeats->getBpm() + kBpmAdjustStep);
    }
}

void BpmControl::slotAdjustBeatsSlower(double value) {
    const BeatsPointer pBeats = beats();
    if (value > 0 && pBeats && (pBeats->getCapabilities() & Beats::CanSetBpm)) {
        // The floor keeps repeated presses from driving the tempo to zero or below.
        pBeats->setBpm(std::max(kBpmAdjustMin, pBeats->getBpm() - kBpmAdjustStep));
    }
}

void BpmControl::slotTranslateBeatsEarlier(double value) {
    const TrackPointer pTrack = track();
    const BeatsPointer pBeats = beats();
    if (value > 0 && pTrack && pBeats && (pBeats->getCapabilities() & Beats::CanTranslate)) {
        // The shift is aligned first and negated afterwards. At 44100 Hz, 441 becomes 440 and then
        // -440, exactly undoing one step of slotTranslateBeatsLater(); aligning -441 would give
        // -442.
        pBeats->translate(-frameAlignedShift(kTranslateSeconds * pTrack->getSampleRate()));
    }
}

void BpmControl::slotTranslateBeatsLater(double value) {
    const TrackPointer pTrack = track();
    const BeatsPointer pBeats = beats();
    if (value > 0 && pTrack && pBeats && (pBeats->getCapabilities() & Beats::CanTranslate)) {
        pBeats->translate(frameAlignedShift(kTranslateSeconds * pTrack->getSampleRate()));
    }
}

void BpmControl::slotBeatsTranslate(double value) {
    const BeatsPointer pBeats = beats();
    if (value > 0 && pBeats && (pBeats->getCapabilities() & Beats::CanTranslate)) {
        const double currentSample = getSampleOfTrack().current;
        const double closestBeat = pBeats->findClosestBeat(currentSample);
        // Moves the whole grid so that its closest beat lands at the play position, to within the
        // rounding. Position 10500 and a beat at 10003 differ by 497, so the grid moves by 496.
        pBeats->translate(frameAlignedShift(currentSample - closestBeat));
    }
}

void BpmControl::slotBeatsTranslateMatchAlignment(double value) {
    const BeatsPointer pBeats = beats();
    if (value > 0 && pBeats && (pBeats->getCapabilities() & Beats::CanTranslate)) {
        // The grid moves under the play position onto the other deck's
        // phase; the user offset would only be added again.
        m_dUserOffset.setValue(0.0);
        const double currentSample = getSampleOfTrack().current;
        // Loops are ignored, as the grid moves here and not the play position. Passing false for
        // playing keeps getOtherFraction() from falling back to this deck's own phase, which says
        // nothing about the other deck.
        const double targetSample = getNearestPositionInPhase(currentSample, false, false);
        pBeats->translate(currentSample - targetSample);
    }
}

void BpmControl::slotBpmTap(double value) {
    if (value > 0) {
        m_tapFilter.tap();
    }
}

void BpmControl::slotTapFilter(double averageLength, int numSamples) {
    // The first taps are too unreliable.
    if (averageLength <= 0 || numSamples < kMinTapIntervals) {
        return;
    }
    const BeatsPointer pBeats = beats();
    if (!pBeats) {
        return;
    }
    // The tapped tempo is the engine tempo; the beats hold the file tempo.
    pBeats->setBpm(60000.0 / averageLength / calcRateRatio());
}

void BpmControl::slotControlBeatSyncPhase(double value) {
    if (value != 0 && getEngineBuffer()) {
        // The phase change is only requested here; the engine buffer carries it out.
        getEngineBuffer()->requestSyncPhase();
    }
}

void BpmControl::slotControlBeatSyncTempo(double value) {
    if (value != 0) {
        syncTempo();
    }
}

void BpmControl::slotControlBeatSync(double value) {
    // When syncTempo() fails there is no matching tempo, and aligned beats would drift apart
    // again, so the phase is left alone.
    if (value == 0 || !syncTempo()) {
        return;
    }
    // Phase is matched only for a playing deck with quantize on. m_pQuantize is the result of a
    // lookup and is tested for null before use.
    if (m_pPlayButton->get() > 0 && m_pQuantize && m_pQuantize->get() > 0 && getEngineBuffer()) {
        getEngineBuffer()->requestSyncPhase();
    }
}

bool BpmControl::syncTempo() {
    EngineBuffer* pOtherEngineBuffer = pickSyncTarget();
    if (!pOtherEngineBuffer) {
        return false;
    }
    const double fThisBpm = m_pEngineBpm->get();
    const double fThisLocalBpm = m_pLocalBpm->get();
    const double fOtherBpm = pOtherEngineBuffer->getBpm();
    const double fOtherLocalBpm = pOtherEngineBuffer->getLocalBpm();
    // Written as a negated test so that NaN is refused as well. Nothing has been changed up to
    // here.
    if (!(fOtherBpm > 0.0 && fThisBpm > 0.0)) {
        return false;
    }
    // The target is the other deck's current tempo, rate included, whereas the half or double
    // choice below compares the local tempos. For 70 against 140 BPM the rate 2.0 is halved to
    // 1.0; for 140 against 70 the rate 0.5 is doubled to 1.0.
    double dDesiredRate = fOtherBpm / fThisLocalBpm;
    // Match at half or double tempo when that is nearer.
    const float fDelta = static_cast<float>(std::fabs(fThisLocalBpm - fOtherLocalBpm));
    if (fDelta > std::fabs(fThisLocalBpm * 2.0 - fOtherLocalBpm)) {
        dDesiredRate /= 2.0;
    } else if (fDelta > std::fabs(fThisLocalBpm - 2.0 * fOtherLocalBpm)) {
        dDesiredRate *= 2.0;
    }
    const double dDesiredRateShift = dDesiredRate - 1.0;
    // Accepts rates strictly between 0.5 and 2.0. An infinite or NaN rate, as from a local BPM of
    // 0, fails this test too, and the controls keep their values.
    if (!(dDesiredRateShift > -0.5 && dDesiredRateShift < 1.0)) {
        return false;
    }
    m_pEngineBpm->set(m_pLocalBpm->get() * dDesiredRate);
    // The slider holds the shift as a part of the range: 128 BPM matched to 120 is a shift of
    // -0.0625, and with range 0.08 and direction 1 the slider goes to -0.78125.
    m_pRateSlider->set(dDesiredRateShift / (m_pRateRange->get() * m_pRateDir->get()));
    return true;
}

double BpmControl::calcSyncedRate(double userTweak) {
    double rate = 1.0;
    const double dLocalBpm = m_pLocalBpm->get();
    if (dLocalBpm != 0.0) {
        // The rate that plays this deck at the sync tempo: 126 BPM against a local 120 gives 1.05.
        // With no local BPM the rate stays 1.0.
        rate = m_dSyncInstantaneousBpm.load() / dLocalBpm;
    }

    const EngineBeats::Reader pBeats(m_engineBeats);
    // In these cases only the tempo follows and the phase is left alone: the user wants no
    // quantizing, this deck is the one that sets the phase, there are no beats, or playback runs
    // backwards.
    if (!(m_pQuantize && m_pQuantize->get() != 0.0) || isMaster() || !pBeats ||
            m_pReverseButton->get() != 0.0) {
        // Each early return asks for a reset, so that a later phase correction starts from 1.0 and
        // not from an outdated adjustment.
        m_resetSyncAdjustment.storeRelease(1);
        return rate + userTweak;
    }

    double dBeatLength;
    double dBeatPercentage;
    if (!getBeatContextNoLookup(getSampleOfTrack().current,
                m_pPrevBeat->get(),
                m_pNextBeat->get(),
                &dBeatLength,
                &dBeatPercentage)) {
        m_resetSyncAdjustment.storeRelease(1);
        return rate + userTweak;
    }

    // A loop shorter than a beat would never let the phase settle.
    if (m_pLoopEnabled->toBool()) {
        const double dLoopBeats =
                (m_pLoopEndPosition->get() - m_pLoopStartPosition->get()) / dBeatLength;
        if (dLoopBeats > 0.0 && dLoopBeats < 1.0) {
            m_resetSyncAdjustment.storeRelease(1);
            return rate + userTweak;
        }
    }

    return (rate + userTweak) * calcSyncAdjustment(dBeatPercentage, userTweak != 0.0);
}

double BpmControl::calcSyncAdjustment(double myPercentage, bool userTweakingSync) {
    // Reads and clears the request in one atomic step, so one made by another thread is not lost.
    // m_dSyncAdjustment is changed only in this method after construction, and other code just
    // raises the flag.
    if (m_resetSyncAdjustment.fetchAndStoreAcquire(0) != 0) {
        m_dSyncAdjustment = 1.0;
    }

    // Positive when this deck is ahead of the target, negative when it is behind.
    const double dError =
            shortestPercentageChange(m_dSyncTargetBeatDistance.getValue(), myPercentage);

    if (userTweakingSync) {
        // The phase the user nudges to becomes the new offset.
        m_dUserOffset.setValue(dError);
        m_dSyncAdjustment = 1.0;
        return 1.0;
    }

    // The aim is the user's offset and not zero error, or the correction would slowly undo the
    // nudge.
    const double dErrorFromOffset = dError - m_dUserOffset.getValue();
    double dAdjustment = 1.0;
    if (std::fabs(dErrorFromOffset) > kTrainWheels) {
        // Far off: catch up quickly.
        dAdjustment = kCatchUp;
    } else if (std::fabs(dErrorFromOffset) > kSyncDeadband) {
        // Being ahead slows the deck down. With target 0.50, own phase 0.53, no offset and a last
        // adjustment of 1.0, the wanted value is 0.979; the step of -0.021 is cut to -0.02 and the
        // result is 0.98. The same error in the next callback gives 0.979.
        const double dStep = std::clamp(
                (1.0 - kSyncGain * dErrorFromOffset) - m_dSyncAdjustment, -kMaxStep, kMaxStep);
        dAdjustment = 1.0 +
                std::clamp(m_dSyncAdjustment - 1.0 + dStep, -kMaxAdjustment, kMaxAdjustment);
    }
    m_dSyncAdjustment = dAdjustment;
    return dAdjustment;
}

bool BpmControl::getOtherFraction(bool playing, double* pOtherFraction) {
    // A follower is already given its target phase through setTargetBeatDistance(), so no other
    // deck has to be examined.
    if (toSyncMode(m_pSyncMode->get()) == SyncMode::Follower) {
        *pOtherFraction = m_dSyncTargetBeatDistance.getValue();
        return true;
    }
    EngineBuffer* pOtherEngineBuffer = pickSyncTarget();
    // While playing, a stopped partner is of no use as a phase reference. When not playing, it is
    // accepted.
    if (playing && (!pOtherEngineBuffer || pOtherEngineBuffer->getSpeed() == 0.0)) {
        // Without another playing deck, quantize to this deck's own phase.
        pOtherEngineBuffer = getEngineBuffer();
    }
    if (!pOtherEngineBuffer) {
        return false;
    }
    const BpmControl* pOther = pOtherEngineBuffer == getEngineBuffer()
            ? this
            : pOtherEngineBuffer->getBpmControl();
    if (!pOther) {
        return false;
    }
    // A deck holds beats only while a track is loaded.
    const EngineBeats::Reader pOtherBeats(pOther->m_engineBeats);
    if (!pOtherBeats) {
        return false;
    }
    // The play position is a fraction of the track, so it is scaled by that deck's own sample
    // count before its beats are searched.
    const double dOtherPosition =
            pOtherEngineBuffer->getVisualPlayPos() * pOther->m_pTrackSamples->get();

    double dOtherPrevBeat;
    double dOtherNextBeat;
    if (!pOtherBeats->findPrevNextBeats(dOtherPosition, &dOtherPrevBeat, &dOtherNextBeat)) {
        return false;
    }
    return getBeatContextNoLookup(
            dOtherPosition, dOtherPrevBeat, dOtherNextBeat, nullptr, pOtherFraction);
}

double BpmControl::getNearestPositionInPhase(
        double dThisPosition, bool respectLoops, bool playing) {
    const EngineBeats::Reader pBeats(m_engineBeats);
    // The master sets the phase for the others and must not move to match them. Like the other
    // failures below, this returns the position unchanged.
    if (!pBeats || isMaster()) {
        return dThisPosition;
    }

    double dThisPrevBeat = m_pPrevBeat->get();
    double dThisNextBeat = m_pNextBeat->get();
    // The beat controls describe the current play position. A position outside that pair, such as
    // a seek target, needs its own lookup.
    if (!(dThisPosition >= dThisPrevBeat && dThisPosition <= dThisNextBeat)) {
        if (!pBeats->findPrevNextBeats(dThisPosition, &dThisPrevBeat, &dThisNextBeat)) {
            return dThisPosition;
        }
    }
    if (dThisPrevBeat == -1 || dThisNextBeat == -1) {
        return dThisPosition;
    }
    const double dThisBeatLength = dThisNextBeat - dThisPrevBeat;

    double dOtherBeatFraction;
    if (!getOtherFraction(playing, &dOtherBeatFraction)) {
        return dThisPosition;
    }

    // Choosing the base beat by which half of the beat each deck is in keeps the jump short. With
    // beats at 1000 and 2000, position 1900 and the other deck at 0.1, the base is 2000 and the
    // result 2100, a move of 200. Starting from the previous beat would give 1100, a move of 800.
    const bool thisNearNextBeat = (dThisPosition - dThisPrevBeat) >= (dThisNextBeat - dThisPosition);
    const bool otherNearNextBeat = dOtherBeatFraction >= 0.5;
    double dNewPlaypos;
    if (thisNearNextBeat == otherNearNextBeat) {
        dNewPlaypos = dThisPrevBeat;
    } else if (!thisNearNextBeat && otherNearNextBeat) {
        // The other deck is about to reach its next beat: this deck belongs
        // on the beat before its previous one, plus nearly a whole beat.
        dNewPlaypos = pBeats->findNthBeat(dThisPosition, -2);
    } else {
        dNewPlaypos = dThisNextBeat;
    }
    // Adding the user offset keeps a deliberate nudge across the seek.
    dNewPlaypos += (m_dUserOffset.getValue() + dOtherBeatFraction) * dThisBeatLength;

    if (respectLoops && m_pLoopEnabled->toBool()) {
        const double dLoopStart = m_pLoopStartPosition->get();
        const double dLoopEnd = m_pLoopEndPosition->get();
        const double dLoopLength = dLoopEnd - dLoopStart;
        const double dBeyondEnd = dNewPlaypos - dLoopEnd;
        // Only a deck that has not yet passed the loop end is wrapped; one beyond it would not be
        // caught by the loop. For a loop from 1000 to 1500, a target of 1700 is 200 past the end
        // and wraps to 1200.
        if (dThisPosition <= dLoopEnd && dBeyondEnd > 0 && dLoopLength > 0) {
            // Wrap into the loop as the loop itself would.
            const double dWrapped = dLoopStart + dBeyondEnd -
                    std::trunc(dBeyondEnd / dLoopLength) * dLoopLength;
            // Wrapping can change the phase when the loop is not a whole number of beats, so the
            // new position is aligned once more. Passing false for respectLoops limits this to one
            // further call.
            return getNearestPositionInPhase(dWrapped, false, playing);
        }
    }
    return dNewPlaypos;
}

void BpmControl::collectFeatures(GroupFeatureState* pGroupFeatures) {
    const EngineBeats::Reader pBeats(m_engineBeats);
    const double dTrackSampleRate = getSampleOfTrack().rate;
    // The sample rate is a divisor below. On this return the validity flags are not touched.
    if (!pBeats || dTrackSampleRate == 0.0) {
        return;
    }
    double dBeatLength;
    double dBeatFraction;
    if (getBeatContextNoLookup(getSampleOfTrack().current,
                m_pPrevBeat->get(),
                m_pNextBeat->get(),
                &dBeatLength,
                &dBeatFraction)) {
        // Each value is followed by its valid flag, and both flags stay as they were when no beat
        // pair is known. A beat of 44100 samples at 44100 Hz lasts 0.5 s at ratio 1.0 and 0.4 s at
        // 1.25.
        pGroupFeatures->beatFraction = dBeatFraction;
        pGroupFeatures->beatFractionValid = true;
        // Beat length in samples to seconds: two samples per frame.
        pGroupFeatures->beatLengthSeconds =
                dBeatLength * 0.5 / dTrackSampleRate / calcRateRatio();
        pGroupFeatures->beatLengthValid = true;
    }
}

void BpmControl::resetSyncAdjustment() {
    // Keep the phase that the user has chosen.
    m_pThisBeatDistance->set(m_pThisBeatDistance->get() + m_dUserOffset.getValue());
    m_dUserOffset.setValue(0.0);
    m_resetSyncAdjustment.storeRelease(1);
}

void BpmControl::setInstantaneousBpm(double instantaneousBpm) {
    // Read again by calcSyncedRate(), which turns it into a rate relative to the local BPM.
    m_dSyncInstantaneousBpm.store(instantaneousBpm);
}

void BpmControl::setTargetBeatDistance(double beatDistance) {
    m_dSyncTargetBeatDistance.setValue(beatDistance);
}

void BpmControl::trackLoaded(TrackPointer pNewTrack) {
    const TrackPointer pOldTrack = track();
    // The old track must be disconnected first, or later changes to its beats would still run
    // slotUpdatedTrackBeats() for this deck.
    if (pOldTrack) {
        disconnect(pOldTrack.get(), &Track::beatsUpdated,
                this, &BpmControl::slotUpdatedTrackBeats);
    }
    // An offset nudged against the old track's beats has no meaning for the new ones.
    resetSyncAdjustment();
    if (pNewTrack) {
        setTrackAndBeats(pNewTrack, pNewTrack->getBeats());
        connect(pNewTrack.get(), &Track::beatsUpdated,
                this, &BpmControl::slotUpdatedTrackBeats, Qt::DirectConnection);
    } else {
        setTrackAndBeats(TrackPointer(), BeatsPointer());
    }
}

void BpmControl::slotUpdatedTrackBeats() {
    const TrackPointer pTrack = track();
    if (pTrack) {
        resetSyncAdjustment();
        // Stores the same track again with its new beats, so the mutex copy and the engine's copy
        // are replaced together by one method.
        setTrackAndBeats(pTrack, pTrack->getBeats());
    }
}
