// Screenshots of the canvas: Ctrl+p in tool mode writes "screenshot_frame_<frame count>.png"
// into the working directory with the canvas as last drawn; a screenshot that cannot be taken
// says so and returns.

#include "EnginePlayer.h"
#include "Settings.h"
#include "capture/Screenshot.h"
#include "graphics/Fbo.h"
#include "support/PlayerRun.h"
#include "support/PngFiles.h"
#include "support/TestSupport.h"
#include "time/Fps.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <utility>
#include <string>
#include <vector>

namespace {

// Drives a 64 x 36 player with synthetic key events and checks which screenshot files appear in a
// temporary directory. The fixture writes the demo's files before a test starts the player, and
// each test then makes the output directory current, so relative file names land there. Key
// presses only wait in SDL's queue until the next processFrame, so every press is followed by a
// frame before the directory is listed. The last test calls Screenshot::take directly to reach its
// failure results.
const char* const DEMO = "Demo.prototype.init = function() {\n"
                         "    this.loader.addAnimation([{start: 0, duration: 100, layer: 1, image: 'white.png',\n"
                         "        scale: [{uniform2d: 100}], shader: {name: 'time.fs'}}]);\n"
                         "};\n"
                         "Demo.prototype.run = function() { this.player.drawAnimation(this.loader); };\n";

// Red follows the time while green and blue follow the position over 64 x 36, so a picture from
// another moment, shifted or flipped, would differ from the canvas.
const char* const SHADER = "void mainImage(out vec4 fragColor, in vec2 fragCoord) {\n"
                           "    fragColor = vec4(fract(iTime), fragCoord.x / 64.0, fragCoord.y / 36.0, 1.0);\n"
                           "}\n";

void pressCtrl(SDL_Keycode key) {
    const std::pair<Uint32, SDL_Keycode> events[] = {
        {SDL_KEYDOWN, SDLK_LCTRL}, {SDL_KEYDOWN, key}, {SDL_KEYUP, key}, {SDL_KEYUP, SDLK_LCTRL}};
    for (const auto& [type, code] : events) {
        // Zeroed, so the key event carries no modifier flags: Ctrl is known only from the
        // SDLK_LCTRL press that comes before it and the release after it.
        SDL_Event event{};
        event.type = type;
        event.key.keysym.sym = code;
        SDL_PushEvent(&event);
    }
}

std::vector<std::string> screenshots(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        std::string name = entry.path().filename().string();
        // rfind from position 0 can match only at the start, so this is a prefix test.
        if (name.rfind("screenshot_frame_", 0) == 0) {
            names.push_back(name);
        }
    }
    // directory_iterator gives no particular order; sorting makes the list comparable.
    std::sort(names.begin(), names.end());
    return names;
}

class ScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        run.write("white.png", test::makeSolidPng(4, 4, 255, 255, 255));
        run.write("time.fs", SHADER);
        run.write("Demo.js", DEMO);
        run.write("script.json", R"({"length": 10})");
    }

    test::PlayerRun run;
    test::TempDir out;
};

}  // namespace

TEST_F(ScreenshotTest, CtrlPInToolModeSavesTheCanvasNamedByFrameCount) {
    Settings::gui.tool = true;
    ASSERT_TRUE(run.start(64, 36));
    test::ScopedWorkingDirectory inOut(out.path());
    run.renderAt(0.25);
    test::RgbaImage canvas = run.canvas();
    // Read before the key is handled, since the file is expected to carry the count from before
    // the frame that takes it.
    uint64_t frame = run.player().getFps()->getTotalFrameCount();

    pressCtrl(SDLK_p);
    run.player().processFrame();
    std::vector<std::string> names = screenshots(out.path());
    ASSERT_EQ(names, std::vector<std::string>{Screenshot::fileName(frame)});
    EXPECT_EQ(Screenshot::fileName(7), "screenshot_frame_00007.png");
    test::RgbaImage saved = test::loadRgbaPng(out.file(names[0]));
    ASSERT_EQ(saved.width, canvas.width);
    ASSERT_EQ(saved.height, canvas.height);
    // The picture is RGB: the canvas's colour, whatever its alpha.
    size_t mismatches = 0;
    for (size_t i = 0; i < canvas.pixels.size(); i++) {
        // Every fourth byte is alpha: indices 3, 7, 11 are skipped, 4 is the next pixel's red. The
        // size checks above keep both buffers in step.
        if (i % 4 != 3 && saved.pixels[i] != canvas.pixels[i]) {
            mismatches++;
        }
    }
    EXPECT_EQ(mismatches, 0u);

    // A later frame drawn (Ctrl+2 moved the paused clock), another file.
    pressCtrl(SDLK_2);
    run.player().processFrame();
    pressCtrl(SDLK_p);
    run.player().processFrame();
    // Two names mean the frame count moved on between the shots; an unchanged count would give the
    // same name again.
    EXPECT_EQ(screenshots(out.path()).size(), 2u);
}

TEST_F(ScreenshotTest, OutsideToolModeCtrlPDoesNothing) {
    ASSERT_TRUE(run.start(64, 36));
    test::ScopedWorkingDirectory inOut(out.path());
    pressCtrl(SDLK_p);
    run.player().processFrame();
    // The frame has already consumed the keys, so an empty directory means they were ignored, not
    // still waiting.
    EXPECT_TRUE(screenshots(out.path()).empty());
}

TEST_F(ScreenshotTest, AFailedScreenshotSaysSoAndReturns) {
    ASSERT_TRUE(run.start(64, 36));
    test::ScopedWorkingDirectory inOut(out.path());
    std::string log = test::captureOutput([]() { EXPECT_FALSE(Screenshot::take(nullptr, 3)); });
    EXPECT_NE(log.find("Taking screenshot failed, fbo missing"), std::string::npos) << log;

    // Something else already has the name: left alone, reported.
    std::filesystem::create_directory(out.file(Screenshot::fileName(4)));
    // A real frame buffer this time, so the failure comes from the directory called
    // screenshot_frame_00004.png.
    log = test::captureOutput([&]() { EXPECT_FALSE(Screenshot::take(run.player().getMainOutputFbo(), 4)); });
    EXPECT_NE(log.find("Taking screenshot failed"), std::string::npos) << log;
    EXPECT_TRUE(std::filesystem::is_directory(out.file(Screenshot::fileName(4))));
}
