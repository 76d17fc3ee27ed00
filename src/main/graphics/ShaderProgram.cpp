/*
 * Keeps callers of the abstract class away from the OpenGL one: it creates the instance and
 * forwards the static bind call.
 */
#include "graphics/ShaderProgram.h"

#include "Logger.h"
#include "graphics/ShaderProgramOpenGl.h"

#include <new>

ShaderProgram* ShaderProgram::newInstance(std::string name) {
    ShaderProgramOpenGl* program = new (std::nothrow) ShaderProgramOpenGl(name);
    if (program == nullptr) {
        LOG_FATAL("Could not allocate memory for shader program. program:'%s'", name.c_str());
    }
    return program;
}

void ShaderProgram::useCurrentBind() {
    ShaderProgramOpenGl::useCurrentBind();
}
