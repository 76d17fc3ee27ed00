#pragma once
// Shader program on OpenGL, with uniform auto-binding.
//
// link() builds a new program object from the shaders and only replaces the current one when
// the new one linked: a shader edit that breaks linking leaves the program drawing with its
// last good executable and uniform table. After each successful link every active uniform is
// resolved once against the auto-binding table (UniformTable.h) and a setter is stored for
// each one a row fills; the setters run on every bind() and useCurrentBind(), and write a
// uniform only when its value changed since they last wrote it (UniformCache).
//
// Process-wide state (main thread only): the bind stack and the two default programs, named by
// the graphics settings shaderProgramDefault and shaderProgramDefaultShadow.
//
// While the default program is the built-in one ("_embedded/default.vs" and ".fs") and no light
// is active, draws with nothing bound use the built-in program "DefaultUnlit" in its place: the
// same picture from only what the unlit path reads. A software rasteriser interpolates every
// output of the vertex stage for every pixel; the lit ones cost several times a 2D picture.

#include "graphics/ShaderProgram.h"
#include "graphics/UniformTable.h"

#include <epoxy/gl.h>

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

class ShaderOpenGl;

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

    static void useCurrentBind();
    // The program on top of the bind stack, else the default program (or its unlit stand-in);
    // 0 when neither exists.
    static GLuint getCurrentBindId();
    // Location of the switch "enableVertexColor" in that same program (-1 when it has none),
    // looked up once per link: meshes set it on every draw.
    static GLint getCurrentBindVertexColorSwitch();
    // Sets that switch in that program, when it has one; written only when it changes.
    static void setCurrentBindVertexColors(bool enabled);
    // Whether the program draws would use now is the default program (nothing else bound).
    static bool isCurrentBindDefault() { return bindStack.empty() || bindStack.back() == shaderProgramDefault; }
    // Location of a uniform in the current program; -1 (with a warning) when none is current.
    static GLint getUniformLocation(const std::string& uniformName);
    static ShaderProgramOpenGl* getShaderProgramDefault() { return shaderProgramDefault; }
    static ShaderProgramOpenGl* getShaderProgramDefaultShadow() { return shaderProgramDefaultShadow; }
    // The program that draws with nothing bound use now: the default one, or its unlit stand-in.
    static ShaderProgramOpenGl* getDefaultInUse();
    static const std::vector<ShaderProgramOpenGl*>& getBindStack() { return bindStack; }
    static UniformSources& getUniformSources();

private:
    // The program draws would use now: the top of the bind stack, else the default in use.
    static ShaderProgramOpenGl* getCurrentBind();
    // Registers the auto-binding for one active uniform, if a row of the table fills it.
    void determineUniform(const std::string& uniformName, UniformType type);
    // Warns about samplers of different types that read the same texture unit: OpenGL
    // refuses every draw with such a program.
    void checkSamplerUnits(const std::map<std::string, GLint>& samplerTypes);
    // Each distinct shader once, in the order first added.
    std::vector<ShaderOpenGl*> distinctShaders() const;

    bool linked = false;
    // Made of exactly the built-in default shaders: its unlit stand-in draws the same.
    bool builtInDefault = false;
    GLuint id = 0;
    GLint vertexColorSwitch = -1;
    std::map<std::string, UniformFunction> uniforms;
    // The setters of `uniforms` in name order, for the walk on every bind; rebuilt when the
    // table changes (map nodes do not move, so the pointers stay valid until then).
    std::vector<const UniformFunction*> setters;
    bool settersChanged = false;
    // What the setters last wrote into this program object.
    UniformCache uniformCache;
    std::vector<ShaderOpenGl*> shaders;

    static std::vector<ShaderProgramOpenGl*> bindStack;
    static ShaderProgramOpenGl* shaderProgramDefault;
    static ShaderProgramOpenGl* shaderProgramDefaultShadow;
    static ShaderProgramOpenGl* shaderProgramDefaultUnlit;
};
