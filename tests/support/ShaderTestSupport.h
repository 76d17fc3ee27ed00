#pragma once
// Helpers for shader and shader program tests: an OpenGL window with a temporary project
// folder, a quad that covers the viewport, identity matrices and one-colour textures.

#include "base/Color.h"
#include "support/GlTestSupport.h"
#include "support/ProjectFolder.h"
#include "support/TestSupport.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace test {

// Two triangles in a strip covering clip space: positions at attribute location 0 and texture
// coordinates (0, 0 bottom-left to 1, 1 top-right) at location 1, the built-in vertex layout.
class ClipSpaceQuad {
public:
    ClipSpaceQuad();
    ~ClipSpaceQuad();
    ClipSpaceQuad(const ClipSpaceQuad&) = delete;
    ClipSpaceQuad& operator=(const ClipSpaceQuad&) = delete;
    void draw() const;

private:
    GLuint vao = 0;
    GLuint vbo = 0;
};

// Projection, view and model set to identity for the object's lifetime (pushed and popped).
class IdentityMatrices {
public:
    IdentityMatrices();
    ~IdentityMatrices();
};

// A 1 x 1 RGBA texture of one colour, bound to `unit`; deleted at the end.
class ColorTexture {
public:
    ColorTexture(unsigned unit, unsigned char r, unsigned char g, unsigned char b, unsigned char a);
    ~ColorTexture();
    GLuint id() const { return texture; }

private:
    GLuint texture = 0;
};

// A 64 x 64 window whose whole area is the viewport, inside a temporary project folder (working
// directory, "data" as project path, built-in files registered). Lighting is off and the canvas
// is 64 x 64 while the test runs; the shader and program caches are cleared at the end.
class ShaderTest : public ::testing::Test {
protected:
    static constexpr int SIZE = 64;

    void SetUp() override;
    void TearDown() override;

    // Writes a file under the project's data folder and returns its name relative to it.
    std::string writeData(const std::string& name, const std::string& content) const;
    // Clears the viewport (opaque black unless told otherwise), then draws the quad.
    void clearAndDraw(const Color& clearColor = Color(0.0, 0.0, 0.0, 1.0)) const;

    SettingsGuard settings;
    ProjectFolder project;
    std::unique_ptr<GlWindow> glWindow;
    std::unique_ptr<ClipSpaceQuad> quad;
};

}  // namespace test
