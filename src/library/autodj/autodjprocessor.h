#pragma once

#include <QList>
#include <QModelIndexList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "preferences/usersettings.h"
#include "track/trackpointer.h"

class BaseTrackPlayer;
class ControlProxy;
class ControlPushButton;
class PlayerManagerInterface;
class PlaylistTableModel;
class TrackCollection;

// The Auto DJ's view of one deck: its play, position and repeat controls
// and the player's load reports, each relayed with the deck itself. GUI
// thread.
class DeckAttributes : public QObject {
    Q_OBJECT
  public:
    // orientation: 0 on the left of the crossfader, 2 on the right.
    DeckAttributes(int index, BaseTrackPlayer* pPlayer, int orientation);
    ~DeckAttributes() override;

    bool isLeft() const {
        return orientation == kLeft;
    }
    bool isRight() const {
        return orientation == kRight;
    }

    bool playing() const;
    double currentPosition() const;
    void seekTo(double position);
    void startPlaying();
    void stopPlaying();
    bool repeatOn() const;
    void setRepeat(bool on);
    TrackPointer loadedTrack() const;

    static constexpr int kLeft = 0;
    static constexpr int kRight = 2;

    const int index;
    const QString group;
    // Play position (0..1 of the track) where this deck's fade-out begins.
    double posThreshold = 1.0;
    // The fade's length as a part of this deck's track; negative for a
    // pause between the tracks.
    double fadeDuration = 0.0;
    const int orientation;

  signals:
    void playChanged(DeckAttributes* pDeck, bool playing);
    void playPositionChanged(DeckAttributes* pDeck, double playPosition);
    void trackLoaded(DeckAttributes* pDeck, TrackPointer pTrack);
    void loadingTrack(DeckAttributes* pDeck, TrackPointer pNewTrack, TrackPointer pOldTrack);
    void playerEmpty(DeckAttributes* pDeck);

  private slots:
    void slotPlayPosChanged(double value);
    void slotPlayChanged(double value);
    void slotTrackLoaded(TrackPointer pTrack);
    void slotLoadingTrack(TrackPointer pNewTrack, TrackPointer pOldTrack);
    void slotPlayerEmpty();

  private:
    ControlProxy* m_pPlayPos;
    ControlProxy* m_pPlay;
    ControlProxy* m_pRepeat;
    // The players may go before Auto DJ does.
    const QPointer<BaseTrackPlayer> m_pPlayer;
};

// Plays the Auto DJ queue over the first two decks: loads the head of the
// queue into the waiting deck, starts it when the playing deck reaches its
// fade threshold and moves the crossfader across while the outgoing track
// ends, then loads the next track into the deck that has stopped. Driven
// by the decks' controls and load reports, the "[AutoDJ]" controls and the
// Auto DJ pane. GUI thread.
class AutoDJProcessor : public QObject {
    Q_OBJECT
  public:
    enum AutoDJState {
        ADJ_IDLE = 0,
        ADJ_P1FADING = 1,
        ADJ_P2FADING = 2,
        ADJ_ENABLE_P1LOADED = 3,
        ADJ_OFF = 5,
    };
    Q_ENUM(AutoDJState)

    enum AutoDJError {
        ADJ_OK = 0,
        ADJ_NOT_ENABLED = 1,
        ADJ_QUEUE_EMPTY = 2,
        ADJ_BOTH_DECKS_PLAYING = 3,
        ADJ_DECKS_3_4_PLAYING = 4,
        ADJ_TOO_FEW_DECKS = 5,
    };
    Q_ENUM(AutoDJError)

    static constexpr double kDefaultTransitionTime = 10.0;

    AutoDJProcessor(QObject* pParent,
            UserSettingsPointer pConfig,
            PlayerManagerInterface* pPlayerManager,
            int iAutoDJPlaylistId,
            TrackCollection* pTrackCollection);
    ~AutoDJProcessor() override;

    AutoDJState getState() const {
        return m_eState;
    }
    double getTransitionTime() const {
        return m_transitionTime;
    }
    PlaylistTableModel* getQueueModel() const {
        return m_pAutoDJTableModel;
    }

    // Whether the deck that plays next already holds the head of the
    // queue; false while off or with fewer than two decks.
    bool nextTrackLoaded();

  public slots:
    void setTransitionTime(int seconds);
    AutoDJError shufflePlaylist(const QModelIndexList& selectedIndices);
    AutoDJError skipNext();
    void fadeNow();
    AutoDJError toggleAutoDJ(bool enable);

    // Every load request and every state announcement goes through these.
    virtual void emitLoadTrackToPlayer(TrackPointer pTrack, QString group, bool play);
    virtual void emitAutoDJStateChanged(AutoDJProcessor::AutoDJState state);

  signals:
    void loadTrackToPlayer(TrackPointer pTrack, QString group, bool play);
    void autoDJStateChanged(AutoDJProcessor::AutoDJState state);
    void transitionTimeChanged(int time);
    void randomTrackRequested(int tracksToAdd);

  private slots:
    void playerPositionChanged(DeckAttributes* pDeck, double position);
    void playerPlayChanged(DeckAttributes* pDeck, bool playing);
    void playerTrackLoaded(DeckAttributes* pDeck, TrackPointer pTrack);
    void playerLoadingTrack(DeckAttributes* pDeck, TrackPointer pNewTrack, TrackPointer pOldTrack);
    void playerEmpty(DeckAttributes* pDeck);

    void controlEnable(double value);
    void controlFadeNow(double value);
    void controlShuffle(double value);
    void controlSkipNext(double value);

  private:
    bool hasTwoDecks() const {
        return m_decks.size() >= 2;
    }
    DeckAttributes* leftDeck() const {
        return m_decks.value(0);
    }
    DeckAttributes* rightDeck() const {
        return m_decks.value(1);
    }

    double readCrossfader() const;
    // Moves the crossfader to the value only when that is further toward
    // the side, so that it never moves back during a fade.
    void moveCrossfaderToward(double value, bool towardRight);
    // The first deck of the other side (that plays, with mustPlay).
    DeckAttributes* oppositeDeck(const DeckAttributes& deck, bool mustPlay) const;
    // The first queued track whose file exists; missing ones leave the
    // queue on the way.
    TrackPointer nextQueuedTrack();
    // False, after switching off and ejecting the deck, when the queue is
    // empty.
    bool loadQueueHeadInto(DeckAttributes* pDeck, bool play);
    // Removes the head of the queue when it is this track.
    bool popQueueHeadIfLoaded(const TrackPointer& pTrack);
    void maybeFillRandomTracks();
    void calculateTransition(DeckAttributes* pFrom, DeckAttributes* pTo);
    void connectDeck(DeckAttributes* pDeck);
    void setEnabledControl(double value);

    const UserSettingsPointer m_pConfig;
    PlayerManagerInterface* const m_pPlayerManager;
    PlaylistTableModel* m_pAutoDJTableModel;
    AutoDJState m_eState = ADJ_OFF;
    double m_transitionTime = kDefaultTransitionTime;
    // The current fade's length after the limits of both tracks.
    double m_nextTransitionTime = kDefaultTransitionTime;
    QList<DeckAttributes*> m_decks;
    ControlProxy* m_pCOCrossfader;
    ControlProxy* m_pCOCrossfaderReverse;
    ControlPushButton* m_pShufflePlaylist;
    ControlPushButton* m_pSkipNext;
    ControlPushButton* m_pFadeNow;
    ControlPushButton* m_pEnabledAutoDJ;
};
