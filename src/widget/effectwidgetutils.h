#pragma once

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <utility>

#include "effects/defs.h"

class ConfigKey;
class EffectParameterSlotBase;
class EffectsManager;
class QDomNode;
class SkinContext;

// How the effect widgets find their rack, unit, effect and parameter from
// their skin element. The numbers in a skin count from 1. Each lookup gives
// null when it finds nothing, and null in gives null out.
class EffectWidgetUtils {
  public:
    // <EffectRack> n: the standard rack n; else <EffectRackGroup>: the rack
    // registered for that group.
    static EffectRackPointer findEffectRack(
            EffectsManager* pEffectsManager, const QDomNode& node, const SkinContext& context);
    // <EffectUnit> n; else <EffectUnitGroup>: the first unit with exactly
    // that group.
    static EffectChainSlotPointer findEffectChainSlot(
            const QDomNode& node, const SkinContext& context, const EffectRackPointer& pRack);
    // <Effect> n.
    static EffectSlotPointer findEffectSlot(const QDomNode& node,
            const SkinContext& context,
            const EffectChainSlotPointer& pChainSlot);
    // The rack, unit and effect lookups above in a row.
    static EffectSlotPointer findEffectSlot(
            EffectsManager* pEffectsManager, const QDomNode& node, const SkinContext& context);
    // <EffectParameter> n.
    static EffectParameterSlotPointer findEffectParameterSlot(
            const QDomNode& node, const SkinContext& context, const EffectSlotPointer& pSlot);
    // <EffectButtonParameter> n.
    static EffectButtonParameterSlotPointer findEffectButtonParameterSlot(
            const QDomNode& node, const SkinContext& context, const EffectSlotPointer& pSlot);

    // The parameter slot of the knobs' and the button's control key; null
    // with a warning "<widgetName> <key> is not an effect [button]
    // parameter." when the key names none.
    static EffectParameterSlotPointer parameterSlotForKey(EffectsManager* pEffectsManager,
            const ConfigKey& key,
            const char* widgetName);
    static EffectButtonParameterSlotPointer buttonParameterSlotForKey(
            EffectsManager* pEffectsManager, const ConfigKey& key, const char* widgetName);

    // Name and description on two lines; empty without a slot.
    static QString parameterTooltip(const EffectParameterSlotBase* pSlot);

    // Makes *pStored the slot the widget follows: every connection from
    // the old slot to the widget goes, the new slot's updated() calls
    // refresh when it is not null, and refresh runs once now.
    template<typename Widget, typename Slot>
    static void attachSlot(Widget* pWidget,
            QSharedPointer<Slot>* pStored,
            QSharedPointer<Slot> pSlot,
            void (Widget::*refresh)()) {
        if (*pStored) {
            QObject::disconnect(pStored->data(), nullptr, pWidget, nullptr);
        }
        *pStored = std::move(pSlot);
        if (*pStored) {
            QObject::connect(pStored->data(), &Slot::updated, pWidget, refresh);
        }
        (pWidget->*refresh)();
    }
};
