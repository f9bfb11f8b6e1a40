/*
 * Plays one deck's track. In the engine callback, process() takes waiting requests, picks a scaler
 * and fills the output, while postProcess() reports tempo, beat distance and indicators. Seeks and
 * sync changes for a playing deck are left in atomics that processTrackLocked() empties before it
 * reads audio. Loading and ejecting change the track's fields under m_pause, which the callback
 * merely tries to lock, playing silence when it can't. Keylock scalers for a new sample rate are
 * built by the thread that sets the rate, passed to the engine through an atomic pointer and
 * retired by it for freeing elsewhere.
 */
#include "engine/enginebuffer.h"

#include <QMutexLocker>
#include <cmath>
#include <memory>
#include <mutex>

#include "control/controllinpotmeter.h"
#include "control/controlobject.h"
#include "control/controlproxy.h"
#include "control/controlpushbutton.h"
#include "engine/bpmcontrol.h"
#include "engine/cachingreader.h"
#include "engine/clockcontrol.h"
#include "engine/cuecontrol.h"
#include "engine/enginebufferscalelinear.h"
#include "engine/enginebufferscalerubberband.h"
#include "engine/enginebufferscalest.h"
#include "engine/enginechannel.h"
#include "engine/enginemaster.h"
#include "engine/keycontrol.h"
#include "engine/loopingcontrol.h"
#include "engine/quantizecontrol.h"
#include "engine/ratecontrol.h"
#include "engine/readaheadmanager.h"
#include "engine/sync/enginesync.h"
#include "engine/synccontrol.h"
#include "engine/vinylcontrolcontrol.h"
#include "track/track.h"
#include "util/logger.h"
#include "util/sampleutil.h"
#include "util/scopedtimer.h"
#include "waveform/visualplayposition.h"

namespace {

const tarvo::Logger kLogger("EngineBuffer");

// About one cent: a pitch that differs from the speed by more needs the
// keylock scaler even without keylock.
constexpr double kPitchCentUp = 1.00058;
// The reciprocal of kPitchCentUp, so the tolerance is the same in both directions: a pitch to
// speed ratio of 1.0003 passes as equal, 1.001 and 0.999 do not.
constexpr double kPitchCentDown = 0.999420336205001;

// Outside these speeds the linear scaler plays, whatever keylock says.
constexpr double kMaxKeylockSpeed = 1.9;
// Both limits are compared with the magnitude of the speed, so playing backwards at -1.0 counts
// like 1.0, and a standing deck falls below the minimum.
constexpr double kMinKeylockSpeed = 0.1;

// The indicators are published every fifteenth of a second of audio.
constexpr double kIndicatorUpdateSeconds = 0.06666666666666667;

// The mixer's rate until [Master],samplerate says otherwise.
constexpr int kDefaultSampleRate = 44100;

} // namespace

// The two keylock scalers for one sample rate. They are built, handed over and retired as a pair,
// so that switching the keylock engine can't bring in a scaler made for another rate.
struct EngineBuffer::KeylockScalers {
    KeylockScalers(ReadAheadManager* pReadAheadManager, int rate)
            : sampleRate(rate),
              pST(std::make_unique<EngineBufferScaleST>(pReadAheadManager)),
              pRB(std::make_unique<EngineBufferScaleRubberBand>(pReadAheadManager)) {
        // Done by the thread that builds the set, so that adopting it leaves no rate change to the
        // engine thread.
        pST->setSampleRate(rate);
        pRB->setSampleRate(rate);
    }

    const int sampleRate;
    const std::unique_ptr<EngineBufferScaleST> pST;
    const std::unique_ptr<EngineBufferScaleRubberBand> pRB;
    KeylockScalers* pNextRetired = nullptr;
};

