/*
 * Plays a demo inside the benchmark's own process and times single frames of it, with helpers for
 * bare OpenGL loops beside it. The constructor sets up the environment and a temporary folder,
 * write fills that folder, start brings the engine up on it, and frame then draws at a chosen
 * time. The engine's player, script engine and settings are shared by the whole process, so the
 * order is construct, write, start, then frame.
 */
#include "BenchPlayer.h"

#include "EnginePlayer.h"
#include "Settings.h"
#include "io/File.h"
#include "script/ScriptEngine.h"
#include "ui/Input.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace {

// Counts the calling thread only, so work done by other threads, such as a driver's own, shows up
// in the wall time alone.
double threadCpuSeconds() {
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

BenchPlayer::BenchPlayer() {
    // Without a display the window is an off-screen one; without a sound card audio is silent.
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
        // Values already in the environment win here and below, because the last argument is 0.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
    }
    setenv("SDL_AUDIODRIVER", "dummy", 0);

    std::string pattern = (std::filesystem::temp_directory_path() / "engine-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) {
        root = pattern;
    }
    if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
        std::filesystem::create_directories(root + "/runtime");
        // The runtime directory is meant to be accessible to its owner only, so the permissions
        // are narrowed before it is announced.
        std::filesystem::permissions(root + "/runtime", std::filesystem::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 0);
    }
    // A default script; a benchmark that writes its own script.json before start replaces it, as
    // write truncates an existing file.
    write("script.json", R"({"length": 0, "song": "", "targetFps": 1000000})");
}

// The player is shut down only if its init succeeded, and before the data folder it was started on
// is removed. The error code keeps a failed removal from throwing out of the destructor.
BenchPlayer::~BenchPlayer() {
    if (started) {
        EnginePlayer& player = EnginePlayer::getInstance();
        player.setDrawFunction(nullptr);
        player.exit();
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

// Missing folders in `name` are made too, so "shaders/a.fs" works at once.
std::string BenchPlayer::write(const std::string& name, const std::string& content) const {
    std::filesystem::path path = std::filesystem::path(root) / "data" / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
}

// The settings are filled in before the player's init. A user exit flagged after the first frame
// is reported as failure, though the player is up by then and the destructor still closes it.
bool BenchPlayer::start(unsigned width, unsigned height) {
    File::setProjectPath(dataPath());
    Settings::window.fullscreen = false;
    Settings::showMenu = false;
    Settings::window.verticalSync = false;
    Settings::window.width = width;
    Settings::window.height = height;
    // Warnings and errors only: the figures are the output.
    Settings::logger.logLevel = 3;
    EnginePlayer& player = EnginePlayer::getInstance();
    if (!ScriptEngine::getInstance().init()) {
        return false;
    }
    started = player.init();
    if (!started) {
        return false;
    }
    // The first frame loads the demo; the timer then stays where each frame puts it.
    player.processFrame();
    player.getTimer()->pause(true);
    return !player.getInput()->isUserExit();
}

void BenchPlayer::drawDemo() {
    ScriptEngine::getInstance().evalString("Effect.run(\"Demo\")");
}

// The timer is paused and set to `seconds` before drawing. The measuring function is installed for
// one mainScreenDraw and taken out again before returning, because it refers to local variables.
// If it is not called, both costs stay 0.
FrameCost BenchPlayer::frame(double seconds, const std::function<void()>& draw) {
    EnginePlayer& player = EnginePlayer::getInstance();
    Timer* timer = player.getTimer();
    timer->pause(true);
    timer->setTimeInSeconds(seconds);
    timer->update();

    FrameCost cost;
    // Binding the result to a const reference keeps it alive until the function ends.
    const std::function<void()>& drawing = draw ? draw : std::function<void()>(drawDemo);
    player.setDrawFunction([&cost, &drawing]() {
        // Work queued before the frame is not the frame's.
        glFinish();
        double cpu = threadCpuSeconds();
        double wall = wallSeconds();
        drawing();
        // OpenGL calls may return before their work is done, so the clocks are read only after
        // this wait.
        glFinish();
        cost.cpuSeconds = threadCpuSeconds() - cpu;
        cost.wallSeconds = wallSeconds() - wall;
    });
    player.forceRedraw();
    player.mainScreenDraw();
    player.setDrawFunction(nullptr);
    return cost;
}

// Takes its own copy to sort. An even count gives the upper of the two middle values, so 1, 2, 3,
// 4 gives 3; an empty list gives 0.
double median(std::vector<double> values) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

namespace bench {

std::string builtInText(const char* name) {
    File file(name);
    if (!file.load()) {
        std::fprintf(stderr, "Cannot read %s\n", name);
        std::exit(1);
    }
    // Built as a C string, so the text ends at the first zero byte.
    return reinterpret_cast<const char*>(file.getData());
}

GLuint compile(GLenum stage, const std::string& source) {
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
        std::fprintf(stderr, "Bare shader does not compile: %s\n", log);
        std::exit(1);
    }
    return shader;
}

GLuint link(const std::string& vertexSource, const std::string& fragmentSource) {
    GLuint program = glCreateProgram();
    GLuint vertex = compile(GL_VERTEX_SHADER, vertexSource);
    GLuint fragment = compile(GL_FRAGMENT_SHADER, fragmentSource);
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // An attached shader is only marked here; OpenGL frees it once the program lets go of it.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    return program;
}

GLuint xyzUvVertexArray(const float* vertices, size_t count, GLuint& buffer) {
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &buffer);
    // The attribute pointers below record whichever buffer is bound now, so this has to come
    // before them.
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(float)), vertices, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    // A vertex takes 5 floats, 20 bytes, and its texture coordinate starts after 3 of them, at
    // byte 12.
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    glBindVertexArray(0);
    return vao;
}

}  // namespace bench
