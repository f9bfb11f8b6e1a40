/*
 * Declares the unit that stands between a rack and a chain, and the signals by which it reports to
 * its surroundings. Effect slots are added first, since a chain is shown only in the slots present
 * when it is loaded or changes. Input channels can be registered with or without a chain, and
 * updateRoutingSwitches() passes their switches to the chain. Stepping to another chain is only
 * requested, through nextChain and prevChain, and the answer comes back as a call to
 * loadEffectChainToSlot().
 */
#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include "effects/defs.h"
#include "engine/channelhandle.h"
#include "engine/effects/effectsdefs.h"

class ControlEncoder;
class ControlObject;
class ControlPotmeter;
class ControlPushButton;
class EffectsManager;

// One effect unit of a rack: a fixed place with its own controls into
// which a chain is loaded. Mix, enable and the per-input switches belong to
// the place and are given to every chain loaded here. GUI thread.
class EffectChainSlot : public QObject {
    Q_OBJECT
  public:
    EffectChainSlot(EffectRack* pRack, const QString& group, unsigned int iChainNumber);
    ~EffectChainSlot() override;

    EffectSlotPointer addEffectSlot(const QString& group);
    EffectSlotPointer getEffectSlot(unsigned int slotNumber);
    unsigned int numSlots() const { return m_slots.size(); }

    // Null when empty.
    EffectChainPointer getEffectChain() const { return m_pEffectChain; }
    EffectChainPointer getOrCreateEffectChain(EffectsManager* pEffectsManager);
    void loadEffectChainToSlot(EffectChainPointer pEffectChain);
    // Emits updated() but not effectChainLoaded().
    void clear();

    void registerInputChannel(const ChannelHandleAndGroup& handleGroup);
    // Does nothing without a chain. Call it after a chain has been added to the engine, as
    // getOrCreateEffectChain() does.
    void updateRoutingSwitches();

    // With force the effect slots are told to take the value at once; see
    // EffectParameterSlot::onEffectMetaParameterChanged() for how a forced value is handled at the
    // knobs.
    void setSuperParameter(double value, bool force = false);

    const QString& group() const { return m_group; }
    unsigned int getChainSlotNumber() const { return m_iChainSlotNumber; }

    QDomElement toXml(QDomDocument* pDoc) const;

    QString debugString() const {
        return QStringLiteral("EffectChainSlot(%1)").arg(m_group);
    }

  signals:
    void effectLoaded(EffectPointer pEffect, unsigned int chainNumber, unsigned int slotNumber);
    void effectChainLoaded(EffectChainPointer pEffectChain);
    // The chain is the one to step from and is null when the unit is empty.
    void nextChain(unsigned int iChainSlotNumber, EffectChainPointer pEffectChain);
    void prevChain(unsigned int iChainSlotNumber, EffectChainPointer pEffectChain);
    void clearChain(unsigned int iChainNumber, EffectChainPointer pEffectChain);
    void nextEffect(unsigned int iChainSlotNumber, unsigned int iEffectSlotNumber,
            EffectPointer pEffect);
    void prevEffect(unsigned int iChainSlotNumber, unsigned int iEffectSlotNumber,
            EffectPointer pEffect);
    void updated();

  public slots:
    // With shouldEmit false the caller must emit updated() itself once it is done.
    void slotChainEffectChanged(unsigned int effectSlotNumber, bool shouldEmit = true);
    void slotChainNameChanged(const QString& name);
    void slotChainEnabledChanged(bool enabled);
    void slotChainMixChanged(double mix);
    void slotChainMixModeChanged(EffectChainMixMode mixMode);
    void slotChainChannelStatusChanged(const QString& group, bool enabled);
    void slotEffectLoaded(EffectPointer pEffect, unsigned int slotNumber);
    void slotClearEffect(unsigned int iEffectSlotNumber);
    void slotControlClear(double v);
    void slotControlChainEnabled(double v);
    void slotControlChainMix(double v);
    void slotControlChainSuperParameter(double v, bool force = false);
    void slotControlChainMixMode(double v);
    void slotControlChainSelector(double v);
    void slotControlChainNextPreset(double v);
    void slotControlChainPrevPreset(double v);
    void slotChannelStatusChanged(const QString& group);

  private:
    // Made by registerInputChannel() and owned by m_channelInfoByName; the destructor deletes the
    // control and then the entry.
    struct ChannelInfo {
        ChannelHandleAndGroup handleGroup;
        ControlPushButton* pEnabled;
    };

    // Counts from 0 and is also the chain's index in the engine rack.
    const unsigned int m_iChainSlotNumber;
    const QString m_group;
    // Not owned. It is used whenever a chain is taken out of the engine, so it must outlive this
    // object.
    EffectRack* m_pEffectRack;
    EffectChainPointer m_pEffectChain;

    // The controls are created in the constructor and deleted in the destructor, so they are never
    // null in between.
    ControlPushButton* m_pControlClear;
    ControlObject* m_pControlNumEffects;
    ControlObject* m_pControlNumEffectSlots;
    ControlObject* m_pControlChainLoaded;
    ControlPushButton* m_pControlChainEnabled;
    ControlPotmeter* m_pControlChainMix;
    ControlPotmeter* m_pControlChainSuperParameter;
    ControlPushButton* m_pControlChainMixMode;
    ControlPushButton* m_pControlChainNextPreset;
    ControlPushButton* m_pControlChainPrevPreset;
    ControlEncoder* m_pControlChainSelector;
    ControlPushButton* m_pControlChainShowFocus;
    ControlPushButton* m_pControlChainShowParameters;
    ControlPushButton* m_pControlChainFocusedEffect;

    QMap<QString, ChannelInfo*> m_channelInfoByName;
    // A slot's index here is its slot number and also the index of its effect in the chain.
    QList<EffectSlotPointer> m_slots;
};