// Builds the deck in order of dependence: the reader and the buttons, the engine controls, the
// read-ahead manager that needs the reader and the looping control, and last the scalers that read
// through that manager. The slots are connected directly, so they run on whatever thread changes
// the control, and have to cope with a callback running at the same time.
EngineBuffer::EngineBuffer(const QString& group,
        UserSettingsPointer pConfig,
        EngineChannel* pChannel,
        EngineMaster* pMixingEngine)
        : m_group(group),
          m_pConfig(pConfig),
          m_pEngineSync(nullptr),
          m_pLoopingControl(nullptr),
          m_pSyncControl(nullptr),
          m_pVinylControlControl(nullptr),
          m_pRateControl(nullptr),
          m_pBpmControl(nullptr),
          m_pKeyControl(nullptr),
          m_pClockControl(nullptr),
          m_pCueControl(nullptr),
          m_pQuantizeControl(nullptr),
          m_pReadAheadManager(nullptr),
          m_pReader(nullptr),
          m_pScaleLinear(nullptr),
          m_pKeylockScalers(nullptr),
          m_pScaleST(nullptr),
          m_pScaleRB(nullptr),
          m_pPreparedScalers(nullptr),
          m_preparedSampleRate(0),
          m_pWorkerScheduler(nullptr),
          m_pScale(nullptr),
          m_pScaleVinyl(nullptr),
          m_pScaleKeylock(nullptr),
          m_keylockEngine(0),
          m_bScalerChanged(false),
          m_bScalerOverride(false),
          m_filepos_play(0.0),
          m_sampleOfTrack(SampleOfTrack{0.0, 0.0, 0.0}),
          m_speed_old(0.0),
          m_tempo_ratio_old(1.0),
          m_pitch_ratio_old(0.0),
          m_baserate_old(0.0),
          m_rate_old(0.0),
          m_scratching_old(false),
          m_reverse_old(false),
          m_trackSamplesOld(0),
          m_trackSampleRateOld(0.0),
          m_iSampleRate(0),
          m_iSamplesSinceLastIndicatorUpdate(0),
          m_iUiSlowTick(0),
          m_slipEnabled(0),
          m_bSlipEnabledProcessing(false),
          m_dSlipPosition(0.0),
          m_dSlipPositionShown(0.0),
          m_dSlipRate(1.0),
          m_iSeekQueued(SEEK_NONE),
          m_iSeekPhaseQueued(0),
          m_iEnableSyncQueued(SYNC_REQUEST_NONE),
          m_iSyncModeQueued(-1),
          m_iTrackLoading(0),
          m_bPlayAfterLoading(false),
          m_pCrossfadeBuffer(SampleUtil::alloc(kCrossfadeBufferSize)),
          m_bCrossfadeReady(false),
          m_iLastBufferSize(0),
          m_pQuantize(nullptr),
          m_pBpm(nullptr),
          m_fwdButton(nullptr),
          m_backButton(nullptr) {
    SampleUtil::clear(m_pCrossfadeBuffer, kCrossfadeBufferSize);
    // Reserved once, because hintReader() empties and refills the list in the callback, where
    // growing it would allocate.
    m_hintList.reserve(512);

    m_pReader = new CachingReader(group, pConfig);
    // With direct connections these slots run inside the reader's emit, so the deck's state has
    // changed by the time the reader goes on.
    connect(m_pReader, &CachingReader::trackLoading,
            this, &EngineBuffer::slotTrackLoading, Qt::DirectConnection);
    connect(m_pReader, &CachingReader::trackLoaded,
            this, &EngineBuffer::slotTrackLoaded, Qt::DirectConnection);
    connect(m_pReader, &CachingReader::trackLoadFailed,
            this, &EngineBuffer::slotTrackLoadFailed, Qt::DirectConnection);

    // Every set of play is a request that slotControlPlayRequest confirms
    // or corrects.
    m_playButton = new ControlPushButton(ConfigKey(m_group, "play"));
    m_playButton->setButtonMode(ControlPushButton::TOGGLE);
    m_playButton->connectValueChangeRequest(
            this, &EngineBuffer::slotControlPlayRequest, Qt::DirectConnection);

    m_playStartButton = new ControlPushButton(ConfigKey(m_group, "start_play"));
    connect(m_playStartButton, &ControlObject::valueChanged,
            this, &EngineBuffer::slotControlPlayFromStart, Qt::DirectConnection);

    m_stopStartButton = new ControlPushButton(ConfigKey(m_group, "start_stop"));
    connect(m_stopStartButton, &ControlObject::valueChanged,
            this, &EngineBuffer::slotControlJumpToStartAndStop, Qt::DirectConnection);

    m_stopButton = new ControlPushButton(ConfigKey(m_group, "stop"));
    connect(m_stopButton, &ControlObject::valueChanged,
            this, &EngineBuffer::slotControlStop, Qt::DirectConnection);

    m_startButton = new ControlPushButton(ConfigKey(m_group, "start"));
    m_startButton->setButtonMode(ControlPushButton::TRIGGER);
    connect(m_startButton, &ControlObject::valueChanged,
            this, &EngineBuffer::slotControlStart, Qt::DirectConnection);

    m_endButton = new ControlPushButton(ConfigKey(m_group, "end"));
    connect(m_endButton, &ControlObject::valueChanged,
            this, &EngineBuffer::slotControlEnd, Qt::DirectConnection);

    m_pSlipButton = new ControlPushButton(ConfigKey(m_group, "slip_enabled"));
    m_pSlipButton->setButtonMode(ControlPushButton::TOGGLE);
    connect(m_pSlipButton, &ControlObject::valueChanged,
            this, &EngineBuffer::slotControlSlip, Qt::DirectConnection);
    // Changes made by the engine arrive through a signal of their own. The slot just stores an
    // atomic flag, so it may run inside the callback.
    connect(m_pSlipButton, &ControlObject::valueChangedFromEngine,
            this, &EngineBuffer::slotControlSlip, Qt::DirectConnection);

    m_visualBpm = new ControlObject(ConfigKey(m_group, "visual_bpm"));
    m_visualKey = new ControlObject(ConfigKey(m_group, "visual_key"));
    m_timeElapsed = new ControlObject(ConfigKey(m_group, "time_elapsed"));
    m_timeRemaining = new ControlObject(ConfigKey(m_group, "time_remaining"));

    m_playposSlider = new ControlLinPotmeter(
            ConfigKey(m_group, "playposition"), 0.0, 1.0, 0, 0, true);
    connect(m_playposSlider, &ControlObject::valueChanged,
            this, &EngineBuffer::slotControlSeek, Qt::DirectConnection);
    m_visualPlayPos = VisualPlayPosition::getVisualPlayPosition(m_group);

    m_pRepeat = new ControlPushButton(ConfigKey(m_group, "repeat"));
    m_pRepeat->setButtonMode(ControlPushButton::TOGGLE);

    m_pSampleRate = new ControlProxy("[Master]", "samplerate", this);
    m_pSampleRate->connectValueChanged(
            this, &EngineBuffer::slotSampleRateChanged, Qt::DirectConnection);

    m_pKeylockEngine = new ControlProxy("[Master]", "keylock_engine", this);
    m_pKeylockEngine->connectValueChanged(
            this, &EngineBuffer::slotKeylockEngineChanged, Qt::DirectConnection);

    m_pTrackSamples = new ControlObject(ConfigKey(m_group, "track_samples"));
    m_pTrackSampleRate = new ControlObject(ConfigKey(m_group, "track_samplerate"));

    m_pKeylock = new ControlPushButton(ConfigKey(m_group, "keylock"), true);
    m_pKeylock->setButtonMode(ControlPushButton::TOGGLE);

    m_pEject = new ControlPushButton(ConfigKey(m_group, "eject"));
    connect(m_pEject, &ControlObject::valueChanged,
            this, &EngineBuffer::slotEjectTrack, Qt::DirectConnection);

    m_pTrackLoaded = new ControlObject(ConfigKey(m_group, "track_loaded"), false);
    // Read-only as a control; slotTrackLoaded() and ejectTrack() change it with setAndConfirm()
    // instead of set().
    m_pTrackLoaded->setReadOnly();

    // The quantize control is created before the looping control but runs
    // after it.
    m_pQuantizeControl = new QuantizeControl(group, pConfig);
    m_pLoopingControl = new LoopingControl(group, pConfig);
    addControl(m_pLoopingControl);
    addControl(m_pQuantizeControl);
    m_pQuantize = ControlObject::getControl(ConfigKey(group, "quantize"));

    // Stays null without a mixer, which is why later calls through it are preceded by a check.
    m_pEngineSync = pMixingEngine ? pMixingEngine->getEngineSync() : nullptr;
    m_pSyncControl = new SyncControl(group, pConfig, pChannel, m_pEngineSync);
    addControl(m_pSyncControl);

    m_pVinylControlControl = new VinylControlControl(group, pConfig);
    addControl(m_pVinylControlControl);

    m_pRateControl = new RateControl(group, pConfig);
    addControl(m_pRateControl);

    m_pBpmControl = new BpmControl(group, pConfig);
    addControl(m_pBpmControl);
    m_pBpm = ControlObject::getControl(ConfigKey(group, "bpm"));

    m_pRateControl->setBpmControl(m_pBpmControl);
    // Wired up before the deck is registered below, so that the engine sync doesn't meet a sync
    // control that lacks its rate and BPM controls.
    m_pSyncControl->setEngineControls(m_pRateControl, m_pBpmControl);
    if (m_pEngineSync) {
        m_pEngineSync->addSyncableDeck(m_pSyncControl);
    }

    m_fwdButton = ControlObject::getControl(ConfigKey(group, "fwd"));
    m_backButton = ControlObject::getControl(ConfigKey(group, "back"));

    m_pKeyControl = new KeyControl(group, pConfig);
    addControl(m_pKeyControl);

    m_pClockControl = new ClockControl(group, pConfig);
    addControl(m_pClockControl);

    m_pCueControl = new CueControl(group, pConfig);
    addControl(m_pCueControl);

    // The linear and keylock scalers read through this one manager and so share its read position.
    // Whoever changes scalers has to send it back to the play position, or the new scaler would
    // start where the old one had read ahead to.
    m_pReadAheadManager = new ReadAheadManager(m_pReader, m_pLoopingControl);
    m_pReadAheadManager->addRateControl(m_pRateControl);

    m_pScaleLinear = new EngineBufferScaleLinear(m_pReadAheadManager);
    // Made here for the mixer's current rate, so that the first callback
    // builds nothing; later rates are prepared by the thread that sets them.
    const double sampleRate = m_pSampleRate->get();
    // A mixer rate of 0 or less falls back to 44100; 48000.0 gives 48000.
    m_preparedSampleRate = sampleRate > 0.0 ? static_cast<int>(sampleRate) : kDefaultSampleRate;
    m_pKeylockScalers = new KeylockScalers(m_pReadAheadManager, m_preparedSampleRate);
    m_pScaleST = m_pKeylockScalers->pST.get();
    m_pScaleRB = m_pKeylockScalers->pRB.get();
    // An invalid control counts as 0, SoundTouch. Any value other than 0 picks Rubber Band.
    m_keylockEngine.store(
            (!m_pKeylockEngine->valid() || m_pKeylockEngine->get() == 0.0) ? 0 : 1);
    updateKeylockScaler();
    m_pScaleVinyl = m_pScaleLinear;
    m_pScale = m_pScaleVinyl;
    m_pScale->clear();
    // Makes the first callback pass its parameters to the scaler even if they equal the initial
    // old values.
    m_bScalerChanged = true;

    m_pPassthroughEnabled = new ControlProxy(group, "passthrough", this);
    m_pPassthroughEnabled->connectValueChanged(
            this, &EngineBuffer::slotPassthroughChanged, Qt::DirectConnection);

    // Comes after the last addControl(), so that no control is left out.
    for (EngineControl* pControl : qAsConst(m_engineControls)) {
        pControl->setEngineMaster(pMixingEngine);
    }
}

