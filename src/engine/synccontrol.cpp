/*
 * The sync buttons do not switch modes themselves: their request slots filter the wanted mode and
 * hand it to the deck's engine buffer, and the buttons take their values when the answer arrives
 * in notifySyncModeChanged. Tempo and phase from the master pass through the multiplier, which has
 * to be current before a slider value or a target beat distance is computed from it. Reports in
 * the other direction are brought back to the master's scale where they carry the multiplier.
 * setEngineControls has to run before any tempo work, as the proxies it creates are null until
 * then and read as 0.
 */
#include "engine/synccontrol.h"

#include <QDebug>
#include <cmath>

#include "control/controlobject.h"
#include "control/controlproxy.h"
#include "control/controlpushbutton.h"
#include "engine/bpmcontrol.h"
#include "engine/enginebuffer.h"
#include "engine/enginechannel.h"
#include "preferences/configkey.h"
#include "track/track.h"

namespace {

// A halving or doubling must beat the earlier choice by more than this.
constexpr double kBpmMultiplierTolerance = 0.0001;
// A master this far into its track gives up the master role.
constexpr double kTrackPositionMasterHandoff = 0.99;

// A control that cannot be read counts as 0.
double valueOf(const ControlProxy* pProxy) {
    return pProxy ? pProxy->get() : 0.0;
}

SyncMode syncModeFromDouble(double value) {
    // Truncated towards zero; a value out of range (or NaN) reads as no
    // sync. Checked on the double so that the conversion is always defined.
    if (!(value > -1.0 && value < SYNC_MASTER + 1.0)) {
        return SYNC_NONE;
    }
    return static_cast<SyncMode>(static_cast<int>(value));
}

ControlPushButton* makeSyncButton(const QString& group, const char* item) {
    return new ControlPushButton(ConfigKey(group, QString::fromLatin1(item)));
}

} // namespace

constexpr double SyncControl::kBpmUnity;
constexpr double SyncControl::kBpmHalve;
constexpr double SyncControl::kBpmDouble;

SyncControl::SyncControl(const QString& group,
        UserSettingsPointer pConfig,
        EngineChannel* pChannel,
        SyncableListener* pEngineSync)
        : EngineControl(group, pConfig),
          m_masterBpmAdjustFactor(kBpmUnity),
          m_group(group),
          m_pChannel(pChannel),
          m_pEngineSync(pEngineSync),
          m_pBpmControl(nullptr),
          m_pRateControl(nullptr),
          m_bOldScratching(false),
          m_masterBeatDistance(0.0),
          m_ownBeatDistance(0.0) {
    // Change detection in setLocalBpm starts from 0, so the first nonzero tempo counts as a
    // change.
    m_prevLocalBpm.setValue(0.0);

    m_pPlayButton = new ControlProxy(group, QStringLiteral("play"), this);
    m_pPlayButton->connectValueChanged(this, &SyncControl::slotControlPlay, Qt::DirectConnection);

    m_pSyncMode = makeSyncButton(group, "sync_mode");
    m_pSyncMode->setButtonMode(ControlPushButton::TOGGLE);
    // One state for each SyncMode value, 0 to 2.
    m_pSyncMode->setStates(3);
    // The three sync buttons are watched for change requests, not for changes: a slot may drop the
    // request, and an accepted mode is written back with setAndConfirm in notifySyncModeChanged.
    m_pSyncMode->connectValueChangeRequest(
            this, &SyncControl::slotSyncModeChangeRequest, Qt::DirectConnection);

    m_pSyncMasterEnabled = makeSyncButton(group, "sync_master");
    m_pSyncMasterEnabled->setButtonMode(ControlPushButton::TOGGLE);
    m_pSyncMasterEnabled->connectValueChangeRequest(
            this, &SyncControl::slotSyncMasterEnabledChangeRequest, Qt::DirectConnection);

    m_pSyncEnabled = makeSyncButton(group, "sync_enabled");
    m_pSyncEnabled->setButtonMode(ControlPushButton::LONGPRESSLATCHING);
    m_pSyncEnabled->connectValueChangeRequest(
            this, &SyncControl::slotSyncEnabledChangeRequest, Qt::DirectConnection);

    m_pBeatDistance = new ControlObject(ConfigKey(group, QStringLiteral("beat_distance")));

    m_pPassthroughEnabled = new ControlProxy(group, QStringLiteral("passthrough"), this);
    m_pPassthroughEnabled->connectValueChanged(
            this, &SyncControl::slotPassthroughChanged, Qt::DirectConnection);

    m_pQuantize = new ControlProxy(group, QStringLiteral("quantize"), this);
}

