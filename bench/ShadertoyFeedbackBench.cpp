// Frame time of a Shadertoy multipass effect at 1920 x 1080: three feedback buffers (each reads
// its own last frame and another buffer) and the image pass, as one framework definition
// against the same passes done with bare OpenGL and the same ping-pong (two float textures a
// buffer, swapped after its pass), in the same run, on the same context, into the same canvas.
//
// Usage: shadertoy_feedback_bench [frames] [rgba32f|rgba16f]   (default 60 frames, rgba32f;
// headless without a display)

#include "BenchPlayer.h"

#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

// Size of the player, of the bare textures and of the iResolution the bare shaders get.
constexpr int WIDTH = 1920;
constexpr int HEIGHT = 1080;
// The script in demo(), the initial values of front and the image pass's channel list spell out
// three buffers, so a change here has to reach them too.
constexpr int BUFFERS = 3;

// Both sides run this same text. The weights add up to 1, so the feedback cannot grow without
// bound: with own and other at 0.4 and a colour of 1, the result is 0.4 * 0.95 + 0.05 = 0.43. The
// second lookup shrinks the coordinates about the centre: 0 becomes 0.005, 0.5 stays, 1 becomes
// 0.995.
const char* const BUFFER_PASS = R"(
void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    vec2 uv = fragCoord / iResolution.xy;
    vec4 own = texture(iChannel0, uv);
    vec4 other = texture(iChannel1, uv * 0.99 + 0.005);
    float t = iTime * 0.6 + float(iFrame) * 0.001;
    float v = sin(uv.x * 10.0 + t) + sin((uv.y * 10.0 + t) * 0.7);
    vec3 colour = 0.5 + 0.5 * cos(v + vec3(0.0, 2.0, 4.0));
    fragColor = vec4(mix(own.rgb * 0.9 + other.rgb * 0.1, colour, 0.05), 1.0);
}
)";

const char* const IMAGE_PASS = R"(
void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    vec2 uv = fragCoord / iResolution.xy;
    fragColor = vec4((texture(iChannel0, uv).rgb + texture(iChannel1, uv).rgb + texture(iChannel2, uv).rgb) / 3.0, 1.0);
}
)";

// The place in a channels list is the iChannel number, so each buffer has itself on 0 and its
// neighbour on 1. The format is pasted in between quotes as it is; main() lets only two values
// through.
std::string demo(const std::string& format) {
    return "Demo.prototype.init = function() {\n"
           "    this.loader.setScene('main', {useFbo: false});\n"
           "    this.loader.addAnimation({start: 0, duration: 1000, layer: 1, shadertoy: {\n"
           "        bufferA: {file: 'buffer.fs', format: '" + format + "', channels: ['bufferA', 'bufferC']},\n"
           "        bufferB: {file: 'buffer.fs', format: '" + format + "', channels: ['bufferB', 'bufferA']},\n"
           "        bufferC: {file: 'buffer.fs', format: '" + format + "', channels: ['bufferC', 'bufferB']},\n"
           "        image: {file: 'image.fs', channels: ['bufferA', 'bufferB', 'bufferC']}\n"
           "    }});\n};\n";
}

// The quad's corners are already clip coordinates, so no matrix is needed.
const char* const VERTEX = R"(#version 330 core
layout(location = 0) in vec3 vertexPosition;
layout(location = 1) in vec2 vertexTexCoord;
out vec2 texCoord;
void main() {
    texCoord = vertexTexCoord;
    gl_Position = vec4(vertexPosition.xy, 0.0, 1.0);
}
)";

struct Program {
    GLuint id = 0;
    GLint time = -1;
    GLint frame = -1;
    GLint resolution = -1;
    GLint channels[3] = {-1, -1, -1};

    void link(const std::string& fragment) {
        // The built-in part has to come first: the passes use iTime, iResolution and the channels
        // without declaring them.
        id = bench::link(VERTEX, bench::builtInText("_embedded/shadertoyBootstrap.fs.part") + fragment);
        time = glGetUniformLocation(id, "iTime");
        frame = glGetUniformLocation(id, "iFrame");
        resolution = glGetUniformLocation(id, "iResolution");
        for (int unit = 0; unit < 3; unit++) {
            // The buffer pass reads no iChannel2 and the image pass no iTime or iFrame. Their
            // locations come back as -1, which glUniform ignores, so use() can set the full list
            // for either program.
            channels[unit] = glGetUniformLocation(id, ("iChannel" + std::to_string(unit)).c_str());
        }
    }

