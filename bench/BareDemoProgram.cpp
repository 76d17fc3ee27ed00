/*
 * Does a demo's start-up work with plain OpenGL calls, as a process of its own, so its cost can be
 * set against the engine's. surveyEngine runs the engine once and turns its log into an
 * EngineWork, which save writes to a text file. startBareProgram then starts the bench binary
 * again with that file's path, and runBareProgram does the listed work there and prints its memory
 * figures. An EngineWork needs at least one frame buffer, because the first one gives the canvas
 * size. Errors end the process with a message rather than reach the caller.
 */
#include "BareDemoProgram.h"

#include "BenchPlayer.h"
#include "BundledDemo.h"
#include "graphics/ShadertoySource.h"
#include "io/EmbeddedResourceManager.h"
#include "io/File.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <fcntl.h>
#include <stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>

namespace bareDemo {

namespace {

// Being marked noreturn lets decodeSong end in a call to this without returning a value.
[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::exit(1);
}

// A file's bytes by the engine's name for it: the built-in files are compiled into the engine,
// so they are read through its File as the engine reads them.
std::string readNamed(const std::string& name) {
    File file(name);
    if (!file.loadRaw()) {
        fail("Cannot read " + name);
    }
    // The copy is made by length, so zero bytes inside a picture do not cut it short, and it stays
    // valid after `file` is destroyed.
    return std::string(reinterpret_cast<const char*>(file.getData()), static_cast<size_t>(file.getDataLength()));
}

// The text the engine compiles: a Shadertoy shader gets the built-in header and a line directive.
std::string shaderText(const std::string& name) {
    std::string text = readNamed(name);
    if (isShadertoySource(text.data(), text.size())) {
        std::string header = readNamed("_embedded/shadertoyBootstrap.fs.part");
        // Without a newline at its end, the header's last line would run into the #line directive,
        // which must stand on a line of its own.
        if (!header.empty() && header.back() != '\n') {
            header += '\n';
        }
        text = header + "#line 1\n" + text;
    }
    return text;
}

// The stage follows from the extension alone: "a.vs" is a vertex shader, "a.gs" a geometry shader,
// and whatever else comes, such as "a.fs", a fragment shader. A compile error ends the process
// inside bench::compile.
GLuint compileShader(const std::string& name) {
    const std::string extension = std::filesystem::path(name).extension().string();
    GLenum stage = extension == ".vs" ? GL_VERTEX_SHADER : (extension == ".gs" ? GL_GEOMETRY_SHADER : GL_FRAGMENT_SHADER);
    return bench::compile(stage, shaderText(name));
}

// Adds the picture's decoded size to `decodedBytes`, so the caller can pass one counter through
// many uploads. The mip levels are not counted.
GLuint uploadPicture(const std::string& name, size_t& decodedBytes) {
    std::string bytes = readNamed(name);
    int width = 0;
    int height = 0;
    int channels = 0;
    // The decoder gives the top row first while OpenGL takes the first row as the bottom one, so
    // the rows are flipped on load.
    stbi_set_flip_vertically_on_load(1);
    unsigned char* pixels = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                  static_cast<int>(bytes.size()), &width, &height, &channels, 4);
    if (pixels == nullptr) {
        fail("Cannot decode " + name);
    }
    // Four channels are asked for whatever the file holds, so each pixel counts four bytes: a
    // 256x256 picture adds 262144.
    decodedBytes += static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    stbi_image_free(pixels);
    return texture;
}

// The song as 16-bit PCM, held whole as a player holds it.
std::vector<char> decodeSong(const std::string& dataPath) {
    // With an error code a folder that cannot be opened gives an empty loop instead of an
    // exception, and so ends in the message below. The first file with the exact extension ".ogg"
    // is taken.
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dataPath, error)) {
        if (entry.is_regular_file() && entry.path().extension() == ".ogg") {
            return bundledDemo::decodeSong(entry.path().string());
        }
    }
    fail("No song under " + dataPath);
}

// The OpenGL names of one frame buffer and its two textures; nothing here deletes them, they live
// as long as the context.
struct FrameBuffer {
    GLuint id = 0;
    GLuint color = 0;
    GLuint depth = 0;
};

// A frame buffer as the engine makes one: RGBA colour (mip levels made when first sampled
// smaller, so level 0 alone here) and a depth texture, no render buffer.
FrameBuffer makeFrameBuffer(unsigned width, unsigned height) {
    FrameBuffer buffer;
    glGenTextures(1, &buffer.color);
    glBindTexture(GL_TEXTURE_2D, buffer.color);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // A null pointer allocates the storage and leaves its contents undefined, so a buffer has to
    // be cleared before its pixels mean anything.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    glGenTextures(1, &buffer.depth);
    glBindTexture(GL_TEXTURE_2D, buffer.depth);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &buffer.id);
    glBindFramebuffer(GL_FRAMEBUFFER, buffer.id);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, buffer.color, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, buffer.depth, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        fail("The bare program's frame buffer is not complete");
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return buffer;
}

