#pragma once

#include "effects/defs.h"
#include "widget/wlabel.h"

class EffectsManager;

// Names the chain loaded in an effect unit, with its description as the
// tooltip. GUI thread.
class WEffectChain : public WLabel {
    Q_OBJECT
  public:
    WEffectChain(QWidget* pParent, EffectsManager* pEffectsManager);

    // The unit of <EffectRack>/<EffectRackGroup> and <EffectUnit>/
    // <EffectUnitGroup>; "None" when there is none.
    void setup(const QDomNode& node, const SkinContext& context) override;

  private slots:
    void chainUpdated();

  private:
    // A null slot changes nothing.
    void attachChainSlot(EffectChainSlotPointer pChainSlot);

    EffectsManager* m_pEffectsManager;
    EffectChainSlotPointer m_pChainSlot;
};
