/*
 * Runs generated channels through both channel mixing routines of EngineMaster and compares output
 * samples, channel buffers, cached gains and gain queries with reference loops, exactly and
 * without a tolerance. A MixCase builds channels, gain table and cache from a seed; its check
 * computes the expectations first, because the engine call changes the state they are derived
 * from. The sweeps over channel counts and buffer lengths run without an effects manager and again
 * with an idle one. Further tests compare a 32 channel mix with a 33 channel one, follow a single
 * ramp by hand and check the gain calculators.
 */
#include <gtest/gtest.h>

#include <QVector>
#include <cmath>
#include <memory>
#include <random>

#include "control/controlaudiotaperpot.h"
#include "engine/effects/engineeffectsmanager.h"
#include "engine/enginemaster.h"
#include "engine/enginexfader.h"
#include "test/tarvotest.h"
#include "util/sampleutil.h"

// The channel mixes against plain loops that follow the rules literally:
// per-channel gain step, per-frame ramp, sum in list order.

namespace {

typedef EngineMaster::MixerChannel MixerChannel;
typedef EngineMaster::CachedGain CachedGain;

// Answers a fixed gain per channel index and counts the questions.
class TableGainCalculator : public EngineMaster::GainCalculator {
  public:
    double getGain(const MixerChannel* pChannel) const override {
        ++m_calls[pChannel->m_index];
        return m_gains[pChannel->m_index];
    }
    QVector<double> m_gains;
    // Mutable because getGain is const. Both vectors are indexed by m_index, not by list position,
    // and must be sized before a mix asks for a gain.
    mutable QVector<int> m_calls;
};

// The ramp rule of the sample routines, one frame at a time.
float rampGain(float oldGain, float step, int frame) {
    // The first frame is already one step away from the old gain and the last one reaches the new
    // gain: from 0 with step 0.25, four frames get 0.25, 0.5, 0.75 and 1.0. Adding up the step
    // frame by frame could round differently, which the exact comparisons would show.
    return oldGain + static_cast<float>(frame + 1) * step;
}

// Counts n in samples, two per frame. A constant gain scales all n samples, but a ramp covers
// whole frames only: with n = 3 it scales samples 0 and 1 and leaves sample 2 as it was.
void referenceRampInPlace(float* pBuffer, float oldGain, float newGain, int n) {
    if (oldGain == 1.0f && newGain == 1.0f) {
        return;
    }
    if (oldGain == 0.0f && newGain == 0.0f) {
        for (int i = 0; i < n; ++i) {
            pBuffer[i] = 0;
        }
        return;
    }
    const int frames = n / 2;
    const float step = oldGain == newGain || frames == 0 ? 0 : (newGain - oldGain) / frames;
    // Gains can differ by so little that the step underflows to 0; the whole buffer then gets the
    // old gain. With no whole frame the step is 0 too, but that case goes on to the ramp loop,
    // which does nothing.
    if (oldGain == newGain || (frames > 0 && step == 0)) {
        for (int i = 0; i < n; ++i) {
            pBuffer[i] = oldGain == 0 ? 0 : pBuffer[i] * oldGain;
        }
        return;
    }
    for (int f = 0; f < frames; ++f) {
        pBuffer[2 * f] *= rampGain(oldGain, step, f);
        pBuffer[2 * f + 1] *= rampGain(oldGain, step, f);
    }
}

// Adds the scaled input to pOut and leaves pIn alone. Gain 1 needs no shortcut here, since
// multiplying by 1 is exact. When a ramp meets an odd n, the last input sample is not added at
// all.
void referenceAddRamped(float* pOut, const float* pIn, float oldGain, float newGain, int n) {
    if (oldGain == 0.0f && newGain == 0.0f) {
        return;
    }
    const int frames = n / 2;
    const float step = oldGain == newGain || frames == 0 ? 0 : (newGain - oldGain) / frames;
    if (oldGain == newGain || (frames > 0 && step == 0)) {
        for (int i = 0; i < n; ++i) {
            pOut[i] += pIn[i] * oldGain;
        }
        return;
    }
    for (int f = 0; f < frames; ++f) {
        pOut[2 * f] += pIn[2 * f] * rampGain(oldGain, step, f);
        pOut[2 * f + 1] += pIn[2 * f + 1] * rampGain(oldGain, step, f);
    }
}

// Owns one SampleUtil allocation. At least one sample is allocated, even for n = 0. MixCase holds
// these through unique_ptr, so a growing vector moves the pointer and neither copies the owner nor
// moves the samples.
struct Buffer {
    explicit Buffer(int n)
            : m_pData(SampleUtil::alloc(std::max(n, 1))),
              m_size(n) {
    }
    ~Buffer() {
        SampleUtil::free(m_pData);
    }
    CSAMPLE* m_pData;
    int m_size;
};

// Separate leaves the channel buffers as they were and adds scaled samples to the output; InPlace
// writes the scaled samples back into the channel buffers before summing them.
enum class Routine { Separate, InPlace };

// An engine effects manager without racks: the post-fader stage through it
// is the bare gain ramp, so the mixes must match the plain loops to the bit.
class IdleEngineEffects {
  public:
    IdleEngineEffects() {
        auto pipes = EffectsTwoWayPipe::makeTwoWayMessagePipe(8, 8, false, false);
        m_pGuiEnd.reset(pipes.first);
        m_pManager = std::make_unique<EngineEffectsManager>(pipes.second);
    }
    EngineEffectsManager* get() const {
        return m_pManager.get();
    }

