/*
 * Tests the SampleUtil operations on buffers of CSAMPLE values and then times several ways to copy
 * such buffers. The fixture allocates zeroed buffers of neighbouring lengths before each test and
 * frees them afterwards; a buffer and its length share one index. A typical test fills a buffer
 * with a constant, calls one operation and compares every sample with a value that can be worked
 * out by hand. The benchmarks do without the fixture: they take their buffers from
 * BenchmarkBuffers, outside the timed loop, and check no results.
 */
#include <benchmark/benchmark.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "util/sampleutil.h"

namespace {

// The vectors sizes and buffers run in parallel: sizes[i] is the length of buffers[i] in samples.
// The tests of applyAlternatingGain and sumAbsPerChannel need whole pairs of samples and go
// through evenBuffers instead. Extra buffers that a test allocates belong to that test, which has
// to free them itself.
class SampleUtilTest : public testing::Test {
  protected:
    void SetUp() override {
        // Consecutive lengths cover every remainder modulo 4, from 0 for 1024 to 3 for 1027. Code
        // that works on blocks of four samples therefore also has to get the one, two or three
        // left over right.
        for (SINT size : {1024, 1025, 1026, 1027, 1028}) {
            // Taken before push_back, while the old element count is still the index that the new
            // entry will get.
            const int i = static_cast<int>(sizes.size());
            sizes.push_back(size);
            CSAMPLE* pBuffer = SampleUtil::alloc(size);
            // memset counts bytes while size counts samples, hence the factor.
            std::memset(pBuffer, 0, sizeof(CSAMPLE) * size);
            buffers.push_back(pBuffer);
            if (size % 2 == 0) {
                // Stores the index and not the length: 1024, 1026 and 1028 are entered as 0, 2 and
                // 4.
                evenBuffers.push_back(i);
            }
        }
    }

    void TearDown() override {
        // The vector holds plain pointers and releases nothing but its own storage, so each buffer
        // must go back through SampleUtil::free before the vector is cleared.
        for (CSAMPLE* pBuffer : buffers) {
            SampleUtil::free(pBuffer);
        }
        sizes.clear();
        buffers.clear();
        evenBuffers.clear();
    }

    static void fillBuffer(CSAMPLE* pBuffer, CSAMPLE value, SINT size) {
        std::fill_n(pBuffer, size, value);
    }

    static void expectWholeBufferEquals(const CSAMPLE* pBuffer, CSAMPLE value, SINT length) {
        for (SINT i = 0; i < length; ++i) {
            // EXPECT_FLOAT_EQ tolerates a difference of 4 units in the last place. It also lets
            // the test go on after a mismatch, so callers still reach the lines that free their
            // extra buffers.
            EXPECT_FLOAT_EQ(value, pBuffer[i]);
        }
    }

    // A new buffer of size samples, all set to value.
    static CSAMPLE* allocFilled(SINT size, CSAMPLE value) {
        // The caller owns this buffer and must pass it to SampleUtil::free. It is not entered in
        // buffers, so TearDown does not know about it.
        CSAMPLE* pBuffer = SampleUtil::alloc(size);
        fillBuffer(pBuffer, value, size);
        return pBuffer;
    }

