/*
 * Shows the visible playlists in the library tree, keeps it in step with the playlist table, and
 * provides context menus and the dropping of files onto a playlist. Signals of m_playlistDao about
 * playlists lead to rebuild(), while a change of tracks only reloads the table on show. The
 * right-click handlers set m_lastRightClickedIndex before they open a menu, and rebuild() replaces
 * it, because an index belongs to the tree it was taken from.
 */
#include "library/playlistfeature.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

#include "library/dao/playlistdao.h"
#include "library/dao/trackdao.h"
#include "library/playlisttablemodel.h"
#include "library/trackcollection.h"
#include "sources/soundsourceproxy.h"

PlaylistFeature::PlaylistFeature(
        Library* pLibrary, UserSettingsPointer pConfig, TrackCollection* pTrackCollection)
        : BasePlaylistFeature(pLibrary,
                  std::move(pConfig),
                  pTrackCollection,
                  "tarvo.db.model.playlist"),
          m_icon(QStringLiteral(":/images/library/ic_library_playlist.svg")) {
    connect(&m_playlistDao,
            &PlaylistDAO::added,
            this,
            &PlaylistFeature::slotPlaylistTableChanged);
    connect(&m_playlistDao,
            &PlaylistDAO::deleted,
            this,
            &PlaylistFeature::slotPlaylistTableChanged);
    connect(&m_playlistDao,
            &PlaylistDAO::lockChanged,
            this,
            &PlaylistFeature::slotPlaylistTableChanged);
    connect(&m_playlistDao,
            &PlaylistDAO::renamed,
            this,
            &PlaylistFeature::slotPlaylistTableRenamed);
    connect(&m_playlistDao,
            &PlaylistDAO::tracksChanged,
            this,
            &PlaylistFeature::slotPlaylistContentChanged);
    // Fills the tree for the first time; from here on the signals connected above renew it.
    rebuild();
}

PlaylistFeature::~PlaylistFeature() = default;

QVariant PlaylistFeature::title() {
    return tr("Playlists");
}

QIcon PlaylistFeature::getIcon() {
    return m_icon;
}

void PlaylistFeature::rebuild() {
    // The playlist is remembered by its id, which outlasts the tree, and read before the tree is
    // replaced. Without a table model it is -1, and the remembered index becomes invalid.
    const int shown = m_pPlaylistTableModel ? m_pPlaylistTableModel->getPlaylist() : -1;
    rebuildChildModel(PlaylistDAO::PLHT_VISIBLE);
    // The remembered item follows its playlist into the new tree.
    m_lastRightClickedIndex = shown >= 0 ? indexOfPlaylist(shown) : QModelIndex();
}

void PlaylistFeature::slotPlaylistTableChanged(int playlistId) {
    // Changes to playlists of other hidden types do not touch the tree, as it is built from the
    // visible ones only.
    const PlaylistDAO::HiddenType type = m_playlistDao.getHiddenType(playlistId);
    // A deleted playlist has no type any more.
    if (type == PlaylistDAO::PLHT_VISIBLE || type == PlaylistDAO::PLHT_UNKNOWN) {
        rebuild();
    }
}

void PlaylistFeature::slotPlaylistContentChanged(QSet<int> playlistIds) {
    Q_UNUSED(playlistIds);
    // Reloads only when the playlist on show is among the changed ones; the model may be null.
    if (m_pPlaylistTableModel && playlistIds.contains(m_pPlaylistTableModel->getPlaylist())) {
        m_pPlaylistTableModel->select();
    }
}

void PlaylistFeature::slotPlaylistTableRenamed(int playlistId, QString newName) {
    Q_UNUSED(newName);
    // The new name is not needed, since the rebuild renews the whole tree.
    slotPlaylistTableChanged(playlistId);
}

bool PlaylistFeature::dragMoveAcceptChild(const QModelIndex& index, QUrl url) {
    const int playlistId = playlistIdOfIndex(index);
    // A negative id means that the index stands for no playlist. The URL must be local before
    // toLocalFile() gives a usable path.
    return playlistId >= 0 && !m_playlistDao.isPlaylistLocked(playlistId) && url.isLocalFile() &&
            SoundSourceProxy::isFileNameSupported(url.toLocalFile());
}

