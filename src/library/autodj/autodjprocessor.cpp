/*
 * Plays a playlist across a left and a right deck, fading from one to the other. Deck signals pass
 * through DeckAttributes, which adds the deck, into slots that drive a state machine: off, waiting
 * for the first deck, idle, or fading from either side. Position reports do the main work: they
 * start the incoming deck, move the crossfader, stop the outgoing deck and load the next track. A
 * track leaves the queue when its deck takes over, not when it is loaded, so the head is usually
 * the track waiting on the stopped deck.
 */
#include "library/autodj/autodjprocessor.h"

#include <algorithm>

#include "control/controlproxy.h"
#include "control/controlpushbutton.h"
#include "library/playlisttablemodel.h"
#include "mixer/basetrackplayer.h"
#include "mixer/playermanager.h"
#include "track/track.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("AutoDJProcessor");

const QString kSettingsGroup = QStringLiteral("[Auto DJ]");
// In seconds. A negative value asks for a pause between tracks instead of an overlap.
const ConfigKey kTransitionKey(kSettingsGroup, QStringLiteral("Transition"));
const ConfigKey kEnableRandomQueueKey(kSettingsGroup, QStringLiteral("EnableRandomQueue"));
const ConfigKey kRandomQueueMinimumKey(kSettingsGroup, QStringLiteral("RandomQueueMinimumAllowed"));
const ConfigKey kRequeueKey(kSettingsGroup, QStringLiteral("Requeue"));
const QString kControlGroup = QStringLiteral("[AutoDJ]");

// Tracks shorter than this are skipped when a deck reports them loaded.
constexpr double kMinimumTrackDurationSec = 0.2;
// Enabling with both decks stopped starts a deck that holds the head of
// the queue only when it stands before this position.
constexpr double kStartPositionLimit = 0.66;

// Unrounded, because the minimum length is a fraction of a second and the fade lengths are
// computed as fractions of this value.
double trackDuration(const TrackPointer& pTrack) {
    return pTrack->getDuration(Track::DurationRounding::NONE);
}

} // namespace

// Forwards the player's and controls' changes as signals that name the deck, so that one slot of
// the processor can serve both sides.
DeckAttributes::DeckAttributes(int index, BaseTrackPlayer* pPlayer, int orientation)
        : index(index),
          group(pPlayer->getGroup()),
          orientation(orientation),
          m_pPlayPos(new ControlProxy(group, QStringLiteral("playposition"), this)),
          m_pPlay(new ControlProxy(group, QStringLiteral("play"), this)),
          m_pRepeat(new ControlProxy(group, QStringLiteral("repeat"), this)),
          m_pPlayer(pPlayer) {
    connect(pPlayer, &BaseTrackPlayer::newTrackLoaded, this, &DeckAttributes::slotTrackLoaded);
    connect(pPlayer, &BaseTrackPlayer::loadingTrack, this, &DeckAttributes::slotLoadingTrack);
    connect(pPlayer, &BaseTrackPlayer::playerEmpty, this, &DeckAttributes::slotPlayerEmpty);
    m_pPlayPos->connectValueChanged(this, &DeckAttributes::slotPlayPosChanged);
    m_pPlay->connectValueChanged(this, &DeckAttributes::slotPlayChanged);
}

DeckAttributes::~DeckAttributes() = default;

bool DeckAttributes::playing() const {
    return m_pPlay->get() > 0.0;
}

double DeckAttributes::currentPosition() const {
    return m_pPlayPos->get();
}

// Positions are fractions of the track, 0 at its start and 1 at its end. Negative values are used
// for a lead-in before the start.
void DeckAttributes::seekTo(double position) {
    m_pPlayPos->set(position);
}

void DeckAttributes::startPlaying() {
    m_pPlay->set(1.0);
}

void DeckAttributes::stopPlaying() {
    m_pPlay->set(0.0);
}

bool DeckAttributes::repeatOn() const {
    return m_pRepeat->get() > 0.0;
}

void DeckAttributes::setRepeat(bool on) {
    m_pRepeat->set(on ? 1.0 : 0.0);
}

TrackPointer DeckAttributes::loadedTrack() const {
    return m_pPlayer ? m_pPlayer->getLoadedTrack() : TrackPointer();
}

