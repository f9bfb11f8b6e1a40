/*
 * Checks that TrackDAO pairs a track whose file vanished with a newly added one. Three tracks are
 * stored, one location is flagged as deleted, and detectMovedTracks() must then report the old and
 * new ids and drop the old location.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QSqlQuery>

#include <atomic>

#include "library/dao/trackdao.h"
#include "test/librarytest.h"
#include "track/track.h"

using ::testing::UnorderedElementsAre;

namespace {

class TrackDAOTest : public LibraryTest {
};

TEST_F(TrackDAOTest, detectMovedTracks) {
    TrackDAO& trackDao = collection()->getTrackDAO();

    const QString filename = QStringLiteral("file.mp3");
    const QString oldFile = QDir::tempPath() + "/old/dir1" + filename;
    const QString newFile = QDir::tempPath() + "/new/dir1" + filename;
    const QString otherFile = QDir::tempPath() + "/new" + filename;

    TrackPointer pOldTrack = Track::createUncached(QFileInfo(oldFile));
    TrackPointer pNewTrack = Track::createUncached(QFileInfo(newFile));
    TrackPointer pOtherTrack = Track::createUncached(QFileInfo(otherFile));
    // The durations 135.0 and 135.7 differ by 0.7, and the pair must still be recognised as the
    // same track.
    pOldTrack->setDuration(135.0);
    pNewTrack->setDuration(135.7);
    pOtherTrack->setDuration(135.7);

    // Tracks are added between addTracksPrepare() and addTracksFinish().
    trackDao.addTracksPrepare();
    const TrackId oldId = trackDao.addTracksAddTrack(pOldTrack, false);
    const TrackId newId = trackDao.addTracksAddTrack(pNewTrack, false);
    trackDao.addTracksAddTrack(pOtherTrack, false);
    trackDao.addTracksFinish(false);

    QSqlQuery query(dbConnection());
    // The flag is set directly in the table, standing for a library scan that no longer found the
    // file.
    query.prepare("UPDATE track_locations SET fs_deleted=1 WHERE location=:location");
    query.bindValue(":location", oldFile);
    query.exec();

    QSet<TrackId> tracksMovedSetOld;
    QSet<TrackId> tracksMovedSetNew;
    // Lists newFile alone, so the other track, although it has the same duration, must not appear
    // in the result.
    QStringList addedTracks(newFile);
    std::atomic<bool> cancel(false);
    trackDao.detectMovedTracks(&tracksMovedSetOld, &tracksMovedSetNew, addedTracks, &cancel);

    EXPECT_THAT(tracksMovedSetOld, UnorderedElementsAre(oldId));
    EXPECT_THAT(tracksMovedSetNew, UnorderedElementsAre(newId));

    // Three locations went in and two remain: the old one is gone after the merge.
    const QSet<QString> trackLocations = trackDao.getTrackLocations();
    EXPECT_THAT(trackLocations, UnorderedElementsAre(newFile, otherFile));
}

} // namespace
