#include "graphics/ImageDecoder.h"

#include "Settings.h"

#include <stb_image.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Deflate expands at most about 1032 times; a picture whose declared size would need more
// bytes than that is a damaged or hostile header, refused before anything that large is
// allocated.
constexpr uint64_t MAX_EXPANSION = 1032;
constexpr uint64_t HEADER_ALLOWANCE = 4096;

}  // namespace

bool decodeImage(const unsigned char* bytes, uint64_t length, int maxTextureSize, DecodedImage& image) {
    if (bytes == nullptr || length == 0) {
        image.error = "empty file";
        return false;
    }
    if (length > static_cast<uint64_t>(INT_MAX)) {
        image.error = "file too large";
        return false;
    }
    int size = static_cast<int>(length);
    int width = 0;
    int height = 0;
    int components = 0;
    if (stbi_info_from_memory(bytes, size, &width, &height, &components) == 0) {
        const char* reason = stbi_failure_reason();
        image.error = reason != nullptr ? reason : "unknown format";
        return false;
    }
    if (width <= 0 || height <= 0) {
        image.error = "no pixels";
        return false;
    }
    if (maxTextureSize > 0 && (width > maxTextureSize || height > maxTextureSize)) {
        image.error = "larger than the maximum texture size " + std::to_string(maxTextureSize);
        return false;
    }
    // A small file can declare a picture of gigabytes; decoding it would take the memory first.
    const uint64_t maxPixels = Settings::limits.maxImagePixels;
    if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > maxPixels) {
        image.error = "declared size " + std::to_string(width) + "x" + std::to_string(height) + " is above " +
                      std::to_string(maxPixels) + " pixels (limits.maxImagePixels)";
        return false;
    }
    // The least raw data any picture of this size needs: one bit per pixel plus a filter byte per row.
    uint64_t leastRawBytes = static_cast<uint64_t>(height) * (1 + (static_cast<uint64_t>(width) + 7) / 8);
    if (leastRawBytes > length * MAX_EXPANSION + HEADER_ALLOWANCE) {
        image.error = "declared size " + std::to_string(width) + "x" + std::to_string(height) + " does not fit the file size";
        return false;
    }

    // Whatever the file holds (grey, palette, 16 bits...), four 8-bit components per pixel.
    image.pixels = stbi_load_from_memory(bytes, size, &image.width, &image.height, &components, 4);
    if (image.pixels == nullptr) {
        const char* reason = stbi_failure_reason();
        image.error = reason != nullptr ? reason : "decoding failed";
        return false;
    }
    // OpenGL takes the first row as the bottom of the picture. Flipped here rather than through
    // stb's process-wide flip switch, which other decoders may set differently.
    size_t rowSize = static_cast<size_t>(image.width) * 4;
    std::vector<unsigned char> row(rowSize);
    for (int top = 0, bottom = image.height - 1; top < bottom; top++, bottom--) {
        unsigned char* upper = image.pixels + static_cast<size_t>(top) * rowSize;
        unsigned char* lower = image.pixels + static_cast<size_t>(bottom) * rowSize;
        memcpy(row.data(), upper, rowSize);
        memcpy(upper, lower, rowSize);
        memcpy(lower, row.data(), rowSize);
    }
    return true;
}


void freeDecodedImage(DecodedImage& image) {
    stbi_image_free(image.pixels);
    image.pixels = nullptr;
}
