/*
 * On destruction, clears cleanFinish for an unfinished task before taskDone counts it, so waiters
 * see the result.
 */
#include "library/scanner/scannertask.h"

ScannerTask::ScannerTask(LibraryScanner* pScanner, ScanContextPointer pContext)
        : m_pScanner(pScanner),
          m_pContext(std::move(pContext)) {
    setAutoDelete(true);
}

ScannerTask::~ScannerTask() {
    if (!m_success) {
        m_pContext->cleanFinish = false;
    }
    m_pContext->taskDone();
}
