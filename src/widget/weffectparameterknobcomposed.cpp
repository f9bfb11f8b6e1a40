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
    if (pParameterSlot) {
        attachParameterSlot(pParameterSlot);
    }
}

void WEffectParameterKnobComposed::attachParameterSlot(EffectParameterSlotPointer pParameterSlot) {
    if (m_pParameterSlot) {
        disconnect(m_pParameterSlot.data(), nullptr, this, nullptr);
    }
    m_pParameterSlot = pParameterSlot;
    if (m_pParameterSlot) {
        connect(m_pParameterSlot.data(), &EffectParameterSlot::updated,
                this, &WEffectParameterKnobComposed::parameterUpdated);
    }
    parameterUpdated();
}

void WEffectParameterKnobComposed::parameterUpdated() {
    setBaseTooltip(EffectWidgetUtils::parameterTooltip(m_pParameterSlot.data()));
}
