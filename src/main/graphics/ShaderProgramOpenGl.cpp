/*
 * Builds OpenGL programs from shaders, tracks which one is in use and refreshes its uniforms
 * before drawing. link() is the way in: it creates a new program object, attaches the shaders,
 * checks the result and then looks up a setter for each uniform it recognises. bind() and unbind()
 * work on a stack shared by all instances, and a default program stands in while that stack is
 * empty. useCurrentBind() makes whichever applies current and runs its setters. The shared state
 * has no lock, so these calls belong on the thread that holds the GL context.
 */
#include "graphics/ShaderProgramOpenGl.h"

#include "Logger.h"
#include "Settings.h"
#include "graphics/Graphics.h"
#include "graphics/LightManager.h"
#include "graphics/ShaderOpenGl.h"
#include "io/MemoryManager.h"
#include "time/Watchdog.h"

#include <algorithm>

// The innermost bind is last. The entries own nothing, and a program bound twice is in here twice.
std::vector<ShaderProgramOpenGl*> ShaderProgramOpenGl::bindStack;
// link() sets these three when the program's name matches; free() and the destructor clear them,
// so none outlives its object.
ShaderProgramOpenGl* ShaderProgramOpenGl::shaderProgramDefault = nullptr;
ShaderProgramOpenGl* ShaderProgramOpenGl::shaderProgramDefaultShadow = nullptr;
ShaderProgramOpenGl* ShaderProgramOpenGl::shaderProgramDefaultUnlit = nullptr;

namespace {

// Both sizes include the closing zero, so the longest names that fit are 255 and 127 characters.
constexpr GLsizei UNIFORM_NAME_BUFFER = 256;
constexpr GLsizei CONTAINS_NAME_BUFFER = 128;

// Kept apart from getUniformType() because the texture unit check must also see samplers that get
// no automatic setter. Anything that is not a sampler gives false.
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

}  // namespace

UniformSources& ShaderProgramOpenGl::getUniformSources() {
    return UniformTable::sources();
}

ShaderProgramOpenGl::ShaderProgramOpenGl(std::string name) : ShaderProgram(std::move(name)) {
}

// Cuts every link to this object: the stack, the default pointers and the shaders' own lists. A
// shader that still listed it would reach a destroyed program on its next reload.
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
    if (shaderProgramDefaultUnlit == this) {
        shaderProgramDefaultUnlit = nullptr;
    }
    for (ShaderOpenGl* shader : shaders) {
        if (shader != nullptr) {
            shader->removeShaderProgram(this);
        }
    }
    shaders.clear();
    uniforms.clear();
    setters.clear();
}

// Registers both ways: the shader learns of the program so that its reload can re-link it, and the
// program keeps the shader for attach(). Nothing is compiled or linked here, and adding the same
// shader twice stores it twice.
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

// Drops every entry of the shader, duplicates included, without calling back into it. The linked
// executable is untouched and keeps drawing.
void ShaderProgramOpenGl::forgetShader(ShaderOpenGl* shader) {
    shaders.erase(std::remove(shaders.begin(), shaders.end(), shader), shaders.end());
}

// GL rejects attaching one shader object twice, so duplicates are folded in order of first
// appearance: {a, b, a} gives {a, b}. Null entries are each kept, so that attach() and detach()
// report them.
std::vector<ShaderOpenGl*> ShaderProgramOpenGl::distinctShaders() const {
    std::vector<ShaderOpenGl*> distinct;
    for (ShaderOpenGl* shader : shaders) {
        if (shader == nullptr || std::find(distinct.begin(), distinct.end(), shader) == distinct.end()) {
            distinct.push_back(shader);
        }
    }
    return distinct;
}

