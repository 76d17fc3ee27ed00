// What the window shows is what the export writes: the same frames, channel for channel, for
// half-transparent, faded, additive and text drawing, in scenes with and without frame buffers.

#include "EnginePlayer.h"
#include "capture/Recorder.h"
#include "graphics/Fbo.h"
#include "support/GoldenImage.h"
#include "support/PlayerRun.h"
#include "support/PngFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The script's canvasWidth and canvasHeight repeat these two numbers and must change with them, or
// the window would be scaled and the pixels could not be compared.
constexpr unsigned WIDTH = 96;
constexpr unsigned HEIGHT = 54;
// A quarter of a second is exact in binary, so frame / FPS gives the live render precisely the
// time of the exported frame.
constexpr double FPS = 4.0;

// A blue ground, a white picture fading in to half over it, an additive red glow, a text fading
// in: once straight on the screen and once inside a scene's frame buffer shown with a fade.
const char* const DEMO = R"(
Demo.prototype.init = function() {
    this.loader.setScene("inner");
    this.loader.addAnimation([
        {start: 0, duration: 2, layer: 1, image: "white.png", scale: [{x: 24, y: 14}], color: [{r: 0, g: 0, b: 255}]},
        {start: 0, duration: 2, layer: 2, image: "white.png", position: [{x: 30, y: 27}], scale: [{uniform2d: 8}],
         color: [{a: 0}, {duration: 2, a: 128}]},
        {start: 0, duration: 2, layer: 3, image: "white.png", additive: true, position: [{x: 60, y: 27}],
         scale: [{uniform2d: 6}], color: [{r: 255, g: 0, b: 0, a: 60}, {duration: 2, a: 200}]},
        {start: 0, duration: 2, layer: 4, text: {string: "Fade", name: "font.ttf"}, position: [{x: 48, y: 12}],
         scale: [{uniform2d: 0.5}], color: [{r: 255, g: 255, b: 255, a: 0}, {duration: 2, a: 255}]}
    ]);
    this.loader.setScene("top", {useFbo: false});
    this.loader.addAnimation([
        {start: 0, duration: 2, layer: 1, image: "white.png", scale: [{x: 24, y: 14}], color: [{r: 0, g: 0, b: 255}]},
        {start: 0, duration: 2, layer: 2, image: "innerSceneFbo.color.fbo", color: [{a: 64}, {duration: 2, a: 255}]},
        {start: 0, duration: 2, layer: 3, image: "white.png", position: [{x: 85, y: 45}], scale: [{uniform2d: 2}],
         color: [{r: 255, g: 255, b: 255, a: 128}]}
    ]);
    this.loader.addSceneToTimeline([
        {scene: "inner", start: 0, duration: 2, layer: 1},
        {scene: "top", start: 0, duration: 2, layer: 2}
    ]);
};
)";

}  // namespace

// The window pictures are taken first, then the recorder draws the same demo again from the same
// canvas, and the two sets are compared byte by byte.
TEST(LiveMatchesExportTest, TheWindowShowsTheExportedFramesExactly) {
    test::PlayerRun run;
    run.write("white.png", test::makeSolidPng(4, 4, 255, 255, 255));
    // The text layer needs a real font, so DejaVu must be installed at this path.
    run.write("font.ttf", test::readFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    run.write("Demo.js", DEMO);
    run.write("script.json", R"({"length": 2, "graphics": {"canvasWidth": 96, "canvasHeight": 54}})");
    ASSERT_TRUE(run.start(WIDTH, HEIGHT));
    Fbo* canvas = run.player().getMainOutputFbo();
    ASSERT_NE(canvas, nullptr);
    ASSERT_EQ(canvas->getWidth(), WIDTH) << "the canvas fills the window, so the window is not scaled";

    // Times 0.25, 0.75, 1.25 and 1.75 s all lie inside the two-second fades, where colours are
    // partly transparent and blending mistakes show.
    const std::vector<unsigned> frames = {1, 3, 5, 7};
    std::vector<test::RgbaImage> live;
    for (unsigned frame : frames) {
        // Each picture is read back before the next render replaces it in the window.
        run.renderAt(frame / FPS);
        live.push_back(run.window());
    }
    // Half-transparent white over blue is half white, half blue: (128, 128, 255), not the
    // darker picture a window blending by the canvas's lowered alpha showed.
    std::array<int, 4> halfWhite = live[3].at(85, HEIGHT - 1 - 45);
    // live[3] is frame 7. The demo's y runs opposite to the image rows, so y 45 is row 54 - 1 - 45
    // = 8. White at alpha 128 over blue gives 255 * 128 / 255 = 128 in red and green, while blue
    // is full in both layers.
    EXPECT_EQ(halfWhite[0], 128);
    EXPECT_EQ(halfWhite[1], 128);
    EXPECT_EQ(halfWhite[2], 255);

    test::TempDir out;
    Recorder recorder;
    // Raw frames keep each byte as drawn; a lossy video encoder would change colours and make an
    // exact comparison impossible.
    recorder.setEncode(false);
    recorder.setOutputFile(out.file("frames.rgb24"));
    recorder.setFps(FPS);
    // Starting at 0 makes the exported frame number equal the live one: frame n is at n / 4 s, and
    // two seconds hold 8 frames.
    recorder.setRecordStartTime(0.0);
    recorder.setRecordEndTime(2.0);
    ASSERT_TRUE(recorder.capture(*canvas));
    std::string exported = test::readFile(out.file("frames.rgb24"));
    const size_t frameSize = static_cast<size_t>(WIDTH) * HEIGHT * 3;
    // This has to stop the test on a short file, since the loop below reads through a plain
    // pointer up to the end of frame 7.
    ASSERT_EQ(exported.size(), 8 * frameSize);

    for (size_t i = 0; i < frames.size(); i++) {
        SCOPED_TRACE("frame " + std::to_string(frames[i]));
        // Read as unsigned because a plain char may be signed, and values above 127 would then
        // never equal the window's. With 96 * 54 * 3 = 15552 bytes a frame, frame 7 begins at byte
        // 108864.
        const unsigned char* frame = reinterpret_cast<const unsigned char*>(exported.data()) + frames[i] * frameSize;
        int differing = 0;
        std::string first;
        for (unsigned y = 0; y < HEIGHT; y++) {
            for (unsigned x = 0; x < WIDTH; x++) {
                // Both pictures are walked in the same row order, so no flip is needed. Alpha is
                // left out, as the export has three channels only.
                std::array<int, 4> shown = live[i].at(static_cast<int>(x), static_cast<int>(y));
                const unsigned char* written = frame + (static_cast<size_t>(y) * WIDTH + x) * 3;
                if (shown[0] != written[0] || shown[1] != written[1] || shown[2] != written[2]) {
                    // Counts every differing pixel but describes just the first, so a wholly wrong
                    // frame gives one readable message instead of thousands.
                    if (differing++ == 0) {
                        first = "at " + std::to_string(x) + "," + std::to_string(y) + ": window " + std::to_string(shown[0]) + " " +
                                std::to_string(shown[1]) + " " + std::to_string(shown[2]) + ", export " + std::to_string(written[0]) +
                                " " + std::to_string(written[1]) + " " + std::to_string(written[2]);
                    }
                }
            }
        }
        EXPECT_EQ(differing, 0) << first;
    }
}
