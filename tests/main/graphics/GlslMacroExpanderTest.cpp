// The tokens a compiler would parse, macros expanded as a C preprocessor does, each with the line
// of the author's text it came from.

#include "graphics/GlslMacroExpander.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The expanded tokens joined by blanks, each followed by "@line" when `lines` is set.
std::string expanded(const std::string& text, bool lines = false) {
    GlslMacroExpander expander(100000, 100);
    std::string joined;
    GlslMacroExpander::Stop stop = expander.expand(text.data(), text.size(), [&](const GlslToken& token) {
        joined += (joined.empty() ? "" : " ") + std::string(token.text) + (lines ? "@" + std::to_string(token.line) : "");
        return true;
    });
    EXPECT_EQ(stop, GlslMacroExpander::Stop::NONE) << text;
    return joined;
}

TEST(GlslMacroExpanderTest, MacrosExpandAsAPreprocessorDoes) {
    const struct {
        const char* text;
        const char* tokens;
    } cases[] = {
        {"#define N 4\nfloat a[N];", "float a [ 4 ] ;"},
        {"#define SQUARE(x) ((x) * (x))\nSQUARE(a + 1)", "( ( a + 1 ) * ( a + 1 ) )"},
        // Arguments are expanded before they take their places; commas inside parentheses stay.
        {"#define N 2\n#define PAIR(a, b) b a\nPAIR(f(1, N), N)", "2 f ( 1 , 2 )"},
        // Without a parenthesis a function-like macro's name is only a name.
        {"#define F(x) x\nF + F(y)", "F + y"},
        // A parenthesis apart from the name makes an object-like macro of "(x) x".
        {"#define G (x) x\nG", "( x ) x"},
        // Inside its own expansion a macro's name stays as it is.
        {"#define A A + 1\nA", "A + 1"},
        {"#define A B\n#define B A\nA B", "A B"},
        // The replacement is read again with what follows it.
        {"#define TWICE(x) x x\n#define CALL TWICE\nCALL(y)", "y y"},
        {"#define JOIN(a, b) a##b\n#define xy 7\nJOIN(x, y) JOIN(1, 2)", "7 12"},
        {"#define N 1\n#undef N\nN", "N"},
        {"#define N 1\n#define N 2\nN", "2"},
        // Every branch is read; the directives themselves and comments are not tokens.
        {"#ifdef Q\nfloat a; // a note\n#else\nint /* b */ c;\n#endif", "float a ; int c ;"},
        {"#define LONG(x) x + \\\n    x\nLONG(z) <<= ++ ^^", "z + z <<= ++ ^^"},
        {"1.5e+3 .5 0x1Fu a.b", "1.5e+3 .5 0x1Fu a . b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(expanded(c.text), c.tokens) << c.text;
    }
}

TEST(GlslMacroExpanderTest, TokensCarryTheAuthorsLine) {
    // Macro tokens have the line where they are used; #line renumbers the lines after it.
    EXPECT_EQ(expanded("#define N \\\n  4\na\n\n/* one\n two */ b N\n#line 1\nc", true), "a@3 b@6 4@6 c@1");
}

TEST(GlslMacroExpanderTest, ExpansionStopsAtTheBudget) {
    std::string bomb = "#define A0 x\n";
    for (int i = 1; i <= 30; i++) {
        bomb += "#define A" + std::to_string(i) + " A" + std::to_string(i - 1) + " A" + std::to_string(i - 1) + "\n";
    }
    bomb += "\nA30\n";
    GlslMacroExpander expander(1000, 100);
    size_t delivered = 0;
    EXPECT_EQ(expander.expand(bomb.data(), bomb.size(), [&](const GlslToken&) { return ++delivered > 0; }),
              GlslMacroExpander::Stop::TOKENS);
    EXPECT_LE(delivered, 1000u);
    EXPECT_GT(expander.getTokenCount(), 1000u);
    EXPECT_EQ(expander.getStopLine(), 33);

    std::string nested = "#define F(x) x\n";
    for (int i = 0; i < 50; i++) {
        nested += "F(";
    }
    nested += "y" + std::string(50, ')');
    GlslMacroExpander shallow(100000, 20);
    EXPECT_EQ(shallow.expand(nested.data(), nested.size(), [](const GlslToken&) { return true; }), GlslMacroExpander::Stop::NESTING);

    // The sink can stop it too.
    GlslMacroExpander stopped(1000, 100);
    EXPECT_EQ(stopped.expand("a b c", 5, [](const GlslToken& token) { return token.text != "b"; }), GlslMacroExpander::Stop::SINK);
}

}  // namespace
