#include "graphics/ShaderProgramOpenGl.h"

#include "EnginePlayer.h"
#include "Logger.h"
#include "Settings.h"
#include "audio/Audio.h"
#include "graphics/Camera.h"
#include "graphics/Graphics.h"
#include "graphics/LightManager.h"
#include "graphics/ShaderOpenGl.h"
#include "graphics/model/Material.h"
#include "io/MemoryManager.h"
#include "math/TransformationMatrix.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <regex>

std::vector<ShaderProgramOpenGl*> ShaderProgramOpenGl::bindStack;
ShaderProgramOpenGl* ShaderProgramOpenGl::shaderProgramDefault = nullptr;
ShaderProgramOpenGl* ShaderProgramOpenGl::shaderProgramDefaultShadow = nullptr;

namespace {

constexpr GLsizei UNIFORM_NAME_BUFFER = 256;
constexpr GLsizei CONTAINS_NAME_BUFFER = 128;

std::array<float, 4> toArray(const Color& color) {
    return {static_cast<float>(color.r), static_cast<float>(color.g), static_cast<float>(color.b),
            static_cast<float>(color.a)};
}

std::array<float, 3> toArray(const Vector3& vector) {
    return {static_cast<float>(vector.x), static_cast<float>(vector.y), static_cast<float>(vector.z)};
}

// (year, month 1-12, day of month, seconds since local midnight), from the local wall clock.
std::array<float, 4> currentDate() {
    time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    float seconds = static_cast<float>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
    return {static_cast<float>(local.tm_year + 1900), static_cast<float>(local.tm_mon + 1),
            static_cast<float>(local.tm_mday), seconds};
}

bool isSamplerType(GLenum type) {
    switch (type) {
    case GL_SAMPLER_1D:
    case GL_SAMPLER_2D:
    case GL_SAMPLER_3D:
    case GL_SAMPLER_CUBE:
    case GL_SAMPLER_1D_SHADOW:
    case GL_SAMPLER_2D_SHADOW:
    case GL_SAMPLER_1D_ARRAY:
    case GL_SAMPLER_2D_ARRAY:
    case GL_SAMPLER_1D_ARRAY_SHADOW:
    case GL_SAMPLER_2D_ARRAY_SHADOW:
    case GL_SAMPLER_2D_MULTISAMPLE:
    case GL_SAMPLER_2D_MULTISAMPLE_ARRAY:
    case GL_SAMPLER_CUBE_SHADOW:
    case GL_SAMPLER_BUFFER:
    case GL_SAMPLER_2D_RECT:
    case GL_SAMPLER_2D_RECT_SHADOW:
    case GL_INT_SAMPLER_1D:
    case GL_INT_SAMPLER_2D:
    case GL_INT_SAMPLER_3D:
    case GL_INT_SAMPLER_CUBE:
    case GL_INT_SAMPLER_1D_ARRAY:
    case GL_INT_SAMPLER_2D_ARRAY:
    case GL_INT_SAMPLER_2D_MULTISAMPLE:
    case GL_INT_SAMPLER_2D_MULTISAMPLE_ARRAY:
    case GL_INT_SAMPLER_BUFFER:
    case GL_INT_SAMPLER_2D_RECT:
    case GL_UNSIGNED_INT_SAMPLER_1D:
    case GL_UNSIGNED_INT_SAMPLER_2D:
    case GL_UNSIGNED_INT_SAMPLER_3D:
    case GL_UNSIGNED_INT_SAMPLER_CUBE:
    case GL_UNSIGNED_INT_SAMPLER_1D_ARRAY:
    case GL_UNSIGNED_INT_SAMPLER_2D_ARRAY:
    case GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE:
    case GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE_ARRAY:
    case GL_UNSIGNED_INT_SAMPLER_BUFFER:
    case GL_UNSIGNED_INT_SAMPLER_2D_RECT:
        return true;
    default:
        return false;
    }
}

const std::regex& textureRegex() {
    static const std::regex regex("(texture|iChannel|shadow)([0-9]+)", std::regex::ECMAScript);
    return regex;
}

// The texture unit a sampler's name asks for ("iChannel2": 2); -1 for other names and for
// numbers beyond the units OpenGL offers.
GLint samplerUnit(const std::string& uniformName) {
    std::smatch match;
    if (!std::regex_match(uniformName, match, textureRegex())) {
        return -1;
    }
    std::string digits = match[2].str();
    errno = 0;
    char* end = nullptr;
    long unit = strtol(digits.c_str(), &end, 10);
    GLint maximum = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &maximum);
    if (errno != 0 || end == digits.c_str() || unit < 0 || unit >= maximum) {
        return -1;
    }
    return static_cast<GLint>(unit);
}

}  // namespace

