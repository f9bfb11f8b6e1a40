/*
 * Keeps the loop of a deck: buttons, beat sizes and position controls become an in and an out
 * point, and playback learns where to jump to stay between them. The slots copy m_loopSamples,
 * change the copy and store the whole record again, mirroring the points in the loop controls.
 * They measure from m_currentSample, which process() has to keep fresh. nextTrigger() names the
 * next jump and compares the record with m_oldLoopSamples, to fetch back a play position that a
 * changed loop has left behind. Beat loop requests end in slotBeatLoop().
 */
#include "engine/loopingcontrol.h"

#include <algorithm>
#include <cmath>

#include "control/control.h"
#include "control/controlobject.h"
#include "control/controlpushbutton.h"
#include "engine/beatjumpcontrol.h"
#include "engine/beatloopingcontrol.h"
#include "engine/bpmcontrol.h"
#include "engine/loopmovecontrol.h"
#include "track/track.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("LoopingControl");

// Stands for "no point set" in a loop and for "no jump" in nextTrigger(). Real positions start at
// 0, so it cannot collide with one.
constexpr double kNoTrigger = -1.0;
// The two bounds equal the first and last entry of kBeatSizes. slotBeatLoop() clamps to them, so a
// request of 0 becomes 0.03125 and one of 1024 becomes 512.
constexpr double kMinBeatLoopSize = 0.03125;
constexpr double kMaxBeatLoopSize = 512.0;
// A beat loop's out point may lie this far from the computed one.
constexpr double kBeatLoopTolerance = 2.0;
// One stereo frame: shorter loops cannot be played.
constexpr double kMinimumLoopFrameSamples = 2.0;

// Powers of two, which a double holds exactly, so updateBeatLoopingControls() can compare sizes
// with ==.
const double kBeatSizes[] = {0.03125, 0.0625, 0.125, 0.25, 0.5, 1, 2, 4, 8, 16, 32, 64, 128, 256, 512};

} // namespace

// static
QList<double> LoopingControl::getBeatSizes() {
    QList<double> sizes;
    for (double size : kBeatSizes) {
        sizes.append(size);
    }
    return sizes;
}

// The direct connections run a slot in whichever thread changes the control, so slots can run
// beside process() and nextTrigger(). Loop points therefore travel as whole records through
// getValue() and setValue(), and the track and its beats sit behind m_trackMutex.
LoopingControl::LoopingControl(const QString& group, UserSettingsPointer pConfig)
        : EngineControl(group, pConfig),
          m_bLoopingEnabled(false),
          m_bLoopRollActive(false),
          m_bAdjustingLoopIn(false),
          m_bAdjustingLoopOut(false),
          m_bAdjustingLoopInOld(false),
          m_bAdjustingLoopOutOld(false),
          m_bLoopOutPressedWhileLoopDisabled(false),
          m_loopSamples(LoopSamples{kNoTrigger, kNoTrigger, false}),
          m_oldLoopSamples{kNoTrigger, kNoTrigger, false},
          m_pActiveBeatLoop(nullptr) {
    m_currentSample.setValue(0.0);

    // The slot hears of the release as well as the press, so a slot that acts on presses alone has
    // to test the value itself.
    auto button = [this, &group](const char* item, void (LoopingControl::*slot)(double)) {
        auto* pButton = new ControlPushButton(ConfigKey(group, item));
        connect(pButton, &ControlObject::valueChanged, this, slot, Qt::DirectConnection);
        return pButton;
    };

    m_pLoopInButton = button("loop_in", &LoopingControl::slotLoopIn);
    m_pLoopInGotoButton = button("loop_in_goto", &LoopingControl::slotLoopInGoto);
    m_pLoopOutButton = button("loop_out", &LoopingControl::slotLoopOut);
    m_pLoopOutGotoButton = button("loop_out_goto", &LoopingControl::slotLoopOutGoto);
    m_pLoopExitButton = button("loop_exit", &LoopingControl::slotLoopExit);
    m_pReloopToggleButton = button("reloop_toggle", &LoopingControl::slotReloopToggle);
    ControlDoublePrivate::insertAlias(
            ConfigKey(group, "reloop_exit"), ConfigKey(group, "reloop_toggle"));
    m_pReloopAndStopButton = button("reloop_andstop", &LoopingControl::slotReloopAndStop);

    m_pCOLoopEnabled = new ControlObject(ConfigKey(group, "loop_enabled"), true, false, false);
    m_pCOLoopEnabled->set(0.0);

    m_pCOLoopStartPosition = new ControlObject(
            ConfigKey(group, "loop_start_position"), true, false, false, kNoTrigger);
    m_pCOLoopStartPosition->set(kNoTrigger);
    connect(m_pCOLoopStartPosition, &ControlObject::valueChanged,
            this, &LoopingControl::slotLoopStartPos, Qt::DirectConnection);

    m_pCOLoopEndPosition = new ControlObject(
            ConfigKey(group, "loop_end_position"), true, false, false, kNoTrigger);
    m_pCOLoopEndPosition->set(kNoTrigger);
    connect(m_pCOLoopEndPosition, &ControlObject::valueChanged,
            this, &LoopingControl::slotLoopEndPos, Qt::DirectConnection);

    m_pCOLoopScale = new ControlObject(ConfigKey(group, "loop_scale"), false, false, false);
    connect(m_pCOLoopScale, &ControlObject::valueChanged,
            this, &LoopingControl::slotLoopScale, Qt::DirectConnection);
    m_pLoopHalveButton = button("loop_halve", &LoopingControl::slotLoopHalve);
    m_pLoopDoubleButton = button("loop_double", &LoopingControl::slotLoopDouble);

    m_pCOBeatLoop = new ControlObject(ConfigKey(group, "beatloop"), false, false, false);
    connect(m_pCOBeatLoop, &ControlObject::valueChanged, this, [this](double size) {
        slotBeatLoop(size, false, true);
    }, Qt::DirectConnection);

    // Every request goes through slotBeatLoop, which confirms the sizes it
    // accepts.
    m_pCOBeatLoopSize = new ControlObject(
            ConfigKey(group, "beatloop_size"), true, false, false, 4.0);
    // The starting value is confirmed before the request handler is attached. Later writes from
    // outside are requests, which slotBeatLoop() may clamp or refuse.
    m_pCOBeatLoopSize->setAndConfirm(4.0);
    m_pCOBeatLoopSize->connectValueChangeRequest(
            this, &LoopingControl::slotBeatLoopSizeChangeRequest, Qt::DirectConnection);
    m_pCOBeatLoopActivate = button("beatloop_activate", &LoopingControl::slotBeatLoopToggle);
    m_pCOBeatLoopRollActivate =
            button("beatlooproll_activate", &LoopingControl::slotBeatLoopRollActivate);

    m_pCOBeatJump = new ControlObject(ConfigKey(group, "beatjump"), false, false, false);
    connect(m_pCOBeatJump, &ControlObject::valueChanged,
            this, &LoopingControl::slotBeatJump, Qt::DirectConnection);
    m_pCOBeatJumpSize = new ControlObject(
            ConfigKey(group, "beatjump_size"), true, false, false, 4.0);
    m_pCOBeatJumpSize->set(4.0);
    m_pCOBeatJumpForward = button("beatjump_forward", &LoopingControl::slotBeatJumpForward);
    m_pCOBeatJumpBackward = button("beatjump_backward", &LoopingControl::slotBeatJumpBackward);

    m_pCOLoopMove = new ControlObject(ConfigKey(group, "loop_move"), false, false, false);
    connect(m_pCOLoopMove, &ControlObject::valueChanged,
            this, &LoopingControl::slotLoopMove, Qt::DirectConnection);

    // Created by the engine buffer and the quantize control before this.
    m_pQuantizeEnabled = ControlObject::getControl(ConfigKey(group, "quantize"));
    m_pNextBeat = ControlObject::getControl(ConfigKey(group, "beat_next"));
    m_pPreviousBeat = ControlObject::getControl(ConfigKey(group, "beat_prev"));
    m_pClosestBeat = ControlObject::getControl(ConfigKey(group, "beat_closest"));
    m_pTrackSamples = ControlObject::getControl(ConfigKey(group, "track_samples"));
    m_pSlipEnabled = ControlObject::getControl(ConfigKey(group, "slip_enabled"));
    m_pPlayButton = ControlObject::getControl(ConfigKey(group, "play"));

    // These signals pass the control itself along, so one slot serves all sizes and asks the
    // sender for its getSize().
    for (double size : kBeatSizes) {
        auto* pBeatLoop = new BeatLoopingControl(group, size);
        connect(pBeatLoop, &BeatLoopingControl::activateBeatLoop,
                this, &LoopingControl::slotBeatLoopActivate, Qt::DirectConnection);
        connect(pBeatLoop, &BeatLoopingControl::activateBeatLoopRoll,
                this, &LoopingControl::slotBeatLoopActivateRoll, Qt::DirectConnection);
        connect(pBeatLoop, &BeatLoopingControl::deactivateBeatLoop,
                this, &LoopingControl::slotBeatLoopDeactivate, Qt::DirectConnection);
        connect(pBeatLoop, &BeatLoopingControl::deactivateBeatLoopRoll,
                this, &LoopingControl::slotBeatLoopDeactivateRoll, Qt::DirectConnection);
        m_beatLoops.append(pBeatLoop);
    }
    for (double size : kBeatSizes) {
        auto* pBeatJump = new BeatJumpControl(group, size);
        connect(pBeatJump, &BeatJumpControl::beatJump,
                this, &LoopingControl::slotBeatJump, Qt::DirectConnection);
        m_beatJumps.append(pBeatJump);
    }
    for (double size : kBeatSizes) {
        auto* pLoopMove = new LoopMoveControl(group, size);
        connect(pLoopMove, &LoopMoveControl::loopMove,
                this, &LoopingControl::slotLoopMove, Qt::DirectConnection);
        m_loopMoves.append(pLoopMove);
    }
}

