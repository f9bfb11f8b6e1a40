#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include "effects/defs.h"
#include "engine/channelhandle.h"
#include "engine/effects/effectsdefs.h"

class EffectsManager;
class EngineEffectChain;
class EngineEffectRack;

// The GUI-side chain: effect positions with an enable switch, a dry/wet
// mix and mode, and the inputs it processes. While added to the engine it
// keeps its engine chain up to date through requests. At most
// kMaxEffectsPerChain positions. GUI thread.
class EffectChain : public QObject {
    Q_OBJECT
  public:
    EffectChain(EffectsManager* pEffectsManager,
            const QString& id,
            EffectChainPointer prototype = EffectChainPointer());
    ~EffectChain() override;

    // A copy with fresh effects of the same ids; null for null.
    static EffectChainPointer clone(EffectChainPointer pChain);

    EffectChainPointer prototype() const { return m_pPrototype; }
    const QString& id() const { return m_id; }
    const QString& name() const { return m_name; }
    void setName(const QString& name);
    const QString& description() const { return m_description; }
    void setDescription(const QString& description);

    bool enabled() const { return m_bEnabled; }
    void setEnabled(bool enabled);
    double mix() const { return m_dMix; }
    void setMix(double dMix);
    EffectChainMixMode mixMode() const { return m_mixMode; }
    void setMixMode(EffectChainMixMode mixMode);

    bool enabledForChannel(const ChannelHandleAndGroup& handleGroup) const {
        return m_enabledInputChannels.contains(handleGroup);
    }
    void enableForInputChannel(const ChannelHandleAndGroup& handleGroup);
    void disableForInputChannel(const ChannelHandleAndGroup& handleGroup);

    // Positions, empty ones included.
    int numEffects() const { return m_effects.size(); }
    const QList<EffectPointer>& effects() const { return m_effects; }
    // Appends; null appends an empty position. Refused beyond the last
    // position a chain may hold.
    void addEffect(EffectPointer pEffect);
    void replaceEffect(unsigned int effectSlotNumber, EffectPointer pEffect);
    void removeEffect(unsigned int effectSlotNumber);

    void addToEngine(EngineEffectRack* pRack, int iIndex);
    void removeFromEngine(EngineEffectRack* pRack, int iIndex);
    void updateEngineState();

  signals:
    void effectChanged(unsigned int effectSlotNumber);
    void nameChanged(const QString& name);
    void descriptionChanged(const QString& name);
    void enabledChanged(bool enabled);
    void mixChanged(double v);
    void mixModeChanged(EffectChainMixMode type);
    void channelStatusChanged(const QString& group, bool enabled);

  private:
    QString debugString() const {
        return QStringLiteral("EffectChain(%1)").arg(m_id);
    }
    void sendParameterUpdate();

    EffectsManager* m_pEffectsManager;
    EffectChainPointer m_pPrototype;
    bool m_bEnabled;
    QString m_id;
    QString m_name;
    QString m_description;
    EffectChainMixMode m_mixMode;
    double m_dMix;
    QSet<ChannelHandleAndGroup> m_enabledInputChannels;
    QList<EffectPointer> m_effects;
    EngineEffectChain* m_pEngineEffectChain;
    bool m_bAddedToEngine;
};
