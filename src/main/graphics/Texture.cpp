/*
 * Creates textures of the OpenGL kind and records the default one, stored before the OpenGL side
 * is told because that reads it back.
 */
#include "graphics/Texture.h"

#include "Logger.h"
#include "graphics/TextureOpenGl.h"

#include <new>

Texture* Texture::defaultTexture = nullptr;

Texture* Texture::newInstance() {
    Texture* texture = new (std::nothrow) TextureOpenGl();
    if (texture == nullptr) {
        LOG_FATAL("Could not allocate memory for texture");
    }
    return texture;
}

void Texture::setDefault(Texture* texture) {
    defaultTexture = texture;
    TextureOpenGl::setDefault();
}
