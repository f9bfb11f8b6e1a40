/*
 * Mixes a list of channels into one output buffer in two ways: one only reads the channel buffers,
 * the other writes the gained signal back into them first. Both entry points bundle their fixed
 * arguments into a PostFader and go through runPath, which picks a function from a table indexed
 * by the list's size or walks the list itself. Either way nextGain turns a channel's cache entry
 * into the two ends of a ramp, and a post-fader helper applies that ramp. The gain cache carries
 * the ramps from one call to the next, so two mixes sharing a cache would start each other's ramps
 * at the wrong gain.
 */
#include "engine/enginemaster.h"

#include <array>
#include <utility>

#include "engine/effects/engineeffectsmanager.h"
#include "util/sampleutil.h"
#include "util/stat.h"
#include "util/scopedtimer.h"

// The channel mixes. Each routine has one path per channel count from 0 to
// kMaxSpecialized, with the count fixed at compile time so that channel
// pointers and gains stay in locals and the in-place sum is formed in one
// pass, and one generic path above. All paths give the same results to the
// bit: every sum runs in list order. The post-fader stage of a channel is its
// gain ramp followed by the engine effects; without an effects manager it is
// the gain ramp alone.

namespace {

// Highest channel count with a path of its own. The label arrays and path tables have one entry
// more, for count 0, so 32 gives 33 entries. Raising it without adding labels leaves null pointers
// at the end of the label arrays; lowering it makes their initialisers too long to compile. The
// two Over labels spell the number out as well.
constexpr int kMaxSpecialized = 32;
constexpr int kTimerCompute = Stat::COUNT | Stat::SUM | Stat::AVERAGE |
        Stat::SAMPLE_VARIANCE | Stat::MIN | Stat::MAX;

// Indexed by the compile-time channel count, so the entry at position k has to name k channels, or
// its timings are filed under the wrong count.
const char* const kMixLabels[kMaxSpecialized + 1] = {
        "EngineMaster::applyEffectsAndMixChannels_0active",
        "EngineMaster::applyEffectsAndMixChannels_1active",
        "EngineMaster::applyEffectsAndMixChannels_2active",
        "EngineMaster::applyEffectsAndMixChannels_3active",
        "EngineMaster::applyEffectsAndMixChannels_4active",
        "EngineMaster::applyEffectsAndMixChannels_5active",
        "EngineMaster::applyEffectsAndMixChannels_6active",
        "EngineMaster::applyEffectsAndMixChannels_7active",
        "EngineMaster::applyEffectsAndMixChannels_8active",
        "EngineMaster::applyEffectsAndMixChannels_9active",
        "EngineMaster::applyEffectsAndMixChannels_10active",
        "EngineMaster::applyEffectsAndMixChannels_11active",
        "EngineMaster::applyEffectsAndMixChannels_12active",
        "EngineMaster::applyEffectsAndMixChannels_13active",
        "EngineMaster::applyEffectsAndMixChannels_14active",
        "EngineMaster::applyEffectsAndMixChannels_15active",
        "EngineMaster::applyEffectsAndMixChannels_16active",
        "EngineMaster::applyEffectsAndMixChannels_17active",
        "EngineMaster::applyEffectsAndMixChannels_18active",
        "EngineMaster::applyEffectsAndMixChannels_19active",
        "EngineMaster::applyEffectsAndMixChannels_20active",
        "EngineMaster::applyEffectsAndMixChannels_21active",
        "EngineMaster::applyEffectsAndMixChannels_22active",
        "EngineMaster::applyEffectsAndMixChannels_23active",
        "EngineMaster::applyEffectsAndMixChannels_24active",
        "EngineMaster::applyEffectsAndMixChannels_25active",
        "EngineMaster::applyEffectsAndMixChannels_26active",
        "EngineMaster::applyEffectsAndMixChannels_27active",
        "EngineMaster::applyEffectsAndMixChannels_28active",
        "EngineMaster::applyEffectsAndMixChannels_29active",
        "EngineMaster::applyEffectsAndMixChannels_30active",
        "EngineMaster::applyEffectsAndMixChannels_31active",
        "EngineMaster::applyEffectsAndMixChannels_32active"};
const char* const kMixLabelOver = "EngineMaster::applyEffectsAndMixChannels_Over32active";

const char* const kInPlaceLabels[kMaxSpecialized + 1] = {
        "EngineMaster::applyEffectsInPlaceAndMixChannels_0active",
        "EngineMaster::applyEffectsInPlaceAndMixChannels_1active",
        "EngineMaster::applyEffectsInPlaceAndMixChannels_2active",
        "EngineMaster::applyEffectsInPlaceAndMixChannels_3active",
        "EngineMaster::applyEffectsInPlaceAndMixChannels_4active",
        "EngineMaster::applyEffectsInPlaceAndMixChannels_5active",
        "EngineMaster::applyEffectsInPlaceAndMixChannels_6active",
        "EngineMaster::applyEffectsInPlaceAndMixChannels_7active",
        "EngineMaster::applyEffectsInPlaceAndMixChannels_8active",
        "EngineMaster::applyEffectsInPlaceAndMixChannels_9active",
        "EngineMaster::applyEffectsInPlaceAndMixChannels_10active",
        "EngineMaster::applyEffectsInPlaceAndMixChannels_11active",
        "EngineMaster::applyEffectsInPlaceAndMixChannels_12active",
        "EngineMaster::applyEffectsInPlaceAndMixChannels_13active",
        "EngineMaster::applyEffectsInPlaceAndMixChannels_14active",
        "EngineMaster::applyEffectsInPlaceAndMixChannels_15active",
        "EngineMaster::applyEffectsInPlaceAndMixChannels_16active",
        "EngineMaster::applyEffectsInPlaceAndMixChannels_17active",
        "EngineMaster::applyEffectsInPlaceAndMixChannels_18active",
        "EngineMaster::applyEffectsInPlaceAndMixChannels_19active",
        "EngineMaster::applyEffectsInPlaceAndMixChannels_20active",
        "EngineMaster::applyEffectsInPlaceAndMixChannels_21active",
        "EngineMaster::applyEffectsInPlaceAndMixChannels_22active",
        "EngineMaster::applyEffectsInPlaceAndMixChannels_23active",
        "EngineMaster::applyEffectsInPlaceAndMixChannels_24active",
        "EngineMaster::applyEffectsInPlaceAndMixChannels_25active",
        "EngineMaster::applyEffectsInPlaceAndMixChannels_26active",
        "EngineMaster::applyEffectsInPlaceAndMixChannels_27active",
        "EngineMaster::applyEffectsInPlaceAndMixChannels_28active",
        "EngineMaster::applyEffectsInPlaceAndMixChannels_29active",
        "EngineMaster::applyEffectsInPlaceAndMixChannels_30active",
        "EngineMaster::applyEffectsInPlaceAndMixChannels_31active",
        "EngineMaster::applyEffectsInPlaceAndMixChannels_32active"};
const char* const kInPlaceLabelOver =
        "EngineMaster::applyEffectsInPlaceAndMixChannels_Over32active";

typedef EngineMaster::GainCalculator GainCalculator;
typedef EngineMaster::ChannelList ChannelList;
typedef EngineMaster::CachedGainList CachedGainList;
typedef EngineMaster::MixerChannel MixerChannel;

// The two ends of one channel's gain ramp across one buffer.
struct GainStep {
    CSAMPLE_GAIN oldGain;
    CSAMPLE_GAIN newGain;
};

// A channel fading out of the mix ramps to 0 without asking its gain.
inline GainStep nextGain(const GainCalculator& gainCalculator,
        const MixerChannel* pChannelInfo,
        CachedGainList* pChannelGainCache) {
    // The cache is indexed by the channel's own m_index, not by its position in the active list,
    // so a channel keeps its gain when others join or leave the list. The cache must therefore
    // reach up to the highest m_index in the list.
    EngineMaster::CachedGain& cached = (*pChannelGainCache)[pChannelInfo->m_index];
    GainStep step;
    step.oldGain = cached.m_gain;
    if (cached.m_fadeout) {
        step.newGain = 0;
        // Clearing the flag limits the fade to one buffer. With a cached gain of 0.8 this call
        // yields the step 0.8 to 0; if the channel is still listed next time, the calculator is
        // asked again and the ramp starts from 0.
        cached.m_fadeout = false;
    } else {
        step.newGain = static_cast<CSAMPLE_GAIN>(gainCalculator.getGain(pChannelInfo));
    }
    // Stores the already converted value, so the next ramp starts exactly where this one ends and
    // the signal has no jump. Gains of 0.5 and then 0.8 give a ramp from 0.5 to 0.8, followed by
    // one starting at 0.8. This also means a channel may pass through here only once per mix and
    // buffer: a second call would find the ramp already used up.
    cached.m_gain = step.newGain;
    return step;
}

// What every path hands on to the post-fader stage of a channel.
struct PostFader {
    EngineEffectsManager* pEffects; // may be null
    // Points at the caller's handle, so a PostFader must not outlive the call that built it.
    const ChannelHandle* pOutputHandle;
    unsigned int sampleRate;
    int bufferSize;
};

// The post-fader stage into a separate output: the channel buffer is read
// only.
inline void postFaderAndMix(const MixerChannel* pChannelInfo,
        CSAMPLE* pOutput,
        GainStep gain,
        const PostFader& stage) {
    if (stage.pEffects) {
        // The effects receive both ends of the ramp along with the buffer. Returning here matters,
        // since going on to the plain ramp would mix the channel in a second time.
        stage.pEffects->processPostFaderAndMix(pChannelInfo->m_handle, *stage.pOutputHandle,
                pChannelInfo->m_pBuffer, pOutput, static_cast<unsigned int>(stage.bufferSize),
                stage.sampleRate, pChannelInfo->m_features, gain.oldGain, gain.newGain);
        return;
    }
    // Adds to what pOutput already holds, which is why the output has to be cleared before the
    // first channel.
    SampleUtil::addWithRampingGain(
            pOutput, pChannelInfo->m_pBuffer, gain.oldGain, gain.newGain, stage.bufferSize);
}

// The post-fader stage in place on the channel buffer.
inline void postFaderInPlace(
        const MixerChannel* pChannelInfo, GainStep gain, const PostFader& stage) {
    if (stage.pEffects) {
        stage.pEffects->processPostFaderInPlace(pChannelInfo->m_handle, *stage.pOutputHandle,
                pChannelInfo->m_pBuffer, static_cast<unsigned int>(stage.bufferSize),
                stage.sampleRate, pChannelInfo->m_features, gain.oldGain, gain.newGain);
        return;
    }
    SampleUtil::applyRampingGain(
            pChannelInfo->m_pBuffer, gain.oldGain, gain.newGain, stage.bufferSize);
}

// Built for AVX2 and for the x86-64 baseline, as the sample routines are;
// the loader picks the clone the processor runs. Sums only: both clones
// give the same results.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__) && \
        !defined(__SANITIZE_THREAD__)
#define TARVO_MIX_KERNEL __attribute__((target_clones("avx2", "default")))
#else
#define TARVO_MIX_KERNEL
#endif

// One pass over N > 1 channel buffers, summed in list order. The output is
// none of the channel buffers.
template<int N>
TARVO_MIX_KERNEL void sumKernel(
        const CSAMPLE* const (&pBuffers)[N], CSAMPLE* __restrict pOutput, int bufferSize) {
    // Floating-point addition depends on its order, so the inner loop must not be regrouped. In
    // single precision 1e8, -1e8 and 1 sum to 1 in list order, but to 0 if the last two are added
    // first.
    for (int i = 0; i < bufferSize; ++i) {
        CSAMPLE sum = pBuffers[0][i];
        for (int k = 1; k < N; ++k) {
            sum += pBuffers[k][i];
        }
        pOutput[i] = sum;
    }
}

// Overwrites pOutput rather than adding to it, so the callers need no clear beforehand. N is at
// least 1 here, because the empty mix returns earlier.
template<int N>
void sumChannels(const CSAMPLE* const (&pBuffers)[N], CSAMPLE* pOutput, int bufferSize) {
    if constexpr (N == 1) {
        SampleUtil::copy(pOutput, pBuffers[0], bufferSize);
    } else {
        sumKernel<N>(pBuffers, pOutput, bufferSize);
    }
}

template<int N>
void mixChannels(const GainCalculator& gainCalculator,
        const ChannelList* pActiveChannels,
        CachedGainList* pChannelGainCache,
        CSAMPLE* pOutput,
        const PostFader& stage) {
    ScopedTimer timer(kMixLabels[N], nullptr, kTimerCompute);
    // C++ has no arrays of length 0, so the empty mix gets one unused element. Its loops do not
    // run, and the output stays as the caller cleared it.
    GainStep gains[N > 0 ? N : 1];
    for (int k = 0; k < N; ++k) {
        gains[k] = nextGain(gainCalculator, (*pActiveChannels)[k], pChannelGainCache);
    }
    for (int k = 0; k < N; ++k) {
        postFaderAndMix((*pActiveChannels)[k], pOutput, gains[k], stage);
    }
}

template<int N>
void mixChannelsInPlace(const GainCalculator& gainCalculator,
        const ChannelList* pActiveChannels,
        CachedGainList* pChannelGainCache,
        CSAMPLE* pOutput,
        const PostFader& stage) {
    ScopedTimer timer(kInPlaceLabels[N], nullptr, kTimerCompute);
    // The branch has to be resolved at compile time: for N == 0 the else part is then never
    // instantiated, and its zero-length arrays never arise. Nothing else would write the output in
    // this case, so it is silenced here.
    if constexpr (N == 0) {
        Q_UNUSED(gainCalculator);
        Q_UNUSED(pActiveChannels);
        Q_UNUSED(pChannelGainCache);
        SampleUtil::clear(pOutput, stage.bufferSize);
        return;
    } else {
    GainStep gains[N];
    const CSAMPLE* pBuffers[N];
    for (int k = 0; k < N; ++k) {
        gains[k] = nextGain(gainCalculator, (*pActiveChannels)[k], pChannelGainCache);
        // Only the address is taken here. The samples are read by sumChannels after every channel
        // has been through its post-fader stage, so the sum contains the processed signal.
        pBuffers[k] = (*pActiveChannels)[k]->m_pBuffer;
    }
    for (int k = 0; k < N; ++k) {
        postFaderInPlace((*pActiveChannels)[k], gains[k], stage);
    }
    sumChannels<N>(pBuffers, pOutput, stage.bufferSize);
    }
}

// The common signature of both function templates. The channel count is not part of it, which lets
// instances for different counts sit in one array.
typedef void (*MixPath)(
        const GainCalculator&, const ChannelList*, CachedGainList*, CSAMPLE*, const PostFader&);

template<std::size_t... Ns>
constexpr std::array<MixPath, sizeof...(Ns)> mixPaths(std::index_sequence<Ns...>) {
    // Expands to one function pointer per index, with the instance for n channels at position n.
    // runPath relies on that match when it uses the list size as the index.
    return {{&mixChannels<static_cast<int>(Ns)>...}};
}

template<std::size_t... Ns>
constexpr std::array<MixPath, sizeof...(Ns)> mixInPlacePaths(std::index_sequence<Ns...>) {
    return {{&mixChannelsInPlace<static_cast<int>(Ns)>...}};
}

constexpr auto kMixPaths = mixPaths(std::make_index_sequence<kMaxSpecialized + 1>());
constexpr auto kMixInPlacePaths = mixInPlacePaths(std::make_index_sequence<kMaxSpecialized + 1>());

// The path for the list's channel count; above kMaxSpecialized one walk
// over the list with the per-channel step.
template<typename ChannelStep>
void runPath(const std::array<MixPath, kMaxSpecialized + 1>& paths,
        const char* overLabel,
        const GainCalculator& gainCalculator,
        const ChannelList* pActiveChannels,
        CachedGainList* pChannelGainCache,
        CSAMPLE* pOutput,
        const PostFader& stage,
        ChannelStep channelStep) {
    const int numChannels = pActiveChannels->size();
    // 32 channels still take the last table entry; 33 are the first to go on to the walk below.
    // The specialised functions start their own timer, so the one below is created only after this
    // return and a mix is timed once.
    if (numChannels <= kMaxSpecialized) {
        paths[numChannels](gainCalculator, pActiveChannels, pChannelGainCache, pOutput, stage);
        return;
    }
    ScopedTimer timer(overLabel, nullptr, kTimerCompute);
    for (const MixerChannel* pChannelInfo : *pActiveChannels) {
        // The gain is fetched right before the channel is processed, whereas the specialised paths
        // collect all gains first. Each channel still advances its cache entry once.
        channelStep(pChannelInfo, nextGain(gainCalculator, pChannelInfo, pChannelGainCache));
    }
}

} // namespace