    // The program is made current first because glUniform writes to the current one. Channel n
    // reads texture unit n, the numbering bindChannels() fills.
    void use(double seconds, int frameCount) const {
        glUseProgram(id);
        glUniform1f(time, static_cast<float>(seconds));
        glUniform1i(frame, frameCount);
        glUniform3f(resolution, WIDTH, HEIGHT, static_cast<float>(WIDTH) / HEIGHT);
        for (int unit = 0; unit < 3; unit++) {
            glUniform1i(channels[unit], unit);
        }
    }
};

// Each buffer: two float textures, each with its own frame buffer; `front` is the last picture.
struct BareFeedback {
    // Has to be set before create(), which allocates the textures with it.
    GLint internalFormat = GL_RGBA32F;
    Program buffer;
    Program image;
    GLuint vao = 0;
    GLuint vertexBuffer = 0;
    GLuint textures[BUFFERS][2] = {};
    GLuint framebuffers[BUFFERS][2] = {};
    // Side 0 is what the first frame reads, and create() has cleared it.
    int front[BUFFERS] = {0, 0, 0};
    int frameCount = 0;

    void create() {
        buffer.link(BUFFER_PASS);
        image.link(IMAGE_PASS);
        // Two triangles covering the canvas, each vertex x, y, z, u, v: 30 floats make the 6
        // vertices that draw() asks for.
        const float vertices[] = {-1.0f, -1.0f, 0.0f, 0.0f, 0.0f, 1.0f, -1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f,
                                  -1.0f, -1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f,  0.0f, 1.0f, 1.0f, -1.0f, 1.0f, 0.0f, 0.0f, 1.0f};
        vao = bench::xyzUvVertexArray(vertices, std::size(vertices), vertexBuffer);
        GLint previous = 0;
        // The frame buffer bound on entry is remembered and bound again at the end, so the player
        // finds its own target in place.
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
        for (int b = 0; b < BUFFERS; b++) {
            for (int side = 0; side < 2; side++) {
                GLuint& texture = textures[b][side];
                glGenTextures(1, &texture);
                glBindTexture(GL_TEXTURE_2D, texture);
                glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, WIDTH, HEIGHT, 0, GL_RGBA, GL_FLOAT, nullptr);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
                glGenFramebuffers(1, &framebuffers[b][side]);
                glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[b][side]);
                glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
                // Without a complete frame buffer the passes would draw nothing and the timing
                // would mean nothing, so the program ends here.
                if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                    std::fprintf(stderr, "Bare frame buffer incomplete\n");
                    std::exit(1);
                }
                const GLfloat clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
                // The textures are allocated without data and their content is undefined. The
                // first frame already reads them, and a stray value would live on through the
                // feedback.
                glClearBufferfv(GL_COLOR, 0, clear);
            }
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    }

    void destroy() {
        for (int b = 0; b < BUFFERS; b++) {
            glDeleteFramebuffers(2, framebuffers[b]);
            glDeleteTextures(2, textures[b]);
        }
        glDeleteBuffers(1, &vertexBuffer);
        glDeleteVertexArrays(1, &vao);
        glDeleteProgram(buffer.id);
        glDeleteProgram(image.id);
    }

    // The place in the list is the texture unit: {0, 2} puts buffer A's last picture on unit 0 and
    // C's on unit 1. Units beyond the list keep what they had.
    void bindChannels(std::initializer_list<int> buffers) const {
        int unit = 0;
        for (int b : buffers) {
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit++));
            glBindTexture(GL_TEXTURE_2D, textures[b][front[b]]);
        }
        glActiveTexture(GL_TEXTURE0);
    }

    // Each call moves the effect one frame on by swapping the sides and raising the count, so it
    // is not a repeatable draw. It saves the target, the viewport, blending and the depth test,
    // and puts them back.
    void draw(double time) {
        GLint canvas = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &canvas);
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        GLboolean blend = glIsEnabled(GL_BLEND);
        GLboolean depth = glIsEnabled(GL_DEPTH_TEST);
        // The side drawn into still holds the picture of two frames ago, which blending could mix
        // into the new one.
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glBindVertexArray(vao);
        // Set once for all the buffers, since they share the program and its values; only the
        // target and the textures change between passes.
        buffer.use(time, frameCount);
        glViewport(0, 0, WIDTH, HEIGHT);
        // Buffer b reads itself and the one before it (A reads C), as the demo's channels say.
        for (int b = 0; b < BUFFERS; b++) {
            // Draws into the side that is not being read: with front 0 the target is side 1.
            // Reading a texture while rendering to it is undefined in OpenGL.
            int back = 1 - front[b];
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffers[b][back]);
            // Adding BUFFERS keeps the remainder from going negative: for b = 0 it is (0 + 3 - 1)
            // % 3 = 2.
            bindChannels({b, (b + BUFFERS - 1) % BUFFERS});
            glDrawArrays(GL_TRIANGLES, 0, 6);
            // Swapped at once, not after the loop, so B already reads the A of this frame and C
            // the B of this frame, while A has read the C of the last one.
            front[b] = back;
        }
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(canvas));
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        image.use(time, frameCount);
        bindChannels({0, 1, 2});
        glDrawArrays(GL_TRIANGLES, 0, 6);
        // Counts down so that unit 0 is the active one at the end.
        for (int unit = 2; unit >= 0; unit--) {
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        glBindVertexArray(0);
        glUseProgram(0);
        if (blend == GL_TRUE) {
            glEnable(GL_BLEND);
        }
        if (depth == GL_TRUE) {
            glEnable(GL_DEPTH_TEST);
        }
        frameCount++;
    }
};

}  // namespace

