#include <gtest/gtest.h>

#include <QList>
#include <vector>

#include "engine/cachingreader.h"
#include "engine/loopingcontrol.h"
#include "engine/readaheadmanager.h"
#include "test/unit/messagecapture.h"

namespace {

// Sample s of the track holds s; reverse reads are mirrored like the
// caching reader's. Can be switched to report a cache miss.
class StaircaseReader : public CachingReader {
  public:
    StaircaseReader()
            : CachingReader("[test]", UserSettingsPointer()) {
    }

    ReadResult read(SINT startSample, SINT numSamples, bool reverse, CSAMPLE* pBuffer) override {
        m_reads.push_back({startSample, numSamples, reverse});
        if (m_missing) {
            return UNAVAILABLE;
        }
        const SINT first = reverse ? startSample - numSamples : startSample;
        for (SINT i = 0; i < numSamples; ++i) {
            pBuffer[i] = static_cast<CSAMPLE>(first + i);
        }
        if (reverse) {
            // Frames in reverse order, each keeping its channel order.
            for (SINT i = 0; i < numSamples / 2; i += 2) {
                std::swap(pBuffer[i], pBuffer[numSamples - 2 - i]);
                std::swap(pBuffer[i + 1], pBuffer[numSamples - 1 - i]);
            }
        }
        return AVAILABLE;
    }

    struct Read {
        SINT start;
        SINT count;
        bool reverse;
    };
    std::vector<Read> m_reads;
    bool m_missing = false;
};

// Loop triggers from a list; -1 (no loop) once it is used up.
class ListLoopControl : public LoopingControl {
  public:
    ListLoopControl()
            : LoopingControl("[test]", UserSettingsPointer()) {
    }
    double nextTrigger(bool, double, double* pTarget) override {
        if (m_loops.isEmpty()) {
            *pTarget = -1;
            return -1;
        }
        const auto loop = m_loops.takeFirst();
        *pTarget = loop.second;
        return loop.first;
    }
    QList<QPair<double, double>> m_loops; // trigger, target
};

class ReadAheadManagerLogTest : public testing::Test {
  protected:
    ReadAheadManagerLogTest()
            : m_manager(&m_reader, &m_loops),
              m_buffer(4096) {
    }
    int next(double rate, int samples) {
        return m_manager.getNextSamples(rate, m_buffer.data(), samples);
    }

    StaircaseReader m_reader;
    ListLoopControl m_loops;
    ReadAheadManager m_manager;
    std::vector<CSAMPLE> m_buffer;
};

TEST_F(ReadAheadManagerLogTest, OddRequestsLoseOneSample) {
    MessageCapture capture;
    EXPECT_EQ(10, next(1.0, 11));
    EXPECT_TRUE(capture.contains(
            "ERROR: Non-even requested_samples to ReadAheadManager::getNextSamples"));
    EXPECT_EQ(10.0, m_manager.getPlaypos());
}

TEST_F(ReadAheadManagerLogTest, ReadsBackwardsAtNegativeRates) {
    m_manager.notifySeek(1000);
    EXPECT_EQ(64, next(-1.0, 64));
    EXPECT_EQ(936.0, m_manager.getPlaypos());
    ASSERT_EQ(1u, m_reader.m_reads.size());
    EXPECT_EQ(1000, m_reader.m_reads[0].start);
    EXPECT_TRUE(m_reader.m_reads[0].reverse);
    // The first frame is the one just before the position.
    EXPECT_EQ(998.0f, m_buffer[0]);
    EXPECT_EQ(999.0f, m_buffer[1]);
    // Fractional positions read from the nearest even sample.
    m_manager.notifySeek(1001.2);
    next(1.0, 4);
    EXPECT_EQ(1002, m_reader.m_reads.back().start);
}

TEST_F(ReadAheadManagerLogTest, ACacheMissIsSilenceAndTheNextReadFadesIn) {
    m_reader.m_missing = true;
    m_buffer.assign(m_buffer.size(), 7.0f);
    EXPECT_EQ(64, next(1.0, 64));
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(0.0f, m_buffer[i]);
    }
    EXPECT_EQ(64.0, m_manager.getPlaypos());
    m_reader.m_missing = false;
    EXPECT_EQ(64, next(1.0, 64));
    // Gain rises from 0 to 1 across the read.
    EXPECT_LT(m_buffer[0], 64.0f * 0.05f);
    EXPECT_FLOAT_EQ(127.0f, m_buffer[63]);
    EXPECT_EQ(64, next(1.0, 64));
    EXPECT_EQ(128.0f, m_buffer[0]); // no fade any more
}

