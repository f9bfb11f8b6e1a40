/*
 * Shows how a library scan is getting on, in a window that stays hidden until it is due. The
 * scan's start arms a timer, and each reported path checks it, shows the window when the time is
 * up, and passes its text on through the progress signal.
 */
#include "library/scanner/libraryscannerdlg.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "util/logger.h"

namespace {

const tarvo::Logger kLogger("LibraryScannerDlg");

constexpr qint64 kShowAfterNanos = 2000000000;

} // namespace

LibraryScannerDlg::LibraryScannerDlg(QWidget* pParent, Qt::WindowFlags flags)
        : QWidget(pParent, flags) {
    setWindowIcon(QIcon(":/images/tarvo_icon.svg"));

    // Everything created here has this window as its parent, which deletes it, so nothing is freed
    // by hand.
    auto* pLayout = new QVBoxLayout(this);

    auto* pLabel = new QLabel(
            tr("It's taking Tarvo a minute to scan your music library, please wait..."), this);
    pLayout->addWidget(pLabel);

    auto* pCancel = new QPushButton(tr("Cancel"), this);
    connect(pCancel, &QPushButton::clicked, this, &LibraryScannerDlg::slotCancel);
    pLayout->addWidget(pCancel);

    auto* pProgress = new QLabel(this);
    // A path is shown as it is, never read as markup.
    pProgress->setTextFormat(Qt::PlainText);
    pProgress->setWordWrap(true);
    pProgress->setMinimumWidth(600);
    pProgress->setAlignment(Qt::AlignTop);
    connect(this, &LibraryScannerDlg::progress, pProgress, &QLabel::setText);
    pLayout->addWidget(pProgress);

    setWindowTitle(tr("Library Scanner"));
}

// Nothing wakes up when the time has passed: the check runs with a path report, so a scan that
// reports none stays without a window.
bool LibraryScannerDlg::showIfDue() {
    if (!m_bCancelled && m_timer.isValid() && m_timer.elapsed().toIntegerNanos() > kShowAfterNanos) {
        show();
    }
    return isVisible();
}

void LibraryScannerDlg::slotUpdate(QString path) {
    if (showIfDue()) {
        emit progress(tr("Scanning: ") + path);
    }
}

void LibraryScannerDlg::slotUpdateCover(QString path) {
    if (showIfDue()) {
        emit progress(QStringLiteral("%1: %2").arg(tr("Scanning cover art (safe to cancel)"), path));
    }
}

void LibraryScannerDlg::slotCancel() {
    kLogger.debug() << "Cancelling library scan...";
    // Path reports that arrive after hide() find the flag set and cannot bring the window back
    // before the next slotScanStarted().
    m_bCancelled = true;
    emit scanCancelled();
    hide();
}

void LibraryScannerDlg::slotScanFinished() {
    // The timer is still running, so without the flag a late path report would open the window
    // after the scan's end.
    m_bCancelled = true;
    hide();
}

void LibraryScannerDlg::slotScanStarted() {
    m_bCancelled = false;
    m_timer.start();
}
