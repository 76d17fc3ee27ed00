#include "graphics/ShaderOpenGl.h"

#include "Logger.h"
#include "time/Watchdog.h"
#include "Settings.h"
#include "graphics/Graphics.h"
#include "graphics/ShaderProgramOpenGl.h"
#include "graphics/ShaderMessage.h"
#include "graphics/ShaderSourceLimits.h"
#include "graphics/ShadertoySource.h"
#include "io/ProcessRunner.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

bool validatorChecked = false;
// The validator could not be run on a temporary file (no writable temporary folder, a command
// that does not start): shaders are compiled without it, said once.
bool validationUnavailable = false;

// Validation cannot run: one warning, then every shader is compiled without it.
bool skipValidation(const std::string& why) {
    if (!validationUnavailable) {
        validationUnavailable = true;
        LOG_WARNING("%s; shaders are compiled without GLSL validation from now on", why.c_str());
    }
    return true;
}

const char* const LINE_DIRECTIVE = "#line 1\n";

std::string joinArguments(const std::vector<std::string>& arguments) {
    std::string joined;
    for (const std::string& argument : arguments) {
        if (!joined.empty()) {
            joined += ' ';
        }
        joined += argument;
    }
    return joined;
}

// The platform's temporary folder: TMPDIR as POSIX names it, TMP as some set-ups do, else /tmp.
std::string temporaryDirectory() {
    for (const char* variable : {"TMPDIR", "TMP"}) {
        const char* value = getenv(variable);
        if (value != nullptr && value[0] != '\0') {
            std::string directory = value;
            while (directory.size() > 1 && directory.back() == '/') {
                directory.pop_back();
            }
            return directory;
        }
    }
    return "/tmp";
}

// Replaces the first occurrence of the placeholder in the whole argument list, inside the one
// argument that holds it: whatever the value contains, it stays that single argument.
void replaceFirst(std::vector<std::string>& arguments, const std::string& placeholder, const std::string& value) {
    for (std::string& argument : arguments) {
        size_t found = argument.find(placeholder);
        if (found != std::string::npos) {
            argument.replace(found, placeholder.size(), value);
            return;
        }
    }
}

}  // namespace

ShaderOpenGl::ShaderOpenGl(std::string path) : Shader(std::move(path)) {
}

ShaderOpenGl::~ShaderOpenGl() {
    free();
    // Copied first: a program removing this shader edits the list being walked.
    std::vector<ShaderProgramOpenGl*> programs = shaderPrograms;
    shaderPrograms.clear();
    for (ShaderProgramOpenGl* program : programs) {
        program->forgetShader(this);
    }
}

GLenum ShaderOpenGl::getShaderType() const {
    std::string extension = getFileExtensionLowerCase();
    if (extension == "fs") {
        return GL_FRAGMENT_SHADER;
    }
    if (extension == "vs") {
        return GL_VERTEX_SHADER;
    }
    if (extension == "gs") {
        return GL_GEOMETRY_SHADER;
    }
    return 0;
}

GLenum ShaderOpenGl::determineShaderType() {
    GLenum type = getShaderType();
    if (type == 0) {
        LOG_WARNING("File extension not recognized. file:'%s'", getFilePath().c_str());
    }
    return type;
}

const char* ShaderOpenGl::getValidatorStageName(GLenum type) {
    switch (type) {
    case GL_FRAGMENT_SHADER:
        return "frag";
    case GL_VERTEX_SHADER:
        return "vert";
    case GL_GEOMETRY_SHADER:
        return "geom";
    default:
        return nullptr;
    }
}

void ShaderOpenGl::resetValidatorCheck() {
    validatorChecked = false;
    validationUnavailable = false;
}

bool ShaderOpenGl::isSupported() {
    return determineShaderType() != 0;
}

bool ShaderOpenGl::isLoaded() {
    return getData() != nullptr && id != 0;
}

bool ShaderOpenGl::generate() {
    GLenum type = getShaderType();
    if (type == 0) {
        LOG_ERROR("Could not process shader. File type not supported. file:'%s'", getFilePath().c_str());
        return false;
    }
    free();
    id = glCreateShader(type);
    if (id == 0) {
        Graphics::getInstance().handleErrors();
        LOG_ERROR("Could not create shader. file:'%s'", getFilePath().c_str());
        return false;
    }
    return true;
}

