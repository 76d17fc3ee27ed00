// The script framework drawing through the real natives: demos played by the player in this
// process (headless), frames rendered at chosen times and read back from the canvas. Each
// demo fills the canvas or parts of it with the built-in white picture tinted by `color`, so a
// pixel tells which definition drew it.

#include "EnginePlayer.h"
#include "graphics/FboOpenGl.h"
#include "graphics/GraphicsOpenGl.h"
#include "graphics/ShaderProgramOpenGl.h"
#include "math/TransformationMatrixGlm.h"
#include "support/GoldenImage.h"
#include "support/PlayerRun.h"
#include "support/PngFiles.h"
#include "support/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

namespace {

using Rgba = std::array<int, 4>;

const Rgba BLACK{0, 0, 0, 255};
const Rgba RED{255, 0, 0, 255};
const Rgba GREEN{0, 255, 0, 255};
const Rgba BLUE{0, 0, 255, 255};
const Rgba YELLOW{255, 255, 0, 255};
const Rgba WHITE{255, 255, 255, 255};

// Adds `amount` to the red channel of texture unit 0; the output is opaque.
const char* const ADD_RED_SHADER = R"(#version 330 core
in vec2 texCoord;
out vec4 fragColor;
uniform sampler2D texture0;
uniform float amount = 0.0;
void main() {
    fragColor = vec4(texture(texture0, texCoord).rgb + vec3(amount, 0.0, 0.0), 1.0);
}
)";

// Red, green and blue within the tolerance (the canvas's alpha is what blending left there).
::testing::AssertionResult near(const Rgba& actual, const Rgba& expected, int tolerance = 3) {
    for (size_t i = 0; i < 3; i++) {
        if (std::abs(actual[i] - expected[i]) > tolerance) {
            return ::testing::AssertionFailure() << "(" << actual[0] << ", " << actual[1] << ", " << actual[2] << ", "
                                                 << actual[3] << ") is not (" << expected[0] << ", " << expected[1] << ", "
                                                 << expected[2] << ", " << expected[3] << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

class FrameworkDrawingTest : public ::testing::Test {
protected:
    // A 192 x 108 window: the canvas keeps its 1920 x 1080 units, a pixel is 10 x 10 of them.
    void play(const std::string& demo) {
        run.write("script.json", R"({"length": 0, "graphics": {"clearColor": {"r": 0, "g": 0, "b": 0, "a": 1}}})");
        run.write("Demo.js", demo);
        startLog = test::captureOutput([this]() { started = run.start(192, 108); });
        ASSERT_TRUE(started) << startLog;
    }

    // The canvas pixel at canvas units (x, y), origin bottom-left as the demos count.
    Rgba at(double seconds, double x, double y) {
        run.renderAt(seconds);
        return pixel(x, y);
    }
    Rgba pixel(double x, double y) const {
        test::RgbaImage canvas = run.canvas();
        return canvas.at(static_cast<int>(x / 10.0), canvas.height - 1 - static_cast<int>(y / 10.0));
    }
    std::string frameLog(double seconds) {
        return test::captureOutput([this, seconds]() { run.renderAt(seconds); });
    }

    static int count(const std::string& text, const std::string& part) {
        int found = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
            found++;
        }
        return found;
    }

    test::PlayerRun run;
    std::string startLog;
    bool started = false;
};

// A full-canvas fill in the given colour: fill(layer, "r: 255", extra keys).
std::string fill(const std::string& layer, const std::string& color, const std::string& extra = "") {
    return "{layer: " + layer + ", image: '_embedded/defaultWhite.png', color: [{" + color + "}]" +
           (extra.empty() ? "" : ", " + extra) + "}";
}

TEST_F(FrameworkDrawingTest, DefinitionsWithoutTimesContinueAfterThePreviousOne) {
    play("Demo.prototype.init = function() { this.loader.addAnimation([" +
         fill("1", "r: 255, g: 0, b: 0", "start: 2, duration: 3") + ", " + fill("1", "r: 0, g: 255, b: 0") + ", " +
         fill("2", "r: 0, g: 0, b: 255", "start: 20, end: 24") + ", " +
         fill("3", "r: 255, g: 255, b: 0", "start: '0:10', duration: 2") + "]); };");
    // A time given as text needs the demo's own convertTimeToSeconds; without one it counts as
    // not given, and the chain (which runs on across layers) places it.
    EXPECT_NE(startLog.find("convertTimeToSeconds not implemented"), std::string::npos) << startLog;

    struct Case {
        double seconds;
        Rgba colour;
    } cases[] = {
        {1.9, BLACK}, {2.0, RED},  {4.9, RED},   {5.0, GREEN},    {7.9, GREEN},   {8.1, BLACK},
        {19.9, BLACK}, {20.0, BLUE}, {23.9, BLUE}, {24.5, YELLOW}, {25.9, YELLOW}, {26.1, BLACK},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(near(at(c.seconds, 960, 540), c.colour)) << "at " << c.seconds << " s";
    }
}

TEST_F(FrameworkDrawingTest, ColourPrimitivesMoveFromTheValuesReachedAndKeepWhatTheyLeaveOut) {
    play(R"(Demo.prototype.init = function() { this.loader.addAnimation([
        {start: 5, duration: 10, layer: 1, image: "_embedded/defaultWhite.png",
         color: [{r: 255, g: 0, b: 0, a: 0}, {duration: 2, a: 255}, {duration: 2, g: 255}]},
        {start: 5, duration: 10, layer: 2, image: "_embedded/defaultWhite.png", scale: [{uniform2d: 0.1}],
         position: [{x: 100, y: 100}]}
    ]); };)");

    struct Case {
        double seconds;
        Rgba colour;
    } cases[] = {
        {5.0, BLACK}, {6.0, {128, 0, 0, 255}}, {7.0, RED}, {8.0, {255, 128, 0, 255}}, {9.0, YELLOW}, {14.0, YELLOW},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(near(at(c.seconds, 960, 540), c.colour)) << "at " << c.seconds << " s";
    }
    // Without a colour list the picture is drawn opaque white.
    EXPECT_TRUE(near(at(6.0, 100, 100), WHITE));
}

