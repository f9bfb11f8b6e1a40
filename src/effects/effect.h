#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>

#include "effects/defs.h"
#include "engine/channelhandle.h"
#include "engine/effects/effectmanifest.h"
#include "engine/effects/effectprocessor.h"

class EffectParameter;
class EffectsManager;
class EngineEffect;
class EngineEffectChain;

// The GUI-side instance of one effect in one chain position, mirrored into
// an engine effect while its chain is in the engine. GUI thread.
class Effect : public QObject {
    Q_OBJECT
  public:
    Effect(EffectsManager* pEffectsManager,
            EffectManifestPointer pManifest,
            EffectInstantiatorPointer pInstantiator);
    ~Effect() override;

    // A new state from the engine effect's processor, or a plain one
    // without a processor. Only while the effect is in the engine.
    EffectState* createState(const tarvo::EngineParameters& bufferParameters);

    const EffectManifestPointer& getManifest() const { return m_pManifest; }
    double getMetaknobDefault() const { return m_pManifest->metaknobDefault(); }

    // Parameters with a knob hint (not a toggle) / with the toggle hint.
    unsigned int numKnobParameters() const;
    unsigned int numButtonParameters() const;
    // The n-th shown knob / button parameter; null when there are fewer.
    EffectParameter* getKnobParameterForSlot(unsigned int slotNumber) const;
    EffectParameter* getButtonParameterForSlot(unsigned int slotNumber) const;
    EffectParameter* getParameterById(const QString& id) const { return m_parametersById.value(id); }

    void setEnabled(bool enabled);
    bool enabled() const { return m_bEnabled; }

    EngineEffect* getEngineEffect() const { return m_pEngineEffect; }

    void addToEngine(EngineEffectChain* pChain,
            int iIndex,
            const QSet<ChannelHandleAndGroup>& activeInputChannels);
    void removeFromEngine(EngineEffectChain* pChain, int iIndex);
    // Sends the enabled flag and every parameter to the engine effect.
    void updateEngineState();

  signals:
    void enabledChanged(bool enabled);

  private:
    QString debugString() const {
        return QStringLiteral("Effect(%1)").arg(m_pManifest->name());
    }
    EffectParameter* parameterForSlot(bool button, unsigned int slotNumber) const;

    EffectsManager* m_pEffectsManager;
    EffectManifestPointer m_pManifest;
    EffectInstantiatorPointer m_pInstantiator;
    EngineEffect* m_pEngineEffect;
    bool m_bAddedToEngine;
    bool m_bEnabled;
    QList<EffectParameter*> m_parameters;
    QMap<QString, EffectParameter*> m_parametersById;
};
