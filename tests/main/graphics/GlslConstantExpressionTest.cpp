// Array sizes as authors write them, worked out; anything else has no value.

#include "graphics/GlslConstantExpression.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Runs GLSL text through the macro expander, collects the tokens and hands them to the evaluator
// with the named constants. The sink returns true for every token so that it never stops the
// expansion itself. The tests expect either a number or an empty optional, which stands for an
// expression without a known value.
std::optional<double> valueOf(const std::string& text, const GlslConstants& constants = {}) {
    std::vector<GlslToken> tokens;
    GlslMacroExpander expander(10000, 100);
    expander.expand(text.data(), text.size(), [&](const GlslToken& token) {
        tokens.push_back(token);
        return true;
    });
    return evaluateGlslConstant(tokens, constants);
}

TEST(GlslConstantExpressionTest, SizesAreWorkedOut) {
    const GlslConstants constants = {{"N", 8.0}, {"SCALE", 2.5}};
    // Whole numbers divide as integers, so 7 / 2 is 3 while 7.0 / 2.0 is 3.5; with N = 8, (N & 12)
    // | 1 is 8 | 1 = 9.
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"64", 64},          {"0x10u", 16},           {"010", 8},        {"N * N + 1", 65},      {"(N - 2) / 4", 1},
        {"7 / 2", 3},        {"7.0 / 2.0", 3.5},      {"1 << 13", 8192}, {"-N + 20", 12},        {"N % 3", 2},
        {"int(SCALE * 4.0)", 10}, {"min(N, 4) * max(2, 3)", 12}, {"int(pow(2.0, 10.0))", 1024}, {"int(exp2(30.0))", 1073741824},
        {"N > 4 ? 16 : 2", 16}, {"1e3", 1000},        {"(N & 12) | 1", 9},
    };
    for (const auto& c : cases) {
        std::optional<double> value = valueOf(c.text, constants);
        // An ASSERT, because dereferencing an empty optional below would be undefined.
        ASSERT_TRUE(value.has_value()) << c.text;
        EXPECT_DOUBLE_EQ(*value, c.value) << c.text;
    }
}

// Unfinished or surplus tokens, division by zero, too wide a shift and % on floats end like
// unknown names: no value, not a guess.
TEST(GlslConstantExpressionTest, WhatIsNotKnownHasNoValue) {
    for (const char* text : {"iTime", "int(iTime)", "a.length()", "texture(c, uv).x", "1 +", "(2", "2 3", "1 / 0", "1 << 70", "",
                             "sin(1.0)", "1.0 % 2.0"}) {
        EXPECT_FALSE(valueOf(text).has_value()) << text;
    }
}

}  // namespace
