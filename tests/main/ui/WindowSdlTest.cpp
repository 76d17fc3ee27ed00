/*
 * Opens real SDL windows with an OpenGL context and checks what the window class passes on to SDL,
 * to the global settings and to the log. Most tests go through the fixture's open, which prepares
 * the window, opens it and returns what was logged meanwhile; whether it worked is kept in a
 * member and has to be checked before the SDL window is used. The last test covers message boxes,
 * which need no window. A display and a GL driver are needed for the others that open one.
 */
#include "Logger.h"
#include "Settings.h"
#include "graphics/GraphicsOpenGl.h"
#include "support/GlTestSupport.h"
#include "support/TestSupport.h"
#include "ui/WindowSdl.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

class WindowSdlTest : public ::testing::Test {
protected:
    // The tests look for debug messages in the captured output, so the level must be set before a
    // window is opened.
    void SetUp() override { Settings::logger.logLevel = LOG_LEVEL_TRACE; }
    // Runs even when a failed assertion has ended the test early, so no window is left over for
    // the next one.
    void TearDown() override { window.exit(); }

    // Opens `window` windowed (unless asked otherwise) and returns the log of opening it.
    std::string open(unsigned width, unsigned height, bool fullscreen = false) {
        window.init();
        window.setDimensions(width, height);
        window.setTitle("Demo", "");
        window.setFullscreen(fullscreen);
        testing::internal::CaptureStdout();
        // Stored rather than returned, since the caller gets the log. Calling init and the setters
        // first matters: open uses the size, title and mode recorded by them.
        opened = window.open();
        return testing::internal::GetCapturedStdout();
    }

    test::SettingsGuard settings;
    WindowSdl window;
    bool opened = false;
};

TEST(WindowTest, NewInstanceIsAnSdlWindowThatIsNotOpenYet) {
    std::unique_ptr<Window> window(Window::newInstance());
    auto* sdl = dynamic_cast<WindowSdl*>(window.get());
    ASSERT_NE(sdl, nullptr);
    // Creating the object must not create the SDL window yet.
    EXPECT_EQ(sdl->getSdlWindow(), nullptr);
    EXPECT_EQ(window->getTitle(), "");
    EXPECT_EQ(window->getWidth(), 0u);
}

TEST_F(WindowSdlTest, OpenCreatesTheWindowOfTheRequestedSizeWithACoreContext) {
    // Has to be read before opening, which initialises Graphics and would turn the answer round.
    bool firstGraphicsInit = !dynamic_cast<GraphicsOpenGl&>(Graphics::getInstance()).isInitialized();
    std::string log = open(320, 200);
    ASSERT_TRUE(opened) << log;
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window.getSdlWindow(), &width, &height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 200);
    // Opening also makes the context current on this thread, which the GL call below relies on.
    EXPECT_EQ(SDL_GL_GetCurrentContext(), window.getGlContext());
    GLint profile = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    // The profile is a bit mask, so the core bit is tested on its own.
    EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);
    // Graphics is loaded once per process, and says so then.
    if (firstGraphicsInit) {
        EXPECT_NE(log.find("DEBUG:\nOpenGL: "), std::string::npos) << log;
    }
    EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
}

TEST_F(WindowSdlTest, OpenStoresTheDrawableSizeAndRefitsTheCanvas) {
    // Makes sure that 300 x 300 is a change, as the log entry below is written for a change of
    // size only.
    ASSERT_EQ(Settings::window.width, 1920u);
    std::string log = open(300, 300);
    ASSERT_TRUE(opened);
    EXPECT_NE(log.find("INFO:\nWindow resized to 300x300!\n"), std::string::npos) << log;
    EXPECT_EQ(Settings::window.width, 300u);
    EXPECT_EQ(Settings::window.height, 300u);
    EXPECT_EQ(Settings::window.canvasWidth, 300u);
    // The canvas keeps its 16:9 shape: 300 * 9 / 16 = 168.75, rounded to 169. The 131 rows left
    // over are split above and below, and 65.5 becomes 65.
    EXPECT_EQ(Settings::window.canvasHeight, 169u);
    EXPECT_EQ(Settings::window.canvasY, 65u);
    // The window keeps the size it was asked for.
    EXPECT_EQ(window.getWidth(), 300u);

    testing::internal::CaptureStdout();
    // The size is the same as before, so a second call has nothing to report.
    window.resize();
    std::string again = testing::internal::GetCapturedStdout();
    EXPECT_EQ(again.find("Window resized"), std::string::npos) << again;
}

