/*
 * Adds two names and a null pointer to a playlist, expects three songs in that order with the null
 * as an empty name, then clears it.
 */
#include "audio/Playlist.h"

#include <gtest/gtest.h>

namespace {

TEST(PlaylistTest, KeepsSongsInTheOrderAddedUntilCleared) {
    Playlist playlist;
    playlist.addSong("intro.ogg");
    playlist.addSong("main.ogg");
    playlist.addSong(nullptr);
    ASSERT_EQ(playlist.getSongs().size(), 3u);
    EXPECT_EQ(playlist.getSongs()[0].fileName, "intro.ogg");
    EXPECT_EQ(playlist.getSongs()[1].fileName, "main.ogg");
    EXPECT_EQ(playlist.getSongs()[2].fileName, "");
    playlist.clear();
    EXPECT_TRUE(playlist.getSongs().empty());
}

}  // namespace
