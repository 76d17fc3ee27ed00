// Playlist, window and canvas ("screen") settings from scripts. The scripts' screen is the
// demo's canvas, not the window.

#include "Logger.h"
#include "Settings.h"
#include "graphics/Graphics.h"
#include "script/NativeFamilies.h"
#include "script/NativeHelpers.h"
#include "script/ScriptEngineDuktape.h"
#include "script/ScriptHost.h"
#include "ui/Gui.h"
#include "ui/Window.h"

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

// A null from getFileName leaves the current song in place. Only the setting changes here; nothing
// is loaded or played by this call.
duk_ret_t duk_setPlaylistMusic(duk_context* ctx) {
    const char* file = native::getFileName(ctx, 0, "setPlaylistMusic");
    if (file != nullptr) {
        Settings::demo.song = file;
    }
    return 0;
}

// The argument is asked for as a string and parsed here. A null from getString keeps the old
// length, while text without a number sets it to 0.
duk_ret_t duk_setPlaylistLength(duk_context* ctx) {
    const char* seconds = native::getString(ctx, 0, "setPlaylistLength");
    if (seconds != nullptr) {
        // The leading decimal integer as atoi reads it ("95.5" gives 95, text without leading
        // digits 0), clamped to the int range where atoi would be undefined.
        long value = std::strtol(seconds, nullptr, 10);
        // Where long has 64 bits, strtol can return more than an int holds: "3000000000" becomes
        // 2147483647 here. Where long has 32 bits, strtol has already stopped at its own limits
        // and the clamp changes nothing.
        value = std::max<long>(std::min<long>(value, std::numeric_limits<int>::max()), std::numeric_limits<int>::min());
        Settings::demo.length = static_cast<double>(value);
    }
    return 0;
}

duk_ret_t duk_windowSetTitle(duk_context* ctx) {
    const char* title = native::getString(ctx, 0, "windowSetTitle");
    // The host and its window are looked up on each call, and either may be absent. The call then
    // does nothing, so a script can set a title without knowing whether there is a window.
    Window* window = ScriptHost::host() != nullptr ? ScriptHost::host()->getWindow() : nullptr;
    if (title != nullptr && window != nullptr) {
        window->setTitle(title, "");
    }
    return 0;
}

// Every frame buffer and quad is sized from the canvas: a canvas without a positive, finite
// size would make all of them empty or undefined.
bool isCanvasLength(float value) {
    // The isfinite test is needed for infinity, which would pass the comparison. 0.5 is refused
    // and 1.0 is the smallest size accepted.
    return std::isfinite(value) && value >= 1.0f;
}

duk_ret_t duk_setScreenDimensions(duk_context* ctx) {
    float width = native::getFloat(ctx, 0);
    float height = native::getFloat(ctx, 1);
    // Both sides are checked before either is stored, so 1920 by NaN leaves the old width as well
    // as the old height.
    if (!isCanvasLength(width) || !isCanvasLength(height)) {
        LOG_WARNING("setScreenDimensions(): invalid canvas size %gx%g, ignored", static_cast<double>(width),
                    static_cast<double>(height));
        return 0;
    }
    Settings::demo.graphics.setCanvasDimensions(width, height);
    return 0;
}

duk_ret_t duk_setWindowScreenAreaAspectRatio(duk_context* ctx) {
    // The division comes before any check on purpose of the test below: a height of 0 gives
    // infinity or NaN, and a width of 0 gives 0, so one test on the quotient catches them all. 16
    // and 9 give about 1.78.
    float ratio = native::getFloat(ctx, 0) / native::getFloat(ctx, 1);
    if (!std::isfinite(ratio) || ratio <= 0.0f) {
        LOG_WARNING("setWindowScreenAreaAspectRatio(): invalid aspect ratio %g, ignored", static_cast<double>(ratio));
        return 0;
    }
    Settings::demo.graphics.aspectRatio = ratio;
    return 0;
}

duk_ret_t duk_setClearColor(duk_context* ctx) {
    Color color(duk_get_number(ctx, 0), duk_get_number(ctx, 1), duk_get_number(ctx, 2), duk_get_number(ctx, 3));
    // Without a graphics context the colour is dropped, not stored for later, so a script has to
    // set it once the context exists.
    if (native::hasGraphicsContext("setClearColor")) {
        Graphics::getInstance().setClearColor(color);
    }
    return 0;
}

