/*
 * Collects the effects of the backends into one sorted list and links the GUI side to the engine's
 * effects. A request goes through writeRequest() into a pipe and stays in m_activeRequests until
 * processEffectsResponses() reads its answer; only then is what the engine gave up deleted. An
 * enable of an input waits in m_heldRequests while a disable of the same chain and input is
 * unanswered. Racks, chains and channel registration are passed on to the chain manager. During
 * destruction nothing is sent any more, and requests are settled on the spot.
 */
#include "effects/effectsmanager.h"

#include <QCollator>
#include <QRegularExpression>
#include <algorithm>

#include "control/controlobject.h"
#include "effects/effect.h"
#include "effects/effectchainmanager.h"
#include "effects/effectchainslot.h"
#include "effects/effectrack.h"
#include "effects/effectsbackend.h"
#include "effects/effectslot.h"
#include "engine/effects/engineeffect.h"
#include "engine/effects/engineeffectchain.h"
#include "engine/effects/engineeffectrack.h"
#include "engine/effects/engineeffectsmanager.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("EffectsManager");

// Backend type first, then the shown names in the user's collation.
bool manifestLessThan(const EffectManifestPointer& pA, const EffectManifestPointer& pB) {
    // The kinds compare by their numeric enum value, so changing those values reorders the list
    // that the user steps through.
    if (pA->backendType() != pB->backendType()) {
        return static_cast<int>(pA->backendType()) < static_cast<int>(pB->backendType());
    }
    return QString::localeAwareCompare(pA->displayName(), pB->displayName()) < 0;
}

// The number formed by the last run of decimal digits; 0 without one.
int lastNumber(const QString& text) {
    // Static, so the pattern is compiled once. In "Effect12]" the group captures 12 and the rest
    // matches the bracket. A number too large for an int also gives 0, as toInt() fails on it.
    static const QRegularExpression kDigits(QStringLiteral("(\\d+)\\D*$"));
    const QRegularExpressionMatch match = kDigits.match(text);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// The requests whose success means that the engine has let go of an object, which collectGarbage()
// then deletes.
bool isRemoval(EffectsRequest::MessageType type) {
    return type == EffectsRequest::REMOVE_EFFECT_RACK ||
            type == EffectsRequest::REMOVE_CHAIN_FROM_RACK ||
            type == EffectsRequest::REMOVE_EFFECT_FROM_CHAIN;
}

} // namespace

EffectsManager::EffectsManager(QObject* pParent,
        UserSettingsPointer pConfig,
        ChannelHandleFactory* pChannelHandleFactory)
        : QObject(pParent),
          m_pChannelHandleFactory(pChannelHandleFactory),
          m_pEffectChainManager(new EffectChainManager(pConfig, this)),
          m_nextRequestId(0),
          m_underDestruction(false) {
    // Makes the type known by name, as queued connections and QVariant need.
    qRegisterMetaType<EffectChainMixMode>("EffectChainMixMode");
    // The first end stays here to write requests and read responses; the second goes to the
    // engine's manager.
    auto pipes = EffectsTwoWayPipe::makeTwoWayMessagePipe(
            kPipeCapacity, kPipeCapacity, false, false);
    m_pRequestPipe = pipes.first;
    m_pEngineEffectsManager = new EngineEffectsManager(pipes.second);
    m_pNumEffectsAvailable =
            new ControlObject(ConfigKey(QStringLiteral("[Master]"), "num_effectsavailable"));
    m_pNumEffectsAvailable->setReadOnly();
    if (m_pChannelHandleFactory) {
        m_masterHandle = m_pChannelHandleFactory->getOrCreateHandle(QStringLiteral("[Master]"));
    }
}