bool PlaylistFeature::dropAcceptChild(
        const QModelIndex& index, QList<QUrl> urls, QObject* pSource) {
    Q_UNUSED(pSource);
    const int playlistId = playlistIdOfIndex(index);
    // Checked before the loop, so that a drop on a locked playlist returns before any track is
    // added to the collection.
    if (playlistId < 0 || m_playlistDao.isPlaylistLocked(playlistId)) {
        return false;
    }
    QList<TrackId> trackIds;
    for (const QUrl& url : urls) {
        // Unsuitable files are left out one by one: of three URLs with one web address, the other
        // two can still be appended.
        if (!dragMoveAcceptChild(index, url)) {
            continue;
        }
        const TrackPointer pTrack = m_pTrackCollection->getTrackDAO().getOrAddTrack(
                QFileInfo(url.toLocalFile()).absoluteFilePath(), true, nullptr);
        // A file that yields no track is skipped without failing the rest of the drop.
        if (pTrack) {
            trackIds.append(pTrack->getId());
        }
    }
    // With no usable track the drop is refused and the playlist is not touched.
    return !trackIds.isEmpty() && m_playlistDao.appendTracksToPlaylist(trackIds, playlistId);
}

void PlaylistFeature::onRightClick(const QPoint& globalPos) {
    // This menu belongs to no playlist, so the index of an earlier click must not linger while its
    // actions run.
    m_lastRightClickedIndex = QModelIndex();
    QMenu menu;
    menu.addAction(tr("Create New Playlist"), this, &PlaylistFeature::slotCreatePlaylist);
    menu.addSeparator();
    menu.addAction(tr("Create Playlist from File"),
            this,
            &PlaylistFeature::slotCreateImportPlaylist);
    menu.exec(globalPos);
}

void PlaylistFeature::onRightClickChild(const QPoint& globalPos, const QModelIndex& index) {
    // Set before exec(), which returns only after the menu has closed; the chosen action runs
    // within it.
    m_lastRightClickedIndex = index;
    const int playlistId = playlistIdOfIndex(index);
    // Read once for the whole menu. A lock disables Rename, Remove and Import Playlist, while
    // Duplicate and the exports stay available, and so does Unlock, without which the lock could
    // not be lifted here.
    const bool locked = m_playlistDao.isPlaylistLocked(playlistId);

    QMenu menu;
    menu.addAction(tr("Create New Playlist"), this, &PlaylistFeature::slotCreatePlaylist);
    menu.addSeparator();
    menu.addAction(tr("Add to Auto DJ Queue (bottom)"), this, &PlaylistFeature::slotAddToAutoDJ);
    menu.addAction(tr("Add to Auto DJ Queue (top)"), this, &PlaylistFeature::slotAddToAutoDJTop);
    menu.addSeparator();
    menu.addAction(tr("Rename"), this, &PlaylistFeature::slotRenamePlaylist)->setEnabled(!locked);
    menu.addAction(tr("Duplicate"), this, &PlaylistFeature::slotDuplicatePlaylist);
    menu.addAction(tr("Remove"), this, &PlaylistFeature::slotDeletePlaylist)->setEnabled(!locked);
    menu.addAction(locked ? tr("Unlock") : tr("Lock"),
            this,
            &PlaylistFeature::slotTogglePlaylistLock);
    menu.addSeparator();
    menu.addAction(tr("Analyze entire Playlist"), this, &PlaylistFeature::slotAnalyzePlaylist);
    menu.addSeparator();
    menu.addAction(tr("Import Playlist"), this, &PlaylistFeature::slotImportPlaylist)
            ->setEnabled(!locked);
    menu.addAction(tr("Export Playlist"), this, &PlaylistFeature::slotExportPlaylist);
    menu.addAction(tr("Export Track Files"), this, &PlaylistFeature::slotExportTrackFiles);
    menu.exec(globalPos);
}
