#include "script/AnimationList.h"

#include "script/NativeHelpers.h"

#include <cstring>

namespace {

using native::getLiteralProperty;
using native::getNumberProperty;

bool isObject(duk_context* ctx, duk_idx_t index) {
    return duk_is_object(ctx, index) && !duk_is_function(ctx, index);
}

// Whether the value at `index` needs the script's evaluation: a code string, or an object
// (a String object may hold code; any other object comes back unchanged).
bool needsScript(duk_context* ctx, duk_idx_t index) {
    if (duk_is_string(ctx, index)) {
        duk_size_t length = 0;
        const char* text = duk_get_lstring(ctx, index, &length);
        return length > 0 && text[0] == '{';
    }
    return isObject(ctx, index);
}

// Replaces the value on the stack top by Utils.evaluateVariable(owner, value), looked up when
// needed so that a demo's own Utils.evaluateVariable is the one that runs.
void evaluateTop(duk_context* ctx, duk_idx_t owner) {
    if (!needsScript(ctx, -1)) {
        return;
    }
    duk_idx_t value = duk_get_top_index(ctx);
    duk_get_global_string(ctx, "Utils");
    duk_get_prop_string(ctx, -1, "evaluateVariable");
    duk_swap_top(ctx, -2);
    duk_dup(ctx, owner);
    duk_dup(ctx, value);
    duk_call_method(ctx, 2);
    duk_replace(ctx, value);
}

// The time a definition's list is taken at: `time`, or start + duration * progress of the
// definition when its "sync" object has the flag named by the string at `syncKind` set. False
// when that sync has no progress: the list then keeps its first primitive's values.
bool listTime(duk_context* ctx, double time, duk_idx_t animation, duk_idx_t syncKind, double& t) {
    t = time;
    if (duk_is_undefined(ctx, animation)) {
        return true;
    }
    bool hasProgress = true;
    getLiteralProperty(ctx, animation, "sync");
    duk_idx_t sync = duk_get_top_index(ctx);
    if (isObject(ctx, sync) && !duk_is_undefined(ctx, syncKind)) {
        duk_dup(ctx, syncKind);
        duk_get_prop(ctx, sync);
        bool follows = duk_is_boolean(ctx, -1) && duk_get_boolean(ctx, -1);
        duk_pop(ctx);
        if (follows) {
            getLiteralProperty(ctx, sync, "progress");
            hasProgress = duk_to_boolean(ctx, -1);
            duk_pop(ctx);
            if (hasProgress) {
                double progress = getNumberProperty(ctx, sync, "progress");
                t = getNumberProperty(ctx, animation, "start") + getNumberProperty(ctx, animation, "duration") * progress;
            }
        }
    }
    duk_pop(ctx);
    return hasProgress;
}

}  // namespace