// The order matters: the flag is set first, so requests written during the teardown are settled at
// once; the chains are saved while their manager still exists; then what is left in the pipe and
// in both request lists is released.
EffectsManager::~EffectsManager() {
    m_underDestruction = true;
    m_pEffectChainManager->saveEffectChains();
    // Kept because deleteRequest() needs the output channels to delete effect states, also after
    // the chain manager is gone.
    m_outputsAtShutdown = m_pEffectChainManager->registeredOutputChannels();
    delete m_pEffectChainManager;
    m_pEffectChainManager = nullptr;
    // Answers that already arrived are handled in the normal way first, so the loop below meets
    // only requests without one.
    processEffectsResponses();
    while (!m_effectsBackends.isEmpty()) {
        delete m_effectsBackends.takeLast();
    }
    // The engine has stopped: a removal it never answered will not be
    // answered, and what it hands back belongs to nobody else.
    for (EffectsRequest* pRequest : qAsConst(m_activeRequests)) {
        if (isRemoval(pRequest->type)) {
            collectGarbage(pRequest, true);
        }
        // Passing false makes an unanswered enable delete the states it carries along with itself.
        deleteRequest(pRequest, false);
    }
    m_activeRequests.clear();
    // Held requests were never written to the pipe, so they still own their states.
    for (EffectsRequest* pRequest : qAsConst(m_heldRequests)) {
        deleteRequest(pRequest, false);
    }
    m_heldRequests.clear();
    delete m_pNumEffectsAvailable;
    delete m_pEngineEffectsManager;
    delete m_pRequestPipe;
}

// Takes ownership of the backend; null is ignored. Effects registered so far are read here, and
// the connections made afterwards report later ones, so no effect is added twice.
void EffectsManager::addEffectsBackend(EffectsBackend* pBackend) {
    if (!pBackend) {
        return;
    }
    m_effectsBackends.append(pBackend);
    for (const QString& effectId : pBackend->getEffectIds()) {
        m_availableEffectManifests.append(pBackend->getManifest(effectId));
    }
    m_pNumEffectsAvailable->setAndConfirm(m_availableEffectManifests.size());
    std::stable_sort(m_availableEffectManifests.begin(), m_availableEffectManifests.end(),
            manifestLessThan);
    updateVisibleEffects();
    // Connected before the forwarded signal below: Qt calls receivers in the order of connection,
    // so the list already holds the new effect when availableEffectsUpdated() goes out.
    connect(pBackend, &EffectsBackend::effectRegistered,
            this, &EffectsManager::slotBackendRegisteredEffect);
    connect(pBackend, &EffectsBackend::effectRegistered,
            this, &EffectsManager::availableEffectsUpdated);
}

// Inserts at the sorted position instead of sorting again. This relies on the list being in the
// order of manifestLessThan(), so any other code that adds to it must keep that order.
void EffectsManager::slotBackendRegisteredEffect(EffectManifestPointer pManifest) {
    auto it = std::lower_bound(m_availableEffectManifests.begin(),
            m_availableEffectManifests.end(), pManifest, manifestLessThan);
    m_availableEffectManifests.insert(it, pManifest);
    m_pNumEffectsAvailable->setAndConfirm(m_availableEffectManifests.size());
    updateVisibleEffects();
}

void EffectsManager::updateVisibleEffects() {
    // Every available effect can be chosen with next and previous.
    m_visibleEffectManifests = m_availableEffectManifests;
    emit visibleEffectsUpdated();
}

// An empty filter lets everything pass; the result keeps the sorted order.
QList<EffectManifestPointer> EffectsManager::getAvailableEffectManifestsFiltered(
        EffectManifestFilterFnc filter) const {
    if (!filter) {
        return m_availableEffectManifests;
    }
    QList<EffectManifestPointer> result;
    for (const EffectManifestPointer& pManifest : m_availableEffectManifests) {
        if (filter(pManifest)) {
            result.append(pManifest);
        }
    }
    return result;
}