// Answers from the demo settings and not from OpenGL or the window, so it needs no graphics
// context.
duk_ret_t duk_getScreenWidth(duk_context* ctx) {
    duk_push_number(ctx, Settings::demo.graphics.canvasWidth);
    return 1;
}

duk_ret_t duk_getScreenHeight(duk_context* ctx) {
    duk_push_number(ctx, Settings::demo.graphics.canvasHeight);
    return 1;
}

duk_ret_t duk_graphicsHandleErrors(duk_context* ctx) {
    // The && keeps handleErrors() from running without a graphics context; the script then gets 0,
    // the same answer as for no errors.
    bool errors = native::hasGraphicsContext("graphicsHandleErrors") && Graphics::getInstance().handleErrors();
    duk_push_int(ctx, errors ? 1 : 0);
    return 1;
}

duk_ret_t duk_getDisplayModes(duk_context* ctx) {
    // This is a reference to the Gui's own list, so the fallback below is written into it. Once
    // filled from the settings, the list is no longer empty and later calls use it without looking
    // at the settings again.
    std::vector<DisplayMode>& modes = Gui::getInstance().getDisplayModes();
    if (modes.empty()) {
        modes = Settings::demo.graphics.displayModes;
    }
    duk_push_array(ctx);
    duk_uarridx_t index = 0;
    // Each round starts and ends with the array on top of the Duktape stack. The put calls pop the
    // value they store, so -2 is the mode object for width and height and the array for the
    // finished object. The array is then left as the return value.
    for (const DisplayMode& mode : modes) {
        duk_push_object(ctx);
        duk_push_uint(ctx, mode.width);
        duk_put_prop_string(ctx, -2, "width");
        duk_push_uint(ctx, mode.height);
        duk_put_prop_string(ctx, -2, "height");
        duk_put_prop_index(ctx, -2, index++);
    }
    return 1;
}

// A row holds the script name, the function, its argument count and the help texts for arguments,
// result and purpose. Registration and the listing both read this table, so a function added here
// appears in both.
const NativeFunction SCREEN_FUNCTIONS[] = {
    {"setPlaylistMusic", duk_setPlaylistMusic, 1,
     "fileName",
     "nothing",
     "Sets the demo's song file in the demo settings."},
    {"setPlaylistLength", duk_setPlaylistLength, 1,
     "seconds",
     "nothing",
     "Sets the demo length from a string; only its leading whole number counts (\"95.5\" gives 95)."},
    {"windowSetTitle", duk_windowSetTitle, 1,
     "title",
     "nothing",
     "Sets the window's title."},
    {"setScreenDimensions", duk_setScreenDimensions, 2,
     "width, height",
     "nothing",
     "Sets the canvas size in pixels; a size below 1 or not finite is refused with a warning."},
    {"setWindowScreenAreaAspectRatio", duk_setWindowScreenAreaAspectRatio, 2,
     "width, height",
     "nothing",
     "Sets the canvas aspect ratio to width / height; a ratio that is not positive and finite is refused."},
    {"setClearColor", duk_setClearColor, 4,
     "r, g, b, a",
     "nothing",
     "Sets the colour the canvas is cleared to (components 0 to 1)."},
    {"getScreenWidth", duk_getScreenWidth, 0,
     "",
     "the canvas width in pixels",
     "Reads the canvas width (the canvas, not the window)."},
    {"getScreenHeight", duk_getScreenHeight, 0,
     "",
     "the canvas height in pixels",
     "Reads the canvas height."},
    {"graphicsHandleErrors", duk_graphicsHandleErrors, 0,
     "",
     "1 when OpenGL reported errors, else 0",
     "Logs and clears pending OpenGL errors."},
    {"getDisplayModes", duk_getDisplayModes, 0,
     "",
     "an array of {width, height}",
     "The display's modes (the settings' list when the display gave none)."},
};

}  // namespace

void bindScreenFunctions(ScriptEngineDuktape& engine) {
    engine.registerFunctions(SCREEN_FUNCTIONS);
}

NativeFamilyTables getScreenTables() {
    return nativeFamilyTables("Playlist, window and canvas", SCREEN_FUNCTIONS);
}