// Deletes what the constructor created, in reverse order. The controls found with getControl() are
// not owned here and are left alone.
LoopingControl::~LoopingControl() {
    qDeleteAll(m_loopMoves);
    qDeleteAll(m_beatJumps);
    qDeleteAll(m_beatLoops);
    delete m_pCOLoopMove;
    delete m_pCOBeatJumpBackward;
    delete m_pCOBeatJumpForward;
    delete m_pCOBeatJumpSize;
    delete m_pCOBeatJump;
    delete m_pCOBeatLoopRollActivate;
    delete m_pCOBeatLoopActivate;
    delete m_pCOBeatLoopSize;
    delete m_pCOBeatLoop;
    delete m_pLoopDoubleButton;
    delete m_pLoopHalveButton;
    delete m_pCOLoopScale;
    delete m_pCOLoopEndPosition;
    delete m_pCOLoopStartPosition;
    delete m_pCOLoopEnabled;
    delete m_pReloopAndStopButton;
    delete m_pReloopToggleButton;
    delete m_pLoopExitButton;
    delete m_pLoopOutGotoButton;
    delete m_pLoopOutButton;
    delete m_pLoopInGotoButton;
    delete m_pLoopInButton;
}

bool LoopingControl::isTrackLoaded() const {
    std::lock_guard<std::mutex> locker(m_trackMutex);
    return m_pTrack != nullptr;
}

// A result of 0 means that no length is known. isValidLoopPoint() then sets no upper limit, while
// slotBeatLoop() makes no loop at all.
double LoopingControl::trackSamples() const {
    return m_pTrackSamples ? m_pTrackSamples->get() : 0.0;
}

// kNoTrigger counts as valid, because writing it is how a point is cleared. A caller that needs a
// real point has to test for it separately.
bool LoopingControl::isValidLoopPoint(double position) const {
    if (position == kNoTrigger) {
        return true;
    }
    // The negated comparison also turns NaN away, which a test for position < 0.0 would let
    // through.
    if (!(position >= 0.0)) {
        return false;
    }
    // A point exactly at the track's length is still accepted.
    const double samples = trackSamples();
    return samples <= 0.0 || position <= samples;
}

// Hands out its own copy of the pointer, so a caller goes on with one set of beats even if
// slotUpdatedTrackBeats() stores another meanwhile.
BeatsPointer LoopingControl::beats() const {
    std::lock_guard<std::mutex> locker(m_trackMutex);
    return m_pBeats;
}

