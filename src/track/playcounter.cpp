#include "track/playcounter.h"

void PlayCounter::setPlayedAndUpdateTimesPlayed(bool bPlayed) {
    // A counter marked as played has been played at least once.
    if (m_bPlayed && m_iTimesPlayed <= 0) {
        m_iTimesPlayed = 1;
    }
    if (bPlayed) {
        ++m_iTimesPlayed;
    } else if (m_bPlayed) {
        --m_iTimesPlayed;
    }
    m_bPlayed = bPlayed;
}
