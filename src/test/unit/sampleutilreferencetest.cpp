/*
 * Runs the SampleUtil buffer routines on random and hand-picked input and compares the output with
 * plain scalar loops or known values. For the gain and ramp tests, cases() supplies offset and
 * length pairs, Samples places each buffer at that offset between guard values, and a local check
 * lambda compares the result, tests the guards and restores the destination for the next routine.
 * The later tests use ordinary vectors and cover aliasing, ramp end points, special gains, empty
 * input, conversions, channel sums and frame order. The expected loops must keep the operand
 * grouping and step formula of the routine they mirror, because expectSameSamples allows no
 * rounding difference.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "util/sampleutil.h"

// The optimised routines against plain loops of the same arithmetic. The
// library is built without contraction, so the results must match bit for
// bit (except sums, whose order the routine chooses).
namespace {

// Lies far outside the -2 to 2 range of the random input, so a stray write of a computed sample
// shows up as a changed guard.
constexpr CSAMPLE kGuard = 12345.0f;
// Room for the longest case plus the largest offset and a guard on each
// side.
constexpr SINT kMaxLength = 200;
// The tests rotate source offsets with "% 4", which stays within this limit only while it is 3;
// change both together.
constexpr SINT kMaxOffset = 3;
// 200 + 3 + 2 = 205 samples. In the tightest case, offset 3 and length 200, the samples fill
// indices 4 to 203 and leave index 204 as the rear guard.
constexpr SINT kStorage = kMaxLength + kMaxOffset + 2;

// Samples at a start offset of 0 to 3 inside a block from alloc, with
// guard values around them that no routine may touch.
class Samples {
  public:
    // Expects an offset of 0 to kMaxOffset and a length up to kMaxLength; neither is checked. The
    // extra 1 added to the offset keeps index 0 as a front guard even for offset 0. The whole
    // block starts out as guard values, so the sample area also reads as kGuard until it is
    // filled.
    Samples(SINT offset, SINT length)
            : m_pStorage(SampleUtil::alloc(kStorage)),
              m_offset(offset + 1),
              m_length(length) {
        std::fill_n(m_pStorage, kStorage, kGuard);
    }
    ~Samples() { SampleUtil::free(m_pStorage); }
    // The object owns its block and frees it in the destructor, so a copy would free the same
    // block twice.
    Samples(const Samples&) = delete;
    Samples& operator=(const Samples&) = delete;

    CSAMPLE* data() const { return m_pStorage + m_offset; }
    SINT length() const { return m_length; }

    // Writes the sample area only and leaves the guards alone. It advances the caller's generator,
    // so the order of the fill calls decides which buffer gets which data.
    void fillRandom(std::mt19937* pRandom) {
        std::uniform_real_distribution<CSAMPLE> distribution(-2.0f, 2.0f);
        for (SINT i = 0; i < m_length; ++i) {
            data()[i] = distribution(*pRandom);
        }
    }
    void copyFrom(const Samples& other) {
        std::copy_n(other.m_pStorage, kStorage, m_pStorage);
    }
    // Scans the full block and skips the range from m_offset up to, but not including, m_offset +
    // m_length. With length 0 nothing is skipped and all 205 values must still be guards.
    bool guardsIntact() const {
        for (SINT i = 0; i < kStorage; ++i) {
            if ((i < m_offset || i >= m_offset + m_length) && m_pStorage[i] != kGuard) {
                return false;
            }
        }
        return true;
    }

  private:
    CSAMPLE* const m_pStorage;
    const SINT m_offset;
    const SINT m_length;
};

// Uses non-fatal expectations, so each differing sample is reported and the caller carries on.
void expectSameSamples(const CSAMPLE* pExpected, const CSAMPLE* pActual, SINT length) {
    for (SINT i = 0; i < length; ++i) {
        // Bitwise, so that -0.0 and 0.0 or two NaNs are told apart.
        EXPECT_EQ(std::signbit(pExpected[i]), std::signbit(pActual[i])) << "sample " << i;
        // The comparison by value treats 0.0 and -0.0 as equal, which is why the sign is tested
        // separately. A NaN equals nothing, itself included, so expected data passed here has to
        // be free of NaNs.
        EXPECT_EQ(pExpected[i], pActual[i]) << "sample " << i;
    }
}

// Frame 0 is already one step away from the old gain, and the last frame reaches the new one: from
// 0 with step 0.25, frames 0 to 3 get 0.25, 0.5, 0.75 and 1.0. The gain is multiplied out for each
// frame; adding the step repeatedly would round differently and break the exact comparison.
CSAMPLE_GAIN rampGain(CSAMPLE_GAIN oldGain, CSAMPLE_GAIN step, SINT frame) {
    return oldGain + static_cast<CSAMPLE_GAIN>(frame + 1) * step;
}

// The length counts samples, not stereo frames, so 9 means four frames and one trailing sample.
struct Case {
    SINT offset;
    SINT length;
};

// Random lengths below kMaxLength (odd ones included) at start offsets of
// 0 to 3 samples, plus the block boundaries of the vector loops.
std::vector<Case> cases() {
    std::vector<Case> result;
    // The fixed seed makes each call return the same list: 4 offsets times 13 fixed and 8 random
    // lengths, 84 cases in all.
    std::mt19937 random(7);
    // Both bounds are inclusive, so the longest random length is 199.
    std::uniform_int_distribution<SINT> lengths(0, kMaxLength - 1);
    for (SINT offset = 0; offset <= kMaxOffset; ++offset) {
        for (SINT length : {0, 1, 2, 3, 7, 8, 9, 31, 32, 33, 63, 64, 65}) {
            result.push_back({offset, length});
        }
        for (int i = 0; i < 8; ++i) {
            result.push_back({offset, lengths(random)});
        }
    }
    return result;
}

class SampleUtilReferenceTest : public testing::Test {
  protected:
    // GoogleTest builds a new fixture for each test, so each one starts from the same random
    // sequence whichever tests ran before it.
    std::mt19937 m_random{42};
};

TEST_F(SampleUtilReferenceTest, GainsMatchPlainLoops) {
    const CSAMPLE_GAIN g1 = 0.7f;
    const CSAMPLE_GAIN g2 = -1.3f;
    const CSAMPLE_GAIN g3 = 2.1f;
    for (const Case c : cases()) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " length " << c.length);
        const SINT n = c.length;
        Samples src1(c.offset, n);
        // Shifting the sources against the destination mixes alignments within one call. For
        // offset 3, src1 and dest start at 3, src2 at 0 and src3 at 1.
        Samples src2((c.offset + 1) % 4, n);
        Samples src3((c.offset + 2) % 4, n);
        Samples dest(c.offset, n);
        src1.fillRandom(&m_random);
        src2.fillRandom(&m_random);
        src3.fillRandom(&m_random);
        dest.fillRandom(&m_random);
        // Snapshot of the destination's random content. It serves as input to the expected loops
        // and as the state that check restores.
        const std::vector<CSAMPLE> initial(dest.data(), dest.data() + n);
        std::vector<CSAMPLE> expected(n);
        const CSAMPLE* a = src1.data();
        const CSAMPLE* b = src2.data();
        const CSAMPLE* s3 = src3.data();

        // Call this after filling expected and running one routine. The final copy undoes that
        // routine's output, so the next one starts from the same input and a mismatch does not
        // carry over. Only the n samples are restored: a damaged guard stays damaged and also
        // fails the later checks of this case.
        auto check = [&](const char* name) {
            SCOPED_TRACE(name);
            expectSameSamples(expected.data(), dest.data(), n);
            EXPECT_TRUE(dest.guardsIntact());
            std::copy(initial.begin(), initial.end(), dest.data());
        };

        for (SINT i = 0; i < n; ++i) {
            expected[i] = initial[i] * g1;
        }
        SampleUtil::applyGain(dest.data(), g1, n);
        check("applyGain");

        for (SINT i = 0; i < n; ++i) {
            expected[i] = initial[i] + a[i];
        }
        SampleUtil::add(dest.data(), a, n);
        check("add");

        for (SINT i = 0; i < n; ++i) {
            expected[i] = initial[i] + a[i] * g1;
        }
        SampleUtil::addWithGain(dest.data(), a, g1, n);
        check("addWithGain");

        for (SINT i = 0; i < n; ++i) {
            // The brackets matter, since float addition is not associative: 1e8f + (-1e8f + 1.0f)
            // gives 0, while (1e8f + -1e8f) + 1.0f gives 1. The weighted sources are summed first
            // and then added to the destination.
            expected[i] = initial[i] + (a[i] * g1 + b[i] * g2);
        }
        SampleUtil::add2WithGain(dest.data(), a, g1, b, g2, n);
        check("add2WithGain");

        for (SINT i = 0; i < n; ++i) {
            expected[i] = initial[i] + (a[i] * g1 + b[i] * g2 + s3[i] * g3);
        }
        SampleUtil::add3WithGain(dest.data(), a, g1, b, g2, s3, g3, n);
        check("add3WithGain");

        // From here the old destination content must not enter the result. It still holds random
        // values, so a sample that a copy routine skips shows up as a mismatch.
        for (SINT i = 0; i < n; ++i) {
            expected[i] = a[i] * g1;
        }
        SampleUtil::copyWithGain(dest.data(), a, g1, n);
        check("copyWithGain");

        for (SINT i = 0; i < n; ++i) {
            expected[i] = a[i] * g1 + b[i] * g2;
        }
        SampleUtil::copy2WithGain(dest.data(), a, g1, b, g2, n);
        check("copy2WithGain");

        for (SINT i = 0; i < n; ++i) {
            expected[i] = a[i] * g1 + b[i] * g2 + s3[i] * g3;
        }
        SampleUtil::copy3WithGain(dest.data(), a, g1, b, g2, s3, g3, n);
        check("copy3WithGain");

        // Stereo routines: count / 2 frames; an odd last sample stays.
        expected = initial;
        // With n = 7 the loop covers three frames, indices 0 to 5, and index 6 keeps the value
        // taken over from initial. With n = 1 nothing may change.
        for (SINT i = 0; i < n / 2; ++i) {
            expected[2 * i] = initial[2 * i] * g1;
            expected[2 * i + 1] = initial[2 * i + 1] * g2;
        }
        SampleUtil::applyAlternatingGain(dest.data(), g1, g2, n);
        check("applyAlternatingGain");

        expected = initial;
        for (SINT i = 0; i < n / 2; ++i) {
            const CSAMPLE mono = (a[2 * i] + a[2 * i + 1]) * 0.5f;
            expected[2 * i] = mono;
            expected[2 * i + 1] = mono;
        }
        SampleUtil::mixStereoToMono(dest.data(), a, n);
        check("mixStereoToMono");

        expected = initial;
        if (n / 2 > 0) {
            const CSAMPLE_GAIN crossfadeStep = 1.0f / (n / 2);
            for (SINT i = 0; i < n / 2; ++i) {
                // Starts at frame 0 without the extra step the ramps use: with n = 8 the step is
                // 0.25 and x runs 0, 0.25, 0.5, 0.75. The first frame is therefore purely a, and
                // the last one does not quite reach b.
                const CSAMPLE_GAIN x = static_cast<CSAMPLE_GAIN>(i) * crossfadeStep;
                expected[2 * i] = a[2 * i] * (1.0f - x) + b[2 * i] * x;
                expected[2 * i + 1] = a[2 * i + 1] * (1.0f - x) + b[2 * i + 1] * x;
            }
        }
        SampleUtil::linearCrossfadeBuffers(dest.data(), a, b, n);
        check("linearCrossfadeBuffers");
    }
}

// Same scheme as the constant gains, but the gain changes once per frame, so both samples of a
// frame share one step index. The second gain pair falls through zero, which makes the sign of the
// output flip within a ramp.
TEST_F(SampleUtilReferenceTest, RampsMatchPlainLoops) {
    const CSAMPLE_GAIN old1 = 1.1f;
    const CSAMPLE_GAIN new1 = 1.2f;
    const CSAMPLE_GAIN old2 = 0.9f;
    const CSAMPLE_GAIN new2 = -0.35f;
    for (const Case c : cases()) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " length " << c.length);
        const SINT n = c.length;
        const SINT frames = n / 2;
        Samples src1(c.offset, n);
        Samples src2((c.offset + 3) % 4, n);
        Samples dest(c.offset, n);
        src1.fillRandom(&m_random);
        src2.fillRandom(&m_random);
        dest.fillRandom(&m_random);
        const std::vector<CSAMPLE> initial(dest.data(), dest.data() + n);
        std::vector<CSAMPLE> expected(n);
        const CSAMPLE* a = src1.data();
        const CSAMPLE* b = src2.data();
        // Division for the one-source ramps, multiplication by the
        // reciprocal for the two-source and the alternating ramp.
        const CSAMPLE_GAIN step1 = frames > 0 ? (new1 - old1) / frames : 0.0f;
        // Dividing by the frame count and multiplying by its reciprocal can differ in the last
        // bit, so each expected loop needs the form its routine uses. Lengths 0 and 1 have no
        // frames; the steps are then set to 0 and the loops below do not run.
        const CSAMPLE_GAIN reciprocal = frames > 0 ? 1.0f / frames : 0.0f;
        const CSAMPLE_GAIN product1 = (new1 - old1) * reciprocal;
        const CSAMPLE_GAIN product2 = (new2 - old2) * reciprocal;

        auto check = [&](const char* name) {
            SCOPED_TRACE(name);
            expectSameSamples(expected.data(), dest.data(), n);
            EXPECT_TRUE(dest.guardsIntact());
            std::copy(initial.begin(), initial.end(), dest.data());
        };

        // Starting from initial makes the trailing sample of an odd length expected to stay as it
        // was.
        expected = initial;
        for (SINT i = 0; i < frames; ++i) {
            // With n = 9 there are four frames and step1 is about 0.025, so the gains are roughly
            // 1.125, 1.15, 1.175 and 1.2.
            const CSAMPLE_GAIN gain = rampGain(old1, step1, i);
            expected[2 * i] = initial[2 * i] * gain;
            expected[2 * i + 1] = initial[2 * i + 1] * gain;
        }
        SampleUtil::applyRampingGain(dest.data(), old1, new1, n);
        check("applyRampingGain");

        expected = initial;
        for (SINT i = 0; i < frames; ++i) {
            expected[2 * i] = initial[2 * i] * rampGain(old1, product1, i);
            expected[2 * i + 1] = initial[2 * i + 1] * rampGain(old2, product2, i);
        }
        // Takes both new gains before the old ones, the reverse of the other ramp calls here. The
        // arguments share one type, so a mix-up would still compile and ramp backwards.
        SampleUtil::applyRampingAlternatingGain(dest.data(), new1, new2, old1, old2, n);
        check("applyRampingAlternatingGain");

        expected = initial;
        for (SINT i = 0; i < frames; ++i) {
            const CSAMPLE_GAIN gain = rampGain(old1, step1, i);
            expected[2 * i] = initial[2 * i] + a[2 * i] * gain;
            expected[2 * i + 1] = initial[2 * i + 1] + a[2 * i + 1] * gain;
        }
        SampleUtil::addWithRampingGain(dest.data(), a, old1, new1, n);
        check("addWithRampingGain");

        expected = initial;
        for (SINT i = 0; i < frames; ++i) {
            const CSAMPLE_GAIN gain = rampGain(old1, step1, i);
            expected[2 * i] = a[2 * i] * gain;
            expected[2 * i + 1] = a[2 * i + 1] * gain;
        }
        SampleUtil::copyWithRampingGain(dest.data(), a, old1, new1, n);
        check("copyWithRampingGain");

        expected = initial;
        for (SINT i = 0; i < frames; ++i) {
            const CSAMPLE_GAIN gain1 = rampGain(old1, product1, i);
            const CSAMPLE_GAIN gain2 = rampGain(old2, product2, i);
            // Each gain belongs to a source and applies to both channels, whereas in the
            // alternating ramp each gain belongs to a channel.
            expected[2 * i] = a[2 * i] * gain1 + b[2 * i] * gain2;
            expected[2 * i + 1] = a[2 * i + 1] * gain1 + b[2 * i + 1] * gain2;
        }
        SampleUtil::copy2WithRampingGain(dest.data(), a, old1, new1, b, old2, new2, n);
        check("copy2WithRampingGain");
    }
}

// A destination that is also a source gives the result of distinct
// buffers, for every routine that writes a destination from sources.
TEST_F(SampleUtilReferenceTest, AliasedDestinationEqualsDistinct) {
    // Gives routines with different parameter lists one signature. The lambdas below capture
    // nothing, which is what lets them convert to a plain function pointer. In the aliased run
    // pDest and pSrc are the same buffer, while pOther stays separate.
    struct Routine {
        const char* name;
        void (*run)(CSAMPLE* pDest, const CSAMPLE* pSrc, const CSAMPLE* pOther, SINT n);
    };
    const Routine routines[] = {
            {"add", [](CSAMPLE* d, const CSAMPLE* s, const CSAMPLE*, SINT n) {
                 SampleUtil::add(d, s, n);
             }},
            {"addWithGain", [](CSAMPLE* d, const CSAMPLE* s, const CSAMPLE*, SINT n) {
                 SampleUtil::addWithGain(d, s, 0.5f, n);
             }},
            {"add2WithGain", [](CSAMPLE* d, const CSAMPLE* s, const CSAMPLE* o, SINT n) {
                 // The source that gets aliased is passed in second place here, in the middle for
                 // add3WithGain and last for copy3WithGain, so the alias is tried in several
                 // argument positions.
                 SampleUtil::add2WithGain(d, o, 0.25f, s, 0.5f, n);
             }},
            {"add3WithGain", [](CSAMPLE* d, const CSAMPLE* s, const CSAMPLE* o, SINT n) {
                 SampleUtil::add3WithGain(d, o, 0.25f, s, 0.5f, o, 2.0f, n);
             }},
            {"addWithRampingGain", [](CSAMPLE* d, const CSAMPLE* s, const CSAMPLE*, SINT n) {
                 SampleUtil::addWithRampingGain(d, s, 0.5f, 1.5f, n);
             }},
            {"copyWithGain", [](CSAMPLE* d, const CSAMPLE* s, const CSAMPLE*, SINT n) {
                 SampleUtil::copyWithGain(d, s, 0.5f, n);
             }},
            {"copyWithRampingGain", [](CSAMPLE* d, const CSAMPLE* s, const CSAMPLE*, SINT n) {
                 SampleUtil::copyWithRampingGain(d, s, 0.5f, 1.5f, n);
             }},
            {"copy2WithGain", [](CSAMPLE* d, const CSAMPLE* s, const CSAMPLE* o, SINT n) {
                 SampleUtil::copy2WithGain(d, o, 0.25f, s, 0.5f, n);
             }},
            {"copy2WithRampingGain", [](CSAMPLE* d, const CSAMPLE* s, const CSAMPLE* o, SINT n) {
                 SampleUtil::copy2WithRampingGain(d, s, 0.5f, 1.5f, o, 1.0f, 0.0f, n);
             }},
            {"copy3WithGain", [](CSAMPLE* d, const CSAMPLE* s, const CSAMPLE* o, SINT n) {
                 SampleUtil::copy3WithGain(d, o, 0.25f, o, 0.75f, s, 0.5f, n);
             }},
            {"copyClampBuffer", [](CSAMPLE* d, const CSAMPLE* s, const CSAMPLE*, SINT n) {
                 SampleUtil::copyClampBuffer(d, s, n);
             }},
            {"mixStereoToMono", [](CSAMPLE* d, const CSAMPLE* s, const CSAMPLE*, SINT n) {
                 // Both outputs of a frame depend on both inputs. For a frame (1, 3) the result is
                 // 2 and 2; storing the left value before reading the input again for the right
                 // one would give 2 and 2.5.
                 SampleUtil::mixStereoToMono(d, s, n);
             }},
            {"linearCrossfadeBuffers", [](CSAMPLE* d, const CSAMPLE* s, const CSAMPLE* o, SINT n) {
                 SampleUtil::linearCrossfadeBuffers(d, s, o, n);
             }},
    };
    // Longer than one block of the scratch path, and odd.
    constexpr SINT n = 2501;
    std::vector<CSAMPLE> source(n);
    std::vector<CSAMPLE> other(n);
    // The range goes beyond 1 in both directions, so copyClampBuffer has samples to clamp as well
    // as samples to pass through.
    std::uniform_real_distribution<CSAMPLE> distribution(-2.0f, 2.0f);
    for (SINT i = 0; i < n; ++i) {
        source[i] = distribution(m_random);
        other[i] = distribution(m_random);
    }
    for (const Routine& routine : routines) {
        SCOPED_TRACE(routine.name);
        // The destination starts out equal to the source in both runs.
        std::vector<CSAMPLE> distinct = source;
        // The adding routines also read the destination, and the stereo ones leave the odd last
        // sample alone. Without the same starting content the two runs would differ for reasons
        // that have nothing to do with aliasing.
        routine.run(distinct.data(), source.data(), other.data(), n);
        std::vector<CSAMPLE> aliased = source;
        routine.run(aliased.data(), aliased.data(), other.data(), n);
        expectSameSamples(distinct.data(), aliased.data(), n);
    }
}

// The last frame of a ramp lands on the new gain (up to float rounding of
// the step) and the first is one step away from the old gain.
TEST_F(SampleUtilReferenceTest, RampEndsOnNewGain) {
    // The count is in samples and must be at least 2, because the frame count is used as a divisor
    // and to index the last frame.
    struct RampCase {
        CSAMPLE_GAIN oldGain;
        CSAMPLE_GAIN newGain;
        SINT count;
    };
    for (const RampCase c : {RampCase{0.0f, 1.0f, 2048}, RampCase{1.0f, 0.0f, 2}, RampCase{1.1f, 1.2f, 4096},
                 RampCase{0.3f, 0.9f, 1025}, RampCase{2.0f, -1.0f, 6}}) {
        SCOPED_TRACE(testing::Message() << c.oldGain << " -> " << c.newGain << " over " << c.count);
        // With all samples at 1.0 the output is the gain itself. For 2.0 to -1.0 over 6 samples
        // the step is -1 and the buffer becomes 1, 1, 0, 0, -1, -1.
        std::vector<CSAMPLE> buffer(c.count, 1.0f);
        SampleUtil::applyRampingGain(buffer.data(), c.oldGain, c.newGain, c.count);
        const SINT frames = c.count / 2;
        const CSAMPLE_GAIN step = (c.newGain - c.oldGain) / frames;
        // An exact comparison works here because the first frame adds the step just once. The last
        // frame multiplies a rounded step by the frame count, so it is compared with a tolerance.
        EXPECT_EQ(c.oldGain + step, buffer[0]);
        EXPECT_EQ(buffer[0], buffer[1]);
        EXPECT_FLOAT_EQ(c.newGain, buffer[2 * frames - 2]);
        EXPECT_EQ(buffer[2 * frames - 2], buffer[2 * frames - 1]);
        // Only the count of 1025 gets here: 512 frames end at index 1023, and index 1024 keeps its
        // 1.0.
        if (c.count % 2 != 0) {
            EXPECT_EQ(1.0f, buffer[c.count - 1]);
        }

        std::vector<CSAMPLE> copied(c.count, 0.0f);
        std::vector<CSAMPLE> ones(c.count, 1.0f);
        SampleUtil::copyWithRampingGain(copied.data(), ones.data(), c.oldGain, c.newGain, c.count);
        EXPECT_FLOAT_EQ(c.newGain, copied[2 * frames - 1]);
    }
}

// Gain 0 clears to exact zeros, whatever the samples hold; a zero step uses
// the old gain for every sample.
TEST_F(SampleUtilReferenceTest, SpecialGains) {
    const CSAMPLE nan = std::numeric_limits<CSAMPLE>::quiet_NaN();
    const CSAMPLE inf = std::numeric_limits<CSAMPLE>::infinity();
    const CSAMPLE denormal = std::numeric_limits<CSAMPLE>::denorm_min();
    // Values that expose a real multiplication by zero: NaN and infinity would turn into NaN, and
    // -1.0 into -0.0, which the sign check rejects. The odd size adds a sample that belongs to no
    // frame.
    const std::vector<CSAMPLE> odd = {nan, -inf, denormal, -1.0f, 3.0f};
    const SINT n = static_cast<SINT>(odd.size());
    const std::vector<CSAMPLE> zeros(n, 0.0f);

    std::vector<CSAMPLE> buffer = odd;
    SampleUtil::applyGain(buffer.data(), 0.0f, n);
    expectSameSamples(zeros.data(), buffer.data(), n);

    buffer = odd;
    // With both gains at 0 the trailing sample must be cleared too, unlike in a ramp whose gain
    // really changes.
    SampleUtil::applyRampingGain(buffer.data(), 0.0f, 0.0f, n);
    expectSameSamples(zeros.data(), buffer.data(), n);

    // The 7.0 marks samples that the routine fails to write.
    buffer.assign(n, 7.0f);
    SampleUtil::copyWithGain(buffer.data(), odd.data(), 0.0f, n);
    expectSameSamples(zeros.data(), buffer.data(), n);

    // A zero gain drops its source entirely, NaNs included.
    const std::vector<CSAMPLE> ones(n, 1.0f);
    buffer.assign(n, 7.0f);
    SampleUtil::copy2WithGain(buffer.data(), odd.data(), 0.0f, ones.data(), 2.0f, n);
    expectSameSamples(std::vector<CSAMPLE>(n, 2.0f).data(), buffer.data(), n);
    buffer.assign(n, 7.0f);
    // Neither gain changes, so all five samples must be written, the odd one included: 1.0 * 2.0,
    // with nothing from the NaN source.
    SampleUtil::copy2WithRampingGain(buffer.data(), ones.data(), 2.0f, 2.0f, odd.data(), 0.0f, 0.0f, n);
    expectSameSamples(std::vector<CSAMPLE>(n, 2.0f).data(), buffer.data(), n);

    // Equal gains: every sample (the odd one too) times the old gain.
    buffer.assign(n, 1.0f);
    SampleUtil::applyRampingGain(buffer.data(), 0.5f, 0.5f, n);
    expectSameSamples(std::vector<CSAMPLE>(n, 0.5f).data(), buffer.data(), n);

    // Gain 1 leaves the buffer alone, NaNs and signed zeros included.
    buffer = {nan, -0.0f};
    SampleUtil::applyGain(buffer.data(), 1.0f, 2);
    // Tested with isnan because expectSameSamples would fail for NaN even when the buffer is
    // unchanged.
    EXPECT_TRUE(std::isnan(buffer[0]));
    EXPECT_TRUE(std::signbit(buffer[1]));
}

TEST_F(SampleUtilReferenceTest, ZeroLengthTouchesNothing) {
    // Null buffers are fine with a count of 0 (and 1 for stereo routines).
    CSAMPLE* const null = nullptr;
    SampleUtil::clear(null, 0);
    SampleUtil::copy(null, null, 0);
    // A negative count must behave like an empty one.
    SampleUtil::copy(null, null, -1);
    SampleUtil::add(null, null, 0);
    SampleUtil::applyGain(null, 0.5f, 0);
    SampleUtil::applyGain(null, 0.0f, 0);
    SampleUtil::addWithGain(null, null, 0.5f, 0);
    SampleUtil::add3WithGain(null, null, 1.0f, null, 1.0f, null, 1.0f, 0);
    SampleUtil::copyWithGain(null, null, 0.5f, 0);
    SampleUtil::copy3WithGain(null, null, 1.0f, null, 1.0f, null, 1.0f, 0);
    SampleUtil::copyClampBuffer(null, null, 0);
    SampleUtil::convertS16ToFloat32(null, nullptr, 0);
    SampleUtil::convertFloat32ToS16(nullptr, null, 0);

    // One sample is half a frame, so the stereo routines below have nothing to process and must
    // leave it alone.
    CSAMPLE one[1] = {kGuard};
    // The old and new gains differ on purpose in these ramp calls. With equal gains
    // applyRampingGain scales the odd sample as well, and the guard value would change.
    SampleUtil::applyRampingGain(one, 0.0f, 1.0f, 1);
    SampleUtil::applyRampingAlternatingGain(one, 0.0f, 1.0f, 1.0f, 0.0f, 1);
    SampleUtil::copyWithRampingGain(one, one, 0.0f, 1.0f, 1);
    SampleUtil::copy2WithRampingGain(one, one, 0.0f, 1.0f, one, 1.0f, 0.5f, 1);
    SampleUtil::addWithRampingGain(one, one, 0.0f, 1.0f, 1);
    SampleUtil::linearCrossfadeBuffers(one, one, one, 1);
    SampleUtil::mixStereoToMono(one, one, 1);
    SampleUtil::reverse(one, 1);
    EXPECT_EQ(kGuard, one[0]);

    // The outputs are preset to values that an empty sum cannot produce, which proves that the
    // routine writes them even when there is no complete frame.
    SampleUtil::ClippingFlags clipping = SampleUtil::LeftClipping;
    CSAMPLE sumLeft = -1.0f;
    CSAMPLE sumRight = -1.0f;
    SampleUtil::sumAbsPerChannel(&clipping, &sumLeft, &sumRight, one, 1);
    EXPECT_EQ(SampleUtil::NoClipping, clipping);
    EXPECT_EQ(0.0f, sumLeft);
    EXPECT_EQ(0.0f, sumRight);
}

TEST_F(SampleUtilReferenceTest, ConversionsClampToTheTargetRange) {
    // One input with its expected result from both routines: convertFloat32ToS16 for s16 and
    // copyClampBuffer for clamped.
    struct ConversionCase {
        CSAMPLE in;
        int16_t s16;
        CSAMPLE clamped;
    };
    // Full scale is 32768, so 0.5 becomes 16384. The range is asymmetric: 1.0 would give 32768,
    // which does not fit and is limited to 32767, while -1.0 gives -32768 exactly.
    const ConversionCase table[] = {
            {1.0f, 32767, 1.0f},
            {1.5f, 32767, 1.0f},
            {-1.0f, -32768, -1.0f},
            {-7.0f, -32768, -1.0f},
            {0.5f, 16384, 0.5f},
            {-0.5f, -16384, -0.5f},
            // Truncated toward zero.
            {1.9f / 32768, 1, 1.9f / 32768},
            {-1.9f / 32768, -1, -1.9f / 32768},
            {std::numeric_limits<CSAMPLE>::denorm_min(), 0,
                    std::numeric_limits<CSAMPLE>::denorm_min()},
            {std::numeric_limits<CSAMPLE>::infinity(), 32767, 1.0f},
            {-std::numeric_limits<CSAMPLE>::infinity(), -32768, -1.0f},
    };
    constexpr SINT n = sizeof(table) / sizeof(table[0]);
    // Twice, so that the vector loops see the cases as well as the tail.
    std::vector<CSAMPLE> input;
    // Four passes over the 9 rows give 36 samples. As 9 leaves a remainder of 1 when divided by 4,
    // each row lands once on each position within a group of four.
    for (int repeat = 0; repeat < 4; ++repeat) {
        for (const ConversionCase& c : table) {
            input.push_back(c.in);
        }
    }
    std::vector<int16_t> s16(input.size());
    std::vector<CSAMPLE> clamped(input.size());
    SampleUtil::convertFloat32ToS16(s16.data(), input.data(), static_cast<SINT>(input.size()));
    SampleUtil::copyClampBuffer(clamped.data(), input.data(), static_cast<SINT>(input.size()));
    for (std::size_t i = 0; i < input.size(); ++i) {
        SCOPED_TRACE(input[i]);
        // The remainder leads back to the row: sample 20 belongs to row 2, the input -1.0.
        EXPECT_EQ(table[i % n].s16, s16[i]);
        EXPECT_EQ(table[i % n].clamped, clamped[i]);
    }

    const int16_t extremes[] = {-32768, 16384, 32767, 0};
    CSAMPLE converted[4];
    SampleUtil::convertS16ToFloat32(converted, extremes, 4);
    EXPECT_EQ(-1.0f, converted[0]);
    EXPECT_EQ(0.5f, converted[1]);
    // The largest positive value stays just below 1.0, since the divisor is 32768 in both
    // directions.
    EXPECT_EQ(32767.0f / 32768.0f, converted[2]);
    EXPECT_EQ(0.0f, converted[3]);
}

TEST_F(SampleUtilReferenceTest, SumAbsPerChannelFlagsEachChannel) {
    for (SINT count : {2, 10, 34, 1027}) {
        SCOPED_TRACE(count);
        std::vector<CSAMPLE> buffer(count);
        for (SINT i = 0; i < count; ++i) {
            // Even indices are left and odd ones right. The left samples are negative, so its sum
            // comes out positive only if magnitudes are added.
            buffer[i] = (i % 2 == 0 ? -0.25f : 0.5f);
        }
        SampleUtil::ClippingFlags clipping = SampleUtil::NoClipping;
        CSAMPLE sumLeft = 0.0f;
        CSAMPLE sumRight = 0.0f;
        SampleUtil::sumAbsPerChannel(&clipping, &sumLeft, &sumRight, buffer.data(), count);
        EXPECT_EQ(SampleUtil::NoClipping, clipping);
        EXPECT_FLOAT_EQ(0.25f * (count / 2), sumLeft);
        EXPECT_FLOAT_EQ(0.5f * (count / 2), sumRight);

        // One right sample beyond the peak, in the last frame; the odd
        // trailing sample is not part of any frame.
        buffer[2 * (count / 2) - 1] = -1.5f;
        if (count % 2 != 0) {
            // For 1027 samples this is index 1026, an even one. Reading it as a left sample would
            // raise LeftClipping and fail the flag check below.
            buffer[count - 1] = 9.0f;
        }
        SampleUtil::sumAbsPerChannel(&clipping, &sumLeft, &sumRight, buffer.data(), count);
        EXPECT_EQ(SampleUtil::RightClipping, clipping);
        // The sums are replaced on each call, not accumulated. For count 10, four right samples of
        // 0.5 and one of magnitude 1.5 give 3.5.
        EXPECT_FLOAT_EQ(0.5f * (count / 2 - 1) + 1.5f, sumRight);

        buffer[0] = 1.0f;  // exactly the peak is no clipping
        SampleUtil::sumAbsPerChannel(&clipping, &sumLeft, &sumRight, buffer.data(), count);
        EXPECT_EQ(SampleUtil::RightClipping, clipping);
        buffer[0] = -1.01f;
        SampleUtil::sumAbsPerChannel(&clipping, &sumLeft, &sumRight, buffer.data(), count);
        // The right sample of -1.5 is still in the buffer, so both flags must be set together.
        EXPECT_EQ(SampleUtil::LeftClipping | SampleUtil::RightClipping, clipping);
    }
}

TEST_F(SampleUtilReferenceTest, FrameOrderRoutines) {
    // A staircase exposes skipped, repeated or swapped samples.
    for (SINT frames : {0, 1, 2, 5, 17}) {
        SCOPED_TRACE(frames);
        const SINT n = 2 * frames;
        // One more than the frames need, so that each routine can be checked for leaving the
        // sample behind the last frame alone.
        std::vector<CSAMPLE> stairs(n + 1);
        for (SINT i = 0; i <= n; ++i) {
            stairs[i] = static_cast<CSAMPLE>(i);
        }
        std::vector<CSAMPLE> expected(n + 1, kGuard);
        for (SINT k = 0; k < frames; ++k) {
            // Frames change places but left and right do not: for two frames 0, 1, 2, 3 becomes 2,
            // 3, 0, 1.
            expected[2 * k] = stairs[2 * (frames - 1 - k)];
            expected[2 * k + 1] = stairs[2 * (frames - 1 - k) + 1];
        }
        std::vector<CSAMPLE> reversed(n + 1, kGuard);
        // An odd count: the trailing sample belongs to no frame.
        SampleUtil::copyReverse(reversed.data(), stairs.data(), n + 1);
        expectSameSamples(expected.data(), reversed.data(), n + 1);

        std::vector<CSAMPLE> inPlace = stairs;
        SampleUtil::reverse(inPlace.data(), n);
        // Compares n samples only, because the last expected value is the guard while the in-place
        // buffer keeps its own stairs[n] there.
        expectSameSamples(expected.data(), inPlace.data(), n);
        EXPECT_EQ(stairs[n], inPlace[n]);

        std::vector<CSAMPLE> mono(frames);
        for (SINT k = 0; k < frames; ++k) {
            mono[k] = static_cast<CSAMPLE>(k);
        }
        std::vector<CSAMPLE> dual(n + 1, kGuard);
        // The count is in mono samples here, so twice as many are written.
        SampleUtil::copyMonoToDualMono(dual.data(), mono.data(), frames);
        for (SINT k = 0; k < frames; ++k) {
            EXPECT_EQ(mono[k], dual[2 * k]);
            EXPECT_EQ(mono[k], dual[2 * k + 1]);
        }
        EXPECT_EQ(kGuard, dual[n]);

        // Four channels: the first two of each frame.
        std::vector<CSAMPLE> multi(4 * frames);
        for (SINT i = 0; i < 4 * frames; ++i) {
            multi[i] = static_cast<CSAMPLE>(i);
        }
        std::vector<CSAMPLE> stereo(n + 1, kGuard);
        // Takes the frame count followed by the channel count. For two frames holding 0 to 7 the
        // result is 0, 1, 4, 5.
        SampleUtil::copyMultiToStereo(stereo.data(), multi.data(), frames, 4);
        for (SINT k = 0; k < frames; ++k) {
            EXPECT_EQ(multi[4 * k], stereo[2 * k]);
            EXPECT_EQ(multi[4 * k + 1], stereo[2 * k + 1]);
        }
        EXPECT_EQ(kGuard, stereo[n]);
    }
}

} // anonymous namespace