SyncControl::~SyncControl() {
    // Only the controls this object made without a parent are deleted by hand; the proxies were
    // given this object as their parent.
    delete m_pBeatDistance;
    delete m_pSyncEnabled;
    delete m_pSyncMasterEnabled;
    delete m_pSyncMode;
}

void SyncControl::setEngineControls(RateControl* pRateControl, BpmControl* pBpmControl) {
    m_pRateControl = pRateControl;
    m_pBpmControl = pBpmControl;

    m_pBpm = new ControlProxy(m_group, QStringLiteral("bpm"), this);
    m_pLocalBpm = new ControlProxy(m_group, QStringLiteral("local_bpm"), this);

    m_pFileBpm = new ControlProxy(m_group, QStringLiteral("file_bpm"), this);
    m_pFileBpm->connectValueChanged(
            this, &SyncControl::slotFileBpmChanged, Qt::DirectConnection);

    m_pRateSlider = new ControlProxy(m_group, QStringLiteral("rate"), this);
    // Slider, direction and range all enter rateRatio, so a change of any of the three is reported
    // as a tempo change by the same slot.
    m_pRateSlider->connectValueChanged(this, &SyncControl::slotRateChanged, Qt::DirectConnection);
    m_pRateDirection = new ControlProxy(m_group, QStringLiteral("rate_dir"), this);
    m_pRateDirection->connectValueChanged(
            this, &SyncControl::slotRateChanged, Qt::DirectConnection);
    m_pRateRange = new ControlProxy(m_group, QStringLiteral("rateRange"), this);
    m_pRateRange->connectValueChanged(this, &SyncControl::slotRateChanged, Qt::DirectConnection);

    m_pVCEnabled = new ControlProxy(m_group, QStringLiteral("vinylcontrol_enabled"), this);
    m_pVCEnabled->connectValueChanged(
            this, &SyncControl::slotVinylControlChanged, Qt::DirectConnection);
}

// Compares how far the target is from the own tempo as it stands, halved and doubled, as relative
// errors. For 120 against 170 they are 0.417, 0.292 and 1.833, so the result is kBpmHalve and the
// deck aims at 85. An own tempo of 0 (unknown) gives unity, which also keeps the division defined.
double SyncControl::determineBpmMultiplier(double myBpm, double targetBpm) {
    if (myBpm == 0.0) {
        return kBpmUnity;
    }
    const double reciprocal = 1.0 / myBpm;
    const double unityError = std::fabs(reciprocal * targetBpm - 1.0);
    const double halveError = std::fabs(0.5 * targetBpm * reciprocal - 1.0);
    const double doubleError = std::fabs(2.0 * targetBpm * reciprocal - 1.0);

    double multiplier = kBpmUnity;
    double bestError = unityError;
    // Near ties stay at unity, so that rounding noise cannot flip the multiplier: 90 against 120
    // has an error of one third both ways and remains at 1.
    if (unityError - halveError > kBpmMultiplierTolerance) {
        multiplier = kBpmHalve;
        bestError = halveError;
    }
    // Measured against the better of the two earlier choices, not against unity alone.
    if (bestError - doubleError > kBpmMultiplierTolerance) {
        multiplier = kBpmDouble;
    }
    return multiplier;
}

// With a range of 0.08, a direction of -1 and the slider at 0.5 this is 1 - 0.04 = 0.96. Before
// setEngineControls the proxies read as 0 and the ratio is 1.
double SyncControl::rateRatio() const {
    return 1.0 + valueOf(m_pRateRange) * valueOf(m_pRateDirection) * valueOf(m_pRateSlider);
}

double SyncControl::targetBeatDistance() const {
    const double multiplier = m_masterBpmAdjustFactor.load(std::memory_order_relaxed);
    const double masterBeatDistance = m_masterBeatDistance.load(std::memory_order_relaxed);
    // A master at 0.75 is in the second half of its beat, so the deck should be at 2 * (0.75 -
    // 0.5) = 0.5 of its second beat.
    if (multiplier == kBpmDouble) {
        // Two deck beats span one master beat.
        return 2.0 * (masterBeatDistance >= 0.5 ? masterBeatDistance - 0.5 : masterBeatDistance);
    }
    if (multiplier == kBpmHalve) {
        // One deck beat spans two master beats: the half of its own beat
        // that the deck is in tells which of the two.
        const double target = 0.5 * masterBeatDistance;
        // A master at 0.4 gives 0.2 while the deck is in the first half of its beat and 0.7 while
        // it is in the second.
        return m_ownBeatDistance.load(std::memory_order_relaxed) >= 0.5 ? target + 0.5 : target;
    }
    return masterBeatDistance;
}

