/*
 * Finds a parameter slot from the skin node in setup() and hands it to the inherited
 * attachParameterSlot(); the base class supplies the text and tooltip.
 */
#include "widget/weffectparameter.h"

#include "effects/effectparameterslot.h"
#include "skin/skincontext.h"
#include "widget/effectwidgetutils.h"

WEffectParameter::WEffectParameter(QWidget* pParent, EffectsManager* pEffectsManager)
        : WEffectParameterBase(pParent, pEffectsManager) {
}

void WEffectParameter::setup(const QDomNode& node, const SkinContext& context) {
    WLabel::setup(node, context);
    const EffectSlotPointer pEffectSlot =
            EffectWidgetUtils::findEffectSlot(m_pEffectsManager, node, context);
    EffectParameterSlotPointer pParameterSlot =
            EffectWidgetUtils::findEffectParameterSlot(node, context, pEffectSlot);
    if (pParameterSlot) {
        attachParameterSlot(pParameterSlot);
    } else {
        context.logWarning(__FILE__, __LINE__, node)
                << "EffectParameter node could not attach to effect parameter";
        // WLabel::setup() may have put the skin's Text in the label; with no slot attached this
        // replaces it with "None".
        parameterUpdated();
    }
}
