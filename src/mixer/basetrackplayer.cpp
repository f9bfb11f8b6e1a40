/*
 * Carries a track from a load request to the engine and back, and keeps the player's controls in
 * step with it. slotLoadTrack stores the loop in the old track, makes the new one m_pLoadedTrack
 * and starts the engine's load; the engine answers later through slotTrackLoaded or
 * slotLoadFailed. A newer request may have come in between, so both compare the reported track
 * with m_pLoadedTrack before they change the player's controls. The loop is copied both ways
 * between the loop controls and the track's loop cue, and a changed replay gain waits while the
 * deck plays.
 */
#include "mixer/basetrackplayer.h"

#include <QFileInfo>
#include <QMessageBox>

#include "control/controlobject.h"
#include "control/controlproxy.h"
#include "control/quietcontrolproxy.h"
#include "control/controlpushbutton.h"
#include "engine/enginebuffer.h"
#include "engine/enginedeck.h"
#include "engine/enginemaster.h"
#include "engine/sync/enginesync.h"
#include "mixer/playerinfo.h"
#include "track/cue.h"
#include "track/track.h"
#include "util/errordialoghandler.h"
#include "util/errordialogproperties.h"
#include "util/logger.h"
#include "util/sandbox.h"

namespace {

const tarvo::Logger kLogger("BaseTrackPlayer");

// Marks an unset loop point. It is compared with ==, so an unset point has to hold exactly this
// value.
constexpr double kNoPosition = -1.0;
constexpr double kMinZoom = 1.0;
constexpr double kMaxZoom = 10.0;
constexpr int kDefaultZoom = 3;

// What "[Controls]" "SpeedAutoReset" asks for.
enum SpeedAutoReset {
    // The setting is read as a plain int and compared with these numbers, so renumbering them
    // would change what a stored configuration means.
    RESET_NONE = 0,
    RESET_PITCH = 1,
    RESET_PITCH_AND_SPEED = 2,
    RESET_SPEED = 3,
};

// The proxy is null on a player that has not run setupEqControls, and for an equalizer control
// that does not exist. The value is then dropped.
void setIfPresent(ControlProxy* pProxy, double value) {
    if (pProxy) {
        pProxy->set(value);
    }
}

} // namespace

BaseTrackPlayer::BaseTrackPlayer(QObject* pParent, const QString& group)
        : BasePlayer(pParent, group) {
}

