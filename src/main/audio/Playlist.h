#pragma once
// An ordered list of songs by file name. The player plays the demo's `song` setting; this
// list is kept for demos that name several songs.

#include <string>
#include <vector>

struct Song {
    std::string fileName;
};

class Playlist {
public:
    void addSong(const char* fileName);
    void clear();
    const std::vector<Song>& getSongs() const { return songs; }

private:
    std::vector<Song> songs;
};