// Counts the beats from the loop's own start and compares the result with its out point. With a
// computed end of 88200, an out point at 88202 still matches and one at 88203 does not, so a loop
// edited by hand stops being treated as a beat loop.
bool LoopingControl::isBeatLoopOfSize(
        const LoopSamples& loop, const BeatsPointer& pBeats, double beats) const {
    if (!pBeats || loop.start == kNoTrigger || loop.end == kNoTrigger) {
        return false;
    }
    const double end = pBeats->findNBeatsFromSample(loop.start, beats);
    return std::fabs(end - loop.end) <= kBeatLoopTolerance;
}

// The one place where the flag, the loop_enabled control and the active beat loop control change
// together. Setting m_bLoopingEnabled directly would leave the other two behind.
void LoopingControl::setLoopingEnabled(bool enabled) {
    m_bLoopingEnabled = enabled;
    m_pCOLoopEnabled->set(enabled ? 1.0 : 0.0);
    // Loaded once into a local, so the test and the call work on the same control even if another
    // thread exchanges the pointer in between.
    BeatLoopingControl* pActive = m_pActiveBeatLoop.load();
    if (pActive) {
        if (enabled) {
            pActive->activate();
        } else {
            pActive->deactivate();
        }
    }
}

// Makes the control whose size equals beatloop_size the active one. A size outside kBeatSizes,
// such as 3 beats, matches none and leaves no control active. Call it after the size and the
// looping flag are up to date, since it reads both.
void LoopingControl::updateBeatLoopingControls() {
    const double size = m_pCOBeatLoopSize->get();
    BeatLoopingControl* pMatch = nullptr;
    for (BeatLoopingControl* pBeatLoop : qAsConst(m_beatLoops)) {
        if (pBeatLoop->getSize() == size) {
            pMatch = pBeatLoop;
            break;
        }
    }
    // The pointer is exchanged before the old control is deactivated, so from here on
    // setLoopingEnabled() addresses the new one.
    BeatLoopingControl* pPrevious = m_pActiveBeatLoop.exchange(pMatch);
    if (pMatch && m_bLoopingEnabled && !pMatch->isActive()) {
        pMatch->activate();
    }
    if (pPrevious && pPrevious != pMatch) {
        pPrevious->deactivate();
    }
}

// For loops that are no longer tied to a beat size. Looping itself goes on and the points stay.
void LoopingControl::clearActiveBeatLoop() {
    BeatLoopingControl* pPrevious = m_pActiveBeatLoop.exchange(nullptr);
    if (pPrevious) {
        pPrevious->deactivate();
    }
}

// Gives the beat that a loop point snaps to, or kNoTrigger when quantize is off and the play
// position itself is wanted. A plain press takes the closest beat.
double LoopingControl::quantizedLoopPoint(
        double currentSample, bool adjusting, ControlObject* pBeatAhead) const {
    if (!m_pQuantizeEnabled || !m_pQuantizeEnabled->toBool()) {
        return kNoTrigger;
    }
    const double closest = m_pClosestBeat ? m_pClosestBeat->get() : kNoTrigger;
    // A point being dragged takes the beat on its outer side: the previous one for the in point,
    // the next one for the out point. The loop then encloses the play position instead of cutting
    // it off. Exactly on the closest beat, that beat is used.
    if (adjusting && closest != currentSample) {
        return pBeatAhead ? pBeatAhead->get() : kNoTrigger;
    }
    return closest;
}

// Works on a copy of the loop and stores it at the end; a refused position returns early and
// leaves the old loop as it was. Without beats allowed, the quantize controls still place the
// point, but no beat is looked up or counted.
void LoopingControl::setLoopInToCurrentPosition(BeatSearch beatSearch) {
    // Without beats the quantize controls read -1 and the play position
    // is kept.
    const bool lookUpBeats = beatSearch == BeatSearch::Allowed;
    const BeatsPointer pBeats = lookUpBeats ? beats() : BeatsPointer();
    LoopSamples loop = m_loopSamples.getValue();
    const double currentSample = m_currentSample.getValue();
    double position = currentSample;
    double quantizedBeat = kNoTrigger;
    const double beat = lookUpBeats && !pBeats
            ? kNoTrigger
            : quantizedLoopPoint(currentSample, m_bAdjustingLoopIn, m_pPreviousBeat);
    if (beat != kNoTrigger) {
        position = beat;
        quantizedBeat = beat;
    }

    // An in point at or past the out point drops the out point, and one too close to it is moved
    // back. With no out point yet, the position is taken as it is.
    if (loop.end != kNoTrigger) {
        if (position >= loop.end) {
            loop.end = kNoTrigger;
            m_pCOLoopEndPosition->set(kNoTrigger);
        } else if (loop.end - position < kMinimumLoopSamples) {
            // Under quantize an earlier beat is tried first, so that the in point stays on a beat.
            // If there is none, if it is still too close, or if the beats were not fetched, the
            // loop gets exactly the minimum length.
            double earlier = kNoTrigger;
            if (quantizedBeat != kNoTrigger && pBeats) {
                earlier = pBeats->findNthBeat(quantizedBeat, -2);
            }
            if (earlier == kNoTrigger || loop.end - earlier < kMinimumLoopSamples) {
                position = loop.end - kMinimumLoopSamples;
            } else {
                position = earlier;
            }
        }
    }
    if (!isValidLoopPoint(position)) {
        // A minimum-length loop would begin before the track.
        return;
    }

    loop.start = position;
    m_pCOLoopStartPosition->set(position);
    if (loop.start != kNoTrigger && loop.end != kNoTrigger) {
        setLoopingEnabled(true);
        // Lets nextTrigger() or process() move the play position if the new points have left it
        // outside the loop.
        loop.seek = true;
    } else {
        loop.seek = false;
    }

    // While the engine thread drags the point, the beat size and the active control stay as they
    // are; the release runs this method again with beats allowed and settles them.
    if (lookUpBeats) {
        if (pBeats && m_pQuantizeEnabled && m_pQuantizeEnabled->toBool() &&
                position < loop.end) {
            m_pCOBeatLoopSize->setAndConfirm(pBeats->numBeatsInRange(loop.start, loop.end));
            updateBeatLoopingControls();
        } else {
            clearActiveBeatLoop();
        }
    }
    m_loopSamples.setValue(loop);
}