    std::vector<SINT> sizes;
    std::vector<CSAMPLE*> buffers;
    // Indices into buffers and sizes, for the entries whose samples split into left/right pairs
    // with none left over.
    std::vector<int> evenBuffers;
};

TEST_F(SampleUtilTest, allocIs16ByteAligned) {
    for (CSAMPLE* pBuffer : buffers) {
        // ASSERT_EQ leaves the test at the first misaligned buffer. TearDown still runs after that
        // and frees all the buffers.
        ASSERT_EQ(0u, reinterpret_cast<std::uintptr_t>(pBuffer) % 16);
    }
}

TEST_F(SampleUtilTest, applyGain1DoesNothing) {
    for (std::size_t i = 0; i < buffers.size(); ++i) {
        CSAMPLE* pBuffer = buffers[i];
        const SINT size = sizes[i];
        fillBuffer(pBuffer, 1.0f, size);
        SampleUtil::applyGain(pBuffer, 1.0f, size);
        expectWholeBufferEquals(pBuffer, 1.0f, size);
    }
}

TEST_F(SampleUtilTest, applyGain0ClearsBuffer) {
    for (std::size_t i = 0; i < buffers.size(); ++i) {
        CSAMPLE* pBuffer = buffers[i];
        const SINT size = sizes[i];
        fillBuffer(pBuffer, 1.0f, size);
        // The buffer starts at 1, so a sample that the call skips would still differ from the
        // expected 0.
        SampleUtil::applyGain(pBuffer, 0.0f, size);
        expectWholeBufferEquals(pBuffer, 0.0f, size);
    }
}

TEST_F(SampleUtilTest, applyGain) {
    for (std::size_t i = 0; i < buffers.size(); ++i) {
        CSAMPLE* pBuffer = buffers[i];
        const SINT size = sizes[i];
        fillBuffer(pBuffer, 1.0f, size);
        SampleUtil::applyGain(pBuffer, 0.5f, size);
        expectWholeBufferEquals(pBuffer, 0.5f, size);
    }
}

TEST_F(SampleUtilTest, applyAlternatingGain) {
    // With an odd length the last sample would have no partner, and the check of s + 1 below would
    // read past the end.
    for (int i : evenBuffers) {
        CSAMPLE* pBuffer = buffers[i];
        const SINT size = sizes[i];
        fillBuffer(pBuffer, 1.0f, size);
        // The first gain goes to the even positions and the second to the odd ones, so a buffer
        // full of 1 turns into 0.5, -0.5, 0.5 and so on.
        SampleUtil::applyAlternatingGain(pBuffer, 0.5f, -0.5f, size);
        for (SINT s = 0; s < size; s += 2) {
            EXPECT_FLOAT_EQ(0.5f, pBuffer[s]);
            EXPECT_FLOAT_EQ(-0.5f, pBuffer[s + 1]);
        }
    }
}

TEST_F(SampleUtilTest, addWithGain) {
    for (std::size_t i = 0; i < buffers.size(); ++i) {
        CSAMPLE* pBuffer = buffers[i];
        const SINT size = sizes[i];
        CSAMPLE* pSrc = allocFilled(size, 1.0f);
        fillBuffer(pBuffer, 1.0f, size);
        // The product is added to what the buffer already holds: 1 + 1 * 1 = 2. The next call
        // continues from there, 2 + 1 * 2 = 4, so the order of the two calls matters for the
        // expected values.
        SampleUtil::addWithGain(pBuffer, pSrc, 1.0f, size);
        expectWholeBufferEquals(pBuffer, 2.0f, size);
        SampleUtil::addWithGain(pBuffer, pSrc, 2.0f, size);
        expectWholeBufferEquals(pBuffer, 4.0f, size);
        SampleUtil::free(pSrc);
    }
}

TEST_F(SampleUtilTest, add2WithGain) {
    for (std::size_t i = 0; i < buffers.size(); ++i) {
        CSAMPLE* pBuffer = buffers[i];
        const SINT size = sizes[i];
        CSAMPLE* pSrc1 = allocFilled(size, 1.0f);
        CSAMPLE* pSrc2 = allocFilled(size, 1.0f);
        fillBuffer(pBuffer, 1.0f, size);
        // Both scaled sources are added to the old content: 1 + 1 + 1 = 3.
        SampleUtil::add2WithGain(pBuffer, pSrc1, 1.0f, pSrc2, 1.0f, size);
        expectWholeBufferEquals(pBuffer, 3.0f, size);
        // Starts from the 3 of the first call: 3 + 1 * 2 + 1 * 3 = 8. The gains differ here, so
        // using one of them for both sources would give 7 or 9.
        SampleUtil::add2WithGain(pBuffer, pSrc1, 2.0f, pSrc2, 3.0f, size);
        expectWholeBufferEquals(pBuffer, 8.0f, size);
        SampleUtil::free(pSrc1);
        SampleUtil::free(pSrc2);
    }
}

TEST_F(SampleUtilTest, add3WithGain) {
    for (std::size_t i = 0; i < buffers.size(); ++i) {
        CSAMPLE* pBuffer = buffers[i];
        const SINT size = sizes[i];
        CSAMPLE* pSrc1 = allocFilled(size, 1.0f);
        CSAMPLE* pSrc2 = allocFilled(size, 1.0f);
        CSAMPLE* pSrc3 = allocFilled(size, 1.0f);
        fillBuffer(pBuffer, 1.0f, size);
        // 1 + 1 + 1 + 1 = 4, the old content plus three sources.
        SampleUtil::add3WithGain(pBuffer, pSrc1, 1.0f, pSrc2, 1.0f, pSrc3, 1.0f, size);
        expectWholeBufferEquals(pBuffer, 4.0f, size);
        // 4 + 2 + 3 + 4 = 13, with a gain of its own for each source.
        SampleUtil::add3WithGain(pBuffer, pSrc1, 2.0f, pSrc2, 3.0f, pSrc3, 4.0f, size);
        expectWholeBufferEquals(pBuffer, 13.0f, size);
        SampleUtil::free(pSrc1);
        SampleUtil::free(pSrc2);
        SampleUtil::free(pSrc3);
    }
}

TEST_F(SampleUtilTest, copyWithGain) {
    for (std::size_t i = 0; i < buffers.size(); ++i) {
        CSAMPLE* pBuffer = buffers[i];
        const SINT size = sizes[i];
        CSAMPLE* pSrc = allocFilled(size, 1.0f);
        fillBuffer(pBuffer, 1.0f, size);
        SampleUtil::copyWithGain(pBuffer, pSrc, 1.0f, size);
        expectWholeBufferEquals(pBuffer, 1.0f, size);
        // The copy replaces the old content, unlike addWithGain: 1 * 2 = 2, where adding to the 1
        // left by the first call would give 3.
        SampleUtil::copyWithGain(pBuffer, pSrc, 2.0f, size);
        expectWholeBufferEquals(pBuffer, 2.0f, size);
        SampleUtil::free(pSrc);
    }
}

TEST_F(SampleUtilTest, copyWithGainAliased) {
    for (std::size_t i = 0; i < buffers.size(); ++i) {
        CSAMPLE* pBuffer = buffers[i];
        const SINT size = sizes[i];
        fillBuffer(pBuffer, 1.0f, size);
        // Source and destination are the same buffer, so the gain is applied in place and must
        // reach each sample exactly once.
        SampleUtil::copyWithGain(pBuffer, pBuffer, 2.0f, size);
        expectWholeBufferEquals(pBuffer, 2.0f, size);
    }
}

TEST_F(SampleUtilTest, copy2WithGain) {
    for (std::size_t i = 0; i < buffers.size(); ++i) {
        CSAMPLE* pBuffer = buffers[i];
        const SINT size = sizes[i];
        CSAMPLE* pSrc1 = allocFilled(size, 1.0f);
        CSAMPLE* pSrc2 = allocFilled(size, 1.0f);
        fillBuffer(pBuffer, 1.0f, size);
        SampleUtil::copy2WithGain(pBuffer, pSrc1, 1.0f, pSrc2, 1.0f, size);
        expectWholeBufferEquals(pBuffer, 2.0f, size);
        // 1 * 2 + 1 * 3 = 5. Nothing remains of the 2 from the first call; an adding version would
        // end at 7.
        SampleUtil::copy2WithGain(pBuffer, pSrc1, 2.0f, pSrc2, 3.0f, size);
        expectWholeBufferEquals(pBuffer, 5.0f, size);
        SampleUtil::free(pSrc1);
        SampleUtil::free(pSrc2);
    }
}

TEST_F(SampleUtilTest, copy2WithGainAliased) {
    for (std::size_t i = 0; i < buffers.size(); ++i) {
        CSAMPLE* pBuffer = buffers[i];
        const SINT size = sizes[i];
        fillBuffer(pBuffer, 1.0f, size);
        // The destination also serves as both sources. Each sample gives 1 * 1 + 1 * 1 = 2, which
        // is then the input of the second call.
        SampleUtil::copy2WithGain(pBuffer, pBuffer, 1.0f, pBuffer, 1.0f, size);
        expectWholeBufferEquals(pBuffer, 2.0f, size);
        // 2 * 2 + 2 * 3 = 10. Both products have to be formed from the old sample: storing 2 * 2 =
        // 4 first and reading it again for the second product would give 4 + 4 * 3 = 16.
        SampleUtil::copy2WithGain(pBuffer, pBuffer, 2.0f, pBuffer, 3.0f, size);
        expectWholeBufferEquals(pBuffer, 10.0f, size);
    }
}

TEST_F(SampleUtilTest, copy3WithGain) {
    for (std::size_t i = 0; i < buffers.size(); ++i) {
        CSAMPLE* pBuffer = buffers[i];
        const SINT size = sizes[i];
        CSAMPLE* pSrc1 = allocFilled(size, 1.0f);
        CSAMPLE* pSrc2 = allocFilled(size, 1.0f);
        CSAMPLE* pSrc3 = allocFilled(size, 1.0f);
        fillBuffer(pBuffer, 1.0f, size);
        SampleUtil::copy3WithGain(pBuffer, pSrc1, 1.0f, pSrc2, 1.0f, pSrc3, 1.0f, size);
        expectWholeBufferEquals(pBuffer, 3.0f, size);
        // 2 + 3 + 4 = 9, again with no trace of the 3 that the first call left behind.
        SampleUtil::copy3WithGain(pBuffer, pSrc1, 2.0f, pSrc2, 3.0f, pSrc3, 4.0f, size);
        expectWholeBufferEquals(pBuffer, 9.0f, size);
        SampleUtil::free(pSrc1);
        SampleUtil::free(pSrc2);
        SampleUtil::free(pSrc3);
    }
}

TEST_F(SampleUtilTest, copy3WithGainAliased) {
    for (std::size_t i = 0; i < buffers.size(); ++i) {
        CSAMPLE* pBuffer = buffers[i];
        const SINT size = sizes[i];
        fillBuffer(pBuffer, 1.0f, size);
        SampleUtil::copy3WithGain(pBuffer, pBuffer, 1.0f, pBuffer, 1.0f, pBuffer, 1.0f, size);
        expectWholeBufferEquals(pBuffer, 3.0f, size);
        // Each sample is 3 after the first call, so the result is 3 * 2 + 3 * 3 + 3 * 4 = 27,
        // provided that all three products use the old value.
        SampleUtil::copy3WithGain(pBuffer, pBuffer, 2.0f, pBuffer, 3.0f, pBuffer, 4.0f, size);
        expectWholeBufferEquals(pBuffer, 27.0f, size);
    }
}

// Checks the scaling by 1 / 32768 at both ends and at the middle of the 16-bit range. That range
// is not symmetric: -32768 becomes exactly -1, while the largest value, 32767, stays one step
// below 1.
TEST_F(SampleUtilTest, convertS16ToFloat32) {
    // 32767 / 32768
    constexpr CSAMPLE expectedMax = 0.999969482421875f;
    for (std::size_t i = 0; i < buffers.size(); ++i) {
        CSAMPLE* pBuffer = buffers[i];
        const SINT size = sizes[i];
        std::vector<int16_t> s16(size);

        // The preset 1 is much further from expectedMax than EXPECT_FLOAT_EQ tolerates, so a
        // sample that the conversion leaves out is noticed.
        fillBuffer(pBuffer, 1.0f, size);
        std::fill(s16.begin(), s16.end(), 32767);
        SampleUtil::convertS16ToFloat32(pBuffer, s16.data(), size);
        expectWholeBufferEquals(pBuffer, expectedMax, size);

        fillBuffer(pBuffer, 0.0f, size);
        std::fill(s16.begin(), s16.end(), 0);
        SampleUtil::convertS16ToFloat32(pBuffer, s16.data(), size);
        expectWholeBufferEquals(pBuffer, 0.0f, size);

        fillBuffer(pBuffer, -1.0f, size);
        std::fill(s16.begin(), s16.end(), -32768);
        SampleUtil::convertS16ToFloat32(pBuffer, s16.data(), size);
        expectWholeBufferEquals(pBuffer, -1.0f, size);
    }
}

TEST_F(SampleUtilTest, sumAbsPerChannel) {
    for (int i : evenBuffers) {
        CSAMPLE* pBuffer = buffers[i];
        const SINT size = sizes[i];
        fillBuffer(pBuffer, 1.0f, size);
        // Turns the constant 1 into pairs of 1 and 2, which gives the two channels different sums.
        SampleUtil::applyAlternatingGain(pBuffer, 1.0f, 2.0f, size);
        CSAMPLE fSumL = 0;
        CSAMPLE fSumR = 0;
        SampleUtil::ClippingFlags clipping = SampleUtil::NoClipping;
        SampleUtil::sumAbsPerChannel(&clipping, &fSumL, &fSumR, pBuffer, size);
        // 1024 samples are 512 pairs: the left sum is 512 * 1 = 512 and the right sum is 512 * 2 =
        // 1024, which equals size.
        EXPECT_FLOAT_EQ(static_cast<CSAMPLE>(size / 2), fSumL);
        EXPECT_FLOAT_EQ(static_cast<CSAMPLE>(size), fSumR);
    }
}

TEST_F(SampleUtilTest, interleaveBuffer) {
    for (std::size_t i = 0; i < buffers.size(); ++i) {
        CSAMPLE* pBuffer = buffers[i];
        const SINT size = sizes[i];
        fillBuffer(pBuffer, 0.0f, size);
        CSAMPLE* pBuffer2 = allocFilled(size, 0.0f);
        for (SINT j = 0; j < size; ++j) {
            // One buffer counts up and the other counts down, so from index 1 on each value shows
            // both its source and its position. Whole numbers this small are exact in a float.
            pBuffer[j] = static_cast<CSAMPLE>(j);
            pBuffer2[j] = static_cast<CSAMPLE>(-j);
        }
        // size is the length of one input, so the interleaved output needs twice as many samples.
        CSAMPLE* pBuffer3 = allocFilled(size * 2, 0.0f);
        SampleUtil::interleaveBuffer(pBuffer3, pBuffer, pBuffer2, size);
        for (SINT j = 0; j < size; ++j) {
            EXPECT_FLOAT_EQ(static_cast<CSAMPLE>(j), pBuffer3[2 * j]);
            EXPECT_FLOAT_EQ(static_cast<CSAMPLE>(-j), pBuffer3[2 * j + 1]);
        }
        SampleUtil::free(pBuffer2);
        SampleUtil::free(pBuffer3);
    }
}

TEST_F(SampleUtilTest, deinterleaveBuffer) {
    for (std::size_t i = 0; i < buffers.size(); ++i) {
        CSAMPLE* pBuffer = buffers[i];
        const SINT size = sizes[i];
        fillBuffer(pBuffer, 0.0f, size);
        CSAMPLE* pBuffer2 = allocFilled(size, 0.0f);
        CSAMPLE* pBuffer3 = allocFilled(size * 2, 1.0f);
        for (SINT j = 0; j < size; ++j) {
            // Builds by hand the layout that the interleaveBuffer test expects as its result: j at
            // 2 * j and -j right after it.
            pBuffer3[2 * j] = static_cast<CSAMPLE>(j);
            pBuffer3[2 * j + 1] = static_cast<CSAMPLE>(-j);
        }
        // The two outputs come first and the interleaved source last. size counts the samples of
        // one output, half the length of pBuffer3.
        SampleUtil::deinterleaveBuffer(pBuffer, pBuffer2, pBuffer3, size);
        for (SINT j = 0; j < size; ++j) {
            EXPECT_FLOAT_EQ(static_cast<CSAMPLE>(j), pBuffer[j]);
            EXPECT_FLOAT_EQ(static_cast<CSAMPLE>(-j), pBuffer2[j]);
        }
        SampleUtil::free(pBuffer2);
        SampleUtil::free(pBuffer3);
    }
}

// The reversal works on pairs: the order of the pairs is turned round, but the two samples inside
// a pair keep their order. The input (0.0, 0.1) ... (0.8, 0.9) comes out as (0.8, 0.9) ... (0.0,
// 0.1), whereas a reversal by single samples would begin with 0.9, 0.8.
TEST_F(SampleUtilTest, reverse) {
    // This buffer has 1025 samples, but only the first ten take part, so its odd length does not
    // matter. The count passed to reverse is in samples, here five pairs.
    CSAMPLE* buffer = buffers[1];
    for (int i = 0; i < 10; ++i) {
        buffer[i] = i * 0.1f;
    }
    SampleUtil::reverse(buffer, 10);
    EXPECT_FLOAT_EQ(0.8f, buffer[0]);
    EXPECT_FLOAT_EQ(0.9f, buffer[1]);
    EXPECT_FLOAT_EQ(0.6f, buffer[2]);
    EXPECT_FLOAT_EQ(0.7f, buffer[3]);
    EXPECT_FLOAT_EQ(0.4f, buffer[4]);
    EXPECT_FLOAT_EQ(0.5f, buffer[5]);
    EXPECT_FLOAT_EQ(0.2f, buffer[6]);
    EXPECT_FLOAT_EQ(0.3f, buffer[7]);
    EXPECT_FLOAT_EQ(0.0f, buffer[8]);
    EXPECT_FLOAT_EQ(0.1f, buffer[9]);
}

// Expects the same pair order as the reverse test, this time written to a second buffer instead of
// in place.
TEST_F(SampleUtilTest, copyReverse) {
    CSAMPLE* source = buffers[0];
    CSAMPLE* destination = buffers[1];
    for (int i = 0; i < 10; ++i) {
        source[i] = i * 0.1f;
    }
    SampleUtil::copyReverse(destination, source, 10);
    EXPECT_FLOAT_EQ(0.8f, destination[0]);
    EXPECT_FLOAT_EQ(0.9f, destination[1]);
    EXPECT_FLOAT_EQ(0.6f, destination[2]);
    EXPECT_FLOAT_EQ(0.7f, destination[3]);
    EXPECT_FLOAT_EQ(0.4f, destination[4]);
    EXPECT_FLOAT_EQ(0.5f, destination[5]);
    EXPECT_FLOAT_EQ(0.2f, destination[6]);
    EXPECT_FLOAT_EQ(0.3f, destination[7]);
    EXPECT_FLOAT_EQ(0.0f, destination[8]);
    EXPECT_FLOAT_EQ(0.1f, destination[9]);
}

// Benchmarks of the sample-buffer copies, run with "--benchmark".

// Buffers of state.range(0) samples from SampleUtil::alloc, all 0, freed
// when the benchmark ends.
class BenchmarkBuffers {
  public:
    // size is the length of each buffer in samples. Clearing them here means that the timed loops
    // read no uninitialized memory.
    BenchmarkBuffers(int count, SINT size) {
        for (int i = 0; i < count; ++i) {
            CSAMPLE* pBuffer = SampleUtil::alloc(size);
            SampleUtil::clear(pBuffer, size);
            m_buffers.push_back(pBuffer);
        }
    }
    ~BenchmarkBuffers() {
        for (CSAMPLE* pBuffer : m_buffers) {
            SampleUtil::free(pBuffer);
        }
    }
    // A copy would hold the same pointers, and the second destructor would free them again.
    BenchmarkBuffers(const BenchmarkBuffers&) = delete;
    BenchmarkBuffers& operator=(const BenchmarkBuffers&) = delete;

