/*
 * Shows the name and description of the chain in an effect unit. setup goes from rack to chain
 * slot and attaches to it; chainUpdated then reads the chain anew at each call, so no copy of its
 * texts is kept here.
 */
#include "widget/weffectchain.h"

#include "effects/effectchain.h"
#include "effects/effectchainslot.h"
#include "skin/skincontext.h"
#include "widget/effectwidgetutils.h"

WEffectChain::WEffectChain(QWidget* pParent, EffectsManager* pEffectsManager)
        : WLabel(pParent),
          m_pEffectsManager(pEffectsManager) {
    chainUpdated();
}

void WEffectChain::setup(const QDomNode& node, const SkinContext& context) {
    WLabel::setup(node, context);
    EffectRackPointer pRack = EffectWidgetUtils::findEffectRack(m_pEffectsManager, node, context);
    EffectChainSlotPointer pChainSlot =
            EffectWidgetUtils::findEffectChainSlot(node, context, pRack);
    if (pChainSlot) {
        attachChainSlot(pChainSlot);
    } else {
        context.logWarning(__FILE__, __LINE__, node)
                << "EffectChain node could not attach to effect chain slot.";
        // Runs after WLabel::setup, so "None" is the text that remains.
        chainUpdated();
    }
}

void WEffectChain::attachChainSlot(EffectChainSlotPointer pChainSlot) {
    if (!pChainSlot) {
        return;
    }
    EffectWidgetUtils::attachSlot(this, &m_pChainSlot, pChainSlot, &WEffectChain::chainUpdated);
}

void WEffectChain::chainUpdated() {
    // A missing slot and a slot without a chain both end in a null chain, so both show "None".
    EffectChainPointer pChain = m_pChainSlot ? m_pChainSlot->getEffectChain() : EffectChainPointer();
    if (pChain) {
        setText(pChain->name());
        setBaseTooltip(pChain->description());
    } else {
        setText(tr("None"));
        setBaseTooltip(tr("No effect chain loaded."));
    }
}