namespace animationList {

double clampUnit(double p) {
    if (p > 1.0) {
        return 1.0;
    }
    if (p > 0.0) {
        return p;
    }
    return 0.0;
}

void evaluate(duk_context* ctx, double time, duk_idx_t animation, duk_idx_t list, const char* syncKind, const char* defaults,
              const char* const* keys, double* values, int count) {
    animation = duk_normalize_index(ctx, animation);
    list = duk_normalize_index(ctx, list);
    bool animated = duk_is_array(ctx, list) && duk_get_length(ctx, list) > 0;

    // The first primitive's values as they are; the defaults only for the keys it leaves out.
    bool given[MAX_KEYS] = {};
    bool complete = animated;
    if (animated) {
        duk_idx_t first = duk_get_top(ctx);
        duk_get_prop_index(ctx, list, 0);
        for (int k = 0; k < count; k++) {
            getLiteralProperty(ctx, first, keys[k]);
            if (!duk_is_undefined(ctx, -1)) {
                evaluateTop(ctx, first);
                values[k] = duk_get_number(ctx, -1);
                given[k] = true;
            } else {
                complete = false;
            }
            duk_pop(ctx);
        }
        duk_pop(ctx);
    }
    if (!complete) {
        duk_get_global_literal(ctx, "Player");
        getLiteralProperty(ctx, -1, defaults);
        for (int k = 0; k < count; k++) {
            if (!given[k]) {
                getLiteralProperty(ctx, -1, keys[k]);
                values[k] = duk_get_number(ctx, -1);
                duk_pop(ctx);
            }
        }
        duk_pop_2(ctx);
    }
    if (!animated) {
        return;
    }

    double t = time;
    if (syncKind != nullptr) {
        duk_push_literal_raw(ctx, syncKind, std::strlen(syncKind));
        bool synced = listTime(ctx, time, animation, duk_get_top_index(ctx), t);
        duk_pop(ctx);
        if (!synced) {
            return;
        }
    }

    // The first primitive would only interpolate its values onto themselves.
    for (duk_uarridx_t i = 1; i < duk_get_length(ctx, list); i++) {
        duk_idx_t primitive = duk_get_top(ctx);
        duk_get_prop_index(ctx, list, i);
        double start = getNumberProperty(ctx, primitive, "start");
        if (start <= t) {
            double p = clampUnit((t - start) / getNumberProperty(ctx, primitive, "duration"));
            for (int k = 0; k < count; k++) {
                getLiteralProperty(ctx, primitive, keys[k]);
                if (!duk_is_undefined(ctx, -1)) {
                    evaluateTop(ctx, primitive);
                    double to = duk_get_number(ctx, -1);
                    values[k] = values[k] + (to - values[k]) * p;
                }
                duk_pop(ctx);
            }
        }
        duk_pop(ctx);
    }
}

void push(duk_context* ctx, double time, duk_idx_t animation, duk_idx_t list, duk_idx_t defaults, duk_idx_t syncKind) {
    animation = duk_normalize_index(ctx, animation);
    list = duk_normalize_index(ctx, list);
    defaults = duk_normalize_index(ctx, defaults);
    syncKind = duk_normalize_index(ctx, syncKind);

    // The keys are kept in an array under the result, which is built in place of it at the end.
    duk_idx_t keys = duk_push_array(ctx);
    duk_idx_t values = duk_push_object(ctx);
    duk_uarridx_t keyCount = 0;
    if (duk_is_object(ctx, defaults)) {
        duk_enum(ctx, defaults, 0);
        while (duk_next(ctx, -1, 1) != 0) {
            duk_dup(ctx, -2);
            duk_put_prop_index(ctx, keys, keyCount++);
            duk_put_prop(ctx, values);
        }
        duk_pop(ctx);
    }

    bool animated = duk_is_array(ctx, list) && duk_get_length(ctx, list) > 0;
    if (animated) {
        duk_idx_t first = duk_get_top(ctx);
        duk_get_prop_index(ctx, list, 0);
        for (duk_uarridx_t k = 0; k < keyCount; k++) {
            duk_get_prop_index(ctx, keys, k);
            duk_dup_top(ctx);
            duk_get_prop(ctx, first);
            if (duk_is_undefined(ctx, -1)) {
                duk_pop_2(ctx);
                continue;
            }
            evaluateTop(ctx, first);
            duk_put_prop(ctx, values);
        }
        duk_pop(ctx);
    }

    double t = time;
    if (animated && !listTime(ctx, time, animation, syncKind, t)) {
        animated = false;
    }

    // The first primitive would only interpolate its values onto themselves.
    for (duk_uarridx_t i = 1; animated && i < duk_get_length(ctx, list); i++) {
        duk_idx_t primitive = duk_get_top(ctx);
        duk_get_prop_index(ctx, list, i);
        double start = getNumberProperty(ctx, primitive, "start");
        if (start <= t) {
            double p = clampUnit((t - start) / getNumberProperty(ctx, primitive, "duration"));
            for (duk_uarridx_t k = 0; k < keyCount; k++) {
                duk_get_prop_index(ctx, keys, k);
                duk_dup_top(ctx);
                duk_get_prop(ctx, primitive);
                if (duk_is_undefined(ctx, -1)) {
                    duk_pop_2(ctx);
                    continue;
                }
                duk_dup(ctx, -2);
                duk_get_prop(ctx, values);
                double from = duk_get_number(ctx, -1);
                duk_pop(ctx);
                evaluateTop(ctx, primitive);
                double to = duk_get_number(ctx, -1);
                duk_pop(ctx);
                duk_push_number(ctx, from + (to - from) * p);
                duk_put_prop(ctx, values);
            }
        }
        duk_pop(ctx);
    }
    duk_remove(ctx, keys);
}

}  // namespace animationList
