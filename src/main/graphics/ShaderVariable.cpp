/*
 * Makes the OpenGL kind of variable; when the object itself cannot be allocated, the caller gets
 * null after a fatal log line.
 */
#include "graphics/ShaderVariable.h"

#include "Logger.h"
#include "graphics/ShaderVariableOpenGl.h"

#include <new>

ShaderVariable* ShaderVariable::newInstance(ShaderProgram* program, std::string name) {
    ShaderVariable* variable = new (std::nothrow) ShaderVariableOpenGl(program, name);
    if (variable == nullptr) {
        LOG_FATAL("Could not allocate memory for shader variable. name:'%s'", name.c_str());
    }
    return variable;
}