// Steps forward through the visible list and wraps around: with 4 effects, index 3 leads to (3 +
// 1) % 4 = 0. An empty or unknown id starts at the first effect, and an empty list gives a null
// string.
QString EffectsManager::getNextEffectId(const QString& effectId) {
    if (m_visibleEffectManifests.isEmpty()) {
        return QString();
    }
    if (effectId.isNull() || effectId.isEmpty()) {
        return m_visibleEffectManifests.first()->id();
    }
    for (int i = 0; i < m_visibleEffectManifests.size(); ++i) {
        if (m_visibleEffectManifests.at(i)->id() == effectId) {
            return m_visibleEffectManifests.at((i + 1) % m_visibleEffectManifests.size())->id();
        }
    }
    return m_visibleEffectManifests.first()->id();
}

QString EffectsManager::getPrevEffectId(const QString& effectId) {
    if (m_visibleEffectManifests.isEmpty()) {
        return QString();
    }
    const int count = m_visibleEffectManifests.size();
    if (effectId.isNull() || effectId.isEmpty()) {
        return m_visibleEffectManifests.last()->id();
    }
    for (int i = 0; i < count; ++i) {
        if (m_visibleEffectManifests.at(i)->id() == effectId) {
            // Adding count before the modulo keeps the value from going negative: with 4 effects,
            // index 0 leads to (0 + 4 - 1) % 4 = 3.
            return m_visibleEffectManifests.at((i + count - 1) % count)->id();
        }
    }
    return m_visibleEffectManifests.last()->id();
}

EffectManifestPointer EffectsManager::getEffectManifest(const QString& effectId) const {
    EffectManifestPointer pManifest;
    for (EffectsBackend* pBackend : m_effectsBackends) {
        if (pBackend->canInstantiateEffect(effectId)) {
            pManifest = pBackend->getManifest(effectId);
        }
    }
    return pManifest;
}

bool EffectsManager::getManifestEqFlag(const QString& effectId) const {
    EffectManifestPointer pManifest = getEffectManifest(effectId);
    // An id that no backend knows has a null manifest and counts as not being an equalizer.
    return pManifest && pManifest->isMixingEQ();
}

// The first backend that knows the id makes the effect. Asking canInstantiateEffect() before
// avoids the warning a backend logs for an unknown id. An empty or unknown id gives null.
EffectPointer EffectsManager::instantiateEffect(const QString& effectId) {
    if (effectId.isEmpty()) {
        return EffectPointer();
    }
    for (EffectsBackend* pBackend : m_effectsBackends) {
        if (pBackend->canInstantiateEffect(effectId)) {
            return pBackend->instantiateEffect(this, effectId);
        }
    }
    return EffectPointer();
}

// The rack and channel calls from here on use the chain manager without a null check, so they must
// not be made once the destructor has deleted it.
StandardEffectRackPointer EffectsManager::addStandardEffectRack() {
    return m_pEffectChainManager->addStandardEffectRack();
}

EffectRackPointer EffectsManager::getEffectRack(const QString& group) {
    return m_pEffectChainManager->getEffectRack(group);
}

StandardEffectRackPointer EffectsManager::getStandardEffectRack(int i) {
    return m_pEffectChainManager->getStandardEffectRack(i);
}

EqualizerRackPointer EffectsManager::addEqualizerEffectRack() {
    return m_pEffectChainManager->addEqualizerEffectRack();
}

QuickEffectRackPointer EffectsManager::addQuickEffectRack() {
    return m_pEffectChainManager->addQuickEffectRack();
}

EqualizerRackPointer EffectsManager::getEqualizerEffectRack(int i) {
    return m_pEffectChainManager->getEqualizerEffectRack(i);
}

QuickEffectRackPointer EffectsManager::getQuickEffectRack(int i) {
    return m_pEffectChainManager->getQuickEffectRack(i);
}

void EffectsManager::registerInputChannel(const ChannelHandleAndGroup& handleGroup) {
    m_pEffectChainManager->registerInputChannel(handleGroup);
}

const QSet<ChannelHandleAndGroup>& EffectsManager::registeredInputChannels() const {
    return m_pEffectChainManager->registeredInputChannels();
}

