/*
 * Works on buffers of float samples: allocation, copying, gains with or without a ramp, mixing,
 * conversion, channel layout and level sums. The public functions settle special cases, such as
 * gains of 0 or 1, counts too small for a frame and a destination that touches a source, and hand
 * the plain case to a kernel in the anonymous namespace. Stereo data is interleaved, left sample
 * first, and count means samples, so the ramps and other frame-wise steps halve it. No state is
 * kept between calls.
 */
#include "util/sampleutil.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

// The inner loops below are written so that the compiler vectorises them:
// restrict-qualified pointers, no branches per sample. Each kernel is built
// twice, for AVX2 and for the x86-64 baseline; the loader picks the clone
// that the processor runs. This file is compiled without floating-point
// contraction, so both clones give the same results. The thread-sanitizer
// build keeps only the baseline kernels, so its test run checks them too.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__) && \
        !defined(__SANITIZE_THREAD__)
#define TARVO_SAMPLE_KERNEL __attribute__((target_clones("avx2", "default")))
#else
#define TARVO_SAMPLE_KERNEL
#endif

namespace {

// Alignment of blocks from alloc: at least 16 bytes; a cache line keeps
// vector loads from splitting lines.
constexpr std::size_t kAlignment = 64;

// Samples per step when a destination overlaps a source: the result is
// computed into this scratch block first. Even, so frames stay whole.
constexpr SINT kScratchSamples = 1024;

// Compares the ranges as half-open byte intervals, so neighbours that merely touch do not overlap:
// with count 4 (16 bytes), a destination 16 bytes after the source gives false, one 12 bytes after
// gives true. Ordering pointers into different arrays with < is unspecified, hence the integers.
// Equal pointers overlap for a positive count, which is why some callers test for equality first.
bool overlaps(const CSAMPLE* pDest, const CSAMPLE* pSrc, SINT count) {
    const auto dest = reinterpret_cast<std::uintptr_t>(pDest);
    const auto src = reinterpret_cast<std::uintptr_t>(pSrc);
    const auto bytes = static_cast<std::uintptr_t>(count) * sizeof(CSAMPLE);
    return dest < src + bytes && src < dest + bytes;
}

// Computes count samples block by block into a scratch buffer with
// compute(pScratch, offset, length) and then copies (or, when accumulate is
// set, adds) them into pDest. Used when pDest overlaps a source.
template<typename Compute>
void viaScratch(CSAMPLE* pDest, SINT count, bool accumulate, Compute compute);

// The restrict qualifiers promise that what is written through pDest is not read through pSrc;
// breaking this is undefined behaviour. The caller therefore has to look for overlap before it
// picks this or another kernel with a separate source.
TARVO_SAMPLE_KERNEL
void kernelScale(CSAMPLE* __restrict pDest, const CSAMPLE* __restrict pSrc,
        CSAMPLE_GAIN gain, SINT count) {
    for (SINT i = 0; i < count; ++i) {
        pDest[i] = pSrc[i] * gain;
    }
}

// Takes one pointer, since passing the same buffer as both pDest and pSrc of kernelScale would
// break its restrict promise.
TARVO_SAMPLE_KERNEL
void kernelScaleInPlace(CSAMPLE* __restrict pBuffer, CSAMPLE_GAIN gain, SINT count) {
    for (SINT i = 0; i < count; ++i) {
        pBuffer[i] *= gain;
    }
}

TARVO_SAMPLE_KERNEL
void kernelScale2(CSAMPLE* __restrict pDest,
        const CSAMPLE* __restrict pSrc1, CSAMPLE_GAIN gain1,
        const CSAMPLE* __restrict pSrc2, CSAMPLE_GAIN gain2, SINT count) {
    for (SINT i = 0; i < count; ++i) {
        pDest[i] = pSrc1[i] * gain1 + pSrc2[i] * gain2;
    }
}

TARVO_SAMPLE_KERNEL
void kernelScale3(CSAMPLE* __restrict pDest,
        const CSAMPLE* __restrict pSrc1, CSAMPLE_GAIN gain1,
        const CSAMPLE* __restrict pSrc2, CSAMPLE_GAIN gain2,
        const CSAMPLE* __restrict pSrc3, CSAMPLE_GAIN gain3, SINT count) {
    for (SINT i = 0; i < count; ++i) {
        pDest[i] = pSrc1[i] * gain1 + pSrc2[i] * gain2 + pSrc3[i] * gain3;
    }
}

TARVO_SAMPLE_KERNEL
void kernelAdd(CSAMPLE* __restrict pDest, const CSAMPLE* __restrict pSrc, SINT count) {
    for (SINT i = 0; i < count; ++i) {
        pDest[i] += pSrc[i];
    }
}

TARVO_SAMPLE_KERNEL
void kernelAddScaled(CSAMPLE* __restrict pDest, const CSAMPLE* __restrict pSrc,
        CSAMPLE_GAIN gain, SINT count) {
    for (SINT i = 0; i < count; ++i) {
        pDest[i] += pSrc[i] * gain;
    }
}

// The weighted sources are summed first and the sum is then added to pDest, which rounds like
// kernelScale2 followed by kernelAdd. Adding the sources to pDest one after the other could differ
// in the last bits.
TARVO_SAMPLE_KERNEL
void kernelAddScaled2(CSAMPLE* __restrict pDest,
        const CSAMPLE* __restrict pSrc1, CSAMPLE_GAIN gain1,
        const CSAMPLE* __restrict pSrc2, CSAMPLE_GAIN gain2, SINT count) {
    for (SINT i = 0; i < count; ++i) {
        pDest[i] += pSrc1[i] * gain1 + pSrc2[i] * gain2;
    }
}

TARVO_SAMPLE_KERNEL
void kernelAddScaled3(CSAMPLE* __restrict pDest,
        const CSAMPLE* __restrict pSrc1, CSAMPLE_GAIN gain1,
        const CSAMPLE* __restrict pSrc2, CSAMPLE_GAIN gain2,
        const CSAMPLE* __restrict pSrc3, CSAMPLE_GAIN gain3, SINT count) {
    for (SINT i = 0; i < count; ++i) {
        pDest[i] += pSrc1[i] * gain1 + pSrc2[i] * gain2 + pSrc3[i] * gain3;
    }
}

TARVO_SAMPLE_KERNEL
void kernelAlternatingInPlace(CSAMPLE* __restrict pBuffer,
        CSAMPLE_GAIN gainLeft, CSAMPLE_GAIN gainRight, SINT numFrames) {
    for (SINT i = 0; i < numFrames; ++i) {
        pBuffer[2 * i] *= gainLeft;
        pBuffer[2 * i + 1] *= gainRight;
    }
}

// Eight samples, unaligned; may alias any float.
typedef CSAMPLE SampleVector __attribute__((vector_size(32), aligned(4), may_alias));

// Refers to the eight samples from pSample on, so they have to lie inside the buffer; the kernels
// use it in whole blocks for this reason. Without the reduced alignment of the type, the compiler
// could emit aligned loads, which fault on other addresses.
SampleVector& vectorAt(CSAMPLE* pSample) {
    return *reinterpret_cast<SampleVector*>(pSample);
}

const SampleVector& vectorAt(const CSAMPLE* pSample) {
    return *reinterpret_cast<const SampleVector*>(pSample);
}

// Frame numbers of a block of 32 samples: four vectors of eight lanes, two
// lanes per frame. Counted in floats, which is exact below 2^24 frames and
// so equal to converting the frame index; four independent sums keep the
// additions from waiting on each other.
constexpr SINT kRampBlock = 32;

// Holds the numbers of the 16 stereo frames that one block covers. A kernel reads the four vectors
// and then calls advance once per block, which keeps the numbers in line with its sample index i.
struct FrameCounter {
    explicit FrameCounter(SINT firstFrame) {
        for (int q = 0; q < 4; ++q) {
            for (int lane = 0; lane < 8; ++lane) {
                // The integer division gives both samples of a frame the same number. With
                // firstFrame 1, vector 0 holds 1 1 2 2 3 3 4 4 and vector 1 starts at 1 + 4 = 5.
                frames[q][lane] = static_cast<CSAMPLE_GAIN>(firstFrame + 4 * q + lane / 2);
            }
        }
    }
    void advance() {
        for (auto& vector : frames) {
            // 32 samples are 16 frames, so a lane that holds 1 goes on to 17.
            vector += static_cast<CSAMPLE_GAIN>(kRampBlock / 2);
        }
    }
    SampleVector frames[4];
};

// The ramp kernels give frame firstFrame + i the gain
// old + (firstFrame + i + 1) * step. Blocks of 32 samples, then the rest
// one by one with the same arithmetic.
TARVO_SAMPLE_KERNEL
void kernelRampInPlace(CSAMPLE* __restrict pBuffer,
        CSAMPLE_GAIN oldGain, CSAMPLE_GAIN step, SINT firstFrame, SINT numFrames) {
    const SINT count = 2 * numFrames;
    SINT i = 0;
    // The + 1 moves the first frame one step away from the old gain and lets the last one land on
    // the new gain, up to rounding. From 0 to 1 over 4 frames the step is 0.25 and the gains are
    // 0.25, 0.5, 0.75 and 1.
    FrameCounter counter(firstFrame + 1);
    for (; i + kRampBlock <= count; i += kRampBlock) {
        for (int q = 0; q < 4; ++q) {
            vectorAt(pBuffer + i + 8 * q) *= oldGain + counter.frames[q] * step;
        }
        counter.advance();
    }
    for (; i < count; ++i) {
        // i / 2 is the same for both samples of a frame. With firstFrame 0 and one block done,
        // samples 32 and 33 get frame number 17, which follows the 16 frames of the block.
        pBuffer[i] *= oldGain + static_cast<CSAMPLE_GAIN>(firstFrame + i / 2 + 1) * step;
    }
}

// Ramps the channels separately: even lanes carry the left gain and step, odd lanes the right
// ones. This relies on blocks starting at a left sample, which holds because i moves in steps of
// 32.
TARVO_SAMPLE_KERNEL
void kernelRampAlternatingInPlace(CSAMPLE* __restrict pBuffer,
        CSAMPLE_GAIN oldGainLeft, CSAMPLE_GAIN stepLeft,
        CSAMPLE_GAIN oldGainRight, CSAMPLE_GAIN stepRight, SINT numFrames) {
    const SINT count = 2 * numFrames;
    const SampleVector oldGains = {oldGainLeft, oldGainRight, oldGainLeft, oldGainRight,
            oldGainLeft, oldGainRight, oldGainLeft, oldGainRight};
    const SampleVector steps = {stepLeft, stepRight, stepLeft, stepRight,
            stepLeft, stepRight, stepLeft, stepRight};
    SINT i = 0;
    FrameCounter counter(1);
    for (; i + kRampBlock <= count; i += kRampBlock) {
        for (int q = 0; q < 4; ++q) {
            vectorAt(pBuffer + i + 8 * q) *= oldGains + counter.frames[q] * steps;
        }
        counter.advance();
    }
    for (; i < count; i += 2) {
        const auto frame = static_cast<CSAMPLE_GAIN>(i / 2 + 1);
        pBuffer[i] *= oldGainLeft + frame * stepLeft;
        pBuffer[i + 1] *= oldGainRight + frame * stepRight;
    }
}

// Writes the ramped source over the destination. firstFrame lets a long ramp be computed in
// pieces: the piece that starts at frame 512 has old + 513 * step as its first gain, just as in an
// unbroken run.
TARVO_SAMPLE_KERNEL
void kernelRampScale(CSAMPLE* __restrict pDest, const CSAMPLE* __restrict pSrc,
        CSAMPLE_GAIN oldGain, CSAMPLE_GAIN step, SINT firstFrame, SINT numFrames) {
    const SINT count = 2 * numFrames;
    SINT i = 0;
    FrameCounter counter(firstFrame + 1);
    for (; i + kRampBlock <= count; i += kRampBlock) {
        for (int q = 0; q < 4; ++q) {
            vectorAt(pDest + i + 8 * q) =
                    vectorAt(pSrc + i + 8 * q) * (oldGain + counter.frames[q] * step);
        }
        counter.advance();
    }
    for (; i < count; ++i) {
        pDest[i] = pSrc[i] *
                (oldGain + static_cast<CSAMPLE_GAIN>(firstFrame + i / 2 + 1) * step);
    }
}

// Adds the ramped source to the destination. It needs no firstFrame, because a ramp cut into
// pieces is computed by kernelRampScale and added by kernelAdd instead.
TARVO_SAMPLE_KERNEL
void kernelRampAddScaled(CSAMPLE* __restrict pDest, const CSAMPLE* __restrict pSrc,
        CSAMPLE_GAIN oldGain, CSAMPLE_GAIN step, SINT numFrames) {
    const SINT count = 2 * numFrames;
    SINT i = 0;
    FrameCounter counter(1);
    for (; i + kRampBlock <= count; i += kRampBlock) {
        for (int q = 0; q < 4; ++q) {
            vectorAt(pDest + i + 8 * q) +=
                    vectorAt(pSrc + i + 8 * q) * (oldGain + counter.frames[q] * step);
        }
        counter.advance();
    }
    for (; i < count; ++i) {
        pDest[i] += pSrc[i] * (oldGain + static_cast<CSAMPLE_GAIN>(i / 2 + 1) * step);
    }
}

// Runs two ramps over shared frame numbers, so both sources reach their new gains in the same
// frame. A step of 0 keeps a source at its old gain.
TARVO_SAMPLE_KERNEL
void kernelRampScale2(CSAMPLE* __restrict pDest,
        const CSAMPLE* __restrict pSrc1, CSAMPLE_GAIN oldGain1, CSAMPLE_GAIN step1,
        const CSAMPLE* __restrict pSrc2, CSAMPLE_GAIN oldGain2, CSAMPLE_GAIN step2,
        SINT firstFrame, SINT numFrames) {
    const SINT count = 2 * numFrames;
    SINT i = 0;
    FrameCounter counter(firstFrame + 1);
    for (; i + kRampBlock <= count; i += kRampBlock) {
        for (int q = 0; q < 4; ++q) {
            const SampleVector& frames = counter.frames[q];
            vectorAt(pDest + i + 8 * q) =
                    vectorAt(pSrc1 + i + 8 * q) * (oldGain1 + frames * step1) +
                    vectorAt(pSrc2 + i + 8 * q) * (oldGain2 + frames * step2);
        }
        counter.advance();
    }
    for (; i < count; ++i) {
        const auto frame = static_cast<CSAMPLE_GAIN>(firstFrame + i / 2 + 1);
        pDest[i] = pSrc1[i] * (oldGain1 + frame * step1) +
                pSrc2[i] * (oldGain2 + frame * step2);
    }
}

TARVO_SAMPLE_KERNEL
void kernelS16ToFloat32(CSAMPLE* __restrict pDest, const int16_t* __restrict pSrc,
        SINT count) {
    // The scale is a power of two, so the result is exact: -32768 becomes -1.0, 16384 becomes 0.5
    // and 32767 ends just below 1.0.
    constexpr CSAMPLE kScale = 1.0f / 32768.0f;
    for (SINT i = 0; i < count; ++i) {
        pDest[i] = static_cast<CSAMPLE>(pSrc[i]) * kScale;
    }
}

// Scales, limits to the 16-bit range and then drops the fraction towards zero, so a scaled value
// of -2.7 becomes -2.
TARVO_SAMPLE_KERNEL
void kernelFloat32ToS16(int16_t* __restrict pDest, const CSAMPLE* __restrict pSrc,
        SINT count) {
    for (SINT i = 0; i < count; ++i) {
        CSAMPLE value = pSrc[i] * 32768.0f;
        // NaN ends up at the lower limit.
        value = value > -32768.0f ? value : -32768.0f;
        // A sample of 1.0 scales to 32768, one more than 16 bits can hold, and becomes 32767 here.
        // The limits also keep the cast defined, as converting an out-of-range float to an integer
        // is not.
        value = value < 32767.0f ? value : 32767.0f;
        pDest[i] = static_cast<int16_t>(static_cast<int32_t>(value));
    }
}

TARVO_SAMPLE_KERNEL
void kernelClamp(CSAMPLE* __restrict pDest, const CSAMPLE* __restrict pSrc, SINT count) {
    for (SINT i = 0; i < count; ++i) {
        CSAMPLE value = pSrc[i];
        // NaN makes this comparison false and so takes the lower limit. Turning the test round
        // would pass NaN on to the next line, which would give it the upper limit instead.
        value = value > -CSAMPLE_PEAK ? value : -CSAMPLE_PEAK;
        value = value < CSAMPLE_PEAK ? value : CSAMPLE_PEAK;
        pDest[i] = value;
    }
}

// Frame firstFrame + i fades in by x = (firstFrame + i) * crossfadeStep.
TARVO_SAMPLE_KERNEL
void kernelCrossfade(CSAMPLE* __restrict pDest,
        const CSAMPLE* __restrict pSrcFadeOut, const CSAMPLE* __restrict pSrcFadeIn,
        CSAMPLE_GAIN crossfadeStep, SINT firstFrame, SINT numFrames) {
    const SINT count = 2 * numFrames;
    SINT i = 0;
    // There is no + 1 here, unlike in the ramps: the first frame has x = 0 and is purely the
    // fade-out source, while the last stops one step short of a full fade-in. For 4 frames x runs
    // 0, 0.25, 0.5, 0.75.
    FrameCounter counter(firstFrame);
    for (; i + kRampBlock <= count; i += kRampBlock) {
        for (int q = 0; q < 4; ++q) {
            const SampleVector x = counter.frames[q] * crossfadeStep;
            vectorAt(pDest + i + 8 * q) = vectorAt(pSrcFadeOut + i + 8 * q) * (1.0f - x) +
                    vectorAt(pSrcFadeIn + i + 8 * q) * x;
        }
        counter.advance();
    }
    for (; i < count; ++i) {
        const CSAMPLE_GAIN x = static_cast<CSAMPLE_GAIN>(firstFrame + i / 2) * crossfadeStep;
        pDest[i] = pSrcFadeOut[i] * (1.0f - x) + pSrcFadeIn[i] * x;
    }
}

TARVO_SAMPLE_KERNEL
void kernelMixStereoToMono(CSAMPLE* __restrict pDest, const CSAMPLE* __restrict pSrc,
        SINT numFrames) {
    for (SINT i = 0; i < numFrames; ++i) {
        const CSAMPLE mono = (pSrc[2 * i] + pSrc[2 * i + 1]) * 0.5f;
        pDest[2 * i] = mono;
        pDest[2 * i + 1] = mono;
    }
}

TARVO_SAMPLE_KERNEL
void kernelMixStereoToMonoInPlace(CSAMPLE* __restrict pBuffer, SINT numFrames) {
    for (SINT i = 0; i < numFrames; ++i) {
        const CSAMPLE mono = (pBuffer[2 * i] + pBuffer[2 * i + 1]) * 0.5f;
        pBuffer[2 * i] = mono;
        pBuffer[2 * i + 1] = mono;
    }
}

// Eight lanes, four frames: even lanes sum the left channel, odd lanes the
// right one. The lane structure is fixed here, so every clone adds in the
// same order.
constexpr SINT kSumLanes = 8;

// A lane of pOver is non-zero when one of its magnitudes exceeded 1.0
// (NaN never does). Whole vectors, so that every clone vectorises; the
// lanes add in the same order as one lane at a time.
TARVO_SAMPLE_KERNEL
void kernelSumAbs(CSAMPLE* __restrict pSums, int32_t* __restrict pOver,
        const CSAMPLE* __restrict pBuffer, SINT numBlocks) {
    typedef int32_t MaskVector __attribute__((vector_size(32)));
    // Clearing the top bit of an IEEE 754 single removes the sign, which gives the absolute value
    // without a branch: the bits of -0.5 become those of 0.5.
    const MaskVector magnitudeBits = {0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff,
            0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff};
    const SampleVector peak = {CSAMPLE_PEAK, CSAMPLE_PEAK, CSAMPLE_PEAK, CSAMPLE_PEAK,
            CSAMPLE_PEAK, CSAMPLE_PEAK, CSAMPLE_PEAK, CSAMPLE_PEAK};
    SampleVector sums = {};
    MaskVector over = {};
    for (SINT block = 0; block < numBlocks; ++block) {
        const SampleVector samples = vectorAt(pBuffer + block * kSumLanes);
        const SampleVector magnitude = reinterpret_cast<SampleVector>(
                reinterpret_cast<MaskVector>(samples) & magnitudeBits);
        sums += magnitude;
        // A vector comparison gives -1, with all bits set, in lanes where it holds and 0
        // elsewhere. The or keeps a lane set once any block has exceeded the peak.
        over |= magnitude > peak;
    }
    for (SINT lane = 0; lane < kSumLanes; ++lane) {
        pSums[lane] = sums[lane];
        pOver[lane] = over[lane];
    }
}

template<typename Compute>
void viaScratch(CSAMPLE* pDest, SINT count, bool accumulate, Compute compute) {
    // A local array is separate from the caller's buffers, so compute may hand it to a kernel as
    // the restrict destination. It takes 4 KiB of stack and no allocation.
    CSAMPLE scratch[kScratchSamples];
    for (SINT offset = 0; offset < count; offset += kScratchSamples) {
        const SINT length = std::min(kScratchSamples, count - offset);
        // compute gets the start of the scratch block each time and has to add the offset to its
        // own source pointers. For 2500 samples the offsets are 0, 1024 and 2048 and the lengths
        // 1024, 1024 and 452.
        compute(scratch, offset, length);
        if (accumulate) {
            kernelAdd(pDest + offset, scratch, length);
        } else {
            std::memcpy(pDest + offset, scratch, length * sizeof(CSAMPLE));
        }
    }
}

// How a one-source ramp from oldGain to newGain over count / 2 frames is
// applied: with the old gain throughout (equal gains, or a step that
// rounds to 0), not at all (no whole frame), or frame by frame.
struct Ramp {
    enum class Kind {
        OldGain,
        Nothing,
        PerFrame,
    };
    Kind kind;
    CSAMPLE_GAIN step;
    SINT numFrames;
};

// Equal gains are tested before the frame count, so a steady gain is reported as OldGain even for
// a count of 0 or 1. The caller then applies it to count samples, an odd last one included,
// whereas a real ramp covers whole frames.
Ramp rampOver(CSAMPLE_GAIN oldGain, CSAMPLE_GAIN newGain, SINT count) {
    if (oldGain == newGain) {
        return {Ramp::Kind::OldGain, CSAMPLE_GAIN_ZERO, 0};
    }
    const SINT numFrames = count / 2;
    // A count of 1 has no whole frame, and dividing by 0 frames would give an infinite step.
    if (numFrames <= 0) {
        return {Ramp::Kind::Nothing, CSAMPLE_GAIN_ZERO, 0};
    }
    const CSAMPLE_GAIN step = (newGain - oldGain) / numFrames;
    // Different gains can still give 0 when their difference is so tiny that the division
    // underflows.
    if (step == CSAMPLE_GAIN_ZERO) {
        return {Ramp::Kind::OldGain, CSAMPLE_GAIN_ZERO, 0};
    }
    return {Ramp::Kind::PerFrame, step, numFrames};
}

// Copy writes the weighted sum of the sources into the destination, Add
// adds it. A destination that overlaps a source goes through the scratch
// block.
enum class Mix {
    Copy,
    Add,
};

// Picks the route for a steady gain on one source. A count of 0 or less stops here, before
// overlaps would turn a negative count into a huge unsigned size.
void mixWeighted(Mix mix, CSAMPLE* pDest, const CSAMPLE* pSrc, CSAMPLE_GAIN gain, SINT count) {
    if (count <= 0) {
        return;
    }
    if (overlaps(pDest, pSrc, count)) {
        // The lambda fills the scratch block in the same way for both modes; the accumulate flag
        // decides whether viaScratch adds or copies it.
        viaScratch(pDest, count, mix == Mix::Add,
                [=](CSAMPLE* pScratch, SINT offset, SINT length) {
                    kernelScale(pScratch, pSrc + offset, gain, length);
                });
    } else if (mix == Mix::Add) {
        kernelAddScaled(pDest, pSrc, gain, count);
    } else {
        kernelScale(pDest, pSrc, gain, count);
    }
}

void mixWeighted(Mix mix, CSAMPLE* pDest,
        const CSAMPLE* pSrc1, CSAMPLE_GAIN gain1,
        const CSAMPLE* pSrc2, CSAMPLE_GAIN gain2, SINT count) {
    if (count <= 0) {
        return;
    }
    if (overlaps(pDest, pSrc1, count) || overlaps(pDest, pSrc2, count)) {
        viaScratch(pDest, count, mix == Mix::Add,
                [=](CSAMPLE* pScratch, SINT offset, SINT length) {
                    kernelScale2(pScratch, pSrc1 + offset, gain1, pSrc2 + offset, gain2, length);
                });
    } else if (mix == Mix::Add) {
        kernelAddScaled2(pDest, pSrc1, gain1, pSrc2, gain2, count);
    } else {
        kernelScale2(pDest, pSrc1, gain1, pSrc2, gain2, count);
    }
}

// Gains of 0 get no special treatment here: add3WithGain and copy3WithGain have already sent those
// on to their two-source versions.
void mixWeighted(Mix mix, CSAMPLE* pDest,
        const CSAMPLE* pSrc1, CSAMPLE_GAIN gain1,
        const CSAMPLE* pSrc2, CSAMPLE_GAIN gain2,
        const CSAMPLE* pSrc3, CSAMPLE_GAIN gain3, SINT count) {
    if (count <= 0) {
        return;
    }
    if (overlaps(pDest, pSrc1, count) || overlaps(pDest, pSrc2, count) ||
            overlaps(pDest, pSrc3, count)) {
        viaScratch(pDest, count, mix == Mix::Add,
                [=](CSAMPLE* pScratch, SINT offset, SINT length) {
                    kernelScale3(pScratch, pSrc1 + offset, gain1, pSrc2 + offset, gain2,
                            pSrc3 + offset, gain3, length);
                });
    } else if (mix == Mix::Add) {
        kernelAddScaled3(pDest, pSrc1, gain1, pSrc2, gain2, pSrc3, gain3, count);
    } else {
        kernelScale3(pDest, pSrc1, gain1, pSrc2, gain2, pSrc3, gain3, count);
    }
}

} // anonymous namespace

