#pragma once
// Helpers for tests that need a real OpenGL context (SDL's offscreen driver on Mesa):
// an open window of a given size, pixel read-back, PNG decoding and a scoped working folder.

#include "ui/WindowSdl.h"

#include <array>
#include <string>
#include <vector>

namespace test {

// A WindowSdl opened windowed at the given size, its context current; closed at the end.
class GlWindow {
public:
    GlWindow(unsigned width, unsigned height);
    ~GlWindow();
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    WindowSdl& window() { return sdlWindow; }
    bool isOpen() const { return opened; }

private:
    WindowSdl sdlWindow;
    bool opened = false;
};

// RGBA bytes of one pixel of the bound read frame buffer; y counts from the bottom.
std::array<int, 4> readPixel(int x, int y);

// An 8-bit RGB image decoded from a PNG file; empty pixels when it cannot be read.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
    // x from the left, y from the top (PNG order).
    std::array<int, 3> at(int x, int y) const;
};
RgbImage loadPng(const std::string& path);

// Names in `directory` that start with `prefix`.
std::vector<std::string> listFiles(const std::string& directory, const std::string& prefix);

}  // namespace test
