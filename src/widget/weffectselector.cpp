/*
 * Keeps a combo box and an effect slot in step in both directions. populate() builds the list with
 * the effect ids as item data, slotEffectUpdated() moves the selection to what the slot holds, and
 * slotEffectSelected() loads what the user picks. Selection changes made by the code run under a
 * signal blocker, so they are not taken for a user's choice.
 */
#include "widget/weffectselector.h"

#include <QEvent>
#include <QFontMetrics>
#include <QSignalBlocker>

#include "effects/effect.h"
#include "effects/effectchainslot.h"
#include "effects/effectrack.h"
#include "effects/effectsmanager.h"
#include "effects/effectslot.h"
#include "skin/skincontext.h"
#include "widget/effectwidgetutils.h"
#include "widget/fontutils.h"

namespace {

// The list's rich text, the program's own with the effect's words escaped
// in it, as it is: the base tooltip would show the markup as text.
void setRichTooltip(WEffectSelector* pSelector, const QString& tooltip) {
    pSelector->setBaseTooltip(tooltip);
    // Comes second, so that this text stands whatever the call above has set.
    pSelector->setToolTip(tooltip);
}

} // namespace

WEffectSelector::WEffectSelector(QWidget* pParent, EffectsManager* pEffectsManager)
        : QComboBox(pParent),
          WBaseWidget(this),
          m_pEffectsManager(pEffectsManager),
          m_scaleFactor(1.0) {
    // Keyboard focus would let the arrow keys load effects.
    setFocusPolicy(Qt::NoFocus);
}

void WEffectSelector::setup(const QDomNode& node, const SkinContext& context) {
    m_scaleFactor = context.getScaleFactor();
    // Each lookup starts from the result of the one before, so the order of rack, chain slot and
    // effect slot matters.
    m_pRack = EffectWidgetUtils::findEffectRack(m_pEffectsManager, node, context);
    m_pChainSlot = EffectWidgetUtils::findEffectChainSlot(node, context, m_pRack);
    m_pEffectSlot = EffectWidgetUtils::findEffectSlot(node, context, m_pChainSlot);

    if (m_pEffectSlot) {
        connect(m_pEffectsManager, &EffectsManager::visibleEffectsUpdated,
                this, &WEffectSelector::populate);
        connect(m_pEffectSlot.data(), &EffectSlot::updated,
                this, &WEffectSelector::slotEffectUpdated);
        connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged),
                this, &WEffectSelector::slotEffectSelected);
    } else {
        context.logWarning(__FILE__, __LINE__, node)
                << "EffectSelector node could not attach to effect slot.";
    }
    // Also without a slot: the loaded id is then empty, and "None" becomes the current item.
    populate();
}

void WEffectSelector::populate() {
    // A combo box makes the first item added to an empty list current and signals it; unblocked,
    // each rebuild would load the first effect into the slot.
    const QSignalBlocker blocker(this);
    clear();

    const QFontMetrics metrics(font());
    if (m_pEffectsManager) {
        const QList<EffectManifestPointer> manifests =
                m_pEffectsManager->getVisibleEffectManifests();
        for (const EffectManifestPointer& pManifest : manifests) {
            const QString elidedName =
                    metrics.elidedText(pManifest->displayName(), Qt::ElideMiddle, width() - 2);
            // The id is kept as item data because the shown name may be cut and cannot identify
            // the effect. The two-argument arg() below fills both places in one pass, so a "%2"
            // inside an effect's name stays text.
            addItem(elidedName, QVariant(pManifest->id()));
            // Rich text, which the tooltip wraps; the manifest's words as
            // they are.
            setItemData(count() - 1,
                    QStringLiteral("<span/>") +
                            tr("%1: %2").arg(pManifest->name().toHtmlEscaped(),
                                    pManifest->description().toHtmlEscaped()),
                    Qt::ToolTipRole);
        }
    }
    // The null data marks this item for findEffectItem(), which looks for it when the id is empty.
    addItem(tr("None"), QVariant());
    setItemData(count() - 1, tr("No effect loaded."), Qt::ToolTipRole);

    // Still under the blocker above; the nested blocker in there restores the blocked state when
    // it ends instead of lifting it.
    slotEffectUpdated();
}

QString WEffectSelector::loadedEffectId() const {
    EffectPointer pEffect = m_pEffectSlot ? m_pEffectSlot->getEffect() : EffectPointer();
    return pEffect ? pEffect->getManifest()->id() : QString();
}

int WEffectSelector::findEffectItem(const QString& effectId) const {
    for (int i = 0; i < count(); ++i) {
        const QVariant data = itemData(i, Qt::UserRole);
        if (effectId.isEmpty() ? data.isNull() : data.toString() == effectId) {
            return i;
        }
    }
    return -1;
}

void WEffectSelector::slotEffectUpdated() {
    const int index = findEffectItem(loadedEffectId());
    if (index < 0) {
        return;
    }
    if (index != currentIndex()) {
        // The slot holds this effect already: showing it loads nothing.
        const QSignalBlocker blocker(this);
        setCurrentIndex(index);
    }
    // Also when the item was current already: a rebuilt list starts at its
    // first item, which may be the loaded effect.
    setRichTooltip(this, itemData(index, Qt::ToolTipRole).toString());
}

void WEffectSelector::slotEffectSelected(int newIndex) {
    // The index is -1 when the combo box has no current item.
    if (newIndex < 0 || !m_pRack || !m_pChainSlot || !m_pEffectSlot) {
        return;
    }
    const QString effectId = itemData(newIndex, Qt::UserRole).toString();
    // Picking the effect that is loaded already does not load it again. For "None" the id is
    // empty, which equals the loaded id of an empty slot.
    if (effectId != loadedEffectId()) {
        m_pRack->loadEffectToSlot(m_pChainSlot->getChainSlotNumber(),
                m_pEffectSlot->getIndexInChain(),
                effectId);
    }
    setRichTooltip(this, itemData(newIndex, Qt::ToolTipRole).toString());
}

bool WEffectSelector::event(QEvent* pEvent) {
    if (pEvent->type() == QEvent::ToolTip) {
        updateTooltip();
    } else if (pEvent->type() == QEvent::FontChange) {
        FontUtils::scalePixelSize(*this, m_scaleFactor);
        // Names are cut to fit the font's metrics, so a new font needs the list built again.
        populate();
    }
    return QComboBox::event(pEvent);
}