// Returns null for a count of 0 or less and when memory runs out, so the caller has to check. The
// samples are uninitialised.
CSAMPLE* SampleUtil::alloc(SINT count) {
    if (count <= 0) {
        return nullptr;
    }
    void* pMemory = nullptr;
    if (posix_memalign(&pMemory, kAlignment, sizeof(CSAMPLE) * count) != 0) {
        return nullptr;
    }
    return static_cast<CSAMPLE*>(pMemory);
}

// The counterpart of alloc: memory from posix_memalign is released with std::free, which ignores
// null.
void SampleUtil::free(CSAMPLE* pBuffer) {
    std::free(pBuffer);
}

void SampleUtil::clear(CSAMPLE* pBuffer, SINT count) {
    // Keeps an empty buffer, whose pointer may be null, away from memset, as well as a negative
    // count, which would convert to a huge size.
    if (count > 0) {
        std::memset(pBuffer, 0, sizeof(CSAMPLE) * count);
    }
}

void SampleUtil::copy(CSAMPLE* pDest, const CSAMPLE* pSrc, SINT count) {
    if (count > 0) {
        // memmove, unlike memcpy, allows the two ranges to overlap.
        std::memmove(pDest, pSrc, sizeof(CSAMPLE) * count);
    }
}

void SampleUtil::add(CSAMPLE* pDest, const CSAMPLE* pSrc, SINT count) {
    if (count <= 0) {
        return;
    }
    if (overlaps(pDest, pSrc, count)) {
        viaScratch(pDest, count, true, [pSrc](CSAMPLE* pScratch, SINT offset, SINT length) {
            std::memcpy(pScratch, pSrc + offset, length * sizeof(CSAMPLE));
        });
        return;
    }
    kernelAdd(pDest, pSrc, count);
}