void DeckAttributes::slotPlayPosChanged(double value) {
    emit playPositionChanged(this, value);
}

void DeckAttributes::slotPlayChanged(double value) {
    emit playChanged(this, value > 0.0);
}

void DeckAttributes::slotTrackLoaded(TrackPointer pTrack) {
    emit trackLoaded(this, pTrack);
}

void DeckAttributes::slotLoadingTrack(TrackPointer pNewTrack, TrackPointer pOldTrack) {
    emit loadingTrack(this, pNewTrack, pOldTrack);
}

void DeckAttributes::slotPlayerEmpty() {
    emit playerEmpty(this);
}

AutoDJProcessor::AutoDJProcessor(QObject* pParent,
        UserSettingsPointer pConfig,
        PlayerManagerInterface* pPlayerManager,
        int iAutoDJPlaylistId,
        TrackCollection* pTrackCollection)
        : QObject(pParent),
          m_pConfig(std::move(pConfig)),
          m_pPlayerManager(pPlayerManager),
          m_pAutoDJTableModel(new PlaylistTableModel(
                  this, pTrackCollection, "tarvo.db.model.autodj")) {
    m_pAutoDJTableModel->setTableModel(iAutoDJPlaylistId);

    m_pShufflePlaylist = new ControlPushButton(ConfigKey(kControlGroup, "shuffle_playlist"));
    connect(m_pShufflePlaylist,
            &ControlObject::valueChanged,
            this,
            &AutoDJProcessor::controlShuffle);
    m_pSkipNext = new ControlPushButton(ConfigKey(kControlGroup, "skip_next"));
    connect(m_pSkipNext, &ControlObject::valueChanged, this, &AutoDJProcessor::controlSkipNext);
    m_pFadeNow = new ControlPushButton(ConfigKey(kControlGroup, "fade_now"));
    connect(m_pFadeNow, &ControlObject::valueChanged, this, &AutoDJProcessor::controlFadeNow);
    m_pEnabledAutoDJ = new ControlPushButton(ConfigKey(kControlGroup, "enabled"));
    m_pEnabledAutoDJ->setButtonMode(ControlPushButton::TOGGLE);
    connect(m_pEnabledAutoDJ, &ControlObject::valueChanged, this, &AutoDJProcessor::controlEnable);

    // The count is asked again before each deck, as decks may be added.
    for (unsigned int i = 0; i < m_pPlayerManager->numberOfDecks(); ++i) {
        const QString group = PlayerManager::deckGroupName(static_cast<int>(i));
        BaseTrackPlayer* pPlayer = m_pPlayerManager->getPlayer(group);
        if (!pPlayer) {
            kLogger.warning() << "PROGRAMMING ERROR deck does not exist" << i;
            continue;
        }
        // Sides alternate: indexes 0 and 2 are left, 1 and 3 are right.
        m_decks.append(new DeckAttributes(static_cast<int>(i),
                pPlayer,
                i % 2 == 0 ? DeckAttributes::kLeft : DeckAttributes::kRight));
    }

    m_pCOCrossfader = new ControlProxy(QStringLiteral("[Master]"), QStringLiteral("crossfader"));
    m_pCOCrossfaderReverse =
            new ControlProxy(QStringLiteral("[Mixer Profile]"), QStringLiteral("xFaderReverse"));

    const QString transition = m_pConfig->getValueString(kTransitionKey);
    // An empty or non-numeric setting leaves the members' initial values in place.
    if (!transition.isEmpty()) {
        bool ok = false;
        const double seconds = transition.toDouble(&ok);
        if (ok) {
            m_transitionTime = seconds;
            m_nextTransitionTime = seconds;
        }
    }
}

AutoDJProcessor::~AutoDJProcessor() {
    // The decks have no QObject parent and must be deleted by hand. They go first, so that none
    // can signal while the controls and the table model are taken down.
    qDeleteAll(m_decks);
    m_decks.clear();
    delete m_pCOCrossfaderReverse;
    delete m_pCOCrossfader;
    delete m_pEnabledAutoDJ;
    delete m_pFadeNow;
    delete m_pSkipNext;
    delete m_pShufflePlaylist;
    delete m_pAutoDJTableModel;
}