EngineBuffer::~EngineBuffer() {
    delete m_pReadAheadManager;
    delete m_pReader;

    delete m_playButton;
    delete m_playStartButton;
    delete m_stopStartButton;
    delete m_stopButton;
    delete m_startButton;
    delete m_endButton;
    delete m_pSlipButton;
    delete m_visualBpm;
    delete m_visualKey;
    delete m_timeElapsed;
    delete m_timeRemaining;
    delete m_playposSlider;
    delete m_pRepeat;
    delete m_pTrackSamples;
    delete m_pTrackSampleRate;
    delete m_pKeylock;
    delete m_pEject;
    delete m_pTrackLoaded;

    delete m_pScaleLinear;
    delete m_pKeylockScalers;
    // A set that the engine has not taken is still owned by this pointer; if there is none,
    // deleting null does nothing.
    delete m_pPreparedScalers.exchange(nullptr);
    // The engine may have retired a set since prepareKeylockScalers() last emptied this list.
    m_retiredScalers.freeAll();

    SampleUtil::free(m_pCrossfadeBuffer);

    // The list owns the engine controls, so m_pRateControl, m_pCueControl and the others must not
    // be deleted one by one as well.
    qDeleteAll(m_engineControls);
}

// Builds a scaler set for the rate and leaves it for adoptPreparedKeylockScalers(). It allocates,
// frees and may wait for m_prepareMutex, so it does not belong on the engine thread. The mutex
// also guards m_preparedSampleRate and m_pWorkerScheduler.
void EngineBuffer::prepareKeylockScalers(int sampleRate) {
    QMutexLocker locker(&m_prepareMutex);
    // Comes before the early return, so that a repeated rate still frees what the engine has
    // retired.
    m_retiredScalers.freeAll();
    if (sampleRate == m_preparedSampleRate) {
        return;
    }
    // Holds the rate last asked for, not the one playing. Going from 44100 to 48000 and back
    // builds a second 44100 set, which replaces the 48000 one if the engine has not taken it.
    m_preparedSampleRate = sampleRate;
    auto* pScalers = new KeylockScalers(m_pReadAheadManager, sampleRate);
    // Bound before the exchange below publishes the set, since from then on the engine may be
    // playing it. Without a scheduler yet, bindWorkers() does this later.
    if (m_pWorkerScheduler) {
        pScalers->pRB->bindWorker(m_pWorkerScheduler);
    }
    // The engine has not taken an earlier one: it never will now.
    delete m_pPreparedScalers.exchange(pScalers, std::memory_order_acq_rel);
}

// Engine thread, with m_pause held: takes over a prepared set and goes on with the same kind of
// scaler as before. If the linear scaler is playing, the pointers change and the sound is not
// touched.
void EngineBuffer::adoptPreparedKeylockScalers(int iBufferSize) {
    // Exchanging in null moves the ownership here, so that prepareKeylockScalers() can no longer
    // delete the set. The acquire makes everything its builder wrote visible to this thread.
    KeylockScalers* pNew = m_pPreparedScalers.exchange(nullptr, std::memory_order_acq_rel);
    if (!pNew) {
        return;
    }
    KeylockScalers* pOld = m_pKeylockScalers;
    // Compared while m_pScale and pOld still belong together; after the switch the kind of the
    // playing scaler could not be told from its address.
    const bool stCurrent = m_pScale == pOld->pST.get();
    const bool rbCurrent = m_pScale == pOld->pRB.get();
    if ((stCurrent || rbCurrent) && m_speed_old != 0.0) {
        // The old scaler fades out what it holds and sends the read-ahead
        // back to the play position.
        readToCrossfadeBuffer(iBufferSize);
    }
    m_pKeylockScalers = pNew;
    m_pScaleST = pNew->pST.get();
    m_pScaleRB = pNew->pRB.get();
    // m_pScaleKeylock still points into the old set and has to leave it before that set is
    // retired.
    updateKeylockScaler();
    if (stCurrent || rbCurrent) {
        m_pScale = stCurrent ? static_cast<EngineBufferScale*>(m_pScaleST) : m_pScaleRB;
        m_pScale->clear();
        m_bScalerChanged = true;
        // A ready crossfade, made above or by a seek earlier in this callback, has already sent
        // the read-ahead back. Without one, as on a standing deck, what the old scaler read ahead
        // is given back here.
        if (!m_bCrossfadeReady) {
            m_pReadAheadManager->notifySeek(m_filepos_play);
        }
    }
    // Freed off the engine thread.
    m_retiredScalers.retire(pOld);
}

// Points m_pScaleKeylock at the chosen engine's scaler in the current set. It runs in the callback
// before the speed is worked out, so a new choice of engine applies to that buffer. Scalers put in
// by a test are left alone.
void EngineBuffer::updateKeylockScaler() {
    if (m_bScalerOverride.load()) {
        return;
    }
    if (m_keylockEngine.load(std::memory_order_relaxed) != 0) {
        m_pScaleKeylock = m_pScaleRB;
    } else {
        m_pScaleKeylock = m_pScaleST;
    }
}

// The order of the calls is the order in which the controls later process a buffer and hear of
// seeks and tracks. The list takes ownership.
void EngineBuffer::addControl(EngineControl* pControl) {
    m_engineControls.append(pControl);
    pControl->setEngineBuffer(this);
}

// Looks the control up by its key on each call and gives 0.0 while there is none.
double EngineBuffer::getLocalBpm() const {
    const ControlObject* pLocalBpm =
            ControlObject::getControl(ConfigKey(m_group, "local_bpm"), false);
    return pLocalBpm ? pLocalBpm->get() : 0.0;
}

double EngineBuffer::getVisualPlayPos() const {
    return m_visualPlayPos->getEnginePlayPos();
}

// The caller gets a reference of its own, taken under the mutex because a load may be replacing
// the pointer, so the track outlives an eject for as long as the caller keeps it.
TrackPointer EngineBuffer::getLoadedTrack() const {
    std::lock_guard<std::mutex> locker(m_currentTrackMutex);
    return m_pCurrentTrack;
}

