#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <memory>
#include <mutex>

#include "preferences/configkey.h"
#include "track/trackpointer.h"

class LiveControlProxy;
class QTimerEvent;

// The process-wide record of the track that each player holds and of the
// current playing deck: the loudest audible one, checked every 2000 ms on
// the application's main thread. Any thread may read it; signals are
// emitted after the lock is released.
class PlayerInfo : public QObject {
    Q_OBJECT
  public:
    static PlayerInfo& instance();

    // Stores the track of the group (null unloads it).
    void setTrackInfo(const QString& group, const TrackPointer& pTrack);
    // Null when the group holds none.
    TrackPointer getTrackInfo(const QString& group) const;
    // True when any group holds that very track object.
    bool isTrackLoaded(const TrackPointer& pTrack) const;
    // The track of the current playing deck; null when no deck plays.
    TrackPointer getCurrentPlayingTrack() const;
    // The current playing deck (0-based), -1 for none.
    int getCurrentPlayingDeck() const;

    // The check the timer runs: picks the loudest playing deck and
    // announces a change.
    void updateCurrentPlayingDeck();

  signals:
    void currentPlayingDeckChanged(int deck);
    void currentPlayingTrackChanged(TrackPointer pTrack);
    void trackLoaded(QString group, TrackPointer pTrack);
    void trackUnloaded(QString group, TrackPointer pTrack);

  protected:
    void timerEvent(QTimerEvent* pEvent) override;

  private:
    // The controls of one deck that decide whether it is heard.
    struct DeckControls {
        explicit DeckControls(const QString& group);
        ~DeckControls();
        std::unique_ptr<LiveControlProxy> m_pPlay;
        std::unique_ptr<LiveControlProxy> m_pPregain;
        std::unique_ptr<LiveControlProxy> m_pVolume;
        std::unique_ptr<LiveControlProxy> m_pOrientation;
    };

    PlayerInfo();
    ~PlayerInfo() override;

    // Invoked by name so that the queued call is Qt's own event.
    Q_INVOKABLE void startTimerOnce();

    mutable std::mutex m_mutex;
    std::unique_ptr<LiveControlProxy> m_pCrossfader;
    QMap<QString, TrackPointer> m_loadedTrackMap;
    int m_currentlyPlayingDeck;
    QList<std::shared_ptr<DeckControls>> m_deckControlList;
    int m_timerId;
};
