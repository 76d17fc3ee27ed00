// Frame buffer objects from scripts. Frame buffers belong to their cache; the quad that shows
// one's colour texture belongs to the scripts.

#include "Logger.h"
#include "graphics/Fbo.h"
#include "graphics/Graphics.h"
#include "graphics/model/TexturedQuad.h"
#include "io/MemoryManager.h"
#include "script/NativeFamilies.h"
#include "script/NativeHelpers.h"
#include "script/NativeObjects.h"
#include "script/ScriptEngineDuktape.h"

#include <cstring>
#include <string>

namespace {

// Turns a script's handle argument into a frame buffer pointer, and `caller` names the native it
// is done for. The result can be null, so each native below tests it before use: those that draw
// or bind then do nothing, and the two size getters answer 0.
Fbo* fboHandle(duk_context* ctx, duk_idx_t index, const char* caller) {
    return ScriptEngineDuktape::getHandleObject<Fbo>(ctx, index, caller);
}

// One option of a frame buffer definition, by its name in the script; an unknown name keeps
// `value` and says which names there are.
template <typename Value, size_t N>
void readOption(duk_context* ctx, duk_idx_t options, const char* key, const char* fboName, const char* (&names)[N],
                const Value (&values)[N], Value& value) {
    // Pushes the option's value, which stays at the top of the stack until the single duk_pop at
    // the end. Every path has to reach that pop, or the indices relative to the top would be off
    // for the next option.
    native::getLiteralProperty(ctx, options, key);
    if (!duk_is_undefined(ctx, -1)) {
        // Only a real string can match. For a number or an object `given` stays null, no name is
        // found and the warning prints the value unquoted through duk_safe_to_string.
        const char* given = duk_is_string(ctx, -1) ? duk_get_string(ctx, -1) : nullptr;
        bool found = false;
        std::string known;
        for (size_t i = 0; i < N; i++) {
            found = found || (given != nullptr && std::strcmp(given, names[i]) == 0);
            if (given != nullptr && std::strcmp(given, names[i]) == 0) {
                value = values[i];
            }
            // Builds the list for the warning as it goes: of three names the first gets no
            // separator, the second ", " and the last " or ", giving "nearest", "linear" or
            // "mipmap". With two names the last rule applies at once: "clamp" or "repeat".
            known += std::string(i == 0 ? "" : i + 1 == N ? " or " : ", ") + "\"" + names[i] + "\"";
        }
        if (!found) {
            LOG_WARNING("Frame buffer '%s': %s %s%s%s is not one of %s; kept the default", fboName, key, given != nullptr ? "\"" : "",
                        given != nullptr ? given : duk_safe_to_string(ctx, -1), given != nullptr ? "\"" : "", known.c_str());
        }
    }
    duk_pop(ctx);
}

// The options of a definition's frame buffer ({feedback, format, filter, wrap}); what it leaves
// out is the settings' default.
FboOptions readOptions(duk_context* ctx, duk_idx_t index, const char* fboName) {
    // Starts from the defaults and not from what the frame buffer has now, so a second fboInit
    // with only {filter: "linear"} also puts format and wrap back to their defaults.
    FboOptions options = FboOptions::defaults();
    native::getLiteralProperty(ctx, index, "feedback");
    // Unlike the named options this one gives no warning: anything but the boolean true, such as 1
    // or "true", counts as false.
    options.feedback = duk_is_boolean(ctx, -1) && duk_get_boolean(ctx, -1);
    duk_pop(ctx);
    // Names and values are paired by position, so both lists must keep the same order. Their
    // lengths must agree as well: readOption deduces one N from both arrays, and a name added
    // without its value does not compile.
    static const char* formats[] = {"rgba8", "rgba16f", "rgba32f"};
    static const FboColorFormat formatValues[] = {FboColorFormat::RGBA8, FboColorFormat::RGBA16F, FboColorFormat::RGBA32F};
    readOption(ctx, index, "format", fboName, formats, formatValues, options.format);
    static const char* filters[] = {"nearest", "linear", "mipmap"};
    static const TextureFilter filterValues[] = {TextureFilter::NEAREST, TextureFilter::LINEAR, TextureFilter::MIPMAP};
    readOption(ctx, index, "filter", fboName, filters, filterValues, options.filter);
    static const char* wraps[] = {"clamp", "repeat"};
    static const TextureWrap wrapValues[] = {TextureWrap::CLAMP_TO_EDGE, TextureWrap::REPEAT};
    readOption(ctx, index, "wrap", fboName, wraps, wrapValues, options.wrap);
    return options;
}

duk_ret_t duk_fboInit(duk_context* ctx) {
    const char* name = native::getString(ctx, 0, "fboInit");
    // The name is tested first, so a bad name returns before the check for OpenGL. The script
    // still gets an object, only an empty one, and reading its ptr gives undefined instead of
    // throwing.
    if (name == nullptr || !native::hasGraphicsContext("fboInit")) {
        duk_push_object(ctx);
        return 1;
    }
    Fbo* fbo = MemoryManager<Fbo>::getInstance().getResource(name, false);
    // Without an options object the frame buffer keeps the options it has, so a later fboInit by
    // name alone does not reset them.
    if (fbo != nullptr && duk_is_object(ctx, 1)) {
        FboOptions options = readOptions(ctx, 1, name);
        // This test only decides about the log line; setOptions is called either way.
        if (fbo->getColorTexture() != nullptr && options != fbo->getOptions()) {
            LOG_DEBUG("Frame buffer '%s' takes other options: its textures are made anew", name);
        }
        fbo->setOptions(options);
    }
    // Comes after setOptions so that textures made here already follow the script's options. A
    // frame buffer that still has its colour texture is not generated again.
    if (fbo != nullptr && fbo->getColorTexture() == nullptr) {
        fbo->generate();
    }
    TexturedQuad* quad = fbo != nullptr ? TexturedQuad::newInstance(fbo, nullptr) : nullptr;
    // Covers both failures, no frame buffer from the cache and no quad for it, and answers with
    // the same empty object as a bad name.
    if (quad == nullptr) {
        LOG_WARNING("Textured quad should not be NULL! fbo:%s", name);
        duk_push_object(ctx);
        return 1;
    }
    quad->init();
    duk_push_fbo_object(ctx, fbo, quad);
    return 1;
}

duk_ret_t duk_fboBind(duk_context* ctx) {
    // The count is the script's real one only because the table registers this function with
    // DUK_VARARGS; with a fixed count Duktape fills missing arguments with undefined and the top
    // would never be 0.
    if (duk_get_top(ctx) == 0) {
        LOG_WARNING("CAN'T UNBIND FBO");
        return 0;
    }
    Fbo* fbo = fboHandle(ctx, 0, "fboBind");
    if (fbo != nullptr && native::hasGraphicsContext("fboBind")) {
        fbo->bind();
    }
    return 0;
}

duk_ret_t duk_fboUnbind(duk_context* ctx) {
    Fbo* fbo = fboHandle(ctx, 0, "fboUnbind");
    if (fbo != nullptr && native::hasGraphicsContext("fboUnbind")) {
        fbo->unbind();
    }
    return 0;
}

// Sets no viewport and takes no handle: it clears whatever target is bound, so its effect depends
// on the fboBind or fboUnbind called before it.
duk_ret_t duk_fboUpdateViewport(duk_context*) {
    if (native::hasGraphicsContext("fboUpdateViewport")) {
        Graphics::getInstance().clear();
    }
    return 0;
}

duk_ret_t duk_fboBindTextures(duk_context* ctx) {
    if (duk_get_top(ctx) == 0) {
        LOG_WARNING("CAN'T UNBIND FBO TEXTURES");
        return 0;
    }
    Fbo* fbo = fboHandle(ctx, 0, "fboBindTextures");
    if (fbo != nullptr && native::hasGraphicsContext("fboBindTextures")) {
        fbo->textureBind();
    }
    return 0;
}

duk_ret_t duk_fboUnbindTextures(duk_context* ctx) {
    Fbo* fbo = fboHandle(ctx, 0, "fboUnbindTextures");
    if (fbo != nullptr && native::hasGraphicsContext("fboUnbindTextures")) {
        fbo->textureUnbind();
    }
    return 0;
}

duk_ret_t duk_fboGetWidth(duk_context* ctx) {
    Fbo* fbo = fboHandle(ctx, 0, "fboGetWidth");
    // Needs no graphics context, as it only reads a number. A script that divides width by height
    // should expect NaN when both are 0.
    duk_push_uint(ctx, fbo != nullptr ? fbo->getWidth() : 0u);
    return 1;
}

duk_ret_t duk_fboGetHeight(duk_context* ctx) {
    Fbo* fbo = fboHandle(ctx, 0, "fboGetHeight");
    duk_push_uint(ctx, fbo != nullptr ? fbo->getHeight() : 0u);
    return 1;
}

duk_ret_t duk_fboRestartFeedback(duk_context* ctx) {
    Fbo* fbo = fboHandle(ctx, 0, "fboRestartFeedback");
    if (fbo != nullptr && native::hasGraphicsContext("fboRestartFeedback")) {
        fbo->restartFeedback();
    }
    return 0;
}

duk_ret_t duk_fboStepFeedbackBack(duk_context* ctx) {
    Fbo* fbo = fboHandle(ctx, 0, "fboStepFeedbackBack");
    if (fbo != nullptr && native::hasGraphicsContext("fboStepFeedbackBack")) {
        fbo->stepFeedbackBack();
    }
    return 0;
}

// fboInit has already generated it.
duk_ret_t duk_fboGenerateFramebuffer(duk_context* ctx) {
    // The handle is not looked at, so 1 comes back even for a stale one and says nothing about
    // whether the frame buffer exists.
    duk_push_int(ctx, 1);
    return 1;
}

// Each row holds the script name, the function, its argument count and three texts of
// documentation. With a fixed count Duktape pads or cuts the arguments to fit, which is why
// fboInit can test index 1 when no options were given. Functions that look at duk_get_top need
// DUK_VARARGS here.
const NativeFunction FBO_FUNCTIONS[] = {
    {"fboInit", duk_fboInit, 2,
     "name, [options]",
     "a frame buffer object {ptr, color: {ptr, id}} ({} for a name that is not a string or without OpenGL)",
     "Gets (making it when new) the frame buffer of that name and a quad that shows its colour texture; options {feedback: true|false, format: \"rgba8\"|\"rgba16f\"|\"rgba32f\", filter: \"nearest\"|\"linear\"|\"mipmap\", wrap: \"clamp\"|\"repeat\"} (left out: the settings' defaults) remake its textures when they differ."},
    {"fboRestartFeedback", duk_fboRestartFeedback, 1,
     "ptr",
     "nothing",
     "Clears both pictures of a feedback frame buffer to transparent black, so its next pass reads an empty previous frame."},
    {"fboStepFeedbackBack", duk_fboStepFeedbackBack, 1,
     "ptr",
     "nothing",
     "Swaps a feedback frame buffer's pictures back, showing the one before the last: a pass drawn again at the same time makes the last picture anew."},
    {"fboBind", duk_fboBind, DUK_VARARGS,
     "ptr",
     "nothing",
     "Renders into the frame buffer from now on; without an argument it only warns."},
    {"fboUnbind", duk_fboUnbind, 1,
     "ptr",
     "nothing",
     "Stops rendering into the frame buffer."},
    {"fboUpdateViewport", duk_fboUpdateViewport, DUK_VARARGS,
     "",
     "nothing",
     "Clears the colour and depth of the bound target (unless a shadow capture holds one); arguments are ignored."},
    {"fboBindTextures", duk_fboBindTextures, DUK_VARARGS,
     "ptr",
     "nothing",
     "Binds the frame buffer's textures for drawing; without an argument it only warns."},
    {"fboUnbindTextures", duk_fboUnbindTextures, 1,
     "ptr",
     "nothing",
     "Unbinds the frame buffer's textures."},
    {"fboGetWidth", duk_fboGetWidth, 1,
     "ptr",
     "the width in pixels (0 for a stale handle)",
     "Reads the frame buffer's width."},
    {"fboGetHeight", duk_fboGetHeight, 1,
     "ptr",
     "the height in pixels (0 for a stale handle)",
     "Reads the frame buffer's height."},
    {"fboGenerateFramebuffer", duk_fboGenerateFramebuffer, 1,
     "ptr",
     "always 1",
     "Does nothing: fboInit has already made the frame buffer."},
};

}  // namespace

void bindFboFunctions(ScriptEngineDuktape& engine) {
    // Registration and getFboTables read the same rows, so a native added to the table is both
    // callable and documented.
    engine.registerFunctions(FBO_FUNCTIONS);
}

NativeFamilyTables getFboTables() {
    return nativeFamilyTables("Frame buffers", FBO_FUNCTIONS);
}
