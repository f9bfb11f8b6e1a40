/*
 * Runs a deck's cueing: slots called directly on the thread that changed a control decide under
 * m_mutex what the deck does, and request the seek once they have released it. m_bPreviewing and
 * m_iCurrentlyPreviewingHotcues tell play that lasts while a button is held from latched play. The
 * cues live in the loaded track, and trackCuesUpdated() copies them into the controls. Lamps are
 * written by the owner thread, while other threads leave a value for a later tick. hintReader()
 * takes no lock and learns of moved hot cues through a bit mask.
 */
#include "engine/cuecontrol.h"

#include <QSet>
#include <cmath>

#include "control/controlobject.h"
#include "control/controlproxy.h"
#include "control/controlpushbutton.h"
#include "engine/enginebuffer.h"
#include "engine/hotcuecontrol.h"
#include "track/track.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("CueControl");

// Hints of the cue positions; the reader keeps its default span cached.
constexpr int kCueHintPriority = 10;

// The constructor resolves these pointers once, so the controls have to exist before a CueControl
// is built. A missing one is logged and stays null, which valueOf() and setPlay() tolerate.
ControlObject* lookUp(const QString& group, const char* item) {
    ControlObject* pControl = ControlObject::getControl(ConfigKey(group, QLatin1String(item)));
    if (!pControl) {
        kLogger.warning() << "missing control" << group << item;
    }
    return pControl;
}

// A missing control reads as 0, so without "quantize" nothing is quantized and without "play" the
// deck counts as paused.
double valueOf(const ControlObject* pControl) {
    return pControl ? pControl->get() : 0.0;
}

// -1 marks a position that is not set. The test is exact, so the marker must be stored as
// precisely -1.0.
bool isSet(double position) {
    return position != -1.0;
}

} // namespace

// The constructing thread becomes the owner thread, the one on which setLamp() writes indicators
// at once.
CueControl::CueControl(const QString& group, UserSettingsPointer pConfig)
        : EngineControl(group, pConfig),
          m_ownerThread(std::this_thread::get_id()),
          m_pPlay(lookUp(group, "play")),
          m_pStopButton(lookUp(group, "stop")),
          m_pTrackSamples(lookUp(group, "track_samples")),
          m_pQuantizeEnabled(lookUp(group, "quantize")),
          m_pClosestBeat(lookUp(group, "beat_closest")),
          m_pVinylControlEnabled(new ControlProxy(group, "vinylcontrol_enabled", this)),
          m_pVinylControlMode(new ControlProxy(group, "vinylcontrol_mode", this)),
          m_pGuiTick50ms(new ControlProxy("[Master]", "guiTick50ms", this)),
          m_pCuePoint(new ControlObject(ConfigKey(group, "cue_point"), true, false, false, 0.0)),
          m_pCueMode(new ControlObject(ConfigKey(group, "cue_mode"), true, false, false, 0.0)),
          m_pCueSet(new ControlPushButton(ConfigKey(group, "cue_set"))),
          m_pCueGoto(new ControlPushButton(ConfigKey(group, "cue_goto"))),
          m_pCueGotoAndPlay(new ControlPushButton(ConfigKey(group, "cue_gotoandplay"))),
          m_pCuePlay(new ControlPushButton(ConfigKey(group, "cue_play"))),
          m_pCueGotoAndStop(new ControlPushButton(ConfigKey(group, "cue_gotoandstop"))),
          m_pCuePreview(new ControlPushButton(ConfigKey(group, "cue_preview"))),
          m_pCueCDJ(new ControlPushButton(ConfigKey(group, "cue_cdj"))),
          m_pCueDefault(new ControlPushButton(ConfigKey(group, "cue_default"))),
          m_pPlayStutter(new ControlPushButton(ConfigKey(group, "play_stutter"))) {
    // The control starts at 0.0, which is a valid position, so it has to be marked as unset.
    m_pCuePoint->set(-1.0);
    m_pCueSet->setButtonMode(ControlPushButton::TRIGGER);
    m_cueIndicator.pIndicator = new ControlIndicator(ConfigKey(group, "cue_indicator"));
    m_playIndicator.pIndicator = new ControlIndicator(ConfigKey(group, "play_indicator"));

    // Pairs each button with its slot, so that a new button needs one more row and no further
    // connect call.
    const struct {
        ControlPushButton* pButton;
        void (CueControl::*slot)(double);
    } buttons[] = {
            {m_pCueSet, &CueControl::cueSet},
            {m_pCueGoto, &CueControl::cueGoto},
            {m_pCueGotoAndPlay, &CueControl::cueGotoAndPlay},
            {m_pCuePlay, &CueControl::cuePlay},
            {m_pCueGotoAndStop, &CueControl::cueGotoAndStop},
            {m_pCuePreview, &CueControl::cuePreview},
            {m_pCueCDJ, &CueControl::cueCDJ},
            {m_pCueDefault, &CueControl::cueDefault},
            {m_pPlayStutter, &CueControl::playStutter},
    };
    // Direct connections run the slot before the control's change returns, on whichever thread
    // made it. The slots therefore have to lock m_mutex themselves.
    for (const auto& button : buttons) {
        connect(button.pButton,
                &ControlObject::valueChanged,
                this,
                button.slot,
                Qt::DirectConnection);
    }

    m_pGuiTick50ms->connectValueChanged(
            this, [this](double) { applyPendingLamps(); }, Qt::DirectConnection);

    // Controls are appended in number order, so index i of m_hotcueControls is hot cue i;
    // hintReader() and trackCuesUpdated() index by that. The change mask has 64 bits, which limits
    // kNumHotCues to 64.
    for (int i = 0; i < kNumHotCues; ++i) {
        auto* pControl = new HotcueControl(group, i);
        connect(pControl, &HotcueControl::hotcuePositionChanged,
                this, &CueControl::hotcuePositionChanged, Qt::DirectConnection);
        connect(pControl, &HotcueControl::hotcueSet,
                this, &CueControl::hotcueSet, Qt::DirectConnection);
        connect(pControl, &HotcueControl::hotcueGoto,
                this, &CueControl::hotcueGoto, Qt::DirectConnection);
        connect(pControl, &HotcueControl::hotcueGotoAndPlay,
                this, &CueControl::hotcueGotoAndPlay, Qt::DirectConnection);
        connect(pControl, &HotcueControl::hotcueGotoAndStop,
                this, &CueControl::hotcueGotoAndStop, Qt::DirectConnection);
        connect(pControl, &HotcueControl::hotcueActivate,
                this, &CueControl::hotcueActivate, Qt::DirectConnection);
        connect(pControl, &HotcueControl::hotcueActivatePreview,
                this, &CueControl::hotcueActivatePreview, Qt::DirectConnection);
        connect(pControl, &HotcueControl::hotcueClear,
                this, &CueControl::hotcueClear, Qt::DirectConnection);
        // The control keeps a pointer into this object and reports a moved position by setting its
        // bit there.
        pControl->setPositionChangedMask(&m_changedHotcues);
        m_hotcueControls.append(pControl);
    }
}

