/*
 * Adds parameters to an effect's manifest and names its backend; the pointer handed back is the
 * one stored, so setting fields through it fills in the entry already in the list.
 */
#include "engine/effects/effectmanifest.h"

#include <QCoreApplication>

EffectManifestParameterPointer EffectManifest::addParameter() {
    EffectManifestParameterPointer pParameter(new EffectManifestParameter());
    m_parameters.append(pParameter);
    return pParameter;
}

QString EffectManifest::translatedBackendName() const {
    switch (m_backendType) {
    case BackendType::BuiltIn:
        return QCoreApplication::translate("EffectManifest", "Built-in");
    case BackendType::LV2:
        return QStringLiteral("LV2");
    default:
        return QString();
    }
}
