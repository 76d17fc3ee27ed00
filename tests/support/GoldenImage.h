#pragma once
// Golden-image comparison for rendering tests: pixels read back from OpenGL are compared with
// a small reference PNG under tests/data/golden/, pixel by pixel with a tolerance.
//
// After a reviewed change of what a test draws, rewrite its reference with
//     scripts/update-golden.sh [gtest filter]
// (which runs the tests with ENGINE_UPDATE_GOLDEN=1: matching then writes the reference
// instead of comparing) and commit the new PNG. On a mismatch the rendered picture is written
// to golden-actual/<name>.png in the test's working directory (the build folder) for a look.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

class Texture;

namespace test {

// 8-bit RGBA pixels, first row = top of the picture (as in a PNG).
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;

    bool empty() const { return pixels.empty(); }
    // x from the left, y from the top.
    std::array<int, 4> at(int x, int y) const;
    // The average of every factor x factor block (the size must divide evenly).
    RgbaImage downscaled(int factor) const;
};

// Level 0 of a 2D texture.
RgbaImage readTexture(Texture* texture);
// A rectangle of the bound read frame buffer (y from the bottom, as OpenGL counts).
RgbaImage readFramebuffer(int x, int y, int width, int height);
RgbaImage loadRgbaPng(const std::string& path);
bool writeRgbaPng(const RgbaImage& image, const std::string& path);

// The reference file of a name.
std::string goldenPath(const std::string& name);

// How far apart two pictures of one size are: the pixels with a channel more than the
// tolerance apart, and the worst such difference and where (pictures of two sizes differ in
// every pixel).
struct PictureDifference {
    int differing = 0;
    int worst = 0;
    int worstX = 0;
    int worstY = 0;
};
PictureDifference comparePictures(const RgbaImage& actual, const RgbaImage& expected, int tolerance = 6);

// Every channel of every pixel within `tolerance` of the reference named `name`; in update
// mode the reference is rewritten with `actual` instead.
::testing::AssertionResult matchesGolden(const RgbaImage& actual, const std::string& name, int tolerance = 6);

}  // namespace test
