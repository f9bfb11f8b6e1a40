/*
 * Holds the state that sync decisions work on: the master pointer, the registered decks and the
 * internal clock. Mode changes come in through submitModeRequest, which applies them at once if
 * the thread can take m_modeGate and otherwise queues them; onCallbackStart and onCallbackEnd
 * drain that queue on the engine thread. Tempo and phase go outward through the setMaster methods,
 * to the clock and then to the synced decks. Decks must be registered before the callbacks start,
 * since m_syncables is read without a lock.
 */
#include "engine/sync/basesyncablelistener.h"

#include <QDebug>

#include "engine/sync/internalclock.h"
#include "preferences/configkey.h"
#include "preferences/configvalue.h"

Q_LOGGING_CATEGORY(syncTempoLog, "tarvo.sync.tempo", QtInfoMsg)

namespace {

const char* const kInternalClockGroup = "[InternalClock]";
constexpr double kInitialClockBpm = 124.0;

} // namespace

BaseSyncableListener::BaseSyncableListener(UserSettingsPointer pConfig)
        : m_pConfig(pConfig),
          m_pInternalClock(new InternalClock(kInternalClockGroup, this)),
          m_pMasterSyncable(nullptr) {
    qRegisterMetaType<SyncMode>("SyncMode");
    // The logging category is made, and registered, on its first use:
    // here, and not in the engine callback, where making it allocates.
    syncTempoLog();
    // Must equal the tempo the clock is built with. At 124 and the default rate updateBeatLength
    // finds nothing changed and returns; another value would go on to notifyBeatDistanceChanged on
    // this object while its derived part is not constructed yet.
    m_pInternalClock->setMasterBpm(kInitialClockBpm);
}

BaseSyncableListener::~BaseSyncableListener() {
    // The engine master restores the tempo from here after a restart.
    if (m_pConfig) {
        m_pConfig->set(ConfigKey(QString::fromLatin1(kInternalClockGroup), QStringLiteral("bpm")),
                ConfigValue(m_pInternalClock->getBpm()));
    }
    delete m_pInternalClock;
}

Syncable* BaseSyncableListener::internalClockSyncable() const {
    return m_pInternalClock;
}

void BaseSyncableListener::addSyncableDeck(Syncable* pSyncable) {
    // A deck listed twice would be handed each value twice and counted twice, so
    // checkUniquePlayingSyncable could never find it to be the only one playing.
    if (m_syncables.contains(pSyncable)) {
        qDebug() << "BaseSyncableListener: already has" << pSyncable;
        return;
    }
    m_syncables.append(pSyncable);
}

EngineChannel* BaseSyncableListener::getMaster() const {
    const Syncable* pMaster = m_pMasterSyncable.load();
    return pMaster ? pMaster->getChannel() : nullptr;
}

Syncable* BaseSyncableListener::getSyncableForGroup(const QString& group) const {
    // qAsConst keeps the loop from detaching the list, which could copy it on the engine thread.
    for (Syncable* pSyncable : qAsConst(m_syncables)) {
        if (pSyncable->getGroup() == group) {
            return pSyncable;
        }
    }
    return nullptr;
}

void BaseSyncableListener::onCallbackStart(int sampleRate, int bufferSize) {
    m_bEngineHoldsModes = m_modeGate.enterEngine();
    // If the gate is not obtained, the callback still runs and the queue is left for later.
    // Requests go first so that the clock's report at the start already meets the master they
    // chose.
    if (m_bEngineHoldsModes) {
        applyQueuedModeRequests();
    }
    m_pInternalClock->onCallbackStart(sampleRate, bufferSize);
}

void BaseSyncableListener::onCallbackEnd(int sampleRate, int bufferSize) {
    // The clock advances before the queue is drained, so a deck that starts following the clock
    // here gets the phase at the end of this buffer.
    m_pInternalClock->onCallbackEnd(sampleRate, bufferSize);
    if (m_bEngineHoldsModes) {
        applyQueuedModeRequests();
        m_bEngineHoldsModes = false;
        m_modeGate.leave();
    }
    applyQueuedModeRequestsWhenFree();
}

void BaseSyncableListener::submitModeRequest(const ModeRequest& request) {
    if (m_modeGate.isHeldByThisThread()) {
        // The engine during its callback, or a request made while applying
        // another one.
        applyModeRequest(request);
        return;
    }
    // Older requests are applied first: if a deck's enable is queued and its disable arrives now,
    // the disable still has the last word.
    if (m_modeGate.tryEnter()) {
        applyQueuedModeRequests();
        applyModeRequest(request);
        m_modeGate.leave();
    } else if (!m_modeRequests.push(request)) {
        m_droppedModeRequests.fetch_add(1, std::memory_order_relaxed);
        if (!tarvo::isRealtimeThread()) {
            qWarning() << "BaseSyncableListener: sync mode request queue full, request dropped";
        }
    }
    // The holder may have left between the failed tryEnter and the push, after its last look at
    // the queue.
    applyQueuedModeRequestsWhenFree();
}