// A quad over the whole viewport in the engine's vertex layout (position, texture coordinate).
GLuint screenQuad() {
    // Six vertices of five floats make two triangles, which is where the count of 6 in the draw
    // call comes from.
    const float vertices[] = {-1, -1, 0, 0, 0, 1, -1, 0, 1, 0, 1, 1, 0, 1, 1, -1, -1, 0, 0, 0, 1, 1, 0, 1, 1, -1, 1, 0, 0, 1};
    GLuint buffer = 0;
    return bench::xyzUvVertexArray(vertices, std::size(vertices), buffer);
}

}  // namespace

// Program lines are separated by tabs, so shader names may contain spaces. A program of a.vs and
// b.fs becomes "program", tab, "a.vs", tab, "b.fs". load depends on these exact prefixes, so both
// must change together.
void EngineWork::save(const std::string& file) const {
    std::ofstream out(file);
    for (const std::string& picture : pictures) {
        out << "picture " << picture << "\n";
    }
    for (const std::vector<std::string>& shaders : programs) {
        out << "program";
        for (const std::string& shader : shaders) {
            out << "\t" << shader;
        }
        out << "\n";
    }
    for (const auto& size : frameBuffers) {
        out << "fbo " << size.first << " " << size.second << "\n";
    }
}

// Reads back what save wrote, keeping the order within each kind. Lines with an unknown prefix are
// skipped, and a file that cannot be opened gives empty lists.
EngineWork EngineWork::load(const std::string& file) {
    EngineWork work;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("picture ", 0) == 0) {
            work.pictures.push_back(line.substr(8));
        } else if (line.rfind("program", 0) == 0) {
            std::vector<std::string> shaders;
            // The rest of the line starts with a tab, so the first field is empty and is dropped
            // below; the shader names follow.
            std::stringstream fields(line.substr(7));
            std::string shader;
            while (std::getline(fields, shader, '\t')) {
                if (!shader.empty()) {
                    shaders.push_back(shader);
                }
            }
            work.programs.push_back(shaders);
        } else if (line.rfind("fbo ", 0) == 0) {
            unsigned width = 0;
            unsigned height = 0;
            if (std::sscanf(line.c_str() + 4, "%u %u", &width, &height) == 2) {
                work.frameBuffers.emplace_back(width, height);
            }
        }
    }
    return work;
}

EngineWork surveyEngine(const std::string& engine, const std::string& dataPath) {
    bundledDemo::WorkFolder folder;
    // The end time of 0.01 s lies before the second frame, which at 60 fps would come at about
    // 0.0167 s.
    pid_t pid = bundledDemo::startEngine(
        engine, dataPath, {"--log-level=0", "--export=" + folder.path() + "/frame.rgb24,start=0,end=0.01,fps=60"}, folder);
    long peak = 0;
    if (bundledDemo::waitForEngine(pid, peak) != 0) {
        fail("The engine's survey run failed; see its log");
    }
    // These patterns are tied to the wording of the engine's log messages. If a message changes,
    // its items silently vanish from the survey; only missing programs or frame buffers are
    // noticed at the end.
    const std::regex picture(R"(Loaded image\. file:'([^']*)')");
    const std::regex attached(R"(Attached shader to program\. program:'([^']*)', shader:'([^']*)')");
    const std::regex frameBuffer(R"(Created FBO\. name:'[^']*' id:\d+ dimensions:(\d+)x(\d+))");
    EngineWork work;
    std::map<std::string, size_t> programIndex;
    std::ifstream log(folder.path() + "/stdout.log");
    std::string line;
    std::smatch match;
    while (std::getline(log, line)) {
        if (std::regex_search(line, match, picture)) {
            work.pictures.push_back(match[1]);
        } else if (std::regex_search(line, match, attached)) {
            // A program's index is its place in work.programs at first sight. The first name gets
            // 0 and a new entry; when the same name comes again, emplace keeps the 0 and its next
            // shader joins that entry, even if lines of other programs lie between.
            auto found = programIndex.emplace(match[1], work.programs.size());
            if (found.second) {
                work.programs.emplace_back();
            }
            work.programs[found.first->second].push_back(match[2]);
        } else if (std::regex_search(line, match, frameBuffer)) {
            work.frameBuffers.emplace_back(std::stoul(match[1]), std::stoul(match[2]));
        }
    }
    if (work.frameBuffers.empty() || work.programs.empty()) {
        fail("The engine's log of its survey run names no frame buffer or no program");
    }
    return work;
}