// The EQ, rate and pitch-adjust proxies are not created here; they stay null until setupEqControls
// runs.
BaseTrackPlayerImpl::BaseTrackPlayerImpl(QObject* pParent,
        UserSettingsPointer pConfig,
        EngineMaster* pMixingEngine,
        EffectsManager* pEffectsManager,
        EngineChannel::Orientation defaultOrientation,
        const QString& group,
        bool defaultMaster,
        bool defaultHeadphones)
        : BaseTrackPlayer(pParent, group),
          m_pConfig(pConfig),
          m_pEngineMaster(pMixingEngine),
          m_replayGainPending(false) {
    // The EngineDeck constructor takes the registered handle, so the group has to be registered
    // first.
    const ChannelHandleAndGroup channelGroup = pMixingEngine->registerChannelGroup(group);
    m_pChannel = new EngineDeck(
            channelGroup, pConfig, pMixingEngine, pEffectsManager, defaultOrientation);

    m_pInputConfigured = new ControlProxy(group, "input_configured", this);
    m_pVinylControlEnabled = new ControlProxy(group, "vinylcontrol_enabled", this);
    m_pVinylControlEnabled->connectValueChanged(
            this, &BaseTrackPlayerImpl::slotVinylControlEnabled);
    m_pVinylControlStatus = new ControlProxy(group, "vinylcontrol_status", this);

    pMixingEngine->addChannel(m_pChannel);
    m_pChannel->setMaster(defaultMaster);
    m_pChannel->setPfl(defaultHeadphones);

    // The engine buffer emits these on its reader's thread.
    EngineBuffer* pEngineBuffer = m_pChannel->getEngineBuffer();
    // The default connection type queues the call when the signal comes from another thread. The
    // slots can therefore run after a newer load was requested, which is why they check the track
    // they are given.
    connect(pEngineBuffer,
            &EngineBuffer::trackLoaded,
            this,
            &BaseTrackPlayerImpl::slotTrackLoaded);
    connect(pEngineBuffer,
            &EngineBuffer::trackLoadFailed,
            this,
            &BaseTrackPlayerImpl::slotLoadFailed);

    m_pLoopInPoint = new ControlProxy(group, "loop_start_position", this);
    m_pLoopOutPoint = new ControlProxy(group, "loop_end_position", this);
    // The loop goes into the loaded track as it is set, like a hot cue,
    // and is saved with the track's other edits.
    m_pLoopInPoint->connectValueChanged(this, &BaseTrackPlayerImpl::slotLoopChanged);
    m_pLoopOutPoint->connectValueChanged(this, &BaseTrackPlayerImpl::slotLoopChanged);
    m_pDuration = new ControlObject(ConfigKey(group, "duration"));

    m_pWaveformZoom = new ControlObject(ConfigKey(group, "waveform_zoom"));
    // From here on set() only requests a value, and the slot confirms or drops it. The direct
    // connection settles the request before set() returns, so a following get() sees the result.
    m_pWaveformZoom->connectValueChangeRequest(this,
            &BaseTrackPlayerImpl::slotWaveformZoomValueChangeRequest,
            Qt::DirectConnection);
    // Goes through the range check as well and passes, since the lower bound is inclusive.
    m_pWaveformZoom->set(1.0);

    m_pWaveformZoomUp = new ControlPushButton(ConfigKey(group, "waveform_zoom_up"));
    connect(m_pWaveformZoomUp,
            &ControlObject::valueChanged,
            this,
            &BaseTrackPlayerImpl::slotWaveformZoomUp);
    m_pWaveformZoomDown = new ControlPushButton(ConfigKey(group, "waveform_zoom_down"));
    connect(m_pWaveformZoomDown,
            &ControlObject::valueChanged,
            this,
            &BaseTrackPlayerImpl::slotWaveformZoomDown);
    m_pWaveformZoomSetDefault =
            new ControlPushButton(ConfigKey(group, "waveform_zoom_set_default"));
    connect(m_pWaveformZoomSetDefault,
            &ControlObject::valueChanged,
            this,
            &BaseTrackPlayerImpl::slotWaveformZoomSetDefault);

    m_pEndOfTrack = new ControlObject(ConfigKey(group, "end_of_track"));
    m_pEndOfTrack->set(0.0);

    m_pPreGain = new ControlProxy(group, "pregain", this);
    m_pFileBPM = new ControlProxy(group, "file_bpm", this);
    m_pKey = new ControlProxy(group, "file_key", this);
    m_pReplayGain = new ControlProxy(group, "replaygain", this);
    m_pPlay = new ControlProxy(group, "play", this);
    m_pPlay->connectValueChanged(this, &BaseTrackPlayerImpl::slotPlayToggled);
}

BaseTrackPlayerImpl::~BaseTrackPlayerImpl() {
    // The player information lets go of the track too: released while the
    // track cache still exists, it is saved through the cache.
    if (const TrackPointer pUnloaded = unloadTrack()) {
        if (PlayerInfo::instance().getTrackInfo(getGroup()) == pUnloaded) {
            PlayerInfo::instance().setTrackInfo(getGroup(), TrackPointer());
        }
    }
    // The constructor gives these controls no parent, so they have to be deleted here.
    delete m_pDuration;
    delete m_pWaveformZoom;
    delete m_pWaveformZoomUp;
    delete m_pWaveformZoomDown;
    delete m_pWaveformZoomSetDefault;
    delete m_pEndOfTrack;
    // The proxies are children of the player.
}

TrackPointer BaseTrackPlayerImpl::getLoadedTrack() const {
    return m_pLoadedTrack;
}

// Has to run before a load if that load is to reset these controls, because resetAfterLoad skips
// null proxies.
void BaseTrackPlayerImpl::setupEqControls() {
    const QString group = getGroup();
    // The equalizer's controls come with its effect; without one these
    // proxies stay empty, which is no fault.
    const auto quietProxy = [this, &group](const char* item) {
        return newQuietControlProxy(ConfigKey(group, item), this);
    };
    m_pLowFilter = quietProxy("filterLow");
    m_pMidFilter = quietProxy("filterMid");
    m_pHighFilter = quietProxy("filterHigh");
    m_pLowFilterKill = quietProxy("filterLowKill");
    m_pMidFilterKill = quietProxy("filterMidKill");
    m_pHighFilterKill = quietProxy("filterHighKill");
    m_pRateSlider = new ControlProxy(group, "rate", this);
    m_pPitchAdjust = new ControlProxy(group, "pitch_adjust", this);
}

