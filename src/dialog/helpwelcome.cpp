/*
 * Turns the clicks in the welcome popup into calls to PopupManager, which opens the tutorial and
 * stores whether to show the popup again. Both buttons close the window.
 */
#include "dialog/helpwelcome.h"

#include "dialog/popupmanager.h"

HelpWelcome::HelpWelcome(QWidget* pParent)
        : QDialog(pParent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    m_ui.setupUi(this);
    connect(m_ui.YesButton, &QPushButton::clicked, this, &HelpWelcome::YesButton);
    connect(m_ui.LaterButton, &QPushButton::clicked, this, &HelpWelcome::LaterButton);
    connect(m_ui.checkShow, &QCheckBox::stateChanged, this, &HelpWelcome::stateChange);
}

void HelpWelcome::YesButton() {
    PopupManager::instance()->openTutorial();
    // Ticking the box has already stored this through stateChange(); storing it again also covers
    // a box that was ticked before the signal was connected.
    if (m_ui.checkShow->isChecked()) {
        PopupManager::instance()->setShowHelpAgain(false);
    }
    close();
}

void HelpWelcome::LaterButton() {
    if (m_ui.checkShow->isChecked()) {
        PopupManager::instance()->setShowHelpAgain(false);
    }
    close();
}

void HelpWelcome::stateChange(int checkState) {
    PopupManager::instance()->setShowHelpAgain(checkState == Qt::Unchecked);
}