  private:
    // Declared before the manager, so it is destroyed after it: the GUI end of the pipe outlives
    // the manager built on the other end.
    std::unique_ptr<EffectsRequestPipe> m_pGuiEnd;
    std::unique_ptr<EngineEffectsManager> m_pManager;
};

// One mix of numChannels channels over n samples, with cached gains that
// cover the cases: rising from 0, unchanged 1.0, unchanged other gain,
// falling, and fading out.
class MixCase {
  public:
    MixCase(int numChannels, int n, unsigned int seed)
            : m_n(n) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
        const double gainChoices[] = {0.0, 1.0, 0.5, 0.25, 0.8125};
        for (int k = 0; k < numChannels; ++k) {
            // The index formula is a permutation: six channels get the indexes 1, 0, 5, 4, 3, 2 in
            // list order. Code that looked up gains by list position would therefore pick the
            // wrong ones.
            auto pRecord = std::make_unique<MixerChannel>();
            // Channels appear in the list in another order than added.
            pRecord->m_index = (2 * numChannels - 1 - k + numChannels / 3) % numChannels;
            m_buffers.push_back(std::make_unique<Buffer>(n));
            for (int i = 0; i < n; ++i) {
                m_buffers.back()->m_pData[i] = sample(rng);
            }
            pRecord->m_pBuffer = m_buffers.back()->m_pData;
            // The list holds plain pointers; m_records keeps the records alive, and moving the
            // unique_ptr does not change the record's address.
            m_list.append(pRecord.get());
            m_records.push_back(std::move(pRecord));
        }
        m_calculator.m_gains.resize(numChannels);
        m_calculator.m_calls.fill(0, numChannels);
        m_cache.resize(numChannels);
        for (int index = 0; index < numChannels; ++index) {
            // The seed shifts the new gains against the cached ones. With seed 33, index 0 goes
            // from cached 1.0 to gainChoices[33 % 5] = 0.25. All the choices are exact in float,
            // so the casts lose nothing.
            m_calculator.m_gains[index] = gainChoices[(index + seed) % 5];
            m_cache[index].m_gain = static_cast<CSAMPLE_GAIN>(gainChoices[(index * 3 + 1) % 5]);
            m_cache[index].m_fadeout = index % 4 == 3;
        }
    }

    // Call it once per MixCase: the expected calls start at 0, while the calculator's counters
    // keep growing from mix to mix.
    void check(Routine routine, EngineEffectsManager* pEffects = nullptr) {
        SCOPED_TRACE(testing::Message() << "channels " << m_list.size() << ", samples " << m_n);
        // Expected: the rules, by plain loops.
        std::vector<std::vector<float>> expectedBuffers;
        // With no channels these zeros remain the expectation, so the mix has to write silence
        // over the prefilled output.
        std::vector<float> expectedOut(m_n, 0.0f);
        EngineMaster::CachedGainList expectedCache = m_cache;
        QVector<int> expectedCalls(m_list.size(), 0);
        for (int k = 0; k < m_list.size(); ++k) {
            const MixerChannel* pRecord = m_list[k];
            CachedGain& cached = expectedCache[pRecord->m_index];
            const float oldGain = cached.m_gain;
            float newGain = 0;
            // A channel that fades out ramps to 0 and has its flag cleared without the calculator
            // being asked, so its expected call count stays 0.
            if (cached.m_fadeout) {
                cached.m_fadeout = false;
            } else {
                newGain = static_cast<float>(m_calculator.m_gains[pRecord->m_index]);
                ++expectedCalls[pRecord->m_index];
            }
            cached.m_gain = newGain;
            // Copied before the engine runs, since the in-place mix overwrites the channel's own
            // samples.
            std::vector<float> channel(pRecord->m_pBuffer, pRecord->m_pBuffer + m_n);
            if (routine == Routine::InPlace) {
                referenceRampInPlace(channel.data(), oldGain, newGain, m_n);
                for (int i = 0; i < m_n; ++i) {
                    // Float addition depends on the order, so the sum has to follow the list for
                    // an exact match.
                    expectedOut[i] = k == 0 ? channel[i] : expectedOut[i] + channel[i];
                }
            } else {
                referenceAddRamped(expectedOut.data(), channel.data(), oldGain, newGain, m_n);
                channel.assign(pRecord->m_pBuffer, pRecord->m_pBuffer + m_n);
            }
            expectedBuffers.push_back(channel);
        }

        // The output's earlier content must not leak into the result.
        Buffer out(m_n);
        for (int i = 0; i < m_n; ++i) {
            out.m_pData[i] = 123.0f;
        }
        if (routine == Routine::InPlace) {
            EngineMaster::applyEffectsInPlaceAndMixChannels(m_calculator, &m_list, &m_cache,
                    out.m_pData, ChannelHandle(), static_cast<unsigned int>(m_n), 44100,
                    pEffects);
        } else {
            EngineMaster::applyEffectsAndMixChannels(m_calculator, &m_list, &m_cache,
                    out.m_pData, ChannelHandle(), static_cast<unsigned int>(m_n), 44100,
                    pEffects);
        }

        for (int i = 0; i < m_n; ++i) {
            ASSERT_EQ(expectedOut[i], out.m_pData[i]) << "output sample " << i;
        }
        for (int k = 0; k < m_list.size(); ++k) {
            for (int i = 0; i < m_n; ++i) {
                ASSERT_EQ(expectedBuffers[k][i], m_list[k]->m_pBuffer[i])
                        << "channel " << k << " sample " << i;
            }
        }
        for (int index = 0; index < m_cache.size(); ++index) {
            EXPECT_EQ(expectedCache[index].m_gain, m_cache[index].m_gain) << "cache " << index;
            EXPECT_FALSE(m_cache[index].m_fadeout) << "cache " << index;
        }
        EXPECT_EQ(expectedCalls, m_calculator.m_calls);
    }

