/*
 * Runs the sidebar's playlist tree and its menu actions. A playlist's tree item carries its id as
 * data; playlistIdOfIndex() and indexOfPlaylist() translate between the two, and
 * rebuildChildModel() reads the items from the database. activateChild() and activatePlaylist()
 * remember the index and load the playlist into the one table model. Duplicate, rename, delete,
 * lock, analyse and Auto DJ work on the remembered index, import and export on the table model.
 * The change slots are empty here, so a derived class has to rebuild the tree.
 */
#include "library/baseplaylistfeature.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

#include "library/columncache.h"
#include "library/dao/playlistdao.h"
#include "library/export/trackexportwizard.h"
#include "library/library.h"
#include "library/parsercsv.h"
#include "library/parserm3u.h"
#include "library/parserpls.h"
#include "library/playlisttablemodel.h"
#include "library/trackcollection.h"
#include "library/treeitem.h"
#include "track/track.h"
#include "util/logger.h"
#include "util/existingfolder.h"

namespace {

const tarvo::Logger kLogger("BasePlaylistFeature");

const ConfigKey kLastPlaylistDirectoryKey(
        QStringLiteral("[Library]"), QStringLiteral("LastImportExportPlaylistDirectory"));
const ConfigKey kUseRelativePathKey(
        QStringLiteral("[Library]"), QStringLiteral("UseRelativePathOnExport"));

// The parser for the file's ending; null for an ending no parser reads.
std::unique_ptr<Parser> parserForFile(const QString& fileName) {
    // The ending is compared in lower case, so "SET.M3U" is read too.
    const QString lower = fileName.toLower();
    if (lower.endsWith(QLatin1String(".m3u")) || lower.endsWith(QLatin1String(".m3u8"))) {
        return std::make_unique<ParserM3u>();
    }
    if (lower.endsWith(QLatin1String(".pls"))) {
        return std::make_unique<ParserPls>();
    }
    if (lower.endsWith(QLatin1String(".csv"))) {
        return std::make_unique<ParserCsv>();
    }
    return nullptr;
}

} // namespace

// The table model is a QObject child of the feature, so the raw pointer needs no delete. A null
// library is allowed: then no selection signal is connected.
BasePlaylistFeature::BasePlaylistFeature(Library* pLibrary,
        UserSettingsPointer pConfig,
        TrackCollection* pTrackCollection,
        const char* modelSettingsNamespace)
        : LibraryFeature(pLibrary, std::move(pConfig)),
          m_pTrackCollection(pTrackCollection),
          m_playlistDao(pTrackCollection->getPlaylistDAO()),
          m_pPlaylistTableModel(
                  new PlaylistTableModel(this, pTrackCollection, modelSettingsNamespace)) {
    m_childModel.setRootItem(new TreeItem(this, QString(), QVariant()));
    if (pLibrary) {
        connect(pLibrary,
                &Library::trackSelected,
                this,
                &BasePlaylistFeature::slotTrackSelected);
    }
}

BasePlaylistFeature::~BasePlaylistFeature() = default;

int BasePlaylistFeature::playlistIdOfIndex(const QModelIndex& index) const {
    auto* pItem = static_cast<TreeItem*>(index.internalPointer());
    if (!index.isValid() || !pItem) {
        return -1;
    }
    bool ok = false;
    // toInt() fails on the root's empty data or on plain text, which sets them apart from a
    // playlist with id 0.
    const int playlistId = pItem->getData().toInt(&ok);
    return ok ? playlistId : -1;
}

QModelIndex BasePlaylistFeature::indexOfPlaylist(int playlistId) const {
    const TreeItem* pRoot = m_childModel.getRootItem();
    // Only the root's direct children are searched; a playlist nested below another item is not
    // found.
    for (int row = 0; pRoot && row < pRoot->childCount(); ++row) {
        TreeItem* pItem = pRoot->child(row);
        bool ok = false;
        // The conversion runs first and sets ok, which && then reads. Data that is no number
        // converts to 0, so without ok it would match a search for 0.
        if (pItem->getData().toInt(&ok) == playlistId && ok) {
            return m_childModel.indexOfItem(pItem);
        }
    }
    return QModelIndex();
}

void BasePlaylistFeature::activate() {
    emit enableCoverArtDisplay(true);
}