void SyncControl::pushTargetBeatDistance() {
    // Null until setEngineControls has run; master data that arrives earlier is kept in the
    // atomics and goes out with the next push.
    if (m_pBpmControl) {
        m_pBpmControl->setTargetBeatDistance(targetBeatDistance());
    }
}

// Only passes the wish on; the mode of this deck is what sync_mode holds, and that changes in
// notifySyncModeChanged. Without a channel or an engine buffer the request is dropped.
void SyncControl::requestMode(SyncMode mode) {
    EngineBuffer* pEngineBuffer = m_pChannel ? m_pChannel->getEngineBuffer() : nullptr;
    if (pEngineBuffer) {
        pEngineBuffer->requestSyncMode(mode);
    }
}

void SyncControl::requestEnable(bool enabled) {
    EngineBuffer* pEngineBuffer = m_pChannel ? m_pChannel->getEngineBuffer() : nullptr;
    if (pEngineBuffer) {
        pEngineBuffer->requestEnableSync(enabled);
    }
}

SyncMode SyncControl::getSyncMode() const {
    return syncModeFromDouble(m_pSyncMode->get());
}

bool SyncControl::isPlaying() const {
    return m_pPlayButton->get() > 0.0;
}

double SyncControl::getBpm() const {
    return valueOf(m_pBpm);
}

double SyncControl::getBaseBpm() const {
    return valueOf(m_pLocalBpm);
}

// The reverse of targetBeatDistance. At double tempo a deck at 0.6 stands at 0.3 or 0.8 of the
// master's beat, and the master's last known half decides which. At half tempo a deck at 0.75 is
// halfway through the second master beat: 2 * (0.75 - 0.5) = 0.5.
double SyncControl::getBeatDistance() const {
    const double beatDistance = m_pBeatDistance->get();
    const double multiplier = m_masterBpmAdjustFactor.load(std::memory_order_relaxed);
    if (multiplier == kBpmDouble) {
        const double converted = 0.5 * beatDistance;
        return m_masterBeatDistance.load(std::memory_order_relaxed) >= 0.5 ? converted + 0.5
                                                                           : converted;
    }
    if (multiplier == kBpmHalve) {
        return 2.0 * (beatDistance >= 0.5 ? beatDistance - 0.5 : beatDistance);
    }
    return beatDistance;
}

void SyncControl::notifySyncModeChanged(SyncMode mode) {
    // Any mode change starts again at unity; the multiplier is determined anew when
    // setMasterBaseBpm or setMasterParams brings a base tempo.
    m_masterBpmAdjustFactor.store(kBpmUnity, std::memory_order_relaxed);
    // The mode is confirmed before anything else is done, because getSyncMode reads this control
    // and slotRateChanged below reports nothing while it still says SYNC_NONE.
    m_pSyncMode->setAndConfirm(mode);
    m_pSyncEnabled->setAndConfirm(mode != SYNC_NONE ? 1.0 : 0.0);
    m_pSyncMasterEnabled->setAndConfirm(mode == SYNC_MASTER ? 1.0 : 0.0);

    // Clearing the control does not bounce back as a request to leave sync, since
    // slotVinylControlChanged ignores 0. A master may keep vinyl control on.
    if (mode == SYNC_FOLLOWER && valueOf(m_pVCEnabled) != 0.0) {
        // Vinyl control and following the master's tempo exclude each other.
        m_pVCEnabled->set(0.0);
    }
    if (mode != SYNC_NONE && m_pPassthroughEnabled->get() != 0.0) {
        qWarning() << "Notified of sync mode change when passthrough was active -- "
                      "must disable passthrough";
        m_pPassthroughEnabled->set(0.0);
    }
    // A new master announces its tempo and its phase at once, so that the listener need not wait
    // for the next change of either.
    if (mode == SYNC_MASTER) {
        slotRateChanged();
        m_pEngineSync->notifyBeatDistanceChanged(this, getBeatDistance());
        if (m_pBpm) {
            m_pBpm->set(valueOf(m_pLocalBpm) * rateRatio());
        }
    }
}

void SyncControl::notifyOnlyPlayingSyncable() {
    if (m_pBpmControl) {
        m_pBpmControl->resetSyncAdjustment();
    }
}

