#pragma once

#include <QDialog>

#include "ui_helpwelcome.h"

// The welcome popup: offers the online tutorial; its check box asks not to
// show it again. GUI thread.
class HelpWelcome : public QDialog {
    Q_OBJECT
  public:
    explicit HelpWelcome(QWidget* pParent);

  public slots:
    void YesButton();
    void LaterButton();
    void stateChange(int checkState);

  private:
    Ui::HelpWelcome m_ui;
};
