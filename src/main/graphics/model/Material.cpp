#include "graphics/model/Material.h"

#include "Logger.h"
#include "Settings.h"
#include "graphics/ShaderProgram.h"
#include "graphics/Texture.h"

#include <sstream>

Material* Material::currentMaterial = nullptr;

Material::~Material() {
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
    textures[unit] = texture;
    return true;
}

Texture* Material::getTexture(unsigned unit) const {
    auto found = textures.find(unit);
    return found != textures.end() ? found->second : nullptr;
}

void Material::bind() {
    currentMaterial = this;
    for (const auto& entry : textures) {
        if (entry.second != nullptr) {
            entry.second->bind(entry.first);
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
    for (const auto& entry : textures) {
        if (entry.second != nullptr) {
            entry.second->unbind(entry.first);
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
    for (const auto& entry : textures) {
        if (entry.second != nullptr) {
            text << ", texture" << entry.first << ":" << static_cast<const void*>(entry.second);
        }
    }
    return text.str();
}
