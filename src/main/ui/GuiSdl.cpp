/*
 * Starts SDL's video subsystem and turns the first display's mode list into the sizes the menu can
 * offer. init() collects the raw modes, passes them through usableModes() with the canvas size
 * from the settings, and stores the result in the inherited displayModes. The destructor calls
 * exit() if the subsystem is still held.
 */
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
    // Set before the display checks, so that after a later failure exit() or the destructor still
    // gives the subsystem back.
    initialized = true;

    int displays = SDL_GetNumVideoDisplays();
    if (displays <= 0) {
        LOG_ERROR("SDL_GetNumVideoDisplays returned: %i", displays);
        return false;
    }

    std::vector<DisplayMode> listed;
    int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; i++) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) != 0) {
            LOG_ERROR("SDL_GetDisplayMode failed: %s", SDL_GetError());
            return false;
        }
        if (mode.w > 0 && mode.h > 0) {
            listed.push_back(DisplayMode{static_cast<unsigned>(mode.w), static_cast<unsigned>(mode.h)});
        }
    }
    const GraphicsSettings& graphics = Settings::demo.graphics;
    std::vector<DisplayMode> kept = usableModes(listed, graphics.canvasWidth, graphics.canvasHeight);
    // With nothing usable, displayModes keeps what it held and init() still succeeds.
    if (!kept.empty()) {
        displayModes = kept;
    }
    return true;
}

std::vector<DisplayMode> GuiSdl::usableModes(const std::vector<DisplayMode>& listed, float canvasWidth,
                                             float canvasHeight) {
    std::vector<DisplayMode> kept;
    for (const DisplayMode& mode : listed) {
        // SDL lists a size once per refresh rate and pixel format.
        if (!kept.empty() && kept.back().width == mode.width && kept.back().height == mode.height) {
            continue;
        }
        // Both sides must exceed the canvas: for 1920x1080, 2560x1440 is dropped but 2560x1080
        // stays.
        if (static_cast<float>(mode.width) > canvasWidth && static_cast<float>(mode.height) > canvasHeight) {
            LOG_TRACE("Computer has higher resolution than canvas: %dx%d", static_cast<int>(mode.width),
                      static_cast<int>(mode.height));
            continue;
        }
        kept.push_back(mode);
    }
    return kept;
}

bool GuiSdl::exit() {
    if (initialized) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    initialized = false;
    return true;
}
