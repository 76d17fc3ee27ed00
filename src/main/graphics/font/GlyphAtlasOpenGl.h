#pragma once
// The glyph atlas on OpenGL 3.3 core. The atlas is a single-channel texture with linear
// filtering, swizzled to read as white with the coverage in alpha, so the drawing colour of
// whatever shader program is current tints it. Glyph quads come from one vertex array with a
// buffer per attribute at the mesh locations (0 position, 1 texture coordinate, 3 colour as
// normalised bytes), drawn on texture unit 0.
//
// Drawing leaves OpenGL as it found it: the texture bound on unit 0, the vertex array, and the
// depth mask, which is off while glyphs draw (neighbouring quads overlap at the same depth and
// must not cut each other off in 3D).

#include "graphics/font/GlyphAtlasRenderer.h"

#include <epoxy/gl.h>

namespace font {

class GlyphAtlasOpenGl : public GlyphAtlasRenderer {
public:
    GlyphAtlasOpenGl() = default;
    ~GlyphAtlasOpenGl() override;
    GlyphAtlasOpenGl(const GlyphAtlasOpenGl&) = delete;
    GlyphAtlasOpenGl& operator=(const GlyphAtlasOpenGl&) = delete;

    bool create(int width, int height) override;
    bool resize(int width, int height, const uint8_t* pixels) override;
    void update(int x, int y, int width, int height, const uint8_t* pixels, int stride) override;
    void draw(const GlyphVertex* vertices, int count) override;

    GLuint getTextureId() const { return texture; }
    // Every atlas texture alive in the process, for checking that reloads free theirs.
    static int getLiveTextureCount() { return liveTextures; }

private:
    bool specify(int width, int height, const uint8_t* pixels);
    void free();

    GLuint texture = 0;
    GLuint vertexArray = 0;
    GLuint buffers[3] = {0, 0, 0};
    static int liveTextures;
};

}  // namespace font
