#pragma once

#include <QDialog>

#include "ui_aboutmedialog.h"

// The product's About box: its home page, where its source is, and the
// licence text. GUI thread.
class AboutMeDialog : public QDialog {
    Q_OBJECT
  public:
    explicit AboutMeDialog(QWidget* pParent);

  public slots:
    void ShowLicense();

  protected:
    // Reads the licence from that file instead (tests).
    AboutMeDialog(QWidget* pParent, const QString& licencePath);

  private:
    Ui::AboutMeDialog m_ui;
    const QString m_licencePath;
};
