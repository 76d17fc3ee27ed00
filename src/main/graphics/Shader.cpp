/*
 * Makes the shader object for a path, and returns null when allocation fails or the file extension
 * names no shader stage.
 */
#include "graphics/Shader.h"

#include "Logger.h"
#include "graphics/ShaderOpenGl.h"

#include <new>

Shader* Shader::newInstance(std::string path) {
    ShaderOpenGl* shader = new (std::nothrow) ShaderOpenGl(path);
    if (shader == nullptr) {
        LOG_FATAL("Could not allocate memory for shader. file:'%s'", path.c_str());
        return nullptr;
    }
    if (!shader->isSupported()) {
        delete shader;
        return nullptr;
    }
    return shader;
}