// The mirror of setLoopInToCurrentPosition(), except that the in point stays fixed and the out
// point gives way when the loop is too short.
void LoopingControl::setLoopOutToCurrentPosition(BeatSearch beatSearch) {
    const bool lookUpBeats = beatSearch == BeatSearch::Allowed;
    const BeatsPointer pBeats = lookUpBeats ? beats() : BeatsPointer();
    LoopSamples loop = m_loopSamples.getValue();
    const double currentSample = m_currentSample.getValue();
    // The out point is cut to a whole sample, so 1000.7 becomes 1000.
    double position = std::trunc(currentSample);
    double quantizedBeat = kNoTrigger;
    const double beat = lookUpBeats && !pBeats
            ? kNoTrigger
            : quantizedLoopPoint(currentSample, m_bAdjustingLoopOut, m_pNextBeat);
    if (beat != kNoTrigger) {
        position = std::trunc(beat);
        quantizedBeat = position;
    }

    // An out point needs an in point at or before it. Otherwise nothing changes, and a running
    // loop keeps its old end.
    if (loop.start == kNoTrigger || position < loop.start) {
        return;
    }
    if (position - loop.start < kMinimumLoopSamples) {
        // A later beat is tried first, then the bare minimum length, as for the in point but in
        // the other direction.
        double later = kNoTrigger;
        if (quantizedBeat != kNoTrigger && pBeats) {
            later = pBeats->findNthBeat(quantizedBeat, 2);
            if (later != kNoTrigger) {
                later = std::trunc(later);
            }
        }
        if (later == kNoTrigger || later - loop.start < kMinimumLoopSamples) {
            position = loop.start + kMinimumLoopSamples;
        } else {
            position = later;
        }
    }
    if (!isValidLoopPoint(position)) {
        // A minimum-length loop would end past the track.
        return;
    }

    loop.end = position;
    m_pCOLoopEndPosition->set(position);
    setLoopingEnabled(true);
    loop.seek = true;

    if (lookUpBeats) {
        if (pBeats && m_pQuantizeEnabled && m_pQuantizeEnabled->toBool()) {
            m_pCOBeatLoopSize->setAndConfirm(pBeats->numBeatsInRange(loop.start, loop.end));
            updateBeatLoopingControls();
        } else {
            clearActiveBeatLoop();
        }
    }
    m_loopSamples.setValue(loop);
}

void LoopingControl::slotLoopIn(double pressed) {
    if (!isTrackLoaded()) {
        return;
    }
    if (m_bLoopingEnabled) {
        // Held during a loop, the in point follows the play position and
        // is placed on release.
        if (pressed > 0.0) {
            // Until the release, process() moves the in point on each call and nextTrigger()
            // reports no jump, so the deck plays freely past the old edges.
            m_bAdjustingLoopIn = true;
        } else {
            // The flag is still set during this call, so quantizedLoopPoint() applies its rule for
            // dragged points. Clearing it first could snap the point to the closest beat, on the
            // wrong side of the play position.
            setLoopInToCurrentPosition(BeatSearch::Allowed);
            m_bAdjustingLoopIn = false;
        }
    } else {
        if (pressed > 0.0) {
            setLoopInToCurrentPosition(BeatSearch::Allowed);
        }
        m_bAdjustingLoopIn = false;
    }
}

void LoopingControl::slotLoopInGoto(double pressed) {
    if (pressed <= 0.0) {
        return;
    }
    const double start = m_loopSamples.getValue().start;
    if (start != kNoTrigger) {
        // The in point belongs to the loop, so notifySeek() leaves a running loop on.
        seekAbs(start);
    }
}

void LoopingControl::slotLoopOut(double pressed) {
    if (!isTrackLoaded()) {
        return;
    }
    if (m_bLoopingEnabled) {
        if (pressed > 0.0) {
            m_bAdjustingLoopOut = true;
        } else {
            // The release that follows the press which made the loop
            // leaves it alone.
            if (!m_bLoopOutPressedWhileLoopDisabled) {
                setLoopOutToCurrentPosition(BeatSearch::Allowed);
            }
            m_bLoopOutPressedWhileLoopDisabled = false;
            m_bAdjustingLoopOut = false;
        }
    } else {
        if (pressed > 0.0) {
            setLoopOutToCurrentPosition(BeatSearch::Allowed);
            // Read back instead of set to true, because the call may have refused the point and
            // left looping off. In that case the release must not be swallowed.
            m_bLoopOutPressedWhileLoopDisabled = m_bLoopingEnabled.load();
        } else {
            m_bLoopOutPressedWhileLoopDisabled = false;
        }
        m_bAdjustingLoopOut = false;
    }
}

void LoopingControl::slotLoopOutGoto(double pressed) {
    if (pressed <= 0.0) {
        return;
    }
    const double end = m_loopSamples.getValue().end;
    if (end != kNoTrigger) {
        seekAbs(end);
    }
}

// The points stay in place, so slotReloopToggle() can switch the same loop on again.
void LoopingControl::slotLoopExit(double pressed) {
    if (!isTrackLoaded() || pressed <= 0.0) {
        return;
    }
    setLoopingEnabled(false);
}

void LoopingControl::slotReloopToggle(double pressed) {
    if (!isTrackLoaded() || pressed <= 0.0) {
        return;
    }
    if (m_bLoopingEnabled) {
        // A roll switched slip on when it began, so ending the loop here has to end slip as well.
        if (m_bLoopRollActive) {
            if (m_pSlipEnabled) {
                m_pSlipEnabled->set(0.0);
            }
            m_bLoopRollActive = false;
        }
        setLoopingEnabled(false);
        return;
    }
    const LoopSamples loop = m_loopSamples.getValue();
    if (loop.start != kNoTrigger && loop.end != kNoTrigger && loop.start <= loop.end) {
        setLoopingEnabled(true);
        // Past the out point the loop would not be reached by playing forward, so the deck jumps
        // to the in point. Before or inside the loop it simply plays on. With a loop from 400 to
        // 800, position 900 seeks to 400 and position 100 stays.
        if (m_currentSample.getValue() > loop.end) {
            seekAbs(loop.start);
        }
    }
}

// Stops the deck even when there is no complete loop. With one, the deck waits at the in point
// with looping already on, so the next start plays the loop.
void LoopingControl::slotReloopAndStop(double pressed) {
    if (pressed <= 0.0) {
        return;
    }
    if (m_pPlayButton) {
        m_pPlayButton->set(0.0);
    }
    const LoopSamples loop = m_loopSamples.getValue();
    if (loop.start == kNoTrigger || loop.end == kNoTrigger) {
        return;
    }
    seekAbs(loop.start);
    setLoopingEnabled(true);
}

