#include "EnginePlayer.h"
#include "Logger.h"
#include "Settings.h"
#include "graphics/Camera.h"
#include "graphics/Graphics.h"
#include "io/File.h"
#include "script/ScriptEngine.h"
#include "support/GlTestSupport.h"
#include "support/TestSupport.h"
#include "ui/Input.h"
#include "ui/WindowSdl.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

void pushKey(Uint32 type, SDL_Keycode key) {
    SDL_Event event{};
    event.type = type;
    event.key.type = type;
    event.key.keysym.sym = key;
    SDL_PushEvent(&event);
}

// The player itself, in this process, on a temporary data folder.
class EnginePlayerWindowTest : public ::testing::Test {
protected:
    void start(const std::string& scriptJson, unsigned width, unsigned height) {
        dir.write("data/script.json", scriptJson);
        // Its own postInit and run keep the framework from reaching natives these tests do not need.
        dir.write("data/Demo.js", "if (typeof Effect === 'undefined') { var Effect = {init: function() {}, run: function() {}, deinit: function() {}}; }\n"
                                  "Demo.prototype.postInit = function() {};\nDemo.prototype.run = function() {};\n");
        File::setProjectPath(dir.file("data"));
        Settings::window.fullscreen = false;
        Settings::showMenu = false;
        Settings::window.width = width;
        Settings::window.height = height;
        player.getInput()->setUserExit(false);
        player.forceReload();
        // As the entry point does: the script engine comes up before the player.
        ASSERT_TRUE(ScriptEngine::getInstance().init());
        ASSERT_TRUE(player.init());
        started = true;
        ASSERT_NE(player.getWindow(), nullptr);
        sdlWindow = dynamic_cast<WindowSdl*>(player.getWindow())->getSdlWindow();
    }
    void TearDown() override {
        if (started) {
            player.setDrawFunction(nullptr);
            EXPECT_TRUE(player.exit());
            EXPECT_EQ(player.getWindow(), nullptr);
        }
        player.getInput()->setUserExit(false);
    }

    test::SettingsGuard settings;
    test::TempDir dir;
    EnginePlayer& player = EnginePlayer::getInstance();
    SDL_Window* sdlWindow = nullptr;
    bool started = false;
};

TEST_F(EnginePlayerWindowTest, CanvasIsClearedToTheDemoColourAndTheBarsAroundItToBlack) {
    start(R"({"length": 5, "graphics": {"clearColor": {"r": 0.2, "g": 0.4, "b": 0.6, "a": 1.0}}})", 320, 320);
    ASSERT_EQ(player.getGraphics(), &Graphics::getInstance());
    ASSERT_EQ(player.getActiveCamera()->getName(), "Default");
    player.processFrame();

    // Whatever an earlier frame left in the bars must not survive the next frame.
    Graphics& graphics = *player.getGraphics();
    graphics.setClearColor(Color(1.0, 0.0, 0.0, 1.0));
    graphics.setViewport(0, 0, 320, 320);
    graphics.clear();

    test::ScopedWorkingDirectory cwd(dir.path());
    // The frame is drawn into the canvas frame buffer and then fitted onto the window, which
    // the screenshot reads (the offscreen driver's window keeps its pixels after the swap).
    player.setDrawFunction([]() {});
    player.forceRedraw();
    player.mainScreenDraw();
    ASSERT_TRUE(graphics.takeScreenshot(static_cast<int>(player.getWindow()->getWidth()), static_cast<int>(player.getWindow()->getHeight())));

    std::vector<std::string> files = test::listFiles(dir.path(), "screenshot_");
    ASSERT_EQ(files.size(), 1u);
    test::RgbImage image = test::loadPng(dir.file(files[0]));
    ASSERT_EQ(image.width, 320);
    ASSERT_EQ(image.height, 320);
    // A 16:9 canvas in a square window: 320 x 180 with 70 rows of bars above and below.
    std::array<int, 3> canvas{51, 102, 153};
    std::array<int, 3> black{0, 0, 0};
    for (int y : {0, 69, 250, 319}) {
        for (int x : {0, 160, 319}) {
            EXPECT_EQ(image.at(x, y), black) << "x " << x << ", y " << y;
        }
    }
    for (int y : {70, 160, 249}) {
        for (int x : {0, 160, 319}) {
            EXPECT_EQ(image.at(x, y), canvas) << "x " << x << ", y " << y;
        }
    }
}

TEST_F(EnginePlayerWindowTest, EscapeEndsTheLoopOfADemoWithoutLength) {
    start(R"({"length": 0})", 64, 36);
    pushKey(SDL_KEYDOWN, SDLK_ESCAPE);
    Settings::logger.logLevel = LOG_LEVEL_DEBUG;
    testing::internal::CaptureStdout();
    player.run();
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(player.getInput()->isUserExit());
    EXPECT_NE(log.find("User requested exit"), std::string::npos) << log;
    EXPECT_EQ(log.find("Demo finished."), std::string::npos) << log;
}

