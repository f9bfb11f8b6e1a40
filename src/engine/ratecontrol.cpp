/*
 * Combines the given speed with the deck's buttons, wheel, jog, scratch, vinyl control and sync
 * inputs into one rate per engine callback. calculateSpeed applies them by precedence: a rate
 * search wins outright, then a position scratch, then the synced rate of a follower, then the
 * plain sum, and reverse can flip only the last two. The slots do no rate work themselves; they
 * write controls that are read in a later callback. Step sizes and the ramp settings are atomics
 * shared by all instances, since they are set outside the engine thread.
 */
#include "engine/ratecontrol.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "control/controlobject.h"
#include "control/controlpotmeter.h"
#include "control/controlproxy.h"
#include "control/controlpushbutton.h"
#include "control/controlttrotary.h"
#include "engine/bpmcontrol.h"
#include "engine/positionscratchcontroller.h"
#include "util/logger.h"
#include "util/realtimewarning.h"

namespace {

const tarvo::Logger kLogger("RateControl");

tarvo::RealtimeWarning s_noBpmControl(
        kLogger, "ERROR: calculateRate m_pBpmControl is null during master sync");

// Percent; set by the preferences, read by the engine thread.
std::atomic<double> s_dTemporaryRateChangeCoarse{0.0};
std::atomic<double> s_dTemporaryRateChangeFine{0.0};
std::atomic<double> s_dPermanentRateChangeCoarse{0.0};
std::atomic<double> s_dPermanentRateChangeFine{0.0};
std::atomic<int> s_eRateRampMode{static_cast<int>(RateControl::RampMode::Stepping)};
// Divides the ramp step, so a larger value ramps more slowly; 0 gives no ramp.
std::atomic<double> s_dRateRampSensitivity{0.0};

constexpr int kJogFilterLength = 25;
constexpr double kJogCalibration = 1.0;
constexpr double kSyncModeFollower = 1.0;

// NaN needs its own test, because the comparisons below would turn it into 1.0, a full change
// upward.
double limitedOffset(double offset) {
    if (std::isnan(offset)) {
        return 0.0;
    }
    return std::max(-1.0, std::min(1.0, offset));
}

} // namespace

RateControl::RateControl(const QString& group, UserSettingsPointer pConfig)
        : EngineControl(group, pConfig),
          m_pRateDir(new ControlObject(ConfigKey(group, "rate_dir"), true, false, false, 0.0)),
          m_pRateRange(new ControlPotmeter(ConfigKey(group, "rateRange"), 0.01, 4.0)),
          // Sync and the BPM control may set the slider beyond its travel.
          m_pRateSlider(new ControlPotmeter(ConfigKey(group, "rate"), -1.0, 1.0, true)),
          m_pRateSearch(new ControlPotmeter(ConfigKey(group, "rateSearch"), -300.0, 300.0)),
          m_pReverseButton(new ControlPushButton(ConfigKey(group, "reverse"))),
          m_pForwardButton(new ControlPushButton(ConfigKey(group, "fwd"))),
          m_pBackButton(new ControlPushButton(ConfigKey(group, "back"))),
          m_pReverseRollButton(new ControlPushButton(ConfigKey(group, "reverseroll"))),
          m_pSlipEnabled(new ControlProxy(group, "slip_enabled", this)),
          m_pVCEnabled(ControlObject::getControl(ConfigKey(group, "vinylcontrol_enabled"), false)),
          m_pVCScratching(ControlObject::getControl(
                  ConfigKey(group, "vinylcontrol_scratching"), false)),
          m_pVCMode(ControlObject::getControl(ConfigKey(group, "vinylcontrol_mode"), false)),
          m_pButtonRatePermDown(new ControlPushButton(ConfigKey(group, "rate_perm_down"))),
          m_pButtonRatePermDownSmall(
                  new ControlPushButton(ConfigKey(group, "rate_perm_down_small"))),
          m_pButtonRatePermUp(new ControlPushButton(ConfigKey(group, "rate_perm_up"))),
          m_pButtonRatePermUpSmall(new ControlPushButton(ConfigKey(group, "rate_perm_up_small"))),
          m_pButtonRateTempDown(new ControlPushButton(ConfigKey(group, "rate_temp_down"))),
          m_pButtonRateTempDownSmall(
                  new ControlPushButton(ConfigKey(group, "rate_temp_down_small"))),
          m_pButtonRateTempUp(new ControlPushButton(ConfigKey(group, "rate_temp_up"))),
          m_pButtonRateTempUpSmall(new ControlPushButton(ConfigKey(group, "rate_temp_up_small"))),
          m_pSampleRate(ControlObject::getControl(ConfigKey("[Master]", "samplerate"), false)),
          m_pWheel(new ControlTTRotary(ConfigKey(group, "wheel"))),
          m_pScratch2(new ControlObject(ConfigKey(group, "scratch2"))),
          m_pScratch2Enable(new ControlPushButton(ConfigKey(group, "scratch2_enable"))),
          m_pScratch2Scratching(
                  new ControlPushButton(ConfigKey(group, "scratch2_indicates_scratching"))),
          m_pJog(new ControlObject(ConfigKey(group, "jog"), true)),
          m_pSyncMode(new ControlProxy(group, "sync_mode", this)),
          m_pBpmControl(nullptr),
          m_pScratchController(std::make_unique<PositionScratchController>(group)),
          m_dTempRateChange(0.0),
          m_bTempStarted(false),
          m_dRateTempRampChange(0.0) {
    // Makes scratch2_enable count as scratching from the start; with this control at 0, scratch2
    // still drives the deck but is not reported.
    m_pScratch2Scratching->set(1.0);
    m_jogFilter.setFilterLength(kJogFilterLength);

    // Only buttons that act at the moment of a press are connected. The temporary rate buttons and
    // reverse work while held or on, so calculateSpeed polls them instead.
    connect(m_pForwardButton, &ControlObject::valueChanged,
            this, &RateControl::slotControlFastForward, Qt::DirectConnection);
    connect(m_pBackButton, &ControlObject::valueChanged,
            this, &RateControl::slotControlFastBack, Qt::DirectConnection);
    connect(m_pReverseRollButton, &ControlObject::valueChanged,
            this, &RateControl::slotReverseRollActivate, Qt::DirectConnection);
    connect(m_pButtonRatePermDown, &ControlObject::valueChanged,
            this, &RateControl::slotControlRatePermDown, Qt::DirectConnection);
    connect(m_pButtonRatePermDownSmall, &ControlObject::valueChanged,
            this, &RateControl::slotControlRatePermDownSmall, Qt::DirectConnection);
    connect(m_pButtonRatePermUp, &ControlObject::valueChanged,
            this, &RateControl::slotControlRatePermUp, Qt::DirectConnection);
    connect(m_pButtonRatePermUpSmall, &ControlObject::valueChanged,
            this, &RateControl::slotControlRatePermUpSmall, Qt::DirectConnection);
}

