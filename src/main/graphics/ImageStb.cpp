/*
 * Loads a PNG from the project or the built-in files into the texture its image owns. Loading
 * checks the file, reads its bytes, decodes them to RGBA in memory and then fills the texture,
 * creating one only on the first load. Each failure before the texture step returns with the old
 * texture, width and height untouched. It queries OpenGL, so a context must be current.
 */
#include "graphics/ImageStb.h"

#include "Logger.h"
#include "graphics/ImageDecoder.h"
#include "graphics/Texture.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

ImageStb::ImageStb(std::string path) : Image(std::move(path)) {}

ImageStb::~ImageStb() {
    if (texture != nullptr) {
        LOG_TRACE("Deconstructing image and texture. file:'%s', texture:0x%p", getFilePath().c_str(), static_cast<void*>(texture));
        delete texture;
        // The base class destructor runs next and deletes the same pointer; null makes that second
        // delete harmless.
        texture = nullptr;
    }
}

bool ImageStb::isSupported() {
    // The decoder reads other formats too, but only the png extension, in upper or lower case, is
    // let through.
    return getFileExtensionLowerCase() == "png";
}

bool ImageStb::load() {
    // Taken before the file is read, so a save that lands during loading has a later time than the
    // one recorded. Failed attempts record it as well.
    setLoadedModifiedTime(lastModified());
    const char* path = getFilePath().c_str();
    if (!isFile()) {
        LOG_ERROR("Not a file. file:'%s'", path);
        setFailure("not a file");
        return false;
    }
    if (!isSupported()) {
        LOG_ERROR("File type not supported. file:'%s'", path);
        setFailure("not a PNG picture; save it as PNG");
        return false;
    }
    if (!loadRaw()) {
        LOG_ERROR("Could not load file. file:'%s'", path);
        setFailure("could not read the file");
        return false;
    }

    GLint maxTextureSize = 0;
    // If the query fails, the value stays 0, which decodeImage takes as no limit on the side
    // length.
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    DecodedImage decoded;
    if (!decodeImage(getData(), getDataLength(), maxTextureSize, decoded)) {
        // A picture that cannot be decoded is a failure, never an empty texture; whatever
        // loaded before stays on screen.
        LOG_ERROR("Could not decode image. file:'%s', reason:'%s'", path, decoded.error.c_str());
        setFailure("could not decode the picture (" + decoded.error + "); save it again as PNG");
        return false;
    }

    // Remembered because the failure path below must tell a texture made in this call, which it
    // deletes, from one that quads may already point to.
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
    // Freed whether or not the texture was made; the width and height in the struct stay valid for
    // the messages below.
    freeDecodedImage(decoded);

    if (!created) {
        LOG_ERROR("Could not load image, error creating texture. file:'%s' width:%d, height:%d, texture:0x%p", path, decoded.width,
                  decoded.height, static_cast<void*>(texture));
        if (!hadTexture) {
            // Nobody points to it yet: an image without a texture is what quads refuse.
            delete texture;
            texture = nullptr;
        }
        setFailure("could not make a texture of " + std::to_string(decoded.width) + "x" + std::to_string(decoded.height) + " pixels");
        return false;
    }

    // Set only after the texture was made, so after a failed reload they still describe the last
    // picture that loaded.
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
