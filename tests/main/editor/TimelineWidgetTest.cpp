// The timeline used as an author uses it: SDL mouse and key events go through the player's input
// to Dear ImGui's SDL back end, and the next frames act on them. A click on the ruler seeks, a
// drag scrubs, Shift+drag sets the loop range, and a loop makes the playing demo wrap with its
// music.

#include "EnginePlayer.h"
#include "Settings.h"
#include "audio/Audio.h"
#include "editor/EditorGui.h"
#include "editor/TimelineWidget.h"
#include "support/MenuKeys.h"
#include "support/PlayerRun.h"
#include "support/TestSupport.h"
#include "main/audio/AudioFixtures.h"
#include "time/LoopRange.h"
#include "ui/Input.h"
#include "ui/WindowSdl.h"

#include <SDL2/SDL.h>
#include <imgui.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

class TimelineMouseTest : public ::testing::Test {
protected:
    void startTool(const std::string& scriptJson) {
        run.write("script.json", scriptJson);
        run.write("Demo.js", "Demo.prototype.init = function() {};\nDemo.prototype.run = function() {};\n");
        Settings::gui.tool = true;
        Settings::gui.editor = true;
        ASSERT_TRUE(run.start(640, 360));
        started = true;
        player().setPaused(true);
        // Windows are measured in one frame and shown in the next.
        frame();
        frame();
        ASSERT_NE(timeline(), nullptr);
        ASSERT_GT(timeline()->getTrackSize().x, 100.0f);
    }
    // The tool keeps a changed loop range in the user's settings file when it quits: put back
    // what it started with, so no test writes one into the working folder.
    void TearDown() override {
        if (started) {
            player().loopRange().set(Settings::gui.loopIn, Settings::gui.loopOut);
            player().loopRange().setEnabled(Settings::gui.loop);
        }
    }
    EnginePlayer& player() { return run.player(); }
    TimelineWidget* timeline() { return player().getEditorGui().getTimeline(); }
    void frame() { player().processFrame(); }

    SDL_Window* sdlWindow() { return dynamic_cast<WindowSdl*>(player().getWindow())->getSdlWindow(); }
    // The pointer to the track's point at `share` of its width, halfway down.
    void moveTo(float share) {
        ImVec2 origin = timeline()->getTrackOrigin();
        ImVec2 size = timeline()->getTrackSize();
        pointerX = static_cast<int>(origin.x + share * size.x);
        pointerY = static_cast<int>(origin.y + size.y * 0.5f);
        test::pushMouseMotion(sdlWindow(), pointerX, pointerY);
    }
    // Held: one event per frame (see pushMouseButton).
    void buttonDown() { test::pushMouseButton(sdlWindow(), pointerX, pointerY, true); }
    void buttonUp() { test::pushMouseButton(sdlWindow(), pointerX, pointerY, false); }
    // Shift held or not, as the back end reads it with the next key event.
    void shift(bool held) {
        SDL_SetModState(held ? KMOD_LSHIFT : KMOD_NONE);
        SDL_Event event;
        SDL_zero(event);
        event.type = held ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.keysym.scancode = SDL_SCANCODE_LSHIFT;
        event.key.keysym.sym = SDLK_LSHIFT;
        event.key.keysym.mod = held ? KMOD_LSHIFT : KMOD_NONE;
        SDL_PushEvent(&event);
    }
    // The time the track shows at `share` of its width.
    double timeAt(float share) { return timeline()->getView().timeAt(share * timeline()->getTrackSize().x, timeline()->getTrackSize().x); }

    test::PlayerRun run;
    int pointerX = 0;
    int pointerY = 0;
    bool started = false;
};

TEST_F(TimelineMouseTest, AClickSeeksADragScrubsAndShiftDragSetsTheLoop) {
    startTool(R"({"length": 8, "beatsPerMinute": 120})");
    // The whole demo is in view at first.
    EXPECT_DOUBLE_EQ(timeline()->getView().getStart(), 0.0);

    // A click at a quarter of the track: the paused demo is there, still paused.
    moveTo(0.25f);
    frame();
    buttonDown();
    frame();
    frame();
    EXPECT_NEAR(player().currentTime(), timeAt(0.25f), 0.02);
    EXPECT_NEAR(player().currentTime(), 2.0, 0.05);
    EXPECT_TRUE(player().isPaused());

    // A drag: the time follows the mouse frame by frame.
    for (float share : {0.3f, 0.5f, 0.7f}) {
        moveTo(share);
        buttonDown();
        frame();
        EXPECT_NEAR(player().currentTime(), timeAt(share), 0.02) << share;
    }
    frame();
    double released = player().currentTime();
    moveTo(0.9f);
    frame();
    EXPECT_DOUBLE_EQ(player().currentTime(), released) << "without the button the mouse only hovers";

    // Shift+drag from 25 % to 50 %: the loop range, switched on; the time stays.
    shift(true);
    moveTo(0.25f);
    frame();
    for (float share : {0.25f, 0.4f, 0.5f}) {
        moveTo(share);
        buttonDown();
        frame();
    }
    frame();
    shift(false);
    frame();
    LoopRange& loop = player().loopRange();
    EXPECT_TRUE(loop.isEnabled());
    EXPECT_NEAR(loop.getIn(), timeAt(0.25f), 0.02);
    EXPECT_NEAR(loop.getOut(), timeAt(0.5f), 0.02);
    EXPECT_DOUBLE_EQ(player().currentTime(), released) << "past the range, paused: it stays";
}