RateControl::~RateControl() {
    // The list holds just the controls created here without a parent. The slip and sync proxies
    // were given this object as parent, and the vinyl control and sample rate controls were only
    // looked up.
    delete m_pJog;
    delete m_pScratch2Scratching;
    delete m_pScratch2Enable;
    delete m_pScratch2;
    delete m_pWheel;
    delete m_pButtonRateTempUpSmall;
    delete m_pButtonRateTempUp;
    delete m_pButtonRateTempDownSmall;
    delete m_pButtonRateTempDown;
    delete m_pButtonRatePermUpSmall;
    delete m_pButtonRatePermUp;
    delete m_pButtonRatePermDownSmall;
    delete m_pButtonRatePermDown;
    delete m_pReverseRollButton;
    delete m_pBackButton;
    delete m_pForwardButton;
    delete m_pReverseButton;
    delete m_pRateSearch;
    delete m_pRateSlider;
    delete m_pRateRange;
    delete m_pRateDir;
}

// The amounts are in percent and apply to all decks. In stepping mode a changed temporary amount
// shows at the next press, because a held button keeps the offset it started with.
void RateControl::setTempRateAmount1(double percent) {
    s_dTemporaryRateChangeCoarse.store(percent);
}

void RateControl::setTempRateAmount2(double percent) {
    s_dTemporaryRateChangeFine.store(percent);
}

void RateControl::setPermRateAmount1(double percent) {
    s_dPermanentRateChangeCoarse.store(percent);
}

void RateControl::setPermRateAmount2(double percent) {
    s_dPermanentRateChangeFine.store(percent);
}

void RateControl::setRateRampMode(RampMode mode) {
    s_eRateRampMode.store(static_cast<int>(mode));
}

void RateControl::setRateRampSensitivity(double sensitivity) {
    s_dRateRampSensitivity.store(sensitivity);
}

// While the button is held the deck plays at 4 times normal speed, whatever the slider, sync or
// reverse say. Either button's release sets 0 and so ends a search that the other one started.
void RateControl::slotControlFastForward(double value) {
    m_pRateSearch->set(value > 0 ? 4.0 : 0.0);
}

