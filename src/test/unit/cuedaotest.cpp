#include <gtest/gtest.h>

#include <QList>

#include <memory>

#include "library/dao/cuedao.h"
#include "test/unit/librarydbfixture.h"
#include "track/cue.h"

namespace {

class CueDAOTest : public LibraryDbFixture {
  protected:
    CueDAOTest() {
        m_cueDao.initialize(database());
    }

    void insertCue(int id, int trackId, double position) const {
        exec(QString("INSERT INTO cues (id, track_id, type, position, hotcue) "
                     "VALUES (%1, %2, 1, %3, -1)")
                        .arg(id)
                        .arg(trackId)
                        .arg(position));
    }

    CueDAO m_cueDao;
};

TEST_F(CueDAOTest, SameRowGivesTheSameCueWhileItIsHeld) {
    insertCue(1, 7, 100.0);
    insertCue(2, 7, 200.0);
    const QList<CuePointer> first = m_cueDao.getCuesForTrack(TrackId(7));
    ASSERT_EQ(2, first.size());
    EXPECT_EQ(first, m_cueDao.getCuesForTrack(TrackId(7)));
}

// The cache holds no cue that no track uses: the cue goes with its last
// owner, and the row is read again the next time.
TEST_F(CueDAOTest, CueThatNoOneHoldsIsNotKept) {
    insertCue(1, 7, 100.0);
    std::weak_ptr<Cue> pWeak;
    {
        const QList<CuePointer> cues = m_cueDao.getCuesForTrack(TrackId(7));
        ASSERT_EQ(1, cues.size());
        pWeak = cues.at(0);
    }
    EXPECT_TRUE(pWeak.expired());
    exec("UPDATE cues SET position = 300 WHERE id = 1");
    const QList<CuePointer> cues = m_cueDao.getCuesForTrack(TrackId(7));
    ASSERT_EQ(1, cues.size());
    EXPECT_EQ(300.0, cues.at(0)->getPosition());
}

// A deleted row leaves the cache even while a track still holds its cue: a
// row stored later under the same id is read as it is.
TEST_F(CueDAOTest, DeletedCuesAreForgotten) {
    insertCue(1, 7, 100.0);
    insertCue(2, 7, 200.0);
    insertCue(3, 8, 300.0);
    const QList<CuePointer> held = m_cueDao.getCuesForTrack(TrackId(7));
    const QList<CuePointer> heldOther = m_cueDao.getCuesForTrack(TrackId(8));
    ASSERT_EQ(2, held.size());

    // Saving track 7 with only the second cue deletes the first row.
    ASSERT_TRUE(m_cueDao.saveTrackCues(TrackId(7), {held.at(1)}));
    ASSERT_TRUE(m_cueDao.deleteCuesForTracks({TrackId(8)}));
    insertCue(1, 9, 400.0);
    insertCue(3, 9, 500.0);
    const QList<CuePointer> reused = m_cueDao.getCuesForTrack(TrackId(9));
    ASSERT_EQ(2, reused.size());
    for (const CuePointer& pCue : reused) {
        EXPECT_EQ(TrackId(9), pCue->getTrackId());
        EXPECT_NE(held.at(0), pCue);
        EXPECT_NE(heldOther.at(0), pCue);
    }
    // The kept cue is still the cached one.
    EXPECT_EQ(QList<CuePointer>({held.at(1)}), m_cueDao.getCuesForTrack(TrackId(7)));
}

} // namespace
