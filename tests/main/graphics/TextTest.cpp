// Text drawn by the running player: DejaVu Sans (Debian's fonts-dejavu-core) copied into the
// test project, drawn from script on a small canvas and read back. Complete strings (every
// glyph's ink present, counted as separate runs of inked columns), centred on the position
// asked for, in 2D and through the camera in 3D, compared with reviewed references; fonts that
// are missing or no TrueType fonts, and a reload that replaces the atlas.

#include "graphics/FontFontStash.h"
#include "graphics/font/GlyphAtlas.h"
#include "graphics/font/GlyphAtlasOpenGl.h"
#include "io/MemoryManager.h"
#include "support/GoldenImage.h"
#include "support/PlayerRun.h"
#include "support/ScriptTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const char* const DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string SWEDISH = "\xC3\x85\xC3\xA4\xC3\xB6";  // Åäö
const std::string DIGITS = "0123456789";
// 200 characters in five lines of 40.
const std::string PARAGRAPH[5] = {
    "The quick brown fox jumps over the lazy ",
    "dog 0123456789 times; \xC3\x85sa och \xC3\x96rjan s\xC3\xA5g ",
    "att v\xC3\xA4gen var \xC3\xB6" "de. Pack my box with five",
    " dozen liquor jugs! Sphinx of black quar",
    "tz, judge my vow? (42 + 17 = 59) #end!!!",
};

constexpr int CANVAS_WIDTH = 384;
constexpr int CANVAS_HEIGHT = 216;

// Where a canvas has ink (anything clearly brighter than the black background).
struct Ink {
    int left = 0;
    int right = -1;  // inclusive
    int bottom = 0;  // y up, as the demos count
    int top = -1;
    int columnRuns = 0;
    bool any() const { return right >= left; }
    double centreX() const { return (left + right + 1) / 2.0; }
    double centreY() const { return (bottom + top + 1) / 2.0; }
};

Ink findInk(const test::RgbaImage& canvas) {
    Ink ink;
    ink.left = canvas.width;
    ink.bottom = canvas.height;
    std::vector<bool> column(static_cast<size_t>(canvas.width), false);
    for (int y = 0; y < canvas.height; y++) {
        for (int x = 0; x < canvas.width; x++) {
            auto pixel = canvas.at(x, y);
            if (std::max({pixel[0], pixel[1], pixel[2]}) > 96) {
                int up = canvas.height - 1 - y;
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.bottom = std::min(ink.bottom, up);
                ink.top = std::max(ink.top, up);
                column[static_cast<size_t>(x)] = true;
            }
        }
    }
    for (int x = 0; x < canvas.width; x++) {
        if (column[static_cast<size_t>(x)] && (x == 0 || !column[static_cast<size_t>(x - 1)])) {
            ink.columnRuns++;
        }
    }
    return ink;
}

class TextTest : public ::testing::Test {
protected:
    void start(const std::string& demo = "") {
        ASSERT_TRUE(test::fileExists(DEJAVU)) << "fonts-dejavu-core is needed";
        run.write("script.json", R"({"length": 0, "graphics": {"canvasWidth": 384, "canvasHeight": 216,
            "clearColor": {"r": 0, "g": 0, "b": 0, "a": 1}}})");
        run.write("DejaVuSans.ttf", test::readFile(DEJAVU));
        if (!demo.empty()) {
            run.write("Demo.js", demo);
        }
        startLog = test::captureOutput([this]() { started = run.start(CANVAS_WIDTH, CANVAS_HEIGHT); });
        ASSERT_TRUE(started) << startLog;
    }
    // A frame drawn by script code alone; its log goes to `log` when given.
    test::RgbaImage draw(const std::string& code, std::string* log = nullptr) {
        std::string output = test::captureOutput([&]() { run.renderAt(0.0, [&]() { EXPECT_TRUE(script.runs(code)) << code; }); });
        if (log != nullptr) {
            *log = output;
        }
        return run.canvas();
    }
    // The code that draws `text` at x, y in 2D with the text drawer's other settings reset.
    static std::string text2d(const std::string& text, double x, double y, double scale = 1.0) {
        return "setTextFont('DejaVuSans.ttf'); setTextPerspective3d(0); setTextRotation(0, 0, 0);"
               "setTextColor(255, 255, 255, 255); setTextSize(" + std::to_string(scale) + ", " + std::to_string(scale) +
               ", 1); setTextPosition(" + std::to_string(x) + ", " + std::to_string(y) + ", 0); setDrawTextString('" + text +
               "'); drawText();";
    }

    test::PlayerRun run;
    test::ScriptRunner script;
    std::string startLog;
    bool started = false;
};

