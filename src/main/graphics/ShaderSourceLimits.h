#pragma once
// What a shader's text may ask of the OpenGL driver, measured before the driver sees it. A
// shader comes from a demo folder, untrusted, and drivers' GLSL compilers are not built for
// hostile text: Mesa's recurses once per operator of a chain and overflows the stack on an
// expression of 20,000 terms (the process dies), expands a few lines of doubling #defines into
// gigabytes, allocates per element of a declared array at link time and compiles a constant
// table in time that grows with the square of its length.
//
// The measure reads the text once, in time linear in the limits, on the tokens the compiler
// would parse (its own macro expansion, GlslMacroExpander), against the limits.maxShader*
// settings (Settings.h):
//   size        the text's length;
//   tokens      the tokens once macros are expanded;
//   depth       how deep expressions and statements nest: every bracket, and every operator
//               of a chain (a + b + c is as deep as three brackets to a compiler), counts a level;
//   elements    the elements of all declared arrays together, a struct counting its members
//               (sizes are worked out from numbers, #defines and const ints; a size that cannot
//               be is refused, as it could be anything);
//   values      the values listed in array constructors and initializer lists, together.
// Defaults are far above real shaders (a long Shadertoy shader of 1,000+ lines has ~20,000
// tokens, nests ~30 deep and lists a few hundred values).
//
// It does not compile anything or judge whether the text is valid GLSL: that is the driver's.

#include "Settings.h"

#include <cstddef>
#include <string>

struct ShaderLimitBreach {
    // The setting whose limit the text goes past ("limits.maxShaderTokens"); empty when none.
    std::string setting;
    // What was found, with the limit: "an expression nested more than 1000 levels deep".
    std::string found;
    // What the author can do about it.
    std::string advice;
    // The line of the author's text it was found at (#line directives counted); 0: the file.
    int line = 0;

    bool exceeded() const { return !setting.empty(); }
};

// The first limit the text goes past, or a breach with exceeded() false.
ShaderLimitBreach measureShaderSource(const char* text, size_t length, const LimitsSettings& limits);
