#include "script/AnimationLayer.h"

#include "script/NativeHelpers.h"

#include <cstring>

namespace {

// The draw function's arguments and the values it keeps for the whole layer.
enum Slot : duk_idx_t {
    PLAYER,
    SCENE,
    LAYER,
    ANIMATIONS,
    TIME,
    PLAIN_NATIVELY,
    GL_COLOR,
    DRAW_TEXTURE,
    HANDLE_ERRORS,
    BIND_STACK,
    DRAW_PLAIN,
    SLOT_COUNT
};

using native::getLiteralProperty;
using native::getNumberProperty;

bool isUndefined(duk_context* ctx, duk_idx_t object, const char* key) {
    getLiteralProperty(ctx, object, key);
    bool undefined = duk_is_undefined(ctx, -1);
    duk_pop(ctx);
    return undefined;
}

// Whether Player.drawDefinition would draw the definition at `index` as a plain picture: an
// image with one texture and none of the steps or settings that need the script's wrapper.
// Values the script would fail on (no `ref`, a `multiTexRef` that is not an object) leave the
// definition to the script, which reports them as it always has. When true, the definition's
// `ref` is left on the stack.
bool isPlainImage(duk_context* ctx, duk_idx_t index) {
    getLiteralProperty(ctx, index, "type");
    duk_size_t length = 0;
    const char* type = duk_get_lstring(ctx, -1, &length);
    bool image = type != nullptr && length == 5 && std::memcmp(type, "image", 5) == 0;
    duk_pop(ctx);
    if (!image || !isUndefined(ctx, index, "sync") || !isUndefined(ctx, index, "shader") ||
        !isUndefined(ctx, index, "runFunction") || !isUndefined(ctx, index, "additive") ||
        !isUndefined(ctx, index, "canvasWidth") || !isUndefined(ctx, index, "uv") || !isUndefined(ctx, index, "pivot")) {
        return false;
    }

    duk_idx_t top = duk_get_top(ctx);
    getLiteralProperty(ctx, index, "multiTexRef");
    bool plain = false;
    if (duk_is_object(ctx, -1)) {
        getLiteralProperty(ctx, -1, "length");
        bool one = duk_is_number(ctx, -1) && duk_get_number(ctx, -1) == 1.0;
        duk_pop(ctx);
        if (one) {
            duk_get_prop_index(ctx, -1, 0);
            plain = duk_is_object(ctx, -1) && isUndefined(ctx, -1, "video");
        }
    }
    duk_set_top(ctx, top);
    if (plain) {
        getLiteralProperty(ctx, index, "ref");
        plain = !duk_is_null_or_undefined(ctx, -1);
        if (!plain) {
            duk_pop(ctx);
        }
    }
    return plain;
}

// The protected steps of a plain picture: glColor4f(1, 1, 1, 1), then
// drawTextureAnimation(ptr, time, definition). Arguments: the two functions, ptr, time, definition.
duk_ret_t drawPlain(duk_context* ctx) {
    duk_dup(ctx, 0);
    for (int i = 0; i < 4; i++) {
        duk_push_number(ctx, 1.0);
    }
    duk_call(ctx, 4);
    duk_pop(ctx);
    duk_dup(ctx, 1);
    duk_dup(ctx, 2);
    duk_dup(ctx, 3);
    duk_dup(ctx, 4);
    duk_call(ctx, 3);
    return 0;
}

// Player.drawDefinition's steps for the plain picture at `animation`, whose `ref` is at `ref`.
void drawPlainImage(duk_context* ctx, duk_idx_t animation, duk_idx_t ref) {
    // BindStack.mark()
    getLiteralProperty(ctx, BIND_STACK, "nextId");
    duk_idx_t mark = duk_get_top_index(ctx);

    duk_dup(ctx, DRAW_PLAIN);
    duk_dup(ctx, GL_COLOR);
    duk_dup(ctx, DRAW_TEXTURE);
    getLiteralProperty(ctx, ref, "ptr");
    duk_dup(ctx, TIME);
    duk_dup(ctx, animation);
    bool failed = duk_pcall(ctx, 5) != DUK_EXEC_SUCCESS;
    if (failed) {
        duk_idx_t error = duk_get_top_index(ctx);
        getLiteralProperty(ctx, PLAYER, "definitionFailed");
        duk_dup(ctx, PLAYER);
        duk_dup(ctx, SCENE);
        duk_dup(ctx, LAYER);
        duk_dup(ctx, animation);
        duk_dup(ctx, mark);
        duk_dup(ctx, error);
        duk_call_method(ctx, 5);
        duk_pop(ctx);
    }
    duk_pop(ctx);

    duk_dup(ctx, HANDLE_ERRORS);
    duk_call(ctx, 0);
    bool graphicsFailed = duk_is_number(ctx, -1) && duk_get_number(ctx, -1) == 1.0;
    duk_pop(ctx);
    // Most frames have neither an error to note nor one to clear.
    bool finish = graphicsFailed || (!failed && !isUndefined(ctx, animation, "error"));
    if (finish) {
        getLiteralProperty(ctx, PLAYER, "finishDefinition");
        duk_dup(ctx, PLAYER);
        duk_dup(ctx, animation);
        duk_push_boolean(ctx, failed);
        duk_push_boolean(ctx, graphicsFailed);
        duk_call_method(ctx, 3);
        duk_pop(ctx);
    }
    duk_pop(ctx);
}

}  // namespace

namespace animationLayer {

duk_ret_t draw(duk_context* ctx) {
    duk_set_top(ctx, PLAIN_NATIVELY + 1);
    bool plainNatively = duk_to_boolean(ctx, PLAIN_NATIVELY);
    if (plainNatively) {
        duk_get_global_literal(ctx, "glColor4f");
        duk_get_global_literal(ctx, "drawTextureAnimation");
        duk_get_global_literal(ctx, "graphicsHandleErrors");
        duk_get_global_literal(ctx, "BindStack");
        duk_push_c_function(ctx, drawPlain, 5);
    }
    duk_set_top(ctx, SLOT_COUNT);
    duk_dup(ctx, TIME);
    double time = duk_to_number(ctx, -1);
    duk_pop(ctx);

    // An array's length is read directly; for anything else `animations.length` as the script read it.
    bool array = duk_is_array(ctx, ANIMATIONS);
    for (duk_uarridx_t i = 0;
         array ? i < duk_get_length(ctx, ANIMATIONS) : static_cast<double>(i) < getNumberProperty(ctx, ANIMATIONS, "length"); i++) {
        duk_get_prop_index(ctx, ANIMATIONS, i);
        duk_idx_t animation = duk_get_top_index(ctx);
        if (!(getNumberProperty(ctx, animation, "start") <= time) || !(time < getNumberProperty(ctx, animation, "end"))) {
            duk_set_top(ctx, SLOT_COUNT);
            continue;
        }
        if (plainNatively && isPlainImage(ctx, animation)) {
            drawPlainImage(ctx, animation, animation + 1);
        } else {
            getLiteralProperty(ctx, PLAYER, "drawDefinition");
            duk_dup(ctx, PLAYER);
            duk_dup(ctx, SCENE);
            duk_dup(ctx, LAYER);
            duk_dup(ctx, animation);
            duk_dup(ctx, TIME);
            duk_call_method(ctx, 4);
        }
        duk_set_top(ctx, SLOT_COUNT);
    }
    return 0;
}

}  // namespace animationLayer
