// Sections:
//   1. Font file checks: tables, glyph offsets, outlines and composite chains are verified to lie
//      inside the font's bytes before stb_truetype reads them (tablesInside ... glyphOffsetsInside).
//   2. Layout helpers: glyph indices of a UTF-8 string and the pen walk shared by bounds and drawing.
//   3. GlyphAtlas: fonts and draw state, atlas growth and reset, glyph rasterising, bounds, drawing.
#include "graphics/font/GlyphAtlas.h"

#include "graphics/font/Utf8.h"

// stb_truetype compiled into this file and private to it: the shared library's build stops the
// process with an assertion on composite glyphs it does not handle, and a font from a project
// must be refused or drawn imperfectly, never end the demo.
#define STBTT_STATIC
#define STBTT_assert(x) ((void)0)
#define STB_TRUETYPE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb_truetype.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cmath>
#include <cstring>

namespace font {

namespace {

// Empty texels around every glyph, so linear filtering never blends in a neighbour.
constexpr int PADDING = 1;
// Below this a glyph is no longer worth rasterising smaller.
constexpr int SMALLEST_RASTER_SIZE = 4;

uint16_t readU16(const unsigned char* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

uint32_t readU32(const unsigned char* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) | (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// stb_truetype trusts the font: offsets from the file are followed without looking at the
// buffer's length, so a damaged or hostile file would make it read outside the bytes. Before
// a font is handed over, every table must lie inside the bytes and every glyph offset inside
// the glyph table; the remaining reads are bounded by 16-bit counts and offsets relative to a
// table, and land in zeroed bytes appended to the copy rather than outside it.
constexpr size_t READ_MARGIN = 1u << 20;

struct TableRange {
    uint64_t offset = 0;
    uint64_t length = 0;
    bool found = false;
};

bool tablesInside(const unsigned char* data, size_t length, size_t offset, TableRange& glyf) {
    if (offset + 12 > length) {
        return false;
    }
    uint64_t tableCount = readU16(data + offset + 4);
    if (tableCount == 0 || offset + 12 + 16 * tableCount > length) {
        return false;
    }
    for (uint64_t i = 0; i < tableCount; i++) {
        const unsigned char* record = data + offset + 12 + 16 * i;
        uint64_t tableOffset = readU32(record + 8);
        uint64_t tableLength = readU32(record + 12);
        if (tableOffset + tableLength > length) {
            return false;
        }
        if (memcmp(record, "glyf", 4) == 0) {
            glyf.offset = tableOffset;
            glyf.length = tableLength;
            glyf.found = true;
        }
    }
    return true;
}

// A simple glyph's outline as stb_truetype walks it: contour ends that rise, flags and
// coordinates inside the record, and no contour of a single off-curve point (stb_truetype reads
// one vertex past its array for those).
bool simpleGlyphSound(const unsigned char* record, uint64_t size, int contours) {
    uint64_t at = 10;
    if (at + 2ull * static_cast<uint64_t>(contours) + 2 > size) {
        return false;
    }
    std::vector<int> ends(static_cast<size_t>(contours));
    int previous = -1;
    for (int c = 0; c < contours; c++) {
        ends[static_cast<size_t>(c)] = readU16(record + at);
        at += 2;
        if (ends[static_cast<size_t>(c)] <= previous) {
            return false;
        }
        previous = ends[static_cast<size_t>(c)];
    }
    at += 2 + readU16(record + at);
    size_t points = static_cast<size_t>(previous + 1);
    std::vector<uint8_t> flags;
    flags.reserve(points);
    while (flags.size() < points) {
        if (at >= size) {
            return false;
        }
        uint8_t flag = record[at++];
        size_t repeat = 1;
        if (flag & 8) {
            if (at >= size) {
                return false;
            }
            repeat += record[at++];
        }
        for (size_t r = 0; r < repeat && flags.size() < points; r++) {
            flags.push_back(flag);
        }
    }
    uint64_t coordinates = 0;
    for (uint8_t flag : flags) {
        coordinates += (flag & 2) ? 1 : (flag & 16) ? 0 : 2;
        coordinates += (flag & 4) ? 1 : (flag & 32) ? 0 : 2;
    }
    if (at + coordinates > size) {
        return false;
    }
    int start = 0;
    for (int end : ends) {
        if (end == start && (flags[static_cast<size_t>(start)] & 1) == 0) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

// Composite glyphs are drawn by drawing their components, recursively: a component that names
// a glyph outside the font, or a chain that comes back to itself, would send stb_truetype
// reading anywhere or recursing without end. Each composite must end inside its own record
// and its components must form no cycle (nor a chain deeper than any real font needs).
bool compositesSound(const unsigned char* data, uint64_t glyf, const std::vector<uint64_t>& starts) {
    constexpr int MAX_DEPTH = 16;
    size_t glyphCount = starts.size() - 1;
    std::vector<std::vector<uint16_t>> components(glyphCount);
    for (size_t g = 0; g < glyphCount; g++) {
        uint64_t begin = starts[g];
        uint64_t end = starts[g + 1];
        if (end <= begin || end - begin < 10) {
            continue;
        }
        const unsigned char* record = data + glyf + begin;
        int contours = static_cast<int16_t>(readU16(record));
        if (contours >= 0) {
            if (!simpleGlyphSound(record, end - begin, contours)) {
                return false;
            }
            continue;
        }
        uint64_t at = 10;
        for (;;) {
            if (begin + at + 4 > end) {
                return false;
            }
            uint16_t flags = readU16(record + at);
            uint16_t component = readU16(record + at + 2);
            if (component >= glyphCount) {
                return false;
            }
            components[g].push_back(component);
            at += 4 + ((flags & 1) ? 4 : 2);
            at += (flags & 8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0;
            if (begin + at > end) {
                return false;
            }
            if ((flags & 0x20) == 0) {
                break;
            }
        }
    }
    // Depth of every glyph's component tree; a glyph met again on its own path is a cycle.
    std::vector<int> depth(glyphCount, -1);
    std::vector<uint8_t> onPath(glyphCount, 0);
    std::vector<std::pair<size_t, size_t>> stack;
    for (size_t root = 0; root < glyphCount; root++) {
        if (depth[root] >= 0) {
            continue;
        }
        stack.push_back({root, 0});
        onPath[root] = 1;
        while (!stack.empty()) {
            size_t glyph = stack.back().first;
            size_t& next = stack.back().second;
            if (next < components[glyph].size()) {
                size_t child = components[glyph][next++];
                if (onPath[child] != 0 || stack.size() > MAX_DEPTH) {
                    return false;
                }
                if (depth[child] < 0) {
                    onPath[child] = 1;
                    stack.push_back({child, 0});
                }
                continue;
            }
            int deepest = 0;
            for (uint16_t child : components[glyph]) {
                deepest = std::max(deepest, depth[child] + 1);
            }
            if (deepest > MAX_DEPTH) {
                return false;
            }
            depth[glyph] = deepest;
            onPath[glyph] = 0;
            stack.pop_back();
        }
    }
    return true;
}

bool glyphOffsetsInside(const stbtt_fontinfo& info, const unsigned char* data, size_t length, const TableRange& glyf) {
    if (info.index_map <= 0 || static_cast<uint64_t>(info.index_map) + 8 > length) {
        return false;
    }
    if (info.glyf == 0) {
        // Outlines in CFF: stb_truetype reads those through buffers that know their size.
        return true;
    }
    if (!glyf.found || static_cast<uint64_t>(info.glyf) != glyf.offset || info.loca <= 0) {
        return false;
    }
    uint64_t entries = static_cast<uint64_t>(info.numGlyphs) + 1;
    uint64_t entrySize = info.indexToLocFormat == 0 ? 2 : 4;
    uint64_t loca = static_cast<uint64_t>(info.loca);
    if (info.indexToLocFormat > 1 || loca + entries * entrySize > length) {
        return false;
    }
    std::vector<uint64_t> starts(entries);
    for (uint64_t i = 0; i < entries; i++) {
        starts[i] = entrySize == 2 ? readU16(data + loca + 2 * i) * 2ull : readU32(data + loca + 4 * i);
        if (starts[i] > glyf.length) {
            return false;
        }
    }
    return compositesSound(data, glyf.offset, starts);
}

std::vector<int> glyphIndicesOf(const stbtt_fontinfo& info, const std::string& text) {
    std::vector<int> glyphIndices;
    for (uint32_t codePoint : decodeUtf8(text)) {
        glyphIndices.push_back(stbtt_FindGlyphIndex(&info, static_cast<int>(codePoint)));
    }
    return glyphIndices;
}

// Walks the pen along the glyphs (advances and kerning at `scale`), calling visit(index, penX)
// at each glyph's origin; returns the whole advance.
template <class Visit>
float walkPen(const stbtt_fontinfo& info, const std::vector<int>& glyphIndices, float startX, float scale, Visit visit) {
    float pen = startX;
    for (size_t i = 0; i < glyphIndices.size(); i++) {
        if (i > 0) {
            pen += static_cast<float>(stbtt_GetGlyphKernAdvance(&info, glyphIndices[i - 1], glyphIndices[i])) * scale;
        }
        visit(i, pen);
        int advanceWidth = 0;
        int leftSideBearing = 0;
        stbtt_GetGlyphHMetrics(&info, glyphIndices[i], &advanceWidth, &leftSideBearing);
        pen += static_cast<float>(advanceWidth) * scale;
    }
    return pen - startX;
}

uint64_t glyphKey(size_t face, int rasterSize, int glyphIndex) {
    return (static_cast<uint64_t>(face) << 48) | (static_cast<uint64_t>(rasterSize) << 32) | static_cast<uint32_t>(glyphIndex);
}

}  // namespace

struct GlyphAtlas::FontFace {
    std::string name;
    std::vector<unsigned char> bytes;
    stbtt_fontinfo info{};
    int ascent = 0;
    int descent = 0;
    int lineGap = 0;
    size_t id = 0;
};

GlyphAtlas::GlyphAtlas(const AtlasParams& params_, std::unique_ptr<GlyphAtlasRenderer> renderer_)
    : params(params_),
      renderer(std::move(renderer_)),
      atlasWidth(std::max(1, std::min(params_.width, params_.maxWidth))),
      atlasHeight(std::max(1, std::min(params_.height, params_.maxHeight))),
      packer(atlasWidth, atlasHeight) {
    params.maxWidth = std::max(params.maxWidth, atlasWidth);
    params.maxHeight = std::max(params.maxHeight, atlasHeight);
    params.rasterSizeLimit = std::max(params.rasterSizeLimit, SMALLEST_RASTER_SIZE);
    bitmap.assign(static_cast<size_t>(atlasWidth) * static_cast<size_t>(atlasHeight), 0);
    dirty[0] = atlasWidth;
    dirty[1] = atlasHeight;
    dirty[2] = 0;
    dirty[3] = 0;
}

GlyphAtlas::~GlyphAtlas() = default;

bool GlyphAtlas::init() {
    return renderer != nullptr && renderer->create(atlasWidth, atlasHeight);
}

void GlyphAtlas::setErrorCallback(ErrorCallback callback, void* userData) {
    errorCallback = callback;
    errorUserData = userData;
}

void GlyphAtlas::report(int error, int value) {
    if (errorCallback != nullptr) {
        errorCallback(errorUserData, error, value);
    }
}

int GlyphAtlas::addFont(const std::string& name, const unsigned char* data, size_t length) {
    if (data == nullptr || length < 12) {
        return -1;
    }
    auto face = std::make_unique<FontFace>();
    face->name = name;
    face->bytes.assign(data, data + length);
    face->bytes.resize(length + READ_MARGIN, 0);
    const unsigned char* bytes = face->bytes.data();
    int offset = stbtt_GetFontOffsetForIndex(bytes, 0);
    TableRange glyf;
    if (offset < 0 || !tablesInside(bytes, length, static_cast<size_t>(offset), glyf)) {
        return -1;
    }
    if (stbtt_InitFont(&face->info, bytes, offset) == 0 || face->info.numGlyphs <= 0 ||
        !glyphOffsetsInside(face->info, bytes, length, glyf)) {
        return -1;
    }
    stbtt_GetFontVMetrics(&face->info, &face->ascent, &face->descent, &face->lineGap);
    if (face->ascent - face->descent <= 0) {
        return -1;
    }
    face->id = faces.size();
    faces.push_back(std::move(face));
    return static_cast<int>(faces.size() - 1);
}

void GlyphAtlas::clearState() {
    states[stateCount - 1] = State();
}

void GlyphAtlas::pushState() {
    if (stateCount >= MAX_STATES) {
        report(STATES_OVERFLOW, 0);
        return;
    }
    states[stateCount] = states[stateCount - 1];
    stateCount++;
}

void GlyphAtlas::popState() {
    if (stateCount <= 1) {
        report(STATES_UNDERFLOW, 0);
        return;
    }
    stateCount--;
}

void GlyphAtlas::setFont(int fontId) {
    state().font = fontId;
}

void GlyphAtlas::setSize(float size) {
    state().size = size;
}

void GlyphAtlas::setColor(uint32_t rgba) {
    state().color = rgba;
}

void GlyphAtlas::setAlign(int align) {
    state().align = align;
}

GlyphAtlas::FontFace* GlyphAtlas::currentFace() {
    int id = state().font;
    if (id < 0 || static_cast<size_t>(id) >= faces.size()) {
        return nullptr;
    }
    return faces[static_cast<size_t>(id)].get();
}

bool GlyphAtlas::verticalMetrics(float& ascender, float& descender, float& lineHeight) {
    FontFace* face = currentFace();
    if (face == nullptr) {
        return false;
    }
    float scale = stbtt_ScaleForPixelHeight(&face->info, state().size);
    ascender = static_cast<float>(face->ascent) * scale;
    descender = static_cast<float>(face->descent) * scale;
    lineHeight = static_cast<float>(face->ascent - face->descent + face->lineGap) * scale;
    return true;
}

bool GlyphAtlas::grow() {
    if (atlasWidth >= params.maxWidth && atlasHeight >= params.maxHeight) {
        return false;
    }
    int width = std::min(params.maxWidth, atlasWidth * 2);
    int height = std::min(params.maxHeight, atlasHeight * 2);
    std::vector<uint8_t> grown(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    for (int row = 0; row < atlasHeight; row++) {
        memcpy(&grown[static_cast<size_t>(row) * static_cast<size_t>(width)], &bitmap[static_cast<size_t>(row) * static_cast<size_t>(atlasWidth)],
               static_cast<size_t>(atlasWidth));
    }
    if (renderer == nullptr || !renderer->resize(width, height, grown.data())) {
        // Stay at the size the texture has; the caller then empties the atlas instead.
        params.maxWidth = atlasWidth;
        params.maxHeight = atlasHeight;
        return false;
    }
    bitmap.swap(grown);
    atlasWidth = width;
    atlasHeight = height;
    packer.expand(width, height);
    // The whole bitmap went up with the resize.
    dirty[0] = atlasWidth;
    dirty[1] = atlasHeight;
    dirty[2] = 0;
    dirty[3] = 0;
    return true;
}

void GlyphAtlas::resetAtlas() {
    glyphs.clear();
    packer.reset();
    std::fill(bitmap.begin(), bitmap.end(), 0);
    markDirty(0, 0, atlasWidth, atlasHeight);
    resetCount++;
}

void GlyphAtlas::markDirty(int x, int y, int width, int height) {
    dirty[0] = std::min(dirty[0], x);
    dirty[1] = std::min(dirty[1], y);
    dirty[2] = std::max(dirty[2], x + width);
    dirty[3] = std::max(dirty[3], y + height);
}

void GlyphAtlas::flush() {
    if (dirty[0] < dirty[2] && dirty[1] < dirty[3] && renderer != nullptr) {
        renderer->update(dirty[0], dirty[1], dirty[2] - dirty[0], dirty[3] - dirty[1],
                         &bitmap[static_cast<size_t>(dirty[1]) * static_cast<size_t>(atlasWidth) + static_cast<size_t>(dirty[0])],
                         atlasWidth);
    }
    dirty[0] = atlasWidth;
    dirty[1] = atlasHeight;
    dirty[2] = 0;
    dirty[3] = 0;
}

const GlyphAtlas::Glyph* GlyphAtlas::findOrAddGlyph(FontFace& face, int glyphIndex, int rasterSize, bool& full) {
    full = false;
    uint64_t key = glyphKey(face.id, rasterSize, glyphIndex);
    auto found = glyphs.find(key);
    if (found != glyphs.end()) {
        return &found->second;
    }
    float scale = stbtt_ScaleForPixelHeight(&face.info, static_cast<float>(rasterSize));
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    stbtt_GetGlyphBitmapBox(&face.info, glyphIndex, scale, scale, &x0, &y0, &x1, &y1);
    Glyph glyph;
    glyph.offsetX = x0;
    glyph.offsetY = y0;
    glyph.width = std::max(0, x1 - x0);
    glyph.height = std::max(0, y1 - y0);
    if (glyph.width > 0 && glyph.height > 0) {
        int paddedWidth = glyph.width + 2 * PADDING;
        int paddedHeight = glyph.height + 2 * PADDING;
        while (!packer.add(paddedWidth, paddedHeight, glyph.atlasX, glyph.atlasY)) {
            if (!grow()) {
                full = true;
                return nullptr;
            }
        }
        size_t start = static_cast<size_t>(glyph.atlasY + PADDING) * static_cast<size_t>(atlasWidth) + static_cast<size_t>(glyph.atlasX + PADDING);
        stbtt_MakeGlyphBitmap(&face.info, &bitmap[start], glyph.width, glyph.height, atlasWidth, scale, scale, glyphIndex);
        markDirty(glyph.atlasX, glyph.atlasY, paddedWidth, paddedHeight);
    }
    return &glyphs.emplace(key, glyph).first->second;
}

bool GlyphAtlas::makeResident(FontFace& face, const std::vector<int>& glyphIndices, int rasterSize, std::vector<const Glyph*>& out) {
    // Two rounds at most: the second starts from an empty atlas.
    for (int round = 0; round < 2; round++) {
        out.clear();
        bool full = false;
        for (int glyphIndex : glyphIndices) {
            const Glyph* glyph = findOrAddGlyph(face, glyphIndex, rasterSize, full);
            if (full) {
                break;
            }
            out.push_back(glyph);
        }
        if (!full) {
            return true;
        }
        report(ATLAS_FULL, 0);
        if (round == 0) {
            resetAtlas();
        }
    }
    // The glyphs in `out` stay where they are (the atlas is not emptied under them), so the
    // caller may still draw them.
    return false;
}

void GlyphAtlas::layout(FontFace& face, float x, float y, const std::vector<int>& glyphIndices, float& startX, float& baseline,
                        float& advance) {
    float scale = stbtt_ScaleForPixelHeight(&face.info, state().size);
    advance = walkPen(face.info, glyphIndices, 0.0f, scale, [](size_t, float) {});
    int align = state().align;
    startX = x;
    if (align & ALIGN_CENTER) {
        startX -= advance * 0.5f;
    } else if (align & ALIGN_RIGHT) {
        startX -= advance;
    }
    baseline = y;
    float ascender = static_cast<float>(face.ascent) * scale;
    float descender = static_cast<float>(face.descent) * scale;
    if (align & ALIGN_TOP) {
        baseline -= ascender;
    } else if (align & ALIGN_MIDDLE) {
        baseline -= (ascender + descender) * 0.5f;
    } else if (align & ALIGN_BOTTOM) {
        baseline -= descender;
    }
}

float GlyphAtlas::textBounds(float x, float y, const std::string& text, float bounds[4]) {
    bounds[0] = bounds[1] = bounds[2] = bounds[3] = 0.0f;
    FontFace* face = currentFace();
    if (face == nullptr) {
        return 0.0f;
    }
    std::vector<int> glyphIndices = glyphIndicesOf(face->info, text);
    float startX = 0.0f;
    float baseline = 0.0f;
    float advance = 0.0f;
    layout(*face, x, y, glyphIndices, startX, baseline, advance);
    float scale = stbtt_ScaleForPixelHeight(&face->info, state().size);
    bool any = false;
    walkPen(face->info, glyphIndices, startX, scale, [&](size_t i, float pen) {
        int x0 = 0;
        int y0 = 0;
        int x1 = 0;
        int y1 = 0;
        if (stbtt_GetGlyphBox(&face->info, glyphIndices[i], &x0, &y0, &x1, &y1) == 0 || x1 <= x0 || y1 <= y0) {
            return;
        }
        float left = pen + static_cast<float>(x0) * scale;
        float right = pen + static_cast<float>(x1) * scale;
        float bottom = baseline + static_cast<float>(y0) * scale;
        float top = baseline + static_cast<float>(y1) * scale;
        bounds[0] = any ? std::min(bounds[0], left) : left;
        bounds[1] = any ? std::min(bounds[1], bottom) : bottom;
        bounds[2] = any ? std::max(bounds[2], right) : right;
        bounds[3] = any ? std::max(bounds[3], top) : top;
        any = true;
    });
    return advance;
}

float GlyphAtlas::drawText(float x, float y, const std::string& text) {
    FontFace* face = currentFace();
    float size = state().size;
    if (face == nullptr || !(size > 0.0f) || !std::isfinite(size)) {
        return x;
    }
    std::vector<int> glyphIndices = glyphIndicesOf(face->info, text);
    int rasterSize = static_cast<int>(std::ceil(std::min(size, static_cast<float>(params.rasterSizeLimit))));
    rasterSize = std::max(1, rasterSize);
    std::vector<const Glyph*> resident;
    while (!makeResident(*face, glyphIndices, rasterSize, resident) && rasterSize > SMALLEST_RASTER_SIZE) {
        // More distinct glyphs than the largest atlas holds at this size: smaller glyphs, all of them.
        rasterSize = std::max(SMALLEST_RASTER_SIZE, rasterSize * 2 / 3);
    }
    flush();

    float startX = 0.0f;
    float baseline = 0.0f;
    float advance = 0.0f;
    layout(*face, x, y, glyphIndices, startX, baseline, advance);
    float scale = stbtt_ScaleForPixelHeight(&face->info, size);
    float toSize = size / static_cast<float>(rasterSize);
    uint32_t color = state().color;
    uint8_t rgba[4] = {static_cast<uint8_t>(color & 0xFF), static_cast<uint8_t>((color >> 8) & 0xFF),
                       static_cast<uint8_t>((color >> 16) & 0xFF), static_cast<uint8_t>((color >> 24) & 0xFF)};
    vertices.clear();
    walkPen(face->info, glyphIndices, startX, scale, [&](size_t i, float pen) {
        const Glyph* glyph = i < resident.size() ? resident[i] : nullptr;
        if (glyph == nullptr || glyph->width <= 0 || glyph->height <= 0) {
            return;
        }
        float left = pen + static_cast<float>(glyph->offsetX) * toSize;
        float right = left + static_cast<float>(glyph->width) * toSize;
        float top = baseline - static_cast<float>(glyph->offsetY) * toSize;
        float bottom = top - static_cast<float>(glyph->height) * toSize;
        float u0 = static_cast<float>(glyph->atlasX + PADDING) / static_cast<float>(atlasWidth);
        float v0 = static_cast<float>(glyph->atlasY + PADDING) / static_cast<float>(atlasHeight);
        float u1 = static_cast<float>(glyph->atlasX + PADDING + glyph->width) / static_cast<float>(atlasWidth);
        float v1 = static_cast<float>(glyph->atlasY + PADDING + glyph->height) / static_cast<float>(atlasHeight);
        // Two triangles; the glyph's top row is its first atlas row.
        const GlyphVertex corners[6] = {
            {left, top, u0, v0, {rgba[0], rgba[1], rgba[2], rgba[3]}},
            {left, bottom, u0, v1, {rgba[0], rgba[1], rgba[2], rgba[3]}},
            {right, bottom, u1, v1, {rgba[0], rgba[1], rgba[2], rgba[3]}},
            {left, top, u0, v0, {rgba[0], rgba[1], rgba[2], rgba[3]}},
            {right, bottom, u1, v1, {rgba[0], rgba[1], rgba[2], rgba[3]}},
            {right, top, u1, v0, {rgba[0], rgba[1], rgba[2], rgba[3]}},
        };
        vertices.insert(vertices.end(), corners, corners + 6);
    });
    if (!vertices.empty() && renderer != nullptr) {
        renderer->draw(vertices.data(), static_cast<int>(vertices.size()));
    }
    return startX + advance;
}

}  // namespace font
