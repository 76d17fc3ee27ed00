#pragma once
// Theora clips made at test time with ffmpeg's libtheora encoder, and the tools to read their
// pictures back and to break their bytes on purpose.
//
// Picture n of a clip tells its own number by colour: red 30 + 20 (n mod 10), blue
// 30 + 20 (floor(n / 10) mod 10), steps wide enough for the encoder's errors; green is 200 in
// the top half and 40 in the bottom half, so a picture upside down shows.

#include <array>
#include <string>

namespace videotest {

struct Clip {
    int width = 40;
    int height = 24;
    int fps = 25;
    int frames = 100;
    const char* pixelFormat = "yuv420p";
    // Whether a Vorbis sound track is muxed in.
    bool withAudio = false;
};

// Encodes the clip at `path`; fails the calling test when ffmpeg fails.
void makeClip(const std::string& path, const Clip& clip);

// The number (mod 100) a picture's colour (red, blue) tells, or -1 when it is not one of them.
int frameNumber(int red, int blue);
// The green of the top half and of the bottom half.
constexpr int TOP_GREEN = 200;
constexpr int BOTTOM_GREEN = 40;

// Every Ogg page checksum recomputed, after bytes inside pages were changed on purpose.
void fixOggChecksums(std::string& bytes);
// Offset of the first Theora identification header ("\x80theora") in the bytes; npos if none.
size_t theoraHeaderOffset(const std::string& bytes);

}  // namespace videotest