bool EngineBuffer::isTrackLoaded() const {
    // Read by the callback too: the control, not the pointer.
    return m_pTrackLoaded->get() > 0.0;
}

// There is room for one seek: a second one before the next callback replaces the first.
void EngineBuffer::queueNewPlaypos(double position, SeekRequest seekType) {
    // processSeek() ignores the queued position for a pure phase request, so a seek that brings a
    // position must not carry that type.
    if (seekType == SEEK_PHASE) {
        seekType = SEEK_STANDARD;
    }
    // The position first: the callback reads it after taking the type.
    m_queuedSeekPosition.setValue(position);
    m_iSeekQueued.store(seekType);
}

// Kept apart from the queued seek, so that a jump and a phase correction can both be waiting;
// processSeek() merges them.
void EngineBuffer::requestSyncPhase() {
    m_iSeekPhaseQueued.store(1);
}

// A paused deck passes the request on at once. For a playing deck it waits for
// processSyncRequests(), so that the change falls between two buffers.
void EngineBuffer::requestEnableSync(bool enabled) {
    if (m_playButton->get() == 0.0) {
        if (m_pEngineSync) {
            m_pEngineSync->requestEnableSync(m_pSyncControl, enabled);
        }
        return;
    }
    if (enabled) {
        m_iEnableSyncQueued.store(SYNC_REQUEST_ENABLE);
        return;
    }
    // An enable that is still waiting becomes enable and then disable, so that the engine sync
    // gets both in order. With anything else in the slot the exchange fails and a plain disable is
    // stored.
    int expected = SYNC_REQUEST_ENABLE;
    if (!m_iEnableSyncQueued.compare_exchange_strong(expected, SYNC_REQUEST_ENABLEDISABLE)) {
        m_iEnableSyncQueued.store(SYNC_REQUEST_DISABLE);
    }
}

// The queue holds one mode, with -1 for none, so of two requests between callbacks the later one
// wins.
void EngineBuffer::requestSyncMode(int mode) {
    if (m_playButton->get() == 0.0) {
        if (m_pEngineSync) {
            m_pEngineSync->requestSyncMode(m_pSyncControl, static_cast<SyncMode>(mode));
        }
        return;
    }
    m_iSyncModeQueued.store(mode);
}

void EngineBuffer::bindWorkers(EngineWorkerScheduler* pWorkerScheduler) {
    m_pReader->bindWorker(pWorkerScheduler);
    // Before the engine plays the channel; scalers prepared later for
    // another rate are bound as they are made.
    QMutexLocker locker(&m_prepareMutex);
    m_pWorkerScheduler = pWorkerScheduler;
    m_pKeylockScalers->pRB->bindWorker(pWorkerScheduler);
    // A set prepared before the scheduler was known is still unbound. Holding m_prepareMutex keeps
    // another thread from replacing and deleting it meanwhile.
    if (KeylockScalers* pPrepared = m_pPreparedScalers.load(std::memory_order_acquire)) {
        pPrepared->pRB->bindWorker(pWorkerScheduler);
    }
}

double EngineBuffer::getReadPositionForTest() const {
    return m_pReadAheadManager->getPlaypos();
}

bool EngineBuffer::rubberBandPreparedForTest() const {
    return m_pKeylockScalers->pRB->hasPreparedStretcher();
}

// Plays the given scalers instead of the deck's own; they stay the caller's, as the destructor
// does not delete them. The override flag stops updateKeylockScaler() from undoing the choice and
// makes processTrackLocked() count the position from the frames returned.
void EngineBuffer::setScalerForTest(
        EngineBufferScale* pScaleVinyl, EngineBufferScale* pScaleKeylock) {
    m_pScaleVinyl = pScaleVinyl;
    m_pScale = pScaleVinyl;
    m_pScaleKeylock = pScaleKeylock;
    m_pScale->clear();
    m_bScalerChanged = true;
    m_bScalerOverride.store(true);
}

void EngineBuffer::collectFeatures(GroupFeatureState* pGroupFeatures) const {
    if (m_pBpmControl) {
        m_pBpmControl->collectFeatures(pGroupFeatures);
    }
}

// Returns before the track is ready to play: the reader's signals lead on to slotTrackLoading()
// and then to slotTrackLoaded() or slotTrackLoadFailed(). A null track ejects.
void EngineBuffer::loadTrack(TrackPointer pTrack, bool play) {
    if (pTrack) {
        // Stored before the reader gets the track, because slotTrackLoading() reads it.
        m_bPlayAfterLoading = play;
        m_pReader->newTrack(pTrack);
    } else {
        ejectTrack();
    }
}

// Goes straight to slotTrackLoaded() without giving the track to the reader. The track must not be
// null.
void EngineBuffer::loadFakeTrack(TrackPointer pTrack, bool play) {
    if (play) {
        m_playButton->set(1.0);
    }
    const double sampleRate = pTrack->getSampleRate();
    const int wholeSeconds =
            static_cast<int>(pTrack->getDuration(Track::DurationRounding::SECONDS));
    slotTrackLoaded(pTrack, static_cast<int>(sampleRate),
            static_cast<int>(wholeSeconds * sampleRate));
    m_pSyncControl->setLocalBpm(pTrack->getBpm());
    m_pSyncControl->trackLoaded(pTrack);
}

void EngineBuffer::slotTrackLoading() {
    {
        // Waits until a running callback has left the track; callbacks that then see the flag play
        // silence.
        std::lock_guard<TsanVisibleMutex> locker(m_pause);
        m_iTrackLoading.store(1);
    }
    // Must follow the flag: this set is a play request, and without a loaded track it is granted
    // just while one is loading.
    m_playButton->set(m_bPlayAfterLoading ? 1.0 : 0.0);
    m_pTrackSamples->set(0);
}

// Exchanges the track and its numbers in one step under m_pause, so that no buffer is played with
// the length of one track and the rate of another. The controls and listeners are told after the
// lock is released.
void EngineBuffer::slotTrackLoaded(
        TrackPointer pTrack, int iTrackSampleRate, int iTrackNumSamples) {
    TrackPointer pOldTrack;
    {
        std::lock_guard<TsanVisibleMutex> locker(m_pause);
        m_visualPlayPos->setInvalid();
        {
            // Needed besides m_pause because getLoadedTrack() takes this mutex alone. Where both
            // are held, m_pause comes first; keep that order, or two threads could block each
            // other.
            std::lock_guard<std::mutex> trackLocker(m_currentTrackMutex);
            pOldTrack = m_pCurrentTrack;
            m_pCurrentTrack = pTrack;
        }
        m_pTrackSamples->set(iTrackNumSamples);
        m_pTrackSampleRate->set(iTrackSampleRate);
        m_pSlipButton->set(0.0);
        m_slipEnabled.store(0);
        // Cleared together with m_slipEnabled, so that processSlip() sees no change and does not
        // queue a jump back to a position of the previous track.
        m_bSlipEnabledProcessing = false;
        m_dSlipPosition = 0.0;
        m_dSlipRate = 0.0;
        m_pTrackLoaded->setAndConfirm(1.0);
    }
    for (EngineControl* pControl : qAsConst(m_engineControls)) {
        pControl->trackLoaded(pTrack);
    }
    // Emitted with both locks released, so that a directly connected slot can call
    // getLoadedTrack() without locking the same mutex twice.
    emit trackLoaded(pTrack, pOldTrack);
    // Comes last: after a load through the reader this flag has kept the deck silent since
    // slotTrackLoading(), and the controls should know the track before it plays.
    m_iTrackLoading.store(0);
}

