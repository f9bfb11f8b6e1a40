#pragma once

#include "widget/weffectparameterbase.h"

// Names a knob parameter of the effect in an effect slot. GUI thread.
class WEffectParameter : public WEffectParameterBase {
    Q_OBJECT
  public:
    WEffectParameter(QWidget* pParent, EffectsManager* pEffectsManager);

    // The slot of <EffectRack>/<EffectRackGroup>, <EffectUnit>/
    // <EffectUnitGroup>, <Effect> and <EffectParameter>; "None" when there is none.
    void setup(const QDomNode& node, const SkinContext& context) override;
};