void ShaderOpenGl::free() {
    if (id == 0) {
        return;
    }
    LOG_DEBUG("Freeing shader. file:'%s', shaderId:%d", getFilePath().c_str(), static_cast<int>(id));
    glDeleteShader(id);
    if (Graphics::getInstance().handleErrors()) {
        LOG_ERROR("Could not delete shader. file:'%s'", getFilePath().c_str());
    }
    id = 0;
}

bool ShaderOpenGl::addShaderProgram(ShaderProgram* program) {
    shaderPrograms.push_back(static_cast<ShaderProgramOpenGl*>(program));
    return true;
}

bool ShaderOpenGl::removeShaderProgram(ShaderProgram* program) {
    auto found = std::find(shaderPrograms.begin(), shaderPrograms.end(), static_cast<ShaderProgramOpenGl*>(program));
    if (found == shaderPrograms.end()) {
        return false;
    }
    shaderPrograms.erase(found);
    return true;
}

bool ShaderOpenGl::load() {
    Watchdog::Scope watched(Watchdog::getInstance().isWatching() ? "shader '" + getFilePath() + "'" : std::string(), Watchdog::REPORTS_ONLY);
    setLoadedModifiedTime(lastModified());
    const char* path = getFilePath().c_str();
    if (!isFile()) {
        LOG_ERROR("Not a file. file:'%s'", path);
        setFailure("not a file");
        return false;
    }
    if (getShaderType() == 0) {
        LOG_ERROR("File type not supported. file:'%s'", path);
        return false;
    }
    if (!loadRaw()) {
        setFailure("could not read the file");
        return false;
    }
    // The validator sees exactly the text that is compiled, header included; the header ends
    // with a #line directive, so both name the lines of the author's own file.
    if (isShadertoyShader()) {
        if (!makeShadertoyBootstrap() && !commonFile.empty()) {
            return false;
        }
    }
    if (!isWithinSourceLimits() || (Settings::gui.tool && !validate())) {
        return false;
    }
    // The validator's run can take a while; it was a step of loading, not a hang.
    Watchdog::getInstance().madeProgress();

    // The working object stays aside until the new text has compiled.
    GLuint previous = id;
    id = 0;
    if (!generate()) {
        id = previous;
        setFailure("could not create a shader object");
        return false;
    }

    bool compiled = false;
    const GLchar* source = reinterpret_cast<const GLchar*>(getData());
    glShaderSource(id, 1, &source, nullptr);
    if (Graphics::getInstance().handleErrors()) {
        LOG_ERROR("Invalid shader source. file:'%s', length:%d", path, static_cast<int>(getDataLength()));
        setFailure("invalid shader source");
    } else {
        glCompileShader(id);
        compiled = checkCompileStatus();
    }

    if (!compiled) {
        glDeleteShader(id);
        id = previous;
        if (previous != 0) {
            LOG_WARNING("Keeping the last working version of the shader. file:'%s', shaderId:%d", path,
                        static_cast<int>(previous));
        }
        return false;
    }

    if (previous != 0) {
        LOG_DEBUG("Freeing shader. file:'%s', shaderId:%d", path, static_cast<int>(previous));
        glDeleteShader(previous);
    }
    setError(false);

    // Copied first: linking may add the built-in shaders to programs, which edits these lists.
    std::vector<ShaderProgramOpenGl*> programs = shaderPrograms;
    for (ShaderProgramOpenGl* program : programs) {
        program->link();
    }
    return true;
}

bool ShaderOpenGl::isShadertoyShader() {
    if (getShaderType() != GL_FRAGMENT_SHADER || getData() == nullptr) {
        return false;
    }
    return isShadertoySource(reinterpret_cast<const char*>(getData()), static_cast<size_t>(getDataLength()));
}

