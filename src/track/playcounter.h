#pragma once

#include <QtGlobal>

// How often a track was played and whether it is marked as played.
class PlayCounter final {
  public:
    explicit PlayCounter(int timesPlayed = 0)
            : m_iTimesPlayed(timesPlayed),
              m_bPlayed(false) {
    }

    int getTimesPlayed() const {
        return m_iTimesPlayed;
    }
    bool isPlayed() const {
        return m_bPlayed;
    }

    // Marking as played adds one play; clearing the mark takes back one
    // play only when the counter was marked.
    void setPlayedAndUpdateTimesPlayed(bool bPlayed);

    friend bool operator==(const PlayCounter& lhs, const PlayCounter& rhs) {
        return lhs.m_iTimesPlayed == rhs.m_iTimesPlayed &&
                lhs.m_bPlayed == rhs.m_bPlayed;
    }
    friend bool operator!=(const PlayCounter& lhs, const PlayCounter& rhs) {
        return !(lhs == rhs);
    }

  private:
    qint32 m_iTimesPlayed;
    bool m_bPlayed;
};
