#pragma once

#include "effects/defs.h"
#include "widget/wpushbutton.h"

class ConfigKey;
class EffectsManager;
class QAction;
class QActionGroup;
class QMenu;

// A push button on an effect's button parameter. A parameter with named
// steps gets one state per step and a menu of the steps on the right
// button; the checked step follows the control. GUI thread.
class WEffectPushButton : public WPushButton {
    Q_OBJECT
  public:
    WEffectPushButton(QWidget* pParent, EffectsManager* pEffectsManager);

    // Makes the choice menu.
    void setup(const QDomNode& node, const SkinContext& context) override;

    // With the key of the button's first left-button connection, after
    // Init.
    void setupEffectParameterSlot(const ConfigKey& configKey);

    // Null before set-up.
    QMenu* choiceMenu() const {
        return m_pButtonMenu;
    }

  public slots:
    void onConnectedControlChanged(double dParameter, double dValue) override;

  protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;

  private slots:
    void parameterUpdated();
    void slotActionChosen(QAction* pAction);

  private:
    void attachParameterSlot(EffectButtonParameterSlotPointer pParameterSlot);
    // Checks the first step whose value is exactly that.
    void checkStep(double value);

    EffectsManager* m_pEffectsManager;
    EffectButtonParameterSlotPointer m_pParameterSlot;
    QMenu* m_pButtonMenu;
    // Owns the menu's actions; replaced with them.
    QActionGroup* m_pStepGroup;
};
