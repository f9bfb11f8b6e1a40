/*
 * Checks the waveform and the summary that AnalyzerWaveform leaves on a track: their levels for
 * known signals, their version marks and the reuse of stored ones. The fixture holds a DAO on the
 * test database, an analyzer that points to it and a track without a file. The level tests pass
 * interleaved stereo samples through analyse(), which runs initialize, process and finalize in
 * that order, and then read the entries from the track. The stored case first saves analyses
 * through the same DAO and calls initialize directly. A separate test compares the stepping of
 * visual sample ends with fmod.
 */
#include <gtest/gtest.h>

#include <QFileInfo>

#include <cmath>
#include <vector>

#include "analyzer/analyzerwaveform.h"
#include "library/dao/analysisdao.h"
#include "test/unit/analyzertesthelpers.h"
#include "test/unit/librarydbfixture.h"
#include "test/unit/messagecapture.h"
#include "track/track.h"
#include "waveform/waveformfactory.h"

namespace {

constexpr int kSampleRate = 44100;

class AnalyzerWaveformLevelTest : public LibraryDbFixture {
  protected:
    AnalyzerWaveformLevelTest()
            : m_analysisDao(config()),
              m_analyzer(&m_analysisDao) {
        m_analysisDao.initialize(database());
        m_pTrack = Track::createUncached(QFileInfo());
        m_pTrack->setSampleRate(kSampleRate);
    }

    // A failed ASSERT in here returns from this helper only and the calling test goes on, so
    // callers still assert the waveform pointers before using them.
    void analyse(const std::vector<float>& samples) {
        ASSERT_TRUE(analyzertest::runAnalyzer(&m_analyzer, m_pTrack, kSampleRate, samples));
    }

    // Declared before the analyzer, which keeps a pointer to it: the DAO is built first and
    // destroyed last.
    AnalysisDao m_analysisDao;
    AnalyzerWaveform m_analyzer;
    TrackPointer m_pTrack;
};

TEST_F(AnalyzerWaveformLevelTest, silenceGivesZeroLevels) {
    // Three seconds of stereo, 264600 samples: 32 full blocks of 8192 and a last one of 2456.
    analyse(std::vector<float>(kSampleRate * 2 * 3, 0.0f));
    for (ConstWaveformPointer pWaveform :
            {m_pTrack->getWaveform(), m_pTrack->getWaveformSummary()}) {
        ASSERT_TRUE(pWaveform);
        // Without this an empty waveform would pass, as the loop below would check nothing.
        ASSERT_GT(pWaveform->getDataSize(), 0);
        for (int i = 0; i < pWaveform->getDataSize(); ++i) {
            ASSERT_EQ(0u, pWaveform->get(i).m_i) << i;
        }
    }
}

// Magnitude 1.0 with alternating sign: the whole signal is at full level in
// every entry that was completed, the last partial visual sample excepted.
TEST_F(AnalyzerWaveformLevelTest, fullScaleGivesTopLevel) {
    std::vector<float> samples(kSampleRate * 2 * 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        // i / 2 is the frame number, so both channels of a frame get the same sign: samples 0 and
        // 1 are +1, samples 2 and 3 are -1.
        samples[i] = (i / 2) % 2 ? -1.0f : 1.0f;
    }
    analyse(samples);
    ConstWaveformPointer pWaveform = m_pTrack->getWaveform();
    ConstWaveformPointer pSummary = m_pTrack->getWaveformSummary();
    ASSERT_TRUE(pWaveform && pSummary);
    // 2 s at 441 visual samples per second complete 882 visual samples,
    // two entries each; the room left after them stays zero.
    const int completed = 2 * 882;
    ASSERT_GE(pWaveform->getDataSize(), completed);
    for (int i = 0; i < pWaveform->getDataSize(); ++i) {
        ASSERT_EQ(i < completed ? 255 : 0, pWaveform->getAll(i)) << i;
    }
    int summaryCompleted = 0;
    for (int i = 0; i < pSummary->getDataSize(); ++i) {
        if (pSummary->getAll(i) != 0) {
            ASSERT_EQ(255, pSummary->getAll(i)) << i;
            // Non-zero entries must form an unbroken run from the start. If entry 4 were zero and
            // entry 5 full, i would be 5 with summaryCompleted still 4.
            ASSERT_EQ(i, summaryCompleted) << "gap before " << i;
            ++summaryCompleted;
        }
    }
    // At most one visual sample, a left and a right entry, may be unfilled at the end.
    EXPECT_GE(summaryCompleted, pSummary->getDataSize() - 2);
    // At the Nyquist frequency the low band has almost nothing left and
    // the high band almost everything.
    EXPECT_LT(pWaveform->getLow(100), 5);
    EXPECT_GT(pWaveform->getHigh(100), 240);
}

TEST_F(AnalyzerWaveformLevelTest, levelsFollowBandsAndCompression) {
    // A 100 Hz sine at half scale sits in the low band only.
    std::vector<float> samples(kSampleRate * 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        // The integer division in parentheses runs before the floating-point product and gives the
        // frame number, the same for left and right.
        samples[i] = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 100.0 * (i / 2) / kSampleRate));
    }
    analyse(samples);
    ConstWaveformPointer pWaveform = m_pTrack->getWaveform();
    ASSERT_TRUE(pWaveform);
    // An entry from the middle, away from the start and the end of the signal.
    const int i = pWaveform->getDataSize() / 2;
    // The whole signal: 255 x 0.5^0.632 + 0.5 = 164.
    EXPECT_NEAR(164, pWaveform->getAll(i), 2);
    // Half of 255, rounded up: the half-scale amplitude without the 0.632 power that lifts the
    // whole signal to 164.
    EXPECT_NEAR(128, pWaveform->getLow(i), 4);
    EXPECT_LT(pWaveform->getHigh(i), 30);
    // Left and right entries of a visual sample.
    EXPECT_EQ(pWaveform->getAll(i & ~1), pWaveform->getAll(i | 1));
}