void BaseTrackPlayerImpl::slotLoadTrack(TrackPointer pNewTrack, bool bPlay) {
    kLogger.debug() << "BaseTrackPlayerImpl::slotLoadTrack" << getGroup();
    // Access is asked for before anything changes, so after a refusal the old track stays loaded
    // and its play state is untouched. A null track skips the question and goes on to empty the
    // player.
    if (pNewTrack && !Sandbox::askForAccess(pNewTrack->getCanonicalLocation())) {
        return;
    }
    TrackPointer pOldTrack = unloadTrack();
    // m_pLoadedTrack has to name the new track before the engine reports back, or slotTrackLoaded
    // would take the report for a stray one. If B is requested while A is still loading, A's
    // report no longer matches and is not taken as a finished load.
    connectLoadedTrack(pNewTrack);
    m_pChannel->getEngineBuffer()->loadTrack(pNewTrack, bPlay);
    emit loadingTrack(pNewTrack, pOldTrack);
}

// Unlike slotLoadTrack, this asks for no file access, does not write the loop into the old track
// and leaves the play control alone.
TrackPointer BaseTrackPlayerImpl::loadFakeTrack(bool bPlay, double filebpm) {
    TrackPointer pTrack = Track::createUncached(QFileInfo());
    pTrack->setSampleRate(44100);
    pTrack->setDuration(10.0);
    if (filebpm > 0) {
        pTrack->setBpm(filebpm);
    }
    TrackPointer pOldTrack = m_pLoadedTrack;
    // The old track keeps its loop; it only stops driving our controls.
    disconnectTrack(pOldTrack);
    connectLoadedTrack(pTrack);
    m_pChannel->getEngineBuffer()->loadFakeTrack(pTrack, bPlay);
    emit loadingTrack(pTrack, pOldTrack);
    return pTrack;
}

// The old track has to be disconnected before this call, since replacing m_pLoadedTrack does not
// end its connections.
void BaseTrackPlayerImpl::connectLoadedTrack(TrackPointer pTrack) {
    m_pLoadedTrack = pTrack;
    if (!pTrack) {
        return;
    }
    // Both points are unset before a new pair is written. storeLoopInTrack ignores a pair with an
    // unset point, so a mix of the old loop and the new one cannot end up in the new track's cue.
    m_pLoopOutPoint->set(kNoPosition);
    m_pLoopInPoint->set(kNoPosition);
    for (const CuePointer& pCue : pTrack->getCuePoints()) {
        if (pCue->getType() != Cue::kTypeLoop) {
            continue;
        }
        const double start = pCue->getPosition();
        const double end = start + pCue->getLength();
        // The first loop cue that passes is used. A position of 1000 with a length of 4000 gives a
        // loop from 1000 to 5000; a cue with an unset start or a negative length is passed over.
        if (start != kNoPosition && end != kNoPosition && start <= end) {
            m_pLoopInPoint->set(start);
            m_pLoopOutPoint->set(end);
            break;
        }
    }
    // BPM and key go straight from the track into their proxies. The replay gain takes the way
    // through a slot because it may have to wait for the deck to stop.
    connect(pTrack.get(), &Track::bpmUpdated, m_pFileBPM, &ControlProxy::set);
    connect(pTrack.get(), &Track::keyUpdated, m_pKey, &ControlProxy::set);
    connect(pTrack.get(),
            &Track::ReplayGainUpdated,
            this,
            &BaseTrackPlayerImpl::slotSetReplayGain);
}

void BaseTrackPlayerImpl::disconnectTrack(const TrackPointer& pTrack) {
    if (!pTrack) {
        return;
    }
    // Connections are cut per receiver. The BPM and key proxies are receivers of their own, so
    // disconnecting this object alone would leave the old track writing to them.
    disconnect(pTrack.get(), nullptr, m_pFileBPM, nullptr);
    disconnect(pTrack.get(), nullptr, this, nullptr);
    disconnect(pTrack.get(), nullptr, m_pKey, nullptr);
}

void BaseTrackPlayerImpl::slotLoopChanged(double /*value*/) {
    storeLoopInTrack();
}

void BaseTrackPlayerImpl::storeLoopInTrack() {
    // Changes to the loop controls on an empty player have no track to go to and are dropped here.
    if (!m_pLoadedTrack) {
        return;
    }
    // The controls' current values, not those a queued change carried: a
    // change made before a load must not reach the new track.
    const double loopStart = m_pLoopInPoint->get();
    const double loopEnd = m_pLoopOutPoint->get();
    // An unset or reversed loop leaves the cue as it is, so clearing the loop controls does not
    // erase the loop stored in the track. Equal points pass and are stored with length 0.
    if (loopStart == kNoPosition || loopEnd == kNoPosition || loopEnd < loopStart) {
        return;
    }
    CuePointer pLoopCue;
    for (const CuePointer& pCue : m_pLoadedTrack->getCuePoints()) {
        if (pCue->getType() == Cue::kTypeLoop) {
            pLoopCue = pCue;
        }
    }
    if (!pLoopCue) {
        pLoopCue = m_pLoadedTrack->createAndAddCue();
        pLoopCue->setType(Cue::kTypeLoop);
    } else if (pLoopCue->getPosition() == loopStart &&
            pLoopCue->getLength() == loopEnd - loopStart) {
        // The loop the track holds (as set at its load): nothing changed.
        return;
    }
    // The cue holds start and length, which connectLoadedTrack adds up again: a loop from 1000 to
    // 5000 becomes position 1000 and length 4000.
    pLoopCue->setPosition(loopStart);
    pLoopCue->setLength(loopEnd - loopStart);
}

