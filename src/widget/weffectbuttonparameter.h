#pragma once

#include "widget/weffectparameterbase.h"

// Names a button parameter of the effect in an effect slot. GUI thread.
class WEffectButtonParameter : public WEffectParameterBase {
    Q_OBJECT
  public:
    WEffectButtonParameter(QWidget* pParent, EffectsManager* pEffectsManager);

    // The slot of <EffectRack>/<EffectRackGroup>, <EffectUnit>/
    // <EffectUnitGroup>, <Effect> and <EffectButtonParameter>; "None" when there is none.
    void setup(const QDomNode& node, const SkinContext& context) override;
};