void SyncControl::requestSyncPhase() {
    // Phase is aligned only while the deck plays with quantize on; otherwise the request is
    // ignored.
    if (isPlaying() && m_pQuantize->get() > 0.0) {
        EngineBuffer* pEngineBuffer = m_pChannel ? m_pChannel->getEngineBuffer() : nullptr;
        if (pEngineBuffer) {
            pEngineBuffer->requestSyncPhase();
        }
    }
}

void SyncControl::setMasterBeatDistance(double beatDistance) {
    m_masterBeatDistance.store(beatDistance, std::memory_order_relaxed);
    pushTargetBeatDistance();
}

void SyncControl::setMasterBaseBpm(double bpm) {
    // The file's own tempo is compared, not the current one, so moving the rate slider does not
    // change the choice of multiplier. The target distance depends on the multiplier and is pushed
    // again afterwards.
    m_masterBpmAdjustFactor.store(
            determineBpmMultiplier(valueOf(m_pFileBpm), bpm), std::memory_order_relaxed);
    pushTargetBeatDistance();
}

// Solves rateRatio for the slider position, so that the deck's tempo becomes multiplier * bpm.
// With a local tempo of 120, a master at 126, a range of 0.08 and a direction of 1, the slider
// goes to (1.05 - 1) / 0.08 = 0.625. Multiplying by the direction undoes it because it is its own
// inverse for 1 and -1.
void SyncControl::setMasterBpm(double bpm) {
    if (getSyncMode() == SYNC_NONE) {
        qDebug() << "WARNING: Logic Error: setBpm called on SYNC_NONE syncable.";
        return;
    }
    // Vinyl control keeps the deck's speed.
    if (valueOf(m_pVCEnabled) > 0.0) {
        return;
    }
    const double localBpm = valueOf(m_pLocalBpm);
    const double rateRange = valueOf(m_pRateRange);
    // Both values are divisors below. The negated comparisons also turn away NaN.
    if (!(localBpm > 0.0) || !(rateRange > 0.0)) {
        return;
    }
    const double multiplier = m_masterBpmAdjustFactor.load(std::memory_order_relaxed);
    m_pRateSlider->set(((multiplier * bpm) / localBpm - 1.0) * valueOf(m_pRateDirection) /
            rateRange);
}

void SyncControl::setMasterParams(double beatDistance, double baseBpm, double bpm) {
    m_masterBeatDistance.store(beatDistance, std::memory_order_relaxed);
    // The multiplier has to be stored before setMasterBpm, which scales the tempo with it, and the
    // distance is pushed last, when both of its inputs are new.
    m_masterBpmAdjustFactor.store(
            determineBpmMultiplier(valueOf(m_pFileBpm), baseBpm), std::memory_order_relaxed);
    setMasterBpm(bpm);
    pushTargetBeatDistance();
}

void SyncControl::setInstantaneousBpm(double bpm) {
    if (m_pBpmControl) {
        m_pBpmControl->setInstantaneousBpm(
                bpm * m_masterBpmAdjustFactor.load(std::memory_order_relaxed));
    }
}

void SyncControl::reportPlayerSpeed(double speed, bool scratching) {
    // Scratching is reported when it starts or stops, the instantaneous tempo on every call.
    if (m_bOldScratching != scratching) {
        m_pEngineSync->notifyScratching(this, scratching);
        m_bOldScratching = scratching;
    }
    // Dividing by the multiplier gives the master's scale: a deck of 70 at speed 1 that follows at
    // half tempo reports 140. The divisor is 1, 0.5 or 2, so it cannot be 0.
    const double instantaneousBpm = valueOf(m_pLocalBpm) * speed /
            m_masterBpmAdjustFactor.load(std::memory_order_relaxed);
    m_pEngineSync->notifyInstantaneousBpmChanged(this, instantaneousBpm);
}

void SyncControl::setLocalBpm(double localBpm) {
    if (localBpm == m_prevLocalBpm.getValue()) {
        return;
    }
    m_prevLocalBpm.setValue(localBpm);

    const SyncMode mode = getSyncMode();
    if (mode == SYNC_NONE) {
        return;
    }
    const double bpm = rateRatio() * localBpm;
    if (m_pBpm) {
        m_pBpm->set(bpm);
    }
    if (mode == SYNC_FOLLOWER) {
        m_pEngineSync->requestBpmUpdate(this, bpm);
    } else if (mode == SYNC_MASTER) {
        m_pEngineSync->notifyBpmChanged(this, bpm);
    }
}

