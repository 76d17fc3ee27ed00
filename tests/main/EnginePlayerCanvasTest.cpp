/*
 * Runs small demo scripts through a real player start and reads pixels back to check the loading
 * bar, the default texture, failed and reloaded images, and canvas resizing. The fixture writes
 * Demo.js and registers the C functions it calls; a test then writes script.json with any pictures
 * it needs and calls run.start(), which runs the script's init. That loads the listed names into a
 * shared LoadedImages, which the script's run function draws later. Files must be in place before
 * run.start(), because the loading happens inside it.
 */
#include "EnginePlayer.h"
#include "Logger.h"
#include "Settings.h"
#include "graphics/Fbo.h"
#include "graphics/Image.h"
#include "graphics/TextureOpenGl.h"
#include "graphics/model/TexturedQuad.h"
#include "io/MemoryManager.h"
#include "support/GoldenImage.h"
#include "support/PlayerRun.h"
#include "support/PngFiles.h"
#include "support/TestSupport.h"
#include "ui/WindowSdl.h"

#include <duktape.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Stand-ins for the image bindings scripts will get: load a picture the way the binding does
// (through the image cache, never fatal) and draw every picture made so far; and a look at the
// window in the middle of loading.
struct LoadedImages {
    // Owns the quads in load order. A name that failed adds no entry, so indices need not match
    // the script's list.
    std::vector<std::unique_ptr<TexturedQuad>> quads;
    test::RgbaImage captured;
};
// Duktape calls plain C functions, which have no fixture object, so they reach the current test's
// data through this pointer. It is set only between SetUp and TearDown.
LoadedImages* images = nullptr;

// Returning 0 gives the script undefined whether or not the picture loaded, so its loop goes on
// and reports failed pictures too. A null from the cache skips both branches.
duk_ret_t testLoadImage(duk_context* ctx) {
    std::string name = duk_safe_to_string(ctx, 0);
    Image* image = MemoryManager<Image>::getInstance().getResource(name, false);
    if (image != nullptr && image->load()) {
        TexturedQuad* quad = TexturedQuad::newInstance(image);
        if (quad != nullptr && quad->init()) {
            // The vector's unique_ptr takes ownership here. A quad that fails init never gets that
            // owner, so the other branch deletes it; deleting null does nothing.
            images->quads.emplace_back(quad);
        } else {
            delete quad;
        }
    } else if (image != nullptr) {
        // Refused, as the binding refuses it: an image that failed has no texture.
        delete TexturedQuad::newInstance(image);
    }
    return 0;
}

duk_ret_t testDrawImages(duk_context*) {
    for (auto& quad : images->quads) {
        quad->draw();
    }
    return 0;
}

duk_ret_t testCaptureWindow(duk_context*) {
    // Copied out at once, because later progress reports redraw the bar.
    images->captured = test::readFramebuffer(0, 0, static_cast<int>(Settings::window.width), static_cast<int>(Settings::window.height));
    return 0;
}

// Announces its pictures and reports each one loaded, as a demo's loader does; a report
// redraws the loading bar.
const char* const LOADING_DEMO = R"(
Demo.prototype.init = function() {
    var names = Settings.demo.custom.names;
    setResourceCount(names.length);
    for (var i = 0; i < names.length; i++) {
        testLoadImage(names[i]);
        notifyResourceLoaded();
        if (i + 1 === Settings.demo.custom.captureAt) {
            testCaptureWindow();
        }
    }
};
Demo.prototype.postInit = function() {};
Demo.prototype.run = function() { testDrawImages(); };
)";

class EnginePlayerCanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        images = &loaded;
        run.addNative("testLoadImage", testLoadImage, 1);
        run.addNative("testDrawImages", testDrawImages, 0);
        run.addNative("testCaptureWindow", testCaptureWindow, 0);
        run.write("Demo.js", LOADING_DEMO);
        // Every report redraws, however long a frame takes on a loaded machine: the pictures
        // captured below are of a known progress.
        EnginePlayer::getInstance().getLoadingBarPacer().setCheapFrame(std::chrono::hours(1));
    }
    // The pacer belongs to the player singleton, which outlives the test, so its default is put
    // back. The quads are freed by hand because run is declared after loaded and is therefore
    // destroyed first; otherwise they would outlive it.
    void TearDown() override {
        EnginePlayer::getInstance().getLoadingBarPacer().setCheapFrame(LoadingBarPacer::CHEAP_FRAME);
        loaded.quads.clear();
        images = nullptr;
    }
    // Call before run.start(). captureAt counts from 1, as the script compares it with i + 1: 6
    // captures after the sixth report, and the default -1 never matches. The clear colour's blue
    // of 0.5 is 127.5 of 255 and is expected back as 128.
    void demoLoads(const std::vector<std::string>& names, int captureAt = -1) {
        nlohmann::json script = {{"length", 0},
                                 {"graphics", {{"clearColor", {{"r", 0.0}, {"g", 0.0}, {"b", 0.5}, {"a", 1.0}}}}},
                                 {"custom", {{"names", names}, {"captureAt", captureAt}}}};
        run.write("script.json", script.dump());
    }

    LoadedImages loaded;
    test::PlayerRun run;
};

