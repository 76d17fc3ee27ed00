// Shadertoy effects from scripts: one pass drawn with its channels on the effect's clock. The
// framework's Shadertoy.js decides the order of the passes and what each channel reads; the
// programs, frame buffers and pictures belong to their caches, scripts hand their handles.

#include "Logger.h"
#include "graphics/Fbo.h"
#include "graphics/ShaderProgram.h"
#include "graphics/ShadertoyClock.h"
#include "graphics/ShadertoyKeyboard.h"
#include "graphics/ShadertoyPass.h"
#include "graphics/model/TexturedQuad.h"
#include "script/NativeFamilies.h"
#include "script/NativeHelpers.h"
#include "script/ScriptEngineDuktape.h"

#include <array>
#include <cstring>

namespace {

// The comparison is exact and case-sensitive. Null, "linear" and unknown names such as "Nearest"
// all end at LINEAR.
TextureFilter channelFilter(const char* name) {
    if (name != nullptr && std::strcmp(name, "nearest") == 0) {
        return TextureFilter::NEAREST;
    }
    if (name != nullptr && std::strcmp(name, "mipmap") == 0) {
        return TextureFilter::MIPMAP;
    }
    return TextureFilter::LINEAR;
}

// The channel described by the object at `index`: {fbo: ptr} (a buffer's picture shown now),
// {image: ptr} (a picture, video or the music), or {keyboard: true}, each with `filter` and
// `wrap` names. Anything else leaves the channel empty.
ShadertoyChannel readChannel(duk_context* ctx, duk_idx_t index) {
    // Returned unchanged for anything that is not an object, including the undefined that a short
    // channel array gives for its missing entries.
    ShadertoyChannel channel;
    if (!duk_is_object(ctx, index)) {
        return channel;
    }
    // Each property is pushed, read at -1 and popped before the next, so the stack is level again
    // at the end. The index must be an absolute one, since a negative index would point elsewhere
    // after each push.
    native::getLiteralProperty(ctx, index, "fbo");
    if (!duk_is_undefined(ctx, -1)) {
        Fbo* fbo = ScriptEngineDuktape::getHandleObject<Fbo>(ctx, -1, "shadertoyPassDraw");
        channel.texture = fbo != nullptr ? fbo->getColorTexture() : nullptr;
    }
    duk_pop(ctx);
    // Read after fbo, so an object with both keys ends up with the image's texture. A keyboard set
    // to true is read last and replaces either.
    native::getLiteralProperty(ctx, index, "image");
    if (!duk_is_undefined(ctx, -1)) {
        TexturedQuad* quad = ScriptEngineDuktape::getHandleObject<TexturedQuad>(ctx, -1, "shadertoyPassDraw");
        channel.texture = quad != nullptr ? quad->getTexture(0) : nullptr;
    }
    duk_pop(ctx);
    native::getLiteralProperty(ctx, index, "keyboard");
    // Only a real true counts; 1 or "true" leaves the channel's texture as the earlier keys set
    // it.
    if (duk_is_boolean(ctx, -1) && duk_get_boolean(ctx, -1)) {
        channel.texture = ShadertoyKeyboard::getInstance().getTexture();
    }
    duk_pop(ctx);
    native::getLiteralProperty(ctx, index, "filter");
    // The name is turned into an enum value before the pop, because the string pointer may not
    // outlive its place on the stack.
    channel.filter = channelFilter(duk_is_string(ctx, -1) ? duk_get_string(ctx, -1) : nullptr);
    duk_pop(ctx);
    native::getLiteralProperty(ctx, index, "wrap");
    // Only the exact name "repeat" repeats. "clamp", a missing name and a misspelt one all clamp
    // to the edge.
    channel.wrap = duk_is_string(ctx, -1) && std::strcmp(duk_get_string(ctx, -1), "repeat") == 0 ? TextureWrap::REPEAT
                                                                                                 : TextureWrap::CLAMP_TO_EDGE;
    duk_pop(ctx);
    return channel;
}

duk_ret_t duk_shadertoyPassDraw(duk_context* ctx) {
    ShaderProgram* program = ScriptEngineDuktape::getHandleObject<ShaderProgram>(ctx, 0, "shadertoyPassDraw");
    // Tested before the target, channels and clock are read, so a call that cannot draw returns
    // false without resolving their handles.
    if (program == nullptr || !native::hasGraphicsContext("shadertoyPassDraw")) {
        duk_push_false(ctx);
        return 1;
    }
    // Null and undefined are valid here and mean the target bound now, so they must not go through
    // the handle lookup.
    Fbo* target = duk_is_undefined(ctx, 1) || duk_is_null(ctx, 1) ? nullptr
                                                                  : ScriptEngineDuktape::getHandleObject<Fbo>(ctx, 1, "shadertoyPassDraw");
    std::array<ShadertoyChannel, ShadertoyPass::CHANNELS> channels{};
    if (duk_is_array(ctx, 2)) {
        // Reads a fixed number of entries whatever the array's length. An array of two fills units
        // 0 and 1 and leaves the others empty; entries beyond CHANNELS are ignored.
        for (unsigned unit = 0; unit < ShadertoyPass::CHANNELS; unit++) {
            duk_get_prop_index(ctx, 2, unit);
            // The absolute top index is passed, not -1, because readChannel pushes properties
            // while it still needs to find this object.
            channels[unit] = readChannel(ctx, duk_get_top_index(ctx));
            duk_pop(ctx);
        }
    }
    ShadertoyClock clock;
    // Without a clock object the pass is drawn with the values a fresh ShadertoyClock holds.
    if (duk_is_object(ctx, 3)) {
        clock.time = native::getNumberProperty(ctx, 3, "time");
        clock.timeDelta = native::getNumberProperty(ctx, 3, "timeDelta");
        // Script numbers are doubles while the frame count is an integer, hence the conversion
        // that the other three fields do not need.
        clock.frame = native::truncateToInt(native::getNumberProperty(ctx, 3, "frame"));
        clock.frameRate = native::getNumberProperty(ctx, 3, "frameRate");
    }
    duk_push_boolean(ctx, ShadertoyPass::draw(*program, target, channels, clock));
    return 1;
}

duk_ret_t duk_shadertoyCapturing(duk_context* ctx) {
    // Only asks whether a frame buffer is held and changes nothing, so an effect can call it each
    // frame before it starts on its passes.
    duk_push_boolean(ctx, Fbo::getHeld() != nullptr);
    return 1;
}

// The count of 4 for shadertoyPassDraw matters: arguments left out arrive as undefined, which the
// code reads as the bound target, empty channels and the default clock.
const NativeFunction SHADERTOY_FUNCTIONS[] = {
    {"shadertoyCapturing", duk_shadertoyCapturing, 0,
     "",
     "true while a shadow capture holds the frame buffers",
     "Tells a Shadertoy effect to skip the drawing a shadow capture takes in (its frame comes with the real one)."},
    {"shadertoyPassDraw", duk_shadertoyPassDraw, 4,
     "programPtr, fboPtr, channels, clock",
     "true when it drew; false for a program that did not link, or during a shadow capture",
     "Draws one Shadertoy pass over the whole frame buffer (null: the target bound now) with channels [{fbo: ptr} | {image: ptr} | {keyboard: true}, with filter \"nearest\"|\"linear\"|\"mipmap\" and wrap \"clamp\"|\"repeat\"] on units 0-3, blending off; iTime, iTimeDelta, iFrame and iFrameRate come from clock {time, timeDelta, frame, frameRate}."},
};

}  // namespace

void bindShadertoyFunctions(ScriptEngineDuktape& engine) {
    engine.registerFunctions(SHADERTOY_FUNCTIONS);
}

NativeFamilyTables getShadertoyTables() {
    return nativeFamilyTables("Shadertoy effects", SHADERTOY_FUNCTIONS);
}