void EffectsManager::registerOutputChannel(const ChannelHandleAndGroup& handleGroup) {
    m_pEffectChainManager->registerOutputChannel(handleGroup);
}

const QSet<ChannelHandleAndGroup>& EffectsManager::registeredOutputChannels() const {
    return m_pEffectChainManager->registeredOutputChannels();
}

// Finds a slot by its control group. "[EffectRack1_EffectUnit2_Effect3]" splits into
// "[EffectRack1", "EffectUnit2" and "Effect3]": the rack is "[EffectRack1]", the chain index 1 and
// the effect index 2. Fewer than three parts, or a rack, chain or effect that is not found, give
// null.
EffectSlotPointer EffectsManager::getEffectSlot(const QString& group) {
    const QStringList parts = group.split(QLatin1Char('_'), Qt::KeepEmptyParts);
    if (parts.size() < 3) {
        return EffectSlotPointer();
    }
    // The split cut the group before its closing bracket, so it is put back to form the rack's own
    // group name.
    EffectRackPointer pRack = getEffectRack(parts.at(0) + QLatin1Char(']'));
    if (!pRack) {
        return EffectSlotPointer();
    }
    EffectChainSlotPointer pChainSlot;
    if (parts.at(0) == QLatin1String("[EffectRack1")) {
        pChainSlot = pRack->getEffectChainSlot(lastNumber(parts.at(1)) - 1);
    } else {
        // In other racks the middle part is not taken as a number; the chain is found by comparing
        // its full group. A middle part "[Channel1]" gives a chain group that ends in
        // "_[Channel1]]".
        const QString chainGroup = parts.at(0) + QLatin1Char('_') + parts.at(1) + QLatin1Char(']');
        for (int i = 0; i < pRack->numEffectChainSlots(); ++i) {
            EffectChainSlotPointer pSlot = pRack->getEffectChainSlot(i);
            if (pSlot && pSlot->group() == chainGroup) {
                pChainSlot = pSlot;
                break;
            }
        }
    }
    if (!pChainSlot) {
        return EffectSlotPointer();
    }
    const int effectNumber = lastNumber(parts.at(2));
    // Names count from 1 and indexes from 0. Without this test, a name with no number would wrap
    // around to a huge unsigned index.
    if (effectNumber < 1) {
        return EffectSlotPointer();
    }
    return pChainSlot->getEffectSlot(static_cast<unsigned int>(effectNumber - 1));
}

// The group selects the slot and the last number in the item the parameter: an item "parameter3"
// leads to index 2. An item without a number gives null.
EffectParameterSlotPointer EffectsManager::getEffectParameterSlot(const ConfigKey& configKey) {
    EffectSlotPointer pSlot = getEffectSlot(configKey.group);
    const int number = lastNumber(configKey.item);
    if (!pSlot || number < 1) {
        return EffectParameterSlotPointer();
    }
    return pSlot->getEffectParameterSlot(static_cast<unsigned int>(number - 1));
}

EffectButtonParameterSlotPointer EffectsManager::getEffectButtonParameterSlot(
        const ConfigKey& configKey) {
    EffectSlotPointer pSlot = getEffectSlot(configKey.group);
    const int number = lastNumber(configKey.item);
    if (!pSlot || number < 1) {
        return EffectButtonParameterSlotPointer();
    }
    return pSlot->getEffectButtonParameterSlot(static_cast<unsigned int>(number - 1));
}

// Gives one lasting address for each channel handle, since requests carry a pointer to the handle
// and not a copy. The handle is allocated on its own, so its address stays the same when entries
// are added to the container.
const ChannelHandle* EffectsManager::stableChannelHandle(ChannelHandle handle) {
    std::unique_ptr<ChannelHandle>& pStable = m_stableHandles[handle.handle()];
    if (!pStable) {
        pStable = std::make_unique<ChannelHandle>(handle);
    }
    return pStable.get();
}

