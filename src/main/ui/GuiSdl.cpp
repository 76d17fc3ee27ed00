#include "ui/GuiSdl.h"

#include "Logger.h"
#include "Settings.h"

#include <SDL.h>

Gui& Gui::getInstance() {
    static GuiSdl gui;
    return gui;
}

GuiSdl::~GuiSdl() {
    if (initialized) {
        exit();
    }
}

bool GuiSdl::init() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        LOG_ERROR("Error: %s\n", SDL_GetError());
        return false;
    }
    initialized = true;

    int displays = SDL_GetNumVideoDisplays();
    if (displays <= 0) {
        LOG_ERROR("SDL_GetNumVideoDisplays returned: %i", displays);
        return false;
    }

    const GraphicsSettings& graphics = Settings::demo.graphics;
    std::vector<DisplayMode> kept;
    int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; i++) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) != 0) {
            LOG_ERROR("SDL_GetDisplayMode failed: %s", SDL_GetError());
            return false;
        }
        if (mode.w <= 0 || mode.h <= 0) {
            continue;
        }
        auto width = static_cast<unsigned>(mode.w);
        auto height = static_cast<unsigned>(mode.h);
        // SDL lists a size once per refresh rate and pixel format.
        if (!kept.empty() && kept.back().width == width && kept.back().height == height) {
            continue;
        }
        if (static_cast<float>(width) > graphics.canvasWidth && static_cast<float>(height) > graphics.canvasHeight) {
            LOG_TRACE("Computer has higher resolution than canvas: %dx%d", mode.w, mode.h);
            continue;
        }
        kept.push_back(DisplayMode{width, height});
    }
    if (!kept.empty()) {
        displayModes = kept;
    }
    return true;
}

bool GuiSdl::exit() {
    if (initialized) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    initialized = false;
    return true;
}
