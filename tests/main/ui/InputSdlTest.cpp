/*
 * Feeds made-up SDL events to the input handler and checks what they do to the demo time, the
 * editor, the log and the exit flag. A test queues events with the push helpers, then calls
 * pollEvents, which handles what is waiting in the queue in one go. The timer belongs to the one
 * EnginePlayer of the process, so its state passes from test to test unless the fixture resets it.
 * The last part follows the mouse from window positions to Shadertoy's four numbers.
 */
#include "EnginePlayer.h"
#include "Logger.h"
#include "Settings.h"
#include "support/TestSupport.h"
#include "ui/InputSdl.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

void pushKey(Uint32 type, SDL_Keycode key, Uint8 repeat = 0) {
    SDL_Event event{};
    event.type = type;
    event.key.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat;
    event.key.keysym.sym = key;
    // SDL_PushEvent gives 1 for a queued event, 0 for a filtered one and a negative number for an
    // error. A failed assertion leaves just this helper; the test itself runs on and is marked as
    // failed.
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// Ctrl held, `key` pressed and released, Ctrl released.
void pushChord(SDL_Keycode key) {
    pushKey(SDL_KEYDOWN, SDLK_LCTRL);
    pushKey(SDL_KEYDOWN, key);
    pushKey(SDL_KEYUP, key);
    pushKey(SDL_KEYUP, SDLK_LCTRL);
}

// Starts each test in tool mode with a demo of 60 s, an empty event queue and the timer paused at
// zero. The tests can therefore compare times exactly, whatever ran before them.
class InputSdlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The event queue is enough here: the tests need neither a window nor a video driver.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        Settings::gui.tool = true;
        Settings::demo.length = 60.0;
        input.setUserExit(false);
        // A paused timer keeps still, so every time below is exact.
        timer->pause(false);
        // Started while running and then paused, so the pause left by an earlier test has no say
        // in the result.
        timer->start();
        timer->pause(true);
    }
    void TearDown() override {
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
        // Hands the shared timer on unpaused.
        timer->pause(false);
    }

    void at(double seconds) { timer->setTimeInSeconds(seconds); }
    double now() { return timer->getTimeInSeconds(); }

    test::SettingsGuard settings;
    InputSdl input;
    Timer* timer = EnginePlayer::getInstance().getTimer();
};

// One chord with Ctrl: where the time stands before it, and the time and pause state expected
// after it. A length of -1 stands for a demo whose length is not known.
struct KeyCase {
    const char* name;
    SDL_Keycode key;
    double length;
    double start;
    double expected;
    bool paused;
};

// GoogleTest finds this by its name and the type of its argument. Without it, a failing row would
// be printed as raw bytes.
void PrintTo(const KeyCase& c, std::ostream* out) {
    *out << c.name;
}

// Gives the fixture a parameter, so the key table runs as one test per row with a fresh InputSdl
// in each.
class InputKeyTableTest : public InputSdlTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(InputKeyTableTest, CtrlChordMovesTheDemoTime) {
    const KeyCase& c = GetParam();
    Settings::demo.length = c.length;
    at(c.start);
    pushChord(c.key);
    // All four events of the chord are handled in this one call. The key acts while Ctrl counts as
    // held, and the release at the end leaves isCtrlDown false.
    input.pollEvents();
    EXPECT_NEAR(now(), c.expected, 1e-9);
    EXPECT_EQ(timer->isPause(), c.paused);
    EXPECT_FALSE(input.isUserExit());
    EXPECT_FALSE(input.isCtrlDown());
}