// Ejecting here means that a failed load leaves the deck empty instead of going back to the
// previous track.
void EngineBuffer::slotTrackLoadFailed(TrackPointer pTrack, QString reason) {
    m_iTrackLoading.store(0);
    ejectTrack();
    emit trackLoadFailed(pTrack, reason);
}

void EngineBuffer::ejectTrack() {
    TrackPointer pOldTrack;
    {
        std::lock_guard<TsanVisibleMutex> locker(m_pause);
        m_iTrackLoading.store(0);
        m_pTrackLoaded->setAndConfirm(0.0);
        m_pTrackSamples->set(0);
        m_pTrackSampleRate->set(0);
        {
            std::lock_guard<std::mutex> trackLocker(m_currentTrackMutex);
            pOldTrack = m_pCurrentTrack;
            m_pCurrentTrack.reset();
        }
        m_playButton->set(0.0);
        m_visualBpm->set(0.0);
        m_visualKey->set(0.0);
        m_timeElapsed->set(0.0);
        m_timeRemaining->set(0.0);
        m_playposSlider->set(0.0);
        m_pCueControl->resetIndicators();
        // Merely queues the jump. The play position belongs to the callback, which carries the
        // seek out the next time it gets m_pause.
        doSeekPlayPos(0.0, SEEK_EXACT);
    }
    m_pReader->newTrack(TrackPointer());
    // An empty deck, as after a failed load into one, has nothing to announce.
    if (pOldTrack) {
        for (EngineControl* pControl : qAsConst(m_engineControls)) {
            pControl->trackLoaded(TrackPointer());
        }
        emit trackLoaded(TrackPointer(), pOldTrack);
    }
}

void EngineBuffer::doSeekPlayPos(double position, SeekRequest seekType) {
    if (m_pVinylControlControl) {
        m_pVinylControlControl->notifySeekQueued();
    }
    queueNewPlaypos(position, seekType);
}

// Play is possible while a track is loading, or with a loaded track that is not at its end. In a
// track of 1000 samples, position 1000 forbids it unless a seek is waiting, since that may lead
// away from the end. The cue control has the last word.
bool EngineBuffer::updateIndicatorsAndModifyPlay(bool newPlay, double playPosition) {
    const bool trackLoaded = m_pTrackLoaded->get() > 0.0;
    const bool trackLoading = m_iTrackLoading.load() != 0;
    bool playPossible = true;
    if ((!trackLoaded && !trackLoading) ||
            (trackLoaded && !trackLoading && playPosition >= m_pTrackSamples->get() &&
                    m_iSeekQueued.load() == SEEK_NONE)) {
        playPossible = false;
    }
    return m_pCueControl->updateIndicatorsAndModifyPlay(newPlay, playPossible);
}

// Checks play again after a jump, because one to the end of the track makes playing impossible. It
// reads m_filepos_play directly and so belongs to the engine thread.
void EngineBuffer::verifyPlay() {
    const bool play = m_playButton->get() > 0.0;
    const bool verifiedPlay = updateIndicatorsAndModifyPlay(play, m_filepos_play);
    if (play != verifiedPlay) {
        m_playButton->setAndConfirm(verifiedPlay ? 1.0 : 0.0);
    }
}

void EngineBuffer::slotControlPlayRequest(double v) {
    // Read before the answer is written below: until then the control still holds the value from
    // before the request.
    const bool oldPlay = m_playButton->get() > 0.0;
    // Any thread: the position the last callback published.
    const bool verifiedPlay = updateIndicatorsAndModifyPlay(
            v > 0.0, m_pLoopingControl->getSampleOfTrack().current);
    // A start asks for a phase correction, a repeated request while playing does not. Quantize has
    // to be on and vinyl control off.
    if (!oldPlay && verifiedPlay) {
        if (m_pQuantize && m_pQuantize->get() > 0.0 && m_pVinylControlControl &&
                !m_pVinylControlControl->isEnabled()) {
            requestSyncPhase();
        }
    }
    m_playButton->setAndConfirm(verifiedPlay ? 1.0 : 0.0);
}

void EngineBuffer::slotControlPlayFromStart(double v) {
    if (v > 0.0) {
        // Queued before the play request: at the end of the track, play is granted because this
        // seek is waiting.
        doSeekPlayPos(0.0, SEEK_EXACT);
        m_playButton->set(1.0);
    }
}

void EngineBuffer::slotControlJumpToStartAndStop(double v) {
    if (v > 0.0) {
        doSeekPlayPos(0.0, SEEK_EXACT);
        m_playButton->set(0.0);
    }
}

void EngineBuffer::slotControlStop(double v) {
    if (v > 0.0) {
        m_playButton->set(0.0);
    }
}

void EngineBuffer::slotControlStart(double v) {
    if (v > 0.0) {
        doSeekPlayPos(0.0, SEEK_EXACT);
    }
}

void EngineBuffer::slotControlEnd(double v) {
    if (v > 0.0) {
        doSeekPlayPos(m_pTrackSamples->get(), SEEK_EXACT);
    }
}

void EngineBuffer::slotControlSeek(double fractionalPos) {
    // NaN would pass the clamp in processSeek(), whose comparison is false for it, and end up as
    // the play position.
    if (std::isnan(fractionalPos)) {
        return;
    }
    doSeekPlayPos(fractionalPos * m_pTrackSamples->get(), SEEK_STANDARD);
}

void EngineBuffer::slotControlSeekAbs(double playPosition) {
    doSeekPlayPos(playPosition, SEEK_STANDARD);
}

// Unlike a standard seek, an exact one is not turned into a phase seek by quantize. A waiting
// requestSyncPhase() can still shift it.
void EngineBuffer::slotControlSeekExact(double playPosition) {
    doSeekPlayPos(playPosition, SEEK_EXACT);
}

void EngineBuffer::slotControlSlip(double v) {
    m_slipEnabled.store(v > 0.0 ? 1 : 0);
}

void EngineBuffer::slotKeylockEngineChanged(double value) {
    // Both keylock scalers exist: the engine switches at its next callback.
    m_keylockEngine.store(static_cast<int>(value) != 0 ? 1 : 0, std::memory_order_relaxed);
}

void EngineBuffer::slotSampleRateChanged(double value) {
    // Converting NaN, infinity or a value too large for an int is undefined in C++; the first two
    // are dropped here, as are rates that are not positive.
    if (value > 0.0 && std::isfinite(value)) {
        prepareKeylockScalers(static_cast<int>(value));
    }
}

// A playing deck ignores the button, so a stray press can't cut off the music.
void EngineBuffer::slotEjectTrack(double v) {
    if (v > 0.0 && m_playButton->get() <= 0.0) {
        ejectTrack();
    }
}

void EngineBuffer::slotPassthroughChanged(double v) {
    if (v != 0.0) {
        m_playButton->set(0.0);
    }
}

