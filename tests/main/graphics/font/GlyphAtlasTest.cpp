// The glyph atlas without OpenGL: a recording back end keeps the texture as the atlas uploads
// it and the triangles it draws, so each drawn glyph can be checked against the pixels a GPU
// would sample. DejaVu Sans (Debian's fonts-dejavu-core) is the font.

#include "graphics/font/GlyphAtlas.h"
#include "graphics/font/Utf8.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Only make() and the tests that damage or cut the file read this path; make() stops with a
// message if the file is absent.
const char* const DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// 200 characters with letters, digits, punctuation and the Swedish vowels.
const std::string PARAGRAPH =
    "The quick brown fox jumps over the lazy dog 0123456789 times; \xC3\x85sa, \xC3\x84rla och "
    "\xC3\x96rjan s\xC3\xA5g att v\xC3\xA4gen var \xC3\xB6" "de. Pack my box with five dozen liquor "
    "jugs! Sphinx of black quartz, judge my vow? (42 + 17 = 59)!?";

// Stands in for the GPU with one byte of coverage per pixel in row order. It holds the current
// texture and the vertices of the latest draw only, so a test has to look at them before it draws
// again.
class RecordingRenderer : public font::GlyphAtlasRenderer {
public:
    // The texture starts zeroed, so an area that was never uploaded sums to 0 in inkUnder().
    bool create(int w, int h) override {
        width = w;
        height = h;
        texture.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
        return true;
    }
    // A refusal leaves the size and the texture as they were. On success the new pixels replace
    // the whole texture, so they must hold w * h bytes without gaps between rows.
    bool resize(int w, int h, const uint8_t* pixels) override {
        if (refuseResize) {
            return false;
        }
        width = w;
        height = h;
        texture.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h));
        resizes++;
        return true;
    }
    // The rows lie stride bytes apart in the source but width bytes apart in the texture. In a 64
    // wide texture, row 1 of a rectangle at x 3, y 2 goes to byte 3 * 64 + 3 = 195. Nothing is
    // clipped here: the rectangle has to lie inside the texture.
    void update(int x, int y, int w, int h, const uint8_t* pixels, int stride) override {
        for (int row = 0; row < h; row++) {
            memcpy(&texture[static_cast<size_t>(y + row) * static_cast<size_t>(width) + static_cast<size_t>(x)],
                   pixels + static_cast<size_t>(row) * static_cast<size_t>(stride), static_cast<size_t>(w));
        }
    }
    // Replaces what was drawn before. The quad counts in the tests therefore also rely on a text
    // arriving in a single draw.
    void draw(const font::GlyphVertex* vertices, int count) override { drawn.assign(vertices, vertices + count); }

    // Summed coverage under the atlas rectangle a quad samples.
    long inkUnder(const font::GlyphVertex* quad) const {
        // Corners 0 and 2 lie diagonally opposite, and taking min and max makes the result
        // independent of which way up the quad is. Texture coordinates are fractions of the
        // present size, so u = 10/64 in a 64 wide atlas becomes column 10; rounding absorbs the
        // float error that truncation would turn into column 9.
        int x0 = static_cast<int>(std::lround(std::min(quad[0].u, quad[2].u) * static_cast<float>(width)));
        int x1 = static_cast<int>(std::lround(std::max(quad[0].u, quad[2].u) * static_cast<float>(width)));
        int y0 = static_cast<int>(std::lround(std::min(quad[0].v, quad[2].v) * static_cast<float>(height)));
        int y1 = static_cast<int>(std::lround(std::max(quad[0].v, quad[2].v) * static_cast<float>(height)));
        long sum = 0;
        for (int y = y0; y < y1; y++) {
            for (int x = x0; x < x1; x++) {
                sum += texture[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            }
        }
        return sum;
    }

    int width = 0;
    int height = 0;
    int resizes = 0;
    // Set by a test after make() to play a back end that cannot provide a larger texture.
    bool refuseResize = false;
    std::vector<uint8_t> texture;
    std::vector<font::GlyphVertex> drawn;
};