void BasePlaylistFeature::activateChild(const QModelIndex& index) {
    const int playlistId = playlistIdOfIndex(index);
    if (playlistId < 0 || !m_pPlaylistTableModel) {
        return;
    }
    // The activated playlist also becomes the target of the menu slots, which read this index.
    m_lastRightClickedIndex = index;
    m_pPlaylistTableModel->setTableModel(playlistId);
    emit showTrackModel(m_pPlaylistTableModel);
    emit enableCoverArtDisplay(true);
}

void BasePlaylistFeature::activatePlaylist(int playlistId) {
    // The playlist must be in the tree by now. A new one is found only if the tree was rebuilt
    // after its creation; otherwise nothing is shown.
    const QModelIndex index = indexOfPlaylist(playlistId);
    if (!index.isValid() || !m_pPlaylistTableModel) {
        return;
    }
    m_lastRightClickedIndex = index;
    m_pPlaylistTableModel->setTableModel(playlistId);
    emit showTrackModel(m_pPlaylistTableModel);
    emit enableCoverArtDisplay(true);
    // activateChild() starts from the tree's own index; here the choice comes from code, so the
    // index is also announced.
    emit featureSelect(this, index);
}

void BasePlaylistFeature::htmlLinkClicked(const QUrl& link) {
    if (link.path() == QLatin1String("create")) {
        slotCreatePlaylist();
    }
}

// The three change slots do nothing in the base class; a derived class can override them to keep
// its tree in step with the database.
void BasePlaylistFeature::slotPlaylistTableChanged(int playlistId) {
    Q_UNUSED(playlistId);
}

void BasePlaylistFeature::slotPlaylistContentChanged(QSet<int> playlistIds) {
    Q_UNUSED(playlistIds);
}

void BasePlaylistFeature::slotPlaylistTableRenamed(int playlistId, QString newName) {
    Q_UNUSED(playlistId);
    Q_UNUSED(newName);
}

void BasePlaylistFeature::showWarning(const QString& title, const QString& text) {
    QMessageBox::warning(nullptr, title, text);
}

QString BasePlaylistFeature::askPlaylistName(const QString& title,
        const QString& label,
        const QString& defaultName,
        const QString& failureTitle,
        const QString& unchanged) {
    while (true) {
        bool ok = false;
        // Trimming comes before the checks, so blanks alone count as an empty name and " Set " as
        // "Set".
        const QString answer = QInputDialog::getText(
                nullptr, title, label, QLineEdit::Normal, defaultName, &ok)
                                       .trimmed();
        // A null unchanged switches the comparison off, as slotCreatePlaylist() does. Otherwise
        // keeping the old name ends the dialog quietly, before the lookup below would report that
        // name as taken.
        if (!ok || (!unchanged.isNull() && answer == unchanged)) {
            return QString();
        }
        // Each warning leads back to the dialog, which offers defaultName again and not the
        // refused answer.
        if (m_playlistDao.getPlaylistIdFromName(answer) != -1) {
            showWarning(failureTitle, tr("A playlist by that name already exists."));
        } else if (answer.isEmpty()) {
            showWarning(failureTitle, tr("A playlist cannot have a blank name."));
        } else {
            return answer;
        }
    }
}

void BasePlaylistFeature::slotCreatePlaylist() {
    if (!m_pPlaylistTableModel) {
        return;
    }
    const QString name = askPlaylistName(tr("Create New Playlist"),
            tr("Enter name for new playlist:"),
            tr("New Playlist"),
            tr("Playlist Creation Failed"),
            QString());
    if (name.isEmpty()) {
        return;
    }
    const int playlistId = m_playlistDao.createPlaylist(name, PlaylistDAO::PLHT_VISIBLE);
    if (playlistId == -1) {
        showWarning(tr("Playlist Creation Failed"),
                tr("An unknown error occurred while creating playlist: ") + name);
        return;
    }
    activatePlaylist(playlistId);
}

void BasePlaylistFeature::slotDuplicatePlaylist() {
    const int oldId = playlistIdOfIndex(m_lastRightClickedIndex);
    if (oldId == -1) {
        return;
    }
    const QString oldName = m_playlistDao.getPlaylistName(oldId);
    // For a playlist "Set" the dialog offers "Set_copy" (before translation). Passing the old name
    // as unchanged makes accepting that name a cancel.
    const QString name = askPlaylistName(tr("Duplicate Playlist"),
            tr("Enter name for new playlist:"),
            oldName + tr("_copy", "[noun]"),
            tr("Playlist Creation Failed"),
            oldName);
    if (name.isEmpty()) {
        return;
    }
    const int newId = m_playlistDao.createPlaylist(name, PlaylistDAO::PLHT_VISIBLE);
    // The copy needs the new playlist's id, so creation comes first; the new playlist is shown
    // only when both steps succeed.
    if (newId != -1 && m_playlistDao.copyPlaylistTracks(oldId, newId)) {
        activatePlaylist(newId);
    }
}