void EngineBuffer::process(CSAMPLE* pOutput, const int iBufferSize) {
    // An odd count can't be whole stereo frames; the output and the deck's state are left as they
    // are.
    if (iBufferSize % 2 != 0) {
        return;
    }
    // Placed before the lock is tried, so that the reader is served in silent callbacks too.
    m_pReader->process();

    // The keylock scalers for a new rate come prepared (see
    // adoptPreparedKeylockScalers); until they arrive the old ones play on.
    const int sampleRate = static_cast<int>(m_pSampleRate->get());
    if (sampleRate != m_iSampleRate) {
        m_pScaleLinear->setSampleRate(sampleRate);
        m_iSampleRate = sampleRate;
    }

    // The callback must not wait for a load or eject, so a lock that is taken costs one silent
    // buffer instead of a stall.
    if (m_iTrackLoading.load() == 0 && m_pause.tryLock()) {
        processTrackLocked(pOutput, iBufferSize, sampleRate);
        m_pause.unlock();
    } else {
        SampleUtil::clear(pOutput, iBufferSize);
        m_scratching_old.store(false, std::memory_order_relaxed);
        // Nothing was played, so there is nothing to fade out. With rate and speed at 0 the next
        // callback treats the deck as standing and starts directly.
        m_rate_old = 0.0;
        m_speed_old = 0.0;
    }

    // A sync master reports its speed here, and after a silent buffer that is 0. Followers report
    // in postProcess().
    if (m_pSyncControl->getSyncMode() == SYNC_MASTER) {
        m_pSyncControl->reportPlayerSpeed(m_speed_old, m_scratching_old.load(std::memory_order_relaxed));
    }

    m_iLastBufferSize = iBufferSize;
    // The crossfade buffer is valid for one callback; this lets the next one fill it again.
    m_bCrossfadeReady = false;
}

// Plays one buffer with m_pause held. Waiting requests come first, then speed and scaler are
// settled, then audio is read, and last the controls and the reader learn the new position. Steps
// that change the position or the scaler go through readToCrossfadeBuffer() to avoid clicks.
void EngineBuffer::processTrackLocked(CSAMPLE* pOutput, const int iBufferSize, int sampleRate) {
    ScopedTimer t("EngineBuffer::process_pauselock");

    // Copied once, so that the whole callback works with the same length and rate.
    m_trackSampleRateOld = m_pTrackSampleRate->get();
    m_trackSamplesOld = static_cast<int>(m_pTrackSamples->get());

    // Track frames per mixer frame at normal speed: a 44100 Hz track on a 48000 Hz mixer gives
    // 0.91875. It stays 0 while the mixer has no rate, which avoids dividing by zero.
    double baseSampleRate = 0.0;
    if (sampleRate > 0) {
        baseSampleRate = m_trackSampleRateOld / sampleRate;
    }

    const bool paused = m_playButton->get() <= 0.0;
    const KeyControl::PitchTempoRatio pitchTempoRatio = m_pKeyControl->getPitchTempoRatio();
    double pitchRatio = pitchTempoRatio.pitchRatio;
    double tempoRatio = pitchTempoRatio.tempoRatio;
    const bool keylockEnabled = pitchTempoRatio.keylock;

    // Goes before processSeek(), because switching slip off queues a seek that should take effect
    // in this same buffer.
    processSlip(iBufferSize);
    processSyncRequests();
    processSeek(paused, iBufferSize);
    // Follows the seek, so that the fade made for a jump also covers a change of scaler set.
    adoptPreparedKeylockScalers(iBufferSize);
    updateKeylockScaler();

    bool isScratching = false;
    bool isReverse = false;
    double speed = m_pRateControl->calculateSpeed(
            baseSampleRate, tempoRatio, paused, iBufferSize, &isScratching, &isReverse);

    // With keylock on, speed 1.5 uses the keylock scaler, while 2.0 and 0.05 go to the vinyl
    // scaler and the pitch moves with the speed.
    bool useIndependentPitchAndTempoScaling = false;
    if (isScratching || std::fabs(speed) > kMaxKeylockSpeed ||
            std::fabs(speed) < kMinKeylockSpeed) {
        // Scratching, fast search and very slow play always use the vinyl
        // scaler: the pitch follows the speed.
        pitchRatio = speed;
    } else if (keylockEnabled) {
        useIndependentPitchAndTempoScaling = true;
    } else {
        // Replaces the tempo in the pitch by the actual speed. With both ratios at 1.05 and a
        // nudge to speed 1.07 the pitch becomes 1.07, equal to the speed, and the vinyl scaler
        // will do.
        if (tempoRatio != 0.0) {
            pitchRatio *= speed / tempoRatio;
        }
        // A pitch that differs from the speed needs the keylock scaler.
        if (speed != 0.0 &&
                (pitchRatio / speed > kPitchCentUp || pitchRatio / speed < kPitchCentDown)) {
            useIndependentPitchAndTempoScaling = true;
        }
    }

    // A standing deck keeps its scaler; the choice between vinyl and keylock is made once it moves
    // again.
    if (speed != 0.0) {
        EngineBufferScale* pWanted =
                useIndependentPitchAndTempoScaling ? m_pScaleKeylock.load() : m_pScaleVinyl;
        if (pWanted != m_pScale) {
            if (m_speed_old != 0.0) {
                readToCrossfadeBuffer(iBufferSize);
            }
            m_pScale = pWanted;
            // Drops audio left from the last time this scaler played, which belongs to another
            // place in the track.
            m_pScale->clear();
            m_bScalerChanged = true;
        }
    } else if (m_speed_old != 0.0 && !isScratching) {
        // Stopping: fade out what the scaler still holds.
        readToCrossfadeBuffer(iBufferSize);
        m_pScale->clear();
    }

    // The old flag still describes the previous callback, so this catches the moment a scratch on
    // a sync follower ends.
    if (m_scratching_old.load(std::memory_order_relaxed) && !isScratching && m_pQuantize && m_pQuantize->get() > 0.0 &&
            m_pSyncControl->getSyncMode() == SYNC_FOLLOWER && !paused) {
        // The phase is adjusted in the next callback.
        m_iSeekPhaseQueued.store(1);
    }

    double rate;
    if (baseSampleRate != m_baserate_old || speed != m_speed_old ||
            pitchRatio != m_pitch_ratio_old || tempoRatio != m_tempo_ratio_old ||
            m_bScalerChanged) {
        // A negative product means the direction changed between two moving buffers; a stop in
        // between gives 0 and has made its own fade. On the vinyl scaler a mere change of sign, as
        // in scratching, gets no fade, but a change of isReverse does.
        if (m_speed_old * speed < 0.0 &&
                (m_pScale != m_pScaleVinyl || isReverse != m_reverse_old)) {
            // A reversal: the keylock scalers cannot turn around smoothly.
            readToCrossfadeBuffer(iBufferSize);
            m_pScale->clear();
        }
        // The old values are stored before setScaleParameters(), which can write to speed and
        // pitch through its pointers. Kept afterwards, a value it had limited would differ from
        // the requested one and look like a change in the next callback.
        m_baserate_old = baseSampleRate;
        m_speed_old = speed;
        m_pitch_ratio_old = pitchRatio;
        m_tempo_ratio_old = tempoRatio;
        m_reverse_old = isReverse;

        m_pScale->setScaleParameters(baseSampleRate, &speed, &pitchRatio);
        // Uses the speed as the scaler left it: base rate 0.91875 at speed 2.0 gives 1.8375.
        rate = baseSampleRate * speed;
        m_bScalerChanged = false;
    } else {
        rate = m_rate_old;
    }

    const bool atEnd = m_filepos_play >= m_trackSamplesOld;
    // At the end of the track just backward play can go on. A scratch at rate 0 is not a pause, so
    // the scaler still runs.
    const bool bCurBufferPaused = (atEnd && rate >= 0.0) || (rate == 0.0 && !isScratching);
    // Set before heardPlayPosition() is called below, which takes the direction of play from it.
    m_rate_old = rate;

    if (!bCurBufferPaused) {
        const double framesRead = m_pScale->getScaled(pOutput, iBufferSize);
        const double samplesRead = framesRead * 2.0;
        // With a test's scalers the samples are simply added. Otherwise the position comes from
        // the read-ahead manager's log, since with a loop the samples read need not follow one
        // another in the track.
        if (m_bScalerOverride.load()) {
            m_filepos_play += samplesRead;
        } else {
            m_filepos_play = m_pReadAheadManager->getFilePlaypositionFromLog(
                    m_filepos_play, samplesRead);
        }
        // Fades from the old course of the track to the new output, which is both a source and the
        // target.
        if (m_bCrossfadeReady) {
            SampleUtil::linearCrossfadeBuffers(
                    pOutput, m_pCrossfadeBuffer, pOutput, iBufferSize);
        }
    } else {
        // A deck that has just stopped still plays the buffer rendered for it above; the callbacks
        // after that are silent.
        if (m_bCrossfadeReady) {
            SampleUtil::copy(pOutput, m_pCrossfadeBuffer, iBufferSize);
        } else {
            SampleUtil::clear(pOutput, iBufferSize);
        }
    }

    // The controls (sync, beats, loops, cues) see the position that is
    // heard; reading goes on from m_filepos_play. One record for the whole
    // deck; the controls read it from here.
    const double heardPosition = heardPlayPosition();
    m_sampleOfTrack.setValue(SampleOfTrack{
            heardPosition, static_cast<double>(m_trackSamplesOld), m_trackSampleRateOld});
    // Runs in the order of addControl(), so quantize sees what looping did for this buffer.
    // qAsConst keeps a shared Qt list from detaching, which would copy it.
    for (EngineControl* pControl : qAsConst(m_engineControls)) {
        pControl->setCurrentSample(heardPosition, m_trackSamplesOld, m_trackSampleRateOld);
        pControl->process(rate, heardPosition, iBufferSize);
    }

    // Written this late because the check for the end of a scratch needs the previous value.
    m_scratching_old.store(isScratching, std::memory_order_relaxed);

    // The fwd and back buttons can move a deck whose play is off, so they count as playing here.
    if (m_filepos_play >= m_trackSamplesOld && rate >= 0.0 &&
            (m_playButton->get() != 0.0 || (m_fwdButton && m_fwdButton->get() != 0.0) ||
                    (m_backButton && m_backButton->get() != 0.0))) {
        if (m_pRepeat->get() != 0.0) {
            const double fraction = m_filepos_play <= 0.0 ? 1.0 : 0.0;
            if (!std::isnan(fraction)) {
                // processSeek() has already run, so this jump is made in the next callback.
                doSeekPlayPos(fraction * m_pTrackSamples->get(), SEEK_STANDARD);
            }
        } else {
            m_playButton->set(0.0);
        }
    }

    hintReader(rate);
    // postProcess() runs without m_pause, under which a load resets m_dSlipPosition, so the
    // indicators read this copy that the callback alone updates.
    m_dSlipPositionShown = m_dSlipPosition;
}

