#pragma once

#include "effects/defs.h"
#include "widget/wlabel.h"

class EffectsManager;

// Names the effect loaded in an effect slot, with its description as the
// tooltip. GUI thread.
class WEffect : public WLabel {
    Q_OBJECT
  public:
    WEffect(QWidget* pParent, EffectsManager* pEffectsManager);

    // The slot of <EffectRack>/<EffectRackGroup>, <EffectUnit>/
    // <EffectUnitGroup> and <Effect>; "None" when there is none.
    void setup(const QDomNode& node, const SkinContext& context) override;

  private slots:
    void effectUpdated();

  private:
    // A null slot changes nothing.
    void attachEffectSlot(EffectSlotPointer pEffectSlot);

    EffectsManager* m_pEffectsManager;
    EffectSlotPointer m_pEffectSlot;
};
