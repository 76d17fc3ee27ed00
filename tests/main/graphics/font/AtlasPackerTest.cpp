// The skyline packer: rectangles never overlap and stay inside the area, a full area refuses
// instead of overlapping, and growing keeps what was placed while making room for more.

#include "graphics/font/AtlasPacker.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Rect {
    int x, y, width, height;
};

// Edges that touch do not count: a rectangle at x 0 with width 10 and one at x 10 share no pixel,
// since 10 < 10 is false.
bool overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

::testing::AssertionResult disjointInside(const std::vector<Rect>& rects, int width, int height) {
    for (size_t i = 0; i < rects.size(); i++) {
        const Rect& r = rects[i];
        // The far edge may equal the area's size, because x + width is one past the last column
        // covered.
        if (r.x < 0 || r.y < 0 || r.x + r.width > width || r.y + r.height > height) {
            return ::testing::AssertionFailure() << "rectangle " << i << " outside";
        }
        // Starting after i compares each pair once and never a rectangle with itself.
        for (size_t j = i + 1; j < rects.size(); j++) {
            if (overlap(r, rects[j])) {
                return ::testing::AssertionFailure() << "rectangles " << i << " and " << j << " overlap";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(AtlasPackerTest, FillsWithoutOverlapThenRefusesThenGrows) {
    font::AtlasPacker packer(64, 64);
    std::vector<Rect> placed;
    // Mixed sizes, like glyphs: placed until the area is full.
    const int sizes[][2] = {{10, 14}, {7, 20}, {13, 9}, {5, 5}, {16, 16}};
    bool refused = false;
    // The five sizes add up to 678 of the 4096 pixels, so at most 30 rectangles can fit. The limit
    // of 200 only ends the loop if the packer never refuses.
    for (int i = 0; i < 200 && !refused; i++) {
        Rect r{0, 0, sizes[i % 5][0], sizes[i % 5][1]};
        // On success the packer writes the position into r.x and r.y.
        if (packer.add(r.width, r.height, r.x, r.y)) {
            placed.push_back(r);
        } else {
            refused = true;
        }
    }
    EXPECT_TRUE(refused);
    EXPECT_GT(placed.size(), 15u) << "a 64 x 64 area holds more than a few of these";
    EXPECT_TRUE(disjointInside(placed, 64, 64));
    Rect tooBig{0, 0, 65, 1};
    EXPECT_FALSE(packer.add(tooBig.width, tooBig.height, tooBig.x, tooBig.y));

    packer.expand(128, 128);
    size_t before = placed.size();
    for (int i = 0; i < 40; i++) {
        Rect r{0, 0, 16, 16};
        // 40 squares of 256 pixels need 10240, and growing adds 12288.
        ASSERT_TRUE(packer.add(r.width, r.height, r.x, r.y)) << i;
        placed.push_back(r);
    }
    EXPECT_EQ(placed.size(), before + 40);
    // Includes the rectangles placed before growing, whose positions have to stay valid.
    EXPECT_TRUE(disjointInside(placed, 128, 128));

    packer.reset();
    // Fits only if nothing is left in the area and the reset kept the grown size.
    Rect first{0, 0, 128, 128};
    EXPECT_TRUE(packer.add(first.width, first.height, first.x, first.y)) << "reset empties the whole area";
}

}  // namespace
