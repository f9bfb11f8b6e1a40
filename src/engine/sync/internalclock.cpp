/*
 * Runs a beat clock that needs no track: a position and a beat length, both in frames, whose
 * quotient is the beat distance. onCallbackEnd moves the position on by one buffer, wraps it at
 * the beat and reports the new distance to the sync engine. Tempo changes, from setMasterBpm or
 * from the bpm control, meet in updateBeatLength, which rescales the position so that the phase is
 * kept. Until the first onCallbackEnd brings the real sample rate, lengths are reckoned at 44100
 * Hz.
 */
#include "engine/sync/internalclock.h"

#include <cmath>

#include "control/controllinpotmeter.h"
#include "control/controlobject.h"
#include "control/controlpushbutton.h"
#include "preferences/configkey.h"
#include "util/logger.h"
#include "util/realtimewarning.h"

namespace {

const tarvo::Logger kLogger("InternalClock");

// Given on the engine thread: counted there, logged by the scheduler.
tarvo::RealtimeWarning s_negativeBeatLength(
        kLogger, "ERROR: InternalClock beat length should never be less than zero");
tarvo::RealtimeWarning s_zeroBpm(
        kLogger, "WARNING: Master bpm reported to be zero, internal clock guessing 124bpm");
tarvo::RealtimeWarning s_noBeatLength(kLogger, "WARNING: Tried to set samples per beat <=0");
tarvo::RealtimeWarning s_impossibleBeatLength(kLogger,
        "ERROR: Calculated <= 0 samples per beat which is impossible.  Forcibly setting to "
        "about 124 bpm at 44.1Khz.");

constexpr int kDefaultSampleRate = 44100;
constexpr double kDefaultBpm = 124.0;
constexpr double kSecondsPerBeatAt124 = 0.4838709677419355; // 60 / 124
constexpr double kFallbackBeatLength = 21338.0;              // about 124 bpm at 44.1 kHz

// NaN counts as unchanged too, so that a NaN tempo is handled once and not
// again every callback.
bool sameTempo(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

// The old rate, the old tempo and the beat length must agree from the start, because
// updateBeatLength skips its work when rate and tempo match the old ones. Here 44100 * 60 / 124
// gives about 21338.7 frames.
InternalClock::InternalClock(const char* pGroup, SyncableListener* pEngineSync)
        : m_group(QString::fromLatin1(pGroup)),
          m_pEngineSync(pEngineSync),
          m_mode(SYNC_NONE),
          m_iOldSampleRate(kDefaultSampleRate),
          m_dOldBpm(kDefaultBpm),
          m_dBeatLength(kDefaultSampleRate * 60.0 / kDefaultBpm),
          m_dClockPosition(0) {
    // Out-of-range tempos are accepted; 1 bpm steps and 0.1 bpm small steps.
    m_pClockBpm = new ControlLinPotmeter(
            ConfigKey(m_group, QStringLiteral("bpm")), 1, 200, 1, 0.1, true);
    // Direct connections run the slot in the thread that sets the control, which can be the
    // engine's, so the slots must not block.
    connect(m_pClockBpm,
            &ControlObject::valueChanged,
            this,
            &InternalClock::slotBpmChanged,
            Qt::DirectConnection);

    m_pClockBeatDistance = new ControlObject(ConfigKey(m_group, QStringLiteral("beat_distance")));
    connect(m_pClockBeatDistance,
            &ControlObject::valueChanged,
            this,
            &InternalClock::slotBeatDistanceChanged,
            Qt::DirectConnection);

    m_pSyncMasterEnabled = new ControlPushButton(ConfigKey(m_group, QStringLiteral("sync_master")));
    m_pSyncMasterEnabled->setButtonMode(ControlPushButton::TOGGLE);
    m_pSyncMasterEnabled->connectValueChangeRequest(this,
            &InternalClock::slotSyncMasterEnabledChangeRequest,
            Qt::DirectConnection);
}

InternalClock::~InternalClock() {
    delete m_pSyncMasterEnabled;
    delete m_pClockBeatDistance;
    delete m_pClockBpm;
}

void InternalClock::notifySyncModeChanged(SyncMode mode) {
    m_mode.store(mode, std::memory_order_relaxed);
    // A follower shows as 0 on the control, the same as a clock that is off.
    m_pSyncMasterEnabled->setAndConfirm(mode == SYNC_MASTER ? 1.0 : 0.0);
}

void InternalClock::notifyOnlyPlayingSyncable() {
}

void InternalClock::requestSyncPhase() {
}

double InternalClock::getBeatDistance() const {
    const double beatLength = m_dBeatLength.load(std::memory_order_relaxed);
    if (beatLength <= 0) {
        s_negativeBeatLength.warn();
        return 0.0;
    }
    return m_dClockPosition.load(std::memory_order_relaxed) / beatLength;
}

void InternalClock::setMasterBeatDistance(double beatDistance) {
    m_dClockPosition.store(
            m_dBeatLength.load(std::memory_order_relaxed) * beatDistance,
            std::memory_order_relaxed);
    m_pClockBeatDistance->set(beatDistance);
    m_pEngineSync->notifyBeatDistanceChanged(this, beatDistance);
}

double InternalClock::getBpm() const {
    // The control holds the tempo; m_dOldBpm is the one the beat length was last worked out for.
    return m_pClockBpm->get();
}

void InternalClock::setMasterBpm(double bpm) {
    // A tempo of 0 has no beat length, so the last tempo stays.
    if (bpm == 0) {
        return;
    }
    m_pClockBpm->set(bpm);
    updateBeatLength(m_iOldSampleRate.load(std::memory_order_relaxed), bpm);
}

void InternalClock::setMasterBaseBpm(double bpm) {
    Q_UNUSED(bpm);
}

void InternalClock::setMasterParams(double beatDistance, double baseBpm, double bpm) {
    Q_UNUSED(baseBpm);
    // With no tempo the phase is dropped as well. Otherwise the tempo goes first, because
    // setMasterBeatDistance multiplies by the beat length it leaves behind.
    if (bpm == 0) {
        return;
    }
    setMasterBpm(bpm);
    setMasterBeatDistance(beatDistance);
}

void InternalClock::setInstantaneousBpm(double bpm) {
    Q_UNUSED(bpm);
}

void InternalClock::updateBeatLength(int sampleRate, double bpm) {
    if (m_iOldSampleRate.load(std::memory_order_relaxed) == sampleRate &&
            sameTempo(bpm, m_dOldBpm.load(std::memory_order_relaxed))) {
        return;
    }
    // The position keeps its place within the beat.
    const double beatDistance = getBeatDistance();
    double beatLength;
    // setMasterBpm stops a 0, but the bpm control can still bring one, through its slot or through
    // onCallbackEnd. At 48000 Hz the length is then about 23225.8 frames.
    if (bpm == 0) {
        s_zeroBpm.warn();
        beatLength = sampleRate * kSecondsPerBeatAt124;
        m_dOldBpm.store(kDefaultBpm, std::memory_order_relaxed);
    } else {
        m_dOldBpm.store(bpm, std::memory_order_relaxed);
        beatLength = sampleRate * 60.0 / bpm;
        // A NaN tempo, or one so small that the beat has no finite length,
        // would leave the position NaN for good.
        if (!(beatLength > 0) || !std::isfinite(beatLength)) {
            // Negative tempos land here as well. A length of sampleRate frames is one beat a
            // second, or 60 bpm.
            s_noBeatLength.warn();
            beatLength = sampleRate;
        }
    }
    m_dBeatLength.store(beatLength, std::memory_order_relaxed);
    m_iOldSampleRate.store(sampleRate, std::memory_order_relaxed);
    // Needs the new length already stored. Example at 120 bpm: going from 44100 to 48000 Hz
    // changes the length from 22050 to 24000 frames, and a position of 11025 becomes 12000, still
    // half a beat.
    setMasterBeatDistance(beatDistance);
}

void InternalClock::onCallbackStart(int sampleRate, int bufferSize) {
    Q_UNUSED(sampleRate);
    Q_UNUSED(bufferSize);
    m_pEngineSync->notifyInstantaneousBpmChanged(this, getBpm());
}

void InternalClock::onCallbackEnd(int sampleRate, int bufferSize) {
    // Comes first so that a new sample rate or control value already counts for this buffer.
    updateBeatLength(sampleRate, m_pClockBpm->get());
    // bufferSize counts two samples a frame, hence the half. Example: 2048 samples are 1024
    // frames, so at 124 bpm and 44100 Hz a position of 21000 goes to 22024 and wraps to about
    // 685.3.
    double position =
            m_dClockPosition.load(std::memory_order_relaxed) + static_cast<double>(bufferSize / 2);
    double beatLength = m_dBeatLength.load(std::memory_order_relaxed);
    if (beatLength <= 0) {
        s_impossibleBeatLength.warn();
        beatLength = kFallbackBeatLength;
        m_dBeatLength.store(beatLength, std::memory_order_relaxed);
    }
    // A NaN phase handed in from outside would otherwise stay for good.
    if (!std::isfinite(position)) {
        position = 0.0;
    }
    // One subtraction for the usual single beat crossed; beyond that the
    // remainder, because at an extreme tempo the beat is so short that
    // repeated subtraction would take millions of steps, or never end once
    // the beat falls below the position's precision.
    if (position >= beatLength) {
        position -= beatLength;
        if (position >= beatLength) {
            position = std::fmod(position, beatLength);
        }
    }
    m_dClockPosition.store(position, std::memory_order_relaxed);
    const double beatDistance = getBeatDistance();
    m_pClockBeatDistance->set(beatDistance);
    m_pEngineSync->notifyBeatDistanceChanged(this, beatDistance);
}

void InternalClock::slotBpmChanged(double bpm) {
    updateBeatLength(m_iOldSampleRate.load(std::memory_order_relaxed), bpm);
    if (getSyncMode() > SYNC_NONE) {
        m_pEngineSync->notifyBpmChanged(this, bpm);
    }
}

void InternalClock::slotBeatDistanceChanged(double beatDistance) {
    // Also refuses NaN.
    if (!(beatDistance >= 0.0 && beatDistance <= 1.0)) {
        return;
    }
    // A distance of 1.0 gets this far: the position then equals the beat length, and the next
    // onCallbackEnd wraps it.
    setMasterBeatDistance(beatDistance);
}

void InternalClock::slotSyncMasterEnabledChangeRequest(double state) {
    // A request for the state the clock is already in does nothing. Switching off asks for
    // SYNC_FOLLOWER, not SYNC_NONE, and EngineSync keeps the clock as master if synced decks still
    // need it.
    if (state > 0) {
        if (getSyncMode() != SYNC_MASTER) {
            m_pEngineSync->requestSyncMode(this, SYNC_MASTER);
        }
    } else if (getSyncMode() == SYNC_MASTER) {
        m_pEngineSync->requestSyncMode(this, SYNC_FOLLOWER);
    }
}