    int m_n;
    std::vector<std::unique_ptr<MixerChannel>> m_records;
    std::vector<std::unique_ptr<Buffer>> m_buffers;
    EngineMaster::ChannelList m_list;
    EngineMaster::CachedGainList m_cache;
    TableGainCalculator m_calculator;
};

// The odd counts leave a sample outside the last whole frame: 67 samples are 33 frames, and a ramp
// does not touch sample 66.
constexpr int kSampleCounts[] = {0, 1, 2, 3, 34, 67, 512, 1024, 1030};

void checkEveryChannelCount(Routine routine, EngineEffectsManager* pEffects = nullptr) {
    for (int channels = 0; channels <= 40; ++channels) {
        for (int n : kSampleCounts) {
            // A fresh case for each combination, with a seed computed from it, so a failing
            // combination can be repeated with the same samples and gains.
            MixCase mix(channels, n, static_cast<unsigned int>(channels * 31 + n));
            mix.check(routine, pEffects);
            // A failed ASSERT in check returns from check only; without this test the loops would
            // run on and report every later combination as well.
            if (testing::Test::HasFatalFailure()) {
                return;
            }
        }
    }
}

TEST(EngineMixingTest, InPlaceMixMatchesPlainLoopForAnyChannelCount) {
    checkEveryChannelCount(Routine::InPlace);
}

TEST(EngineMixingTest, SeparateMixMatchesPlainLoopForAnyChannelCount) {
    checkEveryChannelCount(Routine::Separate);
}

TEST(EngineMixingTest, MixesThroughIdleEffectsMatchPlainLoopForAnyChannelCount) {
    IdleEngineEffects effects;
    {
        SCOPED_TRACE("in place");
        checkEveryChannelCount(Routine::InPlace, effects.get());
    }
    {
        SCOPED_TRACE("separate");
        checkEveryChannelCount(Routine::Separate, effects.get());
    }
}

// The same channels mixed by the one-pass path (32) and by the generic one
// (33 with one silent extra channel at the end of the list) agree.
TEST(EngineMixingTest, SpecialisedAndGenericPathsAgree) {
    constexpr int n = 1026;
    MixCase specialised(32, n, 5);
    MixCase generic(33, n, 5);
    // Must run before either mix, since both change their buffers and caches. The index is copied
    // too because it depends on the channel count: the first list entry has index 9 of 32 but 10
    // of 33.
    for (int k = 0; k < 32; ++k) {
        const int index = specialised.m_list[k]->m_index;
        std::copy(specialised.m_list[k]->m_pBuffer, specialised.m_list[k]->m_pBuffer + n,
                generic.m_list[k]->m_pBuffer);
        generic.m_list[k]->m_index = index;
        generic.m_calculator.m_gains[index] = specialised.m_calculator.m_gains[index];
        generic.m_cache[index] = specialised.m_cache[index];
    }
    // The copied channels use the indexes 0 to 31, so 32 is free. Whatever ramp this channel gets,
    // its samples are zeros and add nothing to the sum.
    generic.m_list[32]->m_index = 32;
    std::fill(generic.m_list[32]->m_pBuffer, generic.m_list[32]->m_pBuffer + n, 0.0f);
    generic.m_calculator.m_gains[32] = 1.0;
    generic.m_cache[32] = CachedGain();

    Buffer out32(n);
    Buffer out33(n);
    EngineMaster::applyEffectsInPlaceAndMixChannels(specialised.m_calculator, &specialised.m_list,
            &specialised.m_cache, out32.m_pData, ChannelHandle(), n, 44100, nullptr);
    EngineMaster::applyEffectsInPlaceAndMixChannels(generic.m_calculator, &generic.m_list,
            &generic.m_cache, out33.m_pData, ChannelHandle(), n, 44100, nullptr);
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(out32.m_pData[i], out33.m_pData[i]) << i;
    }
}