struct Reported {
    int error;
    int value;
};

// Runs as the atlas's error callback; userData is the fixture's vector given in make(). Reports
// are appended, so reported[0] is the first error and back() the latest.
void record(void* userData, int error, int value) {
    static_cast<std::vector<Reported>*>(userData)->push_back({error, value});
}

class GlyphAtlasTest : public ::testing::Test {
protected:
    // Has to run first in each test, as atlas and renderer are null until then. With maxWidth
    // equal to width the atlas has no room to grow. An ASSERT that fails in here ends only this
    // helper, not the test that called it.
    void make(int width, int maxWidth, int rasterLimit) {
        font::AtlasParams params;
        params.width = params.height = width;
        params.maxWidth = params.maxHeight = maxWidth;
        params.rasterSizeLimit = rasterLimit;
        auto owned = std::make_unique<RecordingRenderer>();
        // Taken before the move, which leaves owned empty; the tests reach the recorded data
        // through this pointer, so it is good only while the atlas keeps the renderer.
        renderer = owned.get();
        atlas = std::make_unique<font::GlyphAtlas>(params, std::move(owned));
        ASSERT_TRUE(atlas->init());
        atlas->setErrorCallback(record, &reported);
        ASSERT_TRUE(test::fileExists(DEJAVU)) << "fonts-dejavu-core is needed";
        std::string bytes = test::readFile(DEJAVU);
        fontId = atlas->addFont("dejavu", reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        ASSERT_EQ(fontId, 0);
        atlas->setFont(fontId);
    }

    // Every visible character has its quad, and every quad samples ink from the uploaded atlas.
    ::testing::AssertionResult complete(const std::string& text) const {
        // Only the space is left out, so the text must not contain other characters without ink,
        // such as tabs. "\xC3\x85sa" is four bytes and counts as three.
        size_t visible = 0;
        for (char c : text) {
            // Spaces have no quad; a multi-byte character counts once (by its lead byte).
            if (c != ' ' && (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
                visible++;
            }
        }
        // A quad is two triangles, six vertices. This check also keeps the loop below inside the
        // drawn vertices.
        if (renderer->drawn.size() != visible * 6) {
            return ::testing::AssertionFailure() << renderer->drawn.size() / 6 << " quads for " << visible << " characters";
        }
        for (size_t q = 0; q < visible; q++) {
            if (renderer->inkUnder(&renderer->drawn[q * 6]) == 0) {
                return ::testing::AssertionFailure() << "quad " << q << " samples an empty atlas area";
            }
        }
        return ::testing::AssertionSuccess();
    }

    RecordingRenderer* renderer = nullptr;
    std::unique_ptr<font::GlyphAtlas> atlas;
    std::vector<Reported> reported;
    int fontId = -1;
};

// The atlas has to grow while one text is being laid out, and the quads placed before the growth
// must still be right after it.
TEST_F(GlyphAtlasTest, ParagraphDrawsEveryGlyphFromTheUploadedAtlas) {
    // Counts code points, not bytes: the six Swedish vowels take two bytes each, so the string is
    // 206 bytes long.
    ASSERT_EQ(font::decodeUtf8(PARAGRAPH).size(), 200u);
    make(64, 4096, 128);
    atlas->setSize(450.0f);
    atlas->drawText(0.0f, 0.0f, PARAGRAPH);
    // The coordinates are scaled by the final texture size, so a quad still expressed in fractions
    // of an earlier, smaller atlas would point at the wrong place.
    EXPECT_TRUE(complete(PARAGRAPH));
    EXPECT_GT(renderer->resizes, 0) << "a 64 x 64 atlas had to grow";
    EXPECT_TRUE(reported.empty());

    // These characters all occur in the paragraph, so they show that glyphs placed earlier can
    // still be drawn from the grown atlas.
    for (const std::string& text : {std::string("\xC3\x85\xC3\xA4\xC3\xB6"), std::string("0123456789")}) {
        atlas->drawText(0.0f, 0.0f, text);
        EXPECT_TRUE(complete(text)) << text;
    }
}

TEST_F(GlyphAtlasTest, AFullAtlasIsEmptiedOrRasterisesSmallerButNeverDropsGlyphs) {
    // 96 x 96 at most, glyphs up to 40 pixels: about a dozen fit at once.
    make(96, 96, 40);
    atlas->setSize(100.0f);
    atlas->drawText(0.0f, 0.0f, "0123456789");
    EXPECT_TRUE(complete("0123456789"));
    EXPECT_TRUE(reported.empty());

    // None of these glyphs is among the digits, so they need space that the digits occupy.
    const std::string letters = "ABCDEFGHIJ";
    atlas->drawText(0.0f, 0.0f, letters);
    EXPECT_TRUE(complete(letters)) << "the digits made room";
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported[0].error, font::ATLAS_FULL);
    EXPECT_GE(atlas->getResetCount(), 1);

    // More distinct glyphs than an empty atlas holds at 40 pixels.
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    atlas->drawText(0.0f, 0.0f, alphabet);
    EXPECT_TRUE(complete(alphabet));
    // The first two vertices are the top-left and bottom-left corners of the A. At size 100 the
    // cap height is 100 * 1493 / 2384 = 62.6. The tolerance is wide because a small raster is
    // enlarged: from 20 pixels to 100, one raster pixel becomes 5 units.
    float top = renderer->drawn[0].y;
    float bottom = renderer->drawn[1].y;
    // Cap height 1493 of 2384 units (ascender to descender) in DejaVu Sans.
    EXPECT_NEAR(top - bottom, 62.6f, 8.0f) << "drawn at the size asked, whatever the raster size";
}

// The limit of 1024 would permit growth, so it is the back end's refusal that keeps the atlas at
// 64.
TEST_F(GlyphAtlasTest, AnAtlasThatCannotGrowIsEmptiedInstead) {
    make(64, 1024, 40);
    renderer->refuseResize = true;
    atlas->setSize(100.0f);
    atlas->drawText(0.0f, 0.0f, "0123456789");
    EXPECT_TRUE(complete("0123456789"));
    EXPECT_EQ(atlas->getAtlasWidth(), 64);
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported[0].error, font::ATLAS_FULL);
}

