/*
 * Turns a byte string into code points in one forward pass, taking from each lead byte the number
 * of continuation bytes and the smallest value a sequence of that length may hold.
 */
#include "graphics/font/Utf8.h"

namespace font {

std::vector<uint32_t> decodeUtf8(const std::string& text) {
    std::vector<uint32_t> codePoints;
    // A code point uses at least one byte, so the byte count is enough room.
    codePoints.reserve(text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    size_t length = text.size();
    size_t i = 0;
    while (i < length) {
        unsigned char lead = bytes[i];
        int following = 0;
        uint32_t codePoint = 0;
        uint32_t least = 0;
        if (lead < 0x80) {
            codePoints.push_back(lead);
            i++;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            following = 1;
            codePoint = lead & 0x1F;
            least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            following = 2;
            codePoint = lead & 0x0F;
            least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            following = 3;
            codePoint = lead & 0x07;
            least = 0x10000;
        } else {
            codePoints.push_back(REPLACEMENT_CHARACTER);
            i++;
            continue;
        }
        size_t next = i + 1;
        bool complete = true;
        for (int n = 0; n < following; n++, next++) {
            if (next >= length || (bytes[next] & 0xC0) != 0x80) {
                complete = false;
                break;
            }
            // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            codePoint = (codePoint << 6) | (bytes[next] & 0x3F);
        }
        // The overlong pair C0 80 decodes to 0, below its least of 0x80, and is refused.
        if (!complete || codePoint < least || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            // Resume at the first byte that did not belong: it may start a good sequence.
            codePoints.push_back(REPLACEMENT_CHARACTER);
            // This is at least i + 1, so bad input still moves the loop forward.
            i = next;
            continue;
        }
        codePoints.push_back(codePoint);
        i = next;
    }
    return codePoints;
}

}  // namespace font