// A gain of 1 leaves the samples untouched. A gain of 0 clears them, which also removes NaN and
// infinity; multiplying those by 0 would give NaN.
void SampleUtil::applyGain(CSAMPLE* pBuffer, CSAMPLE_GAIN gain, SINT count) {
    if (gain == CSAMPLE_GAIN_ONE) {
        return;
    }
    if (gain == CSAMPLE_GAIN_ZERO) {
        clear(pBuffer, count);
        return;
    }
    kernelScaleInPlace(pBuffer, gain, count);
}

void SampleUtil::applyAlternatingGain(CSAMPLE* pBuffer,
        CSAMPLE_GAIN gainLeft, CSAMPLE_GAIN gainRight, SINT count) {
    if (gainLeft == gainRight) {
        applyGain(pBuffer, gainLeft, count);
        return;
    }
    // The kernel counts frames: a count of 5 scales two frames and leaves the fifth sample as it
    // was.
    kernelAlternatingInPlace(pBuffer, gainLeft, gainRight, count / 2);
}

void SampleUtil::applyRampingGain(CSAMPLE* pBuffer,
        CSAMPLE_GAIN oldGain, CSAMPLE_GAIN newGain, SINT count) {
    if (oldGain == CSAMPLE_GAIN_ONE && newGain == CSAMPLE_GAIN_ONE) {
        return;
    }
    if (oldGain == CSAMPLE_GAIN_ZERO && newGain == CSAMPLE_GAIN_ZERO) {
        clear(pBuffer, count);
        return;
    }
    const Ramp ramp = rampOver(oldGain, newGain, count);
    if (ramp.kind == Ramp::Kind::OldGain) {
        applyGain(pBuffer, oldGain, count);
        return;
    }
    if (ramp.kind == Ramp::Kind::Nothing) {
        return;
    }
    const CSAMPLE_GAIN step = ramp.step;
    const SINT numFrames = ramp.numFrames;
    kernelRampInPlace(pBuffer, oldGain, step, 0, numFrames);
}

