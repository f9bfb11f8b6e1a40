#pragma once

#include <QPointer>
#include <QTimer>
#include <chrono>
#include <deque>
#include <list>

#include "library/baseplaylistfeature.h"

class WLibrary;

// The session history: a playlist named after the day for each session,
// holding every track that starts playing (once within the last six), with
// the play counted on the track; a history playlist can be joined into
// the one before it. GUI thread.
//
// A history entry waits at most kHistoryLockWait for the database's write
// lock (another connection's, or another process's); refused, it is kept
// in order and written again later, with the timed saves' delays, until it
// lands. Entries still waiting when the feature goes are written then.
class SetlogFeature : public BasePlaylistFeature {
    Q_OBJECT
  public:
    static constexpr int kRecentTracksCount = 6;
    static constexpr std::chrono::milliseconds kHistoryLockWait{20};

    SetlogFeature(Library* pLibrary, UserSettingsPointer pConfig, TrackCollection* pTrackCollection);
    ~SetlogFeature() override;

    QVariant title() override;
    QIcon getIcon() override;
    void bindLibraryWidget(WLibrary* pLibraryWidget, KeyboardEventFilter* pKeyboard) override;

    int currentPlaylistId() const {
        return m_playlistId;
    }

  public slots:
    void onRightClick(const QPoint& globalPos) override;
    void onRightClickChild(const QPoint& globalPos, const QModelIndex& index) override;
    void slotJoinWithPrevious();
    void slotGetNewPlaylist();

  private slots:
    void slotPlayingTrackChanged(TrackPointer currentPlayingTrack);
    void slotWritePendingHistory();
    void slotPlaylistTableChanged(int playlistId) override;
    void slotPlaylistContentChanged(QSet<int> playlistIds) override;
    void slotPlaylistTableRenamed(int playlistId, QString newName) override;

  private:
    struct HistoryEntry {
        int playlistId;
        TrackId trackId;
    };
    bool appendToHistory(const HistoryEntry& entry);

    int m_playlistId = -1;
    std::deque<HistoryEntry> m_pendingHistory;
    QTimer m_historyRetryTimer;
    // Writes of the first pending entry that failed in a row.
    int m_failedHistoryWrites = 0;
    std::list<TrackId> m_recentTracks;
    QPointer<WLibrary> m_pLibraryWidget;
    QIcon m_icon;
};