TEST_F(FrameworkDrawingTest, LayersDrawInKeyOrderWithClampedAndTextLayers) {
    // Added top first: the order comes from the layer keys. Each later layer is smaller, so every
    // one shows in a ring unless a layer drawn later covers it.
    play(R"(Demo.prototype.init = function() { this.loader.addAnimation([
        {start: 0, duration: 10, layer: "b", image: "_embedded/defaultWhite.png", scale: [{uniform2d: 0.25}], color: [{r: 255, g: 255, b: 0}]},
        {start: 0, duration: 10, layer: 100000, image: "_embedded/defaultWhite.png", scale: [{uniform2d: 0.5}], color: [{r: 0, g: 0, b: 255}]},
        {start: 0, duration: 10, layer: 12, image: "_embedded/defaultWhite.png", scale: [{uniform2d: 0.75}], color: [{r: 0, g: 255, b: 0}]},
        {start: 0, duration: 10, layer: 7, image: "_embedded/defaultWhite.png", color: [{r: 255, g: 0, b: 0}]}
    ]); };)");
    EXPECT_NE(startLog.find("Invalid layer '100000'. Clamped to '99999'"), std::string::npos) << startLog;

    run.renderAt(1.0);
    EXPECT_TRUE(near(pixel(50, 540), RED));
    EXPECT_TRUE(near(pixel(300, 540), GREEN));
    EXPECT_TRUE(near(pixel(600, 540), BLUE));
    EXPECT_TRUE(near(pixel(960, 540), YELLOW));
    EXPECT_EQ(test::ScriptRunner().value("Effect.effects['Demo'].loader.scenes['Default'].animationLayers['099999'].length"), "1");
}

