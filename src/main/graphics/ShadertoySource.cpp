#include "graphics/ShadertoySource.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

// The words and punctuation of GLSL text, whitespace dropped, in one linear pass: the Shadertoy
// detection looks for token sequences. (A regular expression over the file took quadratic time
// and overflowed the stack on a long run of blanks.)
std::vector<std::string> glslTokens(const char* text, size_t length) {
    std::vector<std::string> tokens;
    size_t at = 0;
    while (at < length) {
        unsigned char c = static_cast<unsigned char>(text[at]);
        if (std::isspace(c)) {
            at++;
        } else if (std::isalnum(c) || c == '_') {
            size_t start = at;
            while (at < length && (std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '_')) {
                at++;
            }
            tokens.emplace_back(text + start, at - start);
        } else {
            tokens.emplace_back(1, static_cast<char>(c));
            at++;
        }
    }
    return tokens;
}

}  // namespace

namespace {

bool isIdentifier(const std::string& token) {
    unsigned char first = static_cast<unsigned char>(token[0]);
    return std::isalpha(first) || first == '_';
}

// The length of a mainImage signature starting at `at` (void mainImage(out vec4 a, [in] vec2 b),
// any parameter names, as Shadertoy accepts them), or 0.
size_t mainImageSignature(const std::vector<std::string>& tokens, size_t at) {
    static const std::vector<std::string> start{"void", "mainImage", "(", "out", "vec4"};
    if (at + start.size() > tokens.size() || !std::equal(start.begin(), start.end(), tokens.begin() + static_cast<std::ptrdiff_t>(at))) {
        return 0;
    }
    size_t next = at + start.size();
    auto take = [&](const char* expected) {
        if (next < tokens.size() && tokens[next] == expected) {
            next++;
            return true;
        }
        return false;
    };
    auto takeName = [&]() {
        if (next < tokens.size() && isIdentifier(tokens[next])) {
            next++;
            return true;
        }
        return false;
    };
    if (!takeName() || !take(",")) {
        return 0;
    }
    take("in");
    if (!take("vec2") || !takeName() || !take(")")) {
        return 0;
    }
    return next - at;
}

}  // namespace

bool isShadertoySource(const char* text, size_t length) {
    if (text == nullptr) {
        return false;
    }
    std::vector<std::string> tokens = glslTokens(text, length);
    static const std::vector<std::string> mainFunction{"void", "main", "(", ")"};
    // A definition of mainImage (not a prototype, which ends with ";") and no main of its own.
    bool definesMainImage = false;
    for (size_t at = 0; !definesMainImage && at < tokens.size(); at++) {
        size_t signature = mainImageSignature(tokens, at);
        definesMainImage = signature > 0 && (at + signature == tokens.size() || tokens[at + signature] != ";");
    }
    if (!definesMainImage) {
        return false;
    }
    return std::search(tokens.begin(), tokens.end(), mainFunction.begin(), mainFunction.end()) == tokens.end();
}
