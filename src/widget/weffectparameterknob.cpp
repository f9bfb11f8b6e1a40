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
    if (pParameterSlot) {
        attachParameterSlot(pParameterSlot);
    }
}

void WEffectParameterKnob::attachParameterSlot(EffectParameterSlotPointer pParameterSlot) {
    if (m_pParameterSlot) {
        disconnect(m_pParameterSlot.data(), nullptr, this, nullptr);
    }
    m_pParameterSlot = pParameterSlot;
    if (m_pParameterSlot) {
        connect(m_pParameterSlot.data(), &EffectParameterSlot::updated,
                this, &WEffectParameterKnob::parameterUpdated);
    }
    parameterUpdated();
}

void WEffectParameterKnob::parameterUpdated() {
    setBaseTooltip(EffectWidgetUtils::parameterTooltip(m_pParameterSlot.data()));
}