// Tells whether an enable must wait for an unanswered disable of the same chain and input. The
// answer to the disable makes collectGarbage() delete the effects' states for that input; an
// enable sent before that could lose the new states it brought.
bool EffectsManager::mustHold(const EffectsRequest* pRequest) const {
    if (pRequest->type != EffectsRequest::ENABLE_CHAIN_FOR_INPUT) {
        return false;
    }
    const ChannelHandle* pHandle = pRequest->EnableInputChannelForChain.pChannelHandle;
    for (const EffectsRequest* pActive : m_activeRequests) {
        if (pActive->type == EffectsRequest::DISABLE_CHAIN_FOR_INPUT &&
                pActive->pTargetChain == pRequest->pTargetChain &&
                *pActive->DisableInputChannelForChain.pChannelHandle == *pHandle) {
            return true;
        }
    }
    return false;
}

// Handles disable, enable, disable in quick succession: the first disable is unanswered, the
// enable is held, and the second disable removes that enable with its states. True tells the
// caller that its own request is not needed either.
bool EffectsManager::cancelsHeldRequest(const EffectsRequest* pRequest) {
    if (pRequest->type != EffectsRequest::DISABLE_CHAIN_FOR_INPUT) {
        return false;
    }
    const ChannelHandle handle = *pRequest->DisableInputChannelForChain.pChannelHandle;
    for (int i = 0; i < m_heldRequests.size(); ++i) {
        EffectsRequest* pHeld = m_heldRequests.at(i);
        // Reading the enable member is valid for every held request, because mustHold() lets only
        // enables into the list.
        if (pHeld->pTargetChain == pRequest->pTargetChain &&
                *pHeld->EnableInputChannelForChain.pChannelHandle == handle) {
            m_heldRequests.removeAt(i);
            deleteRequest(pHeld, false);
            return true;
        }
    }
    return false;
}

// Sends the enables that waited for this disable, whether or not the engine carried it out. The
// disable must already be out of m_activeRequests, or mustHold() would hold them again.
void EffectsManager::releaseHeldRequests(const EffectsRequest* pAnsweredDisable) {
    const ChannelHandle handle = *pAnsweredDisable->DisableInputChannelForChain.pChannelHandle;
    for (int i = 0; i < m_heldRequests.size();) {
        EffectsRequest* pHeld = m_heldRequests.at(i);
        if (pHeld->pTargetChain == pAnsweredDisable->pTargetChain &&
                *pHeld->EnableInputChannelForChain.pChannelHandle == handle) {
            m_heldRequests.removeAt(i);
            // writeRequest() reads responses itself and can change the held list meanwhile, so the
            // size and the entry are looked up again on each turn.
            writeRequest(pHeld);
        } else {
            ++i;
        }
    }
}

// Takes ownership of the request in every case, so a caller must not use the pointer afterwards.
// True means that it was sent, held, cancelled against a held one or settled during destruction;
// false means that it was dropped. A held request can still be dropped later, when it is finally
// written.
bool EffectsManager::writeRequest(EffectsRequest* pRequest) {
    if (m_underDestruction) {
        // The engine has stopped calling: what the request hands over goes
        // now, and nothing waits for an answer.
        collectGarbage(pRequest, true);
        deleteRequest(pRequest, false);
        return true;
    }
    if (!m_pRequestPipe) {
        deleteRequest(pRequest, false);
        return false;
    }
    // Reads the answers first, so that the two checks below do not go by a disable that is already
    // answered.
    processEffectsResponses();
    if (mustHold(pRequest)) {
        m_heldRequests.append(pRequest);
        return true;
    }
    if (cancelsHeldRequest(pRequest)) {
        // The input goes back to disabled, which the unanswered disable
        // before the held enable already brings about.
        deleteRequest(pRequest, false);
        return true;
    }
    // Given only at this point, so held requests get their number when they are really sent;
    // reading the responses above may have used up numbers too.
    pRequest->request_id = m_nextRequestId++;
    if (m_pRequestPipe->writeMessages(&pRequest, 1) == 1) {
        m_activeRequests.insert(pRequest->request_id, pRequest);
        return true;
    }
    // Nothing is retried. A dropped removal does not run collectGarbage(), so its object stays
    // alive and the caller learns of it from the false result.
    kLogger.warning() << debugString() << "effects request pipe full, dropping request of type"
                      << pRequest->type;
    deleteRequest(pRequest, false);
    return false;
}

