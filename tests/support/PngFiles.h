#pragma once
// Hand-built PNG files for image tests: any colour type and bit depth (16-bit grey, palette,
// ...) from raw scanlines, with stored (uncompressed) deflate blocks, so a test can also cut
// or damage a file at a known place.

#include <cstdint>
#include <string>
#include <vector>

namespace test {

struct PngPicture {
    uint32_t width = 1;
    uint32_t height = 1;
    int bitDepth = 8;
    // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA.
    int colourType = 6;
    // Top row first; each row exactly the packed bytes of one scanline, without the filter byte.
    std::vector<std::vector<uint8_t>> rows;
    // RGB triples, for colour type 3.
    std::vector<uint8_t> palette;
};

// The complete file as bytes.
std::string makePng(const PngPicture& picture);

// An 8-bit RGBA PNG of one colour.
std::string makeSolidPng(uint32_t width, uint32_t height, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);

// A PNG whose header declares the given size but whose image data is only a few bytes.
std::string makePngWithHugeHeader(uint32_t width, uint32_t height);

}  // namespace test
