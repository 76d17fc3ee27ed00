#pragma once
// The one output window and its OpenGL context. WindowSdl implements it on SDL 2.
// Also supplies the process-wide message box the logger uses for fatal errors.

#include <string>

class Window {
public:
    virtual ~Window() = default;
    virtual bool init() = 0;
    virtual bool exit() = 0;
    virtual bool open() = 0;
    virtual bool close() = 0;
    virtual void swapBuffers() = 0;
    virtual bool bindGraphicsContext() = 0;
    virtual bool setFullscreen(bool fullscreen) = 0;
    virtual bool getFullscreen() = 0;
    virtual void setTitle(std::string title, std::string suffix);
    virtual void resize() = 0;

    void setDimensions(unsigned width, unsigned height);
    unsigned getWidth() const { return width; }
    unsigned getHeight() const { return height; }
    const std::string& getTitle() const { return title; }

    // A new WindowSdl, owned by the caller.
    static Window* newInstance();
    // A modal system message box with no parent window, usable before any window exists.
    // Where nobody could answer it (no display, offscreen or dummy video driver) the message
    // goes to standard error instead, so tests and headless runs never block.
    static void showMessageBox(int level, const char* title, const char* message);

protected:
    std::string title;
    unsigned width = 0;
    unsigned height = 0;
};

// Shows the logger's warnings and errors in this window's title (see Logger.h); null removes it.
// Call it from the thread that owns the window.
void setLoggerWindow(Window* window);