void EngineMaster::applyEffectsAndMixChannels(const GainCalculator& gainCalculator,
        const ChannelList* pActiveChannels,
        CachedGainList* pChannelGainCache,
        CSAMPLE* pOutput,
        const ChannelHandle& outputHandle,
        unsigned int iBufferSize,
        unsigned int iSampleRate,
        EngineEffectsManager* pEngineEffectsManager) {
    const PostFader stage{
            pEngineEffectsManager, &outputHandle, iSampleRate, static_cast<int>(iBufferSize)};
    // Needed for every channel count, since all paths of this routine add to the output. Without
    // it the previous contents would be heard again, and an empty list would not give silence.
    SampleUtil::clear(pOutput, stage.bufferSize);
    runPath(kMixPaths, kMixLabelOver, gainCalculator, pActiveChannels, pChannelGainCache,
            pOutput, stage, [pOutput, &stage](const MixerChannel* pChannelInfo, GainStep gain) {
                postFaderAndMix(pChannelInfo, pOutput, gain, stage);
            });
}

// Afterwards the channel buffers hold the gained signal. A mix that needs the samples from before
// the fader has to run ahead of this one, or it would apply its gain on top.
void EngineMaster::applyEffectsInPlaceAndMixChannels(const GainCalculator& gainCalculator,
        const ChannelList* pActiveChannels,
        CachedGainList* pChannelGainCache,
        CSAMPLE* pOutput,
        const ChannelHandle& outputHandle,
        unsigned int iBufferSize,
        unsigned int iSampleRate,
        EngineEffectsManager* pEngineEffectsManager) {
    const PostFader stage{
            pEngineEffectsManager, &outputHandle, iSampleRate, static_cast<int>(iBufferSize)};
    // Only the walk adds channel by channel and needs a silent start. Up to 32 channels the chosen
    // path overwrites the whole output itself: it clears for none, copies for one and sums for
    // more.
    if (pActiveChannels->size() > kMaxSpecialized) {
        SampleUtil::clear(pOutput, stage.bufferSize);
    }
    runPath(kMixInPlacePaths, kInPlaceLabelOver, gainCalculator, pActiveChannels,
            pChannelGainCache, pOutput, stage,
            [pOutput, &stage](const MixerChannel* pChannelInfo, GainStep gain) {
                postFaderInPlace(pChannelInfo, gain, stage);
                // Has to follow the in-place stage, so that the gained samples are the ones added.
                SampleUtil::add(pOutput, pChannelInfo->m_pBuffer, stage.bufferSize);
            });
}