TEST_F(FrameworkDrawingTest, PassToFboDrawsIntoTheNamedFrameBufferOnly) {
    // The red square goes into "P" at the bottom left; P's picture is shown turned half a turn,
    // so the square shows at the top right, and nothing at the bottom left.
    play(R"(Demo.prototype.init = function() { this.loader.addAnimation([
        {start: 0, duration: 10, layer: 5, image: "_embedded/defaultWhite.png", scale: [{uniform2d: 0.25}],
         position: [{x: 480, y: 270}], color: [{r: 255, g: 0, b: 0}], passToFbo: {name: "P"}},
        {start: 0, duration: 10, layer: 6, image: "P.color.fbo", angle: [{degreesZ: 180}]}
    ]); };)");
    EXPECT_EQ(test::ScriptRunner().value(
                  "var l = Effect.effects['Demo'].loader.scenes['Default'].animationLayers['000005'];"
                  "l.map(function(a) { return a.type + (a.fbo ? ':' + a.fbo.name + ':' + a.fbo.action : ''); }).join(',')"),
              "fbo:P:begin,image,fbo:P:unbind");

    run.renderAt(1.0);
    EXPECT_TRUE(near(pixel(1440, 810), RED));
    EXPECT_TRUE(near(pixel(480, 270), BLACK));
    EXPECT_TRUE(near(pixel(960, 540), BLACK));
    EXPECT_TRUE(near(pixel(1900, 1060), BLACK));
}

TEST_F(FrameworkDrawingTest, ShaderChainsReadThePreviousPassAndSetEachPassesVariables) {
    run.write("add.fs", ADD_RED_SHADER);
    // The source "src" is black; three passes add 0.1, 0.2 and 0.3 to red, each to the previous
    // pass's picture: 0.6 in the end. Passes reading the source instead would give 0.3.
    play(R"(Demo.prototype.init = function() { this.loader.addAnimation([
        {start: 0, duration: 10, layer: 1, image: "_embedded/defaultWhite.png", color: [{r: 0, g: 0, b: 0}], passToFbo: {name: "src"}},
        {start: 0, duration: 10, layer: 2, image: "src.color.fbo", passToFbo: {name: "P"}, shader: [
            {name: "add.fs", variable: [{name: "amount", value: [0.1]}]},
            {name: "add.fs", variable: [{name: "amount", value: "{return [0.2];}"}]},
            {name: "add.fs", variable: [{name: "amount", value: ["{return 0.3;}"]}]}]},
        {start: 0, duration: 10, layer: 3, image: "P.color.fbo"}
    ]); };)");
    EXPECT_EQ(test::ScriptRunner().value(
                  "var l = Effect.effects['Demo'].loader.scenes['Default'].animationLayers['000002'];"
                  "l.filter(function(a) { return a.type === 'image'; }).map(function(a) { return a.image[0].name + '>' + "
                  "a.passToFbo.name; }).join(',')"),
              "src.color.fbo>P_pass_0,P_pass_0.color.fbo>P_pass_1,P_pass_1.color.fbo>P");

    EXPECT_TRUE(near(at(1.0, 960, 540), {153, 0, 0, 255}));
}

// "fft0" is drawn through a shader that reads the bands; without a scale its quad is the
// canvas, not the 32 x 1 texels of the spectrum, so the shader's picture fills the screen.
TEST_F(FrameworkDrawingTest, SpectrumImageIsACanvasSizedPicture) {
    run.write("green.fs", "#version 330 core\nout vec4 fragColor;\nvoid main() { fragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n");
    play("Demo.prototype.init = function() { this.loader.addAnimation("
         "{start: 0, duration: 10, layer: 1, image: 'fft0', shader: {name: 'green.fs'}}); };");
    for (auto corner : {std::array<double, 2>{5, 5}, {1915, 5}, {5, 1075}, {1915, 1075}, {960, 540}}) {
        EXPECT_TRUE(near(at(1.0, corner[0], corner[1]), GREEN)) << corner[0] << ", " << corner[1];
    }
}

