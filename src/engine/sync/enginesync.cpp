/*
 * Decides who leads and passes the leader's tempo and phase to the others. requestSyncMode and
 * requestEnableSync hand their request to the base class, which calls applyModeRequest on the
 * thread that holds the modes; from there activateMaster, activateFollower and deactivateSync move
 * m_pMasterSyncable and tell the syncables their new mode. The notify methods bring values back
 * from decks and clock: phase and momentary tempo are passed on from the current master alone, a
 * changed bpm from whichever syncable reports it.
 */
#include "engine/sync/enginesync.h"


#include "engine/enginebuffer.h"
#include "engine/enginechannel.h"
#include "engine/sync/internalclock.h"
#include "util/logger.h"
#include "util/realtimewarning.h"

namespace {

const tarvo::Logger kLogger("EngineSync");

// Requests are served on the engine thread: counted there, logged by the
// scheduler.
tarvo::RealtimeWarning s_nullMaster(
        kLogger, "WARNING: Logic Error: Called activateMaster on a NULL Syncable.");
tarvo::RealtimeWarning s_masterDoesNotKnow(kLogger,
        "WARNING: Logic Error: m_pMasterSyncable is a syncable that does not think it is master.");
tarvo::RealtimeWarning s_nullFollower(
        kLogger, "WARNING: Logic Error: Called activateFollower on a NULL Syncable.");

// Only the channel's virtual routing query is used, so this library needs
// the channel's declaration but none of the engine's code. A syncable
// without a channel has no master switch that could be off.
bool isRoutedToMaster(const Syncable* pSyncable) {
    const EngineChannel* pChannel = pSyncable->getChannel();
    return !pChannel || pChannel->isMasterEnabled();
}

} // namespace

EngineSync::EngineSync(UserSettingsPointer pConfig)
        : BaseSyncableListener(pConfig) {
}

EngineSync::~EngineSync() = default;

// The old master is demoted while the pointer is null, and the new one is told after the pointer
// is set. Whoever reads the pointer in between gets null, not a deck that has just been demoted.
void EngineSync::activateMaster(Syncable* pSyncable) {
    if (!pSyncable) {
        s_nullMaster.warn();
        return;
    }
    if (m_pMasterSyncable == pSyncable) {
        if (pSyncable->getSyncMode() != SYNC_MASTER) {
            s_masterDoesNotKnow.warn();
        }
        return;
    }
    Syncable* pOldMaster = m_pMasterSyncable.exchange(nullptr);
    if (pOldMaster) {
        // Without a master it takes the internal clock's values.
        activateFollower(pOldMaster);
    }
    m_pMasterSyncable = pSyncable;
    pSyncable->notifySyncModeChanged(SYNC_MASTER);
}

// The mode is set before the values are handed over. If pSyncable is the master, the caller clears
// m_pMasterSyncable first; otherwise the deck would be given its own values back.
void EngineSync::activateFollower(Syncable* pSyncable) {
    if (!pSyncable) {
        s_nullFollower.warn();
        return;
    }
    pSyncable->notifySyncModeChanged(SYNC_FOLLOWER);
    pSyncable->setMasterParams(masterBeatDistance(), masterBaseBpm(), masterBpm());
}

void EngineSync::deactivateSync(Syncable* pSyncable) {
    // Read before the mode changes below; syncDeckExists is asked afterwards, so that the leaving
    // deck no longer counts. Example: A leads and B, with a known tempo, follows. Turning A off
    // makes the clock master; turning B off then finds no synced deck left, so the master is
    // cleared and the clock goes to SYNC_NONE.
    const bool wasMaster = pSyncable->getSyncMode() == SYNC_MASTER;
    if (wasMaster) {
        m_pMasterSyncable = nullptr;
    }
    pSyncable->notifySyncModeChanged(SYNC_NONE);
    const bool syncDeckLeft = syncDeckExists();
    if (pSyncable == internalClockSyncable()) {
        return;
    }
    if (!syncDeckLeft) {
        m_pMasterSyncable = nullptr;
        m_pInternalClock->notifySyncModeChanged(SYNC_NONE);
    } else if (wasMaster) {
        // The clock goes on with the tempo and phase it was given by the
        // leaving master.
        activateMaster(m_pInternalClock);
    }
}

