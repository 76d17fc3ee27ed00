/*
 * Connects a value in memory to a uniform by its location. init() must succeed first, since until
 * then the location is -1 and set() refuses to upload. set() then reads the referenced memory anew
 * at each call and picks the glUniform call from the type number. Nothing here binds the program,
 * so the caller must have it in use.
 */
#include "graphics/ShaderVariableOpenGl.h"

#include "Logger.h"
#include "graphics/ShaderProgramOpenGl.h"
#include "math/TransformationMatrix.h"

namespace {

std::string programName(ShaderProgram* program) {
    return program != nullptr ? program->getName() : "N/A";
}

}  // namespace

bool ShaderVariableOpenGl::init() {
    ShaderProgramOpenGl* openGlProgram = static_cast<ShaderProgramOpenGl*>(program);
    // A program id of 0 names no program, so the lookup is skipped and counts as not found. OpenGL
    // also answers -1 for a declared uniform that the linked program does not use.
    location = openGlProgram != nullptr && openGlProgram->getId() != 0
                   ? glGetUniformLocation(openGlProgram->getId(), name.c_str())
                   : -1;
    if (location == -1) {
        LOG_WARNING("Could not determine uniform. name:'%s', program:'%s'", name.c_str(), programName(program).c_str());
        return false;
    }
    return true;
}

bool ShaderVariableOpenGl::set() {
    if (location == -1) {
        LOG_WARNING("Could not determine uniform. name:'%s', program:'%s'", name.c_str(), programName(program).c_str());
        return false;
    }
    if (data == nullptr) {
        LOG_WARNING("Variable has no value. name:'%s', program:'%s'", name.c_str(), programName(program).c_str());
        return false;
    }
    // The value may be one auto-binding also writes: it must write it again at the next bind.
    UniformCache::forgetAll();
    // Two views of one address; the type decides which is read and how far. FLOAT3, for example,
    // reads three floats in a row, as the count of 1 means one vector.
    const GLint* ints = static_cast<const GLint*>(data);
    const GLfloat* floats = static_cast<const GLfloat*>(data);
    switch (type) {
    case static_cast<int>(VariableType::INT1):
        glUniform1iv(location, 1, ints);
        return true;
    case static_cast<int>(VariableType::INT2):
        glUniform2iv(location, 1, ints);
        return true;
    case static_cast<int>(VariableType::INT3):
        glUniform3iv(location, 1, ints);
        return true;
    case static_cast<int>(VariableType::INT4):
        glUniform4iv(location, 1, ints);
        return true;
    case static_cast<int>(VariableType::FLOAT1):
        glUniform1fv(location, 1, floats);
        return true;
    case static_cast<int>(VariableType::FLOAT2):
        glUniform2fv(location, 1, floats);
        return true;
    case static_cast<int>(VariableType::FLOAT3):
        glUniform3fv(location, 1, floats);
        return true;
    case static_cast<int>(VariableType::FLOAT4):
        glUniform4fv(location, 1, floats);
        return true;
    case static_cast<int>(VariableType::MATRIX_MVP): {
        // The stack is not changed by reading it; getMvp() is only not const by interface.
        TransformationMatrix* matrix = const_cast<TransformationMatrix*>(static_cast<const TransformationMatrix*>(data));
        glUniformMatrix4fv(location, 1, GL_FALSE, matrix->getMvp());
        return true;
    }
    // Reached by raw type numbers outside 0 to 8; nothing is uploaded.
    default:
        LOG_WARNING("Variable type %d unknown. name:'%s', program:'%s'", type, name.c_str(), programName(program).c_str());
        return false;
    }
}