void RateControl::slotControlFastBack(double value) {
    m_pRateSearch->set(value > 0 ? -4.0 : 0.0);
}

// The slider holds a fraction of the range, so the percentage is divided by the range: 0.5 percent
// at a range of 0.08 moves it by 0.0625. A rate_dir of -1 moves it the other way for the same
// amount.
void RateControl::changeRate(double amountPercent) {
    m_pRateSlider->set(m_pRateSlider->get() +
            amountPercent * m_pRateDir->get() * 0.01 / m_pRateRange->get());
}

// This slot and the three after it step once per press; the release sends 0 and must not step
// again.
void RateControl::slotControlRatePermUp(double value) {
    if (value > 0) {
        changeRate(s_dPermanentRateChangeCoarse.load());
    }
}

void RateControl::slotControlRatePermUpSmall(double value) {
    if (value > 0) {
        changeRate(s_dPermanentRateChangeFine.load());
    }
}

void RateControl::slotControlRatePermDown(double value) {
    if (value > 0) {
        changeRate(-s_dPermanentRateChangeCoarse.load());
    }
}

void RateControl::slotControlRatePermDownSmall(double value) {
    if (value > 0) {
        changeRate(-s_dPermanentRateChangeFine.load());
    }
}

void RateControl::slotReverseRollActivate(double value) {
    // Slip on before reverse and off after it, so that the deck returns
    // to where it would have been.
    if (value > 0) {
        m_pSlipEnabled->set(1.0);
        m_pReverseButton->set(1.0);
    } else {
        m_pReverseButton->set(0.0);
        m_pSlipEnabled->set(0.0);
    }
}

void RateControl::notifySeek(double newPosition) {
    // Without this, the jump would count as distance played by the scratch and the controller
    // would steer against it.
    m_pScratchController->notifySeek(newPosition);
}

double RateControl::getJogFactor() {
    const double jogValue = m_pJog->get();
    // Jog movement is used up by reading, so one turn is not applied again in the next callback.
    // NaN also differs from 0 and is cleared here.
    if (jogValue != 0.0) {
        m_pJog->set(0.0); // consumed
    }
    // The filter is fed the zeros of idle callbacks too, so that its output can settle after a
    // movement.
    const double jogFactor = m_jogFilter.filter(jogValue / kJogCalibration) * 0.1;
    return std::isnan(jogFactor) ? 0.0 : jogFactor;
}

// Keeps m_dTempRateChange, an offset added to the speed, in step with the four temporary buttons.
// Stepping sets it once per press, ramping lets it grow with each callback, and release drops it
// to 0 at once.
void RateControl::processTempRate(int samplesPerBuffer) {
    enum class Pressed { None, Up, Down, UpSmall, DownSmall };
    Pressed pressed = Pressed::None;
    // With several buttons held, the order of these tests decides: coarse before fine, and up
    // before down within each pair.
    if (m_pButtonRateTempUp->get() > 0) {
        pressed = Pressed::Up;
    } else if (m_pButtonRateTempDown->get() > 0) {
        pressed = Pressed::Down;
    } else if (m_pButtonRateTempUpSmall->get() > 0) {
        pressed = Pressed::UpSmall;
    } else if (m_pButtonRateTempDownSmall->get() > 0) {
        pressed = Pressed::DownSmall;
    }
    if (pressed == Pressed::None) {
        if (m_bTempStarted) {
            m_bTempStarted = false;
            m_dTempRateChange = 0.0;
        }
        return;
    }
    const bool up = pressed == Pressed::Up || pressed == Pressed::UpSmall;
    if (static_cast<RampMode>(s_eRateRampMode.load()) == RampMode::Stepping) {
        if (!m_bTempStarted) {
            m_bTempStarted = true;
            const double amount = (pressed == Pressed::Up || pressed == Pressed::Down)
                    ? s_dTemporaryRateChangeCoarse.load()
                    : s_dTemporaryRateChangeFine.load();
            // A coarse amount of 4 percent gives 0.04 for up and -0.04 for down.
            m_dTempRateChange = limitedOffset((up ? amount : -amount) * 0.01);
        }
        return;
    }
    if (!m_bTempStarted) {
        m_bTempStarted = true;
        // The step is worked out once per press, so a new sensitivity or buffer size counts from
        // the next one. Sensitivity 250 with 1024 samples at 44100 Hz gives 0.4 * 0.0232, about
        // 0.0093.
        const double sensitivity = s_dRateRampSensitivity.load();
        const double sampleRate = m_pSampleRate ? m_pSampleRate->get() : 0.0;
        // Without a sensitivity or a sample rate there is no ramp (instead
        // of an infinite step).
        m_dRateTempRampChange = (sensitivity > 0.0 && sampleRate > 0.0)
                ? 100.0 / sensitivity * samplesPerBuffer / sampleRate
                : 0.0;
    }
    // The range is read on each call, so a step of 0.0093 at a range of 0.08 adds about 0.00074
    // per callback, until the limit of 1.0 is reached.
    const double change = m_pRateRange->get() * m_dRateTempRampChange;
    m_dTempRateChange = limitedOffset(m_dTempRateChange + (up ? change : -change));
}

