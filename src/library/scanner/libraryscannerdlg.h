#pragma once

#include <QString>
#include <QWidget>

#include "util/performancetimer.h"

// The scan's progress window: shown only once a scan has lasted more than
// two seconds, and not again after a cancel.
class LibraryScannerDlg : public QWidget {
    Q_OBJECT
  public:
    LibraryScannerDlg(QWidget* pParent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~LibraryScannerDlg() override = default;

  public slots:
    void slotUpdate(QString path);
    void slotUpdateCover(QString path);
    void slotCancel();
    void slotScanFinished();
    void slotScanStarted();

  signals:
    void scanCancelled();
    void progress(QString);

  private:
    // Shows the window when due; true when it is visible.
    bool showIfDue();

    PerformanceTimer m_timer;
    bool m_bCancelled = false;
};