CueControl::~CueControl() {
    // Controls found by lookUp() were not created here and are not deleted here.
    delete m_pCuePoint;
    delete m_pCueMode;
    delete m_pCueSet;
    delete m_pCueGoto;
    delete m_pCueGotoAndPlay;
    delete m_pCuePlay;
    delete m_pCueGotoAndStop;
    delete m_pCuePreview;
    delete m_pCueCDJ;
    delete m_pCueDefault;
    delete m_pPlayStutter;
    delete m_cueIndicator.pIndicator;
    delete m_playIndicator.pIndicator;
    delete m_pVinylControlEnabled;
    delete m_pVinylControlMode;
    delete m_pGuiTick50ms;
    // Runs in the destructor body, while m_changedHotcues, to which these controls point, still
    // exists.
    qDeleteAll(m_hotcueControls);
}

// --- state of the deck -----------------------------------------------------

int CueControl::cueModeValue() const {
    // The range is tested before the cast because converting an out-of-range double to int is
    // undefined. A value such as 2.7 is truncated to mode 2.
    const double mode = m_pCueMode->get();
    // Out of range (and NaN) is no mode; it behaves like the default.
    if (!(mode >= 0.0 && mode < 6.0)) {
        return -1;
    }
    return static_cast<int>(mode);
}

// The end is tested first, so a cue point at or past the end reports End. The cue matches within
// less than one sample: with the cue at 1000.4 and the deck at 1000 the difference of 0.4 gives
// Cue, while a difference of exactly 1.0 gives ElseWhere.
CueControl::TrackAt CueControl::getTrackAt() const {
    const SampleOfTrack sampleOfTrack = getSampleOfTrack();
    if (sampleOfTrack.current >= sampleOfTrack.total) {
        return TrackAt::End;
    }
    const double cuePoint = m_pCuePoint->get();
    if (isSet(cuePoint) && std::fabs(sampleOfTrack.current - cuePoint) < 1.0) {
        return TrackAt::Cue;
    }
    return TrackAt::ElseWhere;
}

// A deck being scratched does not count as playing here, even with play on. Callers that must
// count it as running use playValue() instead.
bool CueControl::isPlaying() const {
    const EngineBuffer* pEngineBuffer = getEngineBuffer();
    return playValue() > 0.0 && !(pEngineBuffer && pEngineBuffer->getScratching());
}

// True for latched play only. Play that a held cue or hot-cue button started is excluded, since it
// ends on release.
bool CueControl::isPlayingByPlayButton() const {
    return playValue() > 0.0 && m_iCurrentlyPreviewingHotcues.load() == 0 &&
            !m_bPreviewing.load();
}

// With quantize on and the deck at 10200 next to a beat at 10000, this returns 10000. If no
// closest beat is known (-1), the exact deck position is used.
double CueControl::quantizedCurrentPosition() const {
    if (valueOf(m_pQuantizeEnabled) > 0.0) {
        const double closestBeat = valueOf(m_pClosestBeat);
        if (isSet(closestBeat)) {
            return closestBeat;
        }
    }
    return getSampleOfTrack().current;
}

