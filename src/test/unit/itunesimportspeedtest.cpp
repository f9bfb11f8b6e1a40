#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "test/unit/itunesimportrun.h"

namespace {

// The import of a generated library of 50,000 tracks and 500 playlists
// takes at most one and a half times a floor that reads the same XML raw
// and makes the same inserts.
TEST(ITunesImportSpeedTest, ImportStaysNearTheRawReadAndInserts) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "timings under a sanitizer say nothing about the program";
#endif
    ITunesImportRun run(50000, 500, 20);
    ASSERT_EQ(50000, run.importedTracks());
    ASSERT_EQ(500, run.importedPlaylists());
    ASSERT_EQ(500, run.treePlaylists());
    ASSERT_EQ(10000, run.importedItems());
    std::vector<qint64> imports;
    std::vector<qint64> floors;
    for (int i = 0; i < 3; ++i) {
        imports.push_back(run.importNanos());
        floors.push_back(run.floorNanos());
    }
    // The least disturbed run of each.
    const qint64 import = *std::min_element(imports.begin(), imports.end());
    const qint64 floor = *std::min_element(floors.begin(), floors.end());
    std::printf("iTunes import %.1f ms, floor %.1f ms, ratio %.2f\n", import / 1e6, floor / 1e6,
            static_cast<double>(import) / floor);
    EXPECT_LE(import * 2, floor * 3);
}

} // namespace
