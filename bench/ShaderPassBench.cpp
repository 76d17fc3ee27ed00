// Frame time of a full-screen Shadertoy-style shader through three frame-buffer passes at
// 1920 x 1080, as a framework demo against the same passes done with bare OpenGL, in the same
// run, on the same context, into the same canvas.
//
// The demo: the shader draws the built-in white picture into the frame buffer "scene"
// (passToFbo), then a two-shader chain takes "scene" through "P_pass_0" into "P" (each pass
// mixes its input with the plasma), and "P" is drawn onto the canvas. The bare loop: three
// frame buffers of the canvas size, the same shader source behind the same Shadertoy header,
// a full-screen quad per pass, and the last one drawn onto the canvas.
//
// Usage: shader_pass_bench [frames] [default|linear|definition]   (default 60 frames; headless
// without a display)
// With "linear" the demo asks for frame buffer textures without mipmaps (script.json
// "graphics": {"defaultFboTextureFilter": 1}); with "definition" its definitions ask it of their
// own frame buffers (passToFbo: {name: ..., filter: "linear"}), the settings left as they are;
// with none, all three run, each in a process of its own (the player starts once per process).

#include "BenchPlayer.h"

#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int WIDTH = 1920;
constexpr int HEIGHT = 1080;

const char* const SHADER = R"(
void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    vec2 uv = fragCoord / iResolution.xy;
    vec4 previous = texture(iChannel0, uv);
    float t = iTime * 0.6;
    float v = sin(uv.x * 10.0 + t);
    v += sin((uv.y * 10.0 + t) * 0.7);
    v += sin((uv.x + uv.y) * 8.0 + t * 1.3);
    v += sin(length(uv * 2.0 - 1.0) * 12.0 - t * 2.0);
    vec3 colour = 0.5 + 0.5 * cos(v + vec3(0.0, 2.0, 4.0));
    fragColor = vec4(mix(previous.rgb, colour, 0.5), 1.0);
}
)";

const char* const DEMO = R"(
Demo.prototype.init = function() {
    this.loader.addAnimation([
        {start: 0, duration: 1000, layer: 1, image: "_embedded/defaultWhite.png",
         shader: {name: "plasma.fs"}, passToFbo: {name: "scene"}},
        {start: 0, duration: 1000, layer: 2, image: "scene.color.fbo",
         shader: [{name: "plasma.fs"}, {name: "plasma.fs"}], passToFbo: {name: "P"}},
        {start: 0, duration: 1000, layer: 3, image: "P.color.fbo"}
    ]);
};
)";

// The same demo with the frame buffer filter in its definitions.
const char* const DEMO_LINEAR_FRAME_BUFFERS = R"(
Demo.prototype.init = function() {
    this.loader.addAnimation([
        {start: 0, duration: 1000, layer: 1, image: "_embedded/defaultWhite.png",
         shader: {name: "plasma.fs"}, passToFbo: {name: "scene", filter: "linear"}},
        {start: 0, duration: 1000, layer: 2, image: "scene.color.fbo",
         shader: [{name: "plasma.fs"}, {name: "plasma.fs"}], passToFbo: {name: "P", filter: "linear"}},
        {start: 0, duration: 1000, layer: 3, image: "P.color.fbo"}
    ]);
};
)";

const char* const BLIT_VERTEX = R"(#version 330 core
layout(location = 0) in vec3 vertexPosition;
layout(location = 1) in vec2 vertexTexCoord;
out vec2 texCoord;
void main() {
    texCoord = vertexTexCoord;
    gl_Position = vec4(vertexPosition, 1.0);
}
)";

const char* const BLIT_FRAGMENT = R"(#version 330 core
in vec2 texCoord;
out vec4 fragColor;
uniform sampler2D texture0;
void main() {
    fragColor = texture(texture0, texCoord);
}
)";

struct Target {
    GLuint framebuffer = 0;
    GLuint color = 0;
    GLuint depth = 0;
};

