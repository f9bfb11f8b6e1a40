/*
 * Holds the effect units of a rack and keeps an engine rack beside them, reached by requests
 * written through the effects manager. The base constructor announces the engine rack while the
 * slot list is still empty; subclasses then append chain slots, and a chain joins the engine under
 * the index of its slot. The step methods ask a manager for the neighbour of what is loaded, make
 * a new instance of it and put that into the unit. The standard rack builds its units in its
 * constructor, whereas the per-group racks get one for each deck through setupForGroup. Slots stay
 * in the list until destruction, so an index remains valid as a slot number.
 */
#include "effects/effectrack.h"

#include "control/controlobject.h"
#include "effects/effect.h"
#include "effects/effectchain.h"
#include "effects/effectchainmanager.h"
#include "effects/effectchainslot.h"
#include "effects/effectsmanager.h"
#include "effects/effectslot.h"
#include "engine/effects/engineeffectrack.h"
#include "engine/effects/engineeffectsmanager.h"
#include "util/logger.h"
#include "util/xmlparse.h"

namespace {

const tarvo::Logger kLogger("EffectRack");

// The stages are cast to int because the rack's constructor takes the stage as an int and hands it
// on in the add and remove requests.
constexpr int kPrefader = static_cast<int>(EngineEffectsManager::SignalProcessingStage::Prefader);
constexpr int kPostfader =
        static_cast<int>(EngineEffectsManager::SignalProcessingStage::Postfader);

} // namespace

EffectRack::EffectRack(EffectsManager* pEffectsManager,
        EffectChainManager* pChainManager,
        unsigned int iRackNumber,
        const QString& group,
        int signalProcessingStage)
        : m_pEffectsManager(pEffectsManager),
          m_pEffectChainManager(pChainManager),
          m_pEngineEffectRack(nullptr),
          m_signalProcessingStage(signalProcessingStage),
          m_iRackNumber(iRackNumber),
          m_group(group) {
    m_pControlNumEffectChainSlots = new ControlObject(ConfigKey(m_group, "num_effectunits"));
    m_pControlClearRack = new ControlObject(ConfigKey(m_group, "clear"));
    connect(m_pControlClearRack, &ControlObject::valueChanged, this, &EffectRack::slotClearRack);
    // Outside code may only read the count; the rack itself raises it through setAndConfirm in
    // addEffectChainSlotInternal.
    m_pControlNumEffectChainSlots->setReadOnly();
    addToEngine();
}

// The engine side goes first, because removeFromEngine still needs the slots to find their chains.
EffectRack::~EffectRack() {
    removeFromEngine();
    m_effectChainSlots.clear();
    delete m_pControlNumEffectChainSlots;
    delete m_pControlClearRack;
}

// Runs from the constructor, when no slots exist yet, so the loop over the chains finds nothing at
// that point. Chains loaded later are added to the engine rack by loadChain and
// PerGroupRack::setupForGroup.
void EffectRack::addToEngine() {
    m_pEngineEffectRack = new EngineEffectRack(static_cast<int>(m_iRackNumber));
    EffectsRequest* pRequest = new EffectsRequest();
    pRequest->type = EffectsRequest::ADD_EFFECT_RACK;
    pRequest->AddEffectRack.pRack = m_pEngineEffectRack;
    pRequest->AddEffectRack.signalProcessingStage = m_signalProcessingStage;
    m_pEffectsManager->writeRequest(pRequest);
    for (int i = 0; i < m_effectChainSlots.size(); ++i) {
        EffectChainPointer pChain = m_effectChainSlots.at(i)->getEffectChain();
        if (pChain) {
            pChain->addToEngine(m_pEngineEffectRack, i);
            pChain->updateEngineState();
        }
    }
}

// Mirrors addToEngine in reverse: the chains leave their positions while the engine rack pointer
// is still set, then the rack itself is removed with the stage it was added under.
void EffectRack::removeFromEngine() {
    for (int i = 0; i < m_effectChainSlots.size(); ++i) {
        EffectChainPointer pChain = m_effectChainSlots.at(i)->getEffectChain();
        if (pChain) {
            pChain->removeFromEngine(m_pEngineEffectRack, i);
        }
    }
    EffectsRequest* pRequest = new EffectsRequest();
    pRequest->type = EffectsRequest::REMOVE_EFFECT_RACK;
    pRequest->RemoveEffectRack.pRack = m_pEngineEffectRack;
    pRequest->RemoveEffectRack.signalProcessingStage = m_signalProcessingStage;
    m_pEffectsManager->writeRequest(pRequest);
    // Only forgotten, not deleted: the request just written still carries the pointer.
    m_pEngineEffectRack = nullptr;
}

