/*
 * Joins the controls of one effect unit to whichever chain is loaded in it, in both directions.
 * For mix, enable and mix mode, a control change is handed to the chain by a slotControl method,
 * and a change in the chain is written back to the control by a slotChain method, which then emits
 * updated(). With no chain loaded the controls still move and keep their values, and
 * loadEffectChainToSlot() gives mix and enable to the next chain. Loading does not put a chain in
 * the engine: getOrCreateEffectChain() does that as a separate step, and clear() takes the chain
 * out again.
 */
#include "effects/effectchainslot.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include "control/controlencoder.h"
#include "control/controlobject.h"
#include "control/controlpotmeter.h"
#include "control/controlpushbutton.h"
#include "effects/effect.h"
#include "effects/effectchain.h"
#include "effects/effectrack.h"
#include "effects/effectslot.h"
#include "util/logger.h"
#include "util/xmlparse.h"

namespace {

const tarvo::Logger kLogger("EffectChainSlot");

// The deck number of "[ChannelN]", or 0 for any other group.
int deckNumber(const QString& group) {
    // The first digit must be 1 to 9, so "[Channel12]" gives 12 while "[Channel0]" and
    // "[Channel01]" give 0. The expression is static so that it is built once and not for each
    // registration.
    static const QRegularExpression kDeckGroup(QStringLiteral("^\\[Channel([1-9]\\d*)\\]$"));
    const QRegularExpressionMatch match = kDeckGroup.match(group);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

QString mixModeText(double value) {
    // Control values are doubles, so the value is cut to a whole number before it is compared with
    // the modes.
    switch (static_cast<int>(value)) {
    case static_cast<int>(EffectChainMixMode::DrySlashWet):
        return QStringLiteral("DRY/WET");
    case static_cast<int>(EffectChainMixMode::DryPlusWet):
        return QStringLiteral("DRY+WET");
    default:
        return QStringLiteral("UNKNOWN");
    }
}

} // namespace

EffectChainSlot::EffectChainSlot(EffectRack* pRack, const QString& group, unsigned int iChainNumber)
        : m_iChainSlotNumber(iChainNumber),
          m_group(group),
          m_pEffectRack(pRack) {
    m_pControlClear = new ControlPushButton(ConfigKey(m_group, "clear"));
    connect(m_pControlClear, &ControlObject::valueChanged, this, &EffectChainSlot::slotControlClear);

    m_pControlNumEffects = new ControlObject(ConfigKey(m_group, "num_effects"));
    // Read-only controls are written by this class with setAndConfirm(), not with set().
    m_pControlNumEffects->setReadOnly();
    m_pControlNumEffectSlots = new ControlObject(ConfigKey(m_group, "num_effectslots"));
    m_pControlNumEffectSlots->setReadOnly();
    m_pControlChainLoaded = new ControlObject(ConfigKey(m_group, "loaded"));
    m_pControlChainLoaded->setReadOnly();

    m_pControlChainEnabled = new ControlPushButton(ConfigKey(m_group, "enabled"));
    m_pControlChainEnabled->setButtonMode(ControlPushButton::POWERWINDOW);
    m_pControlChainEnabled->setDefaultValue(1.0);
    // Set before the connection below is made, so this first value does not call
    // slotControlChainEnabled().
    m_pControlChainEnabled->set(1.0);
    connect(m_pControlChainEnabled, &ControlObject::valueChanged,
            this, &EffectChainSlot::slotControlChainEnabled);

    m_pControlChainMix = new ControlPotmeter(
            ConfigKey(m_group, "mix"), 0.0, 1.0, false, true, false, true, 1.0);
    connect(m_pControlChainMix, &ControlObject::valueChanged,
            this, &EffectChainSlot::slotControlChainMix);

    m_pControlChainSuperParameter = new ControlPotmeter(ConfigKey(m_group, "super1"), 0.0, 1.0);
    // The slot has a second argument with a default, which a Qt connection by member pointer
    // cannot fill in, so the lambda makes the call with force left at false. The set(0.0) below
    // finds no effect slots yet and so moves no meta knob.
    connect(m_pControlChainSuperParameter, &ControlObject::valueChanged,
            this, [this](double v) { slotControlChainSuperParameter(v); });
    m_pControlChainSuperParameter->set(0.0);
    m_pControlChainSuperParameter->setDefaultValue(0.0);

    m_pControlChainMixMode = new ControlPushButton(ConfigKey(m_group, "mix_mode"));
    m_pControlChainMixMode->setButtonMode(ControlPushButton::TOGGLE);
    // The two states match the modes 0 and 1 that slotControlChainMixMode() lets through.
    m_pControlChainMixMode->setStates(2);
    connect(m_pControlChainMixMode, &ControlObject::valueChanged,
            this, &EffectChainSlot::slotControlChainMixMode);

    m_pControlChainNextPreset = new ControlPushButton(ConfigKey(m_group, "next_chain"));
    connect(m_pControlChainNextPreset, &ControlObject::valueChanged,
            this, &EffectChainSlot::slotControlChainNextPreset);
    m_pControlChainPrevPreset = new ControlPushButton(ConfigKey(m_group, "prev_chain"));
    connect(m_pControlChainPrevPreset, &ControlObject::valueChanged,
            this, &EffectChainSlot::slotControlChainPrevPreset);
    m_pControlChainSelector = new ControlEncoder(ConfigKey(m_group, "chain_selector"), false);
    connect(m_pControlChainSelector, &ControlObject::valueChanged,
            this, &EffectChainSlot::slotControlChainSelector);

    m_pControlChainShowFocus = new ControlPushButton(ConfigKey(m_group, "show_focus"));
    m_pControlChainShowFocus->setButtonMode(ControlPushButton::TOGGLE);
    m_pControlChainShowParameters =
            new ControlPushButton(ConfigKey(m_group, "show_parameters"), true, 0.0);
    m_pControlChainShowParameters->setButtonMode(ControlPushButton::TOGGLE);
    m_pControlChainFocusedEffect =
            new ControlPushButton(ConfigKey(m_group, "focused_effect"), true, 0.0);
    m_pControlChainFocusedEffect->setButtonMode(ControlPushButton::TOGGLE);
}

EffectChainSlot::~EffectChainSlot() {
    // Must come first: clear() still writes to the controls deleted below, and with a chain loaded
    // it also uses the rack, which therefore has to be alive here.
    clear();
    delete m_pControlClear;
    delete m_pControlNumEffects;
    delete m_pControlNumEffectSlots;
    delete m_pControlChainLoaded;
    delete m_pControlChainEnabled;
    delete m_pControlChainMix;
    delete m_pControlChainSuperParameter;
    delete m_pControlChainMixMode;
    delete m_pControlChainNextPreset;
    delete m_pControlChainPrevPreset;
    delete m_pControlChainSelector;
    delete m_pControlChainShowFocus;
    delete m_pControlChainShowParameters;
    delete m_pControlChainFocusedEffect;
    for (ChannelInfo* pInfo : qAsConst(m_channelInfoByName)) {
        delete pInfo->pEnabled;
        delete pInfo;
    }
    m_channelInfoByName.clear();
    m_slots.clear();
}

EffectSlotPointer EffectChainSlot::addEffectSlot(const QString& group) {
    // The size before the append becomes the new slot's number, so slots count from 0 and the
    // number equals the index in m_slots. The third slot gets number 2 and raises num_effectslots
    // to 3. A chain that is already loaded is not shown in the new slot until the chain is loaded
    // again or reports a change for that number.
    EffectSlotPointer pSlot(new EffectSlot(
            group, m_iChainSlotNumber, static_cast<unsigned int>(m_slots.size())));
    connect(pSlot.data(), &EffectSlot::effectLoaded, this, &EffectChainSlot::slotEffectLoaded);
    connect(pSlot.data(), &EffectSlot::clearEffect, this, &EffectChainSlot::slotClearEffect);
    connect(pSlot.data(), &EffectSlot::nextEffect, this, &EffectChainSlot::nextEffect);
    connect(pSlot.data(), &EffectSlot::prevEffect, this, &EffectChainSlot::prevEffect);
    m_slots.append(pSlot);
    const int count = static_cast<int>(m_pControlNumEffectSlots->get()) + 1;
    m_pControlNumEffectSlots->setAndConfirm(count);
    // The focus button needs as many states as there are slots, so it grows with each slot added.
    m_pControlChainFocusedEffect->setStates(count);
    return pSlot;
}

EffectSlotPointer EffectChainSlot::getEffectSlot(unsigned int slotNumber) {
    // A number past the end gives a null pointer and a warning, so callers have to check the
    // result.
    if (slotNumber >= static_cast<unsigned int>(m_slots.size())) {
        kLogger.warning() << debugString() << "WARNING: slotNumber out of range";
        return EffectSlotPointer();
    }
    return m_slots.at(static_cast<int>(slotNumber));
}

void EffectChainSlot::loadEffectChainToSlot(EffectChainPointer pEffectChain) {
    // Unloads the previous chain first, so its signals no longer reach this unit. The pointer is
    // taken by value, which keeps the chain alive even when the caller passes the one that clear()
    // is about to release.
    clear();
    if (pEffectChain) {
        m_pEffectChain = pEffectChain;
        EffectChain* pChain = pEffectChain.data();
        connect(pChain, &EffectChain::effectChanged,
                this, [this](unsigned int n) { slotChainEffectChanged(n); });
        connect(pChain, &EffectChain::nameChanged, this, &EffectChainSlot::slotChainNameChanged);
        connect(pChain, &EffectChain::enabledChanged,
                this, &EffectChainSlot::slotChainEnabledChanged);
        connect(pChain, &EffectChain::mixChanged, this, &EffectChainSlot::slotChainMixChanged);
        connect(pChain, &EffectChain::mixModeChanged,
                this, &EffectChainSlot::slotChainMixModeChanged);
        connect(pChain, &EffectChain::channelStatusChanged,
                this, &EffectChainSlot::slotChainChannelStatusChanged);
        m_pControlChainLoaded->setAndConfirm(1.0);
        // The mix mode belongs to the chain and is copied to the control, while mix and enable go
        // the other way, from the unit to the chain. Swapping a direction would let a new chain
        // change the unit's mix, or the unit overwrite the chain's mode.
        m_pControlChainMixMode->set(static_cast<double>(pEffectChain->mixMode()));
        pEffectChain->setMix(m_pControlChainMix->get());
        pEffectChain->setEnabled(m_pControlChainEnabled->get() > 0.0);
        for (int i = 0; i < m_slots.size(); ++i) {
            // Emitting is turned off here so that filling the slots does not send one updated()
            // per slot; a single one follows at the end.
            slotChainEffectChanged(static_cast<unsigned int>(i), false);
        }
    }
    // Also emitted with a null pointer, which tells listeners that the unit was emptied by a load.
    emit effectChainLoaded(pEffectChain);
    emit updated();
}

void EffectChainSlot::clear() {
    // With no chain loaded this part is skipped and just the controls are reset, so clearing an
    // empty unit is allowed.
    if (m_pEffectChain) {
        // The rack and index must be the ones given to addToEngine(), and the call needs the
        // chain, so it comes before the pointer is released.
        m_pEffectChain->removeFromEngine(
                m_pEffectRack->getEngineEffectRack(), static_cast<int>(m_iChainSlotNumber));
        for (const EffectSlotPointer& pSlot : qAsConst(m_slots)) {
            pSlot->clear();
        }
        disconnect(m_pEffectChain.data(), nullptr, this, nullptr);
        m_pEffectChain.clear();
    }
    m_pControlNumEffects->setAndConfirm(0.0);
    m_pControlChainLoaded->setAndConfirm(0.0);
    // Reset after the chain pointer is gone: slotControlChainMixMode() then finds no chain, and
    // the old chain keeps its own mode. Mix, enable, super1 and the input switches are left alone
    // because they belong to the unit.
    m_pControlChainMixMode->set(static_cast<double>(EffectChainMixMode::DrySlashWet));
    emit updated();
}

EffectChainPointer EffectChainSlot::getOrCreateEffectChain(EffectsManager* pEffectsManager) {
    // A loaded chain is returned as it is, and the manager is used just for a new one. The new
    // chain is named before it is connected, so the name raises no extra updated(). It gets the
    // unit's mix and enable through the load, and is added to the engine before its state and
    // input switches are sent.
    if (!m_pEffectChain) {
        EffectChainPointer pChain(new EffectChain(pEffectsManager, QString()));
        pChain->setName(QCoreApplication::translate("EffectChainSlot", "Empty Chain"));
        loadEffectChainToSlot(pChain);
        pChain->addToEngine(
                m_pEffectRack->getEngineEffectRack(), static_cast<int>(m_iChainSlotNumber));
        pChain->updateEngineState();
        updateRoutingSwitches();
    }
    return m_pEffectChain;
}

void EffectChainSlot::slotChainEffectChanged(unsigned int effectSlotNumber, bool shouldEmit) {
    if (!m_pEffectChain) {
        return;
    }
    const QList<EffectPointer>& effects = m_pEffectChain->effects();
    if (effects.size() > m_slots.size()) {
        kLogger.warning() << debugString() << "has too few slots for effect";
    }
    const int n = static_cast<int>(effectSlotNumber);
    if (n < m_slots.size()) {
        EffectSlotPointer pSlot = m_slots.at(n);
        // A number beyond the chain's list loads a null effect, which empties the slot. With two
        // effects and three slots, slot 2 gets null and num_effects becomes 2; with five effects
        // and three slots, the last two are not shown and num_effects is 3.
        EffectPointer pEffect = n < effects.size() ? effects.at(n) : EffectPointer();
        pSlot->loadEffect(pEffect, m_pEffectRack->isAdoptMetaknobValueEnabled());
    }
    m_pControlNumEffects->setAndConfirm(qMin(effects.size(), m_slots.size()));
    if (shouldEmit) {
        emit updated();
    }
}

void EffectChainSlot::slotChainNameChanged(const QString&) {
    emit updated();
}

void EffectChainSlot::slotChainEnabledChanged(bool enabled) {
    m_pControlChainEnabled->set(enabled ? 1.0 : 0.0);
    emit updated();
}

void EffectChainSlot::slotChainMixChanged(double mix) {
    m_pControlChainMix->set(mix);
    emit updated();
}

void EffectChainSlot::slotChainMixModeChanged(EffectChainMixMode mixMode) {
    m_pControlChainMixMode->set(static_cast<double>(mixMode));
    emit updated();
}

void EffectChainSlot::slotChainChannelStatusChanged(const QString& group, bool enabled) {
    // A group that was not registered with this unit is ignored, without an updated().
    ChannelInfo* pInfo = m_channelInfoByName.value(group, nullptr);
    if (pInfo && pInfo->pEnabled) {
        pInfo->pEnabled->set(enabled ? 1.0 : 0.0);
        emit updated();
    }
}

void EffectChainSlot::slotEffectLoaded(EffectPointer pEffect, unsigned int slotNumber) {
    // The effect slot's signal carries just its own number, so the unit's number is added for
    // listeners that watch several units.
    emit effectLoaded(pEffect, m_iChainSlotNumber, slotNumber);
}

void EffectChainSlot::slotClearEffect(unsigned int iEffectSlotNumber) {
    // Acts on the chain's list of effects and not on the slot that sent the signal.
    if (m_pEffectChain) {
        m_pEffectChain->removeEffect(iEffectSlotNumber);
    }
}

void EffectChainSlot::slotControlClear(double v) {
    // A button reports its release as 0, so the chain is cleared on the press alone.
    if (v > 0) {
        clear();
    }
}

void EffectChainSlot::slotControlChainEnabled(double v) {
    // Without a chain the value just stays in the control, from where the next load reads it.
    if (m_pEffectChain) {
        m_pEffectChain->setEnabled(v > 0);
    }
}

void EffectChainSlot::slotControlChainMix(double v) {
    if (v < 0.0 || v > 1.0) {
        kLogger.warning() << debugString() << "value out of limits";
        // The control is corrected along with the value, so both sides agree: 1.3 becomes 1.0 in
        // the control and in the chain.
        v = qBound(0.0, v, 1.0);
        m_pControlChainMix->set(v);
    }
    if (m_pEffectChain) {
        m_pEffectChain->setMix(v);
    }
}

void EffectChainSlot::slotControlChainSuperParameter(double v, bool force) {
    if (v < 0.0 || v > 1.0) {
        kLogger.warning() << debugString() << "value out of limits";
        v = qBound(0.0, v, 1.0);
        m_pControlChainSuperParameter->set(v);
    }
    // The super knob drives the meta knob of each effect slot directly; the chain itself is not
    // told.
    for (const EffectSlotPointer& pSlot : qAsConst(m_slots)) {
        pSlot->setMetaParameter(v, force);
    }
}

void EffectChainSlot::setSuperParameter(double value, bool force) {
    m_pControlChainSuperParameter->set(value);
    // The control's own notification reaches the slot with force at false, so the slot is called
    // again here to pass the caller's force on. This also applies the value when the control
    // already held it.
    slotControlChainSuperParameter(value, force);
}

void EffectChainSlot::slotControlChainMixMode(double v) {
    // Only the two mix modes reach the chain.
    const int mode = static_cast<int>(v);
    if (m_pEffectChain && mode >= 0 && mode < 2) {
        m_pEffectChain->setMixMode(static_cast<EffectChainMixMode>(mode));
    }
}

void EffectChainSlot::slotControlChainSelector(double v) {
    // Just the sign counts: a turn of 3 emits one nextChain. No chain is loaded here; the receiver
    // picks it from the current one, which may be null.
    if (v > 0) {
        emit nextChain(m_iChainSlotNumber, m_pEffectChain);
    } else if (v < 0) {
        emit prevChain(m_iChainSlotNumber, m_pEffectChain);
    }
}

void EffectChainSlot::slotControlChainNextPreset(double v) {
    if (v > 0) {
        slotControlChainSelector(1);
    }
}

void EffectChainSlot::slotControlChainPrevPreset(double v) {
    if (v > 0) {
        slotControlChainSelector(-1);
    }
}

void EffectChainSlot::slotChannelStatusChanged(const QString& group) {
    if (!m_pEffectChain) {
        return;
    }
    ChannelInfo* pInfo = m_channelInfoByName.value(group, nullptr);
    if (!pInfo || !pInfo->pEnabled) {
        return;
    }
    if (pInfo->pEnabled->toBool()) {
        m_pEffectChain->enableForInputChannel(pInfo->handleGroup);
    } else {
        m_pEffectChain->disableForInputChannel(pInfo->handleGroup);
    }
}

void EffectChainSlot::registerInputChannel(const ChannelHandleAndGroup& handleGroup) {
    const QString& group = handleGroup.name();
    // A second registration of a group keeps the first control and its value. Without this check a
    // second control would be made for the same key, and the replaced entry would never be
    // deleted.
    if (m_channelInfoByName.contains(group)) {
        return;
    }
    const int deck = deckNumber(group);
    // Each unit starts switched on for the deck with its own number. Unit numbers count from 0 and
    // decks from 1, so unit 0 starts on for "[Channel1]" and off for "[Channel2]". Groups that are
    // not decks give 0 and start off.
    const double initialValue =
            (deck > 0 && static_cast<unsigned int>(deck) == m_iChainSlotNumber + 1) ? 1.0 : 0.0;
    ControlPushButton* pEnableControl = new ControlPushButton(
            ConfigKey(m_group, QStringLiteral("group_%1_enable").arg(group)), true, initialValue);
    pEnableControl->setButtonMode(ControlPushButton::POWERWINDOW);
    m_channelInfoByName.insert(group, new ChannelInfo{handleGroup, pEnableControl});
    // The group is captured by copy because the reference belongs to the caller's argument. The
    // starting value is not sent to a loaded chain here; updateRoutingSwitches() does that.
    connect(pEnableControl, &ControlObject::valueChanged,
            this, [this, group](double) { slotChannelStatusChanged(group); });
}

void EffectChainSlot::updateRoutingSwitches() {
    if (!m_pEffectChain) {
        return;
    }
    // Sends each switch, also those that are off, so that the chain's inputs match the unit
    // whatever they were before.
    for (const ChannelInfo* pInfo : qAsConst(m_channelInfoByName)) {
        if (pInfo->pEnabled->toBool()) {
            m_pEffectChain->enableForInputChannel(pInfo->handleGroup);
        } else {
            m_pEffectChain->disableForInputChannel(pInfo->handleGroup);
        }
    }
}

QDomElement EffectChainSlot::toXml(QDomDocument* pDoc) const {
    QDomElement chainElement = pDoc->createElement(EffectXml::kChain);
    // An empty unit still gives a chain element, with nothing in it, so it keeps its place among
    // its neighbours.
    if (!m_pEffectChain) {
        return chainElement;
    }
    XmlParse::addElement(*pDoc, chainElement, EffectXml::kChainId, m_pEffectChain->id());
    XmlParse::addElement(*pDoc, chainElement, EffectXml::kChainName, m_pEffectChain->name());
    XmlParse::addElement(*pDoc, chainElement, EffectXml::kChainDescription,
            m_pEffectChain->description());
    XmlParse::addElement(*pDoc, chainElement, EffectXml::kChainMixMode,
            mixModeText(m_pControlChainMixMode->get()));
    XmlParse::addElement(*pDoc, chainElement, EffectXml::kChainSuperParameter,
            QString::number(m_pControlChainSuperParameter->get(), 'g', 6));
    QDomElement effectsElement = pDoc->createElement(EffectXml::kEffectsRoot);
    for (const EffectSlotPointer& pSlot : m_slots) {
        if (pSlot->getEffect()) {
            effectsElement.appendChild(pSlot->toXml(pDoc));
        } else {
            // An empty slot writes an empty element to hold its position. With effects in slots 0
            // and 2, three elements are written and the third still stands for slot 2.
            effectsElement.appendChild(pDoc->createElement(EffectXml::kEffect));
        }
    }
    chainElement.appendChild(effectsElement);
    return chainElement;
}
