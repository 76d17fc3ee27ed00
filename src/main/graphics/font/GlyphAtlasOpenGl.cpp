/*
 * Keeps a glyph coverage bitmap in a single-channel OpenGL texture and draws text quads that
 * sample it. A successful create comes first: resize, update and draw do nothing useful without a
 * texture name. Every upload passes through two scope guards, one for the texture binding and one
 * for the pixel unpack settings, so the surrounding engine finds both as it left them. Drawing
 * splits the interleaved vertices into three streamed buffers under a vertex array of its own.
 */
#include "graphics/font/GlyphAtlasOpenGl.h"

#include "graphics/TextureOpenGl.h"

#include <cstddef>
#include <vector>

namespace font {

// Shared by all instances: raised once a texture name exists and lowered in free, so a create that
// fails later still balances.
int GlyphAtlasOpenGl::liveTextures = 0;

namespace {

// Restores the active unit and unit 0's 2D texture when it goes out of scope.
class TextureUnitZero {
public:
    // The order matters: the binding query answers for the active unit, so the old unit is read
    // first, then unit 0 is selected, then its texture is read.
    TextureUnitZero() {
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    }
    // Selects unit 0 again in case the scope switched units; the caller's unit comes back last.
    ~TextureUnitZero() {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
        glActiveTexture(static_cast<GLenum>(activeUnit));
    }
    TextureUnitZero(const TextureUnitZero&) = delete;
    TextureUnitZero& operator=(const TextureUnitZero&) = delete;

private:
    GLint activeUnit = GL_TEXTURE0;
    GLint bound = 0;
};

// Rows of single bytes: tightly packed, and a sub-rectangle of a wider bitmap.
class UnpackRows {
public:
    // With a row length of 512 and a rectangle 20 wide, GL reads 20 bytes and skips 492 to reach
    // the next row. Alignment 1 keeps a 510-byte row from being rounded up to 512.
    UnpackRows(int rowLength) {
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        glGetIntegerv(GL_UNPACK_ROW_LENGTH, &length);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    }
    ~UnpackRows() {
        glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, length);
    }
    UnpackRows(const UnpackRows&) = delete;
    UnpackRows& operator=(const UnpackRows&) = delete;

private:
    GLint alignment = 4;
    GLint length = 0;
};

}  // namespace

GlyphAtlasOpenGl::~GlyphAtlasOpenGl() {
    free();
}

// Each name is zeroed after deletion, so repeated calls are harmless. The first buffer name stands
// for all three, which are generated together.
void GlyphAtlasOpenGl::free() {
    if (texture != 0) {
        glDeleteTextures(1, &texture);
        texture = 0;
        liveTextures--;
    }
    if (buffers[0] != 0) {
        glDeleteBuffers(3, buffers);
        buffers[0] = buffers[1] = buffers[2] = 0;
    }
    if (vertexArray != 0) {
        glDeleteVertexArrays(1, &vertexArray);
        vertexArray = 0;
    }
}

// Sizes are checked before anything is bound, so a refusal leaves the existing storage untouched.
// The pixels must hold width times height bytes without gaps.
bool GlyphAtlasOpenGl::specify(int width, int height, const uint8_t* pixels) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (width <= 0 || height <= 0 || width > maxSize || height > maxSize) {
        return false;
    }
    TextureUnitZero unit;
    glBindTexture(GL_TEXTURE_2D, texture);
    UnpackRows rows(width);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
    return true;
}