TEST_F(EnginePlayerCanvasTest, LoadingBarShowsWhileADemoWithManyImagesLoads) {
    std::vector<std::string> names;
    for (int i = 0; i < 12; i++) {
        names.push_back("picture" + std::to_string(i) + ".png");
        run.write(names.back(), test::makeSolidPng(32, 32, static_cast<uint8_t>(20 * i), 200, 100));
    }
    // Capturing after 6 of 12 reports puts the bar at exactly half.
    demoLoads(names, 6);
    ASSERT_TRUE(run.start(192, 108));
    ASSERT_EQ(loaded.quads.size(), 12u);

    // Half loaded: the fill reaches the middle of the frame.
    const test::RgbaImage& window = loaded.captured;
    ASSERT_EQ(window.width, 192);
    std::array<int, 4> fill{102, 102, 102, 255};
    std::array<int, 4> frame{51, 51, 51, 255};
    std::array<int, 4> clear{0, 0, 128, 255};
    // The middle is x = 96. Samples at 90 and 105 bracket the end of the fill without depending on
    // the edge pixel itself; the two clear samples lie outside the bar.
    EXPECT_EQ(window.at(45, 54), fill);
    EXPECT_EQ(window.at(90, 54), fill);
    EXPECT_EQ(window.at(105, 54), frame);
    EXPECT_EQ(window.at(145, 54), frame);
    EXPECT_EQ(window.at(10, 10), clear);
    EXPECT_EQ(window.at(96, 30), clear);
    EXPECT_TRUE(test::matchesGolden(window, "loading-bar-half"));

    // Once loaded, the demo draws instead of the bar.
    run.renderAt(1.0);
    test::RgbaImage canvas = run.canvas();
    // The quads are drawn in load order, so the centre shows the last picture, i = 11, whose red
    // is 20 * 11 = 220.
    EXPECT_EQ(canvas.at(96, 54), (std::array<int, 4>{220, 200, 100, 255}));
    EXPECT_EQ(canvas.at(10, 10), clear);
}

TEST_F(EnginePlayerCanvasTest, BuiltInWhiteIsTheDefaultTextureUntilExit) {
    demoLoads({});
    ASSERT_TRUE(run.start(64, 36));
    Image* white = MemoryManager<Image>::getInstance().getResource("_embedded/defaultWhite.png", false);
    ASSERT_NE(white, nullptr);
    ASSERT_NE(white->getTexture(), nullptr);
    EXPECT_EQ(Texture::getDefault(), white->getTexture());
    GLint bound = 0;
    // Bindings may still be pending, so they are applied before OpenGL is asked what is bound.
    TextureOpenGl::applyPendingBindings();
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), dynamic_cast<TextureOpenGl*>(white->getTexture())->getId());
    ASSERT_NE(run.player().getMainOutputFbo(), nullptr);
    EXPECT_EQ(run.player().getMainOutputFbo()->getName(), "mainOutputFbo");

    run.player().setDrawFunction(nullptr);
    // Exit empties the image cache that handed out white, so that pointer must not be used from
    // here on.
    EXPECT_TRUE(run.player().exit());
    EXPECT_EQ(Texture::getDefault(), nullptr);
    EXPECT_EQ(run.player().getMainOutputFbo(), nullptr);
    EXPECT_TRUE(MemoryManager<Fbo>::getInstance().getResources().empty());
    EXPECT_TRUE(MemoryManager<Image>::getInstance().getResources().empty());
    EXPECT_TRUE(TextureOpenGl::getBindStack().empty());
    // Started again, it all comes back.
    ASSERT_TRUE(run.start(64, 36));
    EXPECT_NE(Texture::getDefault(), nullptr);
}

