#pragma once
// One GLSL source file (a project file or a built-in one) turned into an OpenGL shader object.
// The stage comes from the file extension (.vs, .fs, .gs). A file-backed resource owned by the
// shader cache (MemoryManager<Shader>); reloading it compiles the new text and re-links every
// program that uses it. ShaderOpenGl implements it.

#include "io/File.h"

#include <string>

class ShaderProgram;

class Shader : public File {
public:
    explicit Shader(std::string path) : File(std::move(path)) {}

    // A ShaderOpenGl for the path, or null when the extension names no shader stage.
    static Shader* newInstance(std::string path);

    virtual void free() = 0;
    // Programs registered here are re-linked whenever this shader reloads.
    virtual bool addShaderProgram(ShaderProgram* program) = 0;
    virtual bool removeShaderProgram(ShaderProgram* program) = 0;
    virtual bool generate() = 0;
    // A Shadertoy "common" file put between the Shadertoy header and this shader's own text at
    // every load (the next load on): its lines are source string 1 of the compiler's and the
    // validator's messages, this file's stay source string 0, each counted from its own line 1.
    // Empty for none.
    virtual void setCommonFile(const std::string& path) = 0;
    virtual const std::string& getCommonFile() const = 0;
};
