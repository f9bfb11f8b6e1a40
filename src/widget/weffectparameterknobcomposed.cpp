/*
 * Gives a composed knob the tooltip of the effect parameter that its control key leads to.
 * WKnobComposed does the drawing and the mouse handling; the slot held here serves the tooltip
 * alone, which parameterUpdated() sets anew from the slot's current state.
 */
#include "widget/weffectparameterknobcomposed.h"

#include "effects/effectparameterslot.h"
#include "preferences/configkey.h"
#include "widget/effectwidgetutils.h"

WEffectParameterKnobComposed::WEffectParameterKnobComposed(QWidget* pParent, EffectsManager* pEffectsManager)
        : WKnobComposed(pParent),
          m_pEffectsManager(pEffectsManager) {
}

void WEffectParameterKnobComposed::setupEffectParameterSlot(const ConfigKey& configKey) {
    EffectParameterSlotPointer pParameterSlot = EffectWidgetUtils::parameterSlotForKey(
            m_pEffectsManager, configKey, "EffectParameterKnobComposed");
    // Without a slot for the key nothing is attached, and the knob still works as a plain
    // WKnobComposed.
    if (pParameterSlot) {
        attachParameterSlot(pParameterSlot);
    }
}

void WEffectParameterKnobComposed::attachParameterSlot(EffectParameterSlotPointer pParameterSlot) {
    EffectWidgetUtils::attachSlot(
            this, &m_pParameterSlot, pParameterSlot, &WEffectParameterKnobComposed::parameterUpdated);
}

void WEffectParameterKnobComposed::parameterUpdated() {
    setBaseTooltip(EffectWidgetUtils::parameterTooltip(m_pParameterSlot.data()));
}
