#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QObject>
#include <QString>

#include "effects/defs.h"
#include "engine/effects/effectmanifestparameter.h"

class ControlObject;
class EffectParameter;

// A fixed place in an effect slot that shows one parameter of the loaded
// effect as controls. GUI thread.
class EffectParameterSlotBase : public QObject {
    Q_OBJECT
  public:
    EffectParameterSlotBase(const QString& group, unsigned int iParameterSlotNumber);
    ~EffectParameterSlotBase() override;

    // Null when no parameter is loaded.
    EffectManifestParameterPointer getManifest() const;
    QString name() const;
    QString shortName() const;
    QString description() const;

    virtual QDomElement toXml(QDomDocument* pDoc) const = 0;
    virtual void loadParameterSlotFromXml(const QDomElement& parameterElement) = 0;

  signals:
    void updated();

  protected:
    // Logs when the parameter's numbers contradict its range.
    void checkSanity() const;
    // The loaded parameter's default, value and hint into the controls.
    void showParameter(ControlObject* pValueControl);
    // Forgets the parameter and the effect and empties the controls.
    void clearParameter(ControlObject* pValueControl);

    unsigned int m_iParameterSlotNumber;
    QString m_group;
    EffectPointer m_pEffect;
    EffectParameter* m_pEffectParameter;
    ControlObject* m_pControlLoaded;
    ControlObject* m_pControlType;
    double m_dChainParameter;
};
