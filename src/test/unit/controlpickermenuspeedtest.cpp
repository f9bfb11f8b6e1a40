/*
 * Checks the picker menu's speed against two limits: an absolute one for building it, and one
 * relative to a plain QHash for looking up titles. Both measure thread CPU time through
 * bestNanos(), which repeats the work and keeps the smallest result. The fixture's count controls
 * have to exist before a picker is built, since they decide how many entries it gets.
 */
#include <gtest/gtest.h>

#include <QHash>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "controllers/picker/controlpickermenu.h"
#include "test/tarvotest.h"
#include "test/unit/pickercounts.h"
#include "test/unit/threadcputime.h"

namespace {

constexpr int kRuns = 7;

// The least disturbed of several runs.
template<typename Work>
qint64 bestNanos(Work work) {
    std::vector<qint64> runs;
    for (int run = 0; run < kRuns; ++run) {
        const qint64 start = threadCpuNanos();
        work();
        runs.push_back(threadCpuNanos() - start);
    }
    // The minimum is used because disturbance can only add time; kRuns must stay above zero, or
    // there would be no element to dereference.
    return *std::min_element(runs.begin(), runs.end());
}

class ControlPickerMenuSpeedTest : public TarvoTest {
  protected:
    const PickerCountControls m_counts;
};

// About 3,000 entries at four decks and four samplers, built within 50 ms.
TEST_F(ControlPickerMenuSpeedTest, BuildsWithinBudget) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "timings under a sanitizer say nothing about the program";
#endif
    // The picker is destroyed inside the lambda, so the measured time covers tearing the menu down
    // as well as building it.
    const qint64 build = bestNanos([]() { ControlPickerMenu picker(nullptr); });
    std::printf("control picker: built in %.1f ms\n", build / 1e6);
    EXPECT_LE(build, 50 * 1000000LL);
}

// Titles of a 500-row table cost at most twice the same lookups in a
// plain hash of the picker's size.
TEST_F(ControlPickerMenuSpeedTest, TitleLookupsCostAboutAHashLookup) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "timings under a sanitizer say nothing about the program";
#endif
    const ControlPickerMenu picker(nullptr);
    std::vector<ConfigKey> keys;
    QHash<ConfigKey, QString> plain;
    const char* items[] = {"play", "volume", "hotcue_3_set", "rate", "nothing_of_that_name"};
    // The group repeats every 4 steps and the item every 5, so the 500 keys hold 20 distinct ones,
    // each 25 times, and "plain" has 20 entries after this loop.
    for (int i = 0; keys.size() < 500; ++i) {
        keys.emplace_back(QStringLiteral("[Channel%1]").arg(i % 4 + 1),
                QString::fromLatin1(items[i % 5]));
        plain.insert(keys.back(), picker.controlTitleForConfigKey(keys.back()));
    }
    for (int i = 0; plain.size() < 3400; ++i) {
        plain.insert(ConfigKey(QStringLiteral("[Filler]"), QString::number(i)), QString());
    }
    constexpr int kRepeats = 200;
    // Summing the title lengths and printing a digit of the sum keeps the lookups from being
    // optimized away.
    qint64 sink = 0;
    const qint64 picked = bestNanos([&]() {
        for (int r = 0; r < kRepeats; ++r) {
            for (const ConfigKey& key : keys) {
                sink += picker.controlTitleForConfigKey(key).size();
            }
        }
    });
    const qint64 hashed = bestNanos([&]() {
        for (int r = 0; r < kRepeats; ++r) {
            for (const ConfigKey& key : keys) {
                sink += plain.value(key).size();
            }
        }
    });
    // Each run makes 200 passes over the 500 keys, so dividing by 1e3 and kRepeats gives
    // microseconds per pass.
    std::printf("500 titles: picker %.1f us, plain hash %.1f us (%lld)\n",
            picked / 1e3 / kRepeats, hashed / 1e3 / kRepeats, static_cast<long long>(sink % 10));
    EXPECT_LE(picked, 2 * hashed);
}

} // namespace