double CueControl::playValue() const {
    return valueOf(m_pPlay);
}

void CueControl::setPlay(double value) {
    if (m_pPlay) {
        m_pPlay->set(value);
    }
}

// --- lamps -----------------------------------------------------------------

void CueControl::setLamp(Lamp* pLamp, ControlIndicator::BlinkValue value) {
    if (std::this_thread::get_id() == m_ownerThread) {
        // A value left by another thread before this one is older.
        pLamp->pending.store(-1);
        pLamp->pIndicator->setBlinkValue(value);
    } else {
        pLamp->pending.store(value);
    }
}

void CueControl::applyPendingLamps() {
    for (Lamp* pLamp : {&m_cueIndicator, &m_playIndicator}) {
        // Taking and clearing in one step means that a value stored at the same moment is either
        // applied now or kept for the next tick, but not lost.
        const int value = pLamp->pending.exchange(-1);
        if (value >= 0) {
            pLamp->pIndicator->setBlinkValue(static_cast<ControlIndicator::BlinkValue>(value));
        }
    }
}

void CueControl::resetIndicators() {
    setLamp(&m_cueIndicator, ControlIndicator::BLINK_OFF);
    setLamp(&m_playIndicator, ControlIndicator::BLINK_OFF);
}

// --- seeks -----------------------------------------------------------------

void CueControl::requestSeek(const Seek& seek) {
    switch (seek.kind) {
    case Seek::Kind::None:
        break;
    case Seek::Kind::Abs:
        seekAbs(seek.position);
        break;
    case Seek::Kind::Exact:
        seekExact(seek.position);
        break;
    }
}

// Only builds the request. The cue point is read while the caller holds m_mutex and the caller
// seeks after unlocking.
CueControl::Seek CueControl::seekToCuePoint(Seek::Kind kind) const {
    // Without a cue point the deck stays where it is.
    const double cuePoint = m_pCuePoint->get();
    return isSet(cuePoint) ? Seek{kind, cuePoint} : Seek();
}

// --- the main cue ----------------------------------------------------------

void CueControl::cueUpdated() {
}

// Makes the current position, or the closest beat when quantize is on, the cue point and stores it
// in the control and in the track. cueCDJ() and cuePlay() call this with m_mutex already locked,
// so the mutex has to be recursive.
void CueControl::cueSet(double value) {
    if (value <= 0.0) {
        return;
    }
    TrackPointer pTrack;
    double position;
    {
        Lock lock(m_mutex);
        position = quantizedCurrentPosition();
        m_pCuePoint->set(position);
        // The copy keeps the track alive if another one is loaded before setCuePoint() runs.
        pTrack = m_pLoadedTrack;
    }
    if (pTrack) {
        pTrack->setCuePoint(position);
    }
}

void CueControl::cueGoto(double value) {
    if (value <= 0.0) {
        return;
    }
    Seek seek;
    {
        Lock lock(m_mutex);
        seek = seekToCuePoint();
    }
    requestSeek(seek);
}

void CueControl::cueGotoAndPlay(double value) {
    if (value <= 0.0) {
        return;
    }
    // cueGoto() only requests the seek, so play may start before the deck has moved.
    cueGoto(value);
    playUnlessPlayingByPlayButton();
}

// Turns a running preview into latched play. With the preview flag and counter cleared, releasing
// the button that is still held no longer stops the deck.
void CueControl::playUnlessPlayingByPlayButton() {
    Lock lock(m_mutex);
    if (!isPlayingByPlayButton()) {
        // The seek is still queued: the play press must not set the cue
        // point at the old position.
        m_bPreviewing = false;
        m_iCurrentlyPreviewingHotcues = 0;
        m_bypassCueSetByPlay = true;
        setPlay(1.0);
    }
}

void CueControl::cueGotoAndStop(double value) {
    if (value <= 0.0) {
        return;
    }
    Seek seek;
    {
        Lock lock(m_mutex);
        // Play stops even when there is no cue point to go to.
        setPlay(0.0);
        seek = seekToCuePoint(Seek::Kind::Exact);
    }
    requestSeek(seek);
}

// Plays from the cue point while the button is held. On release the deck returns to the cue point,
// unless a hot cue is still held, in which case play goes on until that one is released.
void CueControl::cuePreview(double value) {
    Seek seek;
    {
        Lock lock(m_mutex);
        if (value > 0.0) {
            // Both flags are set before play, since updateIndicatorsAndModifyPlay() consults them
            // when it handles a play request.
            m_bPreviewing = true;
            m_bypassCueSetByPlay = true;
            setPlay(1.0);
            seek = seekToCuePoint();
        } else if (m_bPreviewing) {
            m_bPreviewing = false;
            if (m_iCurrentlyPreviewingHotcues.load() == 0) {
                setPlay(0.0);
                seek = seekToCuePoint();
            }
        } else {
            return;
        }
    }
    requestSeek(seek);
}

