#pragma once
// What the native families share: reading arguments the way every binding does (no coercion;
// a string that is not there is reported, never dereferenced), checking that an OpenGL context
// is current before touching OpenGL, and the one-time notice of families whose objects this
// build does not have yet. Main thread only.

#include <duktape.h>

#include <cstring>

class TransformationMatrix;

namespace native {

// The string at `index`, or null after a warning naming the binding when it is not a string.
const char* getString(duk_context* ctx, duk_idx_t index, const char* caller);

// The file name at `index`, or null after an error when it is not a string or leaves the
// demo's folders ("..", an absolute path or a link elsewhere): a demo reads only its own files.
const char* getFileName(duk_context* ctx, duk_idx_t index, const char* caller);

// Whether OpenGL calls can be made now (a context is current). Without one the binding is
// skipped; the first skip of each binding is logged.
bool hasGraphicsContext(const char* caller);

// Logs once per binding that it has nothing to act on in this build.
void reportUnavailable(const char* caller, const char* what);

// Pushes the property `key` of the object at `index`. The heap interns the key once and then
// finds it by its address (its literal cache) instead of hashing the text on every read, which
// counts on paths run for every definition every frame: `key` must have static storage.
inline void getLiteralProperty(duk_context* ctx, duk_idx_t index, const char* key) {
    duk_get_prop_literal_raw(ctx, index, key, std::strlen(key));
}

// ToNumber of the property `key` of the object at `index`, as a relational comparison or an
// arithmetic operator of the script would see it.
inline double getNumberProperty(duk_context* ctx, duk_idx_t index, const char* key) {
    getLiteralProperty(ctx, index, key);
    double value = duk_to_number(ctx, -1);
    duk_pop(ctx);
    return value;
}

// A number read as a 32-bit float, as the renderer's float interfaces take it.
inline float getFloat(duk_context* ctx, duk_idx_t index) {
    return static_cast<float>(duk_get_number(ctx, index));
}

// A colour component given on a 0..255 scale, as the 0..1 the renderer takes (not clamped).
inline double getColor255(duk_context* ctx, duk_idx_t index) {
    return duk_get_number(ctx, index) / 255.0;
}

// Makes that colour the renderer's current colour.
void setGraphicsColor(double r, double g, double b, double a);

// The renderer's matrix stack.
TransformationMatrix& matrix();

// A double truncated towards zero and clamped to the int range (NaN gives 0): converting an
// out-of-range double straight to an integer is undefined.
int truncateToInt(double value);

}  // namespace native