TEST_F(GlyphAtlasTest, TextThatCannotFitEvenSmallIsReportedAndDrawsWhatFits) {
    // 16 x 16 at most: not even the smallest rasters of a whole alphabet fit.
    make(16, 16, 40);
    atlas->setSize(100.0f);
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    atlas->drawText(0.0f, 0.0f, alphabet);
    ASSERT_FALSE(reported.empty());
    // Looks at the last report, since emptying the atlas along the way may have been reported
    // before it.
    EXPECT_EQ(reported.back().error, font::ATLAS_FULL);
    size_t quads = renderer->drawn.size() / 6;
    EXPECT_GT(quads, 0u);
    EXPECT_LT(quads, alphabet.size());
    for (size_t q = 0; q < quads; q++) {
        EXPECT_GT(renderer->inkUnder(&renderer->drawn[q * 6]), 0) << "a drawn glyph samples its own pixels, quad " << q;
    }
}

// With y up the ascender is positive and the descender negative, and a glyph's top has the larger
// y.
TEST_F(GlyphAtlasTest, CentreAndMiddleAlignmentWithYUp) {
    make(512, 4096, 128);
    atlas->setSize(100.0f);
    float ascender = 0.0f;
    float descender = 0.0f;
    float lineHeight = 0.0f;
    ASSERT_TRUE(atlas->verticalMetrics(ascender, descender, lineHeight));
    EXPECT_GT(ascender, 0.0f);
    EXPECT_LT(descender, 0.0f);
    EXPECT_NEAR(ascender - descender, 100.0f, 0.5f) << "the size is ascender to descender";

    float bounds[4];
    float advance = atlas->textBounds(0.0f, 0.0f, "Hg", bounds);
    atlas->setAlign(font::ALIGN_CENTER | font::ALIGN_MIDDLE);
    float end = atlas->drawText(300.0f, 200.0f, "Hg");
    // Centring starts the pen at 300 - advance / 2. An advance of 130 would run from 235 to 365.
    EXPECT_NEAR(end, 300.0f + advance / 2.0f, 0.01f) << "centred on x: the pen ends half the advance to the right";
    ASSERT_EQ(renderer->drawn.size(), 12u);
    // The middle of the line, halfway between ascender and descender, is put at y 200. With 80 and
    // -20 the baseline would be 200 - 30 = 170, and the line would reach from 150 to 250.
    float baseline = 200.0f - (ascender + descender) / 2.0f;
    const font::GlyphVertex* h = &renderer->drawn[0];
    const font::GlyphVertex* g = &renderer->drawn[6];
    // Corners: top-left, bottom-left, bottom-right, ...; y grows upwards.
    EXPECT_GT(h[0].y, h[1].y);
    EXPECT_NEAR(h[1].y, baseline, 1.5f) << "H sits on the baseline";
    EXPECT_NEAR(h[0].y - h[1].y, 62.6f, 2.0f) << "cap height of DejaVu Sans";
    EXPECT_LT(g[1].y, baseline - 15.0f) << "g descends below it";
    EXPECT_LT(h[0].v, h[1].v) << "the top of a glyph is its first atlas row";

    atlas->setAlign(font::ALIGN_LEFT | font::ALIGN_BASELINE);
    atlas->drawText(300.0f, 200.0f, "H");
    EXPECT_NEAR(renderer->drawn[1].y, 200.0f, 1.5f);
    // H has a small gap between the pen position and its stem, so its quad starts just right of
    // 300; centred text would start left of it.
    EXPECT_GT(renderer->drawn[0].x, 300.0f);
    EXPECT_LT(renderer->drawn[0].x, 320.0f);
}

