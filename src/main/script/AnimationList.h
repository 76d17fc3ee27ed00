#pragma once
// The values of one animated list of a definition at a scene time, evaluated in C++: the
// framework's Player.calculateListAnimation, which runs for every animated property of every
// definition every frame, and which the interpreter spent most of a frame on.
//
// Same rules as the script it replaces: the result starts as a copy of the defaults' keys
// and values; the first primitive's values replace them as they are; each later primitive
// whose start has passed moves the numbers towards its own values, linearly, by its progress
// limited to 0...1. Code strings (first character "{") and any object value are evaluated by
// the script's Utils.evaluateVariable with the primitive as `animation`. With a sync whose
// flag `syncKind` is set, the list is taken at start + duration * progress of the definition,
// and a sync without progress leaves the first primitive's values.
//
// Errors thrown by the definition's code (or by reading a property of null) propagate to the
// calling script as if it had evaluated the list itself: this code keeps no C++ objects on the
// stack across the calls that can throw. Main thread only.

#include <duktape.h>

namespace animationList {

// p limited to 0...1, NaN counting as 0: how far an interpolation has gone.
double clampUnit(double p);

// Pushes a new object with the values of `list` at `time`. The indices name the definition
// (undefined for none), the list, the defaults and the sync flag's name (undefined for none).
void push(duk_context* ctx, double time, duk_idx_t animation, duk_idx_t list, duk_idx_t defaults, duk_idx_t syncKind);

// The same evaluation for a caller that reads the values as numbers (as every native that takes
// them does, a value that is not a number being NaN), without making a script object: the
// image definitions' path, which would otherwise leave the garbage collector thousands of
// objects a frame. The defaults are the numbers of Player.<defaults>, read only for the keys
// the first primitive does not give. `list` is the index of the list; `syncKind` the name of
// its sync flag, or null when the definition has no sync object (its lists follow the scene
// time). `values` receives the `count` values of `keys` (at most MAX_KEYS). The names must have
// static storage: the heap caches their interned strings by address.
constexpr int MAX_KEYS = 4;
void evaluate(duk_context* ctx, double time, duk_idx_t animation, duk_idx_t list, const char* syncKind, const char* defaults,
              const char* const* keys, double* values, int count);

}  // namespace animationList