// Handles a position written to the control directly, not a button press. The point is taken as
// given, without quantize.
void LoopingControl::slotLoopStartPos(double position) {
    LoopSamples loop = m_loopSamples.getValue();
    // Writing the value already held must change nothing; otherwise it would end the active beat
    // loop and clear the seek flag.
    if (loop.start == position) {
        return;
    }
    if (!isValidLoopPoint(position)) {
        kLogger.warning() << "Loop in point outside the track refused:" << position;
        // The control already shows the refused value, so it is set back to the point still in
        // force.
        m_pCOLoopStartPosition->set(loop.start);
        return;
    }
    clearActiveBeatLoop();
    if (position == kNoTrigger) {
        setLoopingEnabled(false);
    }
    // A point written this way does not pull the play position along.
    loop.seek = false;
    loop.start = position;
    m_pCOLoopStartPosition->set(position);
    // An out point at or before the new in point (or too close to it to
    // play a frame) goes.
    if (loop.end != kNoTrigger && loop.end - position < kMinimumLoopFrameSamples) {
        loop.end = kNoTrigger;
        m_pCOLoopEndPosition->set(kNoTrigger);
        setLoopingEnabled(false);
    }
    m_loopSamples.setValue(loop);
}

void LoopingControl::slotLoopEndPos(double position) {
    LoopSamples loop = m_loopSamples.getValue();
    if (loop.end == position) {
        return;
    }
    // An out point without an in point, or one not after it, is turned down without a warning and
    // the control is set back. Clearing the out point is allowed once an in point exists.
    if (loop.start == kNoTrigger ||
            (position != kNoTrigger && position <= loop.start)) {
        m_pCOLoopEndPosition->set(loop.end);
        return;
    }
    if (!isValidLoopPoint(position) ||
            (position != kNoTrigger && position - loop.start < kMinimumLoopFrameSamples)) {
        kLogger.warning() << "Loop out point outside the track or less than a frame"
                          << "after the in point refused:" << position;
        m_pCOLoopEndPosition->set(loop.end);
        return;
    }
    clearActiveBeatLoop();
    if (position == kNoTrigger) {
        setLoopingEnabled(false);
    }
    loop.end = position;
    loop.seek = false;
    m_loopSamples.setValue(loop);
}

void LoopingControl::trackLoaded(TrackPointer pNewTrack) {
    // Fetched before m_trackMutex is taken, since the track uses a lock of its own and the two
    // should not nest.
    const BeatsPointer pBeats = pNewTrack ? pNewTrack->getBeats() : BeatsPointer();
    // Declared outside the locked block, so the old track is kept for the disconnect below and is
    // let go only after the lock is released.
    TrackPointer pOldTrack;
    {
        std::lock_guard<std::mutex> locker(m_trackMutex);
        pOldTrack = m_pTrack;
        m_pTrack = pNewTrack;
        m_pBeats = pBeats;
    }
    if (pOldTrack) {
        disconnect(pOldTrack.get(), &Track::beatsUpdated,
                this, &LoopingControl::slotUpdatedTrackBeats);
    }
    clearActiveBeatLoop();
    if (pNewTrack) {
        connect(pNewTrack.get(), &Track::beatsUpdated,
                this, &LoopingControl::slotUpdatedTrackBeats, Qt::DirectConnection);
    }
}

void LoopingControl::slotUpdatedTrackBeats() {
    TrackPointer pTrack;
    {
        std::lock_guard<std::mutex> locker(m_trackMutex);
        pTrack = m_pTrack;
    }
    if (!pTrack) {
        return;
    }
    // Fetched without the lock: the track takes its own.
    const BeatsPointer pBeats = pTrack->getBeats();
    std::lock_guard<std::mutex> locker(m_trackMutex);
    // Another track may have been loaded while the beats were fetched. Without this test the old
    // track's beats would be stored beside the new track.
    if (m_pTrack == pTrack) {
        m_pBeats = pBeats;
    }
}

// Makes or resizes a loop of the given number of beats. keepStartPoint holds on to the current in
// point, if there is one; enable switches looping on, and without it only a loop that still has
// the old beat size is changed. A negative size just drops the active beat loop control.
void LoopingControl::slotBeatLoop(double beatLoopSize, bool keepStartPoint, bool enable) {
    if (std::isnan(beatLoopSize)) {
        return;
    }
    if (beatLoopSize < 0) {
        clearActiveBeatLoop();
        return;
    }
    beatLoopSize = std::clamp(beatLoopSize, kMinBeatLoopSize, kMaxBeatLoopSize);

    const double samples = trackSamples();
    const BeatsPointer pBeats = beats();
    // Without a track length or beats no loop can be computed, but the size is still kept for the
    // next request.
    if (samples == 0 || !pBeats) {
        clearActiveBeatLoop();
        m_pCOBeatLoopSize->setAndConfirm(beatLoopSize);
        return;
    }

    const LoopSamples loop = m_loopSamples.getValue();
    const double currentSample = m_currentSample.getValue();
    LoopSamples newLoop{kNoTrigger, kNoTrigger, false};
    if (keepStartPoint) {
        newLoop.start = loop.start != kNoTrigger ? loop.start : currentSample;
    } else if (m_pQuantizeEnabled && m_pQuantizeEnabled->toBool()) {
        double prevBeat = kNoTrigger;
        double nextBeat = kNoTrigger;
        pBeats->findPrevNextBeats(currentSample, &prevBeat, &nextBeat);
        // Before the first beat there is nothing to snap to, so the loop starts at the play
        // position.
        if (prevBeat == kNoTrigger) {
            newLoop.start = currentSample;
        } else if (beatLoopSize >= 1.0 || nextBeat == kNoTrigger) {
            newLoop.start = prevBeat;
        } else {
            // The start of the sub-beat division that holds the play
            // position.
            const double beatLength = nextBeat - prevBeat;
            // Example: beats at 1000 and 2000, play position 1600, size 0.25. The fraction is 0.6,
            // and 0.6 / 0.25 = 2.4 is floored to 2, so the loop starts at 1000 + 2 * 1000 * 0.25 =
            // 1500.
            const double fraction = (currentSample - prevBeat) / beatLength;
            newLoop.start = prevBeat + std::floor(fraction / beatLoopSize) * beatLength * beatLoopSize;
        }
    } else {
        newLoop.start = currentSample;
    }
    newLoop.end = pBeats->findNBeatsFromSample(newLoop.start, beatLoopSize);

    const double currentSize = m_pCOBeatLoopSize->get();
    if (newLoop.start >= newLoop.end || newLoop.end > samples) {
        // Refused; a smaller size is still taken when the current one
        // gives no loop here either.
        const double currentEnd = pBeats->findNBeatsFromSample(newLoop.start, currentSize);
        // Lets the user step down from a size that does not fit near the end of the track. If 16
        // and 8 beats both run past the end, the size still goes from 16 to 8, and further halving
        // can reach one that fits.
        if (beatLoopSize < currentSize && (currentEnd <= newLoop.start || currentEnd > samples)) {
            m_pCOBeatLoopSize->setAndConfirm(beatLoopSize);
        }
        return;
    }

    // Only a loop that is still a beat loop of the old size is resized.
    const bool matching = isBeatLoopOfSize(loop, pBeats, currentSize);
    if (beatLoopSize != currentSize) {
        m_pCOBeatLoopSize->setAndConfirm(beatLoopSize);
    }
    // A loop set by hand is not resized by a mere change of size: beatloop_size changes, the
    // points stay.
    if (newLoop.start == kNoTrigger || newLoop.end == kNoTrigger || !(matching || enable)) {
        return;
    }
    // With the start kept, a shorter loop may end before the play position, which then has to be
    // brought back inside. A loop with a new start is placed around the play position or at it, so
    // no seek is asked for.
    newLoop.seek = keepStartPoint && (enable || m_bLoopingEnabled);
    m_loopSamples.setValue(newLoop);
    m_pCOLoopStartPosition->set(newLoop.start);
    m_pCOLoopEndPosition->set(newLoop.end);
    if (enable) {
        // Switched on only after the new points are stored, so that nextTrigger() does not start
        // looping over the old pair.
        setLoopingEnabled(true);
    }
    updateBeatLoopingControls();
}