TEST_F(GlyphAtlasTest, StateStackErrorsReachTheCallback) {
    make(64, 64, 32);
    // Counts from 1 because one state exists from the start: MAX_STATES - 1 pushes fill the stack
    // and the next one is refused. The refused push must not count, or the last popState() below
    // would still find a state to remove.
    for (int i = 1; i < font::GlyphAtlas::MAX_STATES; i++) {
        atlas->pushState();
    }
    EXPECT_TRUE(reported.empty());
    atlas->pushState();
    for (int i = 1; i < font::GlyphAtlas::MAX_STATES; i++) {
        atlas->popState();
    }
    atlas->popState();
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0].error, font::STATES_OVERFLOW);
    EXPECT_EQ(reported[1].error, font::STATES_UNDERFLOW);
}

// Big-endian fields of a font file, and where its tables are.
uint32_t be(const std::string& b, size_t at, int bytes) {
    // Each byte moves the earlier ones up by eight bits: 01 02 gives 0x0102 = 258. The cast to
    // unsigned char matters where char is signed, as a byte such as 0xC3 would otherwise set all
    // the upper bits. Four bytes are the most that fit.
    uint32_t value = 0;
    for (int i = 0; i < bytes; i++) {
        value = (value << 8) | static_cast<unsigned char>(b[at + static_cast<size_t>(i)]);
    }
    return value;
}
// Overwrites in place from the last byte to the first, so the file keeps its length and its other
// offsets stay valid. Bits beyond the given number of bytes are dropped.
void putBe(std::string& b, size_t at, int bytes, uint32_t value) {
    for (int i = bytes - 1; i >= 0; i--, value >>= 8) {
        b[at + static_cast<size_t>(i)] = static_cast<char>(value & 0xFF);
    }
}
// A TrueType file starts with a 12 byte header, with the table count at byte 4, followed by 16
// byte records that hold the tag first and the table's offset at byte 8. A missing table gives 0,
// which cannot be a real offset because the header is there.
size_t tableOffset(const std::string& b, const char* tag) {
    for (uint32_t i = 0; i < be(b, 4, 2); i++) {
        if (b.compare(12 + 16 * i, 4, tag) == 0) {
            return be(b, 12 + 16 * i + 8, 4);
        }
    }
    return 0;
}