// Reads answers until the pipe is empty and settles the request of each one. Sending a released
// enable calls this method again from inside the loop, which is why the response is a local
// variable and the iterator is not used after the erase.
void EffectsManager::processEffectsResponses() {
    if (!m_pRequestPipe) {
        return;
    }
    EffectsResponse response;
    while (m_pRequestPipe->readMessages(&response, 1) > 0) {
        auto it = m_activeRequests.find(response.request_id);
        if (it == m_activeRequests.end()) {
            kLogger.warning() << debugString()
                              << "WARNING: EffectsResponse with an inactive request_id:"
                              << response.request_id;
            continue;
        }
        EffectsRequest* pRequest = it.value();
        // The order of the next steps matters: the request leaves the active ones, the old states
        // are deleted, and only then may a waiting enable go out with new states for the same
        // input.
        m_activeRequests.erase(it);
        collectGarbage(pRequest, response.success);
        if (pRequest->type == EffectsRequest::DISABLE_CHAIN_FOR_INPUT) {
            releaseHeldRequests(pRequest);
        }
        // Only an enable that succeeded has passed its states to the engine; a refused one still
        // owns them, and they are deleted with it.
        deleteRequest(pRequest, pRequest->type == EffectsRequest::ENABLE_CHAIN_FOR_INPUT &&
                        response.success);
    }
}

// Deletes what the engine gave up by carrying out the request. The switch reads only the member
// that fits the type; types not listed hand nothing back.
void EffectsManager::collectGarbage(const EffectsRequest* pRequest, bool success) {
    // A refused removal leaves the object with the engine: it stays alive.
    switch (pRequest->type) {
    case EffectsRequest::REMOVE_EFFECT_RACK:
        if (success) {
            delete pRequest->RemoveEffectRack.pRack;
        }
        break;
    case EffectsRequest::REMOVE_CHAIN_FROM_RACK:
        if (success) {
            delete pRequest->RemoveChainFromRack.pChain;
        }
        break;
    case EffectsRequest::REMOVE_EFFECT_FROM_CHAIN:
        if (success) {
            delete pRequest->RemoveEffectFromChain.pEffect;
        }
        break;
    case EffectsRequest::DISABLE_CHAIN_FOR_INPUT:
        if (success) {
            // The states go once the disable is answered, when the engine no longer processes this
            // input for the chain. The list may contain null entries, which are skipped.
            for (EngineEffect* pEffect :
                    pRequest->DisableInputChannelForChain.pEffectsHoldingStates) {
                if (pEffect) {
                    pEffect->deleteStatesForInputChannel(
                            pRequest->DisableInputChannelForChain.pChannelHandle);
                }
            }
        }
        break;
    default:
        break;
    }
}

// Frees a request and, for an enable, the array it carries. statesHandedOver tells whether the
// engine has taken the states inside: the array itself is deleted either way, the states only if
// they were not taken.
void EffectsManager::deleteRequest(EffectsRequest* pRequest, bool statesHandedOver) {
    if (pRequest->type == EffectsRequest::ENABLE_CHAIN_FOR_INPUT) {
        EffectStatesArray* pStates = pRequest->EnableInputChannelForChain.pEffectStatesMapArray;
        if (pStates && !statesHandedOver) {
            // The output channels come from the chain manager while it exists, and from the copy
            // made in the destructor after that.
            deleteEffectStates(pStates, m_pEffectChainManager
                            ? m_pEffectChainManager->registeredOutputChannels()
                            : m_outputsAtShutdown);
        }
        delete pStates;
    }
    delete pRequest;
}
