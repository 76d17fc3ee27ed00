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

bool isShadertoySource(const char* text, size_t length) {
    if (text == nullptr) {
        return false;
    }
    std::vector<std::string> tokens = glslTokens(text, length);
    static const std::vector<std::string> mainImage{"void", "mainImage", "(", "out", "vec4", "fragColor", ",", "in",
                                                    "vec2", "fragCoord", ")"};
    static const std::vector<std::string> mainFunction{"void", "main", "(", ")"};
    // A definition of mainImage (not a prototype, which ends with ";") and no main of its own.
    bool definesMainImage = false;
    for (size_t at = 0; !definesMainImage && at + mainImage.size() <= tokens.size(); at++) {
        definesMainImage = std::equal(mainImage.begin(), mainImage.end(), tokens.begin() + static_cast<std::ptrdiff_t>(at)) &&
                           (at + mainImage.size() == tokens.size() || tokens[at + mainImage.size()] != ";");
    }
    if (!definesMainImage) {
        return false;
    }
    return std::search(tokens.begin(), tokens.end(), mainFunction.begin(), mainFunction.end()) == tokens.end();
}
