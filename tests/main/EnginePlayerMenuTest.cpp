// The start menu in front of the player: a key in the menu decides whether the demo starts.

#include "EnginePlayer.h"
#include "Settings.h"
#include "io/File.h"
#include "script/ScriptEngine.h"
#include "support/MenuKeys.h"
#include "support/TestSupport.h"
#include "ui/Gui.h"
#include "ui/Input.h"
#include "ui/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(EnginePlayerMenuTest, EscapeEndsStartUpAndEnterStartsTheDemoInTheChosenMode) {
    const struct {
        const char* name;
        SDL_Scancode scancode;
        SDL_Keycode key;
        bool starts;
    } cases[] = {
        {"Escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false},
        {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::SettingsGuard settings;
        test::TempDir dir;
        dir.write("data/Demo.js", "Demo.prototype.init = function() {};\n");
        File::setProjectPath(dir.file("data"));
        Settings::logger.logLevel = 0;
        Settings::showMenu = true;
        Settings::window.fullscreen = false;
        // No mode is this small, so the window's size shows that the menu chose one.
        Settings::window.width = 123;
        Settings::window.height = 45;
        Gui::getInstance().getDisplayModes().clear();
        EnginePlayer& player = EnginePlayer::getInstance();
        player.getInput()->setUserExit(false);
        ASSERT_TRUE(ScriptEngine::getInstance().init());

        // The key waits in the queue from before the menu opens; a menu that ignores it would
        // wait for the viewer forever, so a timer closes it instead.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_TIMER), 0);
        test::pressKey(c.scancode, c.key);
        bool started = false;
        std::string log;
        {
            test::QuitWatchdog watchdog;
            log = test::captureOutput([&]() { started = player.init(); });
        }

        EXPECT_EQ(started, c.starts) << log;
        EXPECT_EQ(log.find("User requested exit in the menu") != std::string::npos, !c.starts) << log;
        if (c.starts) {
            ASSERT_NE(player.getWindow(), nullptr);
            EXPECT_FALSE(Input::getInstance().isUserExit()) << "leaving the menu is no quit request for the demo";
            EXPECT_NE(Settings::window.width, 123u);
            EXPECT_EQ(player.getWindow()->getWidth(), Settings::window.width);
            EXPECT_EQ(player.getWindow()->getHeight(), Settings::window.height);
            // The menu's boxes start from the settings, and Enter keeps them.
            EXPECT_FALSE(Settings::window.fullscreen);
        } else {
            EXPECT_EQ(player.getWindow(), nullptr) << "no window opens for a demo that does not start";
        }
        player.exit();
        ScriptEngine::getInstance().exit();
        SDL_QuitSubSystem(SDL_INIT_EVENTS | SDL_INIT_TIMER);
    }
}

}  // namespace