int main(int argc, char** argv) {
    int frames = argc > 1 ? std::atoi(argv[1]) : 60;
    std::string format = argc > 2 ? argv[2] : "rgba32f";
    // The format goes into the script's text and picks the bare texture format, so anything but
    // the two known names is turned down before either is made.
    if (frames < 1 || (format != "rgba32f" && format != "rgba16f")) {
        std::fprintf(stderr, "usage: %s [frames] [rgba32f|rgba16f]\n", argv[0]);
        return 1;
    }

    BenchPlayer player;
    player.write("script.json", R"({"length": 0, "song": "", "targetFps": 1000000})");
    player.write("buffer.fs", BUFFER_PASS);
    player.write("image.fs", IMAGE_PASS);
    player.write("Demo.js", demo(format));
    if (!player.start(WIDTH, HEIGHT)) {
        std::fprintf(stderr, "The player did not start\n");
        return 1;
    }

    BareFeedback bare;
    // Keeps the bare textures at the precision the script asks for; otherwise the two sides would
    // move different amounts of memory.
    bare.internalFormat = format == "rgba16f" ? GL_RGBA16F : GL_RGBA32F;
    bare.create();

    std::vector<double> demoWall, bareWall, demoCpu, bareCpu;
    const int warmUp = 5;
    // The bare buffers build on their own past, so the five warm-up rounds also move its pictures
    // on: the first round kept draws with iFrame at 5.
    for (int frame = 0; frame < frames + warmUp; frame++) {
        double time = 0.5 + 0.04 * frame;
        FrameCost effect = player.frame(time);
        FrameCost loop = player.frame(time, [&bare, time]() { bare.draw(time); });
        if (frame >= warmUp) {
            demoWall.push_back(effect.wallSeconds);
            demoCpu.push_back(effect.cpuSeconds);
            bareWall.push_back(loop.wallSeconds);
            bareCpu.push_back(loop.cpuSeconds);
        }
    }
    bare.destroy();

    double framework = median(demoWall);
    double bareLoop = median(bareWall);
    std::printf("Shadertoy effect: three %dx%d %s feedback buffers and the image pass, %d frames (medians)\n", WIDTH, HEIGHT,
                format.c_str(), frames);
    std::printf("  framework: %8.3f ms wall, %8.3f ms CPU per frame\n", framework * 1e3, median(demoCpu) * 1e3);
    std::printf("  bare GL:   %8.3f ms wall, %8.3f ms CPU per frame\n", bareLoop * 1e3, median(bareCpu) * 1e3);
    // Above 1 the framework is the slower: 4 ms against 2 ms prints 2.00. A bare median of zero
    // prints 0.00 instead of dividing by it.
    std::printf("  ratio framework / bare, frame time: %.2f\n", bareLoop > 0.0 ? framework / bareLoop : 0.0);
    return 0;
}
