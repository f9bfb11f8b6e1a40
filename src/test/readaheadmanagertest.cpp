/*
 * Checks how the read-ahead manager cuts its reads at a loop whose ends lie between samples. The
 * manager under test is real; its reader returns silence, and its loop control plays back queued
 * answers. A test seeks, fills both queues and then requests samples, watching the returned counts
 * and the final position.
 */
#include <gtest/gtest.h>

#include <QList>

#include "engine/cachingreader.h"
#include "engine/loopingcontrol.h"
#include "engine/readaheadmanager.h"
#include "test/tarvotest.h"
#include "util/assert.h"
#include "util/sampleutil.h"

namespace {

// A reader that delivers silence for every request.
class StubReader : public CachingReader {
  public:
    StubReader()
            : CachingReader("[test]", UserSettingsPointer()) {
    }

    CachingReader::ReadResult read(
            SINT startSample, SINT numSamples, bool reverse, CSAMPLE* buffer) override {
        Q_UNUSED(startSample);
        Q_UNUSED(reverse);
        SampleUtil::clear(buffer, numSamples);
        return CachingReader::AVAILABLE;
    }
};

// A loop control that answers with prepared triggers and targets, first in
// first out.
class StubLoopControl : public LoopingControl {
  public:
    StubLoopControl()
            : LoopingControl("[test]", UserSettingsPointer()) {
    }

    void pushTriggerReturnValue(double value) {
        m_triggerReturnValues.push_back(value);
    }

    void pushTargetReturnValue(double value) {
        m_targetReturnValues.push_back(value);
    }

    void hintReader(HintVector* pHintList) override {
        Q_UNUSED(pHintList);
    }

    void notifySeek(double dNewPlaypos) override {
        Q_UNUSED(dNewPlaypos);
    }

    void trackLoaded(TrackPointer pNewTrack) override {
        Q_UNUSED(pNewTrack);
    }

    // Takes one entry from each queue per call, whatever the position or direction, so a test must
    // queue as many targets as triggers, and enough for the calls it causes.
    double nextTrigger(bool reverse, double currentSample, double* pTarget) override {
        Q_UNUSED(reverse);
        Q_UNUSED(currentSample);
        VERIFY_OR_ASSERT(!m_targetReturnValues.isEmpty());
        *pTarget = m_targetReturnValues.takeFirst();
        VERIFY_OR_ASSERT(!m_triggerReturnValues.isEmpty());
        return m_triggerReturnValues.takeFirst();
    }

  protected:
    QList<double> m_triggerReturnValues;
    QList<double> m_targetReturnValues;
};

class ReadAheadManagerTest : public TarvoTest {
  public:
    ReadAheadManagerTest()
            : m_pBuffer(SampleUtil::alloc(kBufferSize)) {
    }

    ~ReadAheadManagerTest() override {
        // The manager was built with pointers to the other two objects, so it goes first.
        delete m_pReadAheadManager;
        delete m_pLoopControl;
        delete m_pReader;
        SampleUtil::free(m_pBuffer);
    }

  protected:
    static constexpr SINT kBufferSize = 160000;

    void SetUp() override {
        SampleUtil::clear(m_pBuffer, kBufferSize);
        // The test framework builds a new fixture for each test, so these pointers are still null
        // here and the deletes do nothing.
        delete m_pReader;
        m_pReader = new StubReader();
        delete m_pLoopControl;
        m_pLoopControl = new StubLoopControl();
        delete m_pReadAheadManager;
        m_pReadAheadManager = new ReadAheadManager(m_pReader, m_pLoopControl);
    }

    StubReader* m_pReader = nullptr;
    StubLoopControl* m_pLoopControl = nullptr;
    ReadAheadManager* m_pReadAheadManager = nullptr;
    CSAMPLE* m_pBuffer;
};

TEST_F(ReadAheadManagerTest, FractionalFrameLoop) {
    // A loop whose trigger and target lie between samples.
    m_pReadAheadManager->notifySeek(0.5);
    // Six requests follow, and each uses up one trigger and one target.
    for (int i = 0; i < 6; ++i) {
        m_pLoopControl->pushTriggerReturnValue(20.2);
    }
    for (int i = 0; i < 5; ++i) {
        m_pLoopControl->pushTargetReturnValue(3.3);
    }
    m_pLoopControl->pushTargetReturnValue(-1);

    // Each call delivers the distance to the trigger in whole frames and
    // continues from the target plus that rounding.
    EXPECT_EQ(20, m_pReadAheadManager->getNextSamples(1.0, m_pBuffer, 100));
    // The first request ran from 0.5 to 20.2, a distance of 19.7 rounded up to 20, leaving 0.3
    // over. This one starts at 3.3 + 0.3 = 3.6, and its distance of 16.6 becomes 18. The size
    // requested is what remains of 100 samples.
    EXPECT_EQ(18, m_pReadAheadManager->getNextSamples(1.0, m_pBuffer, 80));
    // From 3.3 + 1.4 = 4.7 the distance is 15.5, giving 16; the next two start at 3.8 and 4.9.
    EXPECT_EQ(16, m_pReadAheadManager->getNextSamples(1.0, m_pBuffer, 62));
    EXPECT_EQ(18, m_pReadAheadManager->getNextSamples(1.0, m_pBuffer, 46));
    EXPECT_EQ(16, m_pReadAheadManager->getNextSamples(1.0, m_pBuffer, 28));
    // The trigger is 16.2 samples away: all 12 without a jump.
    EXPECT_EQ(12, m_pReadAheadManager->getNextSamples(1.0, m_pBuffer, 12));
    // The last request started at 4.0 and advanced by 12.
    EXPECT_NEAR(16, m_pReadAheadManager->getPlaypos(), 1);
}

} // namespace