UniformType getUniformType(GLenum type) {
    switch (type) {
    case GL_FLOAT_MAT4:
    case GL_DOUBLE_MAT4:
        return UniformType::MAT4;
    case GL_FLOAT_MAT3:
    case GL_DOUBLE_MAT3:
        return UniformType::MAT3;
    case GL_SAMPLER_1D:
    case GL_SAMPLER_2D:
    case GL_SAMPLER_3D:
    // Shadow samplers get their unit by name too ("shadow10" reads unit 10): left at unit 0
    // they would share it with texture0, and OpenGL refuses a draw where samplers of
    // different types read one unit.
    case GL_SAMPLER_1D_SHADOW:
    case GL_SAMPLER_2D_SHADOW:
        return UniformType::SAMPLER;
    case GL_FLOAT_VEC4:
    case GL_DOUBLE_VEC4:
        return UniformType::VEC4;
    case GL_FLOAT_VEC3:
    case GL_DOUBLE_VEC3:
        return UniformType::VEC3;
    case GL_FLOAT_VEC2:
    case GL_DOUBLE_VEC2:
        return UniformType::VEC2;
    case GL_FLOAT:
    case GL_DOUBLE:
        return UniformType::FLOAT;
    case GL_INT:
        return UniformType::INT;
    default:
        return UniformType::UNSUPPORTED;
    }
}

UniformSources& ShaderProgramOpenGl::getUniformSources() {
    static UniformSources sources;
    return sources;
}

ShaderProgramOpenGl::ShaderProgramOpenGl(std::string name) : ShaderProgram(std::move(name)) {
}

ShaderProgramOpenGl::~ShaderProgramOpenGl() {
    free();
    // A program destroyed while still stacked (bound by code that never unbound it) must not
    // be reached through the stack afterwards.
    bindStack.erase(std::remove(bindStack.begin(), bindStack.end(), this), bindStack.end());
    if (shaderProgramDefault == this) {
        shaderProgramDefault = nullptr;
    }
    if (shaderProgramDefaultShadow == this) {
        shaderProgramDefaultShadow = nullptr;
    }
    for (ShaderOpenGl* shader : shaders) {
        if (shader != nullptr) {
            shader->removeShaderProgram(this);
        }
    }
    shaders.clear();
    uniforms.clear();
}

bool ShaderProgramOpenGl::addShader(Shader* shader) {
    if (shader == nullptr) {
        LOG_ERROR("Can't add non-compiled shader. program:'%s', shader:'0x%p'", getName().c_str(),
                  static_cast<void*>(shader));
        return false;
    }
    shader->addShaderProgram(this);
    shaders.push_back(static_cast<ShaderOpenGl*>(shader));
    return true;
}

void ShaderProgramOpenGl::forgetShader(ShaderOpenGl* shader) {
    shaders.erase(std::remove(shaders.begin(), shaders.end(), shader), shaders.end());
}

std::vector<ShaderOpenGl*> ShaderProgramOpenGl::distinctShaders() const {
    std::vector<ShaderOpenGl*> distinct;
    for (ShaderOpenGl* shader : shaders) {
        if (shader == nullptr || std::find(distinct.begin(), distinct.end(), shader) == distinct.end()) {
            distinct.push_back(shader);
        }
    }
    return distinct;
}