TEST_F(TextTest, StringsAreCompleteAndCentredOnTheirPositionIn2d) {
    start();
    struct Case {
        std::string text;
        double x, y;
        int glyphs;  // separate runs of inked columns
        double toleranceY;
    } cases[] = {
        // Middle alignment centres between ascender and descender: digits sit within a unit of
        // that line, capitals with a ring rise about 4 units above it at 45 units high.
        {SWEDISH, 100, 120, 3, 6.0},
        {DIGITS, 192, 108, 10, 2.0},
        {DIGITS, 200, 40, 10, 2.0},
    };
    for (const Case& c : cases) {
        std::string log;
        Ink ink = findInk(draw(text2d(c.text, c.x, c.y), &log));
        ASSERT_TRUE(ink.any()) << c.text << "\n" << log;
        EXPECT_EQ(ink.columnRuns, c.glyphs) << c.text;
        EXPECT_NEAR(ink.centreX(), c.x, 2.0) << c.text;
        EXPECT_NEAR(ink.centreY(), c.y, c.toleranceY) << c.text;
        EXPECT_EQ(test::logHeaders(log, "WARNING").size() + test::logHeaders(log, "ERROR").size(), 0u) << log;
    }
    // Default size 90: glyphs are laid out at 450 and drawn at a tenth; digits are 0.73 em,
    // 45 units from ascender to descender.
    Ink digits = findInk(draw(text2d(DIGITS, 192, 108)));
    EXPECT_NEAR(digits.top - digits.bottom + 1, 45.0 * 1493.0 / 2384.0 * 1.0, 3.0);
}

TEST_F(TextTest, ScaleRotationAndColourApplyAroundTheCentre) {
    start();
    Ink plain = findInk(draw(text2d(DIGITS, 192, 108)));
    Ink half = findInk(draw(text2d(DIGITS, 192, 108, 0.5)));
    EXPECT_NEAR(half.right - half.left, (plain.right - plain.left) / 2.0, 3.0);
    EXPECT_NEAR(half.centreX(), 192, 2.0);

    Ink turned = findInk(draw(text2d(DIGITS, 192, 108, 0.5) + "setTextRotation(0, 0, 90); drawText();" +
                              "setTextRotation(0, 0, 0);"));
    // The second drawing stands upright through the same centre, crossing the first.
    EXPECT_GT(turned.top - turned.bottom, 2 * (half.top - half.bottom));
    EXPECT_NEAR(turned.centreY(), 108, 3.0);

    std::string code = text2d(DIGITS, 192, 108);
    code.replace(code.find("setTextColor(255, 255, 255, 255)"), 32, "setTextColor(255, 0, 0, 255)");
    test::RgbaImage red = draw(code);
    int redPixels = 0;
    int otherPixels = 0;
    for (int y = 0; y < red.height; y++) {
        for (int x = 0; x < red.width; x++) {
            auto p = red.at(x, y);
            redPixels += p[0] > 200 ? 1 : 0;
            otherPixels += (p[1] > 8 || p[2] > 8) ? 1 : 0;
        }
    }
    EXPECT_GT(redPixels, 200);
    EXPECT_EQ(otherPixels, 0) << "text is drawn in the colour set";
}