void AutoDJProcessor::emitLoadTrackToPlayer(TrackPointer pTrack, QString group, bool play) {
    emit loadTrackToPlayer(pTrack, group, play);
}

void AutoDJProcessor::emitAutoDJStateChanged(AutoDJProcessor::AutoDJState state) {
    emit autoDJStateChanged(state);
}

// Gives the position as if the crossfader were not reversed: -1 is the left deck's side, 1 the
// right's.
double AutoDJProcessor::readCrossfader() const {
    const double crossfader = m_pCOCrossfader->get();
    return m_pCOCrossfaderReverse->get() > 0.0 ? -crossfader : crossfader;
}

// Moves the crossfader in the given direction and ignores a target that lies behind it, so a user
// who is ahead of the fade is not pulled back. At 0.2, a request for -0.4 toward the right changes
// nothing. With the crossfader reversed, -1.0 toward the left becomes 1.0 toward the right.
void AutoDJProcessor::moveCrossfaderToward(double value, bool towardRight) {
    if (m_pCOCrossfaderReverse->get() > 0.0) {
        value = -value;
        towardRight = !towardRight;
    }
    const double current = m_pCOCrossfader->get();
    if (towardRight ? value > current : value < current) {
        m_pCOCrossfader->set(value);
    }
}

// Takes the first deck in list order on the other side. A deck that is neither left nor right has
// no opposite and gives null.
DeckAttributes* AutoDJProcessor::oppositeDeck(const DeckAttributes& deck, bool mustPlay) const {
    int wanted;
    if (deck.isLeft()) {
        wanted = DeckAttributes::kRight;
    } else if (deck.isRight()) {
        wanted = DeckAttributes::kLeft;
    } else {
        return nullptr;
    }
    for (DeckAttributes* pDeck : m_decks) {
        if (pDeck->orientation == wanted && (!mustPlay || pDeck->playing())) {
            return pDeck;
        }
    }
    return nullptr;
}

// Returns the first queued track whose file exists, or null. This is more than a query: it may
// request random tracks, and it removes entries with missing files from the head.
TrackPointer AutoDJProcessor::nextQueuedTrack() {
    const bool randomQueue = m_pConfig->getValue<int>(kEnableRandomQueueKey, 0) != 0;
    const int minimum = m_pConfig->getValue<int>(kRandomQueueMinimumKey, 0);
    const int rows = m_pAutoDJTableModel->rowCount();
    if (randomQueue && minimum > rows) {
        // With a minimum of 5 and 3 rows, 2 tracks are requested. They have to be in the queue
        // when this returns, as the head is read next.
        emit randomTrackRequested(minimum - rows);
    }
    while (true) {
        const QModelIndex head = m_pAutoDJTableModel->index(0, 0);
        if (!head.isValid()) {
            return TrackPointer();
        }
        const TrackPointer pTrack = m_pAutoDJTableModel->getTrack(head);
        if (!pTrack) {
            return TrackPointer();
        }
        if (pTrack->exists()) {
            return pTrack;
        }
        const int rowsBefore = m_pAutoDJTableModel->rowCount();
        m_pAutoDJTableModel->removeTrack(head);
        // A queue that cannot change (locked) would loop for ever.
        if (m_pAutoDJTableModel->rowCount() >= rowsBefore) {
            return TrackPointer();
        }
    }
}

// An empty queue ends Auto DJ, so after a false result the state is ADJ_OFF.
bool AutoDJProcessor::loadQueueHeadInto(DeckAttributes* pDeck, bool play) {
    const TrackPointer pNextTrack = nextQueuedTrack();
    if (!pNextTrack) {
        // Comes before the empty track is sent: it disconnects the decks, whose playerEmpty signal
        // would otherwise lead back into this method.
        toggleAutoDJ(false);
        emitLoadTrackToPlayer(TrackPointer(), pDeck->group, false);
        return false;
    }
    emitLoadTrackToPlayer(pNextTrack, pDeck->group, play);
    return true;
}

