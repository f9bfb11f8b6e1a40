#pragma once

#include "effects/effectparameterslotbase.h"

class ControlEffectKnob;
class ControlPushButton;
class SoftTakeoverLink;

// A knob parameter slot with the parameter's link to the effect slot's
// meta knob: a link type and an inversion switch decide how a meta
// position becomes a parameter position. GUI thread.
class EffectParameterSlot : public EffectParameterSlotBase {
    Q_OBJECT
  public:
    EffectParameterSlot(const QString& group, unsigned int iParameterSlotNumber);
    ~EffectParameterSlot() override;

    // "parameter1" for slot 0: the item of the value control; the other
    // items append to it.
    static QString parameterItemPrefix(unsigned int index) {
        return QStringLiteral("parameter%1").arg(index + 1);
    }

    QString debugString() const {
        return QStringLiteral("EffectParameterSlot(%1,%2)")
                .arg(m_group)
                .arg(m_iParameterSlotNumber);
    }

    void loadEffect(EffectPointer pEffect);
    void clear();

    // The meta link: a meta position becomes the knob's position.
    void onEffectMetaParameterChanged(double parameter, bool force = false);
    void syncSofttakeover();

    QDomElement toXml(QDomDocument* pDoc) const override;
    void loadParameterSlotFromXml(const QDomElement& parameterElement) override;

  public slots:
    void slotParameterValueChanged(double value);
    void slotValueChanged(double v);
    void slotLinkTypeChanging(double v);
    void slotLinkInverseChanged(double v);

  private:
    void setLinkType(EffectManifestParameter::LinkType linkType);

    SoftTakeoverLink* m_pSoftTakeover;
    ControlEffectKnob* m_pControlValue;
    ControlPushButton* m_pControlLinkType;
    ControlPushButton* m_pControlLinkInverse;
};
