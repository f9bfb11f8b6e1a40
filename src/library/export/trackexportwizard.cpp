/*
 * Asks for a destination folder, then builds a worker and its dialog for that folder and runs the
 * dialog until it closes. The dialog starts and stops the worker; the wizard owns both.
 */
#include "library/export/trackexportwizard.h"

#include <QFileDialog>
#include <QStandardPaths>

#include "library/export/trackexportdlg.h"
#include "library/export/trackexportworker.h"
#include "util/existingfolder.h"

TrackExportWizard::TrackExportWizard(
        QWidget* parent, UserSettingsPointer pConfig, const QList<TrackPointer>& tracks)
        : m_parent(parent),
          m_pConfig(pConfig),
          m_tracks(tracks) {
}

TrackExportWizard::~TrackExportWizard() {
    // The dialog has stopped and waited for the worker when it closed.
    m_worker.reset();
    m_dialog.reset();
}

void TrackExportWizard::exportTracks() {
    if (!selectDestinationDirectory()) {
        // No folder chosen: on a first call there is no dialog to run either.
        return;
    }
    m_dialog->exec();
}

bool TrackExportWizard::selectDestinationDirectory() {
    const ConfigKey key(QStringLiteral("[Library]"), QStringLiteral("LastTrackCopyDirectory"));
    const QString lastDirectory = m_pConfig->getValue(key,
            QStandardPaths::writableLocation(QStandardPaths::MusicLocation));
    const QString destDir = QFileDialog::getExistingDirectory(nullptr,
            tr("Export Track Files To"),
            tarvo::existingFolderFor(lastDirectory),
            QFileDialog::ShowDirsOnly);
    if (destDir.isEmpty()) {
        return false;
    }
    // Stored before the export starts, so the folder is remembered even if the export is
    // cancelled.
    m_pConfig->set(key, ConfigValue(destDir));
    // The old dialog goes first, as it holds a plain pointer to the worker that the next line
    // replaces.
    m_dialog.reset();
    // A new worker for each export: the stop flag and an answer given for all files stay set in
    // the old one.
    m_worker = std::make_unique<TrackExportWorker>(destDir, m_tracks);
    m_dialog = std::make_unique<TrackExportDlg>(m_parent, m_pConfig, m_worker.get());
    return true;
}
