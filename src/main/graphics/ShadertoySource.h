#pragma once
// Recognising a Shadertoy fragment shader by its text: one that defines mainImage and has no
// main of its own gets the built-in Shadertoy header in front of it.

#include <cstddef>

// True when the GLSL text defines `void mainImage(out vec4 fragColor, in vec2 fragCoord)` (a
// definition, not a prototype; any parameter names, `in` optional, as Shadertoy takes it) and
// no `void main()`. Linear in the text's length whatever it
// holds: the text comes from the demo's files.
bool isShadertoySource(const char* text, size_t length);