bool ShaderProgramOpenGl::generate() {
    free();
    id = glCreateProgram();
    if (id == 0) {
        Graphics::getInstance().handleErrors();
        LOG_ERROR("Could not create shader program. program:'%s'", getName().c_str());
        return false;
    }
    return true;
}

bool ShaderProgramOpenGl::free() {
    if (id == 0) {
        return true;
    }
    LOG_DEBUG("Freeing shader program. program:'%s', programId:%d", getName().c_str(), static_cast<int>(id));
    if (shaderProgramDefault == this) {
        shaderProgramDefault = nullptr;
    }
    if (shaderProgramDefaultShadow == this) {
        shaderProgramDefaultShadow = nullptr;
    }
    if (getCurrentBindId() == id) {
        unbind();
    }
    glDeleteProgram(id);
    bool ok = true;
    if (Graphics::getInstance().handleErrors()) {
        LOG_ERROR("Could not free shader program. program:'%s'", getName().c_str());
        ok = false;
    }
    id = 0;
    vertexColorSwitch = -1;
    linked = false;
    return ok;
}

bool ShaderProgramOpenGl::attach() {
    if (id == 0) {
        LOG_ERROR("Program ID invalid. program:'%s', programId:%d", getName().c_str(), static_cast<int>(id));
        return false;
    }

    // A program needs both stages: the built-in ones fill in what the demo did not give.
    bool hasVertex = false;
    bool hasFragment = false;
    for (ShaderOpenGl* shader : shaders) {
        if (shader != nullptr) {
            hasVertex = hasVertex || shader->getShaderType() == GL_VERTEX_SHADER;
            hasFragment = hasFragment || shader->getShaderType() == GL_FRAGMENT_SHADER;
        }
    }
    for (const char* builtIn : {hasVertex ? nullptr : "_embedded/default.vs", hasFragment ? nullptr : "_embedded/default.fs"}) {
        if (builtIn == nullptr) {
            continue;
        }
        Shader* shader = MemoryManager<Shader>::getInstance().getResource(builtIn, false);
        if (shader != nullptr && !shader->isLoaded()) {
            shader->load();
        }
        addShader(shader);
    }

    bool ok = true;
    std::vector<ShaderOpenGl*> distinct = distinctShaders();
    for (ShaderOpenGl* shader : distinct) {
        if (shader == nullptr || shader->getId() == 0) {
            LOG_ERROR("Can't attach shader. program:'%s', shaderFile:'%s' shader:'0x%p', shaderId:%u", getName().c_str(),
                      shader != nullptr ? shader->getFilePath().c_str() : "N/A", static_cast<void*>(shader),
                      shader != nullptr ? shader->getId() : 0u);
            ok = false;
            continue;
        }
        glAttachShader(id, shader->getId());
        if (Graphics::getInstance().handleErrors()) {
            LOG_ERROR("Could not attach shader to program. program:'%s', shader:'%s'", getName().c_str(),
                      shader->getFilePath().c_str());
            ok = false;
        } else {
            LOG_TRACE("Attached shader to program. program:'%s', shader:'%s'", getName().c_str(), shader->getFilePath().c_str());
        }
    }

    GLint attached = 0;
    glGetProgramiv(id, GL_ATTACHED_SHADERS, &attached);
    if (attached != static_cast<GLint>(distinct.size())) {
        LOG_WARNING("Program expected to have %d attached shaders but only %d were attached. program:'%s', programId:%d",
                    static_cast<int>(distinct.size()), static_cast<int>(attached), getName().c_str(), static_cast<int>(id));
        ok = false;
    }
    return ok;
}