TEST_F(FrameworkDrawingTest, ShaderArrayWithoutPassToFboIsRefusedAndTheRestDraws) {
    run.write("add.fs", ADD_RED_SHADER);
    play(R"(Demo.prototype.init = function() { this.loader.addAnimation([
        {start: 0, duration: 10, layer: 1, image: "_embedded/defaultWhite.png", color: [{r: 0, g: 0, b: 255}]},
        {start: 0, duration: 10, layer: 2, image: "_embedded/defaultWhite.png", shader: [{name: "add.fs"}, {name: "add.fs"}]}
    ]); };)");
    EXPECT_NE(startLog.find("PARSE ERROR: passToFbo must be declared when declaring animation shaders as an Array."), std::string::npos)
        << startLog;
    EXPECT_EQ(test::ScriptRunner().value("Effect.effects['Demo'].loader.scenes['Default'].animationLayers['000002'].length"), "0");
    EXPECT_TRUE(near(at(1.0, 960, 540), BLUE));
}

TEST_F(FrameworkDrawingTest, WithoutATimelineEverySceneShowsFromZeroTo9999Seconds) {
    // "a" draws a red square at the top right into its frame buffer aSceneFbo; "b", created
    // later and so drawn after it, shows that picture on the canvas.
    play(R"(Demo.prototype.init = function() {
        this.loader.setScene("a");
        this.loader.addAnimation({start: 0, duration: 99999, layer: 1, image: "_embedded/defaultWhite.png",
                                  scale: [{uniform2d: 0.5}], position: [{x: 1440, y: 810}], color: [{r: 255, g: 0, b: 0}]});
        this.loader.setScene("b", {useFbo: false});
        this.loader.addAnimation({start: 0, duration: 99999, layer: 1, image: "aSceneFbo.color.fbo"});
    };)");
    EXPECT_EQ(test::ScriptRunner().value("JSON.stringify(Effect.effects['Demo'].loader.timeline)"),
              R"({"000001":[{"scene":"a","layer":"000001","start":0,"duration":9999},)"
              R"({"scene":"b","layer":"000001","start":0,"duration":9999}]})");

    struct Case {
        double seconds;
        Rgba topRight;
    } cases[] = {{0.0, RED}, {5000.0, RED}, {9998.9, RED}, {9999.0, BLACK}};
    for (const Case& c : cases) {
        run.renderAt(c.seconds);
        EXPECT_TRUE(near(pixel(1440, 810), c.topRight)) << "at " << c.seconds << " s";
        EXPECT_TRUE(near(pixel(480, 270), BLACK)) << "at " << c.seconds << " s";
    }
}

TEST_F(FrameworkDrawingTest, TimelineElementsPlaceScenesAndShiftTheirTime) {
    play(R"(Demo.prototype.init = function() {
        this.loader.setScene("s", {useFbo: false});
        this.loader.addAnimation([
            {start: 0, duration: 1, layer: 1, image: "_embedded/defaultWhite.png", color: [{r: 255, g: 0, b: 0}]},
            {start: 4, duration: 1, layer: 1, image: "_embedded/defaultWhite.png", color: [{r: 0, g: 255, b: 0}]}]);
        this.loader.addSceneToTimeline([{scene: "s", start: 10, duration: 5},
                                        {scene: "{return 's';}", start: "{return 30;}", duration: 5, time: "{return 34.5;}"}]);
    };)");

    struct Case {
        double seconds;
        Rgba colour;
    } cases[] = {{9.5, BLACK}, {10.5, RED}, {12.0, BLACK}, {14.5, GREEN}, {15.5, BLACK}, {29.0, BLACK}, {31.0, GREEN}};
    for (const Case& c : cases) {
        EXPECT_TRUE(near(at(c.seconds, 960, 540), c.colour)) << "at " << c.seconds << " s";
    }
}