void BaseSyncableListener::applyQueuedModeRequests() {
    ModeRequest request;
    while (m_modeRequests.take(&request)) {
        applyModeRequest(request);
    }
}

void BaseSyncableListener::applyQueuedModeRequestsWhenFree() {
    // Tested again after leave, since a request can be queued between the last take and the leave.
    // If tryEnter fails, the thread that holds the modes makes the same check once it has left.
    while (m_modeRequests.hasFilledFront() && m_modeGate.tryEnter()) {
        applyQueuedModeRequests();
        m_modeGate.leave();
    }
}

double BaseSyncableListener::masterBpm() const {
    const Syncable* pMaster = m_pMasterSyncable.load();
    return pMaster ? pMaster->getBpm() : m_pInternalClock->getBpm();
}

double BaseSyncableListener::masterBeatDistance() const {
    const Syncable* pMaster = m_pMasterSyncable.load();
    return pMaster ? pMaster->getBeatDistance() : m_pInternalClock->getBeatDistance();
}

double BaseSyncableListener::masterBaseBpm() const {
    const Syncable* pMaster = m_pMasterSyncable.load();
    return pMaster ? pMaster->getBaseBpm() : m_pInternalClock->getBaseBpm();
}

void BaseSyncableListener::setMasterBpm(Syncable* pSource, double bpm) {
    qCDebug(syncTempoLog) << "BaseSyncableListener::setMasterBpm" << pSource << bpm;
    // The source is left out because it already has the value. When the clock is the source, as
    // after a change of its bpm control, just the decks are told.
    if (pSource != internalClockSyncable()) {
        m_pInternalClock->setMasterBpm(bpm);
    }
    for (Syncable* pSyncable : qAsConst(m_syncables)) {
        if (pSyncable != pSource && pSyncable->getSyncMode() > SYNC_NONE) {
            pSyncable->setMasterBpm(bpm);
        }
    }
}

void BaseSyncableListener::setMasterInstantaneousBpm(Syncable* pSource, double bpm) {
    if (pSource != internalClockSyncable()) {
        m_pInternalClock->setInstantaneousBpm(bpm);
    }
    for (Syncable* pSyncable : qAsConst(m_syncables)) {
        if (pSyncable != pSource && pSyncable->getSyncMode() > SYNC_NONE) {
            pSyncable->setInstantaneousBpm(bpm);
        }
    }
}

void BaseSyncableListener::setMasterBeatDistance(Syncable* pSource, double beatDistance) {
    if (pSource != internalClockSyncable()) {
        m_pInternalClock->setMasterBeatDistance(beatDistance);
    }
    for (Syncable* pSyncable : qAsConst(m_syncables)) {
        if (pSyncable != pSource && pSyncable->getSyncMode() > SYNC_NONE) {
            pSyncable->setMasterBeatDistance(beatDistance);
        }
    }
}

void BaseSyncableListener::setMasterParams(
        Syncable* pSource, double beatDistance, double baseBpm, double bpm) {
    if (pSource != internalClockSyncable()) {
        m_pInternalClock->setMasterParams(beatDistance, baseBpm, bpm);
    }
    for (Syncable* pSyncable : qAsConst(m_syncables)) {
        if (pSyncable != pSource && pSyncable->getSyncMode() > SYNC_NONE) {
            pSyncable->setMasterParams(beatDistance, baseBpm, bpm);
        }
    }
}

bool BaseSyncableListener::syncDeckExists() const {
    for (const Syncable* pSyncable : qAsConst(m_syncables)) {
        // A deck without a base tempo does not count, and neither does the clock, which is not in
        // m_syncables.
        if (pSyncable->getSyncMode() > SYNC_NONE && pSyncable->getBaseBpm() > 0) {
            return true;
        }
    }
    return false;
}

int BaseSyncableListener::playingSyncDeckCount() const {
    int count = 0;
    for (const Syncable* pSyncable : qAsConst(m_syncables)) {
        if (pSyncable->getSyncMode() > SYNC_NONE && pSyncable->isPlaying()) {
            ++count;
        }
    }
    return count;
}

void BaseSyncableListener::checkUniquePlayingSyncable() {
    Syncable* pOnlyPlaying = nullptr;
    // A second playing deck ends the search without a call, so with two synced decks playing
    // nobody is notified.
    for (Syncable* pSyncable : qAsConst(m_syncables)) {
        if (pSyncable->getSyncMode() > SYNC_NONE && pSyncable->isPlaying()) {
            if (pOnlyPlaying) {
                return;
            }
            pOnlyPlaying = pSyncable;
        }
    }
    if (pOnlyPlaying) {
        pOnlyPlaying->notifyOnlyPlayingSyncable();
    }
}