// A press stops and returns to the cue point when the deck plays, previews when it stands on the
// cue point, and sets a new cue point when it stands elsewhere. A release ends the preview and
// returns.
void CueControl::cueCDJ(double value) {
    Seek seek;
    {
        Lock lock(m_mutex);
        // Both are read before anything changes. The branches and the lamp below depend on the
        // state the button found, not on the one it creates.
        const bool playing = isPlaying();
        const TrackAt trackAt = getTrackAt();
        if (value > 0.0) {
            // Tested before the playing case: a hot-cue preview is also playing, and the next
            // branch would stop it.
            if (m_iCurrentlyPreviewingHotcues.load() > 0) {
                // The cue takes over the held hot-cue preview.
                m_bPreviewing = true;
                seek = seekToCuePoint();
            } else if (playing || trackAt == TrackAt::End) {
                m_bPreviewing = false;
                setPlay(0.0);
                seek = seekToCuePoint();
            } else if (trackAt == TrackAt::Cue) {
                m_bPreviewing = true;
                setPlay(1.0);
            } else {
                // cueSet() has to come before the seek, which reads the new cue point. With
                // quantize off the deck already stands on it.
                cueSet(value);
                m_bPreviewing = false;
                setPlay(0.0);
                // The quantized cue point need not be where the deck is.
                if (valueOf(m_pQuantizeEnabled) > 0.0) {
                    seek = seekToCuePoint();
                }
            }
        } else if (m_bPreviewing) {
            m_bPreviewing = false;
            // A hot cue that is still held keeps the deck running; its own release stops it.
            if (m_iCurrentlyPreviewingHotcues.load() == 0) {
                setPlay(0.0);
                seek = seekToCuePoint();
            }
        }
        // A press on a paused deck lights the lamp. A release that ends a preview finds the deck
        // still running and turns it off.
        setLamp(&m_cueIndicator,
                !playing && m_pLoadedTrack ? ControlIndicator::BLINK_ON
                                           : ControlIndicator::BLINK_OFF);
    }
    requestSeek(seek);
}

// Unlike cueCDJ(), a press away from the cue point goes back to it and does not set a new one. In
// this mode the cue point moves when play is pressed from pause, in
// updateIndicatorsAndModifyPlay().
void CueControl::cueDenon(double value) {
    Seek seek;
    {
        Lock lock(m_mutex);
        if (value > 0.0) {
            if (m_iCurrentlyPreviewingHotcues.load() > 0) {
                m_bPreviewing = true;
                seek = seekToCuePoint();
            } else if (playValue() <= 0.0 && getTrackAt() == TrackAt::Cue) {
                m_bPreviewing = true;
                setPlay(1.0);
            } else {
                m_bPreviewing = false;
                setPlay(0.0);
                seek = seekToCuePoint();
            }
        } else if (m_bPreviewing) {
            m_bPreviewing = false;
            if (m_iCurrentlyPreviewingHotcues.load() == 0) {
                setPlay(0.0);
                seek = seekToCuePoint();
            }
        }
    }
    requestSeek(seek);
}

// The press positions the deck and the release starts it. A press on a paused deck at the cue
// point or at the end changes nothing.
void CueControl::cuePlay(double value) {
    Seek seek;
    {
        Lock lock(m_mutex);
        const TrackAt trackAt = getTrackAt();
        if (value > 0.0) {
            if (isPlaying()) {
                m_bPreviewing = false;
                setPlay(0.0);
                seek = seekToCuePoint();
            } else if (trackAt == TrackAt::ElseWhere) {
                cueSet(value);
                m_bPreviewing = false;
                setPlay(0.0);
                if (valueOf(m_pQuantizeEnabled) > 0.0) {
                    seek = seekToCuePoint();
                }
            }
        } else if (trackAt == TrackAt::Cue) {
            m_bPreviewing = false;
            setPlay(1.0);
        }
    }
    requestSeek(seek);
}

// Press and release each look up the mode. cueDenon() and cueCDJ() share m_bPreviewing and end a
// preview alike, so a change between those two modes while the button is held still stops the
// deck.
void CueControl::cueDefault(double value) {
    switch (cueModeValue()) {
    case static_cast<int>(CueMode::Denon):
    case static_cast<int>(CueMode::Numark):
        cueDenon(value);
        break;
    case static_cast<int>(CueMode::Cup):
        cuePlay(value);
        break;
    default:
        cueCDJ(value);
        break;
    }
}

void CueControl::pause(double value) {
    if (value <= 0.0) {
        return;
    }
    Lock lock(m_mutex);
    setPlay(0.0);
}

// Restarts from the cue point when play is latched; otherwise it switches play on, which includes
// a deck that is only previewing.
void CueControl::playStutter(double value) {
    if (value <= 0.0) {
        return;
    }
    Lock lock(m_mutex);
    if (isPlayingByPlayButton()) {
        // Released first because cueGoto() requests a seek.
        lock.unlock();
        cueGoto(value);
    } else {
        setPlay(1.0);
    }
}

// --- play requests and lamps -----------------------------------------------

