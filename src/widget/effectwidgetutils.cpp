/*
 * Resolves the numbers and group names in a skin element, or a control key, to effect racks,
 * units, effects and parameter slots. The element lookups form a chain: each takes what the one
 * above returned and gives null for null, so a miss at the rack passes down without checks in
 * between. Numbers go through selectIndex, which turns counting from 1 into an index from 0. The
 * key lookups skip the chain, ask the manager directly and share one template that logs a miss.
 * Nothing is kept between calls.
 */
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
    // 3 gives 2, 0 gives -1 and -4 gives -5. The smallest int is handled apart because subtracting
    // 1 from it would overflow, which is undefined for signed numbers.
    return number > std::numeric_limits<int>::min() ? number - 1 : -1;
}

// -1 becomes the largest index, which no slot list reaches.
unsigned int unsignedIndex(int index) {
    // The conversion wraps around: with 32 bits -1 becomes 4294967295, so a single upper bound
    // check is enough to refuse it.
    return static_cast<unsigned int>(index);
}

// The index of the number in the child; false when it holds no number.
bool selectIndex(
        const QDomNode& node, const SkinContext& context, const QString& childName, int* pIndex) {
    bool ok = false;
    const int number = context.selectInt(node, childName, &ok);
    // Any number counts as found, even 0 or a negative one, so the callers then do not fall back
    // to a group name. Without a number *pIndex keeps its value.
    if (ok) {
        *pIndex = indexOfNumber(number);
    }
    return ok;
}

// The slot the manager gives for the key; null with a warning when it
// gives none.
template<typename Pointer>
Pointer slotForKey(EffectsManager* pEffectsManager,
        Pointer (EffectsManager::*getSlot)(const ConfigKey&),
        const ConfigKey& key,
        const char* widgetName,
        const char* notASlot) {
    // Starts as null, so a missing manager ends in the same warning as an unknown key. The pointer
    // type follows from the member function passed in, which lets one body serve both kinds of
    // parameter.
    Pointer pSlot;
    if (pEffectsManager) {
        pSlot = (pEffectsManager->*getSlot)(key);
    }
    if (!pSlot) {
        kLogger.warning() << widgetName << key << notASlot;
    }
    return pSlot;
}

} // namespace

EffectRackPointer EffectWidgetUtils::findEffectRack(
        EffectsManager* pEffectsManager, const QDomNode& node, const SkinContext& context) {
    if (!pEffectsManager) {
        return EffectRackPointer();
    }
    int index = -1;
    // The number takes precedence: once it is read, <EffectRackGroup> is not looked at, even when
    // the manager has no rack at that index.
    if (selectIndex(node, context, QStringLiteral("EffectRack"), &index)) {
        return pEffectsManager->getStandardEffectRack(index);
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
    int index = -1;
    if (selectIndex(node, context, QStringLiteral("EffectUnit"), &index)) {
        // The index is passed on as it is, while the effect and parameter lookups below convert it
        // to unsigned first.
        return pRack->getEffectChainSlot(index);
    }
    QString group;
    if (context.hasNodeSelectString(node, QStringLiteral("EffectUnitGroup"), &group)) {
        for (int i = 0; i < pRack->numEffectChainSlots(); ++i) {
            EffectChainSlotPointer pChainSlot = pRack->getEffectChainSlot(i);
            // A position may hold no slot, so the pointer is tested before its group is read.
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
    int index = -1;
    // An effect can be named by number only; there is no group to fall back on.
    if (selectIndex(node, context, QStringLiteral("Effect"), &index)) {
        return pChainSlot->getEffectSlot(unsignedIndex(index));
    }
    return EffectSlotPointer();
}

EffectSlotPointer EffectWidgetUtils::findEffectSlot(
        EffectsManager* pEffectsManager, const QDomNode& node, const SkinContext& context) {
    // A null rack needs no check here, because findEffectChainSlot and findEffectSlot both pass
    // null on.
    const EffectRackPointer pRack = findEffectRack(pEffectsManager, node, context);
    return findEffectSlot(node, context, findEffectChainSlot(node, context, pRack));
}

EffectParameterSlotPointer EffectWidgetUtils::findEffectParameterSlot(
        const QDomNode& node, const SkinContext& context, const EffectSlotPointer& pSlot) {
    if (!pSlot) {
        return EffectParameterSlotPointer();
    }
    int index = -1;
    if (selectIndex(node, context, QStringLiteral("EffectParameter"), &index)) {
        return pSlot->getEffectParameterSlot(unsignedIndex(index));
    }
    return EffectParameterSlotPointer();
}

EffectButtonParameterSlotPointer EffectWidgetUtils::findEffectButtonParameterSlot(
        const QDomNode& node, const SkinContext& context, const EffectSlotPointer& pSlot) {
    if (!pSlot) {
        return EffectButtonParameterSlotPointer();
    }
    int index = -1;
    // Button parameters have a child element and a getter of their own, so number 1 here is looked
    // up apart from <EffectParameter> 1.
    if (selectIndex(node, context, QStringLiteral("EffectButtonParameter"), &index)) {
        return pSlot->getEffectButtonParameterSlot(unsignedIndex(index));
    }
    return EffectButtonParameterSlotPointer();
}

EffectParameterSlotPointer EffectWidgetUtils::parameterSlotForKey(
        EffectsManager* pEffectsManager, const ConfigKey& key, const char* widgetName) {
    return slotForKey(pEffectsManager,
            &EffectsManager::getEffectParameterSlot,
            key,
            widgetName,
            "is not an effect parameter.");
}

EffectButtonParameterSlotPointer EffectWidgetUtils::buttonParameterSlotForKey(
        EffectsManager* pEffectsManager, const ConfigKey& key, const char* widgetName) {
    return slotForKey(pEffectsManager,
            &EffectsManager::getEffectButtonParameterSlot,
            key,
            widgetName,
            "is not an effect button parameter.");
}

QString EffectWidgetUtils::parameterTooltip(const EffectParameterSlotBase* pSlot) {
    if (!pSlot) {
        return QString();
    }
    // Both texts go in with one arg() call, which replaces the markers in a single pass. With two
    // chained calls a name containing "%2" would have the description put into it.
    return QStringLiteral("%1\n%2").arg(pSlot->name(), pSlot->description());
}