// Resizes from the existing in point and does not switch looping on.
void LoopingControl::slotBeatLoopSizeChangeRequest(double beats) {
    slotBeatLoop(beats, true, false);
}

void LoopingControl::slotBeatLoopToggle(double pressed) {
    if (pressed > 0.0) {
        slotBeatLoop(m_pCOBeatLoopSize->get(), false, true);
    }
}

// Press starts a roll, release ends it. A press while a loop is already running skips this block
// and ends that loop instead.
void LoopingControl::slotBeatLoopRollActivate(double pressed) {
    if (pressed > 0.0 && !m_bLoopingEnabled) {
        if (m_pSlipEnabled) {
            m_pSlipEnabled->set(1.0);
        }
        slotBeatLoop(m_pCOBeatLoopSize->get(), false, true);
        // Remembers that slip was switched on here, so that the release, or slotReloopToggle(),
        // knows to switch it off.
        m_bLoopRollActive = true;
        return;
    }
    // Also switches the active beat loop off.
    setLoopingEnabled(false);
    if (m_bLoopRollActive) {
        if (m_pSlipEnabled) {
            m_pSlipEnabled->set(0.0);
        }
        m_bLoopRollActive = false;
    }
}

void LoopingControl::slotBeatLoopActivate(BeatLoopingControl* pBeatLoopControl) {
    if (!isTrackLoaded()) {
        return;
    }
    // While a loop runs, its start is kept and the button only changes its length. Otherwise a new
    // loop is placed from the play position.
    slotBeatLoop(pBeatLoopControl->getSize(), m_bLoopingEnabled, true);
}

void LoopingControl::slotBeatLoopActivateRoll(BeatLoopingControl* pBeatLoopControl) {
    if (!isTrackLoaded()) {
        return;
    }
    if (m_pSlipEnabled) {
        m_pSlipEnabled->set(1.0);
    }
    // Unlike slotBeatLoopActivate(), this does not keep the start of a running loop.
    slotBeatLoop(pBeatLoopControl->getSize(), false, true);
    m_bLoopRollActive = true;
}

void LoopingControl::slotBeatLoopDeactivate(BeatLoopingControl* pBeatLoopControl) {
    Q_UNUSED(pBeatLoopControl);
    setLoopingEnabled(false);
}

void LoopingControl::slotBeatLoopDeactivateRoll(BeatLoopingControl* pBeatLoopControl) {
    Q_UNUSED(pBeatLoopControl);
    setLoopingEnabled(false);
    if (m_bLoopRollActive) {
        if (m_pSlipEnabled) {
            m_pSlipEnabled->set(0.0);
        }
        m_bLoopRollActive = false;
    }
}

// Moves the play position by beats, backwards for a negative count. While a loop point is being
// dragged, the jump moves the position alone, even inside the loop.
void LoopingControl::slotBeatJump(double beats) {
    const BeatsPointer pBeats = this->beats();
    if (!pBeats || std::isnan(beats)) {
        return;
    }
    const LoopSamples loop = m_loopSamples.getValue();
    const double currentSample = m_currentSample.getValue();
    if (m_bLoopingEnabled && !m_bAdjustingLoopIn && !m_bAdjustingLoopOut &&
            loop.start <= currentSample && currentSample <= loop.end) {
        // Inside a loop the loop moves, and the play position with it.
        slotLoopMove(beats);
        return;
    }
    double target = pBeats->findNBeatsFromSample(currentSample, beats);
    // Never beyond the track: a jump across an end stops at it.
    const double samples = trackSamples();
    if (samples > 0) {
        target = std::min(target, samples);
    }
    target = std::max(target, 0.0);
    seekAbs(target);
}

void LoopingControl::slotBeatJumpForward(double pressed) {
    if (pressed != 0) {
        slotBeatJump(m_pCOBeatJumpSize->get());
    }
}

void LoopingControl::slotBeatJumpBackward(double pressed) {
    if (pressed != 0) {
        slotBeatJump(-m_pCOBeatJumpSize->get());
    }
}

