#pragma once
// One light of the 3D scene as shaders see it. LightManager keeps copies of these.

#include "base/Color.h"
#include "base/Vector3.h"

#include <string>

enum class LightType { DIRECTIONAL = 1, POINT = 2, SPOT = 3 };

class Light {
public:
    void setName(const std::string& name_) { name = name_; }
    const std::string& getName() const { return name; }
    void setType(LightType type_);
    LightType getType() const { return type; }
    void setPosition(double x, double y, double z) { position = Vector3(x, y, z); }
    Vector3 getPosition() const { return position; }
    void setDirection(double x, double y, double z) { direction = Vector3(x, y, z); }
    Vector3 getDirection() const { return direction; }
    void setAmbient(double r, double g, double b, double a) { ambient = Color(r, g, b, a); }
    Color getAmbient() const { return ambient; }
    void setDiffuse(double r, double g, double b, double a) { diffuse = Color(r, g, b, a); }
    Color getDiffuse() const { return diffuse; }
    void setSpecular(double r, double g, double b, double a) { specular = Color(r, g, b, a); }
    Color getSpecular() const { return specular; }
    // Only spot lights cast shadows; asking it of another type is refused with a warning.
    void setGenerateShadowMap(bool generate);
    bool getGenerateShadowMap() const { return generateShadowMap; }

    std::string toString() const;

private:
    std::string name;
    LightType type = LightType::DIRECTIONAL;
    bool generateShadowMap = false;
    // The last shadow request was refused and said so; a repeat is not said again.
    bool shadowRefused = false;
    Vector3 direction;
    Vector3 position;
    Color ambient;
    Color diffuse;
    Color specular;
};
