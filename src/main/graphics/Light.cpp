/*
 * Holds the light methods that do more than store a value: the shadow request, which depends on
 * the type, the type change and the text form used in messages. The request and the type change
 * share one flag that keeps a repeated refusal from filling the log.
 */
#include "graphics/Light.h"

#include "Logger.h"

#include <sstream>

namespace {

const char* typeName(LightType type) {
    switch (type) {
    case LightType::POINT:
        return "POINT";
    case LightType::SPOT:
        return "SPOT";
    case LightType::DIRECTIONAL:
        return "DIRECTIONAL";
    }
    // Reached only by a value cast from outside the enumeration.
    return "UNKNOWN";
}

void printColor(std::ostringstream& out, const char* label, const Color& color) {
    out << ", " << label << ": r:" << color.r << ", g:" << color.g << ", b:" << color.b << ", a:" << color.a;
}

}  // namespace

void Light::setGenerateShadowMap(bool generate) {
    // Switching shadows off is accepted for every type. A refused request leaves the current
    // setting alone.
    if (generate && type != LightType::SPOT) {
        // A light definition asks again every frame: said once until the light changes.
        if (!shadowRefused) {
            LOG_WARNING("Shadow maps can't be generated from this type of light! %s", toString().c_str());
            shadowRefused = true;
        }
        return;
    }
    shadowRefused = false;
    generateShadowMap = generate;
}

void Light::setType(LightType type_) {
    // Setting the same type again keeps the flag, so a definition that repeats its type every
    // frame does not bring the warning back.
    if (type_ != type) {
        shadowRefused = false;
    }
    type = type_;
}

std::string Light::toString() const {
    std::ostringstream out;
    out << "name: " << name << ", type: " << typeName(type) << ", shadows: " << (generateShadowMap ? 1 : 0)
        << ", position: x:" << position.x << ", y:" << position.y << ", z:" << position.z << ", direction: x:" << direction.x
        << ", y:" << direction.y << ", z:" << direction.z;
    printColor(out, "ambient", ambient);
    printColor(out, "diffuse", diffuse);
    printColor(out, "specular", specular);
    return out.str();
}
