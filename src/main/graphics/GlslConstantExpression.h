#pragma once
// The value of a GLSL constant expression as an array's size is written: numbers, the names of
// constants already known, operators, parentheses and the few built-in functions such sizes use
// (int(), min(), pow(), exp2()...). Nothing else is known: an expression that needs more has no
// value here.

#include "graphics/GlslMacroExpander.h"

#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

using GlslConstants = std::unordered_map<std::string_view, double>;

// The value, or none when a token is not understood (or the tokens are not one expression).
std::optional<double> evaluateGlslConstant(const std::vector<GlslToken>& tokens, const GlslConstants& constants);
