#include "editor/EditorLayout.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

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