TEST(EngineMixingTest, RampsRiseFromSilenceAndKeepTheNewGain) {
    // One channel of ones: the output is the gain curve itself.
    constexpr int n = 8;
    MixCase mix(1, n, 0);
    std::fill(mix.m_list[0]->m_pBuffer, mix.m_list[0]->m_pBuffer + n, 1.0f);
    // The constructor gave index 0 a cached gain of 1.0, which would leave nothing to ramp; a
    // default entry starts from silence.
    mix.m_cache[0] = CachedGain();
    mix.m_calculator.m_gains[0] = 1.0;
    Buffer out(n);
    EngineMaster::applyEffectsInPlaceAndMixChannels(
            mix.m_calculator, &mix.m_list, &mix.m_cache, out.m_pData, ChannelHandle(), n, 44100, nullptr);
    // Eight samples are four frames, so the step is 1 / 4 and both samples of a frame share one
    // gain.
    const float expected[n] = {0.25f, 0.25f, 0.5f, 0.5f, 0.75f, 0.75f, 1.0f, 1.0f};
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(expected[i], out.m_pData[i]) << i;
    }
    // The cached gain is the starting point of the next buffer's ramp.
    EXPECT_EQ(1.0f, mix.m_cache[0].m_gain);

    // The next buffer keeps gain 1: unchanged samples.
    std::fill(mix.m_list[0]->m_pBuffer, mix.m_list[0]->m_pBuffer + n, 0.5f);
    EngineMaster::applyEffectsInPlaceAndMixChannels(
            mix.m_calculator, &mix.m_list, &mix.m_cache, out.m_pData, ChannelHandle(), n, 44100, nullptr);
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(0.5f, out.m_pData[i]) << i;
    }
}

// The gain calculators: bus gain = side gain x fader x ducking volume.
class EngineGainCalculatorTest : public TarvoTest {};

TEST_F(EngineGainCalculatorTest, OrientationGainUsesTheSideOfTheChannel) {
    ControlAudioTaperPot volume(ConfigKey("[EngineMixingTest]", "volume"), -20, 0, 1);
    volume.set(0.5);
    MixerChannel record;
    record.m_pVolumeControl = &volume;

    EngineMaster::OrientationVolumeGainCalculator busGain;
    double left = 0;
    double right = 0;
    // The expectations below need left = 0 and right = 1 here: with the volume at 0.5, the left
    // side gives 0 and the centre and right give 0.5.
    EngineXfader::getXfadeGains(1.0, 1.0, 0.0, 0.0, false, &left, &right);
    busGain.setGains(left, 1.0, right, 1.0);
    struct Case {
        EngineChannel::Orientation orientation;
        double gain;
    };
    for (const Case c : {Case{EngineChannel::LEFT, 0.0},
                 Case{EngineChannel::CENTER, 0.5},
                 Case{EngineChannel::RIGHT, 0.5}}) {
        SCOPED_TRACE(c.orientation);
        record.m_orientation = c.orientation;
        EXPECT_DOUBLE_EQ(c.gain, busGain.getGain(&record));
    }

    // Four different factors show which ones enter: the right side gives 0.75 x 0.5 volume x 0.5
    // ducking = 0.1875.
    busGain.setGains(0.25, 1.0, 0.75, 0.5);
    record.m_orientation = EngineChannel::RIGHT;
    EXPECT_DOUBLE_EQ(0.75 * 0.5 * 0.5, busGain.getGain(&record));

    EngineMaster::TalkoverGainCalculator talkoverGain;
    // Only the channel's volume counts here; the side and ducking gains set on busGain play no
    // part.
    EXPECT_DOUBLE_EQ(0.5, talkoverGain.getGain(&record));

    EngineMaster::PflGainCalculator pflGain;
    pflGain.setGain(0.75);
    // The set gain comes back as it is, without the volume of 0.5.
    EXPECT_DOUBLE_EQ(0.75, pflGain.getGain(&record));
}

} // namespace