bool CueControl::updateIndicatorsAndModifyPlay(bool newPlay, bool playPossible) {
    const int mode = cueModeValue();
    const bool denonLike = mode == static_cast<int>(CueMode::Denon) ||
            mode == static_cast<int>(CueMode::Numark);
    if (denonLike && newPlay && playPossible && playValue() <= 0.0 &&
            !m_bypassCueSetByPlay.load()) {
        // A play press from pause moves the cue point to where play starts.
        cueSet(1.0);
    }
    // The bypass holds for one request. If it stayed set, a later play press from pause would no
    // longer move the cue point.
    m_bypassCueSetByPlay = false;

    bool previewingNow = false;
    if (m_bPreviewing.load() || m_iCurrentlyPreviewingHotcues.load() > 0) {
        if (!newPlay) {
            // A play release while previewing latches normal play.
            m_bPreviewing = false;
            m_iCurrentlyPreviewingHotcues = 0;
            newPlay = true;
        } else {
            // Play remains on, but the lamps and the stop button below treat the deck as stopped,
            // since release will end it.
            previewingNow = true;
        }
    }

    const TrackAt trackAt = getTrackAt();
    if (!playPossible) {
        newPlay = false;
        setLamp(&m_playIndicator, ControlIndicator::BLINK_OFF);
        if (m_pStopButton) {
            m_pStopButton->set(0.0);
        }
    } else if (newPlay && !previewingNow) {
        setLamp(&m_playIndicator, ControlIndicator::BLINK_ON);
        if (m_pStopButton) {
            m_pStopButton->set(0.0);
        }
    } else {
        if (m_pStopButton) {
            m_pStopButton->set(1.0);
        }
        ControlIndicator::BlinkValue playLamp = ControlIndicator::BLINK_500MS;
        switch (mode) {
        case static_cast<int>(CueMode::Denon):
            if (trackAt == TrackAt::Cue || previewingNow) {
                playLamp = ControlIndicator::BLINK_OFF;
            }
            break;
        case static_cast<int>(CueMode::Tarvo):
        case static_cast<int>(CueMode::Numark):
        case static_cast<int>(CueMode::TarvoNoBlinking):
            playLamp = ControlIndicator::BLINK_OFF;
            break;
        default:
            break;
        }
        setLamp(&m_playIndicator, playLamp);
    }

    // In the Denon-like modes updateIndicators() alone drives the cue lamp, so it is left
    // untouched here.
    if (!denonLike) {
        ControlIndicator::BlinkValue cueLamp = ControlIndicator::BLINK_OFF;
        if (isSet(m_pCuePoint->get()) && !newPlay && trackAt == TrackAt::ElseWhere) {
            // The lamp shows that a cue press would move the cue point.
            if (mode == static_cast<int>(CueMode::Tarvo)) {
                cueLamp = ControlIndicator::BLINK_500MS;
            } else if (mode != static_cast<int>(CueMode::TarvoNoBlinking)) {
                cueLamp = ControlIndicator::BLINK_250MS;
            }
        }
        setLamp(&m_cueIndicator, cueLamp);
    }

    // play_stutter mirrors the state that is returned, not the one that was requested.
    m_pPlayStutter->set(newPlay ? 1.0 : 0.0);
    return newPlay;
}

// Brings the lamps in line with the deck's position, which can change without a play request. In
// Denon-like modes a deck that plays across its cue point changes neither lamp.
void CueControl::updateIndicators() {
    const int mode = cueModeValue();
    const TrackAt trackAt = getTrackAt();
    if (mode == static_cast<int>(CueMode::Denon) || mode == static_cast<int>(CueMode::Numark)) {
        const bool paused = playValue() <= 0.0;
        if (trackAt != TrackAt::Cue) {
            setLamp(&m_cueIndicator, ControlIndicator::BLINK_OFF);
            if (paused) {
                setLamp(&m_playIndicator,
                        trackAt == TrackAt::End || mode == static_cast<int>(CueMode::Numark)
                                ? ControlIndicator::BLINK_OFF
                                : ControlIndicator::BLINK_500MS);
            }
        } else if (paused) {
            setLamp(&m_cueIndicator, ControlIndicator::BLINK_ON);
            setLamp(&m_playIndicator, ControlIndicator::BLINK_OFF);
        }
        return;
    }
    // While the main cue previews, the lamp keeps the state that the button handler gave it.
    if (m_bPreviewing.load()) {
        return;
    }
    ControlIndicator::BlinkValue cueLamp = ControlIndicator::BLINK_OFF;
    if (!isPlaying()) {
        switch (trackAt) {
        case TrackAt::Cue:
            cueLamp = ControlIndicator::BLINK_ON;
            break;
        // At the end of the track a cue press does not set the cue point, so there is nothing to
        // announce and the lamp stays off.
        case TrackAt::End:
            break;
        case TrackAt::ElseWhere:
            if (mode == static_cast<int>(CueMode::Tarvo)) {
                cueLamp = ControlIndicator::BLINK_500MS;
            } else if (mode != static_cast<int>(CueMode::TarvoNoBlinking)) {
                cueLamp = ControlIndicator::BLINK_250MS;
            }
            break;
        }
    }
    setLamp(&m_cueIndicator, cueLamp);
}