double RateControl::calculateSpeed(double baseRate,
        double speed,
        bool paused,
        int samplesPerBuffer,
        bool* pReportScratching,
        bool* pReportReverse) {
    *pReportScratching = false;
    *pReportReverse = false;
    // Runs ahead of the early returns, so that a button released during a search or scratch still
    // clears its offset.
    processTempRate(samplesPerBuffer);

    const double searching = m_pRateSearch->get();
    // Jog and position scratch are not looked at during a search; a jog value set meanwhile waits
    // in its control until the search ends.
    if (searching != 0.0) {
        return searching;
    }

    const double wheelFactor = m_pWheel->get();
    // Read before the branches, so the jog value is consumed even where vinyl control leaves it
    // unused.
    const double jogFactor = getJogFactor();
    const bool vinylControlEnabled = m_pVCEnabled && m_pVCEnabled->get() > 0.0;
    const bool scratchEnable = m_pScratch2Enable->get() != 0.0;
    if (scratchEnable && m_pScratch2Scratching->get() != 0.0) {
        *pReportScratching = true;
    }

    double rate;
    if (vinylControlEnabled) {
        // The given speed is taken as it is: temporary buttons, wheel and jog have no effect here.
        rate = speed;
        if (m_pVCScratching && m_pVCScratching->get() > 0.0) {
            *pReportScratching = true;
        }
    } else {
        double scratchFactor = m_pScratch2->get();
        if (std::isnan(scratchFactor)) {
            scratchFactor = 0.0;
        }
        // A paused deck ignores speed and moves by hand alone. The larger weights, 18 for the jog
        // or 40 for the wheel while scratch2 is on, make the same gesture travel further than
        // during playback.
        if (paused) {
            rate = scratchEnable ? scratchFactor + jogFactor + 40.0 * wheelFactor
                                 : 18.0 * jogFactor + wheelFactor;
        } else if (scratchEnable) {
            rate = scratchFactor + jogFactor;
        } else {
            // The limit stops a button from turning the deck backwards: speed 0.5 with a change of
            // -0.8 gives 0, not -0.3. Wheel and jog are added after it and can still make the rate
            // negative.
            rate = std::max(speed + m_dTempRateChange, 0.0) + wheelFactor + jogFactor;
        }
    }

    // Called even when no scratch is on, because this is where the controller notices its enable
    // control. The rate found so far is where a new scratch starts from and sets the level at
    // which a throw stops coasting.
    m_pScratchController->process(
            getSampleOfTrack().current, rate, samplesPerBuffer, baseRate);
    // Returning here leaves out sync and reverse, either of which would pull the audio away from
    // the pointer.
    if (m_pScratchController->isEnabled()) {
        *pReportScratching = true;
        return m_pScratchController->getRate();
    }

    // A deck that is paused, on vinyl control or held by scratch2 keeps the rate its user gives
    // it.
    if (m_pSyncMode->get() == kSyncModeFollower && !paused && !vinylControlEnabled &&
            !scratchEnable) {
        // The pointer is null from construction until it is set; until then a follower plays at
        // normal speed.
        if (!m_pBpmControl) {
            s_noBpmControl.warn();
            return 1.0;
        }
        // The user's nudges reach the follower as a tweak of the synced rate.
        const double userTweak =
                *pReportScratching ? 0.0 : m_dTempRateChange + wheelFactor + jogFactor;
        // The synced rate replaces the sum built above, so these inputs would be lost if not
        // passed in: 0.04 from a button and 0.01 from the jog make a tweak of 0.05.
        rate = m_pBpmControl->calcSyncedRate(userTweak);
    }

    const bool vinylAbsolute = vinylControlEnabled && m_pVCMode && m_pVCMode->get() == 0.0;
    // Applied after sync, so a follower plays its synced rate backwards. With scratch2 on, the
    // sign of the scratch input already gives the direction, and flipping it would run against the
    // hand.
    if (m_pReverseButton->get() != 0.0 && !scratchEnable && !vinylAbsolute) {
        rate = -rate;
        *pReportReverse = true;
    }
    return rate;
}
