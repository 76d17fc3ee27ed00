// Text drawing from scripts. This build has no font renderer yet: the settings are read and
// dropped, a font is never found, and drawing draws nothing. The colour still becomes the
// current graphics colour, as it does with a font.

#include "Logger.h"
#include "graphics/Graphics.h"
#include "script/NativeFamilies.h"
#include "script/NativeHelpers.h"
#include "script/ScriptEngineDuktape.h"

namespace {

duk_ret_t duk_setTextFont(duk_context* ctx) {
    const char* file = native::getString(ctx, 0, "setTextFont");
    if (file != nullptr) {
        LOG_ERROR("Font not found! '%s'", file);
    }
    return 0;
}

duk_ret_t duk_setDrawTextString(duk_context* ctx) {
    native::getString(ctx, 0, "setDrawTextString");
    return 0;
}

duk_ret_t duk_setTextColor(duk_context* ctx) {
    Graphics::getInstance().setColor(Color(duk_get_number(ctx, 0) / 255.0, duk_get_number(ctx, 1) / 255.0,
                                           duk_get_number(ctx, 2) / 255.0, duk_get_number(ctx, 3) / 255.0));
    return 0;
}

// Nothing to set without a font renderer.
duk_ret_t duk_setTextPosition(duk_context*) {
    return 0;
}

duk_ret_t duk_setTextRotation(duk_context*) {
    return 0;
}

duk_ret_t duk_setTextSize(duk_context*) {
    return 0;
}

duk_ret_t duk_setTextPerspective3d(duk_context*) {
    return 0;
}

duk_ret_t duk_setTextPivot(duk_context*) {
    return 0;
}

duk_ret_t duk_setTextCenterAlignment(duk_context*) {
    return 0;
}

duk_ret_t duk_setTextDefaults(duk_context*) {
    return 0;
}

duk_ret_t duk_drawText(duk_context*) {
    native::reportUnavailable("drawText", "text drawing is");
    return 0;
}

const NativeFunction TEXT_FUNCTIONS[] = {
    {"setTextFont", duk_setTextFont, 1},
    {"setDrawTextString", duk_setDrawTextString, 1},
    {"setTextPosition", duk_setTextPosition, 3},
    {"setTextRotation", duk_setTextRotation, 3},
    {"setTextSize", duk_setTextSize, 3},
    {"setTextColor", duk_setTextColor, 4},
    {"setTextPerspective3d", duk_setTextPerspective3d, 1},
    {"setTextPivot", duk_setTextPivot, 3},
    {"setTextCenterAlignment", duk_setTextCenterAlignment, 1},
    {"setTextDefaults", duk_setTextDefaults, 0},
    {"drawText", duk_drawText, 0},
};

}  // namespace

void bindTextFunctions(ScriptEngineDuktape& engine) {
    engine.registerFunctions(TEXT_FUNCTIONS);
}