void SyncControl::updateTargetBeatDistance(double beatDistance) {
    // Stored before the push, because at half tempo targetBeatDistance picks the half of the beat
    // from this value.
    m_ownBeatDistance.store(beatDistance, std::memory_order_relaxed);
    pushTargetBeatDistance();
}

void SyncControl::reportTrackPosition(double fraction) {
    // The master gives up the role before its track ends.
    if (getSyncMode() == SYNC_MASTER && fraction > kTrackPositionMasterHandoff) {
        requestMode(SYNC_NONE);
    }
}

void SyncControl::trackLoaded(TrackPointer pNewTrack) {
    if (getSyncMode() == SYNC_MASTER) {
        // A new or emptied deck cannot keep leading.
        requestMode(SYNC_NONE);
    }
    if (!pNewTrack) {
        return;
    }
    // The old multiplier belonged to the previous track's tempo. It is reset even when the deck
    // takes no part in sync.
    m_masterBpmAdjustFactor.store(kBpmUnity, std::memory_order_relaxed);
    // The request above may have been delivered at once.
    if (getSyncMode() == SYNC_NONE) {
        return;
    }
    const double trackBpm = pNewTrack->getBpm();
    if (m_pFileBpm) {
        m_pFileBpm->set(trackBpm);
    }
    if (m_pLocalBpm) {
        m_pLocalBpm->set(trackBpm);
    }
    m_pEngineSync->notifyTrackLoaded(this, valueOf(m_pLocalBpm) * rateRatio());
}

void SyncControl::slotControlPlay(double value) {
    m_pEngineSync->notifyPlaying(this, value > 0.0);
}

void SyncControl::slotVinylControlChanged(double value) {
    // Only a follower has to leave sync here: its speed would come from both the record and the
    // master.
    if (value != 0.0 && getSyncMode() == SYNC_FOLLOWER) {
        requestMode(SYNC_NONE);
    }
}

void SyncControl::slotPassthroughChanged(double value) {
    // Unlike vinyl control, passthrough ends the master role as well.
    if (value != 0.0 && getSyncMode() != SYNC_NONE) {
        requestMode(SYNC_NONE);
    }
}

void SyncControl::slotRateChanged() {
    const double bpm = valueOf(m_pLocalBpm) * rateRatio();
    // A tempo of 0 means no usable track tempo and is not reported. Otherwise the tempo goes out
    // in the master's scale: 85 at a multiplier of 0.5 becomes 170.
    if (bpm > 0.0 && getSyncMode() != SYNC_NONE) {
        m_pEngineSync->notifyBpmChanged(
                this, bpm / m_masterBpmAdjustFactor.load(std::memory_order_relaxed));
    }
}

void SyncControl::slotFileBpmChanged() {
    const double localBpm = valueOf(m_pLocalBpm);
    // A synced deck goes through setLocalBpm, which also informs the sync engine; without sync
    // only the displayed tempo is brought up to date.
    if (getSyncMode() != SYNC_NONE) {
        setLocalBpm(localBpm);
    } else if (m_pBpm) {
        m_pBpm->set(localBpm * rateRatio());
    }
}

void SyncControl::slotSyncModeChangeRequest(double state) {
    const SyncMode mode = syncModeFromDouble(state);
    // Leaving sync stays possible during passthrough; only turning it on is refused.
    if (m_pPassthroughEnabled->get() != 0.0 && mode != SYNC_NONE) {
        qDebug() << "Disallowing enabling of sync mode when passthrough active";
        return;
    }
    requestMode(mode);
}

void SyncControl::slotSyncEnabledChangeRequest(double enabled) {
    const bool enable = enabled > 0.0;
    if (enable && m_pPassthroughEnabled->get() != 0.0) {
        qDebug() << "Disallowing enabling of sync mode when passthrough active";
        return;
    }
    requestEnable(enable);
}

void SyncControl::slotSyncMasterEnabledChangeRequest(double state) {
    const SyncMode mode = getSyncMode();
    // Switching the button off turns a master into a follower, so the deck stays synced. Switching
    // it off on a deck that is not the master does nothing.
    if (state > 0.0) {
        if (mode == SYNC_MASTER) {
            return;
        }
        if (m_pPassthroughEnabled->get() != 0.0) {
            qDebug() << "Disallowing enabling of sync mode when passthrough active";
            return;
        }
        requestMode(SYNC_MASTER);
    } else if (mode == SYNC_MASTER) {
        requestMode(SYNC_FOLLOWER);
    }
}