// With `engineLike`, the bare passes also do what the engine's frame buffers do besides the
// drawing, to show where the difference goes: depth textures instead of render buffers,
// mipmaps of both textures after every pass, and a clear of the canvas each time a pass
// returns to it.
struct BarePasses {
    bool engineLike = false;
    GLuint plasma = 0;
    GLuint blit = 0;
    GLint plasmaChannel0 = -1;
    GLint plasmaTime = -1;
    GLint plasmaResolution = -1;
    GLint blitTexture0 = -1;
    GLuint vao = 0;
    GLuint buffer = 0;
    GLuint white = 0;
    Target targets[3];

    void create() {
        plasma = bench::link(BLIT_VERTEX, bench::builtInText("_embedded/shadertoyBootstrap.fs.part") + SHADER);
        blit = bench::link(BLIT_VERTEX, BLIT_FRAGMENT);
        plasmaChannel0 = glGetUniformLocation(plasma, "iChannel0");
        plasmaTime = glGetUniformLocation(plasma, "iTime");
        plasmaResolution = glGetUniformLocation(plasma, "iResolution");
        blitTexture0 = glGetUniformLocation(blit, "texture0");

        const float vertices[] = {-1.0f, -1.0f, 0.0f, 0.0f, 0.0f, 1.0f, -1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f,
                                  -1.0f, -1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f,  0.0f, 1.0f, 1.0f, -1.0f, 1.0f, 0.0f, 0.0f, 1.0f};
        vao = bench::xyzUvVertexArray(vertices, std::size(vertices), buffer);

        std::vector<unsigned char> whitePixels(static_cast<size_t>(WIDTH) * HEIGHT * 4, 255);
        white = texture(GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, whitePixels.data());
        if (engineLike) {
            glBindTexture(GL_TEXTURE_2D, white);
            glGenerateMipmap(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, 0);
        }

        GLint previous = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
        for (Target& target : targets) {
            target.color = texture(GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            glGenFramebuffers(1, &target.framebuffer);
            glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.color, 0);
            if (engineLike) {
                target.depth = texture(GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE, nullptr);
                glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, target.depth, 0);
            } else {
                glGenRenderbuffers(1, &target.depth);
                glBindRenderbuffer(GL_RENDERBUFFER, target.depth);
                glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT, WIDTH, HEIGHT);
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target.depth);
            }
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                std::fprintf(stderr, "Bare frame buffer incomplete\n");
                std::exit(1);
            }
        }
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    }

    GLuint texture(GLint internalFormat, GLenum format, GLenum type, const void* pixels) const {
        GLuint id = 0;
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, WIDTH, HEIGHT, 0, format, type, pixels);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, engineLike ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
        return id;
    }

    void destroy() {
        for (Target& target : targets) {
            glDeleteFramebuffers(1, &target.framebuffer);
            if (engineLike) {
                glDeleteTextures(1, &target.depth);
            } else {
                glDeleteRenderbuffers(1, &target.depth);
            }
            glDeleteTextures(1, &target.color);
        }
        glDeleteTextures(1, &white);
        glDeleteBuffers(1, &buffer);
        glDeleteVertexArrays(1, &vao);
        glDeleteProgram(plasma);
        glDeleteProgram(blit);
    }

    void draw(double time) const {
        GLint canvas = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &canvas);
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);

        glBindVertexArray(vao);
        glActiveTexture(GL_TEXTURE0);
        glUseProgram(plasma);
        glUniform1i(plasmaChannel0, 0);
        glUniform1f(plasmaTime, static_cast<float>(time));
        glUniform3f(plasmaResolution, WIDTH, HEIGHT, static_cast<float>(WIDTH) / HEIGHT);
        glViewport(0, 0, WIDTH, HEIGHT);
        GLuint input = white;
        for (const Target& target : targets) {
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.framebuffer);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glBindTexture(GL_TEXTURE_2D, input);
            glDrawArrays(GL_TRIANGLES, 0, 6);
            input = target.color;
            if (engineLike) {
                glBindTexture(GL_TEXTURE_2D, target.color);
                glGenerateMipmap(GL_TEXTURE_2D);
                glBindTexture(GL_TEXTURE_2D, target.depth);
                glGenerateMipmap(GL_TEXTURE_2D);
                glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(canvas));
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            }
        }

        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(canvas));
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        glUseProgram(blit);
        glUniform1i(blitTexture0, 0);
        glBindTexture(GL_TEXTURE_2D, input);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindVertexArray(0);
        glUseProgram(0);
    }
};

}  // namespace