bool ShaderProgramOpenGl::detach() {
    if (id == 0) {
        LOG_ERROR("Program ID invalid. program:'%s'", getName().c_str());
        return false;
    }
    // Only what is attached: a shader whose object was replaced since has nothing to detach.
    GLint attachedCount = 0;
    glGetProgramiv(id, GL_ATTACHED_SHADERS, &attachedCount);
    std::vector<GLuint> attached(static_cast<size_t>(attachedCount > 0 ? attachedCount : 0));
    if (!attached.empty()) {
        glGetAttachedShaders(id, attachedCount, nullptr, attached.data());
    }

    bool ok = true;
    for (ShaderOpenGl* shader : distinctShaders()) {
        if (shader == nullptr || shader->getId() == 0) {
            LOG_ERROR("Can't detach shader. program:'%s', shader:'0x%p'", getName().c_str(), static_cast<void*>(shader));
            ok = false;
            continue;
        }
        if (std::find(attached.begin(), attached.end(), shader->getId()) == attached.end()) {
            continue;
        }
        glDetachShader(id, shader->getId());
        if (Graphics::getInstance().handleErrors()) {
            LOG_ERROR("Could not detach shader from program. program:'%s', shader:'%s'", getName().c_str(),
                      shader->getFilePath().c_str());
            ok = false;
        } else {
            LOG_TRACE("Detached shader from program. program:'%s', shader:'%s'", getName().c_str(), shader->getFilePath().c_str());
        }
    }
    return ok;
}

bool ShaderProgramOpenGl::link() {
    bool wasCurrent = id != 0 && getCurrentBindId() == id;
    GLuint previous = id;
    bool previouslyLinked = linked;

    // The working program stays aside until the new one has linked.
    id = 0;
    bool ok = generate() && attach();
    if (ok) {
        glLinkProgram(id);
        ok = checkLinkStatus();
    }
    if (id != 0) {
        detach();
    }

    if (!ok) {
        if (id != 0) {
            glDeleteProgram(id);
        }
        id = previous;
        linked = previouslyLinked && previous != 0;
        if (linked) {
            LOG_WARNING("Shader program keeps its last working link. program:'%s', programId:%d", getName().c_str(),
                        static_cast<int>(id));
        }
        return false;
    }

    linked = true;
    LOG_INFO("Linked program. program:'%s', programId:%d, shaders:%d", getName().c_str(), static_cast<int>(id),
             static_cast<int>(shaders.size()));
    determineUniforms();

    const GraphicsSettings& graphics = Settings::demo.graphics;
    if (getName() == graphics.shaderProgramDefault) {
        shaderProgramDefault = this;
    }
    if (getName() == graphics.shaderProgramDefaultShadow) {
        shaderProgramDefaultShadow = this;
    }

    if (wasCurrent) {
        glUseProgram(id);
        assignUniforms();
    }
    if (previous != 0) {
        LOG_DEBUG("Freeing shader program. program:'%s', programId:%d", getName().c_str(), static_cast<int>(previous));
        glDeleteProgram(previous);
    }
    return true;
}

bool ShaderProgramOpenGl::checkLinkStatus() {
    bool result = true;
    if (Graphics::getInstance().handleErrors()) {
        LOG_ERROR("Could not link shader program. program:'%s', programId:%d", getName().c_str(), static_cast<int>(id));
        result = false;
    }
    GLint status = GL_FALSE;
    glGetProgramiv(id, GL_LINK_STATUS, &status);
    if (status == GL_TRUE) {
        return result;
    }
    GLint logLength = 0;
    glGetProgramiv(id, GL_INFO_LOG_LENGTH, &logLength);
    std::vector<GLchar> log(static_cast<size_t>(logLength > 0 ? logLength : 0) + 1, '\0');
    if (logLength > 0) {
        glGetProgramInfoLog(id, logLength, nullptr, log.data());
    }
    LOG_ERROR("Failed to successfully link shader program. program:'%s', programId:%d, log: %s", getName().c_str(),
              static_cast<int>(id), log.data());
    return false;
}

void ShaderProgramOpenGl::bind() {
    bindStack.push_back(this);
    LOG_DEBUG("Binding shader program. program:'%s', programId:%d", getName().c_str(), static_cast<int>(id));
    glUseProgram(id);
    assignUniforms();
}

void ShaderProgramOpenGl::unbind() {
    if (!bindStack.empty()) {
        bindStack.pop_back();
    }
    GLuint current = getCurrentBindId();
    LOG_DEBUG("Un/rebinding shader program. oldProgram:'%s', oldProgramId:%d, newProgramId:%d", getName().c_str(),
              static_cast<int>(id), static_cast<int>(current));
    glUseProgram(current);
}