void EngineSync::requestSyncMode(Syncable* pSyncable, SyncMode mode) {
    if (!pSyncable) {
        return;
    }
    submitModeRequest(ModeRequest{ModeRequest::Kind::SyncMode, pSyncable, mode});
}

void EngineSync::requestEnableSync(Syncable* pSyncable, bool enabled) {
    if (!pSyncable) {
        return;
    }
    submitModeRequest(ModeRequest{ModeRequest::Kind::EnableSync, pSyncable, enabled ? 1 : 0});
}

void EngineSync::applyModeRequest(const ModeRequest& request) {
    switch (request.kind) {
    case ModeRequest::Kind::SyncMode:
        applySyncMode(request.pSyncable, static_cast<SyncMode>(request.value));
        break;
    case ModeRequest::Kind::EnableSync:
        applyEnableSync(request.pSyncable, request.value != 0);
        break;
    }
}

void EngineSync::applySyncMode(Syncable* pSyncable, SyncMode mode) {
    Syncable* const pClock = internalClockSyncable();
    const bool isMaster = m_pMasterSyncable == pSyncable;
    // A deck with no base tempo becomes master without handing anything on, so the other followers
    // keep the values they have.
    if (mode == SYNC_MASTER) {
        activateMaster(pSyncable);
        if (pSyncable->getBaseBpm() > 0) {
            setMasterParams(pSyncable,
                    pSyncable->getBeatDistance(),
                    pSyncable->getBaseBpm(),
                    pSyncable->getBpm());
        }
    } else if (mode == SYNC_FOLLOWER) {
        // A leading clock does not step down while synced decks need it. Sending SYNC_MASTER again
        // confirms its sync_master control at 1 after a request to switch it off.
        if (pSyncable == pClock && isMaster) {
            if (syncDeckExists()) {
                pSyncable->notifySyncModeChanged(SYNC_MASTER);
            } else {
                m_pMasterSyncable = nullptr;
                pSyncable->notifySyncModeChanged(SYNC_FOLLOWER);
            }
        } else if (isMaster) {
            // The clock has been following this deck, so it takes over
            // without a jump.
            m_pMasterSyncable = nullptr;
            activateFollower(pSyncable);
            activateMaster(pClock);
        } else if (!m_pMasterSyncable) {
            // Nobody leads yet. The clock takes this deck's values before the deck starts to
            // follow, so a deck at 126 bpm sets the clock to 126 and is handed 126 back instead of
            // being pulled to the clock's earlier tempo.
            activateMaster(pClock);
            if (pSyncable->getBaseBpm() > 0) {
                setMasterParams(pSyncable,
                        pSyncable->getBeatDistance(),
                        pSyncable->getBaseBpm(),
                        pSyncable->getBpm());
            }
            activateFollower(pSyncable);
        } else {
            activateFollower(pSyncable);
        }
    } else if (pSyncable == pClock && isMaster && syncDeckExists()) {
        pSyncable->notifySyncModeChanged(SYNC_MASTER);
    } else {
        deactivateSync(pSyncable);
    }
    checkUniquePlayingSyncable();
}