    // The index is not checked and must be below the count given to the constructor. A const
    // object still hands out writable samples, which is what lets the benchmarks declare their
    // buffers const and write to buffers[0].
    CSAMPLE* operator[](int index) const { return m_buffers[index]; }

  private:
    std::vector<CSAMPLE*> m_buffers;
};

static void BM_MemCpy(benchmark::State& state) {
    const auto size = static_cast<SINT>(state.range(0));
    const BenchmarkBuffers buffers(2, size);
    // Only this loop is timed. Allocating and clearing the buffers before it and freeing them
    // after it do not count.
    for (auto _ : state) {
        // memcpy wants bytes, while std::copy and SampleUtil::copy in the next benchmarks work in
        // samples.
        std::memcpy(buffers[0], buffers[1], size * sizeof(CSAMPLE));
    }
}
// The library steps through a range by a factor of 8 unless told otherwise, so the lengths are 64,
// 512 and 4096.
BENCHMARK(BM_MemCpy)->Range(64, 4096);

static void BM_StdCpy(benchmark::State& state) {
    const auto size = static_cast<SINT>(state.range(0));
    const BenchmarkBuffers buffers(2, size);
    for (auto _ : state) {
        // The source range comes first and the destination last, the other way round from memcpy
        // and SampleUtil::copy. In all three benchmarks the data goes from buffers[1] to
        // buffers[0].
        std::copy(buffers[1], buffers[1] + size, buffers[0]);
    }
}
BENCHMARK(BM_StdCpy)->Range(64, 4096);

static void BM_SampleUtilCopy(benchmark::State& state) {
    const auto size = static_cast<SINT>(state.range(0));
    const BenchmarkBuffers buffers(2, size);
    for (auto _ : state) {
        SampleUtil::copy(buffers[0], buffers[1], size);
    }
}
BENCHMARK(BM_SampleUtilCopy)->Range(64, 4096);

static void BM_Copy2WithGain(benchmark::State& state) {
    const auto size = static_cast<SINT>(state.range(0));
    // Buffer 0 is the destination, 1 and 2 are the sources.
    const BenchmarkBuffers buffers(3, size);
    constexpr CSAMPLE_GAIN gain1 = 1.1f;
    constexpr CSAMPLE_GAIN gain2 = 1.1f;
    for (auto _ : state) {
        SampleUtil::copy2WithGain(buffers[0], buffers[1], gain1, buffers[2], gain2, size);
    }
}
BENCHMARK(BM_Copy2WithGain)->Range(64, 4096);

static void BM_Copy2WithRampingGain(benchmark::State& state) {
    const auto size = static_cast<SINT>(state.range(0));
    const BenchmarkBuffers buffers(3, size);
    // The old and new gains differ for both sources, so the call is given a real change of gain to
    // spread over the buffer.
    constexpr CSAMPLE_GAIN oldGain1 = 1.1f;
    constexpr CSAMPLE_GAIN newGain1 = 1.2f;
    constexpr CSAMPLE_GAIN oldGain2 = 1.1f;
    constexpr CSAMPLE_GAIN newGain2 = 1.2f;
    for (auto _ : state) {
        SampleUtil::copy2WithRampingGain(buffers[0],
                buffers[1], oldGain1, newGain1,
                buffers[2], oldGain2, newGain2, size);
    }
}
BENCHMARK(BM_Copy2WithRampingGain)->Range(64, 4096);

} // anonymous namespace
