#pragma once
// Decoding a picture file held in memory (PNG, JPEG and the other formats stb_image reads) to
// 8-bit RGBA rows, bottom row first as OpenGL takes them. The declared size is checked against
// the file's size and sane limits before anything is allocated: the bytes come from a demo.

#include <cstdint>
#include <string>

struct DecodedImage {
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    // Why decoding failed, for the message.
    std::string error;
};

// False with `image.error` set when the bytes are no picture, a damaged one, or one larger than
// `maxTextureSize` a side (0: no such limit) or the setting limits.maxImagePixels.
bool decodeImage(const unsigned char* bytes, uint64_t length, int maxTextureSize, DecodedImage& image);
// Frees the pixels of a successful decode.
void freeDecodedImage(DecodedImage& image);