// --- read hints ------------------------------------------------------------

void CueControl::hintReader(HintVector* pHintList) {
    const auto addHint = [pHintList](double position) {
        // Positions count stereo samples and hints count frames: sample 10001 lies in frame 5000.
        pHintList->append(Hint{static_cast<int>(std::floor(position / 2.0)), 0, kCueHintPriority});
    };
    const double cuePoint = m_pCuePoint->get();
    // Drops the -1 marker as well as other positions before the start of the track.
    if (cuePoint >= 0.0) {
        addHint(cuePoint);
    }
    // Takes and clears the bits in one step, so a change that arrives during the loop waits for
    // the next call. For the acquire to help, a writer must store the position first and then set
    // its bit with release order.
    std::uint64_t changed = m_changedHotcues.exchange(0, std::memory_order_acquire);
    while (changed != 0) {
        const int hotcue = __builtin_ctzll(changed);
        // Clears the lowest set bit. With binary 1010 the loop visits hot cue 1, then 3, and ends
        // at 0, for which __builtin_ctzll is undefined.
        changed &= changed - 1;
        const std::uint64_t bit = std::uint64_t{1} << hotcue;
        const double position = m_hotcueControls.at(hotcue)->getPosition();
        m_hotcueHintPositions[hotcue] = position;
        if (isSet(position)) {
            m_setHotcueHints |= bit;
        } else {
            m_setHotcueHints &= ~bit;
        }
    }
    // In hot cue order.
    for (std::uint64_t set = m_setHotcueHints; set != 0; set &= set - 1) {
        addHint(m_hotcueHintPositions[__builtin_ctzll(set)]);
    }
}

// --- the track's cues ------------------------------------------------------

void CueControl::attachCue(const CuePointer& pCue, HotcueControl* pControl) {
    detachCue(pControl);
    connect(pCue.get(),
            &Cue::updated,
            this,
            &CueControl::cueUpdated,
            static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::UniqueConnection));
    pControl->setCue(pCue);
}

void CueControl::detachCue(HotcueControl* pControl) {
    // The local copy keeps the cue alive until its signals are disconnected. On an empty control
    // this does nothing, so callers need not check.
    const CuePointer pCue = pControl->getCue();
    if (!pCue) {
        return;
    }
    disconnect(pCue.get(), nullptr, this, nullptr);
    pControl->resetCue();
}

// Makes the main cue point and the hot-cue controls match the track's cue list. It can be run
// repeatedly: a cue that is already attached just has its position refreshed.
void CueControl::trackCuesUpdated() {
    Lock lock(m_mutex);
    if (!m_pLoadedTrack) {
        return;
    }
    const QList<CuePointer> cues = m_pLoadedTrack->getCuePoints();
    bool mainCueFound = false;
    QSet<int> hotcuesMet;
    for (const CuePointer& pCue : cues) {
        const int type = pCue->getType();
        if (type == Cue::kTypeMainCue) {
            // The first main cue in the list supplies the cue point; further ones are ignored.
            if (!mainCueFound) {
                m_pCuePoint->set(pCue->getPosition());
                mainCueFound = true;
            }
        } else if (type == Cue::kTypeCue) {
            const int hotcue = pCue->getHotCue();
            // -1 is what hotcuePositionChanged() stores in a cue that is no longer a hot cue. The
            // check also protects the index into m_hotcueControls.
            if (hotcue < 0 || hotcue >= kNumHotCues) {
                continue;
            }
            HotcueControl* pControl = m_hotcueControls.at(hotcue);
            if (pControl->getCue() == pCue) {
                pControl->showPosition(pCue->getPosition());
            } else {
                // If two cues carry the same number, the one later in the list stays attached.
                attachCue(pCue, pControl);
            }
            hotcuesMet.insert(hotcue);
        }
    }
    if (!mainCueFound) {
        m_pCuePoint->set(-1.0);
    }
    // Controls that met no cue in the list lose theirs, which covers cues removed from the track
    // or given another number.
    for (HotcueControl* pControl : qAsConst(m_hotcueControls)) {
        if (!hotcuesMet.contains(pControl->getHotcueNumber())) {
            detachCue(pControl);
        }
    }
}