TEST_F(GlyphAtlasTest, DamagedGlyphDataIsRefusedBeforeItIsRead) {
    make(64, 64, 32);
    const std::string good = test::readFile(DEJAVU);
    size_t loca = tableOffset(good, "loca");
    size_t glyf = tableOffset(good, "glyf");
    // This field of "head" tells how "loca" stores glyph offsets: 1 means four bytes each, 0 means
    // two bytes holding half the offset.
    bool longOffsets = be(good, tableOffset(good, "head") + 50, 2) == 1;
    int entry = longOffsets ? 4 : 2;
    ASSERT_GT(loca, 0u);
    ASSERT_GT(glyf, 0u);

    std::string farGlyph = good;
    // Changes where glyph 10 starts; with long offsets that is almost 2 GB into the glyph data.
    putBe(farGlyph, loca + 10u * static_cast<size_t>(entry), entry, longOffsets ? 0x7FFFFFF0u : 0xFFF0u);

    // The first composite glyph made to contain itself.
    std::string cycle = good;
    uint32_t glyphs = be(good, tableOffset(good, "maxp") + 4, 2);
    bool changed = false;
    for (uint32_t g = 0; g < glyphs && !changed; g++) {
        size_t at = loca + g * static_cast<size_t>(entry);
        size_t start = glyf + be(good, at, entry) * (longOffsets ? 1u : 2u);
        // The end of a glyph is the start of the next one. "loca" has one entry more than there
        // are glyphs, so this also works for the last.
        size_t end = glyf + be(good, at + static_cast<size_t>(entry), entry) * (longOffsets ? 1u : 2u);
        // Equal offsets mean a glyph without an outline, which has no header to read. A negative
        // contour count marks a composite glyph; the cast turns the stored 0xFFFF into -1.
        if (end > start && static_cast<int16_t>(be(good, start, 2)) < 0) {
            // The glyph header takes 10 bytes and the first component's flags 2, so its glyph
            // index is at byte 12.
            putBe(cycle, start + 12, 2, g);
            changed = true;
        }
    }
    ASSERT_TRUE(changed) << "DejaVu Sans has composite glyphs";

    for (const std::string* damaged : {&farGlyph, &cycle}) {
        EXPECT_EQ(atlas->addFont("damaged", reinterpret_cast<const unsigned char*>(damaged->data()), damaged->size()), -1);
    }
}

TEST_F(GlyphAtlasTest, BytesThatAreNoTrueTypeFontAreRefused) {
    make(64, 64, 32);
    std::string bytes = test::readFile(DEJAVU);
    std::string garbage(4096, 'x');
    std::string header = bytes.substr(0, 12);
    struct Case {
        const char* name;
        std::string data;
    } cases[] = {
        {"empty", ""},
        {"text", garbage},
        {"header only", header},
        {"truncated", bytes.substr(0, bytes.size() / 2)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(atlas->addFont(c.name, reinterpret_cast<const unsigned char*>(c.data.data()), c.data.size()), -1) << c.name;
    }
    // Refused data must not use up an index: make() got 0, so the next good font gets 1.
    EXPECT_EQ(atlas->addFont("again", reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()), 1);
}

}  // namespace