void EngineSync::applyEnableSync(Syncable* pSyncable, bool enabled) {
    if (!enabled) {
        if (pSyncable->getSyncMode() <= SYNC_NONE) {
            return;
        }
        deactivateSync(pSyncable);
        checkUniquePlayingSyncable();
        return;
    }
    if (pSyncable->getSyncMode() > SYNC_NONE) {
        return;
    }

    bool foundPlayingDeck = false;
    Syncable* const pClock = internalClockSyncable();
    if (!m_pMasterSyncable) {
        // The first playing deck with a tempo wins; failing that the first
        // stopped one, but only while the requester is stopped too.
        const bool requesterPlaying = pSyncable->isPlaying();
        bool targetTaken = false;
        double targetBpm = 0.0;
        double targetBaseBpm = 0.0;
        double targetBeatDistance = 0.0;
        // Example for a stopped requester: A is stopped at 120, B stopped at 125, C plays at 128.
        // A is taken, B is skipped because a target exists, C replaces A and ends the loop. For a
        // playing requester A and B are both skipped. The decks looked at need not be synced.
        for (Syncable* pOther : qAsConst(m_syncables)) {
            if (pOther == pSyncable || !isRoutedToMaster(pOther)) {
                continue;
            }
            const double otherBpm = pOther->getBpm();
            const bool otherPlaying = pOther->isPlaying();
            if (otherBpm <= 0) {
                continue;
            }
            if ((targetTaken || requesterPlaying) && !otherPlaying) {
                continue;
            }
            targetTaken = true;
            targetBpm = otherBpm;
            targetBaseBpm = pOther->getBaseBpm();
            targetBeatDistance = pOther->getBeatDistance();
            if (otherPlaying) {
                foundPlayingDeck = true;
                break;
            }
        }
        activateMaster(pClock);
        if (targetTaken) {
            // The requester is named as the source, so the clock gets the target's values now and
            // the requester gets them from activateFollower below.
            setMasterParams(pSyncable, targetBeatDistance, targetBaseBpm, targetBpm);
        } else if (pSyncable->getBaseBpm() > 0) {
            setMasterParams(pSyncable,
                    pSyncable->getBeatDistance(),
                    pSyncable->getBaseBpm(),
                    pSyncable->getBpm());
        }
    } else if (m_pMasterSyncable == pClock) {
        // The requester is not synced yet, so neither syncDeckExists nor playingSyncDeckCount
        // includes it. If no synced deck has a tempo, the clock adopts the requester's values
        // instead of imposing its own.
        if (!syncDeckExists() && pSyncable->getBaseBpm() > 0) {
            setMasterParams(pSyncable,
                    pSyncable->getBeatDistance(),
                    pSyncable->getBaseBpm(),
                    pSyncable->getBpm());
        }
        foundPlayingDeck = playingSyncDeckCount() > 0;
    } else {
        foundPlayingDeck = true;
    }

    activateFollower(pSyncable);
    // Comes after activateFollower, so that the deck has the master's values when it is asked to
    // align.
    if (foundPlayingDeck) {
        pSyncable->requestSyncPhase();
    }
    checkUniquePlayingSyncable();
}

void EngineSync::notifyBpmChanged(Syncable* pSyncable, double bpm) {
    qCDebug(syncTempoLog) << "EngineSync::notifyBpmChanged" << pSyncable->getGroup() << bpm;
    // There is no test for the master here: a tempo change on a follower moves the clock, the
    // master and the other followers too.
    setMasterBpm(pSyncable, bpm);
}

void EngineSync::requestBpmUpdate(Syncable* pSyncable, double bpm) {
    qCDebug(syncTempoLog) << "EngineSync::requestBpmUpdate" << pSyncable->getGroup() << bpm;
    const double baseBpm = masterBaseBpm();
    const double currentBpm = masterBpm();
    // With a master tempo known, the requested bpm is not used: at a base of 120 and a current
    // 126, a request for 130 gives the syncable 120 and 126. With either at 0, the requested bpm
    // goes to the clock and the other synced decks instead.
    if (baseBpm == 0.0 || currentBpm == 0.0) {
        setMasterBpm(pSyncable, bpm);
        return;
    }
    qCDebug(syncTempoLog) << "EngineSync::requestBpmUpdate master values" << baseBpm << currentBpm;
    pSyncable->setMasterBaseBpm(baseBpm);
    pSyncable->setMasterBpm(currentBpm);
}

void EngineSync::notifyInstantaneousBpmChanged(Syncable* pSyncable, double bpm) {
    if (pSyncable == m_pMasterSyncable) {
        setMasterInstantaneousBpm(pSyncable, bpm);
    }
}

void EngineSync::notifyScratching(Syncable* pSyncable, bool scratching) {
    Q_UNUSED(pSyncable);
    Q_UNUSED(scratching);
}

