#pragma once
// Shader on OpenGL. load() reads the file, wraps a Shadertoy fragment shader (one defining
// mainImage and no main) in the built-in header "_embedded/shadertoyBootstrap.fs.part",
// measures the text against the shader limits (a hostile text can crash or exhaust the
// driver's compiler), checks it with the external GLSL validator in tool mode, compiles it and
// re-links the programs that use it.
//
// A reload compiles into a new shader object and swaps it in only when it compiled: a broken
// edit leaves the last good object in place, so the programs keep drawing and any later link
// still has working code to attach.

#include "graphics/Shader.h"

#include <epoxy/gl.h>

#include <atomic>
#include <string>
#include <vector>

class ShaderProgramOpenGl;

struct ShaderMessage;

class ShaderOpenGl : public Shader {
public:
    explicit ShaderOpenGl(std::string path);
    // Also takes itself out of the programs that use it, so none attaches a deleted shader.
    ~ShaderOpenGl() override;

    bool isSupported() override;
    bool isLoaded() override;
    bool load() override;

    void free() override;
    bool addShaderProgram(ShaderProgram* program) override;
    bool removeShaderProgram(ShaderProgram* program) override;
    bool generate() override;
    void setCommonFile(const std::string& path) override { commonFile = path; }
    const std::string& getCommonFile() const override { return commonFile; }

    GLuint getId() const { return id.load(); }
    // The stage of the file extension, 0 (with a warning) for any other extension.
    GLenum determineShaderType();
    // The stage without logging: 0 when the extension names none.
    GLenum getShaderType() const;
    const std::vector<ShaderProgramOpenGl*>& getShaderPrograms() const { return shaderPrograms; }

    bool isShadertoyShader();
    // Puts the Shadertoy header in front of the loaded text. False (text unchanged) when the
    // header cannot be read.
    bool makeShadertoyBootstrap();
    // Measures the loaded text against the limits.maxShader* settings before the driver sees
    // it; false (with the error logged and recorded) when it goes past one.
    bool isWithinSourceLimits();
    // Runs the external validator on the loaded text (tool mode); false when it rejects it.
    bool validate();
    bool checkCompileStatus();

    // The stage name the validator takes ("frag", "vert", "geom"), or null.
    static const char* getValidatorStageName(GLenum type);
    // The validator's health command runs once per process; this makes the next validation
    // run it again (for a changed validator setting).
    static void resetValidatorCheck();

private:
    // Atomic: the hot-reload watcher asks isLoaded() while the main thread reloads.
    std::atomic<GLuint> id{0};
    std::vector<ShaderProgramOpenGl*> shaderPrograms;
    std::string commonFile;
    // The author's file a compiler message's source string number names.
    std::string sourceFileName(int source) const;
    void recordFailure(const ShaderMessage& first);
};