// Shifts both points by the given number of beats, whether or not looping is on. A move that would
// take either point off the track is dropped whole instead of being cut short.
void LoopingControl::slotLoopMove(double beats) {
    const BeatsPointer pBeats = this->beats();
    if (!pBeats || beats == 0 || std::isnan(beats)) {
        return;
    }
    const LoopSamples loop = m_loopSamples.getValue();
    if (loop.start == kNoTrigger || loop.end == kNoTrigger) {
        return;
    }
    // Only the return value is wanted, hence the null outputs: without a beat context at the play
    // position nothing moves.
    if (!BpmControl::getBeatContext(
                pBeats, m_currentSample.getValue(), nullptr, nullptr, nullptr, nullptr)) {
        return;
    }
    const double currentSize = m_pCOBeatLoopSize->get();
    const double newStart = pBeats->findNBeatsFromSample(loop.start, beats);
    // A true beat loop gets its out point recomputed from the new start, so it keeps its exact
    // size where the beat spacing changes. Any other loop has each point moved by the same number
    // of beats.
    const double newEnd = isBeatLoopOfSize(loop, pBeats, currentSize)
            ? pBeats->findNBeatsFromSample(newStart, currentSize)
            : pBeats->findNBeatsFromSample(loop.end, beats);
    if (!isValidLoopPoint(newStart) || !isValidLoopPoint(newEnd) || newEnd <= newStart) {
        // The loop would leave the track.
        return;
    }
    // With looping on, the play position follows. If a loop from 0 to 400 moves to 400 to 800, a
    // position of 100 is carried to 500, the same place within the loop.
    m_loopSamples.setValue(LoopSamples{newStart, newEnd, m_bLoopingEnabled.load()});
    m_pCOLoopStartPosition->set(newStart);
    m_pCOLoopEndPosition->set(newEnd);
}

void LoopingControl::slotLoopScale(double scaleFactor) {
    LoopSamples loop = m_loopSamples.getValue();
    if (loop.start == kNoTrigger || loop.end == kNoTrigger) {
        return;
    }
    const double newLength = (loop.end - loop.start) * scaleFactor;
    // Refuses loops that are too short as well as zero, negative and NaN factors, since none of
    // them passes the comparison.
    if (!(newLength >= kMinimumLoopSamples)) {
        return;
    }
    // The track's length as a whole number.
    const double samples = std::trunc(trackSamples());
    if (loop.start + newLength > samples) {
        return;
    }
    loop.end = loop.start + newLength;
    // The new length need not match beatloop_size, so no beat loop control may stay active. The
    // size control itself is left unchanged.
    clearActiveBeatLoop();
    // Only a shrinking loop can leave the play position behind its out point. Scaling 0 to 800 by
    // 0.5 leaves position 600 outside, and it is brought back to 200.
    loop.seek = m_bLoopingEnabled && scaleFactor < 1.0;
    m_loopSamples.setValue(loop);
    m_pCOLoopEndPosition->set(loop.end);
}

// Doubling and halving keep the in point and do not enable a loop. At the ends of the range
// slotBeatLoop() clamps the request, so 512 stays 512 and 0.03125 stays 0.03125.
void LoopingControl::slotLoopDouble(double pressed) {
    if (pressed > 0.0) {
        slotBeatLoop(m_pCOBeatLoopSize->get() * 2.0, true, false);
    }
}

void LoopingControl::slotLoopHalve(double pressed) {
    if (pressed > 0.0) {
        slotBeatLoop(m_pCOBeatLoopSize->get() * 0.5, true, false);
    }
}

void LoopingControl::process(double rate, double currentSample, int bufferSize) {
    Q_UNUSED(rate);
    Q_UNUSED(bufferSize);
    // While the position moves, storing it is enough, because nextTrigger() deals with a changed
    // loop.
    if (m_currentSample.getValue() != currentSample) {
        m_currentSample.setValue(currentSample);
    } else if (m_bLoopingEnabled && !m_bAdjustingLoopIn && !m_bAdjustingLoopOut) {
        // The deck stands still, so nothing reads across the loop: a
        // loop that changed under the play position moves it here.
        const LoopSamples loop = m_loopSamples.getValue();
        if (loop.start != kNoTrigger && loop.end != kNoTrigger &&
                !sameLoop(loop, m_oldLoopSamples)) {
            if (loop.seek) {
                const double target = seekInsideAdjustedLoop(
                        currentSample, m_oldLoopSamples.start, loop.start, loop.end);
                if (target != kNoTrigger) {
                    seekAbs(target);
                }
            }
            // Stored even when no seek was needed, so the same change is not handled again on the
            // next call.
            m_oldLoopSamples = loop;
        }
    }

    // The engine thread takes no lock of the beats: the points follow the
    // quantize controls, and the release of the button counts the beats.
    if (m_bAdjustingLoopIn) {
        setLoopInToCurrentPosition(BeatSearch::NotOnEngineThread);
    } else if (m_bAdjustingLoopOut) {
        setLoopOutToCurrentPosition(BeatSearch::NotOnEngineThread);
    }
}

// Returns the position at which to jump and puts the destination into pTarget. kNoTrigger means no
// jump, and a result equal to currentSample means jump now.
double LoopingControl::nextTrigger(bool reverse, double currentSample, double* pTarget) {
    *pTarget = kNoTrigger;
    const LoopSamples loop = m_loopSamples.getValue();
    const bool adjustingIn = m_bAdjustingLoopIn;
    const bool adjustingOut = m_bAdjustingLoopOut;
    const bool quantize = m_pQuantizeEnabled && m_pQuantizeEnabled->toBool();

    // A point placed by releasing its button while playing towards it
    // jumps at once, unless quantize will place it on the beat.
    if (adjustingIn != m_bAdjustingLoopInOld) {
        m_bAdjustingLoopInOld = adjustingIn;
        if (reverse && !adjustingIn && !quantize && loop.end != kNoTrigger) {
            // Marks the new loop as handled. Otherwise the comparison further down would treat it
            // as changed on the next call and might move the position a second time.
            m_oldLoopSamples = loop;
            *pTarget = loop.end;
            return currentSample;
        }
    }
    if (adjustingOut != m_bAdjustingLoopOutOld) {
        m_bAdjustingLoopOutOld = adjustingOut;
        if (!reverse && !adjustingOut && !quantize && loop.start != kNoTrigger) {
            m_oldLoopSamples = loop;
            *pTarget = loop.start;
            return currentSample;
        }
    }

    // While a point is dragged there is no jump, so that the play position can pass the old edge
    // and take the point with it.
    if (!m_bLoopingEnabled || adjustingIn || adjustingOut ||
            loop.start == kNoTrigger || loop.end == kNoTrigger) {
        return kNoTrigger;
    }

    if (!sameLoop(loop, m_oldLoopSamples)) {
        double target = kNoTrigger;
        // The seek flag asks for the position to follow the change. Without it, the position is
        // corrected only if it has already run past the loop in the playing direction.
        if (loop.seek) {
            target = seekInsideAdjustedLoop(
                    currentSample, m_oldLoopSamples.start, loop.start, loop.end);
        } else {
            const bool pastLoop = reverse ? currentSample < loop.start : currentSample > loop.end;
            if (pastLoop) {
                target = seekInsideAdjustedLoop(currentSample, loop.start, loop.start, loop.end);
            }
        }
        m_oldLoopSamples = loop;
        if (target != kNoTrigger) {
            *pTarget = target;
            return currentSample;
        }
    }

    // The ordinary case: forward, the out point leads to the in point; in reverse, the in point
    // leads to the out point.
    if (reverse) {
        *pTarget = loop.end;
        return loop.start;
    }
    *pTarget = loop.start;
    return loop.end;
}

