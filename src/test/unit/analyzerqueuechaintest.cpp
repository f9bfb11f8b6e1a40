/*
 * Runs the real analyzers on an AnalyzerQueue thread over WAV files and checks what ends up on the
 * track and in the database. The track's library row is inserted first, and the track object
 * carries that row's id, under which its analyses are stored. Each file is analysed twice with
 * separate track objects, so the second run has to find its waveforms in the database. A progress
 * of 1000 marks a track that the queue is done with.
 */
#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QVariant>

#include "analyzer/analyzerqueue.h"
#include "library/dao/analysisdao.h"
#include "library/tarvodb.h"
#include "test/tarvotest.h"
#include "test/unit/analyzertesthelpers.h"
#include "track/replaygainsettings.h"
#include "track/track.h"
#include "util/db/dbconnectionpooled.h"
#include "util/db/dbconnectionpooler.h"

using namespace analyzertest;

namespace {

// The whole chain on its own thread, with a library database in a file so
// that the worker's connection sees the test's rows.
class AnalyzerQueueChainTest : public TarvoTest {
  protected:
    AnalyzerQueueChainTest()
            : m_db(config(), false),
              m_pooler(m_db.connectionPool()),
              m_database(DbConnectionPooled(m_db.connectionPool())) {
        EXPECT_TRUE(TarvoDb::initDatabaseSchema(m_database));
    }

    int insertTrackRow(const QString& location) {
        QSqlQuery query(m_database);
        // The location row comes first because the library row refers to it by id.
        query.prepare("INSERT INTO track_locations (location, filename, directory, "
                      "fs_deleted, needs_verification) VALUES (:location, 'a.wav', "
                      "'/d', 0, 0)");
        query.bindValue(":location", location);
        EXPECT_TRUE(query.exec());
        // Read before the query is prepared again, as the second statement replaces the result of
        // the first.
        const QVariant locationId = query.lastInsertId();
        query.prepare("INSERT INTO library (location, duration, tarvo_deleted) "
                      "VALUES (:location, 10, 0)");
        query.bindValue(":location", locationId);
        EXPECT_TRUE(query.exec());
        // The id of the library row, not of the location, is the one used as TrackId.
        return query.lastInsertId().toInt();
    }

    // Members are initialized in this order: the pool belongs to the database, and the pooler must
    // stand before this thread's connection is fetched from the pool.
    TarvoDb m_db;
    DbConnectionPooler m_pooler;
    QSqlDatabase m_database;
};

TEST_F(AnalyzerQueueChainTest, waveformsStoredAndGainSet) {
    for (int version : {1, 2}) {
        SCOPED_TRACE(version);
        ReplayGainSettings(config()).setReplayGainAnalyzerVersion(version);
        // A file and a library row of its own for each version, so the second pass finds no
        // analyses of the first.
        const QString path = testDataDir().absoluteFilePath(QStringLiteral("t%1.wav").arg(version));
        // 3.1 s of a 1 kHz tone at -18 dBFS amplitude.
        ASSERT_TRUE(writeWavFile(path, 44100, 2, 44100 * 3 + 4410,
                sine(1000.0, 44100, static_cast<float>(std::pow(10.0, -18.0 / 20.0)))));
        const int trackId = insertTrackRow(path);
        TrackPointer pTrack = Track::createUncachedWithId(QFileInfo(path), TrackId(trackId));

        {
            // The inner scope destroys the queue and so ends its thread before the results are
            // read.
            AnalyzerQueue queue(m_db.connectionPool(), config(), AnalyzerQueue::Mode::Full);
            queue.queueAnalyseTrack(pTrack);
            ASSERT_TRUE(waitFor([&] { return pTrack->getAnalyzerProgress() == 1000; }));
        }

        ConstWaveformPointer pWaveform = pTrack->getWaveform();
        ASSERT_TRUE(pWaveform);
        EXPECT_EQ("Waveform-5.0", pWaveform->getVersion());
        // The 136710 frames are 33 blocks of 4096 and a last one of 1542, so a complete waveform
        // needs the short block too.
        EXPECT_EQ(pWaveform->getDataSize(), pWaveform->getCompletion());
        // The last frames count as well: the final visual samples are set.
        EXPECT_GT(pWaveform->getAll(pWaveform->getDataSize() - 4), 0);
        ASSERT_TRUE(pTrack->getReplayGain().hasRatio());
        // The tone lies at the reference of -18 LUFS, so the ratio is about 1. For version 1 it is
        // enough that a ratio exists.
        if (version == 2) {
            EXPECT_NEAR(1.0, pTrack->getReplayGain().getRatio(), 0.01);
        }

        AnalysisDao analysisDao(config());
        analysisDao.initialize(m_database);
        EXPECT_EQ(2, analysisDao.getAnalysesForTrack(TrackId(trackId)).size());

        // Analysed again, the stored waveforms are loaded and only the
        // gain of a track without one is measured.
        TrackPointer pAgain = Track::createUncachedWithId(QFileInfo(path), TrackId(trackId));
        {
            AnalyzerQueue queue(m_db.connectionPool(), config(), AnalyzerQueue::Mode::Full);
            queue.queueAnalyseTrack(pAgain);
            ASSERT_TRUE(waitFor([&] { return pAgain->getAnalyzerProgress() == 1000; }));
        }
        ASSERT_TRUE(pAgain->getWaveform());
        EXPECT_EQ(pWaveform->getAll(1000), pAgain->getWaveform()->getAll(1000));
        // Still two: loading the stored analyses must not add further rows.
        EXPECT_EQ(2, analysisDao.getAnalysesForTrack(TrackId(trackId)).size());
    }
}

} // namespace
