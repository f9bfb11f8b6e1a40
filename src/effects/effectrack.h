#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include "effects/defs.h"
#include "engine/channelhandle.h"

class ControlObject;
class EffectChainManager;
class EffectsManager;
class EngineEffectRack;

// A named group of chain slots (effect units) with one engine rack as its
// mirror; in the engine from the end of construction to destruction. GUI
// thread.
class EffectRack : public QObject {
    Q_OBJECT
  public:
    EffectRack(EffectsManager* pEffectsManager,
            EffectChainManager* pChainManager,
            unsigned int iRackNumber,
            const QString& group,
            int signalProcessingStage);
    ~EffectRack() override;

    const QString& getGroup() const { return m_group; }
    int numEffectChainSlots() const { return m_effectChainSlots.size(); }
    // Null with a warning outside 0 to numEffectChainSlots() - 1.
    EffectChainSlotPointer getEffectChainSlot(int i);
    EngineEffectRack* getEngineEffectRack() const { return m_pEngineEffectRack; }

    virtual bool isAdoptMetaknobValueEnabled() const;

    void registerInputChannel(const ChannelHandleAndGroup& handleGroup);
    // For the effect selector: puts a fresh effect of that id into the slot
    // unless the slot already holds one.
    void loadEffectToSlot(unsigned int iChainNumber,
            unsigned int iEffectNumber,
            const QString& effectId);

    QDomElement toXml(QDomDocument* pDoc) const;

  public slots:
    void slotClearRack(double v);
    void loadNextChain(unsigned int iChainSlotNumber, EffectChainPointer pLoadedChain);
    void loadPrevChain(unsigned int iChainSlotNumber, EffectChainPointer pLoadedChain);
    void loadNextEffect(unsigned int iChainSlotNumber,
            unsigned int iEffectSlotNumber,
            EffectPointer pEffect);
    void loadPrevEffect(unsigned int iChainSlotNumber,
            unsigned int iEffectSlotNumber,
            EffectPointer pEffect);

  protected:
    void addEffectChainSlotInternal(EffectChainSlotPointer pChainSlot);

    EffectsManager* m_pEffectsManager;
    EffectChainManager* m_pEffectChainManager;

  private:
    void addToEngine();
    void removeFromEngine();
    void loadChain(unsigned int iChainSlotNumber, EffectChainPointer pLoadedChain, bool next);
    void loadEffect(unsigned int iChainSlotNumber,
            unsigned int iEffectSlotNumber,
            EffectPointer pEffect,
            bool next);

    EngineEffectRack* m_pEngineEffectRack;
    const int m_signalProcessingStage;
    const unsigned int m_iRackNumber;
    const QString m_group;
    QList<EffectChainSlotPointer> m_effectChainSlots;
    ControlObject* m_pControlNumEffectChainSlots;
    ControlObject* m_pControlClearRack;
};

// The user's rack of four effect units with four effect slots each.
class StandardEffectRack : public EffectRack {
    Q_OBJECT
  public:
    static constexpr int kNumEffectUnits = 4;
    static constexpr int kNumEffectsPerUnit = 4;

    StandardEffectRack(EffectsManager* pEffectsManager,
            EffectChainManager* pChainManager,
            unsigned int iRackNumber);

    static QString rackGroupName(int rackIndex) {
        return QStringLiteral("[EffectRack%1]").arg(rackIndex + 1);
    }
    static QString effectUnitGroupName(int rackIndex, int unitIndex) {
        return QStringLiteral("[EffectRack%1_EffectUnit%2]").arg(rackIndex + 1).arg(unitIndex + 1);
    }
    static QString effectSlotGroupName(int rackIndex, int unitIndex, int effectIndex) {
        return QStringLiteral("[EffectRack%1_EffectUnit%2_Effect%3]")
                .arg(rackIndex + 1)
                .arg(unitIndex + 1)
                .arg(effectIndex + 1);
    }

  private:
    EffectChainSlotPointer addEffectChainSlot();

    const unsigned int m_iRackNumber;
};

// A rack with one chain slot per deck group, each with one effect slot.
class PerGroupRack : public EffectRack {
    Q_OBJECT
  public:
    PerGroupRack(EffectsManager* pEffectsManager,
            EffectChainManager* pChainManager,
            unsigned int iRackNumber,
            const QString& group);

    // Once per deck; a second call for the group does nothing.
    void setupForGroup(const QString& groupName);
    // Null when the group has none.
    EffectChainSlotPointer getGroupEffectChainSlot(const QString& groupName) const {
        return m_groupToChainSlot.value(groupName);
    }

  protected:
    virtual QString formatEffectChainSlotGroupForGroup(const QString& groupName) const = 0;
    virtual QString formatEffectSlotGroupForGroup(
            unsigned int iEffectSlotNumber, const QString& groupName) const = 0;

    const unsigned int m_iRackNumber;

  private:
    QMap<QString, EffectChainSlotPointer> m_groupToChainSlot;
};

// "[EqualizerRack1_[Channel1]_Effect1]" for rack 0, effect 0 of deck 1.
inline QString equalizerEffectSlotGroupName(int rackIndex, int effectIndex, const QString& group) {
    return QStringLiteral("[EqualizerRack%1_%2_Effect%3]")
            .arg(rackIndex + 1)
            .arg(group)
            .arg(effectIndex + 1);
}

// The decks' equalizers, before the faders.
class EqualizerRack : public PerGroupRack {
    Q_OBJECT
  public:
    EqualizerRack(EffectsManager* pEffectsManager,
            EffectChainManager* pChainManager,
            unsigned int iRackNumber);

  protected:
    QString formatEffectChainSlotGroupForGroup(const QString& groupName) const override;
    QString formatEffectSlotGroupForGroup(
            unsigned int iEffectSlotNumber, const QString& groupName) const override;
};

// The decks' quick effects, before the faders.
class QuickEffectRack : public PerGroupRack {
    Q_OBJECT
  public:
    QuickEffectRack(EffectsManager* pEffectsManager,
            EffectChainManager* pChainManager,
            unsigned int iRackNumber);

  protected:
    QString formatEffectChainSlotGroupForGroup(const QString& groupName) const override;
    QString formatEffectSlotGroupForGroup(
            unsigned int iEffectSlotNumber, const QString& groupName) const override;
};

// The output rack kind; nothing creates one.
class OutputEffectRack : public EffectRack {
    Q_OBJECT
  public:
    OutputEffectRack(EffectsManager* pEffectsManager, EffectChainManager* pChainManager);
};
