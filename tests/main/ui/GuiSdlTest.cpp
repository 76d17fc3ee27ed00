/*
 * Checks which of a display's listed modes are offered for a given canvas size. The two helpers
 * turn plain pairs of numbers into modes and back, so the table stays short and a failure prints
 * readable sizes.
 */
#include "ui/GuiSdl.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Sizes = std::vector<std::pair<unsigned, unsigned>>;

Sizes sizes(const std::vector<DisplayMode>& modes) {
    Sizes result;
    for (const DisplayMode& mode : modes) {
        result.emplace_back(mode.width, mode.height);
    }
    return result;
}

std::vector<DisplayMode> modes(const Sizes& list) {
    std::vector<DisplayMode> result;
    for (const auto& size : list) {
        result.push_back(DisplayMode{size.first, size.second});
    }
    return result;
}

TEST(GuiSdlTest, UsableModesKeepEachSizeOnceAndNoneLargerThanTheCanvasBothWays) {
    const struct {
        const char* name;
        Sizes listed;
        Sizes kept;
    } cases[] = {
        {"one size at three refresh rates", {{1920, 1080}, {1920, 1080}, {1920, 1080}, {1280, 720}},
         {{1920, 1080}, {1280, 720}}},
        {"larger in one direction only stays",
         {{2560, 1440}, {2560, 1080}, {1920, 1200}, {1920, 1080}},
         {{2560, 1080}, {1920, 1200}, {1920, 1080}}},
        {"nothing usable", {{3840, 2160}, {2560, 1440}}, {}},
        {"nothing listed", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The vectors are compared element by element, so the order of the list must survive too.
        // For a canvas of 1920 x 1080, 2560 x 1440 is larger both ways and goes, while 2560 x 1080
        // is only wider and stays.
        EXPECT_EQ(sizes(GuiSdl::usableModes(modes(c.listed), 1920.0f, 1080.0f)), c.kept);
    }
}

}  // namespace