// Takes the head off the queue if it is the given track, and reports whether it matched. Callers
// pass a deck's track when it starts to play or is skipped. Ids are compared, so a different track
// on the deck leaves the queue alone.
bool AutoDJProcessor::popQueueHeadIfLoaded(const TrackPointer& pTrack) {
    if (!pTrack || !pTrack->getId().isValid()) {
        return false;
    }
    const QModelIndex head = m_pAutoDJTableModel->index(0, 0);
    const TrackId headId = m_pAutoDJTableModel->getTrackId(head);
    if (!headId.isValid() || headId != pTrack->getId()) {
        return false;
    }
    m_pAutoDJTableModel->removeTrack(head);
    if (m_pConfig->getValue<int>(kRequeueKey, 0) != 0) {
        // Appended before the random fill, so that the requeued track counts toward the minimum.
        m_pAutoDJTableModel->appendTrack(headId);
    }
    maybeFillRandomTracks();
    return true;
}

void AutoDJProcessor::maybeFillRandomTracks() {
    const int minimum = m_pConfig->getValue<int>(kRandomQueueMinimumKey, 0);
    const bool randomQueue = m_pConfig->getValue<int>(kEnableRandomQueueKey, 0) == 1;
    const int missing = minimum - m_pAutoDJTableModel->rowCount();
    if (randomQueue && missing > 0) {
        kLogger.debug() << "Randomly adding tracks";
        emit randomTrackRequested(missing);
    }
}

// Works out where the fade out of pFrom begins and how long it lasts, as fractions of that track.
// 10 s in a 200 s track give a length of 0.05 and a start of 0.95. If pTo holds a 12 s track, the
// fade is cut to 6 s: 0.03 and 0.97. A pause of -5 s gives -0.025 and a start of 1.0. Outside
// ADJ_IDLE nothing changes, which protects a running fade.
void AutoDJProcessor::calculateTransition(DeckAttributes* pFrom, DeckAttributes* pTo) {
    if (!pFrom || m_eState != ADJ_IDLE) {
        return;
    }
    const TrackPointer pFromTrack = pFrom->loadedTrack();
    if (!pFromTrack) {
        return;
    }
    const double fromDuration = trackDuration(pFromTrack);
    kLogger.debug() << "fromTrackDuration =" << fromDuration;
    m_nextTransitionTime = m_transitionTime;
    // At most half of either track, so that a fade-in and a fade-out both fit.
    if (m_nextTransitionTime > fromDuration / 2) {
        m_nextTransitionTime = fromDuration / 2;
    }
    if (pTo) {
        if (const TrackPointer pToTrack = pTo->loadedTrack()) {
            const double toDuration = trackDuration(pToTrack);
            kLogger.debug() << "toTrackDuration = " << toDuration;
            if (m_nextTransitionTime > toDuration / 2) {
                m_nextTransitionTime = toDuration / 2;
            }
        }
    }
    // A track of zero length must not be divided by; it gets no fade.
    pFrom->fadeDuration = fromDuration > 0 ? m_nextTransitionTime / fromDuration : 0.0;
    pFrom->posThreshold = m_nextTransitionTime > 0 ? 1.0 - pFrom->fadeDuration : 1.0;
    kLogger.debug() << "m_fadeDuration" << pFrom->group << "=" << pFrom->fadeDuration;
}

void AutoDJProcessor::setEnabledControl(double value) {
    if (m_pEnabledAutoDJ->get() != value) {
        m_pEnabledAutoDJ->set(value);
    }
}

// Decks are heard while Auto DJ is on; toggleAutoDJ(false) cuts these connections again.
// Qt::UniqueConnection needs member functions as slots and does not work with lambdas.
void AutoDJProcessor::connectDeck(DeckAttributes* pDeck) {
    // Unique: enabling twice must not deliver every change twice.
    connect(pDeck,
            &DeckAttributes::playPositionChanged,
            this,
            &AutoDJProcessor::playerPositionChanged,
            Qt::UniqueConnection);
    connect(pDeck,
            &DeckAttributes::playChanged,
            this,
            &AutoDJProcessor::playerPlayChanged,
            Qt::UniqueConnection);
    connect(pDeck,
            &DeckAttributes::trackLoaded,
            this,
            &AutoDJProcessor::playerTrackLoaded,
            Qt::UniqueConnection);
    connect(pDeck,
            &DeckAttributes::loadingTrack,
            this,
            &AutoDJProcessor::playerLoadingTrack,
            Qt::UniqueConnection);
    connect(pDeck,
            &DeckAttributes::playerEmpty,
            this,
            &AutoDJProcessor::playerEmpty,
            Qt::UniqueConnection);
}

