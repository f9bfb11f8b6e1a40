/*
 * Checks the clamp, NaN and infinity helpers of util/math.h, then how the SSE control register
 * changes the outcome of comparing a denormal number with zero. The first three tests share no
 * state. The last one builds its inputs from raw bits and runs the same comparisons under two
 * register settings.
 */
#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "util/math.h"

namespace {

class MathUtilTest : public testing::Test {
};

// Both bounds are inclusive: -20 gives -10 and 20 gives 10. With equal bounds the result is that
// bound, whatever the input.
TEST_F(MathUtilTest, MathClampUnsafe) {
    constexpr int MIN = -10;
    constexpr int MAX = 10;
    for (int i = -20; i <= 20; ++i) {
        EXPECT_LE(MIN, math_clamp(i, MIN, MAX));
        EXPECT_GE(MAX, math_clamp(i, MIN, MAX));
        EXPECT_EQ(MIN, math_clamp(i, MIN, MIN));
        EXPECT_EQ(MAX, math_clamp(i, MAX, MAX));
        if (i <= MIN) {
            EXPECT_EQ(MIN, math_clamp(i, MIN, MAX));
        }
        if (i >= MAX) {
            EXPECT_EQ(MAX, math_clamp(i, MIN, MAX));
        }
    }
}

TEST_F(MathUtilTest, IsNaN) {
    EXPECT_FALSE(tarvo::isnan(0.0f));
    EXPECT_TRUE(tarvo::isnan(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE(tarvo::isnan(0.0));
    EXPECT_TRUE(tarvo::isnan(std::numeric_limits<double>::quiet_NaN()));
}

TEST_F(MathUtilTest, IsInf) {
    EXPECT_FALSE(tarvo::isinf(0.0f));
    EXPECT_TRUE(tarvo::isinf(std::numeric_limits<float>::infinity()));
    EXPECT_FALSE(tarvo::isinf(0.0));
    EXPECT_TRUE(tarvo::isinf(std::numeric_limits<double>::infinity()));
}

// Sets or clears one bit of the SSE control and status register.
void setCsrBit(unsigned int bit, bool on) {
    // The register also holds the rounding mode and the exception masks, so the other bits are
    // read and written back unchanged.
    const unsigned int csr = _mm_getcsr();
    _mm_setcsr(on ? (csr | bit) : (csr & ~bit));
}

constexpr unsigned int kDenormalsAreZero = 1u << 6;
constexpr unsigned int kFlushToZero = 1u << 15;

template<typename T, typename Bits>
T fromBits(Bits bits) {
    static_assert(sizeof(T) == sizeof(Bits), "size mismatch");
    T value;
    // Copying the bytes keeps the exact pattern and avoids the aliasing violation of a pointer
    // cast.
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// Leaves both flags set for the tests that run after it.
TEST_F(MathUtilTest, Denormal) {
    // Half the smallest normal numbers, read through volatile storage so
    // that the compiler cannot fold the comparisons below.
    volatile float fStorage = fromBits<float>(UINT32_C(0x00400000));
    volatile double dStorage = fromBits<double>(UINT64_C(0x0008000000000000));
    const float fDenormal = fStorage;
    const double dDenormal = dStorage;

    setCsrBit(kDenormalsAreZero, false);
    setCsrBit(kFlushToZero, false);
    EXPECT_NE(0.0f, fDenormal);
    EXPECT_NE(0.0, dDenormal);

    // The comparisons take denormals as operands, which is what denormals-are-zero acts on;
    // flush-to-zero acts on arithmetic results.
    setCsrBit(kDenormalsAreZero, true);
    setCsrBit(kFlushToZero, true);
    EXPECT_EQ(0.0f, fDenormal);
    EXPECT_EQ(0.0, dDenormal);
}

} // anonymous namespace