// The new gains come before the old ones, the opposite of applyRampingGain. Swapped arguments
// still compile and ramp the wrong way.
void SampleUtil::applyRampingAlternatingGain(CSAMPLE* pBuffer,
        CSAMPLE_GAIN gainLeft, CSAMPLE_GAIN gainRight,
        CSAMPLE_GAIN oldGainLeft, CSAMPLE_GAIN oldGainRight, SINT count) {
    if (gainLeft == oldGainLeft && gainRight == oldGainRight) {
        applyAlternatingGain(pBuffer, gainLeft, gainRight, count);
        return;
    }
    const SINT numFrames = count / 2;
    if (numFrames <= 0) {
        return;
    }
    // One reciprocal serves both channels. Going from 0.5 to 1 on the left over 4 frames, with the
    // right steady at 1, the factor is 0.25, stepLeft 0.125 and stepRight 0.
    const CSAMPLE_GAIN frameFactor = CSAMPLE_GAIN_ONE / numFrames;
    // A channel whose gains are equal gets a step of exactly 0, so it is
    // multiplied by its old gain throughout.
    const CSAMPLE_GAIN stepLeft = (gainLeft - oldGainLeft) * frameFactor;
    const CSAMPLE_GAIN stepRight = (gainRight - oldGainRight) * frameFactor;
    kernelRampAlternatingInPlace(pBuffer,
            oldGainLeft, stepLeft, oldGainRight, stepRight, numFrames);
}