TrackPointer BaseTrackPlayerImpl::unloadTrack() {
    if (!m_pLoadedTrack) {
        return TrackPointer();
    }
    // Has to come before the reset below, because storeLoopInTrack writes to m_pLoadedTrack and
    // does nothing without one.
    storeLoopInTrack();
    disconnectTrack(m_pLoadedTrack);
    m_pPlay->set(0.0);
    // Keeps a reference across the reset, so the caller decides when the track is released.
    TrackPointer pOldTrack = m_pLoadedTrack;
    m_pLoadedTrack.reset();
    return pOldTrack;
}

void BaseTrackPlayerImpl::slotTrackLoaded(TrackPointer pNewTrack, TrackPointer pOldTrack) {
    kLogger.debug() << "BaseTrackPlayerImpl::slotTrackLoaded";
    // Three cases: no new track while the old one is still ours empties the player, a new track
    // that is ours completes the load, and a report that fits neither leaves the controls alone.
    // slotLoadFailed calls in with a null new track to get the first case.
    if (!pNewTrack && pOldTrack && pOldTrack == m_pLoadedTrack) {
        // Ejected while we held the track.
        TrackPointer pUnloaded = unloadTrack();
        emit loadingTrack(pNewTrack, pUnloaded);
        m_pDuration->set(0);
        m_pFileBPM->set(0);
        m_pKey->set(0);
        m_pReplayGain->set(0);
        m_replayGainPending = false;
        m_pLoopInPoint->set(kNoPosition);
        m_pLoopOutPoint->set(kNoPosition);
        m_pLoadedTrack.reset();
        emit playerEmpty();
    } else if (pNewTrack && pNewTrack == m_pLoadedTrack) {
        // The values are read from the track itself, as its update signals report only later
        // changes.
        m_pDuration->set(m_pLoadedTrack->getDuration(Track::DurationRounding::NONE));
        m_pFileBPM->set(m_pLoadedTrack->getBpm());
        m_pKey->set(static_cast<double>(m_pLoadedTrack->getKey()));
        m_pReplayGain->set(m_pLoadedTrack->getReplayGain().getRatio());
        // The track's current gain was applied just above, so a change held back earlier has
        // nothing left to do.
        m_replayGainPending = false;
        resetAfterLoad();
        emit newTrackLoaded(m_pLoadedTrack);
    } else {
        kLogger.debug() << "stray BaseTrackPlayerImpl::slotTrackLoaded()";
    }
    // Runs for stray reports too and records the player's own track, not the reported one.
    PlayerInfo::instance().setTrackInfo(getGroup(), m_pLoadedTrack);
}

void BaseTrackPlayerImpl::resetAfterLoad() {
    // Both mixer resets are off unless configured. Filters and gain go to 1.0, kill switches to
    // 0.0.
    if (m_pConfig->getValue(ConfigKey("[Mixer Profile]", "EqAutoReset"), false)) {
        setIfPresent(m_pLowFilter, 1.0);
        setIfPresent(m_pMidFilter, 1.0);
        setIfPresent(m_pHighFilter, 1.0);
        setIfPresent(m_pLowFilterKill, 0.0);
        setIfPresent(m_pMidFilterKill, 0.0);
        setIfPresent(m_pHighFilterKill, 0.0);
    }
    if (m_pConfig->getValue(ConfigKey("[Mixer Profile]", "GainAutoReset"), false)) {
        m_pPreGain->set(1.0);
    }
    // With no setting stored, only pitch_adjust is reset and the rate slider stays. A value of 0
    // resets neither.
    const int reset = m_pConfig->getValue(
            ConfigKey("[Controls]", "SpeedAutoReset"), static_cast<int>(RESET_PITCH));
    if (reset == RESET_SPEED || reset == RESET_PITCH_AND_SPEED) {
        EngineSync* pEngineSync = m_pEngineMaster->getEngineSync();
        // The rate is left alone while another synced deck is playing. With the setting at 2,
        // pitch_adjust is still reset in that case.
        if (!pEngineSync || !pEngineSync->otherSyncedPlaying(getGroup())) {
            setIfPresent(m_pRateSlider, 0.0);
        }
    }
    if (reset == RESET_PITCH || reset == RESET_PITCH_AND_SPEED) {
        setIfPresent(m_pPitchAdjust, 0.0);
    }
}

