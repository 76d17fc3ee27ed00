#include "graphics/ImageStb.h"

#include "Logger.h"
#include "graphics/Texture.h"

#include <epoxy/gl.h>
#include <stb_image.h>

#include <algorithm>
#include <cctype>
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
// The largest picture decoded: 256 MB of RGBA.
constexpr uint64_t MAX_PIXELS = uint64_t{8192} * 8192;

struct DecodedImage {
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::string error;
};

bool decode(const unsigned char* bytes, uint64_t length, DecodedImage& image) {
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
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    if (maxTextureSize > 0 && (width > maxTextureSize || height > maxTextureSize)) {
        image.error = "larger than the maximum texture size " + std::to_string(maxTextureSize);
        return false;
    }
    // A small file can declare a picture of gigabytes; decoding it would take the memory first.
    if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > MAX_PIXELS) {
        image.error = "declared size " + std::to_string(width) + "x" + std::to_string(height) + " is above " +
                      std::to_string(MAX_PIXELS) + " pixels (8192 x 8192)";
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

}  // namespace

ImageStb::ImageStb(std::string path) : Image(std::move(path)) {}

ImageStb::~ImageStb() {
    if (texture != nullptr) {
        LOG_TRACE("Deconstructing image and texture. file:'%s', texture:0x%p", getFilePath().c_str(), static_cast<void*>(texture));
        delete texture;
        texture = nullptr;
    }
}

bool ImageStb::isSupported() {
    return getFileExtensionLowerCase() == "png";
}

bool ImageStb::load() {
    setLoadedModifiedTime(lastModified());
    const char* path = getFilePath().c_str();
    if (!isFile()) {
        LOG_ERROR("Not a file. file:'%s'", path);
        return false;
    }
    if (!isSupported()) {
        LOG_ERROR("File type not supported. file:'%s'", path);
        return false;
    }
    if (!loadRaw()) {
        LOG_ERROR("Could not load file. file:'%s'", path);
        setError(true);
        setErrorMessage("could not read the file");
        return false;
    }

    DecodedImage decoded;
    if (!decode(getData(), getDataLength(), decoded)) {
        // A picture that cannot be decoded is a failure, never an empty texture; whatever
        // loaded before stays on screen.
        LOG_ERROR("Could not decode image. file:'%s', reason:'%s'", path, decoded.error.c_str());
        setError(true);
        setErrorMessage(decoded.error);
        return false;
    }

    bool hadTexture = texture != nullptr;
    if (!hadTexture) {
        texture = Texture::newInstance();
    }
    if (texture != nullptr) {
        // The decoded buffer is 8-bit RGBA whatever the texture defaults say; another layout
        // would make OpenGL read past its end.
        texture->setDataType(TextureDataType::UNSIGNED_BYTE);
        texture->setFormat(TextureFormat::RGBA);
    }
    bool created = texture != nullptr && texture->create(decoded.width, decoded.height, decoded.pixels);
    stbi_image_free(decoded.pixels);

    if (!created) {
        LOG_ERROR("Could not load image, error creating texture. file:'%s' width:%d, height:%d, texture:0x%p", path, decoded.width,
                  decoded.height, static_cast<void*>(texture));
        if (!hadTexture) {
            // Nobody points to it yet: an image without a texture is what quads refuse.
            delete texture;
            texture = nullptr;
        }
        setError(true);
        setErrorMessage("error creating texture");
        return false;
    }

    width = decoded.width;
    height = decoded.height;
    setError(false);
    if (getFileScope() == FileScope::PROJECT) {
        LOG_INFO("Loaded image. file:'%s' width:%d, height:%d, texture:0x%p", path, width, height, static_cast<void*>(texture));
    } else {
        LOG_DEBUG("Loaded image. file:'%s' width:%d, height:%d, texture:0x%p", path, width, height, static_cast<void*>(texture));
    }
    return true;
}
