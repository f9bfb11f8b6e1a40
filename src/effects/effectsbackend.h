#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include "effects/defs.h"
#include "engine/effects/effectmanifest.h"
#include "engine/effects/effectprocessor.h"

class EffectsManager;

// The equalizer preferences' defaults for a deck's equalizer (full kill)
// and its quick effect (a filter). A backend supplies these effects; none
// is built in.
inline constexpr char kDefaultEqEffectId[] = "org.tarvo.effects.biquadfullkilleq";
inline constexpr char kDefaultQuickEffectId[] = "org.tarvo.effects.filter";

// A source of effects: registers (manifest, instantiator) pairs under
// their ids and makes GUI-side effects of them. GUI thread.
class EffectsBackend : public QObject {
    Q_OBJECT
  public:
    EffectsBackend(QObject* pParent, EffectManifest::BackendType type);
    ~EffectsBackend() override;

    // The registered ids in registration order.
    virtual const QList<QString> getEffectIds() const;
    // Null with a warning for an unknown id.
    virtual EffectManifestPointer getManifest(const QString& effectId) const;
    virtual bool canInstantiateEffect(const QString& effectId) const;
    // Null with a warning for an unknown id.
    virtual EffectPointer instantiateEffect(
            EffectsManager* pEffectsManager, const QString& effectId);

  signals:
    void effectRegistered(EffectManifestPointer pManifest);

  protected:
    // A second registration of an id is refused with a warning.
    void registerEffect(const QString& id,
            EffectManifestPointer pManifest,
            EffectInstantiatorPointer pInstantiator);

  private:
    struct RegisteredEffect {
        EffectManifestPointer manifest;
        EffectInstantiatorPointer instantiator;
    };

    const EffectManifest::BackendType m_type;
    QMap<QString, RegisteredEffect> m_registeredEffects;
    QList<QString> m_effectIds;
};

// The backend kind of the program's own effects.
class BuiltInBackend : public EffectsBackend {
    Q_OBJECT
  public:
    explicit BuiltInBackend(QObject* pParent)
            : EffectsBackend(pParent, EffectManifest::BackendType::BuiltIn) {
    }
};
