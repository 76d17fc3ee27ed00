#include "ui/WindowSdl.h"

#include "Logger.h"
#include "Settings.h"
#include "graphics/Graphics.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <string>

WindowSdl::~WindowSdl() {
    close();
}

bool WindowSdl::init() {
    // Normally the GUI layer has started SDL's video already; a window opened without it
    // (tests, tools) starts it here and stops it again in exit().
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            LOG_ERROR("Could not initialize SDL video, error: %s", SDL_GetError());
            return false;
        }
        ownsVideoSubsystem = true;
    }
    return true;
}

bool WindowSdl::exit() {
    bool result = close();
    if (ownsVideoSubsystem) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        ownsVideoSubsystem = false;
    }
    return result;
}

void WindowSdl::setOpenGlAttribute(SDL_GLattr attribute, int value) {
    int result = SDL_GL_SetAttribute(attribute, value);
    if (result != 0) {
        LOG_WARNING("Could set SDL OpenGL attribute. attribute:%d, value:%d, error(%d): %s", static_cast<int>(attribute), value,
                    result, SDL_GetError());
    }
}

bool WindowSdl::open() {
    if (sdlWindow != nullptr) {
        return true;
    }
    const GraphicsSettings& graphics = Settings::demo.graphics;
    setOpenGlAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    setOpenGlAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, static_cast<int>(graphics.openGlVersionMajor));
    setOpenGlAttribute(SDL_GL_CONTEXT_MINOR_VERSION, static_cast<int>(graphics.openGlVersionMinor));

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    int createWidth = static_cast<int>(width);
    int createHeight = static_cast<int>(height);
    if (fullscreen) {
        Uint32 mode = fullscreenFlag();
        flags |= mode;
        SDL_DisplayMode desktop{};
        // Made at the desktop's size from the start: without a window manager to resize it, a
        // window made larger than the screen stays so, and only its corner is seen.
        if (mode == SDL_WINDOW_FULLSCREEN_DESKTOP && SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
            createWidth = desktop.w;
            createHeight = desktop.h;
        }
    } else if (Settings::gui.tool) {
        // The tool's window is where the author works, on their desktop; a player's window (an
        // export's frames among them) keeps the size asked for.
        fitInsideDisplay(createWidth, createHeight);
        width = static_cast<unsigned>(createWidth);
        height = static_cast<unsigned>(createHeight);
    }
    if (Settings::gui.tool) {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    const char* shownTitle = Settings::gui.partyMode() ? "" : title.c_str();
    sdlWindow = SDL_CreateWindow(shownTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, createWidth, createHeight, flags);
    SDL_DisplayMode desktopMode{};
    if (sdlWindow == nullptr && (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN &&
        SDL_GetDesktopDisplayMode(0, &desktopMode) == 0) {
        // A mode the driver lists but cannot set: the desktop's mode, the picture fitted in.
        LOG_WARNING("Could not open a full screen %dx%d window (%s): full screen in the desktop's %dx%d instead", createWidth,
                    createHeight, SDL_GetError(), desktopMode.w, desktopMode.h);
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        createWidth = desktopMode.w;
        createHeight = desktopMode.h;
        sdlWindow = SDL_CreateWindow(shownTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, createWidth, createHeight, flags);
    }
    if (sdlWindow == nullptr) {
        LOG_FATAL("Window could not be created. error: %s", SDL_GetError());
        return false;
    }

    resize();
    setCursor(!fullscreen);
    if (!bindGraphicsContext()) {
        return false;
    }
    if (!Graphics::getInstance().init()) {
        LOG_FATAL("Failed to initialize graphics");
        return false;
    }
    return true;
}

void WindowSdl::fitInsideDisplay(int& windowWidth, int& windowHeight) {
    // Without a screen (the offscreen and dummy drivers) any size is as good as another.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::string(driver) == "offscreen" || std::string(driver) == "dummy") {
        return;
    }
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) {
        return;
    }
    if (windowWidth <= usable.w && windowHeight <= usable.h) {
        return;
    }
    // A window larger than the screen shows only its middle (its title bar and the tool's
    // panels off screen): it is made to fill most of the screen with the canvas's shape, and
    // the picture is fitted into it like into any other window size.
    double scale = 0.9 * std::min(static_cast<double>(usable.w) / windowWidth, static_cast<double>(usable.h) / windowHeight);
    int fittedWidth = std::max(1, static_cast<int>(windowWidth * scale));
    int fittedHeight = std::max(1, static_cast<int>(windowHeight * scale));
    LOG_INFO("A %dx%d window does not fit the %dx%d screen: opened at %dx%d, the picture fitted in", windowWidth, windowHeight,
             usable.w, usable.h, fittedWidth, fittedHeight);
    windowWidth = fittedWidth;
    windowHeight = fittedHeight;
}

bool WindowSdl::close() {
    if (glContext != nullptr) {
        SDL_GL_DeleteContext(glContext);
        glContext = nullptr;
    }
    if (sdlWindow != nullptr) {
        SDL_DestroyWindow(sdlWindow);
        sdlWindow = nullptr;
    }
    return true;
}

