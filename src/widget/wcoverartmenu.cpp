/*
 * Turns the menu's actions into signals that describe a cover choice, without changing a track or
 * a file. Choosing and clearing both build a fresh CoverInfoRelative and send it through
 * coverInfoSelected; reloading carries no data and has its own signal. The info given to
 * setCoverInfo only decides where the file dialog opens, so it has to be set before the menu is
 * shown.
 */
#include "widget/wcoverartmenu.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>

#include "track/coverartutils.h"
#include "util/logger.h"
#include "util/sandbox.h"

namespace {

const tarvo::Logger kLogger("WCoverArtMenu");

} // namespace

WCoverArtMenu::WCoverArtMenu(QWidget* pParent)
        : QMenu(pParent),
          //: change cover art location
          m_pChange(new QAction(tr("Choose new cover"), this)),
          //: reload cover art from file metadata or folder
          m_pReload(new QAction(tr("Reload from file/folder"), this)),
          //: clears the set cover art -- does not touch files on disk
          m_pUnset(new QAction(tr("Clear cover"), this)) {
    connect(m_pChange, &QAction::triggered, this, &WCoverArtMenu::slotChange);
    addAction(m_pChange);
    connect(m_pUnset, &QAction::triggered, this, &WCoverArtMenu::slotUnset);
    addAction(m_pUnset);
    connect(m_pReload, &QAction::triggered, this, &WCoverArtMenu::reloadCoverArt);
    addAction(m_pReload);
}

void WCoverArtMenu::setCoverInfo(const CoverInfo& info) {
    m_coverInfo = info;
}

void WCoverArtMenu::slotChange() {
    const QFileInfo trackFile = m_coverInfo.trackLocation.isEmpty()
            ? QFileInfo()
            : QFileInfo(m_coverInfo.trackLocation);
    QString startFolder;
    if (m_coverInfo.type == CoverInfoRelative::FILE) {
        // A relative cover location is resolved against the track's folder, an absolute one is
        // taken as it is. For /music/a/song.mp3 and art/front.jpg the dialog opens in
        // /music/a/art.
        const QFileInfo cover(trackFile.dir(), m_coverInfo.coverLocation);
        startFolder = cover.absolutePath();
    } else if (!m_coverInfo.trackLocation.isEmpty()) {
        startFolder = trackFile.absolutePath();
    }

    QStringList patterns;
    for (const QString& extension : CoverArtUtils::supportedCoverArtExtensions()) {
        patterns.append(QStringLiteral("*.") + extension);
    }
    const QString filter =
            QStringLiteral("%1 (%2)").arg(tr("Image Files"), patterns.join(QLatin1Char(' ')));
    const QString chosen = chooseCoverFile(tr("Change Cover Art"), startFolder, filter);
    if (chosen.isEmpty()) {
        return;
    }

    const QFileInfo chosenFile(chosen);
    // Taken before the image is read and held until the slot ends, so that a sandboxed program may
    // open the file.
    const SecurityTokenPointer pToken = Sandbox::openSecurityToken(chosenFile, true);
    const QImage image(chosenFile.absoluteFilePath());
    // A file that does not decode as an image sends no signal, so the current cover stays.
    if (image.isNull()) {
        return;
    }
    CoverInfoRelative info;
    info.source = CoverInfoRelative::USER_SELECTED;
    info.type = CoverInfoRelative::FILE;
    info.coverLocation = chosen;
    // The hash is taken from the decoded image; WCoverArt compares it with the cache's answer to
    // tell whether a cover is still the wanted one.
    info.hash = CoverArtUtils::calculateHash(image);
    kLogger.debug() << "WCoverArtMenu::slotChange emit" << info;
    emit coverInfoSelected(info);
}

QString WCoverArtMenu::chooseCoverFile(
        const QString& title, const QString& folder, const QString& filter) {
    return QFileDialog::getOpenFileName(this, title, folder, filter);
}

void WCoverArtMenu::slotUnset() {
    // Clearing is itself a user's choice: the source says so, while type NONE and hash 0 say that
    // there is no cover.
    CoverInfoRelative info;
    info.source = CoverInfoRelative::USER_SELECTED;
    info.type = CoverInfoRelative::NONE;
    info.hash = 0;
    kLogger.debug() << "WCoverArtMenu::slotUnset emit" << info;
    emit coverInfoSelected(info);
}
