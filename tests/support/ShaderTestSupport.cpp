/*
 * Sets up and tears down the OpenGL state a shader test draws with. SetUp() opens the window
 * before it makes the quad, because every GL call needs the window's context; clearAndDraw() then
 * clears and draws that quad with whatever program the test has bound. The quad and texture
 * helpers own GL objects, so they must be destroyed while the context still exists. Lighting,
 * canvas size and the shader caches are process-wide, so a test shares them with the engine.
 */
#include "support/ShaderTestSupport.h"

#include "EnginePlayer.h"
#include "Logger.h"
#include "Settings.h"
#include "graphics/Graphics.h"
#include "graphics/LightManager.h"
#include "graphics/Shader.h"
#include "graphics/ShaderProgram.h"
#include "graphics/TextureOpenGl.h"
#include "io/MemoryManager.h"
#include "math/TransformationMatrix.h"

namespace test {

ClipSpaceQuad::ClipSpaceQuad() {
    // The strip order gives the triangles 0-1-2 and 1-2-3, which share the diagonal from bottom
    // left to top right.
    const GLfloat vertices[] = {
        -1.0f, 1.0f,  0.0f, 0.0f, 1.0f,  // top left
        -1.0f, -1.0f, 0.0f, 0.0f, 0.0f,  // bottom left
        1.0f,  1.0f,  0.0f, 1.0f, 1.0f,  // top right
        1.0f,  -1.0f, 0.0f, 1.0f, 0.0f,  // bottom right
    };
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(GLfloat), nullptr);
    glEnableVertexAttribArray(1);
    // A vertex is five floats, 20 bytes; its texture coordinates follow the three position floats,
    // at byte 12.
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(GLfloat), reinterpret_cast<const void*>(3 * sizeof(GLfloat)));
    glBindVertexArray(0);
}

ClipSpaceQuad::~ClipSpaceQuad() {
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
}

void ClipSpaceQuad::draw() const {
    glBindVertexArray(vao);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
}

IdentityMatrices::IdentityMatrices() {
    TransformationMatrix& matrix = TransformationMatrix::getInstance();
    // Pushed before the loads below overwrite the matrices, so that the destructor's pop() can
    // bring the old ones back.
    matrix.push();
    matrix.setProjectionMode();
    matrix.loadIdentity();
    matrix.setViewMode();
    matrix.loadIdentity();
    matrix.setModelMode();
    matrix.loadIdentity();
}

IdentityMatrices::~IdentityMatrices() {
    TransformationMatrix::getInstance().pop();
}

ColorTexture::ColorTexture(unsigned unit, unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
    const unsigned char pixel[4] = {r, g, b, a};
    // Bound by hand, as a script would: a restore the engine still owes must not undo it.
    TextureOpenGl::applyPendingBindings();
    glActiveTexture(GL_TEXTURE0 + unit);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The default minification filter expects mipmaps; with only level 0 the texture would be
    // incomplete and would not sample as its colour.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    glActiveTexture(GL_TEXTURE0);
}

ColorTexture::~ColorTexture() {
    glDeleteTextures(1, &texture);
}

void ShaderTest::SetUp() {
    // The player adds its inputs of the auto-binding (the demo clock, frame counters, camera)
    // when it is made; programs linked before that would leave them unbound.
    EnginePlayer::getInstance();
    Settings::demo.graphics.setCanvasDimensions(SIZE, SIZE);
    glWindow = std::make_unique<GlWindow>(SIZE, SIZE);
    // On failure this leaves SetUp() with `quad` still null; the test body is skipped, but
    // TearDown() runs.
    ASSERT_TRUE(glWindow->isOpen());
    Graphics::getInstance().setViewport(0, 0, SIZE, SIZE);
    LightManager::getInstance().setLighting(false);
    quad = std::make_unique<ClipSpaceQuad>();
    Graphics::getInstance().handleErrors();
}

void ShaderTest::TearDown() {
    // The quad and the cached programs and shaders go before the window, while their context
    // exists.
    quad.reset();
    MemoryManager<ShaderProgram>::getInstance().clear();
    MemoryManager<Shader>::getInstance().clear();
    LightManager& lights = LightManager::getInstance();
    lights.setLighting(true);
    lights.setActiveLightCount(1);
    glWindow.reset();
}

std::string ShaderTest::writeData(const std::string& name, const std::string& content) const {
    // write() works from the project root, but the returned name is relative to the project path:
    // "a.frag" is stored as "data/a.frag" and returned as "a.frag".
    project.write("data/" + name, content);
    return name;
}

void ShaderTest::clearAndDraw(const Color& clearColor) const {
    Graphics& graphics = Graphics::getInstance();
    graphics.setClearColor(clearColor);
    graphics.clear();
    quad->draw();
}

}  // namespace test
