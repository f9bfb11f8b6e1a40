/*
 * Finds the effect slot first and then the button parameter within it, and attaches to the latter;
 * displaying it is left to the base class.
 */
#include "widget/weffectbuttonparameter.h"

#include "effects/effectbuttonparameterslot.h"
#include "skin/skincontext.h"
#include "widget/effectwidgetutils.h"

WEffectButtonParameter::WEffectButtonParameter(QWidget* pParent, EffectsManager* pEffectsManager)
        : WEffectParameterBase(pParent, pEffectsManager) {
}

void WEffectButtonParameter::setup(const QDomNode& node, const SkinContext& context) {
    WLabel::setup(node, context);
    const EffectSlotPointer pEffectSlot =
            EffectWidgetUtils::findEffectSlot(m_pEffectsManager, node, context);
    EffectButtonParameterSlotPointer pParameterSlot =
            EffectWidgetUtils::findEffectButtonParameterSlot(node, context, pEffectSlot);
    if (pParameterSlot) {
        attachParameterSlot(pParameterSlot);
    } else {
        context.logWarning(__FILE__, __LINE__, node)
                << "EffectButtonParameter node could not attach to effect parameter";
        // Without a parameter slot nothing gets attached, so the text is refreshed by hand, after
        // WLabel::setup has applied the skin's settings.
        parameterUpdated();
    }
}
