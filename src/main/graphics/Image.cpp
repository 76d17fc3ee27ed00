/*
 * Chooses the implementation for an image path and writes raw pixels out as PNG files. A write
 * checks the target and its arguments, turns the rows over into a second buffer, encodes the PNG
 * in memory and hands the bytes to an atomic file write. The image's width and height change only
 * once that write has succeeded, so a failed one leaves them as they were.
 */
#include "graphics/Image.h"

#include "Logger.h"
#include "graphics/ImageStb.h"
#include "graphics/Texture.h"
#include "io/FileContents.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>

Image* Image::newInstance(std::string path) {
    Image* image = new (std::nothrow) ImageStb(path);
    if (image == nullptr) {
        LOG_FATAL("Could not allocate memory for image file:'%s'", path.c_str());
        return nullptr;
    }
    // The type check is a virtual method, so the object has to exist before it can be asked; an
    // unsupported one is deleted here and the caller gets null.
    if (!image->isSupported()) {
        delete image;
        return nullptr;
    }
    return image;
}

Image::Image(std::string path) : File(std::move(path)) {
    // Image editors save in several steps; wait for the last one.
    setModifyGracePeriod(1000);
}

Image::~Image() {
    // Does nothing for an ImageStb, whose destructor has already deleted the texture and set the
    // pointer to null.
    delete texture;
}

bool Image::write(Image& image, int width, int height, int channels, const unsigned char* data) {
    const char* path = image.getFilePath().c_str();
    // A path where nothing exists yet passes; only something other than a file, such as a folder,
    // is refused.
    if (image.exists() && !image.isFile()) {
        LOG_ERROR("Could not write image. Not a file. file:'%s'", path);
        return false;
    }
    if (!image.isSupported()) {
        LOG_ERROR("Could not write image. File type not supported. file:'%s'", path);
        return false;
    }
    if (width <= 0 || height <= 0 || channels < 1 || channels > 4 || data == nullptr) {
        LOG_ERROR("Could not write image. file:'%s', width:%d, height:%d, channels:%d, rawData:%p", path, width, height, channels,
                  static_cast<const void*>(data));
        return false;
    }

    // Widened before multiplying, so a large picture does not overflow int: 1920x1080 with 4
    // channels gives rows of 7680 bytes and 8294400 bytes in all.
    size_t rowSize = static_cast<size_t>(width) * static_cast<size_t>(channels);
    size_t size = rowSize * static_cast<size_t>(height);
    unsigned char* flipped = new (std::nothrow) unsigned char[size];
    if (flipped == nullptr) {
        LOG_FATAL("Could not allocate memory for image writing");
        return false;
    }
    // OpenGL's rows are bottom-up; a PNG's first row is the top.
    for (int row = 0; row < height; row++) {
        // With a height of 3, row 0 is copied from source row 2, row 1 from row 1 and row 2 from
        // row 0.
        memcpy(flipped + static_cast<size_t>(row) * rowSize, data + static_cast<size_t>(height - 1 - row) * rowSize, rowSize);
    }
    std::string encoded;
    // Appending gives the same result whether the encoder delivers the PNG in one piece or in
    // several.
    auto append = [](void* context, void* bytes, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(bytes), static_cast<size_t>(size));
    };
    int encodedOk = stbi_write_png_to_func(append, &encoded, width, height, channels, flipped, static_cast<int>(rowSize));
    delete[] flipped;

    // Through a temporary file and a rename: an interrupted write never leaves half a PNG.
    bool written = false;
    if (encodedOk != 0 && !encoded.empty()) {
        std::string error;
        written = writeFileAtomically(image.getFilePath(), encoded, error);
        if (!written) {
            LOG_DEBUG("%s", error.c_str());
        }
    }
    if (!written) {
        LOG_ERROR("Could not write image. file:'%s', width:%d, height:%d, channels:%d, rawData:%p", path, width, height, channels,
                  static_cast<const void*>(data));
        return false;
    }

    image.setWidth(width);
    image.setHeight(height);
    if (!image.exists()) {
        LOG_ERROR("Could not write image. file:'%s', width:%d, height:%d, channels:%d, rawData:%p", path, width, height, channels,
                  static_cast<const void*>(data));
        return false;
    }
    return true;
}
