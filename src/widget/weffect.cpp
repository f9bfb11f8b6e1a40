/*
 * Shows an effect's name as a label and its description as the tooltip. setup looks up the slot
 * and attaches to it, and effectUpdated rebuilds both texts from whatever m_pEffectSlot then
 * holds.
 */
#include "widget/weffect.h"

#include "effects/effect.h"
#include "effects/effectslot.h"
#include "skin/skincontext.h"
#include "widget/effectwidgetutils.h"

WEffect::WEffect(QWidget* pParent, EffectsManager* pEffectsManager)
        : WLabel(pParent),
          m_pEffectsManager(pEffectsManager) {
    // No slot is attached yet, so this gives the label its "None" text.
    effectUpdated();
}

void WEffect::setup(const QDomNode& node, const SkinContext& context) {
    WLabel::setup(node, context);
    const EffectSlotPointer pEffectSlot =
            EffectWidgetUtils::findEffectSlot(m_pEffectsManager, node, context);
    if (pEffectSlot) {
        attachEffectSlot(pEffectSlot);
    } else {
        context.logWarning(__FILE__, __LINE__, node)
                << "EffectName node could not attach to effect slot.";
        effectUpdated();
    }
}

void WEffect::attachEffectSlot(EffectSlotPointer pEffectSlot) {
    if (!pEffectSlot) {
        return;
    }
    EffectWidgetUtils::attachSlot(this, &m_pEffectSlot, pEffectSlot, &WEffect::effectUpdated);
}

void WEffect::effectUpdated() {
    QString name;
    QString description;
    if (m_pEffectSlot) {
        EffectPointer pEffect = m_pEffectSlot->getEffect();
        if (pEffect) {
            const EffectManifestPointer& pManifest = pEffect->getManifest();
            name = pManifest->displayName();
            // The two-argument arg() fills both places in one pass, so a "%2" inside the name is
            // not replaced. The slot's effect may be null, in which case both texts stay empty.
            description = tr("%1: %2").arg(pManifest->name(), pManifest->description());
        }
    } else {
        name = tr("None");
        description = tr("No effect loaded.");
    }
    setText(name);
    setBaseTooltip(description);
}
