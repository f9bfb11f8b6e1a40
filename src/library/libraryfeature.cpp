/*
 * Holds what the sidebar features share: the settings pointer and a modal dialog for choosing
 * playlist files.
 */
#include "library/libraryfeature.h"
#include "util/existingfolder.h"

#include <QStandardPaths>
#include <utility>

namespace {

const ConfigKey kLastPlaylistDirectoryKey(
        QStringLiteral("[Library]"), QStringLiteral("LastImportExportPlaylistDirectory"));

} // namespace

LibraryFeature::LibraryFeature(QObject* pParent, UserSettingsPointer pConfig)
        : QObject(pParent),
          m_pConfig(std::move(pConfig)) {
}

QStringList LibraryFeature::choosePlaylistFiles(QFileDialog::FileMode mode) {
    const QString musicFolder = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    // The music folder stands in both when there are no settings and when no folder has been
    // stored yet.
    const QString lastDirectory = m_pConfig
            ? m_pConfig->getValue<QString>(kLastPlaylistDirectoryKey, musicFolder)
            : musicFolder;
    QFileDialog dialog(nullptr,
            tr("Import Playlist"),
            tarvo::existingFolderFor(lastDirectory),
            tr("Playlist Files (*.m3u *.m3u8 *.pls *.csv)"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The caller's mode decides whether one file or several can be picked.
    dialog.setFileMode(mode);
    dialog.setModal(true);
    // Blocks until the dialog closes; a cancelled dialog gives an empty list, so callers need no
    // separate flag.
    if (dialog.exec() != QDialog::Accepted) {
        return QStringList();
    }
    return dialog.selectedFiles();
}