void EngineSync::notifyBeatDistanceChanged(Syncable* pSyncable, double beatDistance) {
    // Also ends a loop: a master deck's phase is written to the clock, the clock reports it here
    // in turn, and that report is dropped because the clock is not the master.
    if (pSyncable == m_pMasterSyncable) {
        setMasterBeatDistance(pSyncable, beatDistance);
    }
}

void EngineSync::notifyPlaying(Syncable* pSyncable, bool playing) {
    Q_UNUSED(playing);
    if (pSyncable->getSyncMode() <= SYNC_NONE || m_pMasterSyncable != internalClockSyncable()) {
        return;
    }
    int playingSynced = 0;
    int playingUnsynced = 0;
    Syncable* pLastSynced = nullptr;
    Syncable* pLastUnsynced = nullptr;
    for (Syncable* pOther : qAsConst(m_syncables)) {
        if (!pOther->isPlaying()) {
            continue;
        }
        if (pOther->getSyncMode() > SYNC_NONE) {
            ++playingSynced;
            pLastSynced = pOther;
        } else {
            ++playingUnsynced;
            pLastUnsynced = pOther;
        }
    }
    if (playingSynced != 1) {
        return;
    }
    pLastSynced->notifyOnlyPlayingSyncable();
    // One unsynced playing deck gives the clock its phase: A synced at 0.30 and B unsynced at 0.55
    // put the clock at 0.55. With no unsynced deck playing, or several, it is 0.30. The clock
    // leads here, so its own report passes the phase on to A.
    const double beatDistance = playingUnsynced == 1 ? pLastUnsynced->getBeatDistance()
                                                      : pLastSynced->getBeatDistance();
    m_pInternalClock->setMasterBeatDistance(beatDistance);
}

void EngineSync::notifyTrackLoaded(Syncable* pSyncable, double suggestedBpm) {
    if (pSyncable->getSyncMode() != SYNC_FOLLOWER) {
        return;
    }
    // If another synced deck has a tempo, the common tempo stands and the new track adapts to it.
    // Otherwise the track's suggestion goes to the clock: with 128 suggested and the clock on 124,
    // the clock moves to 128.
    for (const Syncable* pOther : qAsConst(m_syncables)) {
        if (pOther != pSyncable && pOther->getSyncMode() > SYNC_NONE && pOther->getBpm() != 0) {
            pSyncable->setMasterBpm(masterBpm());
            return;
        }
    }
    setMasterBpm(pSyncable, suggestedBpm);
}

bool EngineSync::otherSyncedPlaying(const QString& group) {
    bool othersPlaying = false;
    for (const Syncable* pSyncable : qAsConst(m_syncables)) {
        const bool synced = pSyncable->getSyncMode() > SYNC_NONE;
        if (pSyncable->getGroup() == group) {
            if (!synced) {
                return false;
            }
            continue;
        }
        if (pSyncable->isPlaying() && synced) {
            // No early return: the group's own syncable may come later in the list, and if it is
            // not synced the answer must still be false.
            othersPlaying = true;
        }
    }
    return othersPlaying;
}

EngineChannel* EngineSync::pickNonSyncSyncTarget(EngineChannel* pDontPick) const {
    EngineChannel* pFirstNonplayingChannel = nullptr;
    for (Syncable* pSyncable : m_syncables) {
        EngineChannel* pChannel = pSyncable->getChannel();
        if (!pChannel || pChannel == pDontPick) {
            continue;
        }
        if (!pChannel->isActive() || !pChannel->isMasterEnabled()) {
            continue;
        }
        const EngineBuffer* pBuffer = pChannel->getEngineBuffer();
        if (pBuffer && pBuffer->getBpm() > 0) {
            // A negative speed counts as moving too. A stopped deck is just remembered, since a
            // moving one may follow in the list.
            if (pBuffer->getSpeed() != 0.0) {
                return pChannel;
            }
            if (!pFirstNonplayingChannel) {
                pFirstNonplayingChannel = pChannel;
            }
        }
    }
    return pFirstNonplayingChannel;
}