// Switches Auto DJ on or off. Enabling first makes the checks that can refuse it, then settles
// which deck plays, and finally loads the following track into the other deck. The checks on the
// decks come before any change to the queue.
AutoDJProcessor::AutoDJError AutoDJProcessor::toggleAutoDJ(bool enable) {
    DeckAttributes* pLeft = leftDeck();
    DeckAttributes* pRight = rightDeck();
    if (!enable) {
        setEnabledControl(0.0);
        kLogger.debug() << "Auto DJ disabled";
        m_eState = ADJ_OFF;
        for (DeckAttributes* pDeck : {pLeft, pRight}) {
            if (pDeck) {
                pDeck->disconnect(this);
            }
        }
        // The centre is the same with a reversed crossfader, so no sign needs turning.
        m_pCOCrossfader->set(0.0);
        emitAutoDJStateChanged(m_eState);
        return ADJ_OK;
    }

    if (!hasTwoDecks()) {
        // Auto DJ plays across two decks; nothing has been touched yet.
        kLogger.warning() << "Auto DJ needs two decks, found" << m_decks.size();
        setEnabledControl(0.0);
        emitAutoDJStateChanged(m_eState);
        return ADJ_TOO_FEW_DECKS;
    }
    bool leftPlaying = pLeft->playing();
    bool rightPlaying = pRight->playing();
    if (leftPlaying && rightPlaying) {
        kLogger.debug() << "One deck must be stopped before enabling Auto DJ mode";
        emitAutoDJStateChanged(m_eState);
        return ADJ_BOTH_DECKS_PLAYING;
    }
    for (int i = 2; i < m_decks.size(); ++i) {
        if (m_decks.at(i) && m_decks.at(i)->playing()) {
            return ADJ_DECKS_3_4_PLAYING;
        }
    }

    // A track that already plays must leave the queue, or the other deck would be given the same
    // one. With both decks stopped, a deck that holds the head is started, the left one being
    // tried first. The position is tested before the call because the call changes the queue.
    if (leftPlaying) {
        popQueueHeadIfLoaded(pLeft->loadedTrack());
    } else if (rightPlaying) {
        popQueueHeadIfLoaded(pRight->loadedTrack());
    } else if (pLeft->currentPosition() < kStartPositionLimit &&
            popQueueHeadIfLoaded(pLeft->loadedTrack())) {
        pLeft->startPlaying();
        leftPlaying = true;
    } else if (pRight->currentPosition() < kStartPositionLimit &&
            popQueueHeadIfLoaded(pRight->loadedTrack())) {
        pRight->startPlaying();
        rightPlaying = true;
    }

    // Read after the removal above, so this is the track that follows the playing one.
    const TrackPointer pNextTrack = nextQueuedTrack();
    if (!pNextTrack) {
        kLogger.debug() << "Queue is empty now";
        setEnabledControl(0.0);
        emitAutoDJStateChanged(m_eState);
        return ADJ_QUEUE_EMPTY;
    }

    setEnabledControl(1.0);
    kLogger.debug() << "Auto DJ enabled";
    // Connected before any track is sent, so that the decks' load signals are received.
    connectDeck(pLeft);
    connectDeck(pRight);

    if (!leftPlaying && !rightPlaying) {
        // Set before the load is requested, as playerTrackLoaded() and playerEmpty() read this
        // state to decide whether a replacement should play at once. The first position report
        // with a deck playing ends the wait.
        m_eState = ADJ_ENABLE_P1LOADED;
        moveCrossfaderToward(-1.0, false);
        emitLoadTrackToPlayer(pNextTrack, pLeft->group, true);
    } else if (leftPlaying) {
        // calculateTransition() does nothing in other states, so the state comes first. The
        // figures are refined by playerTrackLoaded() once the other deck has its new track.
        m_eState = ADJ_IDLE;
        calculateTransition(pLeft, pRight);
        emitLoadTrackToPlayer(pNextTrack, pRight->group, false);
        moveCrossfaderToward(-1.0, false);
    } else {
        m_eState = ADJ_IDLE;
        calculateTransition(pRight, pLeft);
        emitLoadTrackToPlayer(pNextTrack, pLeft->group, false);
        moveCrossfaderToward(1.0, true);
    }
    emitAutoDJStateChanged(m_eState);
    return ADJ_OK;
}