TEST_F(WindowSdlTest, TitleIsShownWithItsSuffixButStoredWithout) {
    open(64, 64);
    ASSERT_TRUE(opened);
    EXPECT_STREQ(SDL_GetWindowTitle(window.getSdlWindow()), "Demo");
    // On an open window the new title reaches SDL at once; the suffix is not part of what getTitle
    // returns.
    window.setTitle("Demo", " (v0.0.1)  - 00:01/00:02, 60 FPS");
    EXPECT_STREQ(SDL_GetWindowTitle(window.getSdlWindow()), "Demo (v0.0.1)  - 00:01/00:02, 60 FPS");
    EXPECT_EQ(window.getTitle(), "Demo");
}

TEST_F(WindowSdlTest, FullscreenBeforeOpenIsRecordedAndUsedByOpen) {
    window.init();
    EXPECT_TRUE(window.setFullscreen(true));
    EXPECT_TRUE(window.getFullscreen());
    // Without an SDL window the call succeeds all the same: it just records the wish.
    EXPECT_EQ(window.getSdlWindow(), nullptr);
    open(128, 72, true);
    ASSERT_TRUE(opened);
    // Both of SDL's fullscreen modes contain this bit, so the test does not depend on which one is
    // used.
    EXPECT_TRUE(SDL_GetWindowFlags(window.getSdlWindow()) & SDL_WINDOW_FULLSCREEN);

    // With the window open, the change is applied directly instead of waiting for the next open.
    EXPECT_TRUE(window.setFullscreen(false));
    EXPECT_FALSE(window.getFullscreen());
    EXPECT_FALSE(SDL_GetWindowFlags(window.getSdlWindow()) & SDL_WINDOW_FULLSCREEN);
}

TEST_F(WindowSdlTest, OnlyToolModeWindowsCanBeResizedByTheUser) {
    open(64, 64);
    ASSERT_TRUE(opened);
    EXPECT_FALSE(SDL_GetWindowFlags(window.getSdlWindow()) & SDL_WINDOW_RESIZABLE);
    // Whether the user may resize is settled on opening, so the window is closed and opened again
    // for the other mode. It keeps its size and title.
    window.close();

    Settings::gui.tool = true;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(window.open());
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(SDL_GetWindowFlags(window.getSdlWindow()) & SDL_WINDOW_RESIZABLE);
}

TEST_F(WindowSdlTest, VerticalSyncIsRequestedOnlyWhenEnabled) {
    Settings::window.verticalSync = false;
    std::string log = open(64, 64);
    ASSERT_TRUE(opened);
    EXPECT_EQ(SDL_GL_GetSwapInterval(), 0);
    EXPECT_EQ(log.find("VSYNC"), std::string::npos) << log;
    // The swap interval is set on opening as well, hence the second round with a new window.
    window.close();

    Settings::window.verticalSync = true;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(window.open());
    log = testing::internal::GetCapturedStdout();
    int interval = SDL_GL_GetSwapInterval();
    // Either -1 for adaptive sync or 1 for ordinary sync, depending on the driver.
    EXPECT_NE(interval, 0);
    if (interval == 1) {
        // Adaptive sync was refused and ordinary sync taken instead.
        EXPECT_NE(log.find("DEBUG:\nCould not enable VSYNC with late swap tearing, attempting to fallback to normal VSYNC. error: "),
                  std::string::npos)
            << log;
    }
}

TEST_F(WindowSdlTest, SwapKeepsTheBoundDrawFramebuffer) {
    open(32, 32);
    ASSERT_TRUE(opened);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    // Presenting works with the window's own framebuffer, so the binding in place before has to be
    // put back. Code that renders into a framebuffer object across a swap would otherwise draw to
    // the window.
    window.swapBuffers();
    GLint bound = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, static_cast<GLint>(framebuffer));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Unbound first, so the window's framebuffer is the current one when the object is deleted.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
}

TEST_F(WindowSdlTest, ContextCannotBeBoundWithoutAWindowAndCloseIsIdempotent) {
    window.init();
    testing::internal::CaptureStdout();
    // Initialised but not opened: the call must report the error and return instead of handing SDL
    // a null window.
    EXPECT_FALSE(window.bindGraphicsContext());
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("ERROR:\nWindow not created\n"), std::string::npos) << log;

    open(16, 16);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(window.bindGraphicsContext());
    EXPECT_TRUE(window.close());
    EXPECT_EQ(window.getSdlWindow(), nullptr);
    EXPECT_EQ(window.getGlContext(), nullptr);
    // Closing again with nothing open counts as success, so callers need not keep track.
    EXPECT_TRUE(window.close());
    // Has no expectation of its own: without a window the call must simply return.
    window.swapBuffers();
}

TEST(WindowMessageBoxTest, HeadlessBoxesGoToStandardErrorWithoutWaiting) {
    // The level has no influence on the text: title, colon and message come out the same for all
    // three. Where a box would be shown, the call would wait for somebody to press a button.
    for (int level : {3, 5, 9}) {
        testing::internal::CaptureStderr();
        Window::showMessageBox(level, "Title", "message text");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Title: message text\n");
    }
}

}  // namespace