void SampleUtil::addWithGain(CSAMPLE* pDest, const CSAMPLE* pSrc,
        CSAMPLE_GAIN gain, SINT count) {
    // Adding silence changes nothing, so the source is not read.
    if (gain == CSAMPLE_GAIN_ZERO) {
        return;
    }
    mixWeighted(Mix::Add, pDest, pSrc, gain, count);
}

void SampleUtil::addWithRampingGain(CSAMPLE* pDest, const CSAMPLE* pSrc,
        CSAMPLE_GAIN oldGain, CSAMPLE_GAIN newGain, SINT count) {
    if (oldGain == CSAMPLE_GAIN_ZERO && newGain == CSAMPLE_GAIN_ZERO) {
        return;
    }
    const Ramp ramp = rampOver(oldGain, newGain, count);
    if (ramp.kind == Ramp::Kind::OldGain) {
        addWithGain(pDest, pSrc, oldGain, count);
        return;
    }
    if (ramp.kind == Ramp::Kind::Nothing) {
        return;
    }
    const CSAMPLE_GAIN step = ramp.step;
    const SINT numFrames = ramp.numFrames;
    if (overlaps(pDest, pSrc, 2 * numFrames)) {
        viaScratch(pDest, 2 * numFrames, true,
                [=](CSAMPLE* pScratch, SINT offset, SINT length) {
                    // The kernel counts frames, so the second block, at offset 1024, continues the
                    // ramp at frame 512. Starting every block at frame 0 would make the gain jump
                    // back at each block border.
                    kernelRampScale(pScratch, pSrc + offset, oldGain, step,
                            offset / 2, length / 2);
                });
        return;
    }
    kernelRampAddScaled(pDest, pSrc, oldGain, step, numFrames);
}