// Detaches the old track under the lock, then sets up the new one's main cue and start position
// without it. A null track leaves the deck with no cue point and empty hot cues.
void CueControl::trackLoaded(TrackPointer pNewTrack) {
    Lock lock(m_mutex);
    if (m_pLoadedTrack) {
        // Disconnected before the controls are emptied, so that later signals of the old track do
        // not call trackCuesUpdated() here.
        disconnect(m_pLoadedTrack.get(), nullptr, this, nullptr);
        for (HotcueControl* pControl : qAsConst(m_hotcueControls)) {
            detachCue(pControl);
            // Also a position written to an empty hot cue.
            pControl->resetCue();
        }
        setLamp(&m_cueIndicator, ControlIndicator::BLINK_OFF);
        m_pCuePoint->set(-1.0);
        m_pLoadedTrack.reset();
    }
    if (!pNewTrack) {
        return;
    }
    m_pLoadedTrack = pNewTrack;
    // From here on a cuesUpdated signal runs trackCuesUpdated() at once on the thread that emits
    // it.
    connect(pNewTrack.get(),
            &Track::cuesUpdated,
            this,
            &CueControl::trackCuesUpdated,
            Qt::DirectConnection);
    CuePointer pLoadCue;
    for (const CuePointer& pCue : pNewTrack->getCuePoints()) {
        if (pCue->getType() == Cue::kTypeMainCue) {
            pLoadCue = pCue;
        }
    }
    lock.unlock();

    double cuePoint;
    if (pLoadCue) {
        cuePoint = pLoadCue->getPosition();
        pNewTrack->setCuePoint(cuePoint);
    } else {
        // A track without a main cue gets one made from its stored cue point. Hot cue number -1
        // keeps it off the pads.
        cuePoint = pNewTrack->getCuePoint();
        const CuePointer pMainCue = pNewTrack->createAndAddCue();
        pMainCue->setPosition(cuePoint);
        pMainCue->setHotCue(-1);
        pMainCue->setType(Cue::kTypeMainCue);
    }
    m_pCuePoint->set(cuePoint);

    const UserSettingsPointer pConfig = getConfig();
    // 0, also the value without a setting or a config, loads the track at its cue point. Any other
    // value, or a negative cue point, leads to the start of the track.
    const int cueRecall = pConfig
            ? pConfig->getValue<int>(ConfigKey("[Controls]", "CueRecall"), 0)
            : 0;
    if (cueRecall == 0 && cuePoint >= 0.0) {
        requestSeek(Seek{Seek::Kind::Exact, cuePoint});
    } else if (!(m_pVinylControlEnabled->toBool() && m_pVinylControlMode->get() == 0.0)) {
        // In absolute vinyl mode the record decides where the deck is.
        requestSeek(Seek{Seek::Kind::Exact, 0.0});
    }

    // Called directly so that the track's hot cues are attached even if nothing above made it emit
    // cuesUpdated.
    trackCuesUpdated();
}

// --- hot cues --------------------------------------------------------------

CueControl::Seek CueControl::hotcueSetLocked(HotcueControl* pControl) {
    // The previous cue is removed from the track as well, so that two cues do not share this
    // number.
    hotcueClearLocked(pControl);
    const double position = quantizedCurrentPosition();
    const CuePointer pCue = m_pLoadedTrack->createAndAddCue();
    pCue->setPosition(position);
    pCue->setHotCue(pControl->getHotcueNumber());
    pCue->setLabel(QString());
    pCue->setType(Cue::kTypeCue);
    // Attached last, when position, number and type are complete.
    attachCue(pCue, pControl);
    if (playValue() <= 0.0 && valueOf(m_pQuantizeEnabled) > 0.0) {
        // A stopped deck moves to the quantized hot cue.
        return Seek{Seek::Kind::Abs, position};
    }
    return Seek();
}

// Needs m_mutex held; m_pLoadedTrack is used unchecked once the control holds a cue.
void CueControl::hotcueClearLocked(HotcueControl* pControl) {
    const CuePointer pCue = pControl->getCue();
    if (!pCue) {
        return;
    }
    // Detached before removal, so that a cue update caused by removeCue() finds the control
    // already empty. The local pointer is still needed after that.
    detachCue(pControl);
    m_pLoadedTrack->removeCue(pCue);
}

// Shared press and release logic of hot-cue previews; needs m_mutex held. The counter lets several
// hot cues be held: with two held, the first release lowers it to 1 and play goes on, and the
// second reaches 0 and stops the deck.
CueControl::Seek CueControl::hotcueActivatePreviewLocked(HotcueControl* pControl, double value) {
    if (value > 0.0) {
        const CuePointer pCue = pControl->getCue();
        if (!pCue) {
            return Seek();
        }
        const double position = pCue->getPosition();
        if (!isSet(position)) {
            return Seek();
        }
        ++m_iCurrentlyPreviewingHotcues;
        m_bypassCueSetByPlay = true;
        setPlay(1.0);
        // The start position is remembered in the control, so the release can return there even if
        // the cue was moved or removed meanwhile.
        pControl->setPreviewing(true, position);
        // Seeks go to whole samples: a cue at 1000.7 is played from 1000.
        return Seek{Seek::Kind::Abs, std::trunc(position)};
    }
    // A release does nothing if this control began no preview, or if the counter was cleared
    // because play was latched.
    if (m_iCurrentlyPreviewingHotcues.load() > 0 && pControl->isPreviewing()) {
        const double position = pControl->getPreviewingPosition();
        pControl->setPreviewing(false, -1.0);
        // The counter is lowered first, so it stays right even when a main cue preview keeps the
        // deck playing.
        if (--m_iCurrentlyPreviewingHotcues == 0 && !m_bPreviewing.load()) {
            setPlay(0.0);
            // The deck stops where the preview began.
            return Seek{Seek::Kind::Exact, std::trunc(position)};
        }
    }
    return Seek();
}