TEST_F(FrameworkDrawingTest, ThrowingDefinitionAndMissingSceneLeaveTheStacksAndTheOtherLayersAlone) {
    run.write("add.fs", ADD_RED_SHADER);
    // In the scene "s" (drawn into its frame buffer) the layer-2 definition pushes the matrix
    // and the state and has its shader bound when its code throws, every frame. The timeline
    // also names a scene that does not exist.
    play(R"(Demo.prototype.init = function() {
        this.loader.setScene("s");
        this.loader.addAnimation([
            {start: 0, duration: 9999, layer: 1, image: "_embedded/defaultWhite.png", color: [{r: 0, g: 0, b: 255}]},
            {start: 0, duration: 9999, layer: 2, image: "_embedded/defaultWhite.png", scale: [{uniform2d: 0.1}],
             position: [{x: 200, y: 200}], shader: {name: "add.fs"},
             runFunction: "{glPushMatrix(); glPushAttrib(GL_CURRENT_BIT); glTranslatef(500, 0, 0); throw new Error('broken on purpose');}"},
            {start: 0, duration: 9999, layer: 3, image: "_embedded/defaultWhite.png", scale: [{uniform2d: 0.2}],
             color: [{r: 0, g: 255, b: 0}]}]);
        this.loader.setScene("show", {useFbo: false});
        this.loader.addAnimation({start: 0, duration: 9999, layer: 1, image: "sSceneFbo.color.fbo"});
        this.loader.addSceneToTimeline([{scene: "s", layer: 1}, {scene: "missing", layer: 2}, {scene: "show", layer: 3}]);
    };)");

    // Named at the line the definition was written on, not the call's last line (9).
    const std::string definitionError =
        "SCRIPT ERROR: animation in scene 's', layer '000002' (defined at " + run.root() + "/data/Demo.js:5): Error: broken on purpose";
    const std::string timelineError = "Timeline error: Error: Scene not found 'missing'";
    // The first frame, drawn by start-up, already meets both errors.
    std::string log = startLog + frameLog(0.0);
    size_t matrices = TransformationMatrixGlm::getStackSize();
    size_t states = GraphicsOpenGl::getStateStackSize();
    size_t frameBuffers = FboOpenGl::getBindStack().size();
    size_t programs = ShaderProgramOpenGl::getBindStack().size();
    EXPECT_EQ(count(log, definitionError), 1) << log;
    EXPECT_EQ(count(log, timelineError), 1) << log;

    for (int frame = 1; frame <= 1000; frame++) {
        log += frameLog(frame * 0.01);
        ASSERT_EQ(TransformationMatrixGlm::getStackSize(), matrices) << "frame " << frame;
        ASSERT_EQ(GraphicsOpenGl::getStateStackSize(), states) << "frame " << frame;
        ASSERT_EQ(FboOpenGl::getBindStack().size(), frameBuffers) << "frame " << frame;
        ASSERT_EQ(ShaderProgramOpenGl::getBindStack().size(), programs) << "frame " << frame;
    }
    // Reported once, not every frame.
    EXPECT_EQ(count(log, definitionError), 1);
    EXPECT_EQ(count(log, timelineError), 1);

    // The layers around the broken one are drawn, at their own places, through the scene's
    // frame buffer: the green square centred, blue around it, the broken one's square as its
    // shader made it (red added to white), not moved by its leftover translation.
    EXPECT_TRUE(near(pixel(960, 540), GREEN));
    EXPECT_TRUE(near(pixel(50, 1000), BLUE));
    EXPECT_TRUE(near(pixel(200, 200), {255, 255, 255, 255}));
    EXPECT_TRUE(near(pixel(700, 200), BLUE));
}

