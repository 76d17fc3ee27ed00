#pragma once
// What a mesh looks like: colours, shininess, a texture per texture unit and an optional
// shader program. Binding a material binds its textures and program and makes it the current
// material, which the uniform auto-binding reads (material.diffuse, ...). Textures and the
// program are not owned.

#include "base/Color.h"

#include <string>
#include <vector>

class ShaderProgram;
class Texture;

class Material {
public:
    Material() = default;
    ~Material();
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    void setName(const std::string& name_) { name = name_; }
    const std::string& getName() const { return name; }
    void setAmbient(double r, double g, double b, double a) { ambient = Color(r, g, b, a); }
    void setDiffuse(double r, double g, double b, double a) { diffuse = Color(r, g, b, a); }
    void setSpecular(double r, double g, double b, double a) { specular = Color(r, g, b, a); }
    Color getAmbient() const { return ambient; }
    Color getDiffuse() const { return diffuse; }
    Color getSpecular() const { return specular; }
    void setShininess(double shininess_) { shininess = shininess_; }
    double getShininess() const { return shininess; }
    // Refused, with an error, for a unit at or above the maxTextureUnits setting.
    bool setTexture(Texture* texture, unsigned unit);
    Texture* getTexture(unsigned unit) const;
    void setShaderProgram(ShaderProgram* program) { shaderProgram = program; }
    ShaderProgram* getShaderProgram() const { return shaderProgram; }

    void bind();
    void unbind();
    std::string toString() const;

    // The material bound last and not yet unbound; null when none.
    static Material* getCurrentMaterial() { return currentMaterial; }

private:
    std::string name = "N/A";
    ShaderProgram* shaderProgram = nullptr;
    // By unit; a draw reads them for every mesh, so no tree to walk.
    std::vector<Texture*> textures;
    Color ambient;
    Color diffuse;
    Color specular;
    double shininess = 10.0;

    static Material* currentMaterial;
};