TEST_F(AnalyzerWaveformLevelTest, finalizeMarksCurrentVersion) {
    analyse(std::vector<float>(kSampleRate * 2, 0.25f));
    ConstWaveformPointer pWaveform = m_pTrack->getWaveform();
    ConstWaveformPointer pSummary = m_pTrack->getWaveformSummary();
    ASSERT_TRUE(pWaveform && pSummary);
    EXPECT_EQ(pWaveform->getDataSize(), pWaveform->getCompletion());
    EXPECT_EQ(pSummary->getDataSize(), pSummary->getCompletion());
    EXPECT_EQ("Waveform-5.0", pWaveform->getVersion());
    EXPECT_EQ("Waveform 5.0", pWaveform->getDescription());
    EXPECT_EQ("WaveformSummary-5.0", pSummary->getVersion());
    EXPECT_EQ("WaveformSummary 5.0", pSummary->getDescription());
    // 3840 visual samples with two entries each, 7680 in all, is the upper limit of the summary.
    EXPECT_LE(pSummary->getDataSize(), 2 * 3840);
}

TEST_F(AnalyzerWaveformLevelTest, noSamplesTakesNoPart) {
    // The capture has to exist before initialize, which logs the message looked for.
    MessageCapture capture;
    EXPECT_FALSE(m_analyzer.initialize(m_pTrack, kSampleRate, 0));
    EXPECT_TRUE(capture.contains("AnalyzerWaveform::initialize - no waveform/waveform summary"));
    EXPECT_FALSE(m_pTrack->getWaveform());
}

TEST_F(AnalyzerWaveformLevelTest, cleanupRemovesWaveforms) {
    // Both waveforms are on the track as soon as initialize returns, before any block is
    // processed.
    ASSERT_TRUE(m_analyzer.initialize(m_pTrack, kSampleRate, 8192));
    EXPECT_TRUE(m_pTrack->getWaveform());
    EXPECT_TRUE(m_pTrack->getWaveformSummary());
    m_analyzer.cleanup(m_pTrack);
    EXPECT_FALSE(m_pTrack->getWaveform());
    EXPECT_FALSE(m_pTrack->getWaveformSummary());
}

