#pragma once
// The tool's screenshot: the canvas as it was last drawn, written as the PNG file
// "screenshot_frame_<frame count, 5 digits>.png" in the working directory (or over a file of
// that name in the project folder). Main thread only.

#include <cstdint>
#include <string>

class Fbo;

class Screenshot {
public:
    // The file name for a frame count.
    static std::string fileName(uint64_t frameCount);
    // False, after logging why, when there is no canvas or the file could not be written.
    static bool take(Fbo* canvas, uint64_t frameCount);
};