int runBareProgram(const EngineWork& work, const std::string& dataPath, const std::string& frameFile) {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
        // The last argument 0 keeps a driver the caller has already chosen.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
    }
    // The work names its files as the engine does, so the project path and the built-in files are
    // set up before the first one is read.
    File::setProjectPath(dataPath);
    EmbeddedResourceManager::getInstance().createEmbeddedResources();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fail(std::string("SDL_Init: ") + SDL_GetError());
    }
    const unsigned width = work.frameBuffers.front().first;
    const unsigned height = work.frameBuffers.front().second;
    // SDL applies these attributes when the window and context are created, so they have to be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, static_cast<int>(width),
                                          static_cast<int>(height), SDL_WINDOW_OPENGL);
    SDL_GLContext context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
    if (context == nullptr) {
        fail(std::string("No OpenGL context: ") + SDL_GetError());
    }

    size_t decodedBytes = 0;
    std::vector<GLuint> textures;
    for (const std::string& picture : work.pictures) {
        textures.push_back(uploadPicture(picture, decodedBytes));
    }
    // The PCM stays in this variable until the function returns, so it is still part of the
    // resident set when that is measured.
    std::vector<char> song = decodeSong(dataPath);
    decodedBytes += song.size();

    // Shaders are kept by file name, so one attached to several programs is compiled once and
    // shared.
    std::map<std::string, GLuint> shaders;
    std::vector<GLuint> programs;
    for (const std::vector<std::string>& files : work.programs) {
        GLuint program = glCreateProgram();
        for (const std::string& file : files) {
            auto found = shaders.find(file);
            if (found == shaders.end()) {
                found = shaders.emplace(file, compileShader(file)).first;
            }
            glAttachShader(program, found->second);
        }
        glLinkProgram(program);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (!linked) {
            fail("The bare program cannot link a program");
        }
        programs.push_back(program);
    }

    std::vector<FrameBuffer> frameBuffers;
    for (const auto& size : work.frameBuffers) {
        frameBuffers.push_back(makeFrameBuffer(size.first, size.second));
    }

    // One frame: every program covers the canvas once, over the first picture.
    GLuint quad = screenQuad();
    // This stays bound through the drawing and the read-back, since glReadPixels takes its pixels
    // from the bound frame buffer.
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffers.front().id);
    glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // No sampler uniform is set, so samplers keep their default, texture unit 0. Making the frame
    // buffers left a depth texture bound there, which this replaces.
    glBindTexture(GL_TEXTURE_2D, textures.empty() ? 0 : textures.front());
    for (GLuint program : programs) {
        glUseProgram(program);
        // A program without one of these uniforms gets location -1, which OpenGL ignores, so the
        // same calls serve every program.
        glUniformMatrix4fv(glGetUniformLocation(program, "mvp"), 1, GL_FALSE, identity);
        glUniform3f(glGetUniformLocation(program, "iResolution"), static_cast<float>(width), static_cast<float>(height), 1.0f);
        glUniform4f(glGetUniformLocation(program, "color"), 1.0f, 1.0f, 1.0f, 1.0f);
        glBindVertexArray(quad);
        glDrawArrays(GL_TRIANGLES, 0, 6);
    }
    std::vector<unsigned char> frame(static_cast<size_t>(width) * height * 3);
    // Rows are packed without padding to match the vector's size. With the default alignment of 4,
    // a width of 1366 would need 4100 bytes a row instead of 4098 and write past the end.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGB, GL_UNSIGNED_BYTE, frame.data());
    if (!frameFile.empty()) {
        // There is no O_CREAT, so the path must exist already. Opening a FIFO waits here until its
        // reader has opened the other end. A short write counts as failure.
        int out = open(frameFile.c_str(), O_WRONLY);
        if (out < 0 || write(out, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) {
            fail("The bare program cannot write its frame to " + frameFile);
        }
        close(out);
    }

    // The resident set is read before the context and window go, while textures, programs and PCM
    // are still held.
    std::printf("%ld %zu\n", bundledDemo::residentKilobytes(getpid()), decodedBytes);
    std::fflush(stdout);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

// The caller owns the child and has to wait for it. `self` must be a path, as execl does not
// search PATH. An empty `frameFile` is still passed as an argument, so the positions stay fixed.
pid_t startBareProgram(const std::string& self, const std::string& workFile, const std::string& dataPath,
                       const std::string& frameFile, int output) {
    pid_t pid = fork();
    if (pid < 0) {
        fail("Cannot start the bare program");
    }
    if (pid == 0) {
        dup2(output, 1);
        execl(self.c_str(), self.c_str(), "--bare", workFile.c_str(), dataPath.c_str(), frameFile.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit leaves the stdio buffers copied from the parent
        // unflushed, so nothing is printed twice.
        _exit(127);
    }
    return pid;
}

}  // namespace bareDemo
