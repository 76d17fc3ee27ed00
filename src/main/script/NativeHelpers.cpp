/*
 * Implements the checks bindings run before acting: argument reading that yields null on a bad
 * value, a test for a current OpenGL context, and a clamped number conversion. Missing contexts
 * and unavailable features are logged once per binding, while bad arguments are logged on every
 * call.
 */
#include "script/NativeHelpers.h"

#include "Logger.h"
#include "io/File.h"
#include "graphics/Graphics.h"
#include "math/TransformationMatrix.h"

#include <SDL.h>

#include <limits>
#include <set>
#include <string>

namespace native {

namespace {

// Whether this is the first time `caller` reports `what`; bounded by the number of bindings.
bool firstTime(const char* caller, const char* what) {
    static std::set<std::string> reported;
    // The newline keeps the two parts apart, so "ab" with "c" and "a" with "bc" stay different
    // keys. insert() reports true only for a new key.
    return reported.insert(std::string(caller) + '\n' + what).second;
}

}  // namespace

void setGraphicsColor(double r, double g, double b, double a) {
    Graphics::getInstance().setColor(Color(r, g, b, a));
}

TransformationMatrix& matrix() {
    return TransformationMatrix::getInstance();
}

// The text belongs to the script heap, so the pointer is good only while the string stays
// reachable, for instance on the value stack. Indexes count from 0 and the warning from 1.
const char* getString(duk_context* ctx, duk_idx_t index, const char* caller) {
    const char* value = duk_get_string(ctx, index);
    if (value == nullptr) {
        LOG_WARNING("%s(): argument %d is not a string, call ignored", caller, static_cast<int>(index) + 1);
    }
    return value;
}

const char* getFileName(duk_context* ctx, duk_idx_t index, const char* caller) {
    const char* name = getString(ctx, index, caller);
    // A null name was already reported by getString(), so it passes straight through without a
    // second message.
    if (name != nullptr && !File::staysInsideDemoFolders(name)) {
        LOG_ERROR("%s(): refusing '%s': a demo reads only files inside its project folder '%s' or the working folder", caller, name,
                  File::getProjectPath().c_str());
        return nullptr;
    }
    return name;
}

bool hasGraphicsContext(const char* caller) {
    if (SDL_GL_GetCurrentContext() != nullptr) {
        return true;
    }
    if (firstTime(caller, "context")) {
        LOG_WARNING("%s(): no OpenGL context, call ignored", caller);
    }
    return false;
}

void reportUnavailable(const char* caller, const char* what) {
    if (firstTime(caller, what)) {
        LOG_WARNING("%s(): %s not available in this build, call ignored", caller, what);
    }
}

int truncateToInt(double value) {
    // Only NaN differs from itself. It has to be caught first, since both range tests below are
    // false for it and it would reach the cast. Otherwise -2.7 gives -2 and 1e12 gives the largest
    // int.
    if (!(value == value)) {
        return 0;
    }
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);
}

}  // namespace native