TEST_F(FrameworkDrawingTest, DefinitionFailingAtLoadIsNamedAndTheRestOfTheDemoLoads) {
    play(R"(Demo.prototype.init = function() { this.loader.addAnimation([
        {start: 0, duration: 10, layer: 1, image: "_embedded/defaultWhite.png", color: [{r: 0, g: 0, b: 255}],
         initFunction: "{throw new Error('cannot start');}"},
        {start: 0, duration: 10, layer: 2, image: "_embedded/defaultWhite.png", scale: [{uniform2d: 0.2}], color: [{r: 0, g: 255, b: 0}]}
    ]); };)");
    EXPECT_NE(startLog.find("SCRIPT ERROR: Could not process animation in scene 'Default', layer '000001': Error: cannot start"),
              std::string::npos)
        << startLog;
    // The definition itself is dumped at DEBUG only.
    EXPECT_EQ(startLog.find("ERROR JSON: {"), std::string::npos) << startLog;

    run.renderAt(1.0);
    EXPECT_TRUE(near(pixel(960, 540), GREEN));
    EXPECT_TRUE(near(pixel(50, 50), BLUE));
}

TEST_F(FrameworkDrawingTest, AnnouncedResourcesFillTheLoadingProgress) {
    run.write("a.png", test::makeSolidPng(4, 4, 255, 0, 0));
    play(R"(Demo.prototype.init = function() { this.loader.addAnimation([
        {start: 0, duration: 10, layer: 1, image: {name: "a.png"}, scale: [{uniform2d: 600}]},
        {start: 0, duration: 10, layer: 2, image: ["a.png"], scale: [{uniform2d: 10}], position: [{x: 100, y: 100}]}
    ]); };)");
    EXPECT_EQ(test::ScriptRunner().value("Effect.effects['Demo'].loader.resourceCount"), "1");
    EXPECT_DOUBLE_EQ(run.player().getProgress(), 1.0);
    EXPECT_TRUE(near(at(1.0, 960, 540), RED));
}

TEST_F(FrameworkDrawingTest, ATextWithoutAPositionStandsInTheMiddleOfTheCanvas) {
    run.write("font.ttf", test::readFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    play(R"(Demo.prototype.init = function() { this.loader.addAnimation([
        {start: 0, duration: 10, layer: 1, text: {string: "MMMM", name: "font.ttf"}, scale: [{uniform2d: 3}]}
    ]); };)");
    std::string log = frameLog(1.0);
    // White letters around the centre; the canvas's corners stay black (centred on the bottom-left
    // corner, three quarters of the text would be off the canvas and the rest in that corner).
    int lit = 0;
    for (double x = 760; x <= 1160; x += 20) {
        lit += pixel(x, 540)[0] > 128 ? 1 : 0;
    }
    EXPECT_GT(lit, 5) << log;
    EXPECT_TRUE(near(pixel(10, 10), Rgba{0, 0, 0, 255})) << log;
    EXPECT_TRUE(near(pixel(60, 40), Rgba{0, 0, 0, 255})) << log;
}

TEST_F(FrameworkDrawingTest, AdditiveImagesAddUpAndLeaveLaterDrawingBlendedAsUsual) {
    // Over blue: the left half red at half opacity added (magenta-ish), then the right half red
    // at half opacity blended as usual (half red, half blue); the later one proves the additive
    // blending did not outlive its image.
    play(R"(Demo.prototype.init = function() { this.loader.addAnimation([
        {start: 0, duration: 10, layer: 1, image: "_embedded/defaultWhite.png", color: [{r: 0, g: 0, b: 255}]},
        {start: 0, duration: 10, layer: 2, image: "_embedded/defaultWhite.png", additive: true,
         scale: [{x: 0.5, y: 1}], position: [{x: 480, y: 540}], color: [{r: 255, g: 0, b: 0, a: 128}]},
        {start: 0, duration: 10, layer: 3, image: "_embedded/defaultWhite.png",
         scale: [{x: 0.5, y: 1}], position: [{x: 1440, y: 540}], color: [{r: 255, g: 0, b: 0, a: 128}]}
    ]); };)");
    std::string log = frameLog(1.0);
    EXPECT_TRUE(near(pixel(480, 540), Rgba{128, 0, 255, 255})) << log;
    EXPECT_TRUE(near(pixel(1440, 540), Rgba{128, 0, 127, 255})) << log;
    EXPECT_TRUE(test::logHeaders(log, "WARNING").empty()) << log;

    // A script handing glBlendFunc something that is no blend factor is told so, and drawing
    // carries on as usual.
    std::string refused = test::captureOutput([]() { test::ScriptRunner().value("glBlendFunc(12345, 1); 0"); });
    EXPECT_NE(refused.find("glBlendFunc: not a blend factor. source:12345, destination:1"), std::string::npos) << refused;
    log = frameLog(2.0);
    EXPECT_TRUE(near(pixel(1440, 540), Rgba{128, 0, 127, 255})) << log;
}

