#pragma once
// UTF-8 text to Unicode code points for the glyph atlas. Demo text comes from script files
// and animation definitions that may hold anything: a malformed sequence (stray continuation
// byte, truncated or overlong sequence, surrogate, value above U+10FFFF) becomes one U+FFFD,
// so broken text shows where it is broken instead of dropping or misreading what follows.

#include <cstdint>
#include <string>
#include <vector>

namespace font {

constexpr uint32_t REPLACEMENT_CHARACTER = 0xFFFD;

std::vector<uint32_t> decodeUtf8(const std::string& text);

}  // namespace font
