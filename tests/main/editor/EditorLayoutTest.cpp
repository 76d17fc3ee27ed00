#include "editor/EditorLayout.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

TEST(EditorLayoutTest, TextureFitsTheWindowWithItsAspectRatio) {
    struct Case {
        float textureWidth, textureHeight, windowWidth, windowHeight;
        float width, height;
    };
    const Case cases[] = {
        {1920, 1080, 960, 600, 960, 540},      // as wide as the window
        {1920, 1080, 960, 400, 657.78f, 370},  // too tall: as high as the window less its title bar
        {100, 400, 800, 330, 75, 300},         // a tall texture
        {0, 1080, 960, 400, 0, 0},             // an empty texture divides by nothing
        {1920, 0, 960, 400, 0, 0},
        {1920, 1080, 0, 0, 0, 0},              // a collapsed window
        {1920, 1080, 960, 20, 0, 0},           // lower than the title bar
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.textureWidth) + "x" + std::to_string(c.textureHeight) + " in " + std::to_string(c.windowWidth) +
                     "x" + std::to_string(c.windowHeight));
        EditorSize size = EditorLayout::fitTexture(c.textureWidth, c.textureHeight, c.windowWidth, c.windowHeight);
        EXPECT_NEAR(size.width, c.width, 0.01);
        EXPECT_NEAR(size.height, c.height, 0.01);
    }
}

// Whatever shows, the panels start under the menu bar (20 pixels here), follow each other
// without a gap or an overlap, and end at the window's bottom; at 1280 x 720 the three together
// leave the track panel room for its toolbar and two lanes, and a low window keeps the
// timeline usable before the tracks get anything.
TEST(EditorLayoutTest, PanelsTileTheWindowUnderTheMenuBar) {
    struct Case {
        float windowHeight;
        bool picture, timeline, tracks;
        float pictureHeight, timelineHeight, tracksHeight;
    };
    const Case cases[] = {
        {720, true, true, true, 420, 140, 140},
        {720, true, true, false, 420, 280, 0},
        {720, true, false, true, 420, 0, 280},
        {720, false, true, true, 0, 350, 350},
        {720, true, false, false, 700, 0, 0},
        {720, false, false, true, 0, 0, 700},
        {720, false, false, false, 0, 0, 0},
        {360, true, true, true, 204, 110, 26},
        {200, true, true, true, 108, 72, 0},
        {10, true, true, true, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.windowHeight) + " high, shown: " + std::to_string(c.picture) + std::to_string(c.timeline) +
                     std::to_string(c.tracks));
        EditorTiles tiles = EditorLayout::tile(c.windowHeight, 20.0f, c.picture, c.timeline, c.tracks, 0.6f);
        EXPECT_NEAR(tiles.picture.height, c.pictureHeight, 0.01);
        EXPECT_NEAR(tiles.timeline.height, c.timelineHeight, 0.01);
        EXPECT_NEAR(tiles.tracks.height, c.tracksHeight, 0.01);
        float bottom = 20.0f;
        for (const EditorBand* band : {&tiles.picture, &tiles.timeline, &tiles.tracks}) {
            if (band->height > 0.0f) {
                EXPECT_NEAR(band->top, bottom, 0.01) << "right below the one above";
                bottom = band->top + band->height;
            }
        }
        if (c.picture || c.timeline || c.tracks) {
            EXPECT_NEAR(bottom, std::max(20.0f, c.windowHeight), 0.01) << "down to the window's bottom";
        }
    }
    EXPECT_GE(EditorLayout::tile(720.0f, 19.0f, true, true, true, 0.6f).tracks.height, 19.0f + 20.0f + 2.0f * 40.0f)
        << "title, toolbar and two lanes";
}

TEST(EditorLayoutTest, UniformTypeNamesAndTheirFields) {
    struct Case {
        GLenum type;
        const char* name;
        int components;
    };
    const Case cases[] = {
        {GL_INT, "int", 1},          {GL_FLOAT, "float", 1},          {GL_DOUBLE, "double", 1},
        {GL_FLOAT_VEC2, "vec2", 2},  {GL_DOUBLE_VEC3, "vec3", 3},     {GL_FLOAT_VEC4, "vec4", 4},
        {GL_FLOAT_MAT3, "mat3", 0},  {GL_DOUBLE_MAT4, "mat4", 0},     {GL_SAMPLER_1D, "sampler1D", 1},
        {GL_SAMPLER_2D, "sampler2D", 1}, {GL_SAMPLER_3D, "sampler3D", 1},
        {GL_BOOL, nullptr, 0},       {GL_SAMPLER_CUBE, nullptr, 0},   {GL_INT_VEC2, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const char* name = EditorLayout::uniformTypeName(c.type);
        if (c.name == nullptr) {
            EXPECT_EQ(name, nullptr);
        } else {
            ASSERT_NE(name, nullptr);
            EXPECT_STREQ(name, c.name);
        }
        EXPECT_EQ(EditorLayout::uniformComponents(c.type), c.components);
    }
}
