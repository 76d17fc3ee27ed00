#pragma once
// The process-wide owner of the OpenGL context state: loads and checks OpenGL once the window
// has made a context current, sets the fixed render state, and offers the shared global
// operations (canvas viewport, clear colour, drawing colour, clearing, error polling,
// screenshots, depth test, saved-state stack). GraphicsOpenGl implements it.

#include "base/Color.h"


class Graphics {
public:
    // The single GraphicsOpenGl, created on first use.
    static Graphics& getInstance();

    virtual ~Graphics() = default;
    virtual bool init() = 0;
    virtual bool exit() = 0;
    // The letterboxed canvas rectangle of the window settings.
    virtual void setViewport() = 0;
    virtual void setViewport(unsigned x, unsigned y, unsigned width, unsigned height) = 0;
    virtual void setClearColor(Color color) = 0;
    virtual void setColor(Color color) = 0;
    virtual Color& getColor() = 0;
    virtual void clear() = 0;
    // True when an OpenGL error was pending (it has been logged).
    virtual bool handleErrors() = 0;
    // Waits until the GPU has done everything asked of it so far.
    virtual void finish() = 0;
    // Writes "screenshot_<milliseconds>.png" from the bound read frame buffer, the window's
    // size (width x height) from its corner.
    virtual bool takeScreenshot(int width, int height) = 0;
    virtual void setDepthTest(bool enable) = 0;
    // Blending by the source's alpha, on by default for everything the demo draws.
    virtual void setBlending(bool enable) = 0;
    virtual void pushState() = 0;
    virtual void popState() = 0;
};