EffectChainSlotPointer EffectRack::getEffectChainSlot(int i) {
    if (i < 0 || i >= m_effectChainSlots.size()) {
        kLogger.warning() << "WARNING: Invalid index for getEffectChainSlot";
        return EffectChainSlotPointer();
    }
    return m_effectChainSlots.at(i);
}

bool EffectRack::isAdoptMetaknobValueEnabled() const {
    return m_pEffectChainManager->isAdoptMetaknobValueEnabled();
}

// Hands the channel to every slot without comparing names, unlike PerGroupRack::setupForGroup,
// which picks the one channel of its deck. The loop runs over a copy of the list, which Qt shares
// until one side changes, so a change to the member meanwhile would not disturb it.
void EffectRack::registerInputChannel(const ChannelHandleAndGroup& handleGroup) {
    const QList<EffectChainSlotPointer> chainSlots = m_effectChainSlots;
    for (const EffectChainSlotPointer& pChainSlot : chainSlots) {
        pChainSlot->registerInputChannel(handleGroup);
    }
}

// The new slot's index is the list size before the append, so callers must work out the slot
// number before they call this.
void EffectRack::addEffectChainSlotInternal(EffectChainSlotPointer pChainSlot) {
    m_effectChainSlots.append(pChainSlot);
    m_pControlNumEffectChainSlots->setAndConfirm(m_pControlNumEffectChainSlots->get() + 1);
}

void EffectRack::slotClearRack(double v) {
    // Reacts to the press only: a change to 1 empties the units, the change back to 0 does
    // nothing. The slots themselves and the engine rack remain.
    if (v > 0) {
        for (const EffectChainSlotPointer& pChainSlot : qAsConst(m_effectChainSlots)) {
            pChainSlot->clear();
        }
    }
}

void EffectRack::loadNextChain(unsigned int iChainSlotNumber, EffectChainPointer pLoadedChain) {
    loadChain(iChainSlotNumber, pLoadedChain, true);
}

void EffectRack::loadPrevChain(unsigned int iChainSlotNumber, EffectChainPointer pLoadedChain) {
    loadChain(iChainSlotNumber, pLoadedChain, false);
}

// Shared by both directions. The chain slot number is checked first: with four units, 0 to 3 pass
// and 4 returns without any change.
void EffectRack::loadChain(
        unsigned int iChainSlotNumber, EffectChainPointer pLoadedChain, bool next) {
    if (iChainSlotNumber >= static_cast<unsigned int>(m_effectChainSlots.size())) {
        return;
    }
    // A unit holds a clone made further down, so the step starts from the chain it was cloned
    // from. For an empty unit null goes to the manager.
    if (pLoadedChain) {
        pLoadedChain = pLoadedChain->prototype();
    }
    EffectChainPointer pChain = next ? m_pEffectChainManager->getNextEffectChain(pLoadedChain)
                                     : m_pEffectChainManager->getPrevEffectChain(pLoadedChain);
    if (!pChain) {
        // Nothing to step to: the unit keeps what it holds.
        return;
    }
    // The unit gets a copy of its own, so the same chain can be loaded in two units, each with its
    // own engine position.
    pChain = EffectChain::clone(pChain);
    EffectChainSlotPointer pChainSlot = m_effectChainSlots.at(static_cast<int>(iChainSlotNumber));
    // Loading first takes the old chain out of the engine position, so
    // that the copy does not overwrite it there.
    pChainSlot->loadEffectChainToSlot(pChain);
    // This index must equal the slot's place in the list, because removeFromEngine later takes the
    // chain out by that place.
    pChain->addToEngine(m_pEngineEffectRack, static_cast<int>(iChainSlotNumber));
    pChain->updateEngineState();
    pChainSlot->updateRoutingSwitches();
}

void EffectRack::loadNextEffect(unsigned int iChainSlotNumber,
        unsigned int iEffectSlotNumber,
        EffectPointer pEffect) {
    loadEffect(iChainSlotNumber, iEffectSlotNumber, pEffect, true);
}

void EffectRack::loadPrevEffect(unsigned int iChainSlotNumber,
        unsigned int iEffectSlotNumber,
        EffectPointer pEffect) {
    loadEffect(iChainSlotNumber, iEffectSlotNumber, pEffect, false);
}

// Steps from the effect's id to its neighbour's. An empty slot sends an empty id, and the manager
// decides where that leads.
void EffectRack::loadEffect(unsigned int iChainSlotNumber,
        unsigned int iEffectSlotNumber,
        EffectPointer pEffect,
        bool next) {
    if (iChainSlotNumber >= static_cast<unsigned int>(m_effectChainSlots.size())) {
        return;
    }
    const QString effectId = pEffect ? pEffect->getManifest()->id() : QString();
    const QString newEffectId = next ? m_pEffectsManager->getNextEffectId(effectId)
                                     : m_pEffectsManager->getPrevEffectId(effectId);
    // The instance is made before the unit's chain is asked for, so a step that yields nothing
    // does not leave a newly created chain behind in an empty unit.
    EffectPointer pNextEffect = m_pEffectsManager->instantiateEffect(newEffectId);
    if (!pNextEffect) {
        // Nothing to step to: the slot keeps its effect.
        return;
    }
    EffectChainSlotPointer pChainSlot = m_effectChainSlots.at(static_cast<int>(iChainSlotNumber));
    EffectChainPointer pChain = pChainSlot->getOrCreateEffectChain(m_pEffectsManager);
    pChain->replaceEffect(iEffectSlotNumber, pNextEffect);
}

