#include "dialog/rateus.h"

#include "dialog/popupmanager.h"

const char RateUS::kStoreProductId[] = "tarvo";

RateUS::RateUS(QWidget* pParent, int mode)
        : QDialog(pParent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
          m_pParent(pParent),
          m_mode(mode) {
    m_ui.setupUi(this);
    connect(m_ui.RateButton, &QPushButton::clicked, this, &RateUS::RateButton);
    connect(m_ui.NotButton, &QPushButton::clicked, this, &QDialog::close);
    connect(m_ui.checkShowBox, &QCheckBox::stateChanged, this, &RateUS::stateChange);
    if (m_mode == kFirstLaunch) {
        PopupManager::instance()->openTutorial();
    }
}

void RateUS::RateButton() {
    PopupManager::instance()->showStoreReview(kStoreProductId);
    if (m_ui.checkShowBox->isChecked()) {
        PopupManager::instance()->setShowReviewAgain(false);
    }
    close();
}

void RateUS::CancelButton() {
    PopupManager::instance()->openTutorial();
    if (m_ui.checkShowBox->isChecked()) {
        PopupManager::instance()->setShowReviewAgain(false);
    }
    close();
}

void RateUS::stateChange(int checkState) {
    PopupManager::instance()->setShowReviewAgain(checkState == Qt::Unchecked);
}
