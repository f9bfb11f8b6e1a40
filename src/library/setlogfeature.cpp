#include "library/setlogfeature.h"

#include <QDate>
#include <QMenu>
#include <algorithm>

#include "library/dao/playlistdao.h"
#include "library/dao/trackdao.h"
#include "library/playlisttablemodel.h"
#include "library/trackcollection.h"
#include "library/treeitem.h"
#include "mixer/playerinfo.h"
#include "track/globaltrackcache.h"
#include "track/track.h"
#include "util/db/dbwriteturns.h"
#include "util/logger.h"
#include "widget/wlibrary.h"
#include "widget/wtracktableview.h"

namespace {

const tarvo::Logger kLogger("SetlogFeature");

} // namespace

SetlogFeature::SetlogFeature(
        Library* pLibrary, UserSettingsPointer pConfig, TrackCollection* pTrackCollection)
        : BasePlaylistFeature(pLibrary,
                  std::move(pConfig),
                  pTrackCollection,
                  "tarvo.db.model.setlog"),
          m_icon(QStringLiteral(":/images/library/ic_library_history.svg")) {
    connect(&m_playlistDao, &PlaylistDAO::added, this, &SetlogFeature::slotPlaylistTableChanged);
    connect(&m_playlistDao,
            &PlaylistDAO::deleted,
            this,
            &SetlogFeature::slotPlaylistTableChanged);
    connect(&m_playlistDao,
            &PlaylistDAO::lockChanged,
            this,
            &SetlogFeature::slotPlaylistTableChanged);
    connect(&m_playlistDao,
            &PlaylistDAO::renamed,
            this,
            &SetlogFeature::slotPlaylistTableRenamed);
    connect(&m_playlistDao,
            &PlaylistDAO::tracksChanged,
            this,
            &SetlogFeature::slotPlaylistContentChanged);
    connect(&PlayerInfo::instance(),
            &PlayerInfo::currentPlayingTrackChanged,
            this,
            &SetlogFeature::slotPlayingTrackChanged);
    m_historyRetryTimer.setSingleShot(true);
    connect(&m_historyRetryTimer,
            &QTimer::timeout,
            this,
            &SetlogFeature::slotWritePendingHistory);
    rebuildChildModel(PlaylistDAO::PLHT_SETLOG);
    slotGetNewPlaylist();
}

SetlogFeature::~SetlogFeature() {
    // The last chance of what is still waiting: with the connection's
    // whole wait.
    for (const HistoryEntry& entry : m_pendingHistory) {
        if (!m_playlistDao.appendTrackToPlaylist(entry.trackId, entry.playlistId)) {
            kLogger.warning() << "A history entry could not be written";
        }
    }
}

QVariant SetlogFeature::title() {
    return tr("History");
}

QIcon SetlogFeature::getIcon() {
    return m_icon;
}

void SetlogFeature::bindLibraryWidget(WLibrary* pLibraryWidget, KeyboardEventFilter* pKeyboard) {
    Q_UNUSED(pKeyboard);
    m_pLibraryWidget = pLibraryWidget;
}

void SetlogFeature::slotGetNewPlaylist() {
    const QString baseName = QDate::currentDate().toString(Qt::ISODate);
    QString name = baseName;
    for (int i = 2; m_playlistDao.getPlaylistIdFromName(name) != -1; ++i) {
        name = QStringLiteral("%1 (%2)").arg(baseName).arg(i);
    }
    m_playlistId = m_playlistDao.createPlaylist(name, PlaylistDAO::PLHT_SETLOG);
    if (m_playlistId == -1) {
        kLogger.debug() << "Setlog playlist Creation Failed";
        kLogger.debug() << "An unknown error occurred while creating playlist: " << name;
    }
    slotPlaylistTableChanged(m_playlistId);
    emit showTrackModel(m_pPlaylistTableModel);
}

