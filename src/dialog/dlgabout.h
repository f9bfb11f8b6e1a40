#pragma once

#include <QDialog>
#include <QString>

#include "ui_dlgaboutdlg.h"

// The About dialog: logo, version, credits and the licence text. Built
// once in the constructor; it deletes itself when closed, so a caller
// that opens one per request keeps no closed ones around. GUI thread.
class DlgAbout : public QDialog, public Ui::DlgAboutDlg {
    Q_OBJECT
  public:
    explicit DlgAbout(QWidget* pParent);

    // The version, then "(build <branch> r<details>)" when either of the
    // others is not empty.
    static QString versionText(const QString& version,
            const QString& branch,
            const QString& buildDetails);
};