void BasePlaylistFeature::slotRenamePlaylist() {
    const int playlistId = playlistIdOfIndex(m_lastRightClickedIndex);
    if (playlistId == -1) {
        return;
    }
    const QString oldName = m_playlistDao.getPlaylistName(playlistId);
    // The lock is checked before the dialog opens, so nobody types a name that would then be
    // refused.
    if (m_playlistDao.isPlaylistLocked(playlistId)) {
        kLogger.debug() << "Skipping playlist rename because playlist" << playlistId
                        << "is locked.";
        return;
    }
    const QString newName = askPlaylistName(tr("Rename Playlist"),
            tr("Enter new name for playlist:"),
            oldName,
            tr("Renaming Playlist Failed"),
            oldName);
    if (newName.isEmpty()) {
        return;
    }
    m_playlistDao.renamePlaylist(playlistId, newName);
}

void BasePlaylistFeature::slotDeletePlaylist() {
    const int playlistId = playlistIdOfIndex(m_lastRightClickedIndex);
    if (playlistId == -1) {
        return;
    }
    if (m_playlistDao.isPlaylistLocked(playlistId)) {
        kLogger.debug() << "Skipping playlist deletion because playlist" << playlistId
                        << "is locked.";
        return;
    }
    if (m_lastRightClickedIndex.isValid() && playlistId >= 0) {
        m_playlistDao.deletePlaylist(playlistId);
        // activate() is virtual: a derived class that overrides it decides what is shown once the
        // playlist is gone.
        activate();
    }
}

void BasePlaylistFeature::slotTogglePlaylistLock() {
    const int playlistId = playlistIdOfIndex(m_lastRightClickedIndex);
    if (playlistId == -1) {
        return;
    }
    const bool locked = !m_playlistDao.isPlaylistLocked(playlistId);
    if (!m_playlistDao.setPlaylistLocked(playlistId, locked)) {
        kLogger.debug() << "Failed to toggle lock of playlistId " << playlistId;
    }
}

void BasePlaylistFeature::slotAnalyzePlaylist() {
    const int playlistId = playlistIdOfIndex(m_lastRightClickedIndex);
    if (playlistId >= 0) {
        emit analyzeTracks(m_playlistDao.getTrackIds(playlistId));
    }
}

void BasePlaylistFeature::slotAddToAutoDJ() {
    queueToAutoDJ(false);
}

void BasePlaylistFeature::slotAddToAutoDJTop() {
    queueToAutoDJ(true);
}

void BasePlaylistFeature::queueToAutoDJ(bool top) {
    const int playlistId = playlistIdOfIndex(m_lastRightClickedIndex);
    if (playlistId >= 0) {
        m_playlistDao.addTracksToAutoDjQueue(m_playlistDao.getTrackIds(playlistId), top);
    }
}

QString BasePlaylistFeature::choosePlaylistFile() {
    const QStringList files = choosePlaylistFiles(QFileDialog::ExistingFiles);
    return files.isEmpty() ? QString() : files.first();
}

void BasePlaylistFeature::slotImportPlaylist() {
    if (!m_pPlaylistTableModel) {
        return;
    }
    const QString file = choosePlaylistFile();
    if (file.isEmpty()) {
        return;
    }
    // The folder is stored before the import, so it is kept even if the file turns out to have an
    // ending no parser reads.
    m_pConfig->setValue(kLastPlaylistDirectoryKey, QFileInfo(file).absoluteDir().absolutePath());
    slotImportPlaylistFile(file);
    activateChild(m_lastRightClickedIndex);
}

void BasePlaylistFeature::slotImportPlaylistFile(const QString& playlist_file) {
    // Files with an unknown ending are skipped without a message. The tracks go into the playlist
    // the table model holds, which slotCreateImportPlaylist() sets first.
    const std::unique_ptr<Parser> pParser = parserForFile(playlist_file);
    if (!pParser || !m_pPlaylistTableModel) {
        return;
    }
    const QList<QString> locations = pParser->parse(playlist_file);
    m_pPlaylistTableModel->addTracks(QModelIndex(), locations);
}