GLuint ShaderProgramOpenGl::getCurrentBindId() {
    if (!bindStack.empty()) {
        return bindStack.back()->id;
    }
    if (shaderProgramDefault != nullptr) {
        return shaderProgramDefault->id;
    }
    return 0;
}

GLint ShaderProgramOpenGl::getCurrentBindVertexColorSwitch() {
    const ShaderProgramOpenGl* program = !bindStack.empty() ? bindStack.back() : shaderProgramDefault;
    return program != nullptr ? program->vertexColorSwitch : -1;
}

void ShaderProgramOpenGl::useCurrentBind() {
    ShaderProgramOpenGl* program = !bindStack.empty() ? bindStack.back() : shaderProgramDefault;
    if (program == nullptr) {
        LOG_WARNING("Shader program is empty");
        return;
    }
    glUseProgram(program->id);
    program->assignUniforms();
}

GLint ShaderProgramOpenGl::getUniformLocation(const std::string& uniformName) {
    GLuint current = getCurrentBindId();
    if (current == 0) {
        LOG_WARNING("Requested uniform '%s' but no shader is bind!", uniformName.c_str());
        return -1;
    }
    return glGetUniformLocation(current, uniformName.c_str());
}

bool ShaderProgramOpenGl::containsUniform(const std::string& uniformName) {
    if (id == 0) {
        return false;
    }
    GLint count = 0;
    glGetProgramiv(id, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; i++) {
        GLchar name[CONTAINS_NAME_BUFFER] = {0};
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(id, static_cast<GLuint>(i), CONTAINS_NAME_BUFFER, &length, &size, &type, name);
        if (uniformName == name) {
            return true;
        }
    }
    return false;
}

void ShaderProgramOpenGl::assignUniforms() {
    for (auto& entry : uniforms) {
        if (entry.second) {
            entry.second();
        }
    }
}

bool ShaderProgramOpenGl::setUniformFunction(const std::string& uniformName, GLint location, UniformFunction setter) {
    if (location == -1) {
        LOG_WARNING("Uniform doesn't exist! uniformName:'%s', name:'%s'", uniformName.c_str(), getName().c_str());
        return false;
    }
    if (setter) {
        LOG_TRACE("Shader program '%s' uniform:'%s' auto-determined!", getName().c_str(), uniformName.c_str());
    } else {
        LOG_TRACE("Shader program '%s' uniform:'%s' auto-determination removed!", getName().c_str(), uniformName.c_str());
    }
    uniforms[uniformName] = std::move(setter);
    return true;
}

bool ShaderProgramOpenGl::setUniformFunction1f(const std::string& uniformName, std::function<float()> value) {
    GLint location = glGetUniformLocation(id, uniformName.c_str());
    return setUniformFunction(uniformName, location, [location, value]() { glUniform1f(location, value()); });
}

bool ShaderProgramOpenGl::setUniformFunction1i(const std::string& uniformName, std::function<int()> value) {
    GLint location = glGetUniformLocation(id, uniformName.c_str());
    return setUniformFunction(uniformName, location, [location, value]() { glUniform1i(location, value()); });
}

bool ShaderProgramOpenGl::setUniformFunction2fv(const std::string& uniformName, std::function<std::array<float, 2>()> value) {
    GLint location = glGetUniformLocation(id, uniformName.c_str());
    return setUniformFunction(uniformName, location, [location, value]() { glUniform2fv(location, 1, value().data()); });
}

bool ShaderProgramOpenGl::setUniformFunction3fv(const std::string& uniformName, std::function<std::array<float, 3>()> value) {
    GLint location = glGetUniformLocation(id, uniformName.c_str());
    return setUniformFunction(uniformName, location, [location, value]() { glUniform3fv(location, 1, value().data()); });
}

bool ShaderProgramOpenGl::setUniformFunction4fv(const std::string& uniformName, std::function<std::array<float, 4>()> value) {
    GLint location = glGetUniformLocation(id, uniformName.c_str());
    return setUniformFunction(uniformName, location, [location, value]() { glUniform4fv(location, 1, value().data()); });
}