void BaseTrackPlayerImpl::slotLoadFailed(TrackPointer pTrack, QString reason) {
    if (pTrack && pTrack == m_pLoadedTrack) {
        kLogger.warning() << "Failed to load track" << pTrack->getLocation() << reason;
        // Takes the eject path, since pTrack is still the loaded track: the player is emptied, its
        // controls are cleared and playerEmpty is emitted.
        slotTrackLoaded(TrackPointer(), pTrack);
    } else if (pTrack) {
        kLogger.warning() << "Stray failed to load track" << pTrack->getLocation() << reason;
    } else {
        kLogger.warning() << "Failed to load track (NULL track object)" << reason;
    }
    // Shown for a stray failure too, although that one leaves the player's state untouched.
    showLoadFailedBox(reason);
}

// static
void BaseTrackPlayer::showLoadFailedBox(const QString& reason) {
    // Not modal: a box that waits for the user would hold up the loads
    // and the start-up behind it.
    ErrorDialogHandler* pHandler = ErrorDialogHandler::instance();
    ErrorDialogProperties* pProps = pHandler->newDialogProperties();
    pProps->setType(ErrorDialogHandler::DLG_WARNING);
    pProps->setTitle(tr("Couldn't load track."));
    pProps->setText(reason);
    pProps->addButton(QMessageBox::Ok);
    pProps->setDefaultButton(QMessageBox::Ok);
    pProps->setEscapeButton(QMessageBox::Ok);
    pProps->setModal(false);
    pHandler->requestErrorDialog(pProps);
}

void BaseTrackPlayerImpl::slotSetReplayGain(tarvo::ReplayGain replayGain) {
    // A level jump while playing would be heard: wait for the stop.
    if (m_pPlay->get() != 0.0) {
        // Only the flag is kept, not the value. slotPlayToggled reads the gain from the track at
        // the stop, so after several changes the latest one counts.
        m_replayGainPending = true;
    } else {
        m_pReplayGain->set(replayGain.getRatio());
        m_replayGainPending = false;
    }
}

void BaseTrackPlayerImpl::slotPlayToggled(double value) {
    // Applies the gain that slotSetReplayGain held back, once play reaches 0. Without a loaded
    // track only the flag is cleared.
    if (value == 0.0 && m_replayGainPending) {
        if (m_pLoadedTrack) {
            m_pReplayGain->set(m_pLoadedTrack->getReplayGain().getRatio());
        }
        m_replayGainPending = false;
    }
}

void BaseTrackPlayerImpl::slotVinylControlEnabled(double value) {
    // Lets the change stand if an input is configured or the control is being switched off.
    // Setting the control to 0 below therefore cannot trigger a second round.
    if (m_pInputConfigured->get() > 0.0 || !(value > 0.0)) {
        return;
    }
    m_pVinylControlEnabled->set(0.0);
    m_pVinylControlStatus->set(0.0);
    emit noVinylControlInputConfigured();
}

void BaseTrackPlayerImpl::slotWaveformZoomValueChangeRequest(double value) {
    // Both ends are allowed. A value outside the range is not confirmed, so the control keeps its
    // old value instead of being clamped.
    if (value >= kMinZoom && value <= kMaxZoom) {
        m_pWaveformZoom->setAndConfirm(value);
    }
}

void BaseTrackPlayerImpl::slotWaveformZoomUp(double value) {
    if (value > 0.0) {
        // The limit is enforced by the change request: at 10 this asks for 11, which is dropped,
        // and the zoom stays at 10.
        m_pWaveformZoom->set(m_pWaveformZoom->get() + 1.0);
    }
}

void BaseTrackPlayerImpl::slotWaveformZoomDown(double value) {
    // A push button reports its release as 0, so only the press takes a step. At 1 the request for
    // 0 is dropped.
    if (value > 0.0) {
        m_pWaveformZoom->set(m_pWaveformZoom->get() - 1.0);
    }
}

void BaseTrackPlayerImpl::slotWaveformZoomSetDefault(double value) {
    if (value > 0.0) {
        // The configured value passes the same range check, so a setting outside 1 to 10 leaves
        // the current zoom in place.
        m_pWaveformZoom->set(
                m_pConfig->getValue(ConfigKey("[Waveform]", "DefaultZoom"), kDefaultZoom));
    }
}
