#include <gtest/gtest.h>

#include <sqlite3.h>

#include <map>
#include <string>

#include "test/unit/itunesimportrun.h"

namespace {

constexpr int kTracks = 5000;
constexpr int kPlaylists = 100;
constexpr int kTracksPerPlaylist = 20;

// What the import costs beside reading the XML raw and making the same
// inserts is the benchmark's figure (BM_ITunesImport). What keeps it there
// holds on any machine: one transaction, and one insert per row with
// nothing else run per track or playlist.
TEST(ITunesImportStatementsTest, OneInsertPerRowInOneTransaction) {
    ITunesImportRun run(kTracks, kPlaylists, kTracksPerPlaylist);
    ASSERT_EQ(kTracks, run.importedTracks());
    ASSERT_EQ(kPlaylists, run.importedPlaylists());
    ASSERT_EQ(kPlaylists, run.treePlaylists());
    ASSERT_EQ(kPlaylists * kTracksPerPlaylist, run.importedItems());

    const std::map<std::string, int> expected = {
            {"BEGIN IMMEDIATE", 1},
            {"INSERT INTO itunes_library", kTracks},
            {"INSERT INTO itunes_playlists", kPlaylists},
            {"INSERT INTO itunes_playlist_tracks", kPlaylists * kTracksPerPlaylist},
            {"COMMIT", 1},
    };
    EXPECT_EQ(expected, run.importStatements());
    // The traced import stored the same.
    EXPECT_EQ(kTracks, run.rowCount("itunes_library"));
    EXPECT_EQ(kPlaylists, run.rowCount("itunes_playlists"));
    EXPECT_EQ(kPlaylists * kTracksPerPlaylist, run.rowCount("itunes_playlist_tracks"));
}

} // namespace
