#pragma once

#include <cstdint>

#include "util/types.h"

// Arithmetic on buffers of samples. Counts are in samples; a frame is a
// stereo pair (samples 2k and 2k + 1) and stereo routines process count / 2
// frames. Gain ramps step once per frame: frame i uses
// old + (i + 1) * step, so the last frame gets the new gain exactly.
//
// Real-time safe: no allocation (apart from alloc), no locks, no logging.
// Unless a routine says otherwise, a destination may be the same buffer as
// a source but must not overlap it partially.
class SampleUtil {
  public:
    // Flags of sumAbsPerChannel.
    enum ClippingFlag : int {
        NoClipping = 0,
        LeftClipping = 1,
        RightClipping = 2,
    };
    typedef int ClippingFlags;

    // 16-byte-aligned, uninitialised block of count samples; null when the
    // allocation fails or count is 0 or less.
    static CSAMPLE* alloc(SINT count);
    // Releases a block from alloc; null is allowed.
    static void free(CSAMPLE* pBuffer);

    static void clear(CSAMPLE* pBuffer, SINT count);
    // Source and destination may overlap; nothing when count <= 0.
    static void copy(CSAMPLE* pDest, const CSAMPLE* pSrc, SINT count);
    // pDest += pSrc
    static void add(CSAMPLE* pDest, const CSAMPLE* pSrc, SINT count);

    static void applyGain(CSAMPLE* pBuffer, CSAMPLE_GAIN gain, SINT count);
    static void applyAlternatingGain(CSAMPLE* pBuffer,
            CSAMPLE_GAIN gainLeft, CSAMPLE_GAIN gainRight, SINT count);
    static void applyRampingGain(CSAMPLE* pBuffer,
            CSAMPLE_GAIN oldGain, CSAMPLE_GAIN newGain, SINT count);
    static void applyRampingAlternatingGain(CSAMPLE* pBuffer,
            CSAMPLE_GAIN gainLeft, CSAMPLE_GAIN gainRight,
            CSAMPLE_GAIN oldGainLeft, CSAMPLE_GAIN oldGainRight, SINT count);

    static void addWithGain(CSAMPLE* pDest, const CSAMPLE* pSrc,
            CSAMPLE_GAIN gain, SINT count);
    static void addWithRampingGain(CSAMPLE* pDest, const CSAMPLE* pSrc,
            CSAMPLE_GAIN oldGain, CSAMPLE_GAIN newGain, SINT count);
    static void add2WithGain(CSAMPLE* pDest,
            const CSAMPLE* pSrc1, CSAMPLE_GAIN gain1,
            const CSAMPLE* pSrc2, CSAMPLE_GAIN gain2, SINT count);
    static void add3WithGain(CSAMPLE* pDest,
            const CSAMPLE* pSrc1, CSAMPLE_GAIN gain1,
            const CSAMPLE* pSrc2, CSAMPLE_GAIN gain2,
            const CSAMPLE* pSrc3, CSAMPLE_GAIN gain3, SINT count);

    // Gain 1 is a plain copy, so source and destination may overlap then.
    static void copyWithGain(CSAMPLE* pDest, const CSAMPLE* pSrc,
            CSAMPLE_GAIN gain, SINT count);
    static void copyWithRampingGain(CSAMPLE* pDest, const CSAMPLE* pSrc,
            CSAMPLE_GAIN oldGain, CSAMPLE_GAIN newGain, SINT count);
    static void copy2WithGain(CSAMPLE* pDest,
            const CSAMPLE* pSrc1, CSAMPLE_GAIN gain1,
            const CSAMPLE* pSrc2, CSAMPLE_GAIN gain2, SINT count);
    static void copy2WithRampingGain(CSAMPLE* pDest,
            const CSAMPLE* pSrc1, CSAMPLE_GAIN oldGain1, CSAMPLE_GAIN newGain1,
            const CSAMPLE* pSrc2, CSAMPLE_GAIN oldGain2, CSAMPLE_GAIN newGain2,
            SINT count);
    static void copy3WithGain(CSAMPLE* pDest,
            const CSAMPLE* pSrc1, CSAMPLE_GAIN gain1,
            const CSAMPLE* pSrc2, CSAMPLE_GAIN gain2,
            const CSAMPLE* pSrc3, CSAMPLE_GAIN gain3, SINT count);

    // pDest = pSrc / 32768
    static void convertS16ToFloat32(CSAMPLE* pDest, const int16_t* pSrc, SINT count);
    // pDest = pSrc * 32768 truncated toward zero and limited to
    // [-32768, 32767].
    static void convertFloat32ToS16(int16_t* pDest, const CSAMPLE* pSrc, SINT count);
    // pDest = pSrc limited to [-1.0, 1.0]
    static void copyClampBuffer(CSAMPLE* pDest, const CSAMPLE* pSrc, SINT count);

    // Each mono sample into both samples of a stereo frame.
    static void copyMonoToDualMono(CSAMPLE* pDest, const CSAMPLE* pSrc, SINT numFrames);
    // The first two channels of each frame of a source with numChannels.
    static void copyMultiToStereo(CSAMPLE* pDest, const CSAMPLE* pSrc,
            SINT numFrames, SINT numChannels);
    // The frames of pSrc in reverse order, each frame keeping its channel
    // order. The buffers must not overlap.
    static void copyReverse(CSAMPLE* pDest, const CSAMPLE* pSrc, SINT count);
    // The same in place.
    static void reverse(CSAMPLE* pBuffer, SINT count);

    static void deinterleaveBuffer(CSAMPLE* pDestLeft, CSAMPLE* pDestRight,
            const CSAMPLE* pSrc, SINT numFrames);
    static void interleaveBuffer(CSAMPLE* pDest,
            const CSAMPLE* pSrcLeft, const CSAMPLE* pSrcRight, SINT numFrames);

    // Frame i of count / 2: x = i / (count / 2);
    // pDest = pSrcFadeOut * (1 - x) + pSrcFadeIn * x
    static void linearCrossfadeBuffers(CSAMPLE* pDest,
            const CSAMPLE* pSrcFadeOut, const CSAMPLE* pSrcFadeIn, SINT count);
    // Both samples of a frame become (left + right) * 0.5.
    static void mixStereoToMono(CSAMPLE* pDest, const CSAMPLE* pSrc, SINT count);

    // Sums of the absolute left and right samples over count / 2 frames;
    // *pClipping gets LeftClipping / RightClipping when a sample of that
    // channel exceeds 1.0 in magnitude.
    static void sumAbsPerChannel(ClippingFlags* pClipping,
            CSAMPLE* pSumAbsLeft, CSAMPLE* pSumAbsRight,
            const CSAMPLE* pBuffer, SINT count);
};
