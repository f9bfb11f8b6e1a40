/*
 * Runs an export worker thread behind a modal dialog and turns its signals into progress,
 * questions and an ending. Showing the dialog starts the thread, whose signals arrive queued on
 * the GUI thread. The end of the export, a failure, the Cancel button and Escape all lead to
 * cancelButtonClicked(), which stops the thread and waits for it before the dialog closes. While a
 * question is open the worker waits, and the answer goes back through the promise that came with
 * the signal.
 */
#include "library/export/trackexportdlg.h"

#include <QMessageBox>
#include <QShowEvent>

#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("TrackExportDlg");

} // namespace

TrackExportDlg::TrackExportDlg(
        QWidget* parent, UserSettingsPointer pConfig, TrackExportWorker* worker)
        : QDialog(parent),
          m_pConfig(pConfig),
          m_exporter(worker) {
    setupUi(this);
    connect(cancelButton, &QPushButton::clicked, this, &TrackExportDlg::cancelButtonClicked);
    exportProgress->setMinimum(0);
    // A provisional range until the first progress signal brings the real count.
    exportProgress->setMaximum(1);
    exportProgress->setValue(0);
    statusLabel->setText(QString());
    setModal(true);
    if (m_exporter) {
        connect(m_exporter, &TrackExportWorker::progress, this, &TrackExportDlg::slotProgress);
        connect(m_exporter,
                &TrackExportWorker::askOverwriteMode,
                this,
                &TrackExportDlg::slotAskOverwriteMode);
        connect(m_exporter, &TrackExportWorker::canceled, this, &TrackExportDlg::cancelButtonClicked);
    }
}

TrackExportDlg::~TrackExportDlg() = default;

void TrackExportDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_exporter) {
        kLogger.debug() << "Programming error: did not initialize m_exporter, about to crash";
        return;
    }
    // QThread::start() does nothing while the thread runs, so a repeated show event during an
    // export starts no second one.
    m_exporter->start(QThread::InheritPriority);
}

void TrackExportDlg::slotProgress(QString filename, int progress, int count) {
    // The worker reports i before a file and i + 1 after it: two files give 0, 1, 1, 2 of 2, so
    // the values meet once, after the last file.
    if (progress == count) {
        statusLabel->setText(tr("Export finished"));
        cancelButtonClicked();
    } else {
        statusLabel->setText(tr("Exporting %1").arg(filename));
    }
    exportProgress->setMinimum(0);
    exportProgress->setMaximum(count);
    exportProgress->setValue(progress);
}

void TrackExportDlg::slotAskOverwriteMode(
        QString filename, std::promise<TrackExportWorker::OverwriteAnswer>* promise) {
    // The question reaches the dialog queued: the export may have stopped,
    // and the promise gone, since it was asked.
    if (!m_exporter || !m_exporter->isOverwriteQuestionOpen(promise)) {
        return;
    }
    // The box runs an event loop, and the export may be stopped meanwhile. The worker then refuses
    // the answer, so a promise that is gone is not touched.
    m_exporter->answerOverwriteQuestion(promise, askUser(filename));
}

TrackExportWorker::OverwriteAnswer TrackExportDlg::askUser(const QString& filename) {
    QMessageBox box(QMessageBox::Warning,
            tr("Overwrite Existing File?"),
            tr("\"%1\" already exists, overwrite?").arg(filename),
            QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No |
                    QMessageBox::NoToAll | QMessageBox::Cancel,
            nullptr,
            Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box.setDefaultButton(QMessageBox::No);
    box.setButtonText(QMessageBox::Yes, tr("&Overwrite"));
    box.setButtonText(QMessageBox::YesToAll, tr("Over&write All"));
    box.setButtonText(QMessageBox::No, tr("&Skip"));
    box.setButtonText(QMessageBox::NoToAll, tr("Skip &All"));
    switch (box.exec()) {
    case QMessageBox::Yes:
        return TrackExportWorker::OverwriteAnswer::OVERWRITE;
    case QMessageBox::YesToAll:
        return TrackExportWorker::OverwriteAnswer::OVERWRITE_ALL;
    case QMessageBox::No:
        return TrackExportWorker::OverwriteAnswer::SKIP;
    case QMessageBox::NoToAll:
        return TrackExportWorker::OverwriteAnswer::SKIP_ALL;
    // Cancel, and also closing the box with Escape.
    default:
        return TrackExportWorker::OverwriteAnswer::CANCEL;
    }
}

void TrackExportDlg::cancelButtonClicked() {
    // The worker's canceled() and the end of the progress may both arrive.
    if (m_finishing) {
        return;
    }
    // The warning box below runs an event loop that can deliver a queued signal to this method
    // again.
    m_finishing = true;
    if (m_exporter) {
        // A question still open ends as CANCEL, so the wait is short.
        m_exporter->stop();
        m_exporter->wait();
        // Read after wait(), because the worker writes the message without a lock.
        const QString message = m_exporter->errorMessage();
        if (!message.isEmpty()) {
            QMessageBox::warning(nullptr, tr("Export Error"), message, QMessageBox::Ok,
                    QMessageBox::Ok);
        }
    }
    hide();
    accept();
    m_finishing = false;
}

void TrackExportDlg::reject() {
    // QDialog::reject() is not called: it would close the dialog while the thread still runs.
    cancelButtonClicked();
}
