#include "widget/effectwidgetutils.h"

#include <QDomNode>
#include <limits>

#include "effects/effectbuttonparameterslot.h"
#include "effects/effectchainslot.h"
#include "effects/effectparameterslot.h"
#include "effects/effectrack.h"
#include "effects/effectsmanager.h"
#include "effects/effectslot.h"
#include "preferences/configkey.h"
#include "skin/skincontext.h"
#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("EffectWidgetUtils");

// The index of a number counted from 1; -1 for a number below 1, so that
// the framework's own range check reports it.
int indexOfNumber(int number) {
    return number > std::numeric_limits<int>::min() ? number - 1 : -1;
}

// -1 becomes the largest index, which no slot list reaches.
unsigned int unsignedIndex(int index) {
    return static_cast<unsigned int>(index);
}

} // namespace

EffectRackPointer EffectWidgetUtils::findEffectRack(
        EffectsManager* pEffectsManager, const QDomNode& node, const SkinContext& context) {
    if (!pEffectsManager) {
        return EffectRackPointer();
    }
    bool ok = false;
    const int number = context.selectInt(node, QStringLiteral("EffectRack"), &ok);
    if (ok) {
        return pEffectsManager->getStandardEffectRack(indexOfNumber(number));
    }
    QString group;
    if (context.hasNodeSelectString(node, QStringLiteral("EffectRackGroup"), &group)) {
        return pEffectsManager->getEffectRack(group);
    }
    return EffectRackPointer();
}

EffectChainSlotPointer EffectWidgetUtils::findEffectChainSlot(
        const QDomNode& node, const SkinContext& context, const EffectRackPointer& pRack) {
    if (!pRack) {
        return EffectChainSlotPointer();
    }
    bool ok = false;
    const int number = context.selectInt(node, QStringLiteral("EffectUnit"), &ok);
    if (ok) {
        return pRack->getEffectChainSlot(indexOfNumber(number));
    }
    QString group;
    if (context.hasNodeSelectString(node, QStringLiteral("EffectUnitGroup"), &group)) {
        for (int i = 0; i < pRack->numEffectChainSlots(); ++i) {
            EffectChainSlotPointer pChainSlot = pRack->getEffectChainSlot(i);
            if (pChainSlot && pChainSlot->group() == group) {
                return pChainSlot;
            }
        }
    }
    return EffectChainSlotPointer();
}

EffectSlotPointer EffectWidgetUtils::findEffectSlot(const QDomNode& node,
        const SkinContext& context,
        const EffectChainSlotPointer& pChainSlot) {
    if (!pChainSlot) {
        return EffectSlotPointer();
    }
    bool ok = false;
    const int number = context.selectInt(node, QStringLiteral("Effect"), &ok);
    if (ok) {
        return pChainSlot->getEffectSlot(unsignedIndex(indexOfNumber(number)));
    }
    return EffectSlotPointer();
}

EffectParameterSlotPointer EffectWidgetUtils::findEffectParameterSlot(
        const QDomNode& node, const SkinContext& context, const EffectSlotPointer& pSlot) {
    if (!pSlot) {
        return EffectParameterSlotPointer();
    }
    bool ok = false;
    const int number = context.selectInt(node, QStringLiteral("EffectParameter"), &ok);
    if (ok) {
        return pSlot->getEffectParameterSlot(unsignedIndex(indexOfNumber(number)));
    }
    return EffectParameterSlotPointer();
}

EffectButtonParameterSlotPointer EffectWidgetUtils::findEffectButtonParameterSlot(
        const QDomNode& node, const SkinContext& context, const EffectSlotPointer& pSlot) {
    if (!pSlot) {
        return EffectButtonParameterSlotPointer();
    }
    bool ok = false;
    const int number = context.selectInt(node, QStringLiteral("EffectButtonParameter"), &ok);
    if (ok) {
        return pSlot->getEffectButtonParameterSlot(unsignedIndex(indexOfNumber(number)));
    }
    return EffectButtonParameterSlotPointer();
}

EffectParameterSlotPointer EffectWidgetUtils::parameterSlotForKey(
        EffectsManager* pEffectsManager, const ConfigKey& key, const char* widgetName) {
    EffectParameterSlotPointer pSlot;
    if (pEffectsManager) {
        pSlot = pEffectsManager->getEffectParameterSlot(key);
    }
    if (!pSlot) {
        kLogger.warning() << widgetName << key << "is not an effect parameter.";
    }
    return pSlot;
}

EffectButtonParameterSlotPointer EffectWidgetUtils::buttonParameterSlotForKey(
        EffectsManager* pEffectsManager, const ConfigKey& key, const char* widgetName) {
    EffectButtonParameterSlotPointer pSlot;
    if (pEffectsManager) {
        pSlot = pEffectsManager->getEffectButtonParameterSlot(key);
    }
    if (!pSlot) {
        kLogger.warning() << widgetName << key << "is not an effect button parameter.";
    }
    return pSlot;
}

QString EffectWidgetUtils::parameterTooltip(const EffectParameterSlotBase* pSlot) {
    if (!pSlot) {
        return QString();
    }
    return QStringLiteral("%1\n%2").arg(pSlot->name(), pSlot->description());
}
