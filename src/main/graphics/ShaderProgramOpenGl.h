#pragma once
// Shader program on OpenGL, with uniform auto-binding.
//
// link() builds a new program object from the shaders and only replaces the current one when
// the new one linked: a shader edit that breaks linking leaves the program drawing with its
// last good executable and uniform table. After each successful link the active uniforms are
// classified once and a setter is stored for every name the engine knows how to fill; the
// setters run on every bind() and useCurrentBind().
//
// Process-wide state (main thread only): the bind stack and the two default programs, named by
// the graphics settings shaderProgramDefault and shaderProgramDefaultShadow.

#include "graphics/Color.h"
#include "graphics/ShaderProgram.h"

#include <epoxy/gl.h>

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

class ShaderOpenGl;

// The class of an active uniform's OpenGL type, as auto-binding sees it.
enum class UniformType { MAT4 = 0, MAT3 = 1, SAMPLER = 2, VEC4 = 3, VEC3 = 4, VEC2 = 5, FLOAT = 6, INT = 7, UNSUPPORTED = 8 };
UniformType getUniformType(GLenum type);

// Readers of values owned by subsystems built on top of the rendering core (sync, shadows).
// Each subsystem installs its readers when it comes up. A uniform whose reader is unset when
// the program links stays unbound.
struct UniformSources {
    // Sync tracks by name: any other float uniform follows the track of its name.
    std::function<bool(const std::string& track)> hasSyncTrack;
    std::function<float(const std::string& track)> syncTrackValue;
    // The shadow renderer's light matrix ("shadowMvp"), 16 floats column-major.
    std::function<const float*()> shadowMvp;
};

class ShaderProgramOpenGl : public ShaderProgram {
public:
    using UniformFunction = std::function<void()>;

    explicit ShaderProgramOpenGl(std::string name);
    // Frees the program, leaves the bind stack and stops its shaders re-linking it.
    ~ShaderProgramOpenGl() override;

    bool addShader(Shader* shader) override;
    bool link() override;
    bool isLinked() override { return linked; }
    bool free() override;
    void bind() override;
    void unbind() override;
    bool containsUniform(const std::string& uniformName) override;
    bool generate() override;
    bool attach() override;
    bool detach() override;

    GLuint getId() const { return id; }
    const std::vector<ShaderOpenGl*>& getShaders() const { return shaders; }
    const std::map<std::string, UniformFunction>& getUniforms() const { return uniforms; }
    bool checkLinkStatus();
    // Rebuilds the auto-binding table from the active uniforms of the linked program.
    void determineUniforms();
    // Runs every setter of the table, in name order.
    void assignUniforms();
    // Drops a shader that is being destroyed (it unregisters itself; no call back).
    void forgetShader(ShaderOpenGl* shader);

    // Registers a setter for a uniform; an empty setter removes the entry. False (with a
    // warning) for location -1.
    bool setUniformFunction(const std::string& uniformName, GLint location, UniformFunction setter);
    bool setUniformFunction1f(const std::string& uniformName, std::function<float()> value);
    bool setUniformFunction1i(const std::string& uniformName, std::function<int()> value);
    bool setUniformFunction2fv(const std::string& uniformName, std::function<std::array<float, 2>()> value);
    bool setUniformFunction3fv(const std::string& uniformName, std::function<std::array<float, 3>()> value);
    bool setUniformFunction4fv(const std::string& uniformName, std::function<std::array<float, 4>()> value);

    static void useCurrentBind();
    // The program on top of the bind stack, else the default program; 0 when neither exists.
    static GLuint getCurrentBindId();
    // Location of the switch "enableVertexColor" in that same program (-1 when it has none),
    // looked up once per link: meshes set it on every draw.
    static GLint getCurrentBindVertexColorSwitch();
    // Location of a uniform in the current program; -1 (with a warning) when none is current.
    static GLint getUniformLocation(const std::string& uniformName);
    static ShaderProgramOpenGl* getShaderProgramDefault() { return shaderProgramDefault; }
    static ShaderProgramOpenGl* getShaderProgramDefaultShadow() { return shaderProgramDefaultShadow; }
    static const std::vector<ShaderProgramOpenGl*>& getBindStack() { return bindStack; }
    static UniformSources& getUniformSources();

private:
    // Registers the auto-binding for one active uniform, if its name and type are known.
    void determineUniform(const std::string& uniformName, UniformType type);
    bool bindStructuredUniform(const std::string& uniformName);
    bool bindSyncTrack(const std::string& uniformName);
    // Warns about samplers of different types that read the same texture unit: OpenGL
    // refuses every draw with such a program.
    void checkSamplerUnits(const std::map<std::string, GLint>& samplerTypes);
    // Each distinct shader once, in the order first added.
    std::vector<ShaderOpenGl*> distinctShaders() const;

    bool linked = false;
    GLuint id = 0;
    GLint vertexColorSwitch = -1;
    std::map<std::string, UniformFunction> uniforms;
    std::vector<ShaderOpenGl*> shaders;

    static std::vector<ShaderProgramOpenGl*> bindStack;
    static ShaderProgramOpenGl* shaderProgramDefault;
    static ShaderProgramOpenGl* shaderProgramDefaultShadow;
};