TEST_F(TimelineMouseTest, AWheelNotchZoomsAroundTheCursor) {
    startTool(R"({"length": 8})");
    moveTo(0.75f);
    frame();
    double under = timeAt(0.75f);
    SDL_Event wheel;
    SDL_zero(wheel);
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 1;
    SDL_PushEvent(&wheel);
    frame();
    EXPECT_LT(timeline()->getView().getSpan(), 10.0 * 0.81);
    EXPECT_NEAR(timeAt(0.75f), under, 0.02) << "the time under the cursor stays under it";
}

// Ctrl+i and Ctrl+o put the loop's ends at the current time, Ctrl+l turns it on and off.
TEST_F(TimelineMouseTest, LoopKeysSetTheRangeAtTheCurrentTime) {
    startTool(R"({"length": 8})");
    test::pressKey(SDL_SCANCODE_LCTRL, SDLK_LCTRL);
    player().seek(2.0);
    test::pressKey(SDL_SCANCODE_I, SDLK_i);
    frame();
    player().seek(3.5);
    test::pressKey(SDL_SCANCODE_O, SDLK_o);
    test::pressKey(SDL_SCANCODE_L, SDLK_l);
    frame();
    LoopRange& loop = player().loopRange();
    EXPECT_DOUBLE_EQ(loop.getIn(), 2.0);
    EXPECT_DOUBLE_EQ(loop.getOut(), 3.5);
    EXPECT_TRUE(loop.isEnabled());
    test::pressKey(SDL_SCANCODE_L, SDLK_l);
    frame();
    EXPECT_FALSE(loop.isEnabled());
}

// Escape first closes what the author opened in the editor; only then does it quit the tool.
TEST_F(TimelineMouseTest, EscapeClosesAnOpenMenuBeforeItQuits) {
    startTool(R"({"length": 8})");
    Input& input = Input::getInstance();
    // A click on "File" in the menu bar opens its menu.
    pointerX = 20;
    pointerY = 8;
    test::pushMouseMotion(sdlWindow(), pointerX, pointerY);
    frame();
    // A click as a hand makes it: the button held for a few frames, then let go.
    for (int i = 0; i < 4; i++) {
        buttonDown();
        frame();
    }
    buttonUp();
    frame();
    frame();
    ASSERT_TRUE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId)) << "the File menu did not open";

    test::pressKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    frame();
    EXPECT_FALSE(input.isUserExit());
    EXPECT_FALSE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId));

    test::pressKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    frame();
    EXPECT_TRUE(input.isUserExit());
    input.setUserExit(false);
}

// Playing with a loop: the clock wraps from the out point to the in point, and the music's
// position goes with it. The music clock counts what was handed to the device, so it runs ahead
// of the picture by about a device buffer while playing plainly; a wrap adds at most one more
// buffer to that.
TEST_F(TimelineMouseTest, APlayingLoopWrapsMusicAndPictureTogether) {
    audiotest::makeSine(run.root() + "/data/song.ogg", 3.0);
    startTool(R"({"length": 3, "song": "song.ogg"})");
    LoopRange& loop = player().loopRange();
    loop.set(0.5, 1.0);
    loop.setEnabled(true);
    player().seek(0.5);
    player().setPaused(false);
    const double buffer = static_cast<double>(4096) / 44100.0;
    int wraps = 0;
    double previous = player().currentTime();
    double plain = 0.0;
    double looped = 0.0;
    for (int i = 0; i < 400 && wraps < 3; i++) {
        // The picture's time is read at the frame's start and the music's after it: the time
        // the frame took (long on a loaded machine) is not a distance between the two.
        Uint64 frameStart = SDL_GetPerformanceCounter();
        frame();
        double now = player().currentTime();
        double music = Audio::getInstance().getTimeInSeconds();
        double frameTook = static_cast<double>(SDL_GetPerformanceCounter() - frameStart) /
                           static_cast<double>(SDL_GetPerformanceFrequency());
        SDL_Delay(5);
        if (now < previous) {
            wraps++;
        }
        previous = now;
        EXPECT_GE(now, 0.5 - 1e-9);
        EXPECT_LE(now, 1.0 + 0.2) << "a frame may pass the out point, never by much";
        double apart = std::fabs(music - frameTook - now);
        (wraps == 0 ? plain : looped) = std::max(wraps == 0 ? plain : looped, apart);
    }
    EXPECT_GE(wraps, 2) << "the loop wrapped";
    EXPECT_LE(looped, plain + buffer) << "after the wraps apart by " << looped << " s, before by " << plain << " s";
}

}  // namespace
