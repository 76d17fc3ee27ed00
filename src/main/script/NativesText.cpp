// Text drawing from scripts. This build has no font renderer yet: the settings are read and
// dropped, a font is never found, and drawing draws nothing. The colour still becomes the
// current graphics colour, as it does with a font.

#include "Logger.h"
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
    native::setGraphicsColor(native::getColor255(ctx, 0), native::getColor255(ctx, 1), native::getColor255(ctx, 2),
                             native::getColor255(ctx, 3));
    return 0;
}

// The placement and layout settings: nothing to set without a font renderer.
duk_ret_t duk_ignoreTextSetting(duk_context*) {
    return 0;
}

duk_ret_t duk_drawText(duk_context*) {
    native::reportUnavailable("drawText", "text drawing is");
    return 0;
}

const NativeFunction TEXT_FUNCTIONS[] = {
    {"setTextFont", duk_setTextFont, 1},
    {"setDrawTextString", duk_setDrawTextString, 1},
    {"setTextPosition", duk_ignoreTextSetting, 3},
    {"setTextRotation", duk_ignoreTextSetting, 3},
    {"setTextSize", duk_ignoreTextSetting, 3},
    {"setTextColor", duk_setTextColor, 4},
    {"setTextPerspective3d", duk_ignoreTextSetting, 1},
    {"setTextPivot", duk_ignoreTextSetting, 3},
    {"setTextCenterAlignment", duk_ignoreTextSetting, 1},
    {"setTextDefaults", duk_ignoreTextSetting, 0},
    {"drawText", duk_drawText, 0},
};

}  // namespace

void bindTextFunctions(ScriptEngineDuktape& engine) {
    engine.registerFunctions(TEXT_FUNCTIONS);
}
