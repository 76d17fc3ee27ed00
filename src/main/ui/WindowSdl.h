#pragma once
// The window on SDL 2. Opening it creates the OpenGL core context of the version the graphics
// settings ask for, makes it current, sets vertical sync and initialises Graphics.

#include "ui/Window.h"

#include <SDL.h>

class WindowSdl : public Window {
public:
    WindowSdl() = default;
    ~WindowSdl() override;
    WindowSdl(const WindowSdl&) = delete;
    WindowSdl& operator=(const WindowSdl&) = delete;

    bool init() override;
    bool exit() override;
    bool open() override;
    bool close() override;
    void swapBuffers() override;
    bool bindGraphicsContext() override;
    bool setFullscreen(bool fullscreen) override;
    bool getFullscreen() override { return fullscreen; }
    void setTitle(std::string title, std::string suffix) override;
    void resize() override;

    // Shows the mouse cursor when asked or in editor mode.
    void setCursor(bool show);
    // Logs a refused attribute and carries on.
    void setOpenGlAttribute(SDL_GLattr attribute, int value);
    bool enableVerticalSync();

    // The handle the editor GUI binding is initialised with; null until open().
    SDL_Window* getSdlWindow() const { return sdlWindow; }
    SDL_GLContext getGlContext() const { return glContext; }

private:
    // SDL_WINDOW_FULLSCREEN when the display has the window's size as a mode, else the
    // desktop's mode (SDL_WINDOW_FULLSCREEN_DESKTOP).
    Uint32 fullscreenFlag() const;
    // Shrinks a window size larger than the screen's usable area to fit inside it.
    static void fitInsideDisplay(int& windowWidth, int& windowHeight);

    SDL_Window* sdlWindow = nullptr;
    bool fullscreen = false;
    SDL_GLContext glContext = nullptr;
    // Whether init() brought up SDL's video subsystem and exit() must take it down again.
    bool ownsVideoSubsystem = false;
};