void EffectRack::loadEffectToSlot(unsigned int iChainNumber,
        unsigned int iEffectNumber,
        const QString& effectId) {
    if (iChainNumber >= static_cast<unsigned int>(m_effectChainSlots.size())) {
        return;
    }
    EffectChainSlotPointer pChainSlot = m_effectChainSlots.at(static_cast<int>(iChainNumber));
    if (!pChainSlot) {
        return;
    }
    if (iEffectNumber < pChainSlot->numSlots()) {
        EffectSlotPointer pSlot = pChainSlot->getEffectSlot(iEffectNumber);
        // Choosing the effect that is already loaded returns here, which keeps the running
        // instance and its settings instead of replacing it with a fresh one.
        if (pSlot && pSlot->getEffect() && pSlot->getEffect()->getManifest()->id() == effectId) {
            return;
        }
    }
    EffectChainPointer pChain = pChainSlot->getOrCreateEffectChain(m_pEffectsManager);
    pChain->replaceEffect(iEffectNumber, m_pEffectsManager->instantiateEffect(effectId));
}

// Writes the rack's group name, then the slots' elements in list order, so the order of the units
// is kept in the document.
QDomElement EffectRack::toXml(QDomDocument* pDoc) const {
    QDomElement rackElement = pDoc->createElement(EffectXml::kRack);
    XmlParse::addElement(*pDoc, rackElement, EffectXml::kRackGroup, m_group);
    QDomElement chainsElement = pDoc->createElement(EffectXml::kChainsRoot);
    for (const EffectChainSlotPointer& pChainSlot : m_effectChainSlots) {
        chainsElement.appendChild(pChainSlot->toXml(pDoc));
    }
    rackElement.appendChild(chainsElement);
    return rackElement;
}

// The group name comes from a static function because the base is built before this class's own
// members. The rack number is stored again here, as the base keeps its copy private, and it is set
// before the body calls addEffectChainSlot.
StandardEffectRack::StandardEffectRack(EffectsManager* pEffectsManager,
        EffectChainManager* pChainManager,
        unsigned int iRackNumber)
        : EffectRack(pEffectsManager, pChainManager, iRackNumber,
                  rackGroupName(static_cast<int>(iRackNumber)), kPostfader),
          m_iRackNumber(iRackNumber) {
    for (int i = 0; i < kNumEffectUnits; ++i) {
        addEffectChainSlot();
    }
}

// Builds one unit completely before it joins the list. On rack 0 the first call reads a count of 0
// and names the unit "[EffectRack1_EffectUnit1]", with effect slots ending in "_Effect1" to
// "_Effect4"; the next call reads 1 and names EffectUnit2.
EffectChainSlotPointer StandardEffectRack::addEffectChainSlot() {
    const int iChainSlotNumber = numEffectChainSlots();
    const int rackIndex = static_cast<int>(m_iRackNumber);
    EffectChainSlotPointer pChainSlot(new EffectChainSlot(this,
            effectUnitGroupName(rackIndex, iChainSlotNumber),
            static_cast<unsigned int>(iChainSlotNumber)));
    for (int i = 0; i < kNumEffectsPerUnit; ++i) {
        pChainSlot->addEffectSlot(effectSlotGroupName(rackIndex, iChainSlotNumber, i));
    }
    // The signals bring the unit's number along, which the load methods use as an index into the
    // slot list. setupForGroup makes no such connections for the per-group racks.
    connect(pChainSlot.data(), &EffectChainSlot::nextChain, this, &EffectRack::loadNextChain);
    connect(pChainSlot.data(), &EffectChainSlot::prevChain, this, &EffectRack::loadPrevChain);
    connect(pChainSlot.data(), &EffectChainSlot::nextEffect, this, &EffectRack::loadNextEffect);
    connect(pChainSlot.data(), &EffectChainSlot::prevEffect, this, &EffectRack::loadPrevEffect);
    // Catches up on channels registered before this unit existed; later ones come in through
    // registerInputChannel.
    for (const ChannelHandleAndGroup& handleGroup :
            m_pEffectChainManager->registeredInputChannels()) {
        pChainSlot->registerInputChannel(handleGroup);
    }
    addEffectChainSlotInternal(pChainSlot);
    return pChainSlot;
}