// Advances the state machine on each position report. The outgoing deck's reports start and drive
// a fade; the incoming deck's reports detect its end.
void AutoDJProcessor::playerPositionChanged(DeckAttributes* pDeck, double position) {
    if (!hasTwoDecks() || m_eState == ADJ_OFF) {
        return;
    }
    DeckAttributes* pLeft = leftDeck();
    DeckAttributes* pRight = rightDeck();
    DeckAttributes& thisDeck = *pDeck;
    DeckAttributes& otherDeck = pDeck->index == 0 ? *pRight : *pLeft;
    const double thisFadeDuration = thisDeck.fadeDuration;
    const bool leftPlaying = pLeft->playing();
    const bool rightPlaying = pRight->playing();
    const bool thisPlaying = thisDeck.playing();
    const bool otherPlaying = otherDeck.playing();

    // The first track has started. If the left deck plays, its track leaves the queue before the
    // right deck is loaded, or both would hold the same one. If loading finds the queue empty, the
    // state emitted below is ADJ_OFF.
    if (m_eState == ADJ_ENABLE_P1LOADED) {
        if (!leftPlaying && !rightPlaying) {
            return;
        }
        m_eState = ADJ_IDLE;
        if (rightPlaying) {
            calculateTransition(pRight, pLeft);
        } else {
            popQueueHeadIfLoaded(pLeft->loadedTrack());
            loadQueueHeadInto(pRight, false);
            calculateTransition(pLeft, pRight);
        }
        emitAutoDJStateChanged(m_eState);
        return;
    }

    // A report of the incoming deck: the fade is over once the outgoing
    // deck has stopped.
    if ((m_eState == ADJ_P1FADING && thisDeck.isRight()) ||
            (m_eState == ADJ_P2FADING && thisDeck.isLeft())) {
        if (thisPlaying && !otherPlaying) {
            if (thisDeck.isRight()) {
                moveCrossfaderToward(1.0, true);
            } else {
                moveCrossfaderToward(-1.0, false);
            }
            // The state and the two resets come before the load. A load can bring
            // playerTrackLoaded(), which computes new figures in ADJ_IDLE alone, and a later reset
            // would overwrite them. Until then 1.0 lets this track play to its end.
            m_eState = ADJ_IDLE;
            thisDeck.posThreshold = 1.0;
            thisDeck.fadeDuration = 0.0;
            loadQueueHeadInto(&otherDeck, false);
            emitAutoDJStateChanged(m_eState);
        }
        return;
    }

    // A repeating deck does not begin a fade by itself. fadeNow() turns repeat off for that
    // reason.
    if (m_eState == ADJ_IDLE && thisDeck.repeatOn()) {
        return;
    }
    if (position < thisDeck.posThreshold) {
        return;
    }

    // A deck with a threshold of 1.0 may have stopped at its end before this report arrives, so it
    // need not be playing to hand over.
    if (m_eState == ADJ_IDLE && (thisPlaying || thisDeck.posThreshold >= 1.0)) {
        if (!otherPlaying) {
            // Prepares the incoming deck's own fade-out.
            calculateTransition(&otherDeck, &thisDeck);
            if (thisFadeDuration < 0) {
                // A pause: the incoming track starts before its beginning.
                otherDeck.seekTo(otherDeck.fadeDuration);
            } else if (otherDeck.currentPosition() > 1.0 - 2 * otherDeck.fadeDuration) {
                otherDeck.seekTo(1.0 - 2 * otherDeck.fadeDuration);
            }
            otherDeck.startPlaying();
        }
        popQueueHeadIfLoaded(otherDeck.loadedTrack());
        // Changed after calculateTransition() above, which needs ADJ_IDLE.
        m_eState = thisDeck.isLeft() ? ADJ_P1FADING : ADJ_P2FADING;
        emitAutoDJStateChanged(m_eState);
    }

    const double fadeEnd = std::min(thisDeck.posThreshold + thisFadeDuration, 1.0);
    // Stopping this deck is what the incoming deck's next report sees as the end of the fade. With
    // a zero or negative length the end is not past the threshold, so the method returns here and
    // the division below has a positive divisor.
    if (position >= fadeEnd) {
        thisDeck.stopPlaying();
        return;
    }
    // The share of the fade that is done. From 0.95 to 1.0, position 0.975 gives 0.5 and puts the
    // crossfader in the centre, from either side.
    const double t = (position - thisDeck.posThreshold) / (fadeEnd - thisDeck.posThreshold);
    if (thisDeck.isLeft()) {
        moveCrossfaderToward(-1.0 + 2 * t, true);
    } else {
        moveCrossfaderToward(1.0 - 2 * t, false);
    }
}