int main(int argc, char** argv) {
    int frames = argc > 1 ? std::atoi(argv[1]) : 60;
    std::string mode = argc > 2 ? argv[2] : "";
    bool linear = mode == "linear";
    bool definition = mode == "definition";
    if (frames < 1 || (argc > 2 && !linear && !definition && mode != "default")) {
        std::fprintf(stderr, "usage: %s [frames] [default|linear|definition]\n", argv[0]);
        return 1;
    }
    if (mode.empty()) {
        for (const char* settings : {"default", "linear", "definition"}) {
            std::string command = std::string(argv[0]) + " " + std::to_string(frames) + " " + settings;
            if (std::system(command.c_str()) != 0) {
                std::fprintf(stderr, "%s failed\n", command.c_str());
                return 1;
            }
        }
        return 0;
    }

    BenchPlayer player;
    if (linear) {
        player.write("script.json", R"({"length": 0, "song": "", "targetFps": 1000000, "graphics": {"defaultFboTextureFilter": 1}})");
    }
    player.write("plasma.fs", SHADER);
    player.write("Demo.js", definition ? DEMO_LINEAR_FRAME_BUFFERS : DEMO);
    if (!player.start(WIDTH, HEIGHT)) {
        std::fprintf(stderr, "The player did not start\n");
        return 1;
    }

    BarePasses bare;
    bare.create();
    BarePasses engineLike;
    engineLike.engineLike = true;
    engineLike.create();

    std::vector<double> demoWall, bareWall, demoCpu, bareCpu, engineLikeWall;
    const int warmUp = 5;
    for (int frame = 0; frame < frames + warmUp; frame++) {
        double time = 1.0 + 0.04 * frame;
        FrameCost demo = player.frame(time);
        FrameCost loop = player.frame(time, [&bare, time]() { bare.draw(time); });
        FrameCost like = player.frame(time, [&engineLike, time]() { engineLike.draw(time); });
        if (frame >= warmUp) {
            engineLikeWall.push_back(like.wallSeconds);
            demoWall.push_back(demo.wallSeconds);
            demoCpu.push_back(demo.cpuSeconds);
            bareWall.push_back(loop.wallSeconds);
            bareCpu.push_back(loop.cpuSeconds);
        }
    }
    bare.destroy();
    engineLike.destroy();

    double framework = median(demoWall);
    double bareLoop = median(bareWall);
    std::printf("Shadertoy shader through three %dx%d frame-buffer passes, %d frames (medians), %s\n", WIDTH, HEIGHT, frames,
                linear       ? "frame buffer textures without mipmaps (linear filter in the settings)"
                : definition ? "frame buffer textures without mipmaps (filter: \"linear\" in the definitions)"
                             : "default settings (mipmapped frame buffer textures)");
    std::printf("  framework: %8.3f ms wall, %8.3f ms CPU per frame\n", framework * 1e3, median(demoCpu) * 1e3);
    std::printf("  bare GL:   %8.3f ms wall, %8.3f ms CPU per frame\n", bareLoop * 1e3, median(bareCpu) * 1e3);
    std::printf("  ratio framework / bare, frame time: %.2f\n", bareLoop > 0.0 ? framework / bareLoop : 0.0);
    std::printf("  bare GL with the engine's frame buffer habits (depth textures, mipmaps of both textures after\n"
                "  every pass, a canvas clear on every return to it): %.3f ms, ratio framework / that: %.2f\n",
                median(engineLikeWall) * 1e3, median(engineLikeWall) > 0.0 ? framework / median(engineLikeWall) : 0.0);
    return 0;
}
