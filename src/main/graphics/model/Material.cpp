/*
 * Holds a mesh's look and switches it on and off around a draw. bind() publishes the material
 * through a static pointer and then binds textures and program; unbind() undoes this. Binding does
 * not nest, because unbind() leaves no current material instead of the previous one.
 */
#include "graphics/model/Material.h"

#include "Logger.h"
#include "Settings.h"
#include "graphics/ShaderProgram.h"
#include "graphics/Texture.h"

#include <sstream>

Material* Material::currentMaterial = nullptr;

Material::~Material() {
    // The static pointer would dangle if a material were destroyed while bound.
    if (currentMaterial == this) {
        currentMaterial = nullptr;
    }
}

bool Material::setTexture(Texture* texture, unsigned unit) {
    unsigned maxTextureUnits = Settings::demo.graphics.maxTextureUnits;
    if (unit >= maxTextureUnits) {
        LOG_ERROR("Cannot set texture to unit %u, maxTextureUnits:%u", unit, maxTextureUnits);
        return false;
    }
    if (unit >= textures.size()) {
        // Units skipped over are filled with null: setting unit 3 first makes four entries, and
        // the loops below pass over the empty ones.
        textures.resize(unit + 1, nullptr);
    }
    textures[unit] = texture;
    return true;
}

Texture* Material::getTexture(unsigned unit) const {
    return unit < textures.size() ? textures[unit] : nullptr;
}

void Material::bind() {
    // Set before the program is bound, so uniforms filled from the current material see this one.
    currentMaterial = this;
    for (unsigned unit = 0; unit < textures.size(); unit++) {
        if (textures[unit] != nullptr) {
            textures[unit]->bind(unit);
        }
    }
    if (shaderProgram != nullptr) {
        shaderProgram->bind();
    } else {
        ShaderProgram::useCurrentBind();
    }
}

void Material::unbind() {
    currentMaterial = nullptr;
    if (shaderProgram != nullptr) {
        shaderProgram->unbind();
    }
    for (unsigned unit = 0; unit < textures.size(); unit++) {
        if (textures[unit] != nullptr) {
            textures[unit]->unbind(unit);
        }
    }
}

std::string Material::toString() const {
    std::ostringstream text;
    auto colour = [&text](const char* label, const Color& color) {
        text << ", " << label << ": r:" << color.r << ", g:" << color.g << ", b:" << color.b << ", a:" << color.a;
    };
    text << "name: " << name;
    colour("ambient", ambient);
    colour("diffuse", diffuse);
    colour("specular", specular);
    text << ", shininess: " << shininess;
    for (unsigned unit = 0; unit < textures.size(); unit++) {
        if (textures[unit] != nullptr) {
            text << ", texture" << unit << ":" << static_cast<const void*>(textures[unit]);
        }
    }
    return text.str();
}