// Whichever deck starts, also by the user's hand, gets its fade computed. During a fade
// calculateTransition() ignores the call.
void AutoDJProcessor::playerPlayChanged(DeckAttributes* pDeck, bool playing) {
    if (playing) {
        calculateTransition(pDeck, oppositeDeck(*pDeck, false));
    }
}

void AutoDJProcessor::playerTrackLoaded(DeckAttributes* pDeck, TrackPointer pTrack) {
    if (pTrack && trackDuration(pTrack) < kMinimumTrackDurationSec) {
        kLogger.warning() << "Skip track with" << trackDuration(pTrack) << "Duration"
                          << pTrack->getLocation();
        // Removed first, or the same short track would be loaded again. While the first deck is
        // awaited the replacement starts at once.
        popQueueHeadIfLoaded(pTrack);
        loadQueueHeadInto(pDeck, m_eState == ADJ_ENABLE_P1LOADED);
        return;
    }
    // The new track's length may shorten the fade out of the playing deck. If no opposite deck
    // plays, the null pointer makes this do nothing.
    calculateTransition(oppositeDeck(*pDeck, true), pDeck);
}

void AutoDJProcessor::playerLoadingTrack(
        DeckAttributes* pDeck, TrackPointer pNewTrack, TrackPointer pOldTrack) {
    Q_UNUSED(pDeck);
    // An unload, not a change of track. The unloaded track leaves the queue, otherwise
    // playerEmpty() could load it again.
    if (!pNewTrack) {
        popQueueHeadIfLoaded(pOldTrack);
    }
}

void AutoDJProcessor::playerEmpty(DeckAttributes* pDeck) {
    loadQueueHeadInto(pDeck, m_eState == ADJ_ENABLE_P1LOADED);
}

void AutoDJProcessor::setTransitionTime(int seconds) {
    if (!hasTwoDecks()) {
        return;
    }
    m_pConfig->set(kTransitionKey, ConfigValue(QString::number(seconds)));
    m_transitionTime = seconds;
    // A fade in progress keeps its figures; the new time applies from the next calculation.
    if (m_eState == ADJ_IDLE) {
        if (leftDeck()->playing()) {
            calculateTransition(leftDeck(), rightDeck());
        }
        if (rightDeck()->playing()) {
            calculateTransition(rightDeck(), leftDeck());
        }
    }
}

AutoDJProcessor::AutoDJError AutoDJProcessor::shufflePlaylist(
        const QModelIndexList& selectedIndices) {
    QModelIndex exclude;
    if (m_eState != ADJ_OFF) {
        // The head of the queue is the track loaded next.
        exclude = m_pAutoDJTableModel->index(0, 0);
    }
    m_pAutoDJTableModel->shuffleTracks(selectedIndices, exclude);
    return ADJ_OK;
}

