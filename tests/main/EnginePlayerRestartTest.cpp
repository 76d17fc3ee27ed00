#include "EnginePlayer.h"
#include "editor/EditorGui.h"
#include "graphics/Camera.h"
#include "graphics/Fbo.h"
#include "graphics/LightManager.h"
#include "script/ScriptEngine.h"
#include "support/GoldenImage.h"
#include "support/PlayerRun.h"
#include "ui/Input.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using Pixel = std::array<int, 4>;

// Two triangles in green over the whole canvas.
const char* const GREEN_DEMO =
    "Demo.prototype.postInit = function() {};\n"
    "Demo.prototype.run = function() {\n"
    "  perspective2dBegin(64, 64); glColor4f(0, 1, 0, 1); glBegin(GL_TRIANGLES);\n"
    "  glVertex2f(0, 0); glVertex2f(64, 0); glVertex2f(0, 64);\n"
    "  glVertex2f(64, 64); glVertex2f(0, 64); glVertex2f(64, 0); glEnd(); perspective2dEnd();\n"
    "};\n";

Pixel canvasPixel(EnginePlayer& player) {
    Fbo* canvas = player.getMainOutputFbo();
    return canvas != nullptr ? test::readTexture(canvas->getColorTexture()).at(10, 10) : Pixel{-1, -1, -1, -1};
}

// Everything a run leaves in the player, then exit(): the next init() must find a player as
// good as new, or the second demo of a process starts late and paused, looks through a camera
// that went away with the first demo's scripts (or the tool's fly camera), or quits at once.
TEST(EnginePlayerRestartTest, ExitThenInitStartsClean) {
    test::PlayerRun run;
    run.write("Demo.js", GREEN_DEMO);
    ASSERT_TRUE(run.start(64, 36));
    run.renderAt(3.5);
    EnginePlayer& player = run.player();
    EXPECT_EQ(canvasPixel(player), (Pixel{0, 255, 0, 255}));

    Camera demoCamera("demo");
    player.getActiveCamera()->setPosition(9, 9, 9);
    player.setActiveCamera(demoCamera);
    FlyCameraTool& flyCamera = player.getEditorGui().getFlyCamera();
    flyCamera.toggle(player);
    ASSERT_TRUE(flyCamera.isFlying());
    player.setProgress(0.5);
    Input::getInstance().setUserExit(true);
    ASSERT_TRUE(player.exit());

    EXPECT_EQ(player.getTimer()->getTimeInMilliseconds(), 0u);
    EXPECT_FALSE(player.getTimer()->isPause());
    EXPECT_EQ(player.getFps()->getTotalFrameCount(), 0u);
    EXPECT_NE(player.getActiveCamera(), &demoCamera);
    EXPECT_EQ(player.getActiveCamera()->getPosition().z, Camera().getPosition().z);
    EXPECT_FALSE(flyCamera.isFlying()) << "the tool's fly camera stays with the run it flew in";
    EXPECT_EQ(player.getProgress(), 0.0);
    EXPECT_FALSE(Input::getInstance().isUserExit());
    EXPECT_TRUE(LightManager::getInstance().getLighting()) << "the canvas's 2D drawing switched it off";
    EXPECT_EQ(player.getWindow(), nullptr);
    EXPECT_EQ(player.getMainOutputFbo(), nullptr);

    // init() and the first frame load the demo again without being asked to; the run's own
    // end calls exit() once more. As at start-up, the script engine comes up first.
    ASSERT_TRUE(ScriptEngine::getInstance().init());
    ASSERT_TRUE(player.init());
    player.processFrame();
    player.getTimer()->pause(true);
    player.setDrawFunction([&player]() { player.drawDemo(); });
    player.forceRedraw();
    player.mainScreenDraw();
    EXPECT_EQ(canvasPixel(player), (Pixel{0, 255, 0, 255}));
}

}  // namespace
