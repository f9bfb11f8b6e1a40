/*
 * Checks that the M3U parser turns playlist entries, written as file URLs or plain paths, into
 * local paths with forward slashes and decoded percent escapes.
 */
#include <gtest/gtest.h>

#include <QString>

#include "library/parserm3u.h"

class PlaylistTest : public testing::Test {};

TEST_F(PlaylistTest, Normalize) {
    ParserM3u parser;

    EXPECT_STREQ("/foo/bar.mp3",
            parser.playlistEntrytoLocalFile("file:///foo/bar.mp3").toStdString().c_str());
    EXPECT_STREQ("foo/bar.mp3",
            parser.playlistEntrytoLocalFile("file:foo/bar.mp3").toStdString().c_str());
    // The slash before a drive letter is dropped, while the leading slash of a Unix path stays.
    EXPECT_STREQ("c:/foo/bar.mp3",
            parser.playlistEntrytoLocalFile("file:///c:/foo/bar.mp3").toStdString().c_str());
    EXPECT_STREQ("/foo /bar.mp3",
            parser.playlistEntrytoLocalFile("file:///foo%20/bar.mp3").toStdString().c_str());
    EXPECT_STREQ("c:/foo/bar.mp3",
            parser.playlistEntrytoLocalFile("c:/foo/bar.mp3").toStdString().c_str());
    EXPECT_STREQ("c:/foo/bar.mp3",
            parser.playlistEntrytoLocalFile("c:\\foo\\bar.mp3").toStdString().c_str());
}
