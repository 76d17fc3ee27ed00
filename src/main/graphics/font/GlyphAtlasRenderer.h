#pragma once
// What the glyph atlas needs from a graphics back end: a single-channel atlas texture it can
// create, enlarge and patch, and triangles to draw with it. GlyphAtlasOpenGl implements it.

#include <cstdint>

namespace font {

// One corner of a glyph quad: position, atlas coordinate, colour (RGBA bytes).
struct GlyphVertex {
    float x;
    float y;
    float u;
    float v;
    uint8_t color[4];
};

class GlyphAtlasRenderer {
public:
    virtual ~GlyphAtlasRenderer() = default;
    // A new, cleared texture of that size; false when it cannot be made.
    virtual bool create(int width, int height) = 0;
    // The texture at a new size, filled from `pixels` (width x height coverage bytes).
    virtual bool resize(int width, int height, const uint8_t* pixels) = 0;
    // Replaces the rectangle x, y, width, height from `pixels`, whose rows are `stride` bytes.
    virtual void update(int x, int y, int width, int height, const uint8_t* pixels, int stride) = 0;
    // Triangles, three vertices each.
    virtual void draw(const GlyphVertex* vertices, int count) = 0;
};

}  // namespace font