TEST_F(TextTest, TextDefinitionsDrawWithTheProjectFontIn2dAnd3d) {
    std::string lines;
    for (int i = 0; i < 5; i++) {
        lines += "{start: 0, duration: 5, layer: 3, text: {string: '" + PARAGRAPH[i] + "', name: 'DejaVuSans.ttf'}, scale: [{uniform2d: 0.3}]," +
                 " position: [{x: 192, y: " + std::to_string(100 - 16 * i) + "}]},";
    }
    start(R"(Demo.prototype.init = function() { this.loader.addAnimation([
        {start: 0, duration: 5, layer: 1, text: {string: ')" + SWEDISH + R"(', name: 'DejaVuSans.ttf'},
         position: [{x: 60, y: 180}], color: [{r: 255, g: 220, b: 0}]},
        {start: 0, duration: 5, layer: 2, text: {string: ')" + DIGITS + R"(', name: 'DejaVuSans.ttf'},
         position: [{x: 260, y: 180}], scale: [{uniform2d: 0.5}]},
        )" + lines + R"(
        {start: 5, duration: 5, layer: 1, text: {string: ')" + DIGITS + R"(', name: 'DejaVuSans.ttf', perspective: '3d'},
         position: [{x: 0, y: 0, z: 0}], scale: [{uniform3d: 0.005}], color: [{r: 0, g: 255, b: 255}]},
        {start: 5, duration: 5, layer: 2, text: {string: ')" + SWEDISH + R"(', name: 'DejaVuSans.ttf', perspective: '3d'},
         position: [{x: 0, y: 0.5, z: -1}], angle: [{degreesY: 40}], scale: [{uniform3d: 0.01}]}
    ]); };)");
    std::string log = test::captureOutput([this]() { run.renderAt(1.0); });
    test::RgbaImage flat = run.canvas();
    log += test::captureOutput([this]() { run.renderAt(2.0); });
    EXPECT_EQ(log.find("Font not found"), std::string::npos) << log;
    EXPECT_EQ(log.find("not available"), std::string::npos) << log;
    EXPECT_EQ(test::logHeaders(log, "WARNING").size() + test::logHeaders(log, "ERROR").size(), 0u) << log;
    EXPECT_TRUE(test::matchesGolden(flat, "text-2d"));

    run.renderAt(6.0);
    test::RgbaImage deep = run.canvas();
    EXPECT_TRUE(test::matchesGolden(deep, "text-3d"));
    // The digits at the origin are centred where the camera looks: the canvas centre.
    test::RgbaImage cyanOnly = deep;
    for (size_t i = 0; i < cyanOnly.pixels.size(); i += 4) {
        if (cyanOnly.pixels[i] > 96) {
            cyanOnly.pixels[i] = cyanOnly.pixels[i + 1] = cyanOnly.pixels[i + 2] = 0;
        }
    }
    Ink digits = findInk(cyanOnly);
    ASSERT_TRUE(digits.any());
    EXPECT_EQ(digits.columnRuns, 10);
    EXPECT_NEAR(digits.centreX(), CANVAS_WIDTH / 2.0, 2.0);
    EXPECT_NEAR(digits.centreY(), CANVAS_HEIGHT / 2.0, 4.0);

    // Back in 2D, nothing of the turned 3D text carries over to the definitions without an angle.
    run.renderAt(1.0);
    EXPECT_TRUE(test::matchesGolden(run.canvas(), "text-2d"));
}