// Drops a silent source and passes the other one on. With both gains 0 the call ends in
// addWithGain, which leaves the destination as it is.
void SampleUtil::add2WithGain(CSAMPLE* pDest,
        const CSAMPLE* pSrc1, CSAMPLE_GAIN gain1,
        const CSAMPLE* pSrc2, CSAMPLE_GAIN gain2, SINT count) {
    if (gain1 == CSAMPLE_GAIN_ZERO) {
        addWithGain(pDest, pSrc2, gain2, count);
    } else if (gain2 == CSAMPLE_GAIN_ZERO) {
        addWithGain(pDest, pSrc1, gain1, count);
    } else {
        mixWeighted(Mix::Add, pDest, pSrc1, gain1, pSrc2, gain2, count);
    }
}

// Strips one silent source per level: gains of 0, 0 and 0.5 go to add2WithGain as 0 and 0.5 and
// then to addWithGain as 0.5.
void SampleUtil::add3WithGain(CSAMPLE* pDest,
        const CSAMPLE* pSrc1, CSAMPLE_GAIN gain1,
        const CSAMPLE* pSrc2, CSAMPLE_GAIN gain2,
        const CSAMPLE* pSrc3, CSAMPLE_GAIN gain3, SINT count) {
    if (gain1 == CSAMPLE_GAIN_ZERO) {
        add2WithGain(pDest, pSrc2, gain2, pSrc3, gain3, count);
    } else if (gain2 == CSAMPLE_GAIN_ZERO) {
        add2WithGain(pDest, pSrc1, gain1, pSrc3, gain3, count);
    } else if (gain3 == CSAMPLE_GAIN_ZERO) {
        add2WithGain(pDest, pSrc1, gain1, pSrc2, gain2, count);
    } else {
        mixWeighted(Mix::Add, pDest, pSrc1, gain1, pSrc2, gain2, pSrc3, gain3, count);
    }
}

// A gain of 0 has to clear the destination, where addWithGain may simply return. Equal pointers
// are tested before mixWeighted, which would treat them as an overlap and take the detour through
// the scratch block.
void SampleUtil::copyWithGain(CSAMPLE* pDest, const CSAMPLE* pSrc,
        CSAMPLE_GAIN gain, SINT count) {
    if (gain == CSAMPLE_GAIN_ONE) {
        copy(pDest, pSrc, count);
    } else if (gain == CSAMPLE_GAIN_ZERO) {
        clear(pDest, count);
    } else if (pDest == pSrc) {
        kernelScaleInPlace(pDest, gain, count);
    } else {
        mixWeighted(Mix::Copy, pDest, pSrc, gain, count);
    }
}

void SampleUtil::copyWithRampingGain(CSAMPLE* pDest, const CSAMPLE* pSrc,
        CSAMPLE_GAIN oldGain, CSAMPLE_GAIN newGain, SINT count) {
    if (oldGain == CSAMPLE_GAIN_ONE && newGain == CSAMPLE_GAIN_ONE) {
        copy(pDest, pSrc, count);
        return;
    }
    if (oldGain == CSAMPLE_GAIN_ZERO && newGain == CSAMPLE_GAIN_ZERO) {
        clear(pDest, count);
        return;
    }
    const Ramp ramp = rampOver(oldGain, newGain, count);
    if (ramp.kind == Ramp::Kind::OldGain) {
        copyWithGain(pDest, pSrc, oldGain, count);
        return;
    }
    // Without a whole frame the destination keeps its old contents.
    if (ramp.kind == Ramp::Kind::Nothing) {
        return;
    }
    const CSAMPLE_GAIN step = ramp.step;
    const SINT numFrames = ramp.numFrames;
    // Has to come before the overlap test, which is true for equal pointers too.
    if (pDest == pSrc) {
        kernelRampInPlace(pDest, oldGain, step, 0, numFrames);
        return;
    }
    if (overlaps(pDest, pSrc, 2 * numFrames)) {
        viaScratch(pDest, 2 * numFrames, false,
                [=](CSAMPLE* pScratch, SINT offset, SINT length) {
                    kernelRampScale(pScratch, pSrc + offset, oldGain, step,
                            offset / 2, length / 2);
                });
        return;
    }
    kernelRampScale(pDest, pSrc, oldGain, step, 0, numFrames);
}

