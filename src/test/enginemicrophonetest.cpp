/*
 * Checks that the microphone channel passes its input through unchanged while talkover is on. The
 * fixture builds the channel and drives it by hand: receiveBuffer hands over the samples, then
 * process writes them to the output, which is compared sample by sample.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "control/controlobject.h"
#include "engine/channelhandle.h"
#include "engine/engine.h"
#include "engine/enginemicrophone.h"
#include "soundio/audiopath.h"
#include "test/signalpathtest.h"
#include "util/sampleutil.h"
#include "util/types.h"

namespace {

class EngineMicrophoneTest : public SignalPathTest {
  protected:
    void SetUp() override {
        inputLength = MAX_BUFFER_LEN;
        outputLength = MAX_BUFFER_LEN;
        input = SampleUtil::alloc(inputLength);
        output = SampleUtil::alloc(outputLength);
        test = SampleUtil::alloc(outputLength);
        // No handle of the engine master: the channel is driven by hand.
        m_pMicrophone = new EngineMicrophone(
                ChannelHandleAndGroup(ChannelHandle(), "[Microphone]"), m_pEffectsManager);
        // Looked up after the microphone has been created, and checked for null by each test
        // before use. The fixture does not delete it.
        m_pTalkover = ControlObject::getControl(ConfigKey("[Microphone]", "talkover"));
    }

    void TearDown() override {
        SampleUtil::free(input);
        SampleUtil::free(output);
        SampleUtil::free(test);
        delete m_pMicrophone;
    }

    void assertBufferFilledWith(const CSAMPLE* pBuffer, CSAMPLE value, int length) {
        for (int i = 0; i < length; ++i) {
            // A failed ASSERT leaves only this helper, at the first wrong sample; the calling test
            // goes on.
            ASSERT_FLOAT_EQ(value, pBuffer[i]);
        }
    }

    void assertBuffersMatch(const CSAMPLE* pBuffer, const CSAMPLE* pExpected, int length) {
        for (int i = 0; i < length; ++i) {
            ASSERT_FLOAT_EQ(pExpected[i], pBuffer[i]);
        }
    }

    // Frames of stride equal samples, rising by step and falling back to
    // min after passing max.
    void fillSawtooth(CSAMPLE* pBuffer,
            CSAMPLE min,
            CSAMPLE step,
            CSAMPLE max,
            unsigned int stride,
            unsigned int length) {
        // Only whole frames can be written, and stride must not be zero.
        ASSERT_EQ(0U, length % stride);
        CSAMPLE value = min;
        for (unsigned int frame = 0; frame < length / stride; ++frame) {
            for (unsigned int j = 0; j < stride; ++j) {
                pBuffer[frame * stride + j] = value;
            }
            value += step;
            // The check comes after the step, so max itself is still written: with min 0, step 1,
            // max 2 and stride 2 the buffer reads 0, 0, 1, 1, 2, 2, 0, 0.
            if (value > max) {
                value = min;
            }
        }
    }

    unsigned int inputLength = 0;
    unsigned int outputLength = 0;
    CSAMPLE* input = nullptr;
    CSAMPLE* output = nullptr;
    CSAMPLE* test = nullptr;
    EngineMicrophone* m_pMicrophone = nullptr;
    ControlObject* m_pTalkover = nullptr;
};

TEST_F(EngineMicrophoneTest, TestInputMatchesOutput) {
    std::fill(input, input + inputLength, 0.1f);
    // Cleared so that a match can only come from process.
    SampleUtil::clear(output, outputLength);

    AudioInput micInput(AudioPath::MICROPHONE, 0, 1, 0);
    ASSERT_NE(nullptr, m_pTalkover);
    m_pTalkover->set(1.0);

    m_pMicrophone->receiveBuffer(micInput, input, inputLength);
    m_pMicrophone->process(output, outputLength);

    assertBufferFilledWith(output, 0.1f, outputLength);
}

TEST_F(EngineMicrophoneTest, TestRepeatedInputMatchesOutput) {
    SampleUtil::clear(output, outputLength);

    AudioInput micInput(AudioPath::MICROPHONE, 0, 1, 0);
    ASSERT_NE(nullptr, m_pTalkover);
    m_pTalkover->set(1.0);

    // Each pass restarts the sawtooth at its minimum, so samples left over or lost in an earlier
    // pass would shift the output against the expected buffer.
    for (int pass = 0; pass < 10; ++pass) {
        SCOPED_TRACE(pass);
        fillSawtooth(input, 0.0, 0.001, 1.0, 2, inputLength);
        // Built in its own buffer with the same values, so the comparison does not depend on what
        // happens to input.
        fillSawtooth(test, 0.0, 0.001, 1.0, 2, outputLength);

        m_pMicrophone->receiveBuffer(micInput, input, inputLength);
        m_pMicrophone->process(output, outputLength);

        assertBuffersMatch(output, test, outputLength);
    }
}

} // namespace
