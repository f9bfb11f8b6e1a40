/*
 * Feeds isBenchmarkRun() argument lists and checks that one argument equal to the whole word, at
 * any index, is what selects benchmarks.
 */
#include <gtest/gtest.h>

#include <vector>

#include "test/benchmarkrun.h"

namespace {

TEST(BenchmarkRunTest, OnlyTheExactWordSelectsBenchmarks) {
    struct Case {
        std::vector<const char*> argv;
        bool benchmark;
    };
    const Case cases[] = {
            {{"tarvo-test"}, false},
            {{"tarvo-test", "--benchmark"}, true},
            {{"tarvo-test", "--gtest_filter=X.*", "--gtest_repeat=2", "--benchmark"}, true},
            {{"--benchmark"}, true}, // the program path counts too
            {{"tarvo-test", "--benchmark=1"}, false},
            {{"tarvo-test", "--benchmark_filter=BM_.*"}, false},
            {{"tarvo-test", "--Benchmark"}, false},
            {{"tarvo-test", "--benchmark "}, false},
            {{"tarvo-test", "-benchmark"}, false},
            {{"tarvo-test", ""}, false},
            {{"tarvo-test", nullptr}, false},
    };
    for (const Case& c : cases) {
        // Labels the case with its second argument, or with the first where there is no second or
        // it is null.
        SCOPED_TRACE(c.argv.size() > 1 && c.argv[1] ? c.argv[1] : c.argv[0]);
        EXPECT_EQ(c.benchmark, isBenchmarkRun(static_cast<int>(c.argv.size()), c.argv.data()));
    }
    // With a count of 0 the array must not be read at all, as it is null here.
    EXPECT_FALSE(isBenchmarkRun(0, nullptr));
}

} // namespace
