#pragma once

#include "effects/defs.h"
#include "widget/wlabel.h"

class EffectsManager;

// Names a parameter of the effect loaded in an effect slot, with the
// parameter's description as the tooltip. The subclasses find the knob or
// the button parameter slot. GUI thread.
class WEffectParameterBase : public WLabel {
    Q_OBJECT
  public:
    WEffectParameterBase(QWidget* pParent, EffectsManager* pEffectsManager);

    void setup(const QDomNode& node, const SkinContext& context) override = 0;

  protected slots:
    void parameterUpdated();

  protected:
    // Null shows "None".
    void attachParameterSlot(EffectParameterSlotBasePointer pParameterSlot);

    EffectsManager* m_pEffectsManager;
    EffectParameterSlotBasePointer m_pParameterSlot;
};
