/*
 * Declares the GUI-side holder of a parameter's value. Descriptive data is read from the manifest
 * on each call, while the range and default are copied once, because the constructor may correct
 * them. Code that needs limits should therefore use getMinimum(), getMaximum() and getDefault()
 * here and not the manifest's own.
 */
#pragma once

#include <QObject>

#include "engine/effects/effectmanifestparameter.h"

class Effect;
class EffectsManager;

// One parameter of a GUI-side effect: its range, default and value; every
// change goes to the engine effect. GUI thread.
class EffectParameter : public QObject {
    Q_OBJECT
  public:
    EffectParameter(Effect* pEffect,
            EffectsManager* pEffectsManager,
            int iParameterNumber,
            EffectManifestParameterPointer pParameter);
    ~EffectParameter() override;

    const QString& id() const { return m_pParameter->id(); }
    const QString& name() const { return m_pParameter->name(); }
    const QString& shortName() const { return m_pParameter->shortName(); }
    const QString& description() const { return m_pParameter->description(); }
    EffectManifestParameter::ControlHint controlHint() const {
        return m_pParameter->controlHint();
    }
    EffectManifestParameter::LinkType defaultLinkType() const {
        return m_pParameter->defaultLinkType();
    }
    EffectManifestParameter::LinkInversion defaultLinkInversion() const {
        return m_pParameter->defaultLinkInversion();
    }
    double neutralPointOnScale() const { return m_pParameter->neutralPointOnScale(); }
    const EffectManifestParameterPointer& getManifest() const { return m_pParameter; }

    double getMinimum() const { return m_minimum; }
    double getMaximum() const { return m_maximum; }
    double getDefault() const { return m_default; }
    double getValue() const { return m_value; }

    // Clamps into the range with a warning, sends and emits, also when
    // the value did not change.
    void setValue(double value);
    // Sends the range, default and current value together, without emitting valueChanged().
    void updateEngineState();

  signals:
    void valueChanged(double value);

  private:
    QString debugString() const {
        return QStringLiteral("EffectParameter(%1)").arg(m_pParameter->name());
    }

    // Neither pointer is owned. The effect is used on each send, so it must not be null and must
    // outlive this object.
    Effect* m_pEffect;
    EffectsManager* m_pEffectsManager;
    // Tells the engine effect which of its parameters a request is for.
    int m_iParameterNumber;
    EffectManifestParameterPointer m_pParameter;
    double m_minimum;
    double m_maximum;
    double m_default;
    // Stays between m_minimum and m_maximum, because it starts at the corrected default and
    // setValue() clamps it.
    double m_value;
};