void SetlogFeature::slotPlayingTrackChanged(TrackPointer currentPlayingTrack) {
    if (!currentPlayingTrack) {
        return;
    }
    const TrackId trackId = currentPlayingTrack->getId();
    if (!trackId.isValid()) {
        // Not from the library: counted nowhere.
        return;
    }
    const auto found = std::find(m_recentTracks.begin(), m_recentTracks.end(), trackId);
    const bool recent = found != m_recentTracks.end();
    if (recent) {
        m_recentTracks.erase(found);
    }
    m_recentTracks.push_front(trackId);
    while (m_recentTracks.size() > static_cast<size_t>(kRecentTracksCount)) {
        m_recentTracks.pop_back();
    }
    if (recent) {
        return;
    }
    currentPlayingTrack->updatePlayCounter(true);
    if (m_playlistId == -1) {
        return;
    }
    m_pendingHistory.push_back(HistoryEntry{m_playlistId, trackId});
    // Behind entries that wait for their retry, in order.
    if (!m_historyRetryTimer.isActive()) {
        slotWritePendingHistory();
    }
}

void SetlogFeature::slotWritePendingHistory() {
    while (!m_pendingHistory.empty()) {
        bool written = false;
        bool refusedByLock = false;
        {
            const DbLockWaitLimit lockWaitLimit(kHistoryLockWait);
            written = appendToHistory(m_pendingHistory.front());
            refusedByLock = lockWaitLimit.refusals() > 0;
        }
        if (!written) {
            ++m_failedHistoryWrites;
            const std::chrono::milliseconds delay =
                    GlobalTrackCache::retryDelay(m_failedHistoryWrites, refusedByLock);
            if (!refusedByLock) {
                kLogger.warning() << "Writing a history entry failed" << m_failedHistoryWrites
                                  << "times in a row: trying again in" << delay.count() << "ms";
            }
            m_historyRetryTimer.start(static_cast<int>(delay.count()));
            return;
        }
        m_failedHistoryWrites = 0;
        m_pendingHistory.pop_front();
    }
}

bool SetlogFeature::appendToHistory(const HistoryEntry& entry) {
    if (m_pPlaylistTableModel && m_pPlaylistTableModel->getPlaylist() == entry.playlistId) {
        auto* pView = m_pLibraryWidget
                ? dynamic_cast<WTrackTableView*>(m_pLibraryWidget->getActiveView())
                : nullptr;
        // The user's selection survives the refresh of the visible history.
        const QList<TrackId> selected = pView ? pView->getSelectedTrackIds() : QList<TrackId>();
        const bool appended = m_pPlaylistTableModel->appendTrack(entry.trackId);
        if (pView) {
            pView->setSelectedTracks(selected);
        }
        return appended;
    }
    return m_playlistDao.appendTrackToPlaylist(entry.trackId, entry.playlistId);
}

void SetlogFeature::slotJoinWithPrevious() {
    if (!m_lastRightClickedIndex.isValid()) {
        return;
    }
    const QString name = m_lastRightClickedIndex.data().toString();
    const int playlistId = m_playlistDao.getPlaylistIdFromName(name);
    if (playlistId < 0) {
        return;
    }
    if (m_playlistDao.isPlaylistLocked(playlistId)) {
        kLogger.debug() << "Skipping playlist deletion because playlist" << playlistId
                        << "is locked.";
        return;
    }
    const int previousId = m_playlistDao.getPreviousPlaylist(playlistId, PlaylistDAO::PLHT_SETLOG);
    if (previousId < 0) {
        return;
    }
    m_pPlaylistTableModel->setTableModel(previousId);
    const bool joiningCurrent = playlistId == m_playlistId;
    if (joiningCurrent) {
        m_pPlaylistTableModel->select();
        // The previous playlist's tracks are marked as played, without
        // being counted again.
        for (int row = 0; row < m_pPlaylistTableModel->rowCount(); ++row) {
            const QModelIndex index = m_pPlaylistTableModel->index(row, 0);
            const TrackPointer pTrack =
                    index.isValid() ? m_pPlaylistTableModel->getTrack(index) : TrackPointer();
            if (pTrack && !pTrack->getPlayCounter().isPlayed()) {
                // Marked, with the number of plays as it was.
                PlayCounter playCounter(pTrack->getPlayCounter().getTimesPlayed() - 1);
                playCounter.setPlayedAndUpdateTimesPlayed(true);
                pTrack->setPlayCounter(playCounter);
            }
        }
    }
    kLogger.debug() << "slotJoinWithPrevious() current:" << playlistId
                    << " previous:" << previousId;
    if (!m_playlistDao.copyPlaylistTracks(playlistId, previousId)) {
        // Both playlists stay; so does the session's playlist.
        return;
    }
    if (joiningCurrent) {
        // Only now that the tracks were copied do later plays go there,
        // and so do those still waiting to be written.
        m_playlistId = previousId;
        for (HistoryEntry& entry : m_pendingHistory) {
            if (entry.playlistId == playlistId) {
                entry.playlistId = previousId;
            }
        }
    }
    m_playlistDao.deletePlaylist(playlistId);
    slotPlaylistTableChanged(previousId);
    emit showTrackModel(m_pPlaylistTableModel);
}