// With both gains 0 the call still reaches copyWithGain, which clears the destination, so no old
// samples are left in it.
void SampleUtil::copy2WithGain(CSAMPLE* pDest,
        const CSAMPLE* pSrc1, CSAMPLE_GAIN gain1,
        const CSAMPLE* pSrc2, CSAMPLE_GAIN gain2, SINT count) {
    if (gain1 == CSAMPLE_GAIN_ZERO) {
        copyWithGain(pDest, pSrc2, gain2, count);
    } else if (gain2 == CSAMPLE_GAIN_ZERO) {
        copyWithGain(pDest, pSrc1, gain1, count);
    } else {
        mixWeighted(Mix::Copy, pDest, pSrc1, gain1, pSrc2, gain2, count);
    }
}

void SampleUtil::copy2WithRampingGain(CSAMPLE* pDest,
        const CSAMPLE* pSrc1, CSAMPLE_GAIN oldGain1, CSAMPLE_GAIN newGain1,
        const CSAMPLE* pSrc2, CSAMPLE_GAIN oldGain2, CSAMPLE_GAIN newGain2,
        SINT count) {
    // A source is left out when it is silent at both ends; a fade from or to 0 still needs its
    // ramp. If both sources are silent, copyWithRampingGain clears the destination.
    if (oldGain1 == CSAMPLE_GAIN_ZERO && newGain1 == CSAMPLE_GAIN_ZERO) {
        copyWithRampingGain(pDest, pSrc2, oldGain2, newGain2, count);
        return;
    }
    if (oldGain2 == CSAMPLE_GAIN_ZERO && newGain2 == CSAMPLE_GAIN_ZERO) {
        copyWithRampingGain(pDest, pSrc1, oldGain1, newGain1, count);
        return;
    }
    const SINT numFrames = count / 2;
    if (numFrames <= 0) {
        return;
    }
    const CSAMPLE_GAIN frameFactor = CSAMPLE_GAIN_ONE / numFrames;
    // For a change from source 1 to source 2 over 4 frames, with gains 1 to 0 and 0 to 1, the
    // steps are -0.25 and 0.25. The first frame mixes 0.75 and 0.25, the last one 0 and 1.
    const CSAMPLE_GAIN step1 = (newGain1 - oldGain1) * frameFactor;
    const CSAMPLE_GAIN step2 = (newGain2 - oldGain2) * frameFactor;
    const SINT length = 2 * numFrames;
    if (overlaps(pDest, pSrc1, length) || overlaps(pDest, pSrc2, length)) {
        // The lambda's length is that of the current block and hides the outer one, which spans
        // the whole ramp.
        viaScratch(pDest, length, false, [=](CSAMPLE* pScratch, SINT offset, SINT length) {
            kernelRampScale2(pScratch, pSrc1 + offset, oldGain1, step1,
                    pSrc2 + offset, oldGain2, step2, offset / 2, length / 2);
        });
        return;
    }
    kernelRampScale2(pDest, pSrc1, oldGain1, step1, pSrc2, oldGain2, step2, 0, numFrames);
}

// Strips silent sources level by level like add3WithGain, but three gains of 0 end in a cleared
// destination.
void SampleUtil::copy3WithGain(CSAMPLE* pDest,
        const CSAMPLE* pSrc1, CSAMPLE_GAIN gain1,
        const CSAMPLE* pSrc2, CSAMPLE_GAIN gain2,
        const CSAMPLE* pSrc3, CSAMPLE_GAIN gain3, SINT count) {
    if (gain1 == CSAMPLE_GAIN_ZERO) {
        copy2WithGain(pDest, pSrc2, gain2, pSrc3, gain3, count);
    } else if (gain2 == CSAMPLE_GAIN_ZERO) {
        copy2WithGain(pDest, pSrc1, gain1, pSrc3, gain3, count);
    } else if (gain3 == CSAMPLE_GAIN_ZERO) {
        copy2WithGain(pDest, pSrc1, gain1, pSrc2, gain2, count);
    } else {
        mixWeighted(Mix::Copy, pDest, pSrc1, gain1, pSrc2, gain2, pSrc3, gain3, count);
    }
}

// Goes straight to a kernel with restrict pointers and without an overlap test, so the caller has
// to keep the two buffers apart.
void SampleUtil::convertS16ToFloat32(CSAMPLE* pDest, const int16_t* pSrc, SINT count) {
    kernelS16ToFloat32(pDest, pSrc, count);
}

void SampleUtil::convertFloat32ToS16(int16_t* pDest, const CSAMPLE* pSrc, SINT count) {
    kernelFloat32ToS16(pDest, pSrc, count);
}

void SampleUtil::copyClampBuffer(CSAMPLE* pDest, const CSAMPLE* pSrc, SINT count) {
    if (count <= 0) {
        return;
    }
    if (overlaps(pDest, pSrc, count)) {
        viaScratch(pDest, count, false, [=](CSAMPLE* pScratch, SINT offset, SINT length) {
            kernelClamp(pScratch, pSrc + offset, length);
        });
        return;
    }
    kernelClamp(pDest, pSrc, count);
}

void SampleUtil::copyMonoToDualMono(CSAMPLE* pDest, const CSAMPLE* pSrc, SINT numFrames) {
    // Backwards, so that pDest may start where pSrc starts.
    for (SINT i = numFrames - 1; i >= 0; --i) {
        // The sample is read before the writes because for frame 0 the two pointers may name the
        // same sample. Frame i writes 2 * i and 2 * i + 1, at or above i, so frame 3 fills 6 and 7
        // while samples 0 to 2 are still to be read.
        const CSAMPLE mono = pSrc[i];
        pDest[2 * i] = mono;
        pDest[2 * i + 1] = mono;
    }
}

