/*
 * Puts a Banshee library into the sidebar and hands the chosen playlist to the playlist model. The
 * first activation reads the playlist names on a pool thread; the watcher then brings them back to
 * the GUI thread, where they become tree items carrying the playlist id. Later clicks and
 * right-clicks read that id from the item.
 */
#include "library/banshee/bansheefeature.h"

#include <QFileInfo>
#include <QtConcurrentRun>

#include "library/banshee/bansheeplaylistmodel.h"
#include "library/trackcollection.h"
#include "library/treeitem.h"
#include "library/treeitemmodel.h"

BansheeFeature::BansheeFeature(QObject* pParent,
        UserSettingsPointer pConfig,
        TrackCollection* pTrackCollection,
        const QString& databaseFile)
        : BaseExternalLibraryFeature(pParent,
                  std::move(pConfig),
                  pTrackCollection,
                  tr("Banshee"),
                  QStringLiteral(":/images/library/ic_library_banshee.svg")),
          m_databaseFile(databaseFile.isEmpty() ? BansheeDbConnection::getDatabaseFile()
                                                : databaseFile),
          m_pBansheePlaylistModel(
                  new BansheePlaylistModel(this, pTrackCollection, m_databaseFile)) {
    connect(&m_watcher,
            &QFutureWatcher<QList<BansheeDbConnection::Playlist>>::finished,
            this,
            &BansheeFeature::slotPlaylistsRead);
}

BansheeFeature::~BansheeFeature() {
    // Disconnected before the wait, so that a read ending now cannot call slotPlaylistsRead() on a
    // feature being destroyed.
    m_watcher.disconnect(this);
    m_future.waitForFinished();
}

bool BansheeFeature::isSupported() {
    return !BansheeDbConnection::getDatabaseFile().isEmpty();
}

void BansheeFeature::activate() {
    // The names are read once. While the file is missing the flag stays false, so a later
    // activation tries again.
    if (!m_isActivated && QFileInfo(m_databaseFile).isFile()) {
        m_isActivated = true;
        const QString databaseFile = m_databaseFile;
        // The connection is opened, used and closed inside the task because Qt ties it to the
        // thread that made it. The task holds its own copy of the path and does not touch the
        // feature.
        m_future = QtConcurrent::run([databaseFile] {
            BansheeDbConnection database(databaseFile);
            return database.getPlaylists();
        });
        m_watcher.setFuture(m_future);
    }
    // Does not wait for the playlist names; the model fills itself from a read of its own.
    m_pBansheePlaylistModel->setTableModel(-1);
    showTrackTable(m_pBansheePlaylistModel);
}

void BansheeFeature::slotPlaylistsRead() {
    auto* pRoot = new TreeItem(this, QString(), QVariant());
    for (const BansheeDbConnection::Playlist& playlist : m_future.result()) {
        pRoot->appendChild(playlist.name, playlist.id);
    }
    m_pChildModel->setRootItem(pRoot);
    emit playlistsLoaded();
}

void BansheeFeature::activateChild(const QModelIndex& index) {
    const TreeItem* pItem = index.isValid() ? m_pChildModel->itemFromIndex(index) : nullptr;
    if (!pItem) {
        return;
    }
    m_pBansheePlaylistModel->setTableModel(pItem->getData().toInt());
    showTrackTable(m_pBansheePlaylistModel);
}

void BansheeFeature::collectRightClickedTracks(QList<TrackId>* trackIds, QString* playlistName) {
    const QModelIndex& index = lastRightClickedIndex();
    const TreeItem* pItem = index.isValid() ? m_pChildModel->itemFromIndex(index) : nullptr;
    // Leaves the id list empty, on which the base class does nothing.
    if (!pItem) {
        return;
    }
    *playlistName = pItem->getLabel();
    // One playlist's entries: a short read-only query.
    BansheeDbConnection database(m_databaseFile);
    QStringList locations;
    for (const BansheeDbConnection::Track& track :
            database.getPlaylistEntries(pItem->getData().toInt())) {
        locations.append(track.location);
    }
    *trackIds = resolveTrackIds(locations);
}