void CueControl::hotcueSet(HotcueControl* pControl, double value) {
    if (value <= 0.0) {
        return;
    }
    Seek seek;
    {
        Lock lock(m_mutex);
        if (!m_pLoadedTrack) {
            return;
        }
        seek = hotcueSetLocked(pControl);
    }
    requestSeek(seek);
}

// Needs m_mutex held. Writes pPosition only when it returns true, so callers must not read it
// after false.
bool CueControl::hotcueJumpPosition(const HotcueControl* pControl, double* pPosition) const {
    if (!m_pLoadedTrack) {
        return false;
    }
    const CuePointer pCue = pControl->getCue();
    if (!pCue) {
        return false;
    }
    const double position = pCue->getPosition();
    if (!isSet(position)) {
        return false;
    }
    *pPosition = std::trunc(position);
    return true;
}

// Tells whether a seek was requested, so that hotcueGotoAndPlay() does not start the deck from an
// empty hot cue.
bool CueControl::jumpToHotcue(const HotcueControl* pControl) {
    double position;
    {
        Lock lock(m_mutex);
        if (!hotcueJumpPosition(pControl, &position)) {
            return false;
        }
    }
    requestSeek(Seek{Seek::Kind::Abs, position});
    return true;
}

void CueControl::hotcueGoto(HotcueControl* pControl, double value) {
    if (value > 0.0) {
        jumpToHotcue(pControl);
    }
}

void CueControl::hotcueGotoAndPlay(HotcueControl* pControl, double value) {
    if (value > 0.0 && jumpToHotcue(pControl)) {
        playUnlessPlayingByPlayButton();
    }
}

void CueControl::hotcueGotoAndStop(HotcueControl* pControl, double value) {
    if (value <= 0.0) {
        return;
    }
    double position;
    {
        Lock lock(m_mutex);
        // Checked before play is touched: an empty hot cue leaves a running deck running.
        if (!hotcueJumpPosition(pControl, &position)) {
            return;
        }
        setPlay(0.0);
    }
    requestSeek(Seek{Seek::Kind::Exact, position});
}

// A press sets an empty hot cue, jumps when play is latched, and otherwise previews while held.
// Pressing a second hot cue during a preview adds another preview, because preview play is not
// latched play.
void CueControl::hotcueActivate(HotcueControl* pControl, double value) {
    Seek seek;
    {
        Lock lock(m_mutex);
        if (!m_pLoadedTrack) {
            return;
        }
        const CuePointer pCue = pControl->getCue();
        const bool empty = !pCue || !isSet(pCue->getPosition());
        if (value > 0.0) {
            if (empty) {
                seek = hotcueSetLocked(pControl);
            } else if (isPlayingByPlayButton()) {
                seek = Seek{Seek::Kind::Abs, std::trunc(pCue->getPosition())};
            } else {
                seek = hotcueActivatePreviewLocked(pControl, value);
            }
        } else if ((pCue && isSet(pCue->getPosition())) ||
                (!pCue && m_iCurrentlyPreviewingHotcues.load() > 0)) {
            // Also reached without a cue while a preview runs, so that clearing a hot cue during
            // its own preview does not leave the deck playing. After a press that only set the
            // cue, the release finds no preview and has no effect.
            seek = hotcueActivatePreviewLocked(pControl, value);
        }
    }
    requestSeek(seek);
}

// Previews even when play is latched, unlike hotcueActivate(), and does not set an empty hot cue.
void CueControl::hotcueActivatePreview(HotcueControl* pControl, double value) {
    Seek seek;
    {
        Lock lock(m_mutex);
        if (!m_pLoadedTrack) {
            return;
        }
        seek = hotcueActivatePreviewLocked(pControl, value);
    }
    requestSeek(seek);
}

void CueControl::hotcueClear(HotcueControl* pControl, double value) {
    if (value <= 0.0) {
        return;
    }
    Lock lock(m_mutex);
    if (!m_pLoadedTrack) {
        return;
    }
    hotcueClearLocked(pControl);
}

// Handles a position written to a hot-cue control from outside and carries it over to the cue.
// Without a track or a cue the written value has no effect on the track.
void CueControl::hotcuePositionChanged(HotcueControl* pControl, double newPosition) {
    Lock lock(m_mutex);
    if (!m_pLoadedTrack) {
        return;
    }
    const CuePointer pCue = pControl->getCue();
    if (!pCue) {
        return;
    }
    if (newPosition == -1.0) {
        // The cue stays in the track but is no hot cue any more, so that
        // the next cue update does not attach it again.
        detachCue(pControl);
        pCue->setHotCue(-1);
    } else if (newPosition > 0.0 && newPosition < valueOf(m_pTrackSamples)) {
        pCue->setPosition(newPosition);
    } else {
        // Refused: the control shows the cue's position again.
        pControl->showPosition(pCue->getPosition());
    }
}
