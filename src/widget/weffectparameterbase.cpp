/*
 * Labels a parameter slot with its name and tooltip, or with placeholders while m_pParameterSlot
 * is null. parameterUpdated() rebuilds both from the slot and is the handler that
 * attachParameterSlot() passes on.
 */
#include "widget/weffectparameterbase.h"

#include "effects/effectparameterslotbase.h"
#include "widget/effectwidgetutils.h"

WEffectParameterBase::WEffectParameterBase(QWidget* pParent, EffectsManager* pEffectsManager)
        : WLabel(pParent),
          m_pEffectsManager(pEffectsManager) {
    // No slot is attached yet, so the label starts as "None".
    parameterUpdated();
}

void WEffectParameterBase::attachParameterSlot(EffectParameterSlotBasePointer pParameterSlot) {
    EffectWidgetUtils::attachSlot(
            this, &m_pParameterSlot, pParameterSlot, &WEffectParameterBase::parameterUpdated);
}

void WEffectParameterBase::parameterUpdated() {
    if (m_pParameterSlot) {
        const QString shortName = m_pParameterSlot->shortName();
        // A parameter without a short name shows its full name.
        setText(shortName.isEmpty() ? m_pParameterSlot->name() : shortName);
        setBaseTooltip(EffectWidgetUtils::parameterTooltip(m_pParameterSlot.data()));
    } else {
        setText(tr("None"));
        setBaseTooltip(tr("No effect loaded."));
    }
}