TEST_F(EnginePlayerCanvasTest, BrokenEmptyAndMissingImagesAreLoggedAndTheDemoRunsOn) {
    // A PNG's signature and IHDR chunk take 33 bytes, so 60 bytes keep the header but lose the end
    // of the file.
    run.write("corrupt.png", test::makeSolidPng(16, 16, 1, 2, 3).substr(0, 60));
    run.write("empty.png", "");
    run.write("good.png", test::makeSolidPng(16, 16, 250, 10, 10));
    demoLoads({"corrupt.png", "empty.png", "missing.png", "good.png"});
    testing::internal::CaptureStdout();
    bool started = run.start(192, 108);
    // Ends the capture before the first assertion, since a failing ASSERT returns from the test
    // and would leave stdout captured.
    std::string log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(started) << log;
    EXPECT_NE(log.find("Could not decode image. file:'" + run.root() + "/data/corrupt.png'"), std::string::npos) << log;
    EXPECT_NE(log.find("Could not load file. file:'" + run.root() + "/data/empty.png'"), std::string::npos) << log;
    // A missing file is no error here: the lookup yields null and the name stays out of the log.
    EXPECT_EQ(log.find("missing.png"), std::string::npos) << log;
    EXPECT_NE(log.find("Invalid Image state."), std::string::npos) << log;
    EXPECT_TRUE(test::logHeaders(log, "FATAL").empty()) << log;
    EXPECT_EQ(MemoryManager<Image>::getInstance().getResource("missing.png", false), nullptr);
    ASSERT_EQ(loaded.quads.size(), 1u);

    for (double time : {0.5, 1.0}) {
        run.renderAt(time);
        EXPECT_EQ(run.canvas().at(96, 54), (std::array<int, 4>{250, 10, 10, 255})) << time;
    }
}

TEST_F(EnginePlayerCanvasTest, ReloadedImageShowsItsNewPixelsInQuadsMadeBefore) {
    run.write("picture.png", test::makeSolidPng(16, 16, 250, 10, 10));
    demoLoads({"picture.png"});
    ASSERT_TRUE(run.start(192, 108));
    ASSERT_EQ(loaded.quads.size(), 1u);
    run.renderAt(0.5);
    EXPECT_EQ(run.canvas().at(96, 54), (std::array<int, 4>{250, 10, 10, 255}));

    // As the hot-reload manager does: load() again on the same cached image.
    run.write("picture.png", test::makeSolidPng(16, 16, 10, 250, 10));
    Image* image = MemoryManager<Image>::getInstance().getResource("picture.png", false);
    ASSERT_NE(image, nullptr);
    // The reload must fill this same Texture object, because quads made earlier keep pointing at
    // it.
    Texture* before = image->getTexture();
    ASSERT_TRUE(image->load());
    EXPECT_EQ(image->getTexture(), before);
    EXPECT_EQ(loaded.quads[0]->getTexture(0), before);
    run.renderAt(0.5);
    EXPECT_EQ(run.canvas().at(96, 54), (std::array<int, 4>{10, 250, 10, 255}));
}

TEST_F(EnginePlayerCanvasTest, CanvasFrameBuffersFollowAWindowResize) {
    run.write("picture.png", test::makeSolidPng(16, 16, 250, 10, 10));
    demoLoads({"picture.png"});
    // Set before the start but after run exists, since making a PlayerRun resets the settings.
    Settings::gui.tool = true;
    ASSERT_TRUE(run.start(192, 108));
    EnginePlayer& player = run.player();
    Fbo* canvas = player.getMainOutputFbo();
    ASSERT_NE(canvas, nullptr);
    Fbo* scene = MemoryManager<Fbo>::getInstance().getResource("scene", false);
    // Generated before the resize, so the later width check covers a buffer that already existed.
    ASSERT_TRUE(scene->generate());
    Texture* color = canvas->getColorTexture();
    EXPECT_EQ(canvas->getWidth(), 192u);
    EXPECT_EQ(canvas->getHeight(), 108u);

    SDL_Window* sdlWindow = dynamic_cast<WindowSdl*>(player.getWindow())->getSdlWindow();
    SDL_SetWindowSize(sdlWindow, 320, 200);
    player.getWindow()->resize();
    // The canvas keeps 16:9 inside the 320 x 200 window: 320 * 9 / 16 = 180.
    ASSERT_EQ(Settings::window.canvasWidth, 320u);
    ASSERT_EQ(Settings::window.canvasHeight, 180u);

    run.renderAt(0.5);
    // Unchanged pointers show that the resize works in place, so holders of the Fbo or its texture
    // need no update.
    EXPECT_EQ(player.getMainOutputFbo(), canvas);
    EXPECT_EQ(canvas->getColorTexture(), color);
    EXPECT_EQ(canvas->getWidth(), 320u);
    EXPECT_EQ(canvas->getHeight(), 180u);
    EXPECT_EQ(scene->getWidth(), 320u);
    test::RgbaImage picture = run.canvas();
    ASSERT_EQ(picture.width, 320);
    ASSERT_EQ(picture.height, 180);
    // The picture keeps its place and size on the larger canvas: 16 canvas units of 1920.
    EXPECT_EQ(picture.at(160, 90), (std::array<int, 4>{250, 10, 10, 255}));
    // The picture is 16 * 320 / 1920, about 2.7 pixels wide, so samples 6 pixels off vertically
    // and 8 to the left must show the background.
    EXPECT_EQ(picture.at(160, 84), (std::array<int, 4>{0, 0, 128, 255}));
    EXPECT_EQ(picture.at(152, 90), (std::array<int, 4>{0, 0, 128, 255}));
}

}  // namespace