TEST_F(TextTest, MissingAndNonTrueTypeFontsAreReportedOnceAndTheDemoGoesOn) {
    start();
    run.write("notes.ttf", "these are words, not a font");
    run.write("DejaVuSans.otf", test::readFile(DEJAVU));
    struct Case {
        const char* font;
        const char* message;
    } cases[] = {
        {"missing.ttf", "ERROR:\nFont not found! 'missing.ttf'"},
        {"notes.ttf", "Could not read TrueType font. file:'"},
        {"DejaVuSans.otf", "File type not supported. file:'"},
    };
    for (const Case& c : cases) {
        std::string code = "setTextFont('" + std::string(c.font) + "'); setTextPosition(192, 108, 0); setDrawTextString('x');"
                           "drawText();";
        std::string log;
        std::string all;
        for (int frame = 0; frame < 3; frame++) {
            Ink ink = findInk(draw(code, &log));
            EXPECT_FALSE(ink.any()) << c.font;
            all += log;
        }
        size_t first = all.find(c.message);
        EXPECT_NE(first, std::string::npos) << c.font << "\n" << all;
        EXPECT_EQ(all.find(c.message, first + 1), std::string::npos) << "once, not every frame: " << c.font << "\n" << all;
        size_t headers = test::logHeaders(all, "WARNING").size() + test::logHeaders(all, "ERROR").size();
        EXPECT_LE(headers, 3u) << all;
    }
    // The demo goes on: a good font right after draws.
    EXPECT_TRUE(findInk(draw(text2d(DIGITS, 192, 108))).any());

    // A capital extension is still a TrueType font.
    run.write("CAPS.TTF", test::readFile(DEJAVU));
    std::string log;
    EXPECT_TRUE(findInk(draw("setTextFont('CAPS.TTF'); drawText();", &log)).any()) << log;
}

TEST_F(TextTest, AReloadReplacesTheAtlasAndAFailedOneKeepsTheLastGoodFont) {
    start();
    draw(text2d(DIGITS, 192, 108));
    auto* font = dynamic_cast<FontFontStash*>(MemoryManager<Font>::getInstance().getResource("DejaVuSans.ttf", false));
    ASSERT_NE(font, nullptr);
    ASSERT_TRUE(font->isLoaded());
    font::GlyphAtlas* before = font->getContext();
    ASSERT_NE(before, nullptr);
    EXPECT_GT(before->getGlyphCount(), 0);
    int textures = font::GlyphAtlasOpenGl::getLiveTextureCount();

    ASSERT_TRUE(font->load());
    EXPECT_EQ(font::GlyphAtlasOpenGl::getLiveTextureCount(), textures) << "the old atlas texture was freed";
    ASSERT_NE(font->getContext(), nullptr);
    EXPECT_EQ(font->getContext()->getGlyphCount(), 0) << "a new, empty atlas";
    Ink again = findInk(draw(text2d(DIGITS, 192, 108)));
    EXPECT_EQ(again.columnRuns, 10);

    // The file breaks: the reload fails and the font drawn so far stays.
    run.write("DejaVuSans.ttf", "broken");
    std::string log = test::captureOutput([&]() { EXPECT_FALSE(font->load()); });
    EXPECT_NE(log.find("Could not read TrueType font"), std::string::npos) << log;
    EXPECT_TRUE(font->isLoaded());
    EXPECT_EQ(findInk(draw(text2d(DIGITS, 192, 108))).columnRuns, 10);
    EXPECT_EQ(font::GlyphAtlasOpenGl::getLiveTextureCount(), textures);
}

TEST_F(TextTest, DrawingWithoutAFontWarnsOnceAndDrawsNothing) {
    start();
    std::string log;
    std::string all;
    for (int frame = 0; frame < 3; frame++) {
        EXPECT_FALSE(findInk(draw("setDrawTextString('x'); setTextPosition(192, 108, 0); drawText();", &log)).any());
        all += log;
    }
    // Definitions taking turns between a good and a missing font, frame after frame.
    for (int frame = 0; frame < 3; frame++) {
        EXPECT_TRUE(findInk(draw(text2d(DIGITS, 192, 108) + "setTextFont('gone.ttf'); drawText();", &log)).any());
        all += log;
    }
    EXPECT_EQ(test::logHeaders(all, "WARNING").size(), 1u) << all;
    EXPECT_NE(all.find("WARNING:\nCould not initialize font!"), std::string::npos) << all;
    EXPECT_EQ(test::logHeaders(all, "ERROR").size(), 1u) << all;
}

}  // namespace