TEST_F(EnginePlayerWindowTest, TitleShowsTheDemoTimeLengthAndFps) {
    // Without music: a missing song would put its error into the title.
    start(R"({"length": 1.2, "targetFps": 100, "title": "Title test", "song": ""})", 64, 36);
    player.run();
    std::string title = SDL_GetWindowTitle(sdlWindow);
    std::regex expected(R"(Title test \(v0\.0\.1, [^)]+\)  - 00:01/00:01, \d+ FPS)");
    EXPECT_TRUE(std::regex_match(title, expected)) << title;
    EXPECT_EQ(player.getWindow()->getTitle(), "Title test");
}

// What the screen shows of the engine besides the demo, by mode: at a party nothing (no title,
// not even a warning in it, no cursor over a window), and tool mode wins over party mode.
struct ScreenCase {
    const char* name;
    bool party;
    bool tool;
    bool titleShown;
};

class EnginePlayerPartyTest : public EnginePlayerWindowTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(EnginePlayerPartyTest, ShowsTheEngineOnlyOutsidePartyMode) {
    const ScreenCase& screen = GetParam();
    Settings::gui.party = screen.party;
    Settings::gui.tool = screen.tool;
    start(R"({"length": 0.3, "targetFps": 100, "title": "Party test", "song": ""})", 64, 36);
    player.processFrame();
    std::string title = SDL_GetWindowTitle(sdlWindow);
    EXPECT_EQ(title.find("Party test") != std::string::npos, screen.titleShown) << title;
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), screen.party && !screen.tool ? SDL_DISABLE : SDL_ENABLE);

    std::string log = test::captureOutput([]() { LOG_WARNING("A warning while the demo plays"); });
    player.processFrame();
    title = SDL_GetWindowTitle(sdlWindow);
    EXPECT_NE(log.find("A warning while the demo plays"), std::string::npos) << "the log keeps it either way: " << log;
    EXPECT_EQ(title.find("A warning while the demo plays") != std::string::npos, screen.titleShown) << title;
    if (!screen.titleShown) {
        EXPECT_EQ(title, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, EnginePlayerPartyTest,
                         ::testing::Values(ScreenCase{"player", false, false, true}, ScreenCase{"party", true, false, false},
                                           ScreenCase{"toolOverParty", true, true, true}),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

TEST_F(EnginePlayerWindowTest, EscapeEndsAPartyPlayCleanly) {
    Settings::gui.party = true;
    start(R"({"length": 60, "song": ""})", 64, 36);
    pushKey(SDL_KEYDOWN, SDLK_ESCAPE);
    std::string log = test::captureOutput([this]() { player.run(); });
    EXPECT_TRUE(player.getInput()->isUserExit());
    EXPECT_LT(player.getTimer()->getTimeInSeconds(), 10.0);
    EXPECT_TRUE(test::logHeaders(log, "ERROR").empty()) << log;
}

TEST_F(EnginePlayerWindowTest, ToolModeKeysReachThePlayersWindow) {
    Settings::gui.tool = true;
    start(R"({"length": 5})", 320, 180);
    ASSERT_FALSE(player.getWindow()->getFullscreen());
    pushKey(SDL_KEYDOWN, SDLK_RCTRL);
    pushKey(SDL_KEYDOWN, SDLK_f);
    player.getInput()->pollEvents();
    EXPECT_TRUE(player.getWindow()->getFullscreen());
    EXPECT_TRUE(SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_FULLSCREEN);
    pushKey(SDL_KEYUP, SDLK_f);
    pushKey(SDL_KEYDOWN, SDLK_f);
    pushKey(SDL_KEYUP, SDLK_RCTRL);
    player.getInput()->pollEvents();
    EXPECT_FALSE(player.getWindow()->getFullscreen());

    // A window the user resized refits the canvas: 400 x 200 holds a 356 x 200 canvas.
    SDL_SetWindowSize(sdlWindow, 400, 200);
    SDL_Event resized{};
    resized.type = SDL_WINDOWEVENT;
    resized.window.event = SDL_WINDOWEVENT_RESIZED;
    resized.window.data1 = 400;
    resized.window.data2 = 200;
    SDL_PushEvent(&resized);
    player.getInput()->pollEvents();
    EXPECT_EQ(Settings::window.width, 400u);
    EXPECT_EQ(Settings::window.canvasWidth, 356u);
    EXPECT_EQ(Settings::window.canvasX, 22u);
}

}  // namespace
