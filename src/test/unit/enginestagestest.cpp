/*
 * Checks four audio stages by their numbers: each test sets controls, sends a small interleaved
 * stereo buffer through a stage and compares the buffer, the returned gain or the published
 * controls with values worked out by hand. The fixtures share a base that provides the sample
 * rate, from which level updates, delay lengths and ducking steps follow. The stages keep state
 * between calls (a falling level, a ring, a ratio, the last gain), so the order and number of
 * process calls within a test are part of what it expects.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "control/controlaudiotaperpot.h"
#include "control/controlobject.h"
#include "control/controlproxy.h"
#include "control/controlpushbutton.h"
#include "engine/enginedelay.h"
#include "engine/enginepregain.h"
#include "engine/enginetalkoverducking.h"
#include "engine/enginevumeter.h"
#include "test/tarvotest.h"
#include "test/unit/messagecapture.h"

// The small stages the mixer runs on finished buffers: VU meter, delay,
// talkover ducking and the deck's pregain.

namespace {

const QString kGroup = QStringLiteral("[Master]");

// The rate control sits in the base class, so it is built before the stages in the derived
// fixtures and destroyed after them.
class EngineStageTest : public TarvoTest {
  protected:
    EngineStageTest()
            : m_sampleRate(std::make_unique<ControlObject>(ConfigKey(kGroup, "samplerate"))) {
        m_sampleRate->set(44100);
    }

    static double value(const QString& group, const char* item) {
        return ControlObject::get(ConfigKey(group, item));
    }

    std::unique_ptr<ControlObject> m_sampleRate;
};

// ---- VU meter

class EngineVuMeterTest : public EngineStageTest {
  protected:
    EngineVuMeterTest()
            : m_meter(kGroup) {
    }

    // The count is in samples, two per frame: 4096 means 2048 frames. With an odd count the last
    // sample stays zero.
    void processConstant(float left, float right, int samples) {
        std::vector<CSAMPLE> buffer(samples);
        for (int i = 0; i + 1 < samples; i += 2) {
            buffer[i] = left;
            buffer[i + 1] = right;
        }
        m_meter.process(buffer.data(), samples);
    }

    EngineVuMeter m_meter;
};

// The level is log10(1 + 32.767 x mean amplitude), so full scale would give about 1.53 and is cut
// to 1.0. A sample of exactly 1.0 or -1.0 is not yet a clip.
TEST_F(EngineVuMeterTest, FullScaleClampsWithoutClipping) {
    processConstant(1.0f, -1.0f, 4096);
    EXPECT_EQ(1.0, value(kGroup, "VuMeterL"));
    EXPECT_EQ(1.0, value(kGroup, "VuMeterR"));
    EXPECT_EQ(1.0, value(kGroup, "VuMeter"));
    EXPECT_EQ(0.0, value(kGroup, "PeakIndicator"));
}

TEST_F(EngineVuMeterTest, FallsByATenthPerUpdateAndRisesAtOnce) {
    processConstant(1.0f, 1.0f, 4096);
    ASSERT_EQ(1.0, value(kGroup, "VuMeterL"));
    // 2048 frames per buffer: one update per buffer at 44100.
    double expected = 1.0;
    // Silence cannot pull the level down at once: it goes 0.9, 0.81, 0.729, 0.656 and 0.590 over
    // the five updates.
    for (int update = 0; update < 5; ++update) {
        processConstant(0.0f, 0.0f, 4096);
        expected *= 0.9;
        EXPECT_NEAR(expected, value(kGroup, "VuMeterL"), 1e-6) << update;
        EXPECT_NEAR(expected, value(kGroup, "VuMeter"), 1e-6) << update;
    }
    // The new left level, about 0.631, is above the 0.531 that the fall would have left, so it is
    // taken without smoothing. The right falls on to 0.531, and the mean is about 0.581.
    processConstant(0.1f, 0.0f, 4096);
    const double level = std::log10(1 + 32.767 * 0.1);
    // Single precision.
    EXPECT_NEAR(level, value(kGroup, "VuMeterL"), 1e-5);
    // The right side kept falling; the combined meter is the mean.
    EXPECT_NEAR(expected * 0.9, value(kGroup, "VuMeterR"), 1e-5);
    EXPECT_NEAR((level + expected * 0.9) / 2, value(kGroup, "VuMeter"), 1e-5);
}

TEST_F(EngineVuMeterTest, UpdatesOnceEnoughFramesAccumulated) {
    // 1024 frames per buffer: the level shows on the second buffer
    // (2048 > 44100 / 30).
    processConstant(0.2f, 0.2f, 2048);
    // 1024 frames are fewer than the 1470 of one update at 30 per second, so the control still
    // holds its initial zero.
    EXPECT_EQ(0.0, value(kGroup, "VuMeterL"));
    processConstant(0.2f, 0.2f, 2048);
    EXPECT_NEAR(std::log10(1 + 32.767 * 0.2), value(kGroup, "VuMeterL"), 1e-5);
}

// Samples alternate left and right, so the even index 10 clips the left side only. The combined
// indicator follows either side. After the clipping buffer, five clean ones keep the light on and
// the sixth turns it off.
TEST_F(EngineVuMeterTest, ClipIsHeldForFiveBuffersOn2048Samples) {
    std::vector<CSAMPLE> buffer(2048, 0.0f);
    buffer[10] = 1.5f;
    m_meter.process(buffer.data(), 2048);
    EXPECT_EQ(1.0, value(kGroup, "PeakIndicatorL"));
    EXPECT_EQ(1.0, value(kGroup, "PeakIndicator"));
    EXPECT_EQ(0.0, value(kGroup, "PeakIndicatorR"));
    buffer[10] = 0.0f;
    for (int held = 0; held < 5; ++held) {
        m_meter.process(buffer.data(), 2048);
        EXPECT_EQ(1.0, value(kGroup, "PeakIndicatorL")) << held;
        EXPECT_EQ(1.0, value(kGroup, "PeakIndicator")) << held;
    }
    m_meter.process(buffer.data(), 2048);
    EXPECT_EQ(0.0, value(kGroup, "PeakIndicatorL"));
    EXPECT_EQ(0.0, value(kGroup, "PeakIndicator"));
}

// Index 11 is a right sample, and its negative value shows that clipping goes by magnitude. The
// clean buffer after the reset checks that no remaining hold time lights the indicator again.
TEST_F(EngineVuMeterTest, ResetEndsAHeldClip) {
    std::vector<CSAMPLE> buffer(2048, 0.0f);
    buffer[11] = -1.5f;
    m_meter.process(buffer.data(), 2048);
    ASSERT_EQ(1.0, value(kGroup, "PeakIndicatorR"));
    m_meter.reset();
    EXPECT_EQ(0.0, value(kGroup, "PeakIndicatorR"));
    EXPECT_EQ(0.0, value(kGroup, "PeakIndicator"));
    buffer[11] = 0.0f;
    m_meter.process(buffer.data(), 2048);
    EXPECT_EQ(0.0, value(kGroup, "PeakIndicatorR"));
}

// With a count of zero the pointer must not be read, and the level stays at zero.
TEST_F(EngineVuMeterTest, EmptyBufferIsHarmless) {
    m_meter.process(nullptr, 0);
    EXPECT_EQ(0.0, value(kGroup, "VuMeter"));
}

// ---- Delay

// The delay line sample by sample: write, then read delay samples back.
class ReferenceDelay {
  public:
    // Works in place, with the delay in samples. The delay must stay below the ring size: at
    // exactly that size the read position would equal the write position and return the sample
    // just stored, which is no delay at all.
    void process(CSAMPLE* pBuffer, int n, int delay) {
        if (delay <= 0) {
            // Only the change from a delay to none clears the ring. The write position stays where
            // it was, so a later delay starts from there over silence.
            if (m_lastDelay > 0) {
                std::fill(m_ring.begin(), m_ring.end(), 0.0f);
            }
            m_lastDelay = delay;
            return;
        }
        m_lastDelay = delay;
        const int size = EngineDelay::kDelayBufferSize;
        int readPos = (size + m_writePos - delay) % size;
        for (int i = 0; i < n; ++i) {
            // The input has to be stored before the output overwrites it in the same buffer.
            // Storing first also lets a block longer than the delay read back its own beginning.
            m_ring[m_writePos] = pBuffer[i];
            m_writePos = (m_writePos + 1) % size;
            pBuffer[i] = m_ring[readPos];
            readPos = (readPos + 1) % size;
        }
    }

  private:
    std::vector<CSAMPLE> m_ring = std::vector<CSAMPLE>(EngineDelay::kDelayBufferSize, 0.0f);
    int m_writePos = 0;
    int m_lastDelay = 0;
};

class EngineDelayTest : public EngineStageTest {
  protected:
    // Members are initialized in declaration order, so the delay stage exists before the proxy
    // looks up its control.
    EngineDelayTest()
            : m_delay("[Master]", ConfigKey(kGroup, "delay"), false),
              m_delayControl(ConfigKey(kGroup, "delay")) {
    }

    // A staircase: sample i of the stream holds i.
    void fillStaircase(std::vector<CSAMPLE>* pBuffer) {
        for (CSAMPLE& sample : *pBuffer) {
            sample = static_cast<CSAMPLE>(m_next++);
        }
    }

    EngineDelay m_delay;
    ControlProxy m_delayControl;
    // Starts at 1 so that no stream sample can be mistaken for the zeros of an empty ring. The
    // floats stay exact up to 2^24, far above the roughly 834,000 samples of the longest test.
    int m_next = 1;
};

// 10 ms at 44100 are 441 frames, or 882 samples over both channels. The first stream value, 1,
// therefore comes out at index 882.
TEST_F(EngineDelayTest, TenMillisecondsAt44100Are882Samples) {
    m_delayControl.set(10);
    std::vector<CSAMPLE> buffer(2048);
    fillStaircase(&buffer);
    m_delay.process(buffer.data(), 2048);
    for (int i = 0; i < 882; ++i) {
        ASSERT_EQ(0.0f, buffer[i]) << i;
    }
    for (int i = 882; i < 2048; ++i) {
        ASSERT_EQ(static_cast<CSAMPLE>(i + 1 - 882), buffer[i]) << i;
    }
}

TEST_F(EngineDelayTest, NoDelayUntilSetAndAfterReset) {
    std::vector<CSAMPLE> buffer(64);
    fillStaircase(&buffer);
    const std::vector<CSAMPLE> input = buffer;
    m_delay.process(buffer.data(), 64);
    EXPECT_EQ(input, buffer);

    // 1 ms is 44.1 frames, cut to 44, which makes 88 samples. That is longer than the 64-sample
    // block, so a block played over a cleared ring comes out fully silent.
    m_delayControl.set(1);
    fillStaircase(&buffer);
    m_delay.process(buffer.data(), 64);
    m_delayControl.set(0);
    fillStaircase(&buffer);
    const std::vector<CSAMPLE> passed = buffer;
    // The ring is cleared by processing a buffer at zero delay, not by setting the control.
    // Without the clearing, the last block's outputs from index 24 on would hold the first 40
    // samples of the earlier delayed block.
    m_delay.process(buffer.data(), 64);
    EXPECT_EQ(passed, buffer);

    // The ring was cleared: the next delay starts with silence.
    m_delayControl.set(1);
    fillStaircase(&buffer);
    m_delay.process(buffer.data(), 64);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(0.0f, buffer[i]) << i;
    }
}

// Many buffers of changing, odd sizes carry the write position around the
// ring several times, with delays short and long (up to the cap).
TEST_F(EngineDelayTest, RingWrapMatchesSampleBySampleDelay) {
    // Both delays live through all the steps, so a difference in leftover ring content or write
    // position shows up in a later block.
    ReferenceDelay reference;
    const int sizes[] = {1, 3, 512, 1024, 4095, 8192, 77};
    struct Step {
        double rate;
        double ms;
    };
    const Step steps[] = {{44100, 10}, {44100, 500}, {192000, 500}, {384000, 500},
            {48000, 0}, {48000, 250}, {96000, 3}};
    int sizeIndex = 0;
    for (const Step& step : steps) {
        m_sampleRate->set(step.rate);
        m_delayControl.set(step.ms);
        // Whole frames are cut off before doubling, which keeps the delay even and left samples on
        // the left: 500 ms at 44100 are 22050 frames, 44100 samples. The cap applies last.
        const int delay = std::min(static_cast<int>(step.rate * step.ms * 0.001) * 2,
                EngineDelay::kMaxDelayLength);
        for (int block = 0; block < 60; ++block) {
            // The index runs on across steps. As 60 blocks leave a remainder of 4 over seven
            // sizes, each step begins with a different size than the one before.
            const int n = sizes[sizeIndex++ % 7];
            std::vector<CSAMPLE> buffer(n);
            fillStaircase(&buffer);
            std::vector<CSAMPLE> expected = buffer;
            reference.process(expected.data(), n, delay);
            m_delay.process(buffer.data(), n);
            ASSERT_EQ(expected, buffer) << "rate " << step.rate << " ms " << step.ms
                                        << " block " << block;
        }
    }
}

// ---- Compressor and talkover ducking

class EngineTalkoverDuckingTest : public EngineStageTest {
  protected:
    std::unique_ptr<EngineTalkoverDucking> makeDucking() {
        return std::make_unique<EngineTalkoverDucking>(config(), kGroup);
    }

    // One buffer of the mixer's cycle: clear the old key, feed the new one, then ask for the gain.
    // Clearing first lets a silent key end the ducking. The 1024 key samples are the same 512
    // frames that the gain is advanced by.
    static float duck(EngineTalkoverDucking* pDucking, float keyLevel) {
        std::vector<CSAMPLE> key(1024, keyLevel);
        pDucking->clearKeys();
        if (pDucking->getMode() != EngineTalkoverDucking::OFF) {
            pDucking->processKey(key.data(), 1024);
        }
        return pDucking->getGain(512);
    }
};

TEST_F(EngineTalkoverDuckingTest, AutoAttacksHoldsAndRecovers) {
    auto pDucking = makeDucking();
    ASSERT_EQ(EngineTalkoverDucking::AUTO, pDucking->getMode());
    // Each buffer lowers the gain by 0.9 / 2205 x 512 = 0.20898. The fifth step would pass the
    // floor of 1 - 0.9 = 0.1 and is stopped there.
    for (const float expected : {0.791020f, 0.582041f, 0.373061f, 0.164082f, 0.1f, 0.1f}) {
        EXPECT_NEAR(expected, duck(pDucking.get(), 0.5f), 1e-6);
    }
    // The ratio falls by 0.9 / 22050 per frame: back to 1.0 after 44 buffers.
    float gain = 0;
    // One buffer gives back 0.020898, so 43 buffers recover 0.8986 of the 0.9 and stay just below
    // unity. The 44th would overshoot and must land on exactly 1.0.
    for (int buffer = 1; buffer <= 44; ++buffer) {
        gain = duck(pDucking.get(), 0.0f);
        if (buffer == 1) {
            EXPECT_NEAR(0.1 + 0.020898, gain, 1e-6);
        }
        if (buffer < 44) {
            EXPECT_LT(gain, 1.0f) << buffer;
        }
    }
    EXPECT_EQ(1.0f, gain);
}

TEST_F(EngineTalkoverDuckingTest, OffAndManual) {
    auto pDucking = makeDucking();
    ControlProxy mode(kGroup, "talkoverDucking");
    mode.set(EngineTalkoverDucking::OFF);
    EXPECT_EQ(1.0f, duck(pDucking.get(), 0.5f));
    mode.set(EngineTalkoverDucking::MANUAL);
    // Manual mode ignores the key: silent and loud keys both give 0.9. Automatic mode with the
    // same default strength goes down to 0.1 instead.
    EXPECT_FLOAT_EQ(0.9f, duck(pDucking.get(), 0.0f));
    EXPECT_FLOAT_EQ(0.9f, duck(pDucking.get(), 0.5f));
    // Back in AUTO the ratio starts where it was: at rest.
    mode.set(EngineTalkoverDucking::AUTO);
    EXPECT_NEAR(0.791020f, duck(pDucking.get(), 0.5f), 1e-6);
}

TEST_F(EngineTalkoverDuckingTest, KeyIsTheSignedMeanOfAFrameAboveTheThreshold) {
    struct Case {
        float left;
        float right;
        bool ducks;
    };
    // The means are 0, -0.5, 0.1 and 0.105 against a threshold of 0.1. Opposite channels cancel, a
    // negative mean does not count, and a mean equal to the threshold is not above it.
    for (const Case c : {Case{0.3f, -0.3f, false}, Case{-0.5f, -0.5f, false},
                 Case{0.1f, 0.1f, false}, Case{0.1f, 0.11f, true}}) {
        SCOPED_TRACE(testing::Message() << c.left << "," << c.right);
        // A new compressor for each case, so that a ratio left by one case cannot lower the gain
        // of the next.
        EngineSideChainCompressor compressor;
        compressor.setParameters(0.1f, 0.9f, 2205, 22050);
        // The silent first frame shows that a single loud frame is enough. Averaged over both
        // frames, the last case would be 0.0525 and would not duck.
        const CSAMPLE key[4] = {0.0f, 0.0f, c.left, c.right};
        compressor.clearKeys();
        compressor.processKey(key, 4);
        EXPECT_EQ(c.ducks, compressor.calculateCompressedGain(512) < 1.0);
    }
    // Fewer than two samples never count.
    EngineSideChainCompressor compressor;
    compressor.setParameters(0.1f, 0.9f, 2205, 22050);
    const CSAMPLE loud = 1.0f;
    compressor.processKey(&loud, 1);
    EXPECT_EQ(1.0, compressor.calculateCompressedGain(512));
}

TEST_F(EngineTalkoverDuckingTest, LoweredStrengthUndershootsOnceThenHolds) {
    auto pDucking = makeDucking();
    // Five loud buffers bring the ratio to its full 0.9, a gain of 0.1.
    for (int i = 0; i < 5; ++i) {
        duck(pDucking.get(), 0.5f);
    }
    ControlProxy strength(kGroup, "duckStrength");
    strength.set(0.5);
    // Decay step 0.5 / 22050 x 512 from 0.9 stays above 0.5 for a while,
    // then dips below once and the attack step sets exactly 0.5.
    float previous = duck(pDucking.get(), 0.5f);
    bool dipped = false;
    // The ratio loses 0.01161 per buffer, so the 35th one at the new strength takes it to about
    // 0.4937 and the gain to 0.5063. The 60 rounds leave ample room for that.
    for (int i = 0; i < 60; ++i) {
        const float gain = duck(pDucking.get(), 0.5f);
        if (gain > 0.5f) {
            dipped = true;
            EXPECT_EQ(0.5f, duck(pDucking.get(), 0.5f));
            break;
        }
        EXPECT_GT(gain, previous);
        previous = gain;
    }
    EXPECT_TRUE(dipped);
}

TEST_F(EngineTalkoverDuckingTest, SettingsAreReadAndStored) {
    {
        auto pDucking = makeDucking();
        EXPECT_DOUBLE_EQ(0.9, value(kGroup, "duckStrength"));
        EXPECT_EQ(1.0, value(kGroup, "talkoverDucking"));
        // Construction wrote nothing back.
        EXPECT_TRUE(config()->getValueString(ConfigKey(kGroup, "duckMode")).isNull());
        ControlProxy strength(kGroup, "duckStrength");
        // The strength is a fraction in the control but a whole percentage in the settings: 0.25
        // is stored as 25 and read back as 0.25 below.
        strength.set(0.25);
        EXPECT_QSTRING_EQ("25", config()->getValueString(ConfigKey(kGroup, "duckStrength")));
        ControlObject* pMode = ControlObject::getControl(ConfigKey(kGroup, "talkoverDucking"));
        ASSERT_NE(nullptr, pMode);
        ControlProxy mode(kGroup, "talkoverDucking");
        mode.set(2);
        EXPECT_QSTRING_EQ("2", config()->getValueString(ConfigKey(kGroup, "duckMode")));
    }
    // The first stage is gone by now, so the values checked here and read by the next stage come
    // from the settings alone.
    EXPECT_QSTRING_EQ("25", config()->getValueString(ConfigKey(kGroup, "duckStrength")));
    EXPECT_QSTRING_EQ("2", config()->getValueString(ConfigKey(kGroup, "duckMode")));
    {
        auto pDucking = makeDucking();
        EXPECT_DOUBLE_EQ(0.25, value(kGroup, "duckStrength"));
        EXPECT_EQ(EngineTalkoverDucking::MANUAL, pDucking->getMode());
    }
}

// A stored mode out of range means no ducking, and the engine thread logs
// nothing per buffer.
TEST_F(EngineTalkoverDuckingTest, StoredModeOutOfRangeIsOffWithoutLogFlood) {
    // One value above the range, one below it and one that is not a number.
    for (const char* stored : {"7", "-3", "nan"}) {
        SCOPED_TRACE(stored);
        config()->set(ConfigKey(kGroup, "duckMode"), ConfigValue(QString(stored)));
        // Capturing starts before construction, so messages about the bad setting belong to the
        // baseline and only those from the 20 buffers would fail the comparison.
        MessageCapture capture;
        auto pDucking = makeDucking();
        EXPECT_EQ(EngineTalkoverDucking::OFF, pDucking->getMode());
        const int messagesAfterConstruction = capture.messages().size();
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(1.0f, duck(pDucking.get(), 0.5f));
        }
        EXPECT_EQ(messagesAfterConstruction, capture.messages().size());
    }
}

// ---- Pregain

class EnginePregainTest : public EngineStageTest {
  protected:
    // The passthrough control is declared ahead of the pregain stage, so it is there when the
    // stage is built and is destroyed after it.
    EnginePregainTest()
            : m_passthrough(std::make_unique<ControlObject>(ConfigKey("[Channel1]", "passthrough"))),
              m_pregain("[Channel1]"),
              m_knob("[Channel1]", "pregain"),
              m_replayGain("[Channel1]", "replaygain") {
    }

    // The gain the stage applies, seen on a buffer of ones.
    std::vector<CSAMPLE> run(double speed, bool scratching, int samples = 8) {
        std::vector<CSAMPLE> buffer(samples, 1.0f);
        // Speed and scratching are handed over before the buffer they apply to. Since the input is
        // all ones, each output sample is the gain itself.
        m_pregain.setSpeedAndScratching(speed, scratching);
        m_pregain.process(buffer.data(), samples);
        return buffer;
    }

    std::unique_ptr<ControlObject> m_passthrough;
    EnginePregain m_pregain;
    ControlProxy m_knob;
    ControlProxy m_replayGain;
};

TEST_F(EnginePregainTest, UnityLeavesTheBufferUnchanged) {
    EXPECT_EQ(std::vector<CSAMPLE>(8, 1.0f), run(1.0, false));
    EXPECT_EQ(1.0, value("[Channel1]", "total_gain"));
}

TEST_F(EnginePregainTest, KnobChangeRampsOnceThenHolds) {
    // This first run settles the stage at a gain of 1.0, the starting point of the ramp.
    run(1.0, false);
    m_knob.set(0.5);
    const std::vector<CSAMPLE> ramp = run(1.0, false);
    // Four frames share the change of 0.5 in steps of 0.125. Both channels of a frame get the same
    // gain, and the last frame already has the new one.
    const std::vector<CSAMPLE> expected = {0.875f, 0.875f, 0.75f, 0.75f, 0.625f, 0.625f, 0.5f, 0.5f};
    EXPECT_EQ(expected, ramp);
    EXPECT_EQ(std::vector<CSAMPLE>(8, 0.5f), run(1.0, false));
}

TEST_F(EnginePregainTest, SpeedFactor) {
    struct Case {
        double knob;
        double speed;
        float gain;
    };
    // The expected factor is log10(4 x |speed| + 1) / log10(5): 0 at standstill, 1 at normal speed
    // in either direction. Above that the boost is limited: knob 1.0 gets none, 0.5 gets its full
    // 1.365, and 0.8 at speed 3 stops at 0.9 instead of 1.275.
    for (const Case c : {Case{1.0, 0.0, 0.0f}, Case{1.0, -1.0, 1.0f}, Case{1.0, 2.0, 1.0f},
                 Case{0.5, 2.0, 0.5f * static_cast<float>(std::log10(9.0) / std::log10(5.0))},
                 Case{0.8, 3.0, 0.9f}}) {
        SCOPED_TRACE(testing::Message() << "knob " << c.knob << " speed " << c.speed);
        m_knob.set(c.knob);
        // The first run takes the ramp from the previous case, so the second one shows the settled
        // gain from its first sample.
        run(c.speed, false);
        const std::vector<CSAMPLE> buffer = run(c.speed, false);
        EXPECT_NEAR(c.gain, buffer[0], 1e-6);
        EXPECT_NEAR(c.knob, value("[Channel1]", "total_gain"), 1e-6);
    }
}

TEST_F(EnginePregainTest, ScratchReversalPassesThroughSilence) {
    // Leaves a forward scratch with a gain of about 0.892 for the reversal to start from.
    run(0.8, true, 1024);
    const std::vector<CSAMPLE> buffer = run(-0.5, true, 1024);
    const float previous = static_cast<float>(std::log10(4.2) / std::log10(5.0));
    const float gain = static_cast<float>(std::log10(3.0) / std::log10(5.0));
    // 256 frames down from the previous gain, 256 up to the new one.
    EXPECT_NEAR(previous * (1.0f - 1.0f / 256), buffer[0], 1e-6);
    // Samples 510 and 511 are the last frame of the first half, where the fall reaches zero.
    // Sample 512 begins the rise with one step of 1/256.
    EXPECT_NEAR(0.0f, buffer[510], 1e-6);
    EXPECT_NEAR(0.0f, buffer[511], 1e-6);
    EXPECT_NEAR(gain / 256, buffer[512], 1e-6);
    EXPECT_NEAR(gain, buffer[1023], 1e-6);
    // Without scratching a reversal is an ordinary ramp.
    const std::vector<CSAMPLE> plain = run(0.5, false, 1024);
    EXPECT_GT(plain[511], 0.0f);
}

TEST_F(EnginePregainTest, ReplayGainCorrection) {
    ControlObject::set(ConfigKey("[ReplayGain]", "ReplayGainEnabled"), 1.0);
    ControlObject::set(ConfigKey("[ReplayGain]", "DefaultBoost"), 0.5);
    ControlObject::set(ConfigKey("[ReplayGain]", "ReplayGainBoost"), 2.0);
    // A correction of 25 is clamped to 10; total_gain has no speed factor.
    m_replayGain.set(12.5);
    // Speed 0 silences the output, yet the published total must still show the full correction.
    run(0.0, false);
    EXPECT_EQ(10.0, value("[Channel1]", "total_gain"));
    // Passthrough input gets no correction.
    m_passthrough->set(1.0);
    run(1.0, false);
    EXPECT_EQ(1.0, value("[Channel1]", "total_gain"));
    // Without a ReplayGain the default boost applies.
    m_passthrough->set(0.0);
    // A ReplayGain of zero means that none is known, and the total becomes the boost of 0.5 set
    // above.
    m_replayGain.set(0.0);
    run(1.0, false);
    EXPECT_EQ(0.5, value("[Channel1]", "total_gain"));
}

// The shared [ReplayGain] controls stay while any stage lives.
TEST_F(EnginePregainTest, SharedControlsLiveWithTheLastStage) {
    auto pSecond = std::make_unique<ControlObject>(ConfigKey("[Channel2]", "passthrough"));
    auto pStage = std::make_unique<EnginePregain>("[Channel2]");
    // The fixture's own stage is still alive here, so destroying the second one must not take the
    // shared controls along.
    pStage.reset();
    EXPECT_NE(nullptr, ControlObject::getControl(ConfigKey("[ReplayGain]", "DefaultBoost"), false));
    // The remaining stage still runs.
    EXPECT_EQ(std::vector<CSAMPLE>(8, 1.0f), run(1.0, false));
}

} // namespace
