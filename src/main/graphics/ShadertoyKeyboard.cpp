/*
 * Keeps the three key rows in one array in memory and copies them to the texture only on request.
 * Key events and the end of a frame edit the array and set a shared changed flag, which
 * getTexture() clears once it has uploaded. Several events between two requests therefore cost one
 * upload.
 */
#include "graphics/ShadertoyKeyboard.h"

#include "Logger.h"
#include "graphics/Texture.h"

namespace {

constexpr unsigned char ON = 255;

}  // namespace

ShadertoyKeyboard& ShadertoyKeyboard::getInstance() {
    static ShadertoyKeyboard keyboard;
    return keyboard;
}

void ShadertoyKeyboard::press(unsigned code) {
    // A key already held is skipped, so repeated press events do not flip the toggle again.
    if (code >= KEYS || texels[code] == ON) {
        return;
    }
    texels[code] = ON;
    texels[KEYS + code] = ON;
    // For A (65) the three rows are at indexes 65, 321 and 577.
    texels[2 * KEYS + code] = texels[2 * KEYS + code] == ON ? 0 : ON;
    changed = true;
}

void ShadertoyKeyboard::release(unsigned code) {
    if (code >= KEYS || texels[code] == 0) {
        return;
    }
    // The pressed row stays set, so a tap shorter than a frame is still seen.
    texels[code] = 0;
    changed = true;
}

void ShadertoyKeyboard::endFrame() {
    for (unsigned code = 0; code < KEYS; code++) {
        if (texels[KEYS + code] != 0) {
            texels[KEYS + code] = 0;
            changed = true;
        }
    }
}

void ShadertoyKeyboard::reset() {
    texels.fill(0);
    changed = true;
}

Texture* ShadertoyKeyboard::getTexture() {
    if (texture == nullptr) {
        texture = Texture::newInstance();
        if (texture == nullptr) {
            return nullptr;
        }
        // Shaders read it with texelFetch or at texel centres: no filtering between keys.
        texture->setFormat(TextureFormat::RED);
        texture->setDataType(TextureDataType::UNSIGNED_BYTE);
        texture->setFilter(TextureFilter::NEAREST);
        texture->setWrap(TextureWrap::CLAMP_TO_EDGE);
        if (!texture->create(static_cast<int>(KEYS), static_cast<int>(ROWS), texels.data())) {
            LOG_ERROR("Could not create the Shadertoy keyboard texture");
            delete texture;
            texture = nullptr;
            return nullptr;
        }
        changed = false;
    } else if (changed) {
        texture->update(texels.data());
        changed = false;
    }
    return texture;
}

void ShadertoyKeyboard::freeTexture() {
    delete texture;
    texture = nullptr;
    changed = true;
}