// Starts without slots. The names come from pure virtual functions of the subclass, which cannot
// be called while this constructor runs, so the slots have to wait for setupForGroup.
PerGroupRack::PerGroupRack(EffectsManager* pEffectsManager,
        EffectChainManager* pChainManager,
        unsigned int iRackNumber,
        const QString& group)
        : EffectRack(pEffectsManager, pChainManager, iRackNumber, group, kPrefader),
          m_iRackNumber(iRackNumber) {
}

void PerGroupRack::setupForGroup(const QString& groupName) {
    if (m_groupToChainSlot.contains(groupName)) {
        return;
    }
    // The map and the base's slot list grow together, one entry per deck, so the map's size is
    // also the next list index: 0 for the first deck, 1 for the second.
    const int iChainSlotNumber = m_groupToChainSlot.size();
    const QString chainSlotGroup = formatEffectChainSlotGroupForGroup(groupName);
    EffectChainSlotPointer pChainSlot(new EffectChainSlot(
            this, chainSlotGroup, static_cast<unsigned int>(iChainSlotNumber)));
    addEffectChainSlotInternal(pChainSlot);
    m_groupToChainSlot.insert(groupName, pChainSlot);

    // The unit gets a new chain of its own rather than one from the chain manager. It is put into
    // the slot first and then into the engine at the slot's index, the same order as in loadChain.
    EffectChainPointer pChain(new EffectChain(m_pEffectsManager, chainSlotGroup));
    pChainSlot->loadEffectChainToSlot(pChain);
    pChain->addToEngine(getEngineEffectRack(), iChainSlotNumber);
    // Set ahead of updateEngineState, so the state sent on already includes the mix.
    pChain->setMix(1.0);
    pChain->updateEngineState();

    for (const ChannelHandleAndGroup& handleGroup :
            m_pEffectChainManager->registeredInputChannels()) {
        // Only the channel that bears the deck's own name is registered, which keeps the unit to
        // that deck. If the manager does not know the channel yet, this loop registers nothing.
        if (handleGroup.name() == groupName) {
            pChainSlot->registerInputChannel(handleGroup);
            break;
        }
    }
    pChainSlot->updateRoutingSwitches();
    pChainSlot->addEffectSlot(formatEffectSlotGroupForGroup(0, groupName));
}

EqualizerRack::EqualizerRack(EffectsManager* pEffectsManager,
        EffectChainManager* pChainManager,
        unsigned int iRackNumber)
        : PerGroupRack(pEffectsManager, pChainManager, iRackNumber,
                  QStringLiteral("[EqualizerRack%1]").arg(iRackNumber + 1)) {
}

// The deck's group keeps its own brackets inside the name: rack 0 with "[Channel1]" gives
// "[EqualizerRack1_[Channel1]]".
QString EqualizerRack::formatEffectChainSlotGroupForGroup(const QString& groupName) const {
    return QStringLiteral("[EqualizerRack%1_%2]").arg(m_iRackNumber + 1).arg(groupName);
}

// Goes through the shared function in the header, so code without a rack at hand can build the
// identical name.
QString EqualizerRack::formatEffectSlotGroupForGroup(
        unsigned int iEffectSlotNumber, const QString& groupName) const {
    return equalizerEffectSlotGroupName(
            static_cast<int>(m_iRackNumber), static_cast<int>(iEffectSlotNumber), groupName);
}

QuickEffectRack::QuickEffectRack(EffectsManager* pEffectsManager,
        EffectChainManager* pChainManager,
        unsigned int iRackNumber)
        : PerGroupRack(pEffectsManager, pChainManager, iRackNumber,
                  QStringLiteral("[QuickEffectRack%1]").arg(iRackNumber + 1)) {
}

QString QuickEffectRack::formatEffectChainSlotGroupForGroup(const QString& groupName) const {
    return QStringLiteral("[QuickEffectRack%1_%2]").arg(m_iRackNumber + 1).arg(groupName);
}

// Both numbers count from 1 in the name: rack 0, effect 0 and "[Channel2]" give
// "[QuickEffectRack1_[Channel2]_Effect1]".
QString QuickEffectRack::formatEffectSlotGroupForGroup(
        unsigned int iEffectSlotNumber, const QString& groupName) const {
    return QStringLiteral("[QuickEffectRack%1_%2_Effect%3]")
            .arg(m_iRackNumber + 1)
            .arg(groupName)
            .arg(iEffectSlotNumber + 1);
}

// Has a fixed rack number of 0 and a group name without a number, and adds no chain slots.
OutputEffectRack::OutputEffectRack(
        EffectsManager* pEffectsManager, EffectChainManager* pChainManager)
        : EffectRack(pEffectsManager, pChainManager, 0, QStringLiteral("[OutputEffectRack]"),
                  kPostfader) {
}