// Creates an empty program object, releasing the one in id first. link() sets id to 0 beforehand,
// which turns that release into a no-op and spares the working program.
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
    // Returns before touching linked, vertexColorSwitch or the default pointers. link() depends on
    // this while it holds the old program aside.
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
    if (shaderProgramDefaultUnlit == this) {
        shaderProgramDefaultUnlit = nullptr;
    }
    // The default pointers are cleared by now, so a match means this program is on top of the
    // stack. unbind() then pops it and makes the next one current before the delete; GL would
    // otherwise put off deleting a program that is still current.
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
    // The location died with the program object; -1 makes setCurrentBindVertexColors() skip this
    // program until it links again.
    vertexColorSwitch = -1;
    linked = false;
    return ok;
}

// Attaches each distinct shader once and carries on after a failure, so that one pass reports
// every shader that is missing. The result is true only when all of them are attached.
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
    // With only a fragment shader given, the list becomes {"_embedded/default.vs", null} and just
    // the vertex stage is filled in. The built-in shader goes into the program's own list, so the
    // next link finds both stages present and adds nothing.
    for (const char* builtIn : {hasVertex ? nullptr : "_embedded/default.vs", hasFragment ? nullptr : "_embedded/default.fs"}) {
        if (builtIn == nullptr) {
            continue;
        }
        Shader* shader = MemoryManager<Shader>::getInstance().getResource(builtIn, false);
        if (shader != nullptr && !shader->isLoaded()) {
            shader->load();
        }
        // A null resource is logged and refused by addShader(), so that stage stays empty.
        addShader(shader);
    }

    bool ok = true;
    // A shader that failed to load has said why, with its file and line; what follows from it
    // here goes to the debug log, so the author sees the cause and not three echoes of it.
    bool onlyReportedFailures = true;
    std::vector<ShaderOpenGl*> distinct = distinctShaders();
    for (ShaderOpenGl* shader : distinct) {
        if (shader == nullptr || shader->getId() == 0) {
            // getError() on the shader means its own load has already been reported. A single
            // failure without such a report keeps the later count message at warning level.
            bool reported = shader != nullptr && shader->getError();
            onlyReportedFailures = onlyReportedFailures && reported;
            __debugPrintf(__FILE__, __func__, __LINE__, reported ? LOG_LEVEL_DEBUG : LOG_LEVEL_ERROR,
                          "Can't attach shader. program:'%s', shaderFile:'%s' shader:'0x%p', shaderId:%u", getName().c_str(),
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
    // Compared with the distinct list, since a shader added twice is attached once. For example,
    // two distinct shaders with one not compiled give 1 against 2, and the attach fails even if GL
    // raised no error.
    if (attached != static_cast<GLint>(distinct.size())) {
        __debugPrintf(__FILE__, __func__, __LINE__, ok || !onlyReportedFailures ? LOG_LEVEL_WARNING : LOG_LEVEL_DEBUG,
                      "Program expected to have %d attached shaders but only %d were attached. program:'%s', programId:%d",
                      static_cast<int>(distinct.size()), static_cast<int>(attached), getName().c_str(), static_cast<int>(id));
        ok = false;
    }
    return ok;
}

// Releases the shader objects from the program. A linked executable does not need them any more,
// and a shader deleted while attached would stay in GL until it is detached.
bool ShaderProgramOpenGl::detach() {
    if (id == 0) {
        LOG_ERROR("Program ID invalid. program:'%s'", getName().c_str());
        return false;
    }
    // Only what is attached: a shader whose object was replaced since has nothing to detach.
    GLint attachedCount = 0;
    glGetProgramiv(id, GL_ATTACHED_SHADERS, &attachedCount);
    // A count of zero leaves the vector empty, and the query is skipped.
    std::vector<GLuint> attached(static_cast<size_t>(attachedCount > 0 ? attachedCount : 0));
    if (!attached.empty()) {
        glGetAttachedShaders(id, attachedCount, nullptr, attached.data());
    }

    bool ok = true;
    for (ShaderOpenGl* shader : distinctShaders()) {
        if (shader == nullptr || shader->getId() == 0) {
            __debugPrintf(__FILE__, __func__, __LINE__, shader != nullptr && shader->getError() ? LOG_LEVEL_DEBUG : LOG_LEVEL_ERROR,
                          "Can't detach shader. program:'%s', shader:'0x%p'", getName().c_str(), static_cast<void*>(shader));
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

// Builds the new program next to the old one and swaps only on success. Say id is 7 and the new
// object gets 9: a good link ends with 9 in use and 7 deleted, a failed one with 9 deleted and 7
// back in id.
bool ShaderProgramOpenGl::link() {
    // Must be asked before id changes, because getCurrentBindId() reads the id of the program on
    // top of the stack, which may be this one.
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
    // Runs after failures too, when some shaders may already be attached. It is skipped only when
    // no program object could be created.
    if (id != 0) {
        detach();
    }

    if (!ok) {
        if (id != 0) {
            glDeleteProgram(id);
        }
        id = previous;
        // The uniform setters and vertexColorSwitch were not touched on this path, so they still
        // fit the restored program. After a failed first link previous is 0, and the program stays
        // unlinked.
        linked = previouslyLinked && previous != 0;
        if (linked) {
            LOG_WARNING("Shader program keeps its last working link. program:'%s', programId:%d", getName().c_str(),
                        static_cast<int>(id));
        }
        return false;
    }

    linked = true;
    // A link can take a while in a software driver; it is a step of loading, not a hang.
    Watchdog::getInstance().madeProgress();
    LOG_INFO("Linked program. program:'%s', programId:%d, shaders:%d", getName().c_str(), static_cast<int>(id),
             static_cast<int>(shaders.size()));
    // Needs linked to be true and id to be the new object, and has to come before assignUniforms()
    // below, which would otherwise run setters made for the old one.
    determineUniforms();

    // Only a successful link gets here, so a program takes a default role no earlier than when it
    // can draw.
    const GraphicsSettings& graphics = Settings::demo.graphics;
    if (getName() == graphics.shaderProgramDefault) {
        shaderProgramDefault = this;
    }
    if (getName() == graphics.shaderProgramDefaultShadow) {
        shaderProgramDefaultShadow = this;
    }
    if (getName() == DEFAULT_UNLIT_NAME) {
        shaderProgramDefaultUnlit = this;
    }
    std::vector<ShaderOpenGl*> distinct = distinctShaders();
    // The scope is compared as well as the path, so a file from elsewhere with the same path does
    // not count as built in.
    auto builtIn = [&distinct](const char* name) {
        return std::any_of(distinct.begin(), distinct.end(), [name](ShaderOpenGl* shader) {
            return shader != nullptr && shader->getFileScope() == FileScope::EMBEDDED && shader->getFilePath() == name;
        });
    };
    // Exactly these two shaders and no third. A default program with a shader of the demo's own
    // gets false, and getDefaultInUse() then never swaps it for the unlit one.
    builtInDefault = distinct.size() == 2 && builtIn("_embedded/default.vs") && builtIn("_embedded/default.fs");

    // GL still has the old object current. Switching first lets the delete below take effect at
    // once, and the new object starts with its uniforms at their initial values, so they are
    // filled in here.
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

// Fails on a GL error as well as on a bad link status, so a link GL calls good is still refused
// when an error was raised along with it.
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
    // One extra zeroed character keeps the log a valid string, and makes it an empty one when the
    // driver gives no text.
    std::vector<GLchar> log(static_cast<size_t>(logLength > 0 ? logLength : 0) + 1, '\0');
    if (logLength > 0) {
        glGetProgramInfoLog(id, logLength, nullptr, log.data());
    }
    LOG_ERROR("Failed to successfully link shader program. program:'%s', programId:%d, log: %s", getName().c_str(),
              static_cast<int>(id), log.data());
    return false;
}

// Each bind() needs its own unbind(), even when the program is already on top.
void ShaderProgramOpenGl::bind() {
    bindStack.push_back(this);
    LOG_DEBUG("Binding shader program. program:'%s', programId:%d", getName().c_str(), static_cast<int>(id));
    glUseProgram(id);
    assignUniforms();
}

// Pops the top entry without comparing it with this program, so unbinding has to follow the
// reverse order of binding. With an empty stack it just makes the default program current.
void ShaderProgramOpenGl::unbind() {
    if (!bindStack.empty()) {
        bindStack.pop_back();
    }
    GLuint current = getCurrentBindId();
    LOG_DEBUG("Un/rebinding shader program. oldProgram:'%s', oldProgramId:%d, newProgramId:%d", getName().c_str(),
              static_cast<int>(id), static_cast<int>(current));
    // 0 when neither a stacked nor a default program is left, which leaves GL with no program.
    // Uniforms are not refreshed here; useCurrentBind() does that before the draw.
    glUseProgram(current);
}

// Chosen anew on each call, so the answer can change between two draws: with no active light the
// unlit program is returned, and once one light is active the normal default is. Null until a
// default program has linked.
ShaderProgramOpenGl* ShaderProgramOpenGl::getDefaultInUse() {
    // The same count the uniform "activeLightCount" of the default program would get.
    if (shaderProgramDefault != nullptr && shaderProgramDefault->builtInDefault && shaderProgramDefaultUnlit != nullptr &&
        shaderProgramDefaultUnlit->linked && LightManager::getInstance().getActiveLightCount() == 0) {
        return shaderProgramDefaultUnlit;
    }
    return shaderProgramDefault;
}

// Gives 0 when there is nothing to use, which is also GL's value for no program.
GLuint ShaderProgramOpenGl::getCurrentBindId() {
    if (!bindStack.empty()) {
        return bindStack.back()->id;
    }
    const ShaderProgramOpenGl* program = getDefaultInUse();
    return program != nullptr ? program->id : 0;
}

ShaderProgramOpenGl* ShaderProgramOpenGl::getCurrentBind() {
    return !bindStack.empty() ? bindStack.back() : getDefaultInUse();
}

// -1 means that there is no program, or that it has no active "enableVertexColor" uniform.
GLint ShaderProgramOpenGl::getCurrentBindVertexColorSwitch() {
    const ShaderProgramOpenGl* program = getCurrentBind();
    return program != nullptr ? program->vertexColorSwitch : -1;
}

void ShaderProgramOpenGl::setCurrentBindVertexColors(bool enabled) {
    ShaderProgramOpenGl* program = getCurrentBind();
    if (program == nullptr || program->vertexColorSwitch == -1) {
        return;
    }
    // The write is given a location but no program, so the cache of the program that owns the
    // location is made current around it. The earlier cache is put back in case this runs inside
    // another program's assignment.
    UniformCache* previous = UniformCache::current();
    UniformCache::setCurrent(&program->uniformCache);
    uniformWrite::int1(program->vertexColorSwitch, enabled ? 1 : 0);
    UniformCache::setCurrent(previous);
}

// Runs all setters even when the program was current already, because values such as time change
// between draws.
void ShaderProgramOpenGl::useCurrentBind() {
    ShaderProgramOpenGl* program = getCurrentBind();
    if (program == nullptr) {
        LOG_WARNING("Shader program is empty");
        return;
    }
    glUseProgram(program->id);
    program->assignUniforms();
}

// Answers for the program in use, not for a particular instance. The location holds only until
// that program is linked again.
GLint ShaderProgramOpenGl::getUniformLocation(const std::string& uniformName) {
    GLuint current = getCurrentBindId();
    if (current == 0) {
        LOG_WARNING("Requested uniform '%s' but no shader is bind!", uniformName.c_str());
        return -1;
    }
    return glGetUniformLocation(current, uniformName.c_str());
}

// Walks the active uniforms, so one that is declared but optimised away by the linker is not
// found. GL lists an array under its first element, so an array "a" has to be asked for as "a[0]".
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

// Runs the setters against the program GL has current, so glUseProgram() with this id has to come
// first, as in bind(), link() and useCurrentBind().
void ShaderProgramOpenGl::assignUniforms() {
    // The flat list spares a walk over the map on every draw. It points into the map's values, so
    // any change to uniforms must set settersChanged before the next run.
    if (settersChanged) {
        setters.clear();
        for (const auto& entry : uniforms) {
            // An empty function marks a removed setter and cannot be called.
            if (entry.second) {
                setters.push_back(&entry.second);
            }
        }
        settersChanged = false;
    }
    UniformCache* previous = UniformCache::current();
    // Each program has its own values in GL, so each has its own cache; sharing one would mix up
    // what was last written where.
    UniformCache::setCurrent(&uniformCache);
    for (const UniformFunction* setter : setters) {
        (*setter)();
    }
    UniformCache::setCurrent(previous);
}

// The location is only checked here and not stored, so the setter has to carry it itself. An empty
// setter turns off the automatic value and leaves the uniform to whoever writes it.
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
    settersChanged = true;
    return true;
}

// Rebuilds everything tied to the program object: setters, cached values and the vertex colour
// location. The sampler check comes last because it needs to know which samplers got a setter.
void ShaderProgramOpenGl::determineUniforms() {
    if (!linked) {
        LOG_ERROR("Shader must be linked in order to determine uniforms! name:'%s'", getName().c_str());
        return;
    }
    // Locations belong to one program object: entries kept from an earlier link would write
    // to whatever the new program has at those locations.
    uniforms.clear();
    uniformCache.clear();
    settersChanged = true;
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
            // GL counts the closing zero in the full length but not in the written one. A name of
            // 300 characters gives 301 here and so 300, which is over 255, while length says 255
            // and would hide the cut.
            int reportedLength = fullLength > 0 ? fullLength - 1 : static_cast<int>(length);
            if (reportedLength > UNIFORM_NAME_BUFFER - 1) {
                LOG_WARNING("Shader program '%s' uniform:'%s...' name oversized (%d/%d)", getName().c_str(), name,
                            static_cast<int>(UNIFORM_NAME_BUFFER), reportedLength);
                // A cut name could miss its uniform or hit another one, so it is left out of the
                // sampler check as well.
                continue;
            }
            determineUniform(name, type);
        }
        // Outside the branch above, so samplers of an unsupported type are still checked for unit
        // clashes.
        if (isSamplerType(glType)) {
            samplerTypes[name] = static_cast<GLint>(glType);
        }
    }
    checkSamplerUnits(samplerTypes);
}

// A uniform the table does not recognise gets no setter, and keeps the value it has in the
// program.
void ShaderProgramOpenGl::determineUniform(const std::string& uniformName, UniformType type) {
    GLint location = glGetUniformLocation(id, uniformName.c_str());
    UniformFunction setter = UniformTable::resolve(getName(), uniformName, location, type);
    if (setter) {
        setUniformFunction(uniformName, location, std::move(setter));
    }
}

// GL refuses to draw when two samplers of different types read the same unit. A sampler2D and a
// samplerCube both left on unit 0 give a warning here, at link time; two sampler2D on unit 0 are
// allowed.
void ShaderProgramOpenGl::checkSamplerUnits(const std::map<std::string, GLint>& samplerTypes) {
    // The unit each sampler reads at draw time: the auto-bound one, else what the program
    // holds now (0 unless the shader or a script set another).
    std::map<GLint, std::pair<std::string, GLint>> units;
    for (const auto& sampler : samplerTypes) {
        GLint unit = -1;
        // The table's unit applies only if a setter will really write it. determineUniforms() has
        // just rebuilt the map, so an entry means exactly that.
        if (getUniformType(static_cast<GLenum>(sampler.second)) == UniformType::SAMPLER && uniforms.count(sampler.first) != 0) {
            unit = UniformTable::samplerUnit(sampler.first);
        }
        // Reads the value from the program object by id, so this works without making it current.
        if (unit < 0) {
            GLint location = glGetUniformLocation(id, sampler.first.c_str());
            if (location < 0) {
                continue;
            }
            glGetUniformiv(id, location, &unit);
        }
        // The first sampler on a unit, in name order, stays the reference, and later ones are
        // compared with it alone.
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
