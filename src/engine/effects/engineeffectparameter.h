#pragma once

#include "engine/effects/effectmanifestparameter.h"

// The engine's copy of one parameter's numbers; written by requests on the
// engine thread, read by the effect's processor.
class EngineEffectParameter {
  public:
    explicit EngineEffectParameter(EffectManifestParameterPointer pManifest)
            : m_pManifest(pManifest),
              m_value(pManifest->getDefault()),
              m_default(pManifest->getDefault()),
              m_minimum(pManifest->getMinimum()),
              m_maximum(pManifest->getMaximum()) {
    }

    const QString& id() const { return m_pManifest->id(); }
    double value() const { return m_value; }
    double defaultValue() const { return m_default; }
    double minimum() const { return m_minimum; }
    double maximum() const { return m_maximum; }

    void setNumbers(double minimum, double maximum, double defaultValue, double value) {
        m_minimum = minimum;
        m_maximum = maximum;
        m_default = defaultValue;
        m_value = value;
    }

  private:
    EffectManifestParameterPointer m_pManifest;
    double m_value;
    double m_default;
    double m_minimum;
    double m_maximum;
};
