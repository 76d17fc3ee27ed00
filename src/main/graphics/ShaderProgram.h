#pragma once
// A named OpenGL program made of shaders, owned by the program cache
// (MemoryManager<ShaderProgram>). Linking fills in the uniforms it recognises automatically
// (time, matrices, colour, lights, camera, material, texture units, Shadertoy inputs, sync
// tracks) every time the program is bound or re-applied before a draw. Programs keep a
// process-wide bind stack, so nested drawing code can bind one and return to the previous.
// ShaderProgramOpenGl implements it.

#include "io/ManagedMemoryObject.h"

#include <string>

class Shader;

class ShaderProgram : public ManagedMemoryObject {
public:
    explicit ShaderProgram(std::string name_) : name(std::move(name_)) {}

    // The built-in program that stands in for the built-in default one while no light is
    // active (the same picture, cheaper; see ShaderProgramOpenGl.h).
    static constexpr const char* DEFAULT_UNLIT_NAME = "DefaultUnlit";

    // A new, empty, unlinked ShaderProgramOpenGl.
    static ShaderProgram* newInstance(std::string name);

    std::string getName() override { return name; }

    virtual bool addShader(Shader* shader) = 0;
    // Attaches the added shaders (the built-in default.vs or default.fs fill a missing stage)
    // and links. A failed link keeps the last good one in use.
    virtual bool link() = 0;
    // Whether the program holds a working linked executable.
    virtual bool isLinked() = 0;
    virtual bool free() = 0;
    virtual void bind() = 0;
    virtual void unbind() = 0;
    virtual bool containsUniform(const std::string& uniformName) = 0;
    virtual bool generate() = 0;
    virtual bool attach() = 0;
    virtual bool detach() = 0;

    // Right before every draw: makes the program on top of the bind stack (else the default
    // program) current and fills in its uniforms.
    static void useCurrentBind();

private:
    std::string name;
};
