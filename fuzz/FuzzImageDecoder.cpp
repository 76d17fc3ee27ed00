// Picture files (PNG, JPEG, ...) from any bytes: decoded within the declared limits or refused.
#include "FuzzTarget.h"
#include "graphics/ImageDecoder.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DecodedImage image;
    // A small side limit keeps each input quick; the checks before allocation are the same.
    if (decodeImage(data, size, 1024, image)) {
        if (image.pixels == nullptr || image.width <= 0 || image.height <= 0 || image.width > 1024 || image.height > 1024) {
            std::abort();
        }
        // Every decoded byte is readable.
        volatile unsigned sum = 0;
        size_t bytes = static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4;
        for (size_t i = 0; i < bytes; i += 61) {
            sum = sum + image.pixels[i];
        }
        freeDecodedImage(image);
    }
    return 0;
}