void SampleUtil::copyMultiToStereo(CSAMPLE* pDest, const CSAMPLE* pSrc,
        SINT numFrames, SINT numChannels) {
    // Forwards, so that pDest may start where pSrc starts.
    for (SINT i = 0; i < numFrames; ++i) {
        // Keeps the first two channels and drops the rest, so numChannels has to be at least 2.
        // With 4 channels, frame 3 reads samples 12 and 13 and writes 6 and 7: writing does not
        // overtake reading.
        pDest[2 * i] = pSrc[i * numChannels];
        pDest[2 * i + 1] = pSrc[i * numChannels + 1];
    }
}

// Reverses the order of the frames, not of the samples, so left stays left: L0 R0 L1 R1 becomes L1
// R1 L0 R0. The buffers must not overlap, since early writes would destroy frames that are read
// later; reverse works in place.
void SampleUtil::copyReverse(CSAMPLE* pDest, const CSAMPLE* pSrc, SINT count) {
    const SINT numFrames = count / 2;
    for (SINT i = 0; i < numFrames; ++i) {
        const SINT j = numFrames - 1 - i;
        pDest[2 * i] = pSrc[2 * j];
        pDest[2 * i + 1] = pSrc[2 * j + 1];
    }
}

void SampleUtil::reverse(CSAMPLE* pBuffer, SINT count) {
    const SINT numFrames = count / 2;
    // Stops halfway, as going on would swap the frames back. With 5 frames, 0 and 4 and then 1 and
    // 3 change places, and frame 2 stays.
    for (SINT i = 0; i < numFrames / 2; ++i) {
        const SINT j = numFrames - 1 - i;
        std::swap(pBuffer[2 * i], pBuffer[2 * j]);
        std::swap(pBuffer[2 * i + 1], pBuffer[2 * j + 1]);
    }
}

void SampleUtil::deinterleaveBuffer(CSAMPLE* pDestLeft, CSAMPLE* pDestRight,
        const CSAMPLE* pSrc, SINT numFrames) {
    for (SINT i = 0; i < numFrames; ++i) {
        pDestLeft[i] = pSrc[2 * i];
        pDestRight[i] = pSrc[2 * i + 1];
    }
}

// The destination holds 2 * numFrames samples and must not share memory with a source, because
// writing at 2 * i + 1 runs ahead of reading at i.
void SampleUtil::interleaveBuffer(CSAMPLE* pDest,
        const CSAMPLE* pSrcLeft, const CSAMPLE* pSrcRight, SINT numFrames) {
    for (SINT i = 0; i < numFrames; ++i) {
        pDest[2 * i] = pSrcLeft[i];
        pDest[2 * i + 1] = pSrcRight[i];
    }
}

void SampleUtil::linearCrossfadeBuffers(CSAMPLE* pDest,
        const CSAMPLE* pSrcFadeOut, const CSAMPLE* pSrcFadeIn, SINT count) {
    const SINT numFrames = count / 2;
    if (numFrames <= 0) {
        return;
    }
    const CSAMPLE_GAIN crossfadeStep = CSAMPLE_GAIN_ONE / numFrames;
    const SINT length = 2 * numFrames;
    if (overlaps(pDest, pSrcFadeOut, length) || overlaps(pDest, pSrcFadeIn, length)) {
        viaScratch(pDest, length, false, [=](CSAMPLE* pScratch, SINT offset, SINT length) {
            // The step belongs to the whole fade, and offset / 2 carries the frame count on, so x
            // does not restart at a block border.
            kernelCrossfade(pScratch, pSrcFadeOut + offset, pSrcFadeIn + offset,
                    crossfadeStep, offset / 2, length / 2);
        });
        return;
    }
    kernelCrossfade(pDest, pSrcFadeOut, pSrcFadeIn, crossfadeStep, 0, numFrames);
}

void SampleUtil::mixStereoToMono(CSAMPLE* pDest, const CSAMPLE* pSrc, SINT count) {
    const SINT numFrames = count / 2;
    if (pDest == pSrc) {
        kernelMixStereoToMonoInPlace(pDest, numFrames);
        return;
    }
    if (overlaps(pDest, pSrc, 2 * numFrames)) {
        viaScratch(pDest, 2 * numFrames, false,
                [=](CSAMPLE* pScratch, SINT offset, SINT length) {
                    kernelMixStereoToMono(pScratch, pSrc + offset, length / 2);
                });
        return;
    }
    kernelMixStereoToMono(pDest, pSrc, numFrames);
}

// Yields totals, not averages. Without a whole frame both sums are 0 and the flags are NoClipping.
void SampleUtil::sumAbsPerChannel(ClippingFlags* pClipping,
        CSAMPLE* pSumAbsLeft, CSAMPLE* pSumAbsRight,
        const CSAMPLE* pBuffer, SINT count) {
    const SINT numFrames = count / 2;
    // Groups of eight samples go to the kernel and the loop below adds the rest. A count of 22 is
    // 11 frames: 2 groups cover 8 of them and the loop takes the last 3.
    const SINT numBlocks = (2 * numFrames) / kSumLanes;
    CSAMPLE sums[kSumLanes];
    int32_t over[kSumLanes];
    kernelSumAbs(sums, over, pBuffer, numBlocks);
    // Even lanes belong to the left channel, odd ones to the right. Float addition depends on its
    // order, so regrouping these sums could change the last bits of the result.
    CSAMPLE sumLeft = (sums[0] + sums[2]) + (sums[4] + sums[6]);
    CSAMPLE sumRight = (sums[1] + sums[3]) + (sums[5] + sums[7]);
    bool overLeft = (over[0] | over[2] | over[4] | over[6]) != 0;
    bool overRight = (over[1] | over[3] | over[5] | over[7]) != 0;
    for (SINT i = numBlocks * kSumLanes; i < 2 * numFrames; i += 2) {
        const CSAMPLE left = std::fabs(pBuffer[i]);
        const CSAMPLE right = std::fabs(pBuffer[i + 1]);
        sumLeft += left;
        sumRight += right;
        // Strictly greater, as in the kernel, so a sample exactly at the peak does not count as
        // clipping.
        overLeft = overLeft || left > CSAMPLE_PEAK;
        overRight = overRight || right > CSAMPLE_PEAK;
    }
    ClippingFlags clipping = NoClipping;
    if (overLeft) {
        clipping |= LeftClipping;
    }
    if (overRight) {
        clipping |= RightClipping;
    }
    *pClipping = clipping;
    *pSumAbsLeft = sumLeft;
    *pSumAbsRight = sumRight;
}