// Finds a place inside the new loop that differs from the play position by whole loop lengths,
// which keeps the position within the beat for a beat loop. Returns kNoTrigger when no move is
// needed.
double LoopingControl::seekInsideAdjustedLoop(
        double currentSample, double oldLoopIn, double newLoopIn, double newLoopOut) {
    if (currentSample >= newLoopIn && currentSample <= newLoopOut) {
        return kNoTrigger;
    }
    // Still before the loop: it is reached by playing on.
    if (currentSample < oldLoopIn && currentSample <= newLoopOut) {
        return kNoTrigger;
    }
    const double loopLength = newLoopOut - newLoopIn;
    double adjusted = newLoopIn;
    bool found = false;
    if (loopLength > 0) {
        // Whole loop lengths, counted at once rather than stepped.
        if (currentSample > newLoopOut) {
            // Example: position 1100, loop from 0 to 400. ceil(700 / 400) is 2, so the result is
            // 1100 - 800 = 300. The count is rounded up, so the result falls after the in point
            // and at or before the out point.
            adjusted = currentSample - std::ceil((currentSample - newLoopOut) / loopLength) * loopLength;
            // Rounding in the division can leave the result just outside the loop; one more length
            // brings it in.
            if (adjusted > newLoopOut) {
                adjusted -= loopLength;
            }
            found = adjusted > newLoopIn;
        } else {
            // The same from the other side, after the loop has moved ahead of the position:
            // position 100, loop from 400 to 600. ceil(300 / 200) is 2, which gives 500.
            adjusted = currentSample + std::ceil((newLoopIn - currentSample) / loopLength) * loopLength;
            if (adjusted < newLoopIn) {
                adjusted += loopLength;
            }
            found = adjusted < newLoopOut;
        }
    }
    // Reached for a loop without a positive length, or when rounding spoils the count. The in
    // point then serves as the destination.
    if (!found) {
        kLogger.warning() << "SHOULDN'T HAPPEN: seekInsideAdjustedLoop couldn't find a new position --"
                          << " seeking to in point";
        adjusted = newLoopIn;
    }
    if (adjusted == currentSample) {
        return kNoTrigger;
    }
    return adjusted;
}

// Folds a position proposed by sync back into the running loop, so that syncing does not throw the
// deck out of it. If the requested position was itself outside, the move is meant to leave the
// loop and the synced position stands.
double LoopingControl::getSyncPositionInsideLoop(
        double requestedPosition, double syncedPosition) {
    if (!m_bLoopingEnabled) {
        return syncedPosition;
    }
    const LoopSamples loop = m_loopSamples.getValue();
    const double loopLength = loop.end - loop.start;
    if (loop.start == kNoTrigger || loop.end == kNoTrigger || !(loopLength > 0) ||
            requestedPosition < loop.start || requestedPosition >= loop.end) {
        return syncedPosition;
    }
    // Example: loop from 400 to 600, synced position 350. It lies 50 before the in point, so it
    // becomes 600 - 50 = 550.
    if (syncedPosition < loop.start) {
        return loop.end - std::fmod(loop.start - syncedPosition, loopLength);
    }
    // Example: the same loop, synced position 850. It lies 250 past the out point, the remainder
    // after one length of 200 is 50, and the result is 450.
    if (syncedPosition >= loop.end) {
        return loop.start + std::fmod(syncedPosition - loop.end, loopLength);
    }
    return syncedPosition;
}

// Names the places where playback may jump next. With looping off only the in point is hinted,
// since a reloop can jump there; kNoTrigger is negative and so gives no hint.
void LoopingControl::hintReader(HintVector* pHintList) {
    const LoopSamples loop = m_loopSamples.getValue();
    Hint hint;
    if (m_bLoopingEnabled) {
        if (loop.start >= 0) {
            // Positions count samples of both channels, so half of them is the frame. The in point
            // rounds down and the out point rounds up, so a point between two frames stays
            // covered: 4411 gives frame 2205 as in point and 2206 as out point.
            hint.frame = static_cast<int>(std::floor(loop.start / 2));
            hint.frameCount = 0;
            hint.priority = 2;
            pHintList->append(hint);
        }
        if (loop.end >= 0) {
            // Read backwards from the out point.
            hint.frame = static_cast<int>(std::ceil(loop.end / 2));
            hint.frameCount = -1;
            hint.priority = 10;
            pHintList->append(hint);
        }
    } else if (loop.start >= 0) {
        hint.frame = static_cast<int>(std::floor(loop.start / 2));
        hint.frameCount = 0;
        hint.priority = 10;
        pHintList->append(hint);
    }
}

// Needs the position from before the seek, which m_currentSample still holds from the last
// process() call. Seeks to a place inside the loop, its edges included, leave looping on.
void LoopingControl::notifySeek(double newPosition) {
    if (!m_bLoopingEnabled) {
        return;
    }
    const LoopSamples loop = m_loopSamples.getValue();
    const double currentSample = m_currentSample.getValue();
    // Jumping out of the loop, or across it, ends it.
    const bool outOfLoop = currentSample >= loop.start && currentSample <= loop.end &&
            newPosition < loop.start;
    const bool acrossLoop = currentSample <= loop.end && newPosition > loop.end;
    // With a loop from 400 to 800 and the deck at 500, a seek to 300 or 900 ends the loop and one
    // to 600 does not. From 100, a seek to 900 ends it too, but one to 200 leaves it waiting
    // ahead.
    if (outOfLoop || acrossLoop) {
        setLoopingEnabled(false);
    }
}
