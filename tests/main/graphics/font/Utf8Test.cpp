// UTF-8 decoding for text: every well-formed sequence gives its code point, every malformed
// one exactly one replacement character, and decoding resumes right after the damage.

#include "graphics/font/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using font::decodeUtf8;
using CodePoints = std::vector<uint32_t>;
constexpr uint32_t BAD = font::REPLACEMENT_CHARACTER;

TEST(Utf8Test, DecodesWellFormedAndReplacesMalformedSequences) {
    struct Case {
        const char* name;
        std::string text;
        CodePoints expected;
    } cases[] = {
        {"empty", "", {}},
        {"ascii", "A1 ", {0x41, 0x31, 0x20}},
        {"two bytes", "\xC3\x85\xC3\xA4\xC3\xB6", {0xC5, 0xE4, 0xF6}},  // Åäö
        {"three bytes", "\xE2\x82\xAC", {0x20AC}},
        {"four bytes", "\xF0\x9F\x98\x80", {0x1F600}},
        {"stray continuation", "a\x80" "b", {0x61, BAD, 0x62}},
        {"truncated at end", "a\xE2\x82", {0x61, BAD}},
        {"truncated before ascii", "\xE2\x82" "a", {BAD, 0x61}},
        {"overlong", "\xC0\xAF" "x", {BAD, 0x78}},
        {"surrogate", "\xED\xA0\x80", {BAD}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {BAD}},
        {"invalid lead", "\xFF" "z", {BAD, 0x7A}},
        {"nul kept", std::string("a\0b", 3), {0x61, 0x00, 0x62}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodeUtf8(c.text), c.expected) << c.name;
    }
}

}  // namespace