// Keys 1 and 2 step by 1 s, the page keys by 10 s. Targets below zero stop at 0, those beyond the
// end at 0.1 s before it: from 55, PageUp would reach 65 and stops at 59.9. The timer is paused
// beforehand, so key 3 is the one row that ends unpaused.
INSTANTIATE_TEST_SUITE_P(
    Keys, InputKeyTableTest,
    ::testing::Values(KeyCase{"HomeRewindsToZero", SDLK_HOME, 60, 12.5, 0.0, true},
                      KeyCase{"EndGoesJustBeforeTheEndPaused", SDLK_END, 60, 12.5, 59.9, true},
                      KeyCase{"OneStepsBack", SDLK_1, 60, 12.5, 11.5, true},
                      KeyCase{"OneNearTheStartStopsAtZero", SDLK_1, 60, 0.4, 0.0, true},
                      KeyCase{"TwoStepsForward", SDLK_2, 60, 12.5, 13.5, true},
                      KeyCase{"TwoNearTheEndStopsJustBeforeIt", SDLK_2, 60, 59.95, 59.9, true},
                      KeyCase{"PageDownGoesTenBack", SDLK_PAGEDOWN, 60, 12.5, 2.5, true},
                      KeyCase{"PageDownNearTheStartStopsAtZero", SDLK_PAGEDOWN, 60, 5, 0.0, true},
                      KeyCase{"PageUpGoesTenForward", SDLK_PAGEUP, 60, 12.5, 22.5, true},
                      KeyCase{"PageUpNearTheEndStopsJustBeforeIt", SDLK_PAGEUP, 60, 55, 59.9, true},
                      // Without a known length every target is beyond it: the timer restarts.
                      KeyCase{"TwoWithoutLengthRestarts", SDLK_2, -1, 0.5, 0.0, true},
                      KeyCase{"EndWithoutLengthRestartsPaused", SDLK_END, -1, 3.0, 0.0, true},
                      KeyCase{"ThreeTogglesPause", SDLK_3, 60, 12.5, 12.5, false},
                      KeyCase{"OtherKeysDoNothing", SDLK_q, 60, 12.5, 12.5, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InputSdlTest, HeldChordActsOnceThoughTheKeyRepeats) {
    at(10.0);
    pushKey(SDL_KEYDOWN, SDLK_LCTRL);
    pushKey(SDL_KEYDOWN, SDLK_LCTRL, 1);
    pushKey(SDL_KEYDOWN, SDLK_2);
    for (int i = 0; i < 5; i++) {
        pushKey(SDL_KEYDOWN, SDLK_2, 1);
    }
    input.pollEvents();
    // One press and five repeats move the time by one second, not six.
    EXPECT_DOUBLE_EQ(now(), 11.0);
    EXPECT_TRUE(input.isCtrlDown());

    // The same key pressed again while Ctrl stays held is a new press.
    pushKey(SDL_KEYUP, SDLK_2);
    pushKey(SDL_KEYDOWN, SDLK_2);
    input.pollEvents();
    EXPECT_DOUBLE_EQ(now(), 12.0);
}

TEST_F(InputSdlTest, ReleasingEitherCtrlEndsTheChord) {
    at(10.0);
    pushKey(SDL_KEYDOWN, SDLK_LCTRL);
    pushKey(SDL_KEYDOWN, SDLK_RCTRL);
    // The left key is still down at this point, but the release of the right one is enough to end
    // the chord, so the 2 that follows does nothing.
    pushKey(SDL_KEYUP, SDLK_RCTRL);
    pushKey(SDL_KEYDOWN, SDLK_2);
    input.pollEvents();
    EXPECT_FALSE(input.isCtrlDown());
    EXPECT_DOUBLE_EQ(now(), 10.0);
}

TEST_F(InputSdlTest, KeysWithoutCtrlDoNothing) {
    at(10.0);
    pushKey(SDL_KEYDOWN, SDLK_2);
    // The plain e is the counterpart of the chord that opens the editor.
    pushKey(SDL_KEYDOWN, SDLK_e);
    input.pollEvents();
    EXPECT_DOUBLE_EQ(now(), 10.0);
    EXPECT_FALSE(Settings::gui.editor);
}

TEST_F(InputSdlTest, OutsideToolModeChordsDoNothingButEscapeQuits) {
    Settings::gui.tool = false;
    at(10.0);
    pushChord(SDLK_2);
    pushChord(SDLK_e);
    // The fixture left the timer paused, so a chord that took effect here would show as a running
    // timer.
    pushChord(SDLK_3);
    input.pollEvents();
    EXPECT_DOUBLE_EQ(now(), 10.0);
    EXPECT_FALSE(Settings::gui.editor);
    EXPECT_TRUE(timer->isPause());
    EXPECT_FALSE(input.isUserExit());

    Settings::logger.logLevel = LOG_LEVEL_DEBUG;
    testing::internal::CaptureStdout();
    // Pressed without Ctrl and outside tool mode: Escape depends on neither.
    pushKey(SDL_KEYDOWN, SDLK_ESCAPE);
    input.pollEvents();
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(input.isUserExit());
    EXPECT_NE(log.find("DEBUG:\nUser requested exit\n"), std::string::npos) << log;
}

TEST_F(InputSdlTest, QuitEventAndRepeatedEscapeBothRequestExit) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    input.pollEvents();
    EXPECT_TRUE(input.isUserExit());

    input.setUserExit(false);
    // Marked as a repeat, which is ignored for the chords but still counts for Escape.
    pushKey(SDL_KEYDOWN, SDLK_ESCAPE, 1);
    input.pollEvents();
    EXPECT_TRUE(input.isUserExit());
    // Only setUserExit(false) clears it again.
    input.pollEvents();
    EXPECT_TRUE(input.isUserExit());
}

TEST_F(InputSdlTest, CtrlEToggleTheEditorAndForcesARedrawWhilePaused) {
    EnginePlayer& player = EnginePlayer::getInstance();
    int draws = 0;
    player.setDrawFunction([&draws]() { draws++; });
    // Takes up a redraw an earlier action may have left pending.
    player.mainScreenDraw();
    draws = 0;
    player.mainScreenDraw();
    // A precondition for the rest: with the timer paused and no redraw pending, drawing the screen
    // does not reach the draw function.
    ASSERT_EQ(draws, 0);

    pushChord(SDLK_e);
    input.pollEvents();
    EXPECT_TRUE(Settings::gui.editor);
    player.mainScreenDraw();
    // The first call uses up the redraw that the chord asked for, so the second one draws nothing
    // and the count stays at 1.
    player.mainScreenDraw();
    EXPECT_EQ(draws, 1);

    pushChord(SDLK_e);
    input.pollEvents();
    EXPECT_FALSE(Settings::gui.editor);
    // The draw function refers to the local counter, so it has to be taken out of the shared
    // player before the test returns.
    player.setDrawFunction(nullptr);
}

TEST_F(InputSdlTest, ScreenLogSaysOnceItIsNotBuiltAndCtrlPTakesAScreenshot) {
    testing::internal::CaptureStdout();
    pushChord(SDLK_p);
    pushChord(SDLK_TAB);
    pushChord(SDLK_TAB);
    input.pollEvents();
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(test::logHeaders(log, "ERROR").size(), 0u) << log;
    // One warning for the screenshot and one for the screen log, although Ctrl+Tab was pressed
    // twice.
    EXPECT_EQ(test::logHeaders(log, "WARNING").size(), 2u) << log;
    EXPECT_NE(log.find("WARNING:\nThe screen log (Ctrl+Tab) is not built yet; the log is written to '"), std::string::npos) << log;
    // Ctrl+p reaches the player's screenshot; without a canvas here it says so and returns.
    EXPECT_NE(log.find("WARNING:\nTaking screenshot failed, fbo missing\n"), std::string::npos) << log;
}

// Counts which blocks SDL frees, forwarding to SDL's own allocator.
std::set<void*> freedBlocks;
// Filled in by the test before countingFree is installed, as countingFree calls it for every
// block.
SDL_free_func originalFree = nullptr;
void countingFree(void* block) {
    freedBlocks.insert(block);
    originalFree(block);
}

TEST_F(InputSdlTest, DroppedFileIsLoggedInToolModeAndItsPathAlwaysFreed) {
    SDL_malloc_func mallocFunction;
    SDL_calloc_func callocFunction;
    SDL_realloc_func reallocFunction;
    SDL_GetMemoryFunctions(&mallocFunction, &callocFunction, &reallocFunction, &originalFree);
    // Just the free function is replaced. The allocating ones stay, so the blocks still come from
    // the allocator that originalFree belongs to.
    ASSERT_EQ(SDL_SetMemoryFunctions(mallocFunction, callocFunction, reallocFunction, countingFree), 0);
    freedBlocks.clear();

    Settings::logger.logLevel = LOG_LEVEL_INFO;
    std::vector<char*> paths;
    for (bool tool : {true, false}) {
        Settings::gui.tool = tool;
        SDL_Event drop{};
        drop.type = SDL_DROPFILE;
        // The receiver of an SDL_DROPFILE event has to release the path with SDL_free, so it must
        // come from SDL's allocator and cannot be a literal.
        drop.drop.file = SDL_strdup(tool ? "/tmp/dropped in tool.png" : "/tmp/dropped outside.png");
        // Kept only to look the address up later; the text behind it is gone once the event has
        // been handled.
        paths.push_back(drop.drop.file);
        SDL_PushEvent(&drop);
        testing::internal::CaptureStdout();
        input.pollEvents();
        std::string log = testing::internal::GetCapturedStdout();
        if (tool) {
            EXPECT_NE(log.find("INFO:\nFile dropped: '/tmp/dropped in tool.png'\n"), std::string::npos) << log;
        } else {
            EXPECT_EQ(log.find("File dropped"), std::string::npos) << log;
        }
    }
    // Put back before the checks, so later tests run with SDL's own functions again.
    SDL_SetMemoryFunctions(mallocFunction, callocFunction, reallocFunction, originalFree);
    for (char* path : paths) {
        // The set holds an address once even if the second path reused the first one's block, so
        // the count is 1 in that case too.
        EXPECT_EQ(freedBlocks.count(path), 1u);
    }
}

}  // namespace