bool WindowSdl::bindGraphicsContext() {
    if (sdlWindow == nullptr) {
        LOG_ERROR("Window not created");
        return false;
    }
    if (glContext != nullptr) {
        if (SDL_GL_MakeCurrent(sdlWindow, glContext) != 0) {
            LOG_FATAL("Could not make OpenGL context current, error: %s", SDL_GetError());
            return false;
        }
        return true;
    }
    glContext = SDL_GL_CreateContext(sdlWindow);
    if (glContext == nullptr) {
        LOG_FATAL("Window OpenGL context could not be created. error: %s", SDL_GetError());
        return false;
    }
    if (Settings::window.verticalSync) {
        enableVerticalSync();
    }
    return true;
}

bool WindowSdl::enableVerticalSync() {
    if (SDL_GL_SetSwapInterval(-1) == 0) {
        return true;
    }
    LOG_DEBUG("Could not enable VSYNC with late swap tearing, attempting to fallback to normal VSYNC. error: %s", SDL_GetError());
    if (SDL_GL_SetSwapInterval(1) != 0) {
        LOG_WARNING("Could not enable VSYNC. error: %s", SDL_GetError());
        return false;
    }
    return true;
}

void WindowSdl::setCursor(bool show) {
    // At a party the cursor would sit over the big screen, window or not.
    bool visible = (show && !Settings::gui.partyMode()) || Settings::gui.editor;
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

Uint32 WindowSdl::fullscreenFlag() const {
    // A mode the display cannot show (a 1920 x 1080 demo on a 1366 x 768 laptop or projector)
    // would leave a window larger than the screen, the picture cut off in a corner. The
    // desktop's own mode then, with the picture letterboxed into it.
    SDL_DisplayMode wanted{};
    wanted.w = static_cast<int>(width);
    wanted.h = static_cast<int>(height);
    SDL_DisplayMode closest{};
    if (SDL_GetClosestDisplayMode(0, &wanted, &closest) != nullptr && closest.w == wanted.w && closest.h == wanted.h) {
        return SDL_WINDOW_FULLSCREEN;
    }
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
        LOG_INFO("The display has no %ux%u mode: full screen in the desktop's %dx%d, the picture fitted in", width, height, desktop.w,
                 desktop.h);
    }
    return SDL_WINDOW_FULLSCREEN_DESKTOP;
}

bool WindowSdl::setFullscreen(bool fullscreen_) {
    fullscreen = fullscreen_;
    if (sdlWindow == nullptr) {
        return true;
    }
    if (SDL_SetWindowFullscreen(sdlWindow, fullscreen ? fullscreenFlag() : 0) == 0) {
        resize();
        return true;
    }
    LOG_WARNING("Could not setup fullscreen=%s, error: %s", fullscreen ? "true" : "false", SDL_GetError());
    if (!fullscreen) {
        return false;
    }
    if (SDL_SetWindowFullscreen(sdlWindow, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
        resize();
        return true;
    }
    LOG_ERROR("Could not setup fallback fullscreen=%s, error: %s", "true", SDL_GetError());
    return false;
}

void WindowSdl::setTitle(std::string newTitle, std::string suffix) {
    Window::setTitle(newTitle, suffix);
    if (sdlWindow != nullptr) {
        // A party's screen shows the demo alone: a window manager that draws a title (a window
        // left when full screen fails, a task bar) shows nothing of the engine.
        SDL_SetWindowTitle(sdlWindow, Settings::gui.partyMode() ? "" : (title + suffix).c_str());
    }
}

void WindowSdl::resize() {
    if (sdlWindow == nullptr) {
        return;
    }
    // The drawable may be larger than the window on high-DPI displays; the canvas follows it.
    int drawableWidth = 0;
    int drawableHeight = 0;
    SDL_GL_GetDrawableSize(sdlWindow, &drawableWidth, &drawableHeight);
    if (drawableWidth <= 0 || drawableHeight <= 0) {
        SDL_GetWindowSize(sdlWindow, &drawableWidth, &drawableHeight);
    }
    unsigned newWidth = static_cast<unsigned>(drawableWidth > 0 ? drawableWidth : 0);
    unsigned newHeight = static_cast<unsigned>(drawableHeight > 0 ? drawableHeight : 0);
    if (newWidth != Settings::window.width || newHeight != Settings::window.height) {
        LOG_INFO("Window resized to %dx%d!", drawableWidth, drawableHeight);
    }
    Settings::window.setWindowDimensions(newWidth, newHeight);
}

void WindowSdl::swapBuffers() {
    if (sdlWindow == nullptr) {
        return;
    }
    // Frame-buffer code may leave its own target bound across the swap.
    GLint drawFramebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    if (drawFramebuffer != 0) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    }
    glFinish();
    SDL_GL_SwapWindow(sdlWindow);
    if (drawFramebuffer != 0) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
    }
}
