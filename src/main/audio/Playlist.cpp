/*
 * Keeps songs in the order added, storing a null name as an empty one.
 */
#include "audio/Playlist.h"

void Playlist::addSong(const char* fileName) {
    songs.push_back(Song{fileName != nullptr ? fileName : ""});
}

void Playlist::clear() {
    songs.clear();
}
