/*
 * Keeps a registry of effects by id and builds a new effect from a stored pair on request.
 * Registration feeds a map for lookup and a list for order, then announces the manifest by signal;
 * the lookups only read what registration stored.
 */
#include "effects/effectsbackend.h"

#include "effects/effect.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("EffectsBackend");

} // namespace

EffectsBackend::EffectsBackend(QObject* pParent, EffectManifest::BackendType type)
        : QObject(pParent),
          m_type(type) {
}

EffectsBackend::~EffectsBackend() = default;

void EffectsBackend::registerEffect(const QString& id,
        EffectManifestPointer pManifest,
        EffectInstantiatorPointer pInstantiator) {
    if (m_registeredEffects.contains(id)) {
        kLogger.warning() << "WARNING: Effect" << id << "already registered";
        return;
    }
    // Stamped before the signal goes out, because the effects manager sorts a newly announced
    // manifest by its backend type.
    pManifest->setBackendType(m_type);
    m_registeredEffects[id] = RegisteredEffect{pManifest, pInstantiator};
    // The map iterates in key order, so this list keeps the order of registration; the check above
    // keeps it free of duplicates.
    m_effectIds.append(id);
    emit effectRegistered(pManifest);
}

const QList<QString> EffectsBackend::getEffectIds() const {
    return m_effectIds;
}

EffectManifestPointer EffectsBackend::getManifest(const QString& effectId) const {
    auto it = m_registeredEffects.constFind(effectId);
    if (it == m_registeredEffects.constEnd()) {
        kLogger.warning() << "WARNING: Effect" << effectId << "is not registered.";
        return EffectManifestPointer();
    }
    return it->manifest;
}

bool EffectsBackend::canInstantiateEffect(const QString& effectId) const {
    return m_registeredEffects.contains(effectId);
}

EffectPointer EffectsBackend::instantiateEffect(
        EffectsManager* pEffectsManager, const QString& effectId) {
    auto it = m_registeredEffects.constFind(effectId);
    if (it == m_registeredEffects.constEnd()) {
        kLogger.warning() << "WARNING: Effect" << effectId << "is not registered.";
        return EffectPointer();
    }
    // Each call makes a separate effect, from the manifest and instantiator registered under the
    // id.
    return EffectPointer(new Effect(pEffectsManager, it->manifest, it->instantiator));
}