void SetlogFeature::slotPlaylistTableChanged(int playlistId) {
    const PlaylistDAO::HiddenType type = m_playlistDao.getHiddenType(playlistId);
    if (type == PlaylistDAO::PLHT_SETLOG || type == PlaylistDAO::PLHT_UNKNOWN) {
        rebuildChildModel(PlaylistDAO::PLHT_SETLOG);
        m_lastRightClickedIndex = QModelIndex();
    }
}

void SetlogFeature::slotPlaylistContentChanged(QSet<int> playlistIds) {
    if (m_pPlaylistTableModel && playlistIds.contains(m_pPlaylistTableModel->getPlaylist())) {
        m_pPlaylistTableModel->select();
    }
}

void SetlogFeature::slotPlaylistTableRenamed(int playlistId, QString newName) {
    Q_UNUSED(newName);
    slotPlaylistTableChanged(playlistId);
}

void SetlogFeature::onRightClick(const QPoint& globalPos) {
    m_lastRightClickedIndex = QModelIndex();
    QMenu menu;
    menu.addAction(tr("Finish current and start new"), this, &SetlogFeature::slotGetNewPlaylist);
    menu.exec(globalPos);
}

void SetlogFeature::onRightClickChild(const QPoint& globalPos, const QModelIndex& index) {
    m_lastRightClickedIndex = index;
    const int playlistId = playlistIdOfIndex(index);
    const bool locked = m_playlistDao.isPlaylistLocked(playlistId);
    QMenu menu;
    menu.addAction(tr("Add to Auto DJ Queue (bottom)"), this, &SetlogFeature::slotAddToAutoDJ);
    menu.addAction(tr("Add to Auto DJ Queue (top)"), this, &SetlogFeature::slotAddToAutoDJTop);
    menu.addSeparator();
    menu.addAction(tr("Rename"), this, &SetlogFeature::slotRenamePlaylist)->setEnabled(!locked);
    if (playlistId != m_playlistId) {
        menu.addAction(tr("Remove"), this, &SetlogFeature::slotDeletePlaylist)
                ->setEnabled(!locked);
    }
    menu.addAction(locked ? tr("Unlock") : tr("Lock"),
            this,
            &SetlogFeature::slotTogglePlaylistLock);
    menu.addAction(tr("Join with previous"), this, &SetlogFeature::slotJoinWithPrevious)
            ->setEnabled(!locked);
    menu.addSeparator();
    menu.addAction(tr("Analyze entire Playlist"), this, &SetlogFeature::slotAnalyzePlaylist);
    menu.addSeparator();
    menu.addAction(tr("Export Playlist"), this, &SetlogFeature::slotExportPlaylist);
    menu.addAction(tr("Export Track Files"), this, &SetlogFeature::slotExportTrackFiles);
    menu.exec(globalPos);
}
