/*
 * Declares a slot that holds at most one effect and drives it through control objects of its own.
 * Loading and clearing act directly, while requests made with the buttons or the selector leave as
 * signals for a receiver to carry out. The slot owns its controls, but shares the effect.
 */
#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QObject>
#include <QString>

#include "effects/defs.h"

class ControlEncoder;
class ControlObject;
class ControlPotmeter;
class ControlPushButton;
class SoftTakeoverLink;

// One effect position of a chain slot: the slot's enable switch and meta
// knob belong to the place, not to the loaded effect; its parameter slots
// show the effect's parameters. GUI thread.
class EffectSlot : public QObject {
    Q_OBJECT
  public:
    // The number to start with, not a limit: loadEffect() adds more when an effect needs them.
    static constexpr unsigned int kDefaultParameterSlots = 16;

    EffectSlot(const QString& group, unsigned int iChainNumber, unsigned int iEffectNumber);
    ~EffectSlot() override;

    // Null when empty.
    EffectPointer getEffect() const { return m_pEffect; }
    const QString& getGroup() const { return m_group; }
    // The position in its chain slot, from 0.
    unsigned int getIndexInChain() const { return m_iEffectNumber; }

    unsigned int numParameterSlots() const { return m_parameters.size(); }
    unsigned int numButtonParameterSlots() const { return m_buttonParameters.size(); }
    EffectParameterSlotPointer getEffectParameterSlot(unsigned int slotNumber);
    EffectButtonParameterSlotPointer getEffectButtonParameterSlot(unsigned int slotNumber);

    double getMetaParameter() const;
    void syncSofttakeover();
    void clear();

    QDomElement toXml(QDomDocument* pDoc) const;

    QString debugString() const {
        return QStringLiteral("EffectSlot(%1)").arg(m_group);
    }

  signals:
    // pEffect is null when null was loaded; a direct call of clear() emits only updated().
    void effectLoaded(EffectPointer pEffect, unsigned int effectSlotNumber);
    // Asks for the effect after pEffect, which is the one loaded now or null. The slot keeps its
    // effect until a receiver loads another.
    void nextEffect(unsigned int iChainNumber, unsigned int iEffectNumber, EffectPointer pEffect);
    void prevEffect(unsigned int iChainNumber, unsigned int iEffectNumber, EffectPointer pEffect);
    void clearEffect(unsigned int iEffectNumber);
    void updated();

  public slots:
    void loadEffect(EffectPointer pEffect, bool adoptMetaknobPosition);
    // With force the value is taken even if the soft takeover would ignore it.
    void setMetaParameter(double v, bool force = false);
    void slotEnabled(double v);
    void slotNextEffect(double v);
    void slotPrevEffect(double v);
    void slotClear(double v);
    void slotEffectSelector(double v);
    void slotEffectEnabledChanged(bool enabled);
    void slotEffectMetaParameter(double v, bool force = false);

  private:
    void addEffectParameterSlot();
    void addEffectButtonParameterSlot();

    // Fixed for the slot's life; the step signals carry both numbers, so one receiver can serve
    // many slots.
    const unsigned int m_iChainNumber;
    const unsigned int m_iEffectNumber;
    const QString m_group;
    EffectPointer m_pEffect;

    // Made in the constructor without a parent, and therefore deleted one by one in the
    // destructor.
    ControlObject* m_pControlLoaded;
    ControlObject* m_pControlNumParameters;
    ControlObject* m_pControlNumParameterSlots;
    ControlObject* m_pControlNumButtonParameters;
    ControlObject* m_pControlNumButtonParameterSlots;
    ControlPushButton* m_pControlEnabled;
    ControlPushButton* m_pControlNextEffect;
    ControlPushButton* m_pControlPrevEffect;
    ControlEncoder* m_pControlEffectSelector;
    ControlPushButton* m_pControlClear;
    ControlPotmeter* m_pControlMetaParameter;

    // The index is the slot number; entries are only appended and stay until destruction.
    QList<EffectParameterSlotPointer> m_parameters;
    QList<EffectButtonParameterSlotPointer> m_buttonParameters;
    SoftTakeoverLink* m_pMetaSoftTakeover;
};
