#pragma once
// ShaderVariable on OpenGL: the location is looked up once by init(); set() uploads with the
// glUniform* call of the value type to the program in use.

#include "graphics/ShaderVariable.h"

#include <epoxy/gl.h>

class ShaderVariableOpenGl : public ShaderVariable {
public:
    ShaderVariableOpenGl(ShaderProgram* program, std::string name) : ShaderVariable(program, std::move(name)) {}

    bool init() override;
    bool set() override;
    GLint getLocation() const { return location; }

private:
    GLint location = -1;
};
