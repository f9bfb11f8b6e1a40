/*
 * Checks the linear scaler by feeding it known interleaved stereo samples and comparing what
 * getScaled writes. Each test sets the rate twice, hands the mock reader a source and opens it
 * with serveFromBuffer before scaling, because a strict mock fails on an unexpected read. The
 * scaler then pulls its input through getNextSamples, which forwards to the cyclic source, and the
 * running count of samples read shows how much input a rate consumes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QVector>

#include "engine/enginebufferscalelinear.h"
#include "engine/readaheadmanager.h"
#include "test/tarvotest.h"
#include "util/sampleutil.h"

using ::testing::_;
using ::testing::Invoke;
using ::testing::StrictMock;

namespace {

// Serves samples from a small buffer that repeats cyclically.
class ReadAheadManagerMock : public ReadAheadManager {
  public:
    ReadAheadManagerMock()
            : ReadAheadManager(),
              m_pBuffer(nullptr),
              m_iBufferSize(0),
              m_iReadPosition(0),
              m_iSamplesRead(0) {
    }

    int getNextSamplesFromBuffer(double dRate, CSAMPLE* buffer, int requested_samples) {
        Q_UNUSED(dRate);
        // EXPECT_TRUE records a failure but does not return, so the loop still has to work without
        // a buffer. It then writes zeros and skips the modulo by a size of zero.
        const bool hasBuffer = m_pBuffer != nullptr;
        EXPECT_TRUE(hasBuffer);
        for (int i = 0; i < requested_samples; ++i) {
            // The position is only wrapped on reading, so it carries over between requests: with 4
            // samples, a request for 6 yields indices 0, 1, 2, 3, 0, 1 and the next one starts at
            // 2.
            buffer[i] = hasBuffer ? m_pBuffer[m_iReadPosition++ % m_iBufferSize] : 0.0f;
        }
        m_iSamplesRead += requested_samples;
        return requested_samples;
    }

    // Keeps the pointer without copying, so the samples must outlive the scaling, and iBufferSize
    // must be above zero for the modulo. Reading restarts at the first sample, but the count of
    // samples read goes on.
    void setReadBuffer(CSAMPLE* pBuffer, int iBufferSize) {
        m_pBuffer = pBuffer;
        m_iBufferSize = iBufferSize;
        m_iReadPosition = 0;
    }

    int getSamplesRead() const {
        return m_iSamplesRead;
    }

    MOCK_METHOD(int, getNextSamples, (double rate, CSAMPLE* buffer, int requested_samples),
            (override));

  private:
    CSAMPLE* m_pBuffer;
    int m_iBufferSize;
    int m_iReadPosition;
    int m_iSamplesRead;
};

class EngineBufferScaleLinearTest : public TarvoTest {
  protected:
    void SetUp() override {
        m_pReadAheadMock = new StrictMock<ReadAheadManagerMock>();
        m_pScaler = new EngineBufferScaleLinear(m_pReadAheadMock);
    }

    void TearDown() override {
        // The scaler was built on the mock's pointer, so it is deleted first.
        delete m_pScaler;
        // Deleting the mock also verifies its expectations.
        delete m_pReadAheadMock;
    }

    // Tempo and pitch get the same value, so both move together. A second call with the same rate
    // leaves no change to ramp over; two different rates make the next buffer a ramp between them.
    void setRate(double rate) {
        double tempo = rate;
        double pitch = rate;
        m_pScaler->setSampleRate(44100);
        m_pScaler->setScaleParameters(1.0, &tempo, &pitch);
    }

    void serveFromBuffer() {
        EXPECT_CALL(*m_pReadAheadMock, getNextSamples(_, _, _))
                .WillRepeatedly(Invoke(m_pReadAheadMock,
                        &ReadAheadManagerMock::getNextSamplesFromBuffer));
    }

    void expectWholeBufferEquals(const CSAMPLE* pBuffer, CSAMPLE value, int iLength) {
        for (int i = 0; i < iLength; ++i) {
            EXPECT_FLOAT_EQ(value, pBuffer[i]);
        }
    }

    void expectBufferCycles(const CSAMPLE* pBuffer, int iLength,
            const CSAMPLE* pCycleBuffer, int iCycleLength) {
        int cycleRead = 0;
        for (int i = 0; i < iLength; ++i) {
            EXPECT_FLOAT_EQ(pCycleBuffer[cycleRead++ % iCycleLength], pBuffer[i]);
        }
    }

    void expectBufferMonotonic(const CSAMPLE* pBuffer, CSAMPLE start, CSAMPLE finish, int iLength) {
        // finish only gives the direction; equal limits count as falling.
        const bool increasing = finish - start > 0;
        CSAMPLE currentLimit = start;
        for (int i = 0; i < iLength; ++i) {
            if (increasing) {
                EXPECT_GE(pBuffer[i], currentLimit);
            } else {
                EXPECT_LE(pBuffer[i], currentLimit);
            }
            // The limit follows the samples, so a plateau passes but a step back fails: 0, 0.2,
            // 0.2, 0.5 is accepted as rising, 0.5, 0.4 is not.
            currentLimit = pBuffer[i];
        }
    }

    StrictMock<ReadAheadManagerMock>* m_pReadAheadMock;
    EngineBufferScaleLinear* m_pScaler;
};

TEST_F(EngineBufferScaleLinearTest, ScaleConstant) {
    setRate(1.0);
    setRate(1.0);
    CSAMPLE readBuffer[] = {1.0f};
    m_pReadAheadMock->setReadBuffer(readBuffer, 1);
    serveFromBuffer();

    CSAMPLE* pOutput = SampleUtil::alloc(kiLinearScaleReadAheadLength);
    m_pScaler->getScaled(pOutput, kiLinearScaleReadAheadLength);
    // The first frame is not checked.
    expectWholeBufferEquals(pOutput + 2, 1.0f, kiLinearScaleReadAheadLength - 2);
    ASSERT_EQ(kiLinearScaleReadAheadLength, m_pReadAheadMock->getSamplesRead());
    SampleUtil::free(pOutput);
}

TEST_F(EngineBufferScaleLinearTest, UnityRateIsSamplePerfect) {
    setRate(1.0);
    setRate(1.0);
    serveFromBuffer();
    QVector<CSAMPLE> readBuffer;
    // Values that all differ expose a skipped, repeated or blended sample.
    for (int i = 0; i < 1000; ++i) {
        readBuffer.push_back(static_cast<CSAMPLE>(i));
    }
    // Taken after the vector is filled, since growing it can move its storage.
    m_pReadAheadMock->setReadBuffer(readBuffer.data(), readBuffer.size());

    CSAMPLE* pOutput = SampleUtil::alloc(kiLinearScaleReadAheadLength);
    m_pScaler->getScaled(pOutput, kiLinearScaleReadAheadLength);
    expectBufferCycles(pOutput, kiLinearScaleReadAheadLength, readBuffer.data(), readBuffer.size());
    ASSERT_EQ(kiLinearScaleReadAheadLength, m_pReadAheadMock->getSamplesRead());
    SampleUtil::free(pOutput);
}

TEST_F(EngineBufferScaleLinearTest, TestRateLERPMonotonicallyProgresses) {
    // A ramp from 0 to 1 within one buffer.
    setRate(0.0);
    setRate(1.0);
    CSAMPLE readBuffer[] = {1.0f};
    m_pReadAheadMock->setReadBuffer(readBuffer, 1);
    serveFromBuffer();

    CSAMPLE* pOutput = SampleUtil::alloc(kiLinearScaleReadAheadLength);
    m_pScaler->getScaled(pOutput, kiLinearScaleReadAheadLength);
    expectBufferMonotonic(pOutput, 0.0f, 1.0f, kiLinearScaleReadAheadLength);
    SampleUtil::free(pOutput);
}

TEST_F(EngineBufferScaleLinearTest, TestDoubleSpeedSmoothlyHalvesSamples) {
    setRate(2.0);
    setRate(2.0);
    // Four frames, of which double speed keeps the first and third: 1, 1 and -1, -1. The zero
    // frames between them must not show up in the output.
    CSAMPLE readBuffer[] = {1.0f, 1.0f, 0.0f, 0.0f, -1.0f, -1.0f, 0.0f, 0.0f};
    m_pReadAheadMock->setReadBuffer(readBuffer, 8);
    serveFromBuffer();

    CSAMPLE* pOutput = SampleUtil::alloc(kiLinearScaleReadAheadLength);
    m_pScaler->getScaled(pOutput, kiLinearScaleReadAheadLength);
    CSAMPLE expectedResult[] = {1.0f, 1.0f, -1.0f, -1.0f};
    expectBufferCycles(pOutput, kiLinearScaleReadAheadLength, expectedResult, 4);
    ASSERT_EQ(kiLinearScaleReadAheadLength * 2, m_pReadAheadMock->getSamplesRead());
    SampleUtil::free(pOutput);
}

TEST_F(EngineBufferScaleLinearTest, TestHalfSpeedSmoothlyDoublesSamples) {
    setRate(0.5);
    setRate(0.5);
    // Two frames with opposite signs left and right, so mixed-up channels show. Half speed puts
    // the midpoint after each frame: -101, -100, -99, then -100 again on the way back to -101.
    CSAMPLE readBuffer[] = {-101.0f, 101.0f, -99.0f, 99.0f};
    m_pReadAheadMock->setReadBuffer(readBuffer, 4);
    serveFromBuffer();

    CSAMPLE* pOutput = SampleUtil::alloc(kiLinearScaleReadAheadLength);
    m_pScaler->getScaled(pOutput, kiLinearScaleReadAheadLength);
    CSAMPLE expectedResult[] = {-101.0f, 101.0f, -100.0f, 100.0f, -99.0f, 99.0f, -100.0f, 100.0f};
    expectBufferCycles(pOutput, kiLinearScaleReadAheadLength, expectedResult, 8);
    // Half the output plus one frame.
    ASSERT_EQ(kiLinearScaleReadAheadLength / 2 + 2, m_pReadAheadMock->getSamplesRead());
    SampleUtil::free(pOutput);
}

TEST_F(EngineBufferScaleLinearTest, TestRepeatedScaleCalls) {
    setRate(0.5);
    setRate(0.5);
    CSAMPLE readBuffer[] = {-101.0f, 101.0f, -99.0f, 99.0f};
    m_pReadAheadMock->setReadBuffer(readBuffer, 4);
    serveFromBuffer();

    CSAMPLE expectedResult[] = {-101.0f, 101.0f, -100.0f, 100.0f, -99.0f, 99.0f, -100.0f, 100.0f};
    CSAMPLE* pOutput = SampleUtil::alloc(kiLinearScaleReadAheadLength);
    int samplesRemaining = kiLinearScaleReadAheadLength;
    // Eight output samples are four frames, which at half speed advance the source by two frames,
    // its full cycle.
    for (int i = 0; i < kiLinearScaleReadAheadLength / 8; ++i) {
        m_pScaler->getScaled(pOutput, 8);
        const int toCheck = std::min(8, samplesRemaining);
        // Each call reproduces the pattern from its start: no phase slip.
        expectBufferCycles(pOutput, toCheck, expectedResult, toCheck);
        samplesRemaining -= toCheck;
    }
    SampleUtil::free(pOutput);
}

} // namespace