bool GlyphAtlasOpenGl::create(int width, int height) {
    free();
    glGenTextures(1, &texture);
    if (texture == 0) {
        return false;
    }
    liveTextures++;
    {
        TextureUnitZero unit;
        glBindTexture(GL_TEXTURE_2D, texture);
        // Only level 0 is ever filled; GL's default minifying filter expects mipmaps and would
        // leave the texture incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Shaders sample white with the coverage as alpha: a stored 128 reads as (1, 1, 1, 0.5).
        const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    }
    // Negative sizes count as zero here, since cast to size_t they would ask for an enormous
    // vector; specify then refuses them.
    std::vector<uint8_t> cleared(static_cast<size_t>(width > 0 ? width : 0) * static_cast<size_t>(height > 0 ? height : 0), 0);
    if (!specify(width, height, cleared.data())) {
        free();
        return false;
    }
    glGenVertexArrays(1, &vertexArray);
    glGenBuffers(3, buffers);
    return vertexArray != 0 && buffers[0] != 0;
}

// The texture name stays the same, so filters, wrapping and swizzle set in create carry over to
// the new storage.
bool GlyphAtlasOpenGl::resize(int width, int height, const uint8_t* pixels) {
    return texture != 0 && specify(width, height, pixels);
}

// The pixels start at the rectangle's first texel inside the larger bitmap, and stride is that
// bitmap's full width.
void GlyphAtlasOpenGl::update(int x, int y, int width, int height, const uint8_t* pixels, int stride) {
    if (texture == 0 || width <= 0 || height <= 0) {
        return;
    }
    TextureUnitZero unit;
    glBindTexture(GL_TEXTURE_2D, texture);
    UnpackRows rows(stride);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_RED, GL_UNSIGNED_BYTE, pixels);
}

void GlyphAtlasOpenGl::draw(const GlyphVertex* vertices, int count) {
    if (texture == 0 || vertexArray == 0 || count <= 0) {
        return;
    }
    std::vector<float> positions;
    std::vector<float> texCoords;
    std::vector<uint8_t> colors;
    positions.reserve(static_cast<size_t>(count) * 2);
    texCoords.reserve(static_cast<size_t>(count) * 2);
    colors.reserve(static_cast<size_t>(count) * 4);
    for (int i = 0; i < count; i++) {
        positions.push_back(vertices[i].x);
        positions.push_back(vertices[i].y);
        texCoords.push_back(vertices[i].u);
        texCoords.push_back(vertices[i].v);
        colors.insert(colors.end(), vertices[i].color, vertices[i].color + 4);
    }

    // The other units hold what the engine's bindings stand for while the glyphs draw.
    TextureOpenGl::applyPendingBindings();
    // Taken after the pending bindings are applied, so the guard saves what they left on unit 0
    // and they cannot displace the atlas.
    TextureUnitZero unit;
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint previousArray = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previousArray);
    GLint previousBuffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previousBuffer);
    GLboolean depthMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);

    // Bound before the attribute setup, which is recorded in whichever vertex array is current.
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(positions.size() * sizeof(float)), positions.data(), GL_STREAM_DRAW);
    // The pointer call captures the buffer bound at that moment, so each stream must be bound
    // before its own pointer is set.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(texCoords.size() * sizeof(float)), texCoords.data(), GL_STREAM_DRAW);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(1);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[2]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(colors.size()), colors.data(), GL_STREAM_DRAW);
    // Normalised: opaque white reads as 1.0, so a shader that multiplies by the vertex colour
    // keeps the drawing colour instead of saturating it.
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, nullptr);
    glEnableVertexAttribArray(3);
    // Glyphs face the viewer: lit shaders read a normal even though text has none of its own.
    glDisableVertexAttribArray(2);
    // This constant belongs to the context, not to the vertex array, so it is set on every draw.
    glVertexAttrib3f(2, 0.0f, 0.0f, 1.0f);

    // Quads are mostly transparent around the glyph shapes; writing depth there would hide things
    // drawn later behind them. Depth testing stays as the caller set it.
    glDepthMask(GL_FALSE);
    glDrawArrays(GL_TRIANGLES, 0, count);
    glDepthMask(depthMask);

    glBindVertexArray(static_cast<GLuint>(previousArray));
    // The array buffer binding is not part of the vertex array, so it needs restoring separately.
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(previousBuffer));
}

}  // namespace font