void ShaderProgramOpenGl::determineUniforms() {
    if (!linked) {
        LOG_ERROR("Shader must be linked in order to determine uniforms! name:'%s'", getName().c_str());
        return;
    }
    // Locations belong to one program object: entries kept from an earlier link would write
    // to whatever the new program has at those locations.
    uniforms.clear();
    vertexColorSwitch = glGetUniformLocation(id, "enableVertexColor");

    std::map<std::string, GLint> samplerTypes;
    GLint count = 0;
    glGetProgramiv(id, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; i++) {
        GLuint index = static_cast<GLuint>(i);
        GLchar name[UNIFORM_NAME_BUFFER] = {0};
        GLsizei length = 0;
        GLint size = 0;
        GLenum glType = 0;
        glGetActiveUniform(id, index, UNIFORM_NAME_BUFFER, &length, &size, &glType, name);
        UniformType type = getUniformType(glType);
        if (type == UniformType::UNSUPPORTED) {
            LOG_TRACE("Shader program '%s' uniform:'%s' type(%u) unknown, not determined", getName().c_str(), name,
                      static_cast<unsigned>(glType));
        } else {
            // The written length is cut to the buffer; the full one says whether it was.
            GLint fullLength = 0;
            glGetActiveUniformsiv(id, 1, &index, GL_UNIFORM_NAME_LENGTH, &fullLength);
            int reportedLength = fullLength > 0 ? fullLength - 1 : static_cast<int>(length);
            if (reportedLength > UNIFORM_NAME_BUFFER - 1) {
                LOG_WARNING("Shader program '%s' uniform:'%s...' name oversized (%d/%d)", getName().c_str(), name,
                            static_cast<int>(UNIFORM_NAME_BUFFER), reportedLength);
                continue;
            }
            determineUniform(name, type);
        }
        if (isSamplerType(glType)) {
            samplerTypes[name] = static_cast<GLint>(glType);
        }
    }
    checkSamplerUnits(samplerTypes);
}