void BasePlaylistFeature::slotCreateImportPlaylist() {
    if (!m_pPlaylistTableModel) {
        return;
    }
    const QStringList files = choosePlaylistFiles(QFileDialog::ExistingFiles);
    if (files.isEmpty()) {
        return;
    }
    m_pConfig->setValue(
            kLastPlaylistDirectoryKey, QFileInfo(files.first()).absoluteDir().absolutePath());
    int lastPlaylistId = -1;
    for (const QString& file : files) {
        const QString fileName = QFileInfo(file).fileName();
        // The name ends at the first dot: "Live.2.m3u" gives "Live". Without a dot indexOf()
        // returns -1, and left(-1) keeps the whole name.
        const QString baseName = fileName.left(fileName.indexOf(QLatin1Char('.')));
        QString name = baseName;
        // The number is added to baseName, not to the last try, so taken names lead from "Mix" to
        // "Mix1" and "Mix2", not "Mix12".
        for (int i = 1; m_playlistDao.getPlaylistIdFromName(name) != -1; ++i) {
            name = baseName + QString::number(i);
        }
        const int playlistId = m_playlistDao.createPlaylist(name, PlaylistDAO::PLHT_VISIBLE);
        if (playlistId == -1) {
            showWarning(tr("Playlist Creation Failed"),
                    tr("An unknown error occurred while creating playlist: ") + name);
            // Playlists made from earlier files of the selection stay; the remaining files are not
            // read.
            return;
        }
        // slotImportPlaylistFile() adds to the model's current playlist, so the model must move to
        // the new one first.
        m_pPlaylistTableModel->setTableModel(playlistId);
        slotImportPlaylistFile(file);
        lastPlaylistId = playlistId;
    }
    activatePlaylist(lastPlaylistId);
}

// The caller owns the result and holds it in a unique_ptr; its deletion also takes it off this
// object's list of children. The separate settings namespace keeps the sort order set here apart
// from the one stored for the shown table.
PlaylistTableModel* BasePlaylistFeature::createExportModel(int playlistId) {
    auto* pModel = new PlaylistTableModel(
            this, m_pTrackCollection, "tarvo.db.model.playlist_export", false);
    pModel->setTableModel(playlistId);
    pModel->sort(pModel->fieldIndex(ColumnCache::PlaylistPosition), Qt::AscendingOrder);
    pModel->select();
    return pModel;
}

void BasePlaylistFeature::slotExportPlaylist() {
    if (!m_pPlaylistTableModel) {
        return;
    }
    const int playlistId = m_pPlaylistTableModel->getPlaylist();
    const QString playlistName = m_playlistDao.getPlaylistName(playlistId);
    kLogger.debug() << "Export playlist" << playlistName;

    const QString startDirectory = m_pConfig->getValue<QString>(kLastPlaylistDirectoryKey,
            QStandardPaths::writableLocation(QStandardPaths::MusicLocation));
    QString selectedFilter = tr("M3U Playlist (*.m3u)");
    QString fileName = QFileDialog::getSaveFileName(nullptr,
            tr("Export Playlist"),
            tarvo::existingFolderFor(startDirectory) + QLatin1Char('/') + playlistName,
            tr("M3U Playlist (*.m3u);;M3U8 Playlist (*.m3u8);;"
               "PLS Playlist (*.pls);;Text CSV (*.csv);;Readable Text (*.txt)"),
            &selectedFilter);
    if (fileName.isEmpty()) {
        return;
    }
    QFileInfo fileInfo(fileName);
    // A suffix typed by the user wins over the chosen filter; the filter's ending is added only to
    // a name without one.
    if (fileInfo.suffix().isEmpty()) {
        // "M3U8 Playlist (*.m3u8)" gives "m3u8".
        QString suffix = selectedFilter.section(QLatin1Char('.'), 1, 1);
        // section() leaves "m3u8)", and the closing bracket is cut off here.
        suffix.chop(1);
        if (!suffix.isEmpty()) {
            fileName.append(QLatin1Char('.')).append(suffix);
        }
        fileInfo = QFileInfo(fileName);
    }
    m_pConfig->setValue(kLastPlaylistDirectoryKey, fileInfo.absoluteDir().absolutePath());

    const std::unique_ptr<PlaylistTableModel> pExportModel(createExportModel(playlistId));
    const bool useRelativePath = m_pConfig->getValue<bool>(kUseRelativePathKey, false);
    // Taken after the suffix was added, since the format below follows the file name alone and not
    // the filter.
    const QString lower = fileName.toLower();
    // CSV and readable text are written from the model's columns; the playlist formats below need
    // the locations only.
    if (lower.endsWith(QLatin1String(".csv"))) {
        ParserCsv::writeCSVFile(fileName, pExportModel.get(), useRelativePath);
        return;
    }
    if (lower.endsWith(QLatin1String(".txt"))) {
        const bool history =
                m_playlistDao.getHiddenType(playlistId) == PlaylistDAO::PLHT_SETLOG;
        ParserCsv::writeReadableTextFile(fileName, pExportModel.get(), history);
        return;
    }
    QList<QString> locations;
    for (int row = 0; row < pExportModel->rowCount(); ++row) {
        // Column 0 merely names the row: getTrackLocation() moves to the location column itself.
        locations.append(pExportModel->getTrackLocation(pExportModel->index(row, 0)));
    }
    if (lower.endsWith(QLatin1String(".pls"))) {
        ParserPls::writePLSFile(fileName, locations, useRelativePath);
    } else if (lower.endsWith(QLatin1String(".m3u8"))) {
        ParserM3u::writeM3U8File(fileName, locations, useRelativePath);
    } else {
        if (!lower.endsWith(QLatin1String(".m3u"))) {
            kLogger.debug() << "Appending .m3u and exporting to M3U:" << fileName;
            // A name such as "Set 1.5" has a suffix but no known format and becomes "Set 1.5.m3u".
            fileName.append(QStringLiteral(".m3u"));
        }
        ParserM3u::writeM3UFile(fileName, locations, useRelativePath);
    }
}

