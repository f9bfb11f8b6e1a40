/*
 * Turns a push button into a chooser for an effect's button parameter. parameterUpdated() takes
 * the steps from the parameter's manifest and rebuilds the number of states and the menu from
 * them. The check mark then follows control changes and the button's own mouse events through
 * checkStep(), while a menu choice goes to the control through slotActionChosen(). setup() has to
 * come before the slot is attached, because the menu is filled only if it exists.
 */
#include "widget/weffectpushbutton.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMouseEvent>

#include "effects/effectbuttonparameterslot.h"
#include "preferences/configkey.h"
#include "widget/effectwidgetutils.h"

WEffectPushButton::WEffectPushButton(QWidget* pParent, EffectsManager* pEffectsManager)
        : WPushButton(pParent),
          m_pEffectsManager(pEffectsManager),
          m_pButtonMenu(nullptr),
          m_pStepGroup(nullptr) {
}

void WEffectPushButton::setup(const QDomNode& node, const SkinContext& context) {
    WPushButton::setup(node, context);
    // A repeated setup keeps the one menu and its one connection; a second connection would run
    // slotActionChosen() twice for a choice.
    if (!m_pButtonMenu) {
        m_pButtonMenu = new QMenu(this);
        connect(m_pButtonMenu, &QMenu::triggered, this, &WEffectPushButton::slotActionChosen);
    }
}

void WEffectPushButton::setupEffectParameterSlot(const ConfigKey& configKey) {
    EffectButtonParameterSlotPointer pParameterSlot = EffectWidgetUtils::buttonParameterSlotForKey(
            m_pEffectsManager, configKey, "EffectPushButton");
    if (pParameterSlot) {
        attachParameterSlot(pParameterSlot);
    }
}

void WEffectPushButton::attachParameterSlot(EffectButtonParameterSlotPointer pParameterSlot) {
    EffectWidgetUtils::attachSlot(
            this, &m_pParameterSlot, pParameterSlot, &WEffectPushButton::parameterUpdated);
}

void WEffectPushButton::parameterUpdated() {
    setBaseTooltip(EffectWidgetUtils::parameterTooltip(m_pParameterSlot.data()));

    if (m_pButtonMenu) {
        m_pButtonMenu->clear();
    }
    // The actions are children of the group, not of the menu, so deleting the group is what frees
    // them.
    delete m_pStepGroup;
    // The early return below can leave without a new group, and the next update would otherwise
    // delete the old one again.
    m_pStepGroup = nullptr;

    QList<QPair<QString, double>> steps;
    if (m_pParameterSlot) {
        EffectManifestParameterPointer pManifest = m_pParameterSlot->getManifest();
        if (pManifest) {
            steps = pManifest->getSteps();
        }
    }
    // Three steps give three states; a parameter without steps gets two, as an on/off button has.
    setNumberOfStates(steps.isEmpty() ? 2 : steps.size());

    if (steps.isEmpty() || !m_pButtonMenu) {
        return;
    }
    const double value = getControlParameterLeft();
    m_pStepGroup = new QActionGroup(m_pButtonMenu);
    // Exclusive, so checking one step unchecks the step before it.
    m_pStepGroup->setExclusive(true);
    for (const auto& step : qAsConst(steps)) {
        auto* pAction = new QAction(step.first, m_pStepGroup);
        pAction->setCheckable(true);
        pAction->setData(step.second);
        pAction->setChecked(step.second == value);
        m_pButtonMenu->addAction(pAction);
    }
}

void WEffectPushButton::checkStep(double value) {
    if (!m_pButtonMenu) {
        return;
    }
    const QList<QAction*> actions = m_pButtonMenu->actions();
    for (QAction* pAction : actions) {
        if (pAction->data().toDouble() == value) {
            pAction->setChecked(true);
            return;
        }
    }
}

void WEffectPushButton::onConnectedControlChanged(double dParameter, double dValue) {
    checkStep(dValue);
    WPushButton::onConnectedControlChanged(dParameter, dValue);
}

void WEffectPushButton::mousePressEvent(QMouseEvent* pEvent) {
    if (pEvent->button() == Qt::RightButton && m_pButtonMenu &&
            !m_pButtonMenu->actions().isEmpty()) {
        // No nested event loop inside the press; the choice arrives as
        // triggered().
        m_pButtonMenu->popup(pEvent->globalPos());
        return;
    }
    // The base class goes first: the press can change the control, and the check has to match the
    // value after it.
    WPushButton::mousePressEvent(pEvent);
    checkStep(getControlParameterLeft());
}

void WEffectPushButton::mouseReleaseEvent(QMouseEvent* pEvent) {
    WPushButton::mouseReleaseEvent(pEvent);
    checkStep(getControlParameterLeft());
}

void WEffectPushButton::slotActionChosen(QAction* pAction) {
    pAction->setChecked(true);
    setControlParameter(pAction->data().toDouble());
}
