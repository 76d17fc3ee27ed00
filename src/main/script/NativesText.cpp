// Text drawing from scripts. Every binding acts on one shared text drawer whose settings stay
// until changed. The framework sets the font of a text definition every frame, so a font that
// is missing or cannot be read is reported once, not once per frame, and the demo goes on
// without that text.

#include "Logger.h"
#include "Settings.h"
#include "graphics/Font.h"
#include "graphics/Text.h"
#include "io/MemoryManager.h"
#include "script/DefinitionProblems.h"
#include "script/NativeFamilies.h"
#include "script/NativeHelpers.h"
#include "script/ScriptEngineDuktape.h"

#include <set>
#include <string>

namespace {

// The drawer and the fonts already reported, both begun anew with every script engine (the
// font cache is emptied between two runs of the player, so no font pointer may survive).
Text& text() {
    static Text drawer("");
    return drawer;
}

std::set<std::string>& reportedFonts() {
    static std::set<std::string> names;
    return names;
}

duk_ret_t duk_setTextFont(duk_context* ctx) {
    const char* file = native::getFileName(ctx, 0, "setTextFont");
    if (file == nullptr) {
        return 0;
    }
    Font* font = MemoryManager<Font>::getInstance().getResource(file, false);
    if (font == nullptr) {
        std::string why = "font not found at " + File::describePlacesLookedIn(file) + "; check the name";
        if (reportedFonts().insert(file).second) {
            LOG_ERROR("Font not found! '%s' (%s)", file, why.c_str());
        }
        // Asked again each frame: the list drops it when the demo is set up again.
        DefinitionProblems::getInstance().report(file, why, false);
        text().setFont(nullptr);
        return 0;
    }
    // A font that failed keeps its error until it loads again (hot reload when its file
    // changes); trying again every frame would only repeat the same messages.
    if (!font->isLoaded() && !font->getError()) {
        if (!font->load()) {
            LOG_WARNING("Could not load font '%s'", file);
            font->setError(true);
        }
    }
    if (text().getFont() != font) {
        text().setFont(font);
    }
    return 0;
}

duk_ret_t duk_setDrawTextString(duk_context* ctx) {
    const char* string = native::getString(ctx, 0, "setDrawTextString");
    if (string != nullptr) {
        duk_size_t length = 0;
        duk_get_lstring(ctx, 0, &length);
        text().setText(std::string(string, length));
    }
    return 0;
}

duk_ret_t duk_setTextPosition(duk_context* ctx) {
    text().setPosition(duk_get_number(ctx, 0), duk_get_number(ctx, 1), duk_get_number(ctx, 2));
    return 0;
}

duk_ret_t duk_setTextRotation(duk_context* ctx) {
    text().setAngle(duk_get_number(ctx, 0), duk_get_number(ctx, 1), duk_get_number(ctx, 2));
    return 0;
}

duk_ret_t duk_setTextSize(duk_context* ctx) {
    text().setScale(duk_get_number(ctx, 0), duk_get_number(ctx, 1), duk_get_number(ctx, 2));
    return 0;
}

duk_ret_t duk_setTextColor(duk_context* ctx) {
    double r = native::getColor255(ctx, 0);
    double g = native::getColor255(ctx, 1);
    double b = native::getColor255(ctx, 2);
    double a = native::getColor255(ctx, 3);
    text().setColor(r, g, b, a);
    native::setGraphicsColor(r, g, b, a);
    return 0;
}

duk_ret_t duk_setTextPerspective3d(duk_context* ctx) {
    text().setPerspective2d(duk_get_uint(ctx, 0) == 0);
    return 0;
}

// Pivot: read and accepted; the text is always centred on its position.
duk_ret_t duk_ignoreTextSetting(duk_context*) {
    return 0;
}

// The framework asks for centre alignment when a 2D text has no position: it then stands in the
// middle of the canvas, as a picture without a position does (not centred on the canvas's
// bottom-left corner, three quarters off it).
duk_ret_t duk_setTextCenterAlignment(duk_context* ctx) {
    constexpr int NONE = 0;
    constexpr int CENTER = 1;
    int alignment = duk_get_int(ctx, 0);
    if (alignment == CENTER) {
        const GraphicsSettings& canvas = Settings::demo.graphics;
        text().setPosition(canvas.canvasWidth / 2.0, canvas.canvasHeight / 2.0, 0.0);
    } else if (alignment != NONE) {
        static bool told = false;
        if (!told) {
            told = true;
            LOG_WARNING("Text alignment %d is not available: texts are centred on their position", alignment);
        }
    }
    return 0;
}

// The framework calls this around every text definition it draws: without it a rotation or
// position of one definition would carry over to the next one that leaves it out (a 2D text
// turned about y by an earlier 3D one vanishes from the canvas).
duk_ret_t duk_setTextDefaults(duk_context*) {
    text().setDefaults();
    return 0;
}

duk_ret_t duk_drawText(duk_context*) {
    if (!native::hasGraphicsContext("drawText")) {
        return 0;
    }
    text().draw();
    return 0;
}

const NativeFunction TEXT_FUNCTIONS[] = {
    {"setTextFont", duk_setTextFont, 1,
     "fileName",
     "nothing",
     "Sets the font of the shared text drawer; a missing or unreadable font is reported once and the text is not drawn."},
    {"setDrawTextString", duk_setDrawTextString, 1,
     "text",
     "nothing",
     "Sets the text the drawer shows."},
    {"setTextPosition", duk_setTextPosition, 3,
     "x, y, z",
     "nothing",
     "Places the text (it is centred on that point)."},
    {"setTextRotation", duk_setTextRotation, 3,
     "degreesX, degreesY, degreesZ",
     "nothing",
     "Turns the text."},
    {"setTextSize", duk_setTextSize, 3,
     "x, y, z",
     "nothing",
     "Scales the text."},
    {"setTextColor", duk_setTextColor, 4,
     "r, g, b, a",
     "nothing",
     "Sets the text colour (0 to 255) and makes it the current colour too."},
    {"setTextPerspective3d", duk_setTextPerspective3d, 1,
     "flag",
     "nothing",
     "Draws the text in 3D for any value but 0, in 2D for 0."},
    {"setTextPivot", duk_ignoreTextSetting, 3,
     "x, y, z",
     "nothing",
     "Accepted and ignored: texts are centred on their position."},
    {"setTextCenterAlignment", duk_setTextCenterAlignment, 1,
     "alignment",
     "nothing",
     "1 places the text in the canvas's middle; 0 does nothing; other values are reported once."},
    {"setTextDefaults", duk_setTextDefaults, 0,
     "",
     "nothing",
     "Resets the drawer's position, rotation, scale and colour, so one definition's settings do not carry over."},
    {"drawText", duk_drawText, 0,
     "",
     "nothing",
     "Draws the text with the drawer's settings."},
};

}  // namespace

void bindTextFunctions(ScriptEngineDuktape& engine) {
    text() = Text("");
    reportedFonts().clear();
    engine.registerFunctions(TEXT_FUNCTIONS);
}

NativeFamilyTables getTextTables() {
    return nativeFamilyTables("Text", TEXT_FUNCTIONS);
}