namespace {

// Queues a move or a left button event at a window position. SDL_Event is a union, and the two
// kinds keep their coordinates in different members, so the type decides which one is filled.
void pushMouse(Uint32 type, int x, int y) {
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
        event.motion.x = x;
        event.motion.y = y;
    } else {
        event.button.button = SDL_BUTTON_LEFT;
        event.button.x = x;
        event.button.y = y;
    }
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// Shadertoy's iMouse: a click and a drag across frames, in canvas pixels from the bottom-left
// of a 1280 x 720 canvas shown 640 x 360 in the middle of an 800 x 600 window.
TEST_F(InputSdlTest, MouseFollowsShadertoysConventionInCanvasPixels) {
    WindowSettings window;
    // The canvas sits in the middle of the window: (800 - 640) / 2 = 80 to the left of it and (600
    // - 360) / 2 = 120 above.
    window.canvasX = 80;
    window.canvasY = 120;
    window.canvasWidth = 640;
    window.canvasHeight = 360;
    auto iMouse = [&]() { return toShadertoyMouse(input.getMouse(), window, 1280.0f, 720.0f); };
    EXPECT_EQ(iMouse(), (std::array<float, 4>{0.0f, 0.0f, 0.0f, 0.0f})) << "nothing clicked yet";

    pushMouse(SDL_MOUSEMOTION, 100, 100);  // moving without a button changes nothing
    pushMouse(SDL_MOUSEBUTTONDOWN, 240, 300);
    input.pollEvents();
    // From the window's 240 to the canvas: (240 - 80) * 2 = 320. Vertically (300 - 120) * 2 = 360
    // from the top, which is 720 - 360 = 360 from the bottom.
    EXPECT_EQ(iMouse(), (std::array<float, 4>{320.0f, 360.0f, 320.0f, 360.0f})) << "the click's frame";
    pushMouse(SDL_MOUSEMOTION, 400, 300);  // dragged to the centre
    input.pollEvents();
    // The first pair follows the drag, (400 - 80) * 2 = 640, while the second keeps the place of
    // the click. Each pollEvents stands for a frame, so the sign of w has turned here.
    EXPECT_EQ(iMouse(), (std::array<float, 4>{640.0f, 360.0f, 320.0f, -360.0f})) << "held: w is positive only in the click's frame";
    pushMouse(SDL_MOUSEBUTTONUP, 400, 300);
    pushMouse(SDL_MOUSEMOTION, 720, 120);
    input.pollEvents();
    // The move to 720, 120 came after the release and is ignored. The negative z now says that the
    // button is up.
    EXPECT_EQ(iMouse(), (std::array<float, 4>{640.0f, 360.0f, -320.0f, -360.0f})) << "released: the last held position stays";
}

}  // namespace
