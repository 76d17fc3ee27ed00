/*
 * Creates frame buffers in their OpenGL form and reads the default texture options from the
 * settings.
 */
#include "graphics/Fbo.h"

#include "Logger.h"
#include "Settings.h"
#include "graphics/FboOpenGl.h"

#include <new>

Fbo* Fbo::newInstance(std::string name) {
    // The nothrow form returns null when memory runs out, so callers must check.
    Fbo* fbo = new (std::nothrow) FboOpenGl(name);
    if (fbo == nullptr) {
        LOG_FATAL("Could not allocate memory for FBO '%s'", name.c_str());
    }
    return fbo;
}

FboOptions FboOptions::defaults() {
    FboOptions options;
    const GraphicsSettings& graphics = Settings::demo.graphics;
    options.filter = graphics.defaultFboTextureFilter;
    options.wrap = graphics.defaultFboTextureWrap;
    return options;
}
