#pragma once

#include <QDialog>

#include "ui_rateus.h"

// The popup that asks the user to rate the application in the store. In
// its first-launch form it also opens the online tutorial. GUI thread.
class RateUS : public QDialog {
    Q_OBJECT
  public:
    enum Mode {
        kNormal = 0,
        kFirstLaunch = 1,
    };

    RateUS(QWidget* pParent, int mode);

    int mode() const {
        return m_mode;
    }

    // The application's product id in the store.
    static const char kStoreProductId[];

  public slots:
    void RateButton();
    // Opens the tutorial; no widget of the form leads here.
    void CancelButton();
    void stateChange(int checkState);

  private:
    Ui::RateUS m_ui;
    QWidget* const m_pParent;
    const int m_mode;
};