// A jump: the read stops at the trigger (rounded up to a whole frame),
// crossfades into the samples before the target and continues there.
TEST_F(ReadAheadManagerLogTest, LoopJumpCrossfadesAndContinuesAtTheTarget) {
    m_manager.notifySeek(1000);
    m_loops.m_loops.append({1050, 500});
    EXPECT_EQ(50, next(1.0, 100));
    EXPECT_EQ(500.0, m_manager.getPlaypos());
    // The second read fetched the 50 samples before the target.
    ASSERT_EQ(2u, m_reader.m_reads.size());
    EXPECT_EQ(450, m_reader.m_reads[1].start);
    EXPECT_EQ(50, m_reader.m_reads[1].count);
    EXPECT_FLOAT_EQ(1000.0f, m_buffer[0]);     // all fade-out source
    // The last of 25 frames is 24/25 faded in: 0.04 * 1049 + 0.96 * 499.
    EXPECT_NEAR(521.0f, m_buffer[49], 0.01f);
    EXPECT_EQ(100, next(1.0, 100));
    EXPECT_EQ(500.0f, m_buffer[0]);

    // 80 samples consumed: 50 before the jump, 30 after it.
    EXPECT_EQ(530.0, m_manager.getFilePlaypositionFromLog(1000, 80));
    EXPECT_EQ(600.0, m_manager.getFilePlaypositionFromLog(530, 70));
}

TEST_F(ReadAheadManagerLogTest, SteadyPlayMergesIntoOneLogEntry) {
    m_manager.notifySeek(0);
    for (int i = 0; i < 2000; ++i) {
        next(1.0, 64);
    }
    EXPECT_EQ(64.0 * 2000, m_manager.getFilePlaypositionFromLog(0, 64.0 * 2000));
    // Turning around starts a new entry that runs backwards.
    next(-1.0, 64);
    EXPECT_EQ(64.0 * 1999, m_manager.getFilePlaypositionFromLog(64.0 * 2000, 64));
}

TEST_F(ReadAheadManagerLogTest, EmptyLogOrNothingConsumedKeepsThePosition) {
    next(1.0, 64);
    EXPECT_EQ(123.0, m_manager.getFilePlaypositionFromLog(123, 0));
    m_manager.notifySeek(5000);
    EXPECT_EQ(5000.0, m_manager.getPlaypos());
    MessageCapture capture;
    // Taken before anything was read: counted all the same, and warned.
    EXPECT_EQ(5064.0, m_manager.getFilePlaypositionFromLog(5000, 64));
    EXPECT_TRUE(capture.contains(
            "No read ahead log entries to read from. Case not currently handled."));
    next(1.0, 128);
    EXPECT_EQ(5128.0, m_manager.getFilePlaypositionFromLog(5064, 64));
}

// A stretcher that speeds up lets out what it made at the slower tempo
// and counts it at the faster one: it takes more than it has read. The
// position runs on from where the next read starts, and the next reads
// pay for it first, so that every consumed sample moves the position.
TEST_F(ReadAheadManagerLogTest, ConsumingPastTheLogIsPaidByTheNextReads) {
    struct Case {
        const char* name;
        double start;
        double rate;
        double trigger; // -1: no loop
        double target;
        double firstPosition;  // after 160 consumed from the first read
        double secondPosition; // after 20 more, once a second read came
    };
    for (const Case c : {Case{"forward", 0, 1.0, -1, 0, 160, 180},
                 Case{"backward", 1000, -1.0, -1, 0, 840, 820},
                 // The first read stops at the trigger (50 samples); the
                 // rest runs on from the target.
                 Case{"past a loop jump", 1000, 1.0, 1050, 500, 610, 630}}) {
        SCOPED_TRACE(c.name);
        m_manager.notifySeek(c.start);
        if (c.trigger >= 0) {
            m_loops.m_loops.append({c.trigger, c.target});
        }
        next(c.rate, 100);
        const double first = m_manager.getFilePlaypositionFromLog(c.start, 160);
        EXPECT_EQ(c.firstPosition, first);
        // Nothing more consumed, nothing lost.
        EXPECT_EQ(first, m_manager.getFilePlaypositionFromLog(first, 0));
        next(c.rate, 200);
        EXPECT_EQ(c.secondPosition, m_manager.getFilePlaypositionFromLog(first, 20));
        // Then steady: one read, one take.
        next(c.rate, 100);
        const double third = c.secondPosition + (c.rate > 0 ? 100 : -100);
        EXPECT_EQ(third, m_manager.getFilePlaypositionFromLog(c.secondPosition, 100));
    }
}

TEST_F(ReadAheadManagerLogTest, HintsCoverTheNextFramesInTheDirection) {
    struct Case {
        double position;
        double rate;
        int frame; // -1 with no hint
        bool hinted;
    };
    for (const Case c : {Case{1001, 1.0, 500, true}, Case{1001, -1.0, 501 - 16384, true},
                 Case{0, -1.0, -16384, true}, Case{-10, -1.0, 0, false}}) {
        SCOPED_TRACE(c.position);
        m_manager.notifySeek(c.position);
        HintVector hints;
        m_manager.hintReader(c.rate, &hints);
        ASSERT_EQ(c.hinted ? 1 : 0, hints.size());
        if (c.hinted) {
            EXPECT_EQ(c.frame, hints[0].frame);
            EXPECT_EQ(16384, hints[0].frameCount);
            EXPECT_EQ(1, hints[0].priority);
        }
    }
}

} // namespace