// Replaces the track on a stopped deck, the left one being checked first. When both play, as
// during a fade, the next queue entry is removed instead.
AutoDJProcessor::AutoDJError AutoDJProcessor::skipNext() {
    if (m_eState == ADJ_OFF) {
        return ADJ_NOT_ENABLED;
    }
    if (!hasTwoDecks()) {
        return ADJ_TOO_FEW_DECKS;
    }
    DeckAttributes* pLeft = leftDeck();
    DeckAttributes* pRight = rightDeck();
    if (!pLeft->playing()) {
        popQueueHeadIfLoaded(pLeft->loadedTrack());
        loadQueueHeadInto(pLeft, false);
        return ADJ_OK;
    }
    if (!pRight->playing()) {
        popQueueHeadIfLoaded(pRight->loadedTrack());
        loadQueueHeadInto(pRight, false);
        return ADJ_OK;
    }
    const TrackId headId = m_pAutoDJTableModel->getTrackId(m_pAutoDJTableModel->index(0, 0));
    const TrackPointer pLeftTrack = pLeft->loadedTrack();
    const TrackPointer pRightTrack = pRight->loadedTrack();
    const bool headLoaded = headId.isValid() &&
            ((pLeftTrack && pLeftTrack->getId() == headId) ||
                    (pRightTrack && pRightTrack->getId() == headId));
    // If a deck holds the head, the track to skip is the one after it, in row 1.
    const QModelIndex skipped = m_pAutoDJTableModel->index(headLoaded ? 1 : 0, 0);
    if (skipped.isValid()) {
        m_pAutoDJTableModel->removeTrack(skipped);
    }
    maybeFillRandomTracks();
    return ADJ_OK;
}

// Starts no fade itself. It moves the outgoing deck's threshold to or before its current position,
// and the next position report begins the fade.
void AutoDJProcessor::fadeNow() {
    if (!hasTwoDecks() || m_eState != ADJ_IDLE) {
        return;
    }
    DeckAttributes* pLeft = leftDeck();
    DeckAttributes* pRight = rightDeck();
    const double crossfader = readCrossfader();
    // With both decks playing, the crossfader's side decides which one goes out.
    if (pLeft->playing() && (!pRight->playing() || crossfader < 0.0)) {
        calculateTransition(pLeft, pRight);
        // Set back by the part of the fade the crossfader has already covered, so that it does not
        // jump. At position 0.40 with a length of 0.05 and the crossfader in the centre, the
        // threshold is 0.375, and the fade resumes at (0.40 - 0.375) / 0.05 = 0.5.
        pLeft->posThreshold =
                pLeft->currentPosition() - (crossfader + 1) / 2 * pLeft->fadeDuration;
        pLeft->setRepeat(false);
    } else if (pRight->playing()) {
        calculateTransition(pRight, pLeft);
        pRight->posThreshold =
                pRight->currentPosition() - (1 - crossfader) / 2 * pRight->fadeDuration;
        pRight->setRepeat(false);
    }
}

// Tells whether the waiting deck holds the head of the queue. The playlist DAO asks this through
// the callback set by AutoDJFeature.
bool AutoDJProcessor::nextTrackLoaded() {
    if (m_eState == ADJ_OFF || !hasTwoDecks()) {
        return false;
    }
    DeckAttributes* pLeft = leftDeck();
    DeckAttributes* pRight = rightDeck();
    const bool leftPlaying = pLeft->playing();
    const bool rightPlaying = pRight->playing();
    TrackPointer pWaiting;
    if (leftPlaying != rightPlaying) {
        pWaiting = leftPlaying ? pRight->loadedTrack() : pLeft->loadedTrack();
    } else {
        // With both or neither playing, the deck away from the crossfader counts as waiting.
        pWaiting = readCrossfader() < 0.0 ? pRight->loadedTrack() : pLeft->loadedTrack();
    }
    // Tested in this order because nextQueuedTrack() can change the queue; with nothing waiting it
    // is not called.
    return pWaiting && pWaiting == nextQueuedTrack();
}

void AutoDJProcessor::controlEnable(double value) {
    // A refusal leaves Auto DJ off: the control must not read on.
    if (toggleAutoDJ(value > 0.0) != ADJ_OK) {
        setEnabledControl(0.0);
    }
}

void AutoDJProcessor::controlFadeNow(double value) {
    // A button also reports its release, with 0, which must not trigger the action a second time.
    if (value > 0.0) {
        fadeNow();
    }
}

void AutoDJProcessor::controlShuffle(double value) {
    if (value > 0.0) {
        shufflePlaylist(QModelIndexList());
    }
}

void AutoDJProcessor::controlSkipNext(double value) {
    if (value > 0.0) {
        skipNext();
    }
}