// Follows the position the track would have had without loops, scratches or jumps. The flag is
// compared with the callback's own copy to find the moment slip is switched. On switching off, a
// slip position of 1001.4 becomes sample 1002, a whole frame.
void EngineBuffer::processSlip(int iBufferSize) {
    const bool enabled = m_slipEnabled.load() != 0;
    if (enabled != m_bSlipEnabledProcessing) {
        m_bSlipEnabledProcessing = enabled;
        if (enabled) {
            m_dSlipPosition = m_filepos_play;
            // The rate is frozen here, so that what is done to the deck during slip does not alter
            // the hidden position.
            m_dSlipRate = m_rate_old;
        } else {
            // Back to where the track would be without the detour, on a
            // frame boundary.
            doSeekPlayPos(2.0 * std::round(m_dSlipPosition / 2.0), SEEK_EXACT);
            m_dSlipPosition = 0.0;
        }
    }
    if (m_bSlipEnabledProcessing) {
        // Counts the buffer about to be played, also in the callback that switches slip on: 1024
        // samples at rate 0.5 add 512.
        m_dSlipPosition += static_cast<double>(iBufferSize) * m_dSlipRate;
    }
}

// Taking the requests by exchange carries each out once, and one that arrives meanwhile waits for
// the next callback. Without an engine sync they are dropped.
void EngineBuffer::processSyncRequests() {
    if (!m_pEngineSync) {
        m_iEnableSyncQueued.store(SYNC_REQUEST_NONE);
        m_iSyncModeQueued.store(-1);
        return;
    }
    const int enableRequest = m_iEnableSyncQueued.exchange(SYNC_REQUEST_NONE);
    const int modeRequest = m_iSyncModeQueued.exchange(-1);
    switch (enableRequest) {
    case SYNC_REQUEST_ENABLE:
        m_pEngineSync->requestEnableSync(m_pSyncControl, true);
        break;
    case SYNC_REQUEST_DISABLE:
        m_pEngineSync->requestEnableSync(m_pSyncControl, false);
        break;
    case SYNC_REQUEST_ENABLEDISABLE:
        m_pEngineSync->requestEnableSync(m_pSyncControl, true);
        m_pEngineSync->requestEnableSync(m_pSyncControl, false);
        break;
    default:
        break;
    }
    // Comes after enable and disable, so that an explicitly requested mode is the last word.
    if (modeRequest != -1) {
        m_pEngineSync->requestSyncMode(m_pSyncControl, static_cast<SyncMode>(modeRequest));
    }
}

// Turns the waiting seek and the waiting phase request into at most one jump per callback.
void EngineBuffer::processSeek(bool paused, int iBufferSize) {
    // The type is taken before the position is read, the reverse of the writing order in
    // queueNewPlaypos(), so a type found here comes with its own position or a newer one.
    int seekType = m_iSeekQueued.exchange(SEEK_NONE);
    double position = m_queuedSeekPosition.getValue();
    // Limits the end alone; a position before the start of the track, below 0, passes unchanged.
    if (position > m_trackSamplesOld) {
        position = m_trackSamplesOld;
    }
    if (m_iSeekPhaseQueued.exchange(0) != 0) {
        // Without a waiting seek this gives a pure phase request, and an exact seek becomes
        // SEEK_EXACT_PHASE.
        seekType |= SEEK_PHASE;
    }

    switch (seekType) {
    case SEEK_NONE:
        return;
    case SEEK_PHASE:
        // No seek was waiting, so the stored position is left from an earlier one and must not be
        // used.
        position = m_filepos_play;
        break;
    case SEEK_STANDARD:
        if (m_pQuantize && m_pQuantize->get() > 0.0) {
            seekType = SEEK_STANDARD_PHASE;
        }
        break;
    case SEEK_EXACT:
    case SEEK_EXACT_PHASE:
    case SEEK_STANDARD_PHASE:
        break;
    default:
        kLogger.warning() << "Unhandled seek request type: " << seekType;
        return;
    }

    // A paused deck skips this step and lands where it was told to.
    if (!paused && (seekType & SEEK_PHASE)) {
        const double syncPosition =
                m_pBpmControl->getNearestPositionInPhase(position, true, true);
        // The beat match could lead out of an active loop, so the looping control gets both
        // positions and settles the final one.
        position = m_pLoopingControl->getSyncPositionInsideLoop(position, syncPosition);
    }
    // A request that changes nothing, such as a phase request on a deck already in phase, causes
    // no fade and no notifications.
    if (position != m_filepos_play) {
        setNewPlaypos(position, iBufferSize);
    }
}