TEST_F(FrameworkDrawingTest, AnimatedImagesMatchTheirReferences) {
    run.write("tile.png", test::makeSolidPng(2, 2, 255, 255, 255));
    // A corner marker makes rotation and mirroring visible.
    test::PngPicture marker;
    marker.width = 4;
    marker.height = 4;
    for (int y = 0; y < 4; y++) {
        std::vector<uint8_t> row;
        for (int x = 0; x < 4; x++) {
            bool corner = x == 0 && y == 0;
            // One channel at a time: GCC 12 at -O2 misreads an initializer-list insert here as an overflow.
            for (uint8_t channel : {corner ? 255 : 40, corner ? 40 : 160, corner ? 40 : 220, 255}) {
                row.push_back(channel);
            }
        }
        marker.rows.push_back(row);
    }
    run.write("marker.png", test::makePng(marker));
    play(R"(Demo.prototype.init = function() { this.loader.addAnimation([
        {start: 0, duration: 10, layer: 1, image: "marker.png", scale: [{uniform2d: 60}],
         position: [{x: 300, y: 300}, {duration: 4, x: 1600, y: 700}],
         angle: [{degreesZ: 0}, {duration: 4, degreesZ: 180}],
         color: [{a: 255}, {start: 2, duration: 2, a: 64}]},
        {start: 0, duration: 10, layer: 2, image: "marker.png", scale: [{x: 100, y: 20}, {duration: 4, x: 20, y: 100}],
         position: [{x: 960, y: 540}], color: [{r: 255, g: 128, b: 0}]}
    ]); };)");

    for (double seconds : {1.0, 3.0}) {
        run.renderAt(seconds);
        EXPECT_TRUE(test::matchesGolden(run.canvas(), "framework-images-" + std::to_string(static_cast<int>(seconds)) + "s"));
    }
}

}  // namespace