void ShaderProgramOpenGl::determineUniform(const std::string& uniformName, UniformType type) {
    // Names that address a member of a struct (light, material, camera) decide by their
    // pattern whatever the declared type.
    if (bindStructuredUniform(uniformName)) {
        return;
    }

    static const std::regex channelResolutionRegex("(iChannelResolution)([0-3])", std::regex::ECMAScript);
    std::smatch match;
    EnginePlayer& player = EnginePlayer::getInstance();

    switch (type) {
    case UniformType::SAMPLER:
        if (std::regex_match(uniformName, textureRegex())) {
            GLint unit = samplerUnit(uniformName);
            if (unit < 0) {
                LOG_WARNING("Shader program '%s' uniform:'%s' names no usable texture unit, not determined",
                            getName().c_str(), uniformName.c_str());
                return;
            }
            setUniformFunction1i(uniformName, [unit]() { return static_cast<int>(unit); });
        }
        return;
    case UniformType::MAT4: {
        TransformationMatrix* matrix = &TransformationMatrix::getInstance();
        const float* (TransformationMatrix::*getter)() = nullptr;
        if (uniformName == "mvp") {
            getter = &TransformationMatrix::getMvp;
        } else if (uniformName == "projection") {
            getter = &TransformationMatrix::getProjectionMatrix;
        } else if (uniformName == "model") {
            getter = &TransformationMatrix::getModelMatrix;
        } else if (uniformName == "view") {
            getter = &TransformationMatrix::getViewMatrix;
        } else if (uniformName == "shadowMvp") {
            // Seam: the shadow renderer installs its light matrix reader.
            std::function<const float*()> shadowMvp = getUniformSources().shadowMvp;
            if (shadowMvp) {
                GLint location = glGetUniformLocation(id, uniformName.c_str());
                setUniformFunction(uniformName, location, [location, shadowMvp]() {
                    const float* values = shadowMvp();
                    if (values != nullptr) {
                        glUniformMatrix4fv(location, 1, GL_FALSE, values);
                    }
                });
            } else {
                LOG_TRACE("Shader program '%s' uniform:'%s' has no shadow renderer to read, not determined",
                          getName().c_str(), uniformName.c_str());
            }
            return;
        }
        if (getter != nullptr) {
            GLint location = glGetUniformLocation(id, uniformName.c_str());
            setUniformFunction(uniformName, location,
                               [location, matrix, getter]() { glUniformMatrix4fv(location, 1, GL_FALSE, (matrix->*getter)()); });
        }
        return;
    }
    case UniformType::MAT3:
        if (uniformName == "normalMatrix") {
            TransformationMatrix* matrix = &TransformationMatrix::getInstance();
            GLint location = glGetUniformLocation(id, uniformName.c_str());
            setUniformFunction(uniformName, location,
                               [location, matrix]() { glUniformMatrix3fv(location, 1, GL_FALSE, matrix->getNormalMatrix()); });
        }
        return;
    case UniformType::VEC4:
        if (uniformName == "color") {
            Graphics* graphics = &Graphics::getInstance();
            setUniformFunction4fv(uniformName, [graphics]() { return toArray(graphics->getColor()); });
        } else if (uniformName == "iDate") {
            setUniformFunction4fv(uniformName, currentDate);
        } else if (uniformName == "iMouse") {
            LOG_WARNING("%s auto-binding not currently supported", uniformName.c_str());
        }
        return;
    case UniformType::VEC3:
        if (std::regex_match(uniformName, channelResolutionRegex)) {
            LOG_WARNING("%s auto-binding not currently supported", uniformName.c_str());
        } else if (uniformName == "iResolution") {
            setUniformFunction3fv(uniformName, []() {
                const GraphicsSettings& graphics = Settings::demo.graphics;
                return std::array<float, 3>{graphics.canvasWidth, graphics.canvasHeight, graphics.aspectRatio};
            });
        }
        return;
    case UniformType::FLOAT:
        if (uniformName == "time" || uniformName == "iTime") {
            Timer* timer = player.getTimer();
            setUniformFunction1f(uniformName, [timer]() { return static_cast<float>(timer->getTimeInSeconds()); });
        } else if (uniformName == "iSampleRate") {
            Audio* audio = &Audio::getInstance();
            setUniformFunction1f(uniformName, [audio]() { return static_cast<float>(audio->getSampleRate()); });
        } else if (uniformName == "iTimeDelta") {
            Fps* fps = player.getFps();
            setUniformFunction1f(uniformName, [fps]() { return static_cast<float>(fps->getCurrentRenderTime()); });
        } else if (uniformName == "iFrameRate") {
            Fps* fps = player.getFps();
            setUniformFunction1f(uniformName, [fps]() { return static_cast<float>(fps->getFps()); });
        } else {
            bindSyncTrack(uniformName);
        }
        return;
    case UniformType::INT:
        if (uniformName == "iFrame") {
            Fps* fps = player.getFps();
            setUniformFunction1i(uniformName, [fps]() { return static_cast<int>(fps->getTotalFrameCount()); });
        } else if (uniformName == "activeLightCount") {
            setUniformFunction1i(uniformName, []() { return static_cast<int>(LightManager::getInstance().getActiveLightCount()); });
        }
        return;
    default:
        return;
    }
}

