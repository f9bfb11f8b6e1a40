#pragma once

#include <QComboBox>

#include "effects/defs.h"
#include "widget/wbasewidget.h"

class EffectsManager;
class QDomNode;
class SkinContext;

// Lists the effects offered to the user and "None"; choosing one loads it
// into the widget's effect slot, and the list follows what the slot holds.
// GUI thread.
class WEffectSelector : public QComboBox, public WBaseWidget {
    Q_OBJECT
  public:
    WEffectSelector(QWidget* pParent, EffectsManager* pEffectsManager);

    // The slot of <EffectRack>/<EffectRackGroup>, <EffectUnit>/
    // <EffectUnitGroup> and <Effect>; without one the list only shows.
    void setup(const QDomNode& node, const SkinContext& context);

  protected:
    bool event(QEvent* pEvent) override;

  private slots:
    void slotEffectUpdated();
    void slotEffectSelected(int newIndex);
    void populate();

  private:
    // The id of the effect in the slot; empty when there is none.
    QString loadedEffectId() const;
    // The first item whose data is that id ("None" for an empty one); -1
    // when there is none.
    int findEffectItem(const QString& effectId) const;

    EffectsManager* m_pEffectsManager;
    EffectSlotPointer m_pEffectSlot;
    EffectChainSlotPointer m_pChainSlot;
    EffectRackPointer m_pRack;
    double m_scaleFactor;
};