bool ShaderOpenGl::makeShadertoyBootstrap() {
    LOG_DEBUG("Bootstrapping shader with the Shadertoy header shader. file:'%s'", getFilePath().c_str());

    // A missing or unreadable header leaves the text as it is: the compiler then says what is
    // wrong (no main) and the player runs on.
    File header("_embedded/shadertoyBootstrap.fs.part");
    if (!header.exists()) {
        LOG_ERROR("Could not find shadertoyBootstrap.fs.part!");
        return false;
    }
    if (!header.loadRaw()) {
        LOG_ERROR("Loading the Shadertoy bootstrap failed. file:'%s'", header.getFilePath().c_str());
        return false;
    }

    // The header's lines are not the author's: "#line 1" makes the compiler and the validator
    // count the author's first line as line 1 (GLSL 3.30 and later number the line after the
    // directive with its value). A header without a final newline gets one first. A common
    // file goes between them as source string 1, so a message names its own line there.
    uint64_t headerLength = header.getDataLength();
    const char* headerText = reinterpret_cast<const char*>(header.getData());
    bool endsWithNewline = headerLength > 0 && headerText[headerLength - 1] == '\n';
    std::string middle = endsWithNewline ? "" : "\n";
    if (!commonFile.empty()) {
        File common(commonFile);
        if (!common.isFile() || !common.loadRaw()) {
            LOG_ERROR("Could not read the Shadertoy common file '%s' of shader '%s': %s; check the name in the definition's "
                      "'common'", commonFile.c_str(), getFilePath().c_str(),
                      common.exists() ? "it is not a readable file" : ("not found at " + File::describePlacesLookedIn(commonFile)).c_str());
            setFailure("common file '" + commonFile + "' not readable");
            return false;
        }
        middle += "#line 1 1\n";
        middle.append(reinterpret_cast<const char*>(common.getData()), static_cast<size_t>(common.getDataLength()));
        middle += "\n#line 1 0\n";
    } else {
        middle += LINE_DIRECTIVE;
    }
    uint64_t sourceLength = getDataLength();
    uint64_t total = headerLength + middle.size() + sourceLength;
    unsigned char* buffer = new (std::nothrow) unsigned char[total + 1]();
    if (buffer == nullptr) {
        LOG_FATAL("Out of memory in shader bootstrapping");
        return false;
    }
    memcpy(buffer, header.getData(), headerLength);
    memcpy(buffer + headerLength, middle.data(), middle.size());
    memcpy(buffer + headerLength + middle.size(), getData(), sourceLength);
    setData(buffer, total);
    return true;
}

std::string ShaderOpenGl::sourceFileName(int source) const {
    return source == 1 && !commonFile.empty() ? commonFile : getFilePath();
}

bool ShaderOpenGl::isWithinSourceLimits() {
    const ShaderLimitBreach breach =
        measureShaderSource(reinterpret_cast<const char*>(getData()), static_cast<size_t>(getDataLength()), Settings::limits);
    if (!breach.exceeded()) {
        return true;
    }
    std::string place = breach.line > 0 ? ", line:" + std::to_string(breach.line) : "";
    LOG_ERROR("Shader refused before compiling: %s (%s). file:'%s'%s. %s; or raise %s in your own settings file if you trust "
              "the shader.",
              breach.found.c_str(), breach.setting.c_str(), getFilePath().c_str(), place.c_str(), breach.advice.c_str(),
              breach.setting.c_str());
    setFailure(breach.found + " (" + breach.setting + ")", breach.line);
    return false;
}