bool ShaderProgramOpenGl::bindStructuredUniform(const std::string& uniformName) {
    static const std::regex lightRegex("light\\[([0-3])\\]\\.([\\w]+)", std::regex::ECMAScript);
    static const std::regex materialRegex("material\\.([\\w]+)", std::regex::ECMAScript);
    static const std::regex cameraRegex("camera\\.([\\w]+)", std::regex::ECMAScript);
    std::smatch match;

    if (std::regex_match(uniformName, match, lightRegex)) {
        unsigned index = static_cast<unsigned>(std::stoi(match[1].str()));
        LightManager& lights = LightManager::getInstance();
        // Which lights exist is decided here; their values are read on every assignment.
        if (index >= lights.getActiveLightCount()) {
            return true;
        }
        Light* light = lights.getLight(index);
        std::string field = match[2].str();
        if (field == "diffuse") {
            setUniformFunction4fv(uniformName, [light]() { return toArray(light->getDiffuse()); });
        } else if (field == "ambient") {
            setUniformFunction4fv(uniformName, [light]() { return toArray(light->getAmbient()); });
        } else if (field == "specular") {
            setUniformFunction4fv(uniformName, [light]() { return toArray(light->getSpecular()); });
        } else if (field == "position") {
            setUniformFunction3fv(uniformName, [light]() { return toArray(light->getPosition()); });
        } else if (field == "direction") {
            setUniformFunction3fv(uniformName, [light]() { return toArray(light->getDirection()); });
        } else if (field == "type") {
            setUniformFunction1i(uniformName, [light]() { return static_cast<int>(light->getType()); });
        }
        return true;
    }

    if (std::regex_match(uniformName, match, materialRegex)) {
        std::string field = match[1].str();
        Color (Material::*colour)() const;
        if (field == "diffuse") {
            colour = &Material::getDiffuse;
        } else if (field == "ambient") {
            colour = &Material::getAmbient;
        } else if (field == "specular") {
            colour = &Material::getSpecular;
        } else {
            return true;
        }
        // With no material bound the colour is opaque white.
        setUniformFunction4fv(uniformName, [colour]() {
            const Material* material = Material::getCurrentMaterial();
            return toArray(material != nullptr ? (material->*colour)() : Color(1.0, 1.0, 1.0, 1.0));
        });
        return true;
    }

    if (std::regex_match(uniformName, match, cameraRegex)) {
        std::string field = match[1].str();
        if (field == "position") {
            setUniformFunction3fv(uniformName, []() { return toArray(EnginePlayer::getInstance().getActiveCamera()->getPosition()); });
        } else if (field == "lookAt") {
            setUniformFunction3fv(uniformName, []() { return toArray(EnginePlayer::getInstance().getActiveCamera()->getLookAt()); });
        }
        return true;
    }
    return false;
}

bool ShaderProgramOpenGl::bindSyncTrack(const std::string& uniformName) {
    // Seam: the sync system installs its track readers.
    const UniformSources& sources = getUniformSources();
    if (!sources.hasSyncTrack || !sources.syncTrackValue) {
        return false;
    }
    std::string track = uniformName;
    // GNU Rocket groups tracks as "group:name"; GLSL names cannot hold a colon.
    size_t underscore = uniformName.find('_');
    if (underscore != std::string::npos) {
        std::string candidate = uniformName;
        candidate[underscore] = ':';
        if (sources.hasSyncTrack(candidate)) {
            track = candidate;
        }
    }
    if (!sources.hasSyncTrack(track)) {
        return false;
    }
    std::function<float(const std::string&)> value = sources.syncTrackValue;
    return setUniformFunction1f(uniformName, [value, track]() { return value(track); });
}

void ShaderProgramOpenGl::checkSamplerUnits(const std::map<std::string, GLint>& samplerTypes) {
    // The unit each sampler reads at draw time: the auto-bound one, else what the program
    // holds now (0 unless the shader or a script set another).
    std::map<GLint, std::pair<std::string, GLint>> units;
    for (const auto& sampler : samplerTypes) {
        GLint unit = -1;
        if (getUniformType(static_cast<GLenum>(sampler.second)) == UniformType::SAMPLER && uniforms.count(sampler.first) != 0) {
            unit = samplerUnit(sampler.first);
        }
        if (unit < 0) {
            GLint location = glGetUniformLocation(id, sampler.first.c_str());
            if (location < 0) {
                continue;
            }
            glGetUniformiv(id, location, &unit);
        }
        auto found = units.find(unit);
        if (found == units.end()) {
            units[unit] = {sampler.first, sampler.second};
        } else if (found->second.second != sampler.second) {
            LOG_WARNING("Shader program '%s' samplers '%s' and '%s' of different types read texture unit %d: "
                        "drawing with it fails",
                        getName().c_str(), found->second.first.c_str(), sampler.first.c_str(), static_cast<int>(unit));
        }
    }
}
