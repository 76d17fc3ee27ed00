#pragma once
// Our glyph atlas on stb_truetype: TrueType fonts from memory, glyphs rasterised on demand
// into one coverage bitmap that a back end keeps as a texture, and UTF-8 strings laid out as
// textured quads with a state (font, size, colour, alignment) like a small immediate-mode API.
// Coordinates are y-up with the origin at the bottom left; the size is the font's pixel height
// (ascender to descender).
//
// Completeness before economy: a string is never drawn with glyphs missing for want of room.
// When the atlas is full it doubles, up to its largest size; full at that size, it reports
// ATLAS_FULL, empties itself and rasterises again what the string needs; a string with more
// distinct glyphs than even an empty atlas holds is rasterised smaller. Glyphs are rasterised
// at no more than the raster size limit and scaled up from there, which keeps big text sharp
// enough while a whole alphabet still fits.
//
// Fonts come from projects and may be damaged: a font whose tables, glyph offsets or outlines
// would make stb_truetype read outside the bytes, recurse without end or stop on an assertion
// is refused when it is added, never drawn.
//
// Owns copies of the font bytes and the back end. Main thread only (the back end draws).

#include "graphics/font/AtlasPacker.h"
#include "graphics/font/GlyphAtlasRenderer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace font {

// The codes handed to the error callback.
enum ErrorCode { ATLAS_FULL = 1, SCRATCH_FULL = 2, STATES_OVERFLOW = 3, STATES_UNDERFLOW = 4 };

// Alignment flags, one horizontal and one vertical, or-ed together.
enum Align {
    ALIGN_LEFT = 1 << 0,
    ALIGN_CENTER = 1 << 1,
    ALIGN_RIGHT = 1 << 2,
    ALIGN_TOP = 1 << 3,
    ALIGN_MIDDLE = 1 << 4,
    ALIGN_BOTTOM = 1 << 5,
    ALIGN_BASELINE = 1 << 6,
};

struct AtlasParams {
    int width = 512;          // first size of the atlas
    int height = 512;
    int maxWidth = 4096;      // the most it may grow to
    int maxHeight = 4096;
    int rasterSizeLimit = 128; // largest pixel height glyphs are rasterised at
};

class GlyphAtlas {
public:
    using ErrorCallback = void (*)(void* userData, int error, int value);
    static constexpr int MAX_STATES = 20;

    GlyphAtlas(const AtlasParams& params, std::unique_ptr<GlyphAtlasRenderer> renderer);
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    // Creates the back end's texture; false when it could not.
    bool init();
    void setErrorCallback(ErrorCallback callback, void* userData);

    // Adds a TrueType font from a copy of `data`; its id, or -1 when the bytes are no usable
    // TrueType font (or are damaged, see above).
    int addFont(const std::string& name, const unsigned char* data, size_t length);

    void clearState();
    void pushState();
    void popState();
    void setFont(int fontId);
    void setSize(float size);
    void setColor(uint32_t rgba);  // bytes r, g, b, a from the lowest
    void setAlign(int align);

    // Draws the string at x, y with the current state; returns the x where the pen ends.
    float drawText(float x, float y, const std::string& text);
    // The extent the string would cover at x, y: minX, minY, maxX, maxY (y up). Returns the advance.
    float textBounds(float x, float y, const std::string& text, float bounds[4]);
    // Ascender, descender (negative) and line height of the current font at the current size.
    bool verticalMetrics(float& ascender, float& descender, float& lineHeight);

    int getAtlasWidth() const { return atlasWidth; }
    int getAtlasHeight() const { return atlasHeight; }
    int getGlyphCount() const { return static_cast<int>(glyphs.size()); }
    // How often the atlas was emptied because it was full at its largest.
    int getResetCount() const { return resetCount; }
    GlyphAtlasRenderer* getRenderer() const { return renderer.get(); }

private:
    struct FontFace;
    struct Glyph {
        int atlasX = 0;
        int atlasY = 0;
        int width = 0;   // bitmap size, without padding
        int height = 0;
        int offsetX = 0; // bitmap box at the raster size, y down from the baseline
        int offsetY = 0;
    };
    struct State {
        int font = -1;
        float size = 12.0f;
        uint32_t color = 0xFFFFFFFFu;
        int align = ALIGN_LEFT | ALIGN_BASELINE;
    };

    State& state() { return states[stateCount - 1]; }
    FontFace* currentFace();
    // Glyphs of every code point of the string at `rasterSize`, resident in the atlas; false
    // when they cannot all be at once.
    bool makeResident(FontFace& face, const std::vector<int>& glyphIndices, int rasterSize, std::vector<const Glyph*>& out);
    const Glyph* findOrAddGlyph(FontFace& face, int glyphIndex, int rasterSize, bool& full);
    bool grow();
    void resetAtlas();
    void markDirty(int x, int y, int width, int height);
    void flush();
    void report(int error, int value);
    void layout(FontFace& face, float x, float y, const std::vector<int>& glyphIndices, float& startX, float& baseline, float& advance);

    AtlasParams params;
    std::unique_ptr<GlyphAtlasRenderer> renderer;
    std::vector<std::unique_ptr<FontFace>> faces;
    std::map<uint64_t, Glyph> glyphs;
    std::vector<uint8_t> bitmap;
    int atlasWidth;
    int atlasHeight;
    AtlasPacker packer;
    int dirty[4];
    State states[MAX_STATES];
    int stateCount = 1;
    int resetCount = 0;
    ErrorCallback errorCallback = nullptr;
    void* errorUserData = nullptr;
    std::vector<GlyphVertex> vertices;
};

}  // namespace font