bool ShaderOpenGl::validate() {
    GuiSettings& gui = Settings::gui;
    const char* path = getFilePath().c_str();
    if (!gui.glslValidator) {
        LOG_TRACE("Omitted GLSL validation, validation disabled in settings. file:'%s'", path);
        return true;
    }

    if (!validatorChecked) {
        validatorChecked = true;
        if (ProcessRunner::run(ProcessRunner::splitArguments(gui.glslValidatorHealthCommand)) != 0) {
            gui.glslValidator = false;
            LOG_WARNING("Could not find GLSL validator. command:'%s'", gui.glslValidatorHealthCommand.c_str());
            return true;
        }
    }

    if (getData() == nullptr || getDataLength() == 0) {
        LOG_WARNING("Shader has no data, can't validate. file:'%s'", path);
        return false;
    }
    if (validationUnavailable) {
        LOG_TRACE("Omitted GLSL validation, the validator cannot run here. file:'%s'", path);
        return true;
    }

    // A unique name created exclusively (mkstemps), so nothing can be planted under it; the
    // stage as its extension lets a command without "<type>" still work.
    const char* stage = getValidatorStageName(getShaderType());
    std::string suffix = std::string(".") + (stage != nullptr ? stage : "glsl");
    std::string pattern = temporaryDirectory() + "/engine_glsl_XXXXXX" + suffix;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int descriptor = mkstemps(name.data(), static_cast<int>(suffix.size()));
    std::string temporaryFile(name.data());
    if (descriptor < 0) {
        return skipValidation(std::string("Could not open temporary file for writing. temporaryFile:'") + temporaryFile + "' (" +
                              strerror(errno) + "); set TMPDIR to a writable folder to validate shaders");
    }
    const unsigned char* data = getData();
    uint64_t length = getDataLength();
    uint64_t written = 0;
    while (written < length) {
        ssize_t result = ::write(descriptor, data + written, static_cast<size_t>(length - written));
        if (result < 0 && errno == EINTR) {
            continue;
        }
        if (result <= 0) {
            break;
        }
        written += static_cast<uint64_t>(result);
    }
    bool closed = close(descriptor) == 0;
    if (written < length || !closed) {
        unlink(temporaryFile.c_str());
        return skipValidation(std::string("Could not write temporary file. temporaryFile:'") + temporaryFile + "', shader:'" + path +
                              "', writtenBytes:" + std::to_string(written));
    }

    std::vector<std::string> command = ProcessRunner::splitArguments(gui.glslValidatorCommand);
    replaceFirst(command, "<type>", stage != nullptr ? stage : "");
    replaceFirst(command, "<file>", temporaryFile);

    // One run gives both the verdict and, for a rejected shader, the validator's report.
    std::string results;
    int returnCode = ProcessRunner::run(command, &results);
    unlink(temporaryFile.c_str());
    if (returnCode == 0) {
        return true;
    }
    if (returnCode == ProcessRunner::START_FAILED) {
        return skipValidation("Could not run validator. command:'" + joinArguments(command) + "', shader:'" + path + "'");
    }
    // The first line (all the terminal shows) names the author's file, line and first error.
    ShaderMessage first = ShaderMessage::firstError(results);
    std::string inFile = sourceFileName(first.source);
    std::string place = first.line > 0 ? inFile + ":" + std::to_string(first.line) : inFile;
    LOG_WARNING("Shader not valid GLSL. shader:'%s', returnCode:%d, first error: %s: %s. Validation results:\n%s", path,
                returnCode, place.c_str(), first.text.c_str(), results.c_str());
    recordFailure(first);
    return false;
}

bool ShaderOpenGl::checkCompileStatus() {
    bool result = true;
    const char* path = getFilePath().c_str();
    int length = static_cast<int>(getDataLength());
    if (Graphics::getInstance().handleErrors()) {
        result = false;
        LOG_ERROR("Error in shader. shaderId:%d, file:'%s', length:%d", static_cast<int>(id), path, length);
    }

    GLint logLength = 0;
    glGetShaderiv(id, GL_INFO_LOG_LENGTH, &logLength);
    std::vector<GLchar> log(static_cast<size_t>(logLength > 0 ? logLength : 0) + 1, '\0');
    if (logLength > 0) {
        glGetShaderInfoLog(id, logLength, nullptr, log.data());
    }

    GLint status = GL_FALSE;
    glGetShaderiv(id, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) {
        LOG_ERROR("Failed to successfully compile shader. shaderId:%d, file:'%s', log: %s", static_cast<int>(id), path,
                  log.data());
        ShaderMessage first = ShaderMessage::firstError(log.data());
        if (first.text.empty()) {
            first.text = "failed to compile";
        }
        if (first.source == 1 && !commonFile.empty()) {
            LOG_ERROR("The first error is in the common file: %s:%d: %s", commonFile.c_str(), first.line, first.text.c_str());
        }
        recordFailure(first);
        return false;
    }
    if (getFileScope() == FileScope::EMBEDDED) {
        LOG_DEBUG("Compiled shader. shaderId:%d, file:'%s', log: %s", static_cast<int>(id), path, log.data());
    } else {
        LOG_INFO("Compiled shader. shaderId:%d, file:'%s', log: %s", static_cast<int>(id), path, log.data());
    }
    return result;
}

void ShaderOpenGl::recordFailure(const ShaderMessage& first) {
    // The overlay names this file; an error in the common file says where it is instead.
    if (first.source == 1 && !commonFile.empty()) {
        setFailure(commonFile + ":" + std::to_string(first.line) + ": " + first.text);
    } else {
        setFailure(first.text, first.line);
    }
}
