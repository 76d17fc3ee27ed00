#pragma once
// The first error in what a GLSL compiler or validator printed, as the author needs it: the
// line in their file and the text. Knows the forms of glslangValidator ("ERROR: 0:12: text"),
// Mesa ("0:12(5): error: text") and NVIDIA ("0(12) : error C0000: text"); any other output
// gives its first non-empty line without a line number.

#include <string>

struct ShaderMessage {
    int line = 0;  // 0 when the output named none
    std::string text;
    // The source string the line is in (0 the shader's own text; 1 a Shadertoy common file).
    int source = 0;

    static ShaderMessage firstError(const std::string& output);
};