void BasePlaylistFeature::slotExportTrackFiles() {
    if (!m_pPlaylistTableModel) {
        return;
    }
    const std::unique_ptr<PlaylistTableModel> pExportModel(
            createExportModel(m_pPlaylistTableModel->getPlaylist()));
    QList<TrackPointer> tracks;
    for (int row = 0; row < pExportModel->rowCount(); ++row) {
        // Rows whose track cannot be had give a null pointer and are left out of the export.
        if (const TrackPointer pTrack = pExportModel->getTrack(pExportModel->index(row, 0))) {
            tracks.append(pTrack);
        }
    }
    TrackExportWizard wizard(nullptr, m_pConfig, tracks);
    wizard.exportTracks();
}

void BasePlaylistFeature::slotTrackSelected(TrackPointer pTrack) {
    m_pSelectedTrack = pTrack;
    // The set is kept as a member because rebuildChildModel() reads it to mark the items of a new
    // tree.
    m_playlistsSelectedTrackIsIn.clear();
    m_playlistDao.getPlaylistsTrackIsIn(
            pTrack ? pTrack->getId() : TrackId(), &m_playlistsSelectedTrackIsIn);
    TreeItem* pRoot = m_childModel.getRootItem();
    for (int row = 0; pRoot && row < pRoot->childCount(); ++row) {
        TreeItem* pItem = pRoot->child(row);
        bool ok = false;
        const int playlistId = pItem->getData().toInt(&ok);
        // Items with children or without a numeric id are not taken for playlists and keep their
        // look.
        if (!pItem->hasChildren() && ok) {
            pItem->setBold(m_playlistsSelectedTrackIsIn.contains(playlistId));
        }
    }
    m_childModel.repaintAll();
}

void BasePlaylistFeature::slotResetSelectedTrack() {
    slotTrackSelected(TrackPointer());
}

void BasePlaylistFeature::rebuildChildModel(int hiddenType) {
    // The new tree is filled first and handed over in one step. If the query fails, the tree is
    // replaced all the same and ends up empty.
    auto* pRoot = new TreeItem(this, QString(), QVariant());
    QSqlQuery query(m_pTrackCollection->database());
    query.prepare(QStringLiteral(
            "SELECT id, name FROM Playlists WHERE hidden = :hidden ORDER BY name COLLATE NOCASE"));
    query.bindValue(QStringLiteral(":hidden"), hiddenType);
    if (query.exec()) {
        while (query.next()) {
            const int playlistId = query.value(0).toInt();
            TreeItem* pItem = pRoot->appendChild(query.value(1).toString(), playlistId);
            pItem->setBold(m_playlistsSelectedTrackIsIn.contains(playlistId));
        }
    } else {
        kLogger.warning() << "Reading the playlists failed:" << query.lastError().text();
    }
    m_childModel.setRootItem(pRoot);
}
