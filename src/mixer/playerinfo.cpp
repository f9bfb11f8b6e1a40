/*
 * Keeps a map from group to loaded track and works out which deck is heard loudest. setTrackInfo()
 * feeds the map, while a timer runs updateCurrentPlayingDeck(), which weighs the controls of the
 * decks and stores the index of the winner. Both share m_mutex with the getters and emit their
 * signals after releasing it, so that a slot may call a getter. The current track is not stored:
 * getCurrentPlayingTrack() looks it up in the map from the stored index.
 */
#include "mixer/playerinfo.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimerEvent>

#include "engine/enginexfader.h"
#include "mixer/livecontrolproxy.h"
#include "mixer/playermanager.h"

namespace {

constexpr int kPlayingDeckCheckIntervalMs = 2000;

// A deck quieter than this pregain does not count as heard.
constexpr double kMinimumAudiblePregain = 0.25;

} // namespace

PlayerInfo::DeckControls::DeckControls(const QString& group)
        : m_pPlay(std::make_unique<LiveControlProxy>(ConfigKey(group, "play"))),
          m_pPregain(std::make_unique<LiveControlProxy>(ConfigKey(group, "pregain"))),
          m_pVolume(std::make_unique<LiveControlProxy>(ConfigKey(group, "volume"))),
          m_pOrientation(std::make_unique<LiveControlProxy>(ConfigKey(group, "orientation"))) {
}

PlayerInfo::DeckControls::~DeckControls() = default;

PlayerInfo& PlayerInfo::instance() {
    // A function-local static is built once, even when several threads make the first call
    // together.
    static PlayerInfo s_instance;
    return s_instance;
}

PlayerInfo::PlayerInfo()
        : m_pCrossfader(std::make_unique<LiveControlProxy>(ConfigKey("[Master]", "crossfader"))),
          m_currentlyPlayingDeck(-1),
          m_timerId(-1) {
    // The first user may be a worker thread without an event loop (the
    // analyzer queue asks which tracks are loaded): the timer belongs to
    // the application's main thread.
    QCoreApplication* pApp = QCoreApplication::instance();
    // A QObject timer has to be started from the thread the object lives in. The object moves
    // first, so that the queued call lands in the main thread's event loop and startTimerOnce()
    // runs there.
    if (pApp && pApp->thread() != QThread::currentThread()) {
        moveToThread(pApp->thread());
        QMetaObject::invokeMethod(this, "startTimerOnce", Qt::QueuedConnection);
    } else {
        startTimerOnce();
    }
}

PlayerInfo::~PlayerInfo() = default;

void PlayerInfo::startTimerOnce() {
    // -1 means no timer yet; a second call must not start another one, whose id would replace the
    // first.
    if (m_timerId < 0) {
        m_timerId = startTimer(kPlayingDeckCheckIntervalMs, Qt::CoarseTimer);
    }
}

void PlayerInfo::timerEvent(QTimerEvent* pEvent) {
    if (pEvent->timerId() == m_timerId) {
        updateCurrentPlayingDeck();
    }
}

void PlayerInfo::setTrackInfo(const QString& group, const TrackPointer& pTrack) {
    TrackPointer pOld;
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        // Taken out before the map changes, so that trackUnloaded can still name the old track.
        pOld = m_loadedTrackMap.value(group);
        if (pTrack) {
            m_loadedTrackMap.insert(group, pTrack);
        } else {
            m_loadedTrackMap.remove(group);
        }
    }
    if (pOld) {
        emit trackUnloaded(group, pOld);
    }
    // Also sent on an unload, then with a null track: replacing A by B gives trackUnloaded(A) and
    // trackLoaded(B), clearing A gives trackUnloaded(A) and trackLoaded(null).
    emit trackLoaded(group, pTrack);
}

TrackPointer PlayerInfo::getTrackInfo(const QString& group) const {
    std::lock_guard<std::mutex> locker(m_mutex);
    return m_loadedTrackMap.value(group);
}

bool PlayerInfo::isTrackLoaded(const TrackPointer& pTrack) const {
    if (!pTrack) {
        return false;
    }
    std::lock_guard<std::mutex> locker(m_mutex);
    for (const TrackPointer& pLoaded : m_loadedTrackMap) {
        if (pLoaded == pTrack) {
            return true;
        }
    }
    return false;
}

int PlayerInfo::getCurrentPlayingDeck() const {
    std::lock_guard<std::mutex> locker(m_mutex);
    return m_currentlyPlayingDeck;
}

TrackPointer PlayerInfo::getCurrentPlayingTrack() const {
    std::lock_guard<std::mutex> locker(m_mutex);
    if (m_currentlyPlayingDeck < 0) {
        return TrackPointer();
    }
    return m_loadedTrackMap.value(PlayerManager::deckGroupName(m_currentlyPlayingDeck));
}

void PlayerInfo::updateCurrentPlayingDeck() {
    // Read before the lock: the count keeps its own lock.
    const int numDecks = static_cast<int>(PlayerManager::numDecks());
    int bestDeck = -1;
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        double loudestVolume = 0.0;
        const double crossfader = m_pCrossfader->refresh() ? m_pCrossfader->get() : 0.0;
        double leftGain = 0.0;
        double rightGain = 0.0;
        EngineXfader::getXfadeGains(crossfader, 1.0, 0.0, 0.0, false, &leftGain, &rightGain);
        for (int i = 0; i < numDecks; ++i) {
            // The index rises by one from 0 and the list never shrinks, so a single append is
            // enough for at() below.
            if (i == m_deckControlList.size()) {
                m_deckControlList.append(
                        std::make_shared<DeckControls>(PlayerManager::deckGroupName(i)));
            }
            DeckControls& controls = *m_deckControlList.at(i);
            if (!controls.m_pPlay->refresh() || !controls.m_pPregain->refresh() ||
                    !controls.m_pVolume->refresh()) {
                continue;
            }
            // A pregain of exactly 0.25 rules the deck out as well.
            if (controls.m_pPlay->get() == 0.0 ||
                    controls.m_pPregain->get() <= kMinimumAudiblePregain ||
                    controls.m_pVolume->get() == 0.0) {
                continue;
            }
            const int orientation = controls.m_pOrientation->refresh()
                    ? static_cast<int>(controls.m_pOrientation->get())
                    : 0;
            double factor = 1.0;
            if (orientation == 0) {
                factor = leftGain;
            } else if (orientation == 2) {
                factor = rightGain;
            }
            const double volume = factor * controls.m_pVolume->get();
            // A full volume of 1.0 on a side with gain 0.3 counts as 0.3 and loses to a centre
            // deck at 0.5. The strict comparison leaves a tie with the lower deck, and a deck
            // faded to 0 cannot win.
            if (volume > loudestVolume) {
                bestDeck = i;
                loudestVolume = volume;
            }
        }
        if (bestDeck == m_currentlyPlayingDeck) {
            return;
        }
        m_currentlyPlayingDeck = bestDeck;
    }
    emit currentPlayingDeckChanged(bestDeck);
    // Has to come after the locked block: getCurrentPlayingTrack() takes m_mutex itself, and a
    // std::mutex must not be locked twice by one thread.
    emit currentPlayingTrackChanged(getCurrentPlayingTrack());
}