namespace {

// A picture that is not there is drawn as a magenta-and-grey checkerboard the size of the
// placeholder, not as nothing or as plain white, so the author sees which layer it is.
// The engine's walk of a layer with its numbers-only lists draws what the script loop drew
// with the script's list evaluation and one setter call each: a table of plain pictures (every
// animated kind, partial keys, code values, alignment, 3D, spans starting and ending) and an
// additive one between them, pixel for pixel. Frames at 100 s and later show the scene time
// 100 s earlier drawn the script's way.
TEST_F(FrameworkDrawingTest, LayerWalkDrawsWhatTheScriptLoopAndSettersDrew) {
    run.write("tile.png", test::makeSolidPng(2, 2, 255, 255, 255));
    play(R"(Demo.prototype.init = function() { this.loader.addAnimation([
        {start: 0, duration: 10, layer: 1, image: "tile.png", scale: [{uniform2d: 60}],
         position: [{x: 300, y: 300}, {duration: 4, x: 1600, y: 700}],
         angle: [{degreesZ: 0}, {duration: 4, degreesZ: 180}], color: [{a: 255}, {start: 2, duration: 2, a: 64}]},
        {start: 0, duration: 10, layer: 1, image: "tile.png", scale: [{x: 100, y: 20}, {duration: 4, x: 20, y: 100}],
         position: [{x: 960, y: 540}], color: [{r: 255, g: 128, b: 0}]},
        {start: 0, duration: 10, layer: 1, image: "tile.png", align: 1, scale: [{uniform2d: 30}], color: [{g: 0, a: 128}]},
        {start: 0, duration: 10, layer: 1, image: "tile.png", additive: true, scale: [{uniform2d: 200}],
         position: [{x: 500, y: 500}], color: [{r: 0, g: 60, b: 0}]},
        {start: 0, duration: 10, layer: 2, image: "tile.png", position: [{x: '{return 500;}', y: 200}],
         scale: [{x: 400}, {start: 1, duration: 2, y: '{return 50;}'}], color: [{g: '{return 100;}', b: 0}]},
        {start: 1, duration: 2, layer: 2, image: "tile.png", position: [{x: 1400, y: 300}],
         angle: [{degreesZ: 30}, {start: 1, duration: 2, degreesZ: -30}], scale: [{uniform2d: 80}], color: [{r: 0}]},
        {start: 0, duration: 10, layer: 3, image: "tile.png", perspective: "3d", position: [{z: -3}], scale: [{uniform2d: 0.4}],
         color: [{b: 0}]}
    ]); };
    function referenceImage(time, animation) {
        var ref = animation.ref;
        if (animation.additive === true) {
            ref.setBlendFunc(gl.SRC_ALPHA, gl.ONE);
        }
        setTexturePerspective3d(ref.ptr, animation.perspective === "3d" ? 1 : 0);
        if (animation.angle !== undefined) {
            var a = this.calculateAngleAnimation(time, animation);
            setTextureRotation(ref.ptr, a.degreesX, a.degreesY, a.degreesZ);
        }
        var s = this.calculateScaleAnimation(time, animation);
        setTextureScale(ref.ptr, s.x, s.y, s.z);
        if (animation.position !== undefined) {
            var p = this.calculatePositionAnimation(time, animation);
            setTexturePosition(ref.ptr, p.x, p.y, p.z);
        }
        if (animation.align !== undefined) {
            setTextureCenterAlignment(ref.ptr, animation.align);
        }
        var c = this.calculateColorAnimation(time, animation);
        setTextureColor(ref.ptr, c.r, c.g, c.b, c.a);
        ref.draw();
        ref.setDefaults();
    }
    Demo.prototype.run = function() {
        var time = new Timer().getTimeInSeconds();
        var reference = time >= 100;
        this.player.drawImageAnimation = reference ? referenceImage : Player.prototype.drawImageAnimation;
        this.player.drawSceneAnimation(this.loader.scenes.Default, reference ? time - 100 : time);
    };)");
    for (double seconds : {0.5, 1.5, 2.5, 3.5, 5.0}) {
        run.renderAt(seconds);
        test::RgbaImage walked = run.canvas();
        run.renderAt(seconds + 100.0);
        test::RgbaImage reference = run.canvas();
        ASSERT_FALSE(walked.empty());
        EXPECT_EQ(walked.pixels, reference.pixels) << seconds << " s";
        // The table drew: the orange bar in the middle and the centred square over it.
        EXPECT_FALSE(near(pixel(960, 540), BLACK)) << seconds << " s";
    }
}

TEST_F(FrameworkDrawingTest, MissingPictureIsDrawnAsACheckeredPlaceholder) {
    play("Demo.prototype.init = function() { this.loader.addAnimation([{start: 0, duration: 5, layer: 1, image: 'gone.png',"
         " scale: [{uniform2d: 10}]}]); };");
    EXPECT_NE(startLog.find("Could not load picture 'gone.png': not found at '"), std::string::npos) << startLog;
    run.renderAt(1.0);
    // 64 x 64 texels scaled ten times: squares of 80 canvas units, eight canvas pixels.
    bool magenta = false;
    bool grey = false;
    for (double x = 700; x < 1220; x += 40) {
        Rgba colour = pixel(x, 540);
        magenta = magenta || near(colour, Rgba{255, 0, 255, 255}, 8);
        grey = grey || near(colour, Rgba{32, 32, 32, 255}, 8);
    }
    EXPECT_TRUE(magenta && grey) << "no checkerboard across the middle of the canvas";
}

}  // namespace
