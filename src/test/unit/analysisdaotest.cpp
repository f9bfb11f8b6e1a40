/*
 * Tests how analyses are kept: a saved analysis is a database row plus a file named after the
 * row's id, and reading needs both to agree. The first tests drive the dao with plain byte data
 * through saving, replacing, damaging and deleting. The waveform tests go through
 * saveTrackAnalyses, which works by store state: a pending waveform is claimed, written, then
 * finished as stored or put back to pending. That claim keeps two savers from writing the same
 * waveform twice, so it is tested both through the dao and with bare threads. The last tests cover
 * the caching switch and the disk usage sum.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <thread>
#include <vector>


#include "library/dao/analysisdao.h"
#include "test/unit/librarydbfixture.h"
#include "waveform/waveform.h"

namespace {

// GoogleTest builds a new fixture for each test, so the dao is constructed and given its database
// before the test body runs. Without initialize the dao would have no database for the calls that
// take none as an argument.
class AnalysisDaoTest : public LibraryDbFixture {
  protected:
    AnalysisDaoTest()
            : m_analysisDao(config()) {
        m_analysisDao.initialize(database());
    }

    // The file name is the plain decimal id without an extension, so analysis 12 is the file "12"
    // in the storage directory. Tests use the path to damage, remove or enlarge a file behind the
    // dao's back.
    QString filePath(int analysisId) const {
        return m_analysisDao.getAnalysisStoragePath().absoluteFilePath(
                QString::number(analysisId));
    }

    // The seed shifts the low, mid and high bands, so waveforms made with seeds 1 and 2 differ and
    // a mix-up of waveform and summary shows in the comparison. The casts keep the value modulo
    // 256: for i = 100 and seed 1, high is 701, stored as 189.
    static WaveformPointer makeWaveform(int seed) {
        WaveformPointer pWaveform(new Waveform(44100, 88200, 441, -1));
        for (int i = 0; i < pWaveform->getDataSize(); ++i) {
            WaveformData& datum = pWaveform->at(i);
            datum.filtered.low = static_cast<unsigned char>(i + seed);
            datum.filtered.mid = static_cast<unsigned char>(i * 3 + seed);
            datum.filtered.high = static_cast<unsigned char>(i * 7 + seed);
            datum.filtered.all = static_cast<unsigned char>(255 - i);
        }
        // Completion is set to the full data size because the round trip expects the restored
        // waveform to report itself complete.
        pWaveform->setCompletion(pWaveform->getDataSize());
        pWaveform->setVersion("Waveform-5.0");
        pWaveform->setDescription("Waveform 5.0");
        return pWaveform;
    }

    AnalysisDao m_analysisDao;
};

TEST_F(AnalysisDaoTest, AnalysisRoundTrip) {
    AnalysisDao::AnalysisInfo info;
    info.trackId = TrackId(7);
    info.type = AnalysisDao::AnalysisWaveform;
    info.description = "desc";
    info.version = "v1";
    // 10004 bytes: the last four differ from the long run before them, so a lost or misplaced end
    // fails the comparison.
    info.data = QByteArray(10000, 'x') + QByteArray("tail");
    // The info is passed by pointer because the save writes the new row's id into it. The second
    // save below relies on that id to find the row it replaces.
    ASSERT_TRUE(m_analysisDao.saveAnalysis(&info));
    ASSERT_GE(info.analysisId, 0);
    EXPECT_TRUE(QFileInfo::exists(filePath(info.analysisId)));

    QList<AnalysisDao::AnalysisInfo> analyses = m_analysisDao.getAnalysesForTrack(TrackId(7));
    ASSERT_EQ(1, analyses.size());
    EXPECT_EQ(info.analysisId, analyses[0].analysisId);
    EXPECT_EQ(info.data, analyses[0].data);
    EXPECT_EQ("desc", analyses[0].description);
    EXPECT_EQ("v1", analyses[0].version);
    EXPECT_EQ(AnalysisDao::AnalysisWaveform, analyses[0].type);

    // Saving again replaces the same row and file.
    const int analysisId = info.analysisId;
    info.data = "changed";
    ASSERT_TRUE(m_analysisDao.saveAnalysis(&info));
    EXPECT_EQ(analysisId, info.analysisId);
    // Nothing of the save is left beside the file, and only its owner reads it.
    EXPECT_EQ(QStringList{QString::number(analysisId)},
            m_analysisDao.getAnalysisStoragePath().entryList(
                    QDir::Files | QDir::Hidden | QDir::System));
    // Masking with the group and other bits drops the owner's, so comparing with an empty set
    // leaves the owner's own permissions open.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup |
            QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile::Permissions(), QFile::permissions(filePath(analysisId)) & others);
    analyses = m_analysisDao.getAnalysesForTrack(TrackId(7));
    ASSERT_EQ(1, analyses.size());
    EXPECT_EQ(QByteArray("changed"), analyses[0].data);

    // Deleting by track has to take the file along with the row; a file left behind would take up
    // disk space with no row pointing to it.
    EXPECT_TRUE(m_analysisDao.deleteAnalysesForTrack(TrackId(7)));
    EXPECT_TRUE(m_analysisDao.getAnalysesForTrack(TrackId(7)).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(filePath(analysisId)));
    // Saved analyses have ids from 0 up, so -1 names none and the call reports failure.
    EXPECT_FALSE(m_analysisDao.deleteAnalysis(-1));
}

TEST_F(AnalysisDaoTest, CorruptFilesAreLeftOut) {
    AnalysisDao::AnalysisInfo first;
    first.trackId = TrackId(1);
    first.data = "first analysis";
    // Copied before either save, so it carries no id from the store. Copied after the first save
    // it would bring that id along, and the second save would replace the first analysis instead
    // of adding one.
    AnalysisDao::AnalysisInfo second = first;
    second.data = "second analysis";
    ASSERT_TRUE(m_analysisDao.saveAnalysis(&first));
    ASSERT_TRUE(m_analysisDao.saveAnalysis(&second));
    QFile file(filePath(first.analysisId));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // XOR with a nonzero mask is certain to change the byte (0x00 becomes 0x55), while the file
    // keeps its length. Only a check of the content can notice it.
    bytes[bytes.size() - 1] = static_cast<char>(bytes.at(bytes.size() - 1) ^ 0x55);
    file.seek(0);
    file.write(bytes);
    file.close();
    // The second analysis keeps its row but loses its file, so the empty result below covers both
    // kinds of damage at once.
    QFile::remove(filePath(second.analysisId));
    EXPECT_TRUE(m_analysisDao.getAnalysesForTrack(TrackId(1)).isEmpty());
    EXPECT_TRUE(m_analysisDao.getAnalysesForTrack(TrackId()).isEmpty());
}

TEST_F(AnalysisDaoTest, WaveformsRoundTripThroughTheStore) {
    const auto pWaveform = makeWaveform(1);
    const auto pSummary = makeWaveform(2);
    ASSERT_TRUE(m_analysisDao.saveTrackAnalyses(TrackId(3), pWaveform, pSummary));
    EXPECT_EQ(Waveform::StoreState::Stored, pWaveform->getStoreState());
    EXPECT_EQ(Waveform::StoreState::Stored, pSummary->getStoreState());

    const QList<AnalysisDao::AnalysisInfo> analyses =
            m_analysisDao.getAnalysesForTrack(TrackId(3));
    ASSERT_EQ(2, analyses.size());
    // The type picks the original to compare with, so the test does not depend on the order in
    // which the rows come back.
    for (const auto& analysis : analyses) {
        const auto& pOriginal =
                analysis.type == AnalysisDao::AnalysisWaveform ? pWaveform : pSummary;
        EXPECT_EQ(pOriginal->getId(), analysis.analysisId);
        EXPECT_EQ("Waveform-5.0", analysis.version);
        // A waveform rebuilt from stored bytes starts out as Stored, not pending, so a later save
        // has no reason to write it again.
        const Waveform restored(analysis.data);
        ASSERT_EQ(pOriginal->getDataSize(), restored.getDataSize());
        EXPECT_EQ(pOriginal->getDataSize(), restored.getCompletion());
        EXPECT_EQ(Waveform::StoreState::Stored, restored.getStoreState());
        EXPECT_DOUBLE_EQ(pOriginal->getVisualSampleRate(), restored.getVisualSampleRate());
        EXPECT_DOUBLE_EQ(pOriginal->getAudioVisualRatio(), restored.getAudioVisualRatio());
        for (int i = 0; i < restored.getDataSize(); ++i) {
            ASSERT_EQ(pOriginal->get(i).m_i, restored.get(i).m_i) << i;
        }
    }
    // Stored waveforms are not written again.
    EXPECT_TRUE(m_analysisDao.saveTrackAnalyses(TrackId(3), pWaveform, pSummary));
    EXPECT_EQ(2, m_analysisDao.getAnalysesForTrack(TrackId(3)).size());
}

// The analysis and the timed save may both reach a pending pair: while one
// of them stores it the other stores nothing, and what the analysis made
// pending meanwhile is stored by the first into the same rows.
TEST_F(AnalysisDaoTest, APairBeingStoredIsStoredOnce) {
    const struct {
        const char* name;
        bool claimSummary;
    } cases[] = {
            {"waveform being stored", false},
            {"summary being stored", true},
    };
    // Raised before use, so the cases run on tracks 21 and 22 and rows stored by the first case
    // cannot be counted in the second.
    int trackId = 20;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ++trackId;
        const auto pWaveform = makeWaveform(1);
        const auto pSummary = makeWaveform(2);
        Waveform* const pClaimed = row.claimSummary ? pSummary.data() : pWaveform.data();
        // The test itself plays the first saver by holding the claim. Until finishStore is called,
        // a second claim is refused.
        ASSERT_TRUE(pClaimed->claimStore());
        EXPECT_FALSE(pClaimed->claimStore());
        // Finding the pair claimed by another saver is no failure: the call returns true although
        // it wrote nothing.
        EXPECT_TRUE(m_analysisDao.saveTrackAnalyses(TrackId(trackId), pWaveform, pSummary));
        EXPECT_TRUE(m_analysisDao.getAnalysesForTrack(TrackId(trackId)).isEmpty());
        // The other one of the pair is left pending for its saver.
        Waveform* const pOther = row.claimSummary ? pWaveform.data() : pSummary.data();
        EXPECT_EQ(Waveform::StoreState::StorePending, pOther->getStoreState());
        // The first saver's store failed: the pair is pending again.
        pClaimed->finishStore(false, -1);
        EXPECT_EQ(Waveform::StoreState::StorePending, pClaimed->getStoreState());

        // With the failed store finished, nobody holds a claim and the same call now writes both
        // rows.
        ASSERT_TRUE(m_analysisDao.saveTrackAnalyses(TrackId(trackId), pWaveform, pSummary));
        ASSERT_EQ(2, m_analysisDao.getAnalysesForTrack(TrackId(trackId)).size());
        const int waveformId = pWaveform->getId();
        // The analysis finishes while a saver stores the pair: the pair
        // is pending again at the end of that store and goes into the same
        // rows, once.
        pWaveform->setStoreState(Waveform::StoreState::StorePending);
        pSummary->setStoreState(Waveform::StoreState::StorePending);
        ASSERT_TRUE(pWaveform->claimStore());
        // Set while the claim is held, as when new data arrives during a store. The
        // finishStore(true) that follows must then end in StorePending; ending in Stored would
        // lose the newer data, since stored waveforms are not written again.
        pWaveform->setStoreState(Waveform::StoreState::StorePending);
        pWaveform->finishStore(true, waveformId);
        EXPECT_EQ(Waveform::StoreState::StorePending, pWaveform->getStoreState());
        // The value was 1 before (index 0 plus seed 1), so reading 99 back proves that the second
        // store wrote the newer data into the row with the old id.
        pWaveform->at(0).filtered.low = 99;
        ASSERT_TRUE(m_analysisDao.saveTrackAnalyses(TrackId(trackId), pWaveform, pSummary));
        EXPECT_EQ(Waveform::StoreState::Stored, pWaveform->getStoreState());
        EXPECT_EQ(Waveform::StoreState::Stored, pSummary->getStoreState());
        const QList<AnalysisDao::AnalysisInfo> analyses =
                m_analysisDao.getAnalysesForTrack(TrackId(trackId));
        ASSERT_EQ(2, analyses.size());
        for (const auto& analysis : analyses) {
            if (analysis.type == AnalysisDao::AnalysisWaveform) {
                EXPECT_EQ(waveformId, analysis.analysisId);
                EXPECT_EQ(99, Waveform(analysis.data).getLow(0));
            }
        }
    }
}

// Savers on several threads at once: each waveform goes into one row.
TEST(WaveformStoreClaimTest, OneOfManySaversClaimsAPendingWaveform) {
    // Whether the claims collide depends on thread timing, so one round would prove little; each
    // round starts with a new, unclaimed waveform.
    for (int round = 0; round < 50; ++round) {
        Waveform waveform(44100, 4410, 441, -1);
        std::atomic<int> claims{0};
        std::atomic<bool> go{false};
        std::vector<std::thread> savers;
        for (int i = 0; i < 4; ++i) {
            savers.emplace_back([&] {
                // The threads spin until all four have been started. Otherwise the first could
                // finish its claim before the last exists, and nothing would compete.
                while (!go.load()) {
                    std::this_thread::yield();
                }
                if (waveform.claimStore()) {
                    ++claims;
                }
            });
        }
        go = true;
        for (std::thread& saver : savers) {
            saver.join();
        }
        ASSERT_EQ(1, claims.load()) << "round " << round;
        // The claim is not tied to the thread that won it: the main thread finishes it here, after
        // the joins. Once stored, the waveform can no longer be claimed.
        waveform.finishStore(true, 5);
        EXPECT_EQ(Waveform::StoreState::Stored, waveform.getStoreState());
        EXPECT_EQ(5, waveform.getId());
        EXPECT_FALSE(waveform.claimStore());
    }
}

TEST_F(AnalysisDaoTest, CachingSwitchedOff) {
    // The dao already exists at this point, so the switch has to take effect at the save. Skipping
    // the store counts as success, and the waveforms stay pending.
    config()->set(ConfigKey("[Library]", "EnableWaveformCaching"), ConfigValue("0"));
    const auto pWaveform = makeWaveform(1);
    const auto pSummary = makeWaveform(2);
    EXPECT_TRUE(m_analysisDao.saveTrackAnalyses(TrackId(3), pWaveform, pSummary));
    EXPECT_EQ(Waveform::StoreState::StorePending, pWaveform->getStoreState());
    EXPECT_TRUE(m_analysisDao.getAnalysesForTrack(TrackId(3)).isEmpty());
}

// Sizes past 4 GiB are counted in full (sparse files take no disk).
TEST_F(AnalysisDaoTest, DiskUsageCountsPastFourGiB) {
    // 2147483653 bytes, just too large for a signed 32-bit number. Two such files make 4294967306,
    // which a 32-bit sum would wrap to 10. The cast comes before the shift because 1 << 31 does
    // not fit an int.
    constexpr qint64 kFileSize = (qint64(1) << 31) + 5;
    for (int track = 1; track <= 3; ++track) {
        AnalysisDao::AnalysisInfo info;
        info.trackId = TrackId(track);
        // Tracks 1 and 2 get a waveform and track 3 a summary, so the sums also show that the
        // types are counted apart.
        info.type = track < 3 ? AnalysisDao::AnalysisWaveform
                              : AnalysisDao::AnalysisWaveformSummary;
        info.data = "x";
        ASSERT_TRUE(m_analysisDao.saveAnalysis(&info));
        QFile file(filePath(info.analysisId));
        // The saved data is a single byte, so the expected sums can only come from the sizes of
        // the files on disk.
        ASSERT_TRUE(file.resize(kFileSize)) << file.errorString().toStdString();
    }
    EXPECT_EQ(quint64(2 * kFileSize),
            m_analysisDao.getDiskUsageInBytes(database(), AnalysisDao::AnalysisWaveform));
    EXPECT_EQ(quint64(kFileSize),
            m_analysisDao.getDiskUsageInBytes(database(), AnalysisDao::AnalysisWaveformSummary));
    EXPECT_TRUE(m_analysisDao.deleteAnalysesByType(database(), AnalysisDao::AnalysisWaveform));
    EXPECT_EQ(0u, m_analysisDao.getDiskUsageInBytes(database(), AnalysisDao::AnalysisWaveform));
}

} // namespace
