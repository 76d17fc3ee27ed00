#pragma once
// GLSL text as the compiler parses it: tokens with their macros expanded, each handed on with
// the line of the author's text it came from. Follows #define (object-like and function-like,
// with ## pasting), #undef and #line. Conditionals are not evaluated: every branch is expanded,
// so what is counted is never less than a driver's preprocessor produces. Other directives
// (#version, #extension, #pragma, #if...) are skipped. The text is only read, never rewritten:
// this measures what the driver would be asked to do (graphics/ShaderSourceLimits.h).
//
// A few lines of #define can ask for billions of tokens, so expansion stops once it has made
// `maxTokens` tokens (every token read or put in place by a macro counts, also one later
// dropped), and when macro arguments nest deeper than `maxNesting` (their expansion recurses).
// The work stays linear in those bounds.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct GlslToken {
    std::string_view text;
    int line = 0;
};

class GlslMacroExpander {
public:
    enum class Stop { NONE, TOKENS, NESTING, SINK };

    // Takes each expanded token; false stops the expansion.
    using Sink = std::function<bool(const GlslToken&)>;

    GlslMacroExpander(uint64_t maxTokens, unsigned maxNesting) : maxTokens(maxTokens), maxNesting(maxNesting) {}

    // Expands the whole text into the sink; the text must outlive the expander.
    Stop expand(const char* text, size_t length, const Sink& sink);
    uint64_t getTokenCount() const { return tokenCount; }
    // The author's line being read when the expansion stopped.
    int getStopLine() const { return stopLine; }

private:
    struct Macro {
        bool functionLike = false;
        std::vector<std::string_view> parameters;
        std::vector<GlslToken> body;
        // Inside its own expansion a macro's name stays as it is.
        bool active = false;
    };
    // Tokens a macro put in place, read before whatever comes after them.
    struct Frame {
        std::vector<GlslToken> tokens;
        size_t next = 0;
        Macro* macro = nullptr;
    };
    // One expansion: of the text itself, or of a macro argument (which ends with its tokens).
    struct Pass {
        std::vector<Frame> frames;
        bool readsText = false;
    };

    bool nextToken(Pass& pass, GlslToken& token);
    bool peekToken(Pass& pass, GlslToken& token);
    // The text's next token outside directives, which are followed on the way.
    bool readTextToken(GlslToken& token);
    bool readLineToken(GlslToken& token);
    void followDirective();
    bool run(Pass& pass, const Sink& sink, unsigned nesting);
    bool collectArguments(Pass& pass, std::vector<std::vector<GlslToken>>& arguments);
    bool substitute(Macro& macro, const std::vector<std::vector<GlslToken>>& arguments, int line, unsigned nesting,
                    std::vector<GlslToken>& result);
    void paste(std::vector<GlslToken>& tokens);
    bool count(uint64_t tokens);

    const uint64_t maxTokens;
    const unsigned maxNesting;
    uint64_t tokenCount = 0;
    int stopLine = 0;
    Stop stop = Stop::NONE;

    const char* text = nullptr;
    size_t length = 0;
    size_t at = 0;
    int line = 1;
    // The text's tokens are read a logical line at a time, for the directives.
    bool lineStart = true;
    // The text's token looked at and not taken yet (after a function-like macro's name).
    GlslToken peeked;
    bool hasPeeked = false;

    // Never freed while expanding: frames point at macros that a later #undef forgets.
    std::deque<Macro> macros;
    std::unordered_map<std::string_view, Macro*> defined;
    // Spellings made by ## pasting.
    std::deque<std::string> pasted;
};
