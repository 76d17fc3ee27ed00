// Interpolation, animated lists, the player's walk of a layer and random numbers for scripts, in
// double precision.

#include "script/AnimationLayer.h"
#include "script/AnimationList.h"
#include "script/NativeFamilies.h"
#include "script/ScriptEngineDuktape.h"

#include <cstdlib>

namespace {

using animationList::clampUnit;

// The position of start + (end - start) p between start and end, limited to 0..1: p itself,
// except that it is NaN (so 0) when start equals end.
double factor(double p, double start, double end) {
    // With p 0.25, start 10 and end 20 this is (2.5 + 10 - 10) / 10 = 0.25; p 1.5 gives 1.5,
    // limited to 1. With start and end both 5 it is 0 / 0, the NaN case.
    return clampUnit(((end - start) * p + start - start) / (end - start));
}

// Start and end cancel out in factor, so they matter only when they are equal. For p 0.25 the
// weight is 0.0625 * 2.5 = 0.15625.
double smoothStep(double p, double start, double end) {
    double t = factor(p, start, end);
    return t * t * (3.0 - 2.0 * t);
}

double smootherStep(double p, double start, double end) {
    double t = factor(p, start, end);
    return t * t * t * (t * (6.0 * t - 15.0) + 10.0);
}

// Values of p outside 0..1 run past the ends: 1.5 between 10 and 20 gives 25.
double linear(double p, double start, double end) {
    return start + (end - start) * p;
}

// duk_get_number yields NaN for anything that is not a number, and nothing here filters it, so the
// script gets NaN back.
duk_ret_t duk_interpolateLinear(duk_context* ctx) {
    duk_push_number(ctx, linear(duk_get_number(ctx, 0), duk_get_number(ctx, 1), duk_get_number(ctx, 2)));
    return 1;
}

// Unlike interpolateLinear, an argument that is not a number ends as weight 0, because factor
// turns the NaN into 0.
duk_ret_t duk_interpolateSmoothStep(duk_context* ctx) {
    duk_push_number(ctx, smoothStep(duk_get_number(ctx, 0), duk_get_number(ctx, 1), duk_get_number(ctx, 2)));
    return 1;
}

duk_ret_t duk_interpolateSmootherStep(duk_context* ctx) {
    duk_push_number(ctx, smootherStep(duk_get_number(ctx, 0), duk_get_number(ctx, 1), duk_get_number(ctx, 2)));
    return 1;
}

duk_ret_t duk_interpolate(duk_context* ctx) {
    double p = clampUnit(duk_get_number(ctx, 0));
    double start = duk_get_number(ctx, 1);
    double end = duk_get_number(ctx, 2);
    // A missing type reads as 0 and so falls to the linear case.
    int type = duk_get_int(ctx, 3);
    double result;
    if (type == 1) {
        // The result is still a weight: p 0.25 between 10 and 20 gives 0.15625, not 11.5625. The
        // script has to scale it itself.
        result = smoothStep(p, start, end);
    } else if (type == 2) {
        result = smootherStep(p, start, end);
    } else {
        result = linear(p, start, end);
    }
    duk_push_number(ctx, result);
    return 1;
}

// evaluateAnimationList(time, animation, list, defaults, syncKind): the values of an animated
// list at a scene time (Player.calculateListAnimation).
duk_ret_t duk_evaluateAnimationList(duk_context* ctx) {
    // Only the time is converted here; the other four arguments are passed as stack indices 1 to
    // 4. The evaluation leaves its result on the stack, which the 1 below hands to the script.
    animationList::push(ctx, duk_to_number(ctx, 0), 1, 2, 3, 4);
    return 1;
}

duk_ret_t duk_random(duk_context* ctx) {
    // The function is registered with DUK_VARARGS so that this count is the real one. With a fixed
    // count of 1 Duktape would fill in undefined, and every call would seed the generator again.
    if (duk_get_top(ctx) > 0) {
        // The seed belongs to the C library's one generator, so it also changes the sequence for
        // other users of rand() in the process.
        srand(duk_get_uint(ctx, 0));
    }
    // The remainder is 0 to 9999, so 1 is never returned; a rand() of 12345 gives 0.2345.
    duk_push_number(ctx, static_cast<double>(rand() % 10000) / 10000.0);
    return 1;
}

const NativeFunction INTERPOLATION_FUNCTIONS[] = {
    {"interpolateLinear", duk_interpolateLinear, 3,
     "p, start, end",
     "start + (end - start) * p",
     "Linear interpolation, not clamped."},
    {"interpolateSmoothStep", duk_interpolateSmoothStep, 3,
     "p, start, end",
     "the smoothstep of p clamped to 0..1 (0 when start equals end)",
     "Smoothstep weight; note that it returns the 0..1 weight, not a value between start and end."},
    {"interpolateSmootherStep", duk_interpolateSmootherStep, 3,
     "p, start, end",
     "the smootherstep of p clamped to 0..1 (0 when start equals end)",
     "Smootherstep weight; like interpolateSmoothStep it returns the weight, not a value between start and end."},
    {"interpolate", duk_interpolate, DUK_VARARGS,
     "p, start, end, type",
     "the interpolated value",
     "Clamps p to 0..1, then type 1 gives interpolateSmoothStep, 2 interpolateSmootherStep and anything else interpolateLinear."},
    {"evaluateAnimationList", duk_evaluateAnimationList, 5,
     "time, animation, list, defaults, syncKind",
     "the list's values at that time, as one object",
     "Evaluates an animated list of a definition at a scene time (Player.calculateListAnimation)."},
    // drawAnimationLayer(player, scene, layer, animations, time, plainNatively) (Player.drawSceneAnimation).
    {"drawAnimationLayer", animationLayer::draw, 6,
     "player, scene, layer, animations, time, plainNatively",
     "nothing",
     "Draws one layer of a scene's definitions (Player.drawSceneAnimation), plain pictures natively when asked."},
    {"random", duk_random, DUK_VARARGS,
     "[seed]",
     "a number from 0 to 0.9999 in steps of 0.0001",
     "A pseudo-random number; with a seed the generator is seeded first."},
};

}  // namespace

void bindInterpolationFunctions(ScriptEngineDuktape& engine) {
    engine.registerFunctions(INTERPOLATION_FUNCTIONS);
}

NativeFamilyTables getInterpolationTables() {
    return nativeFamilyTables("Interpolation, animated lists and random numbers", INTERPOLATION_FUNCTIONS);
}
