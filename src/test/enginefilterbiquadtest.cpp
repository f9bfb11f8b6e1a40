#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "engine/filters/enginefilterbessel4.h"

namespace {

TEST(EngineFilterBiquadTest, fidlibInputRespectsLocale) {
    // A number printed into a spec text reads back under the same C locale.
    char spec[kFidSpecLength];
    std::snprintf(spec, sizeof(spec), "%.10f", 1.22);
    ASSERT_DOUBLE_EQ(1.22, strtod(spec, 0));
}

constexpr int longestBesselSpec() {
    int longest = 0;
    for (int length : {static_cast<int>(sizeof(kBessel4LowSpec)),
                 static_cast<int>(sizeof(kBessel4BandSpec)),
                 static_cast<int>(sizeof(kBessel4HighSpec))}) {
        longest = length > longest ? length : longest;
    }
    return longest;
}

TEST(EngineFilterBiquadTest, fidspecLengthIsLongEnough) {
    // The filters' spec texts, terminator included, fit the buffer that
    // setFilterSpec copies them into.
    static_assert(longestBesselSpec() <= kFidSpecLength, "spec buffer too short");
    EXPECT_LE(longestBesselSpec(), kFidSpecLength);
}

} // namespace
