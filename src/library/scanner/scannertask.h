#pragma once

#include <QFileInfo>
#include <QObject>
#include <QRunnable>
#include <QStringList>

#include "library/scanner/scancontext.h"
#include "util/sandbox.h"

class LibraryScanner;

// One piece of a scan, run on the scanner's pool thread and deleted by the
// pool afterwards. Its signals reach the scanner's thread queued. A task
// that did not complete marks the scan unclean; every task counts as done
// on the scan context when it is deleted.
class ScannerTask : public QObject, public QRunnable {
    Q_OBJECT
  public:
    ScannerTask(LibraryScanner* pScanner, ScanContextPointer pContext);
    ~ScannerTask() override;

  signals:
    void taskDone(bool success);
    void queueTask(ScannerTask* pTask);
    void directoryHashedAndScanned(QString directoryPath, bool newDirectory, int hash);
    void directoryUnchanged(QString directoryPath);
    void trackExists(QString filePath);
    void addNewTrack(QString filePath);
    void progressLoading(QString fileName);
    void progressHashing(QString directoryPath);

  protected:
    LibraryScanner* const m_pScanner;
    const ScanContextPointer m_pContext;
    bool m_success = false;
};

Q_DECLARE_METATYPE(ScannerTask*)