// Stored waveforms of the current versions are loaded instead of analysed;
// an outdated one is deleted and the track analysed.
TEST_F(AnalyzerWaveformLevelTest, storedWaveforms) {
    struct Case {
        const char* waveformVersion;
        bool loaded;
    };
    const Case cases[] = {{"Waveform-5.0", true}, {"Waveform-4.0", false}};
    // Each case stores under its own id, so the count of remaining analyses is not mixed with
    // those of the case before.
    int trackId = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.waveformVersion);
        WaveformPointer pStored(new Waveform(kSampleRate, 88200, 441, -1));
        // A marker: a freshly created waveform has 0 here, so 77 on the track proves that the
        // stored one was loaded.
        pStored->at(0).filtered.all = 77;
        pStored->setCompletion(pStored->getDataSize());
        pStored->setVersion(c.waveformVersion);
        pStored->setDescription("stored");
        pStored->setStoreState(Waveform::StoreState::StorePending);
        WaveformPointer pStoredSummary(new Waveform(kSampleRate, 88200, 441, 3840));
        pStoredSummary->setCompletion(pStoredSummary->getDataSize());
        // The summary is current in both cases, which leaves the waveform's version to decide
        // whether the track is analysed.
        pStoredSummary->setVersion("WaveformSummary-5.0");
        pStoredSummary->setDescription("stored");
        pStoredSummary->setStoreState(Waveform::StoreState::StorePending);
        ASSERT_TRUE(m_analysisDao.saveTrackAnalyses(TrackId(trackId), pStored, pStoredSummary));

        TrackPointer pTrack = Track::createUncachedWithId(QFileInfo(), TrackId(trackId));
        const bool analysed = m_analyzer.initialize(pTrack, kSampleRate, 88200);
        // True from initialize means that the track still has to be analysed, the opposite of
        // loaded.
        EXPECT_EQ(!c.loaded, analysed);
        ASSERT_TRUE(pTrack->getWaveform());
        EXPECT_EQ(c.loaded ? 77 : 0, pTrack->getWaveform()->getAll(0));
        const QList<AnalysisDao::AnalysisInfo> remaining =
                m_analysisDao.getAnalysesForTrack(TrackId(trackId));
        // The outdated waveform is gone; the current summary stays.
        EXPECT_EQ(c.loaded ? 2 : 1, remaining.size());
        m_analyzer.cleanup(pTrack);
        ++trackId;
    }
}

} // namespace

namespace {

// The ends of visual samples are the positions that the frame-by-frame
// test fmod(position, length) < 1 picks.
TEST(AnalyzerWaveformStrideTest, visualSampleEndsMatchFrameByFrameTest) {
    // Whole, fractional and nearly whole lengths, and some below 1, where each position is an end.
    // With 2.5 the ends are 3, 5, 8 and 10: the remainders there are 0.5, 0, 0.5 and 0.
    const double lengths[] = {100.0, 44100.0 * 300 / 3840.0, 1.0, 1.5, 2.5, 7.0 / 3.0,
            0.1 * 3, 3.0000000001, 99.99999999, 0.5};
    for (double length : lengths) {
        SCOPED_TRACE(length);
        int next = AnalyzerWaveform::nextVisualSampleEnd(0, length);
        for (int p = 1; p < 200000; ++p) {
            const bool ends = std::fmod(p, length) < 1.0;
            // Equality catches both kinds of error: an end that was skipped and one reported where
            // fmod gives none.
            ASSERT_EQ(ends, p == next) << p;
            if (ends) {
                next = AnalyzerWaveform::nextVisualSampleEnd(p, length);
            }
        }
    }
}

} // namespace
