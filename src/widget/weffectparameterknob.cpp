/*
 * Resolves a control key to a parameter slot and describes that parameter in the knob's tooltip.
 * Turning and drawing stay with WKnob; only the tooltip is handled here, in parameterUpdated(),
 * which attachParameterSlot() passes on as the handler.
 */
#include "widget/weffectparameterknob.h"

#include "effects/effectparameterslot.h"
#include "preferences/configkey.h"
#include "widget/effectwidgetutils.h"

WEffectParameterKnob::WEffectParameterKnob(QWidget* pParent, EffectsManager* pEffectsManager)
        : WKnob(pParent),
          m_pEffectsManager(pEffectsManager) {
}

void WEffectParameterKnob::setupEffectParameterSlot(const ConfigKey& configKey) {
    EffectParameterSlotPointer pParameterSlot = EffectWidgetUtils::parameterSlotForKey(
            m_pEffectsManager, configKey, "EffectParameterKnob");
    // A key that leads to no slot attaches nothing, and m_pParameterSlot stays as it was.
    if (pParameterSlot) {
        attachParameterSlot(pParameterSlot);
    }
}

void WEffectParameterKnob::attachParameterSlot(EffectParameterSlotPointer pParameterSlot) {
    EffectWidgetUtils::attachSlot(
            this, &m_pParameterSlot, pParameterSlot, &WEffectParameterKnob::parameterUpdated);
}

void WEffectParameterKnob::parameterUpdated() {
    setBaseTooltip(EffectWidgetUtils::parameterTooltip(m_pParameterSlot.data()));
}