void EngineBuffer::setNewPlaypos(double playpos, int iBufferSize) {
    // Set before the fade is rendered, because readToCrossfadeBuffer() ends by sending the
    // read-ahead to this position.
    m_filepos_play = playpos;
    if (m_rate_old != 0.0) {
        // Fades out what the old position would have played and moves the
        // read-ahead manager.
        readToCrossfadeBuffer(iBufferSize);
    } else {
        m_pReadAheadManager->notifySeek(m_filepos_play);
    }
    // Has to follow the fade, which is read from what the scaler holds of the old course.
    m_pScale->clear();
    // Publish the indicators in this callback.
    m_iSamplesSinceLastIndicatorUpdate = 1000000;
    for (EngineControl* pControl : qAsConst(m_engineControls)) {
        pControl->notifySeek(m_filepos_play);
    }
    verifyPlay();
}

// Renders the old course for the fade. Call it after m_filepos_play has its new value but before
// m_pScale is cleared, exchanged or given new parameters. The first call in a callback counts:
// later ones return, since the scaler has by then left the old course.
void EngineBuffer::readToCrossfadeBuffer(const int iBufferSize) {
    if (m_bCrossfadeReady) {
        return;
    }
    // The current scaler plays one buffer on as if nothing had changed;
    // then the read-ahead manager goes back to the play position.
    m_pScale->getScaled(m_pCrossfadeBuffer, iBufferSize);
    m_pReadAheadManager->notifySeek(m_filepos_play);
    m_bCrossfadeReady = true;
}

void EngineBuffer::hintReader(const double dRate) {
    m_hintList.clear();
    m_pReadAheadManager->hintReader(dRate, &m_hintList);
    // Asks for the audio at the hidden position while slip is on, so that it can be in memory when
    // slip ends and the deck jumps there.
    if (m_bSlipEnabledProcessing) {
        Hint hint;
        // Hints count frames, positions count samples: sample 88201 lies in frame 44100.
        hint.frame = static_cast<int>(std::floor(m_dSlipPosition / 2.0));
        hint.priority = 1;
        hint.frameCount = m_dSlipRate >= 0.0 ? 0 : -1;
        m_hintList.append(hint);
    }
    for (EngineControl* pControl : qAsConst(m_engineControls)) {
        pControl->hintReader(&m_hintList);
    }
    m_pReader->hintAndMaybeWake(m_hintList);
}

// Belongs after process() for the same buffer, whose speed and position it uses. A master passes
// its beat distance to the engine sync, a follower gives its own to its sync control, and a deck
// in neither mode just updates its BPM, beat distance and indicators.
void EngineBuffer::postProcess(const int iBufferSize) {
    const double localBpm = m_pBpmControl->updateLocalBpm();
    const double beatDistance = m_pBpmControl->updateBeatDistance();
    const SyncMode mode = m_pSyncControl->getSyncMode();
    if (mode == SYNC_MASTER) {
        m_pSyncControl->setLocalBpm(localBpm);
        if (m_pEngineSync) {
            m_pEngineSync->notifyBeatDistanceChanged(m_pSyncControl, beatDistance);
        }
    } else if (mode == SYNC_FOLLOWER) {
        m_pSyncControl->setLocalBpm(localBpm);
        m_pSyncControl->reportPlayerSpeed(m_speed_old, m_scratching_old.load(std::memory_order_relaxed));
        m_pSyncControl->updateTargetBeatDistance(beatDistance);
    }
    updateIndicators(m_speed_old, iBufferSize);
}

// With 512 frames in the scaler, a read position of 10000 is heard as 8976 playing forwards and as
// 11024 playing backwards.
double EngineBuffer::heardPlayPosition() const {
    // What the scaler holds lies behind the read position in the direction
    // of play.
    const double latencySamples = 2.0 * m_pScale->getLatencyFrames();
    return m_rate_old < 0.0 ? m_filepos_play + latencySamples : m_filepos_play - latencySamples;
}

void EngineBuffer::updateIndicators(double speed, int iBufferSize) {
    // Without a track both values are 0, and the code below divides by them.
    if (m_trackSampleRateOld == 0.0 || m_trackSamplesOld == 0) {
        return;
    }
    m_iSamplesSinceLastIndicatorUpdate += iBufferSize;

    const double trackSamples = m_trackSamplesOld;
    const double playPosition = heardPlayPosition();
    const double fractionalPlayPos = std::min(playPosition, trackSamples) / trackSamples;
    // The comparison is exact because the limit above makes the quotient precisely 1.0 at the end;
    // a deck there is shown as standing.
    if (speed > 0.0 && fractionalPlayPos == 1.0) {
        speed = 0.0;
    }

    m_pSyncControl->reportTrackPosition(fractionalPlayPos);

    // At 44100 Hz the limit is 5880 samples, so with buffers of 1024 samples the sixth one, at
    // 6144, publishes.
    if (m_iSamplesSinceLastIndicatorUpdate >
            2.0 * m_pSampleRate->get() * kIndicatorUpdateSeconds) {
        m_iSamplesSinceLastIndicatorUpdate = 0;
        // Halved for two samples per frame, then divided by the tempo: 88200 samples at 44100 Hz
        // and tempo 1.25 last 0.8 seconds.
        const double secondsFactor = 0.5 / m_trackSampleRateOld / m_tempo_ratio_old;
        m_timeElapsed->set(playPosition * secondsFactor);
        m_timeRemaining->set(std::max(trackSamples - playPosition, 0.0) * secondsFactor);
        m_playposSlider->set(fractionalPlayPos);
        m_pCueControl->updateIndicators();

        // The shown BPM changes at every fourth update, roughly four times a second, which keeps
        // the digits readable.
        m_iUiSlowTick = (m_iUiSlowTick + 1) % 4;
        if (m_iUiSlowTick == 0) {
            m_visualBpm->set(m_pBpmControl->getBpm());
        }
        m_visualKey->set(m_pKeyControl->getKey());
    }

    // Set in every callback that has a track, not at the slower pace above, so that the waveform
    // can move evenly. Positions and buffer length are fractions of the track.
    m_visualPlayPos->set(fractionalPlayPos,
            m_baserate_old * speed,
            static_cast<double>(iBufferSize) / trackSamples,
            std::min(m_dSlipPositionShown, trackSamples) / trackSamples);
}
