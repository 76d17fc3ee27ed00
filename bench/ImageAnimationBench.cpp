// CPU time per frame of a framework demo with many animated image definitions (1,000 by
// default), against a bare OpenGL loop that draws the same textured quads with the same
// animation, the same shader and the same uniforms, in the same run, on the same context, into
// the same canvas.
//
// Each definition animates position, angle, scale and colour (two primitives each). The bare
// loop evaluates the same lists in C++ and sets mvp, color and texture0 per quad. A third
// drawing shows where the framework's time goes: the engine's own quads, animated by the same
// C++ and drawn through the engine (uniform auto-binding, matrix stack, texture bind stack),
// without the script framework.
//
// Usage: image_animation_bench [frames] [definitions]   (default 200 frames of 1,000)
//        image_animation_bench scale [frames]           (100, 1,000 and 10,000, default 20 frames each)
// Headless without a display.

#include "BenchPlayer.h"
#include "graphics/Image.h"
#include "graphics/model/TexturedQuad.h"
#include "io/MemoryManager.h"

#include <epoxy/gl.h>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int COLUMNS = 40;
// Rows beyond the canvas height start again at the bottom (the 10,000 overlap).
constexpr int ROWS = 25;
constexpr double CANVAS_WIDTH = 1920.0;
constexpr double CANVAS_HEIGHT = 1080.0;
constexpr int IMAGE_SIZE = 64;
constexpr double ANIMATION_SECONDS = 10.0;

// The values every definition starts from and moves to, shared by the demo and the bare loop.
struct QuadAnimation {
    double x0, y0, x1, y1;
    double angle0, angle1;
    double scale0, scale1;
    double r, g, b, a0, a1;
};

QuadAnimation quadAnimation(int i) {
    QuadAnimation q {};
    q.x0 = 24.0 + (i % COLUMNS) * 48.0;
    q.y0 = 24.0 + ((i / COLUMNS) % ROWS) * 43.0;
    q.x1 = q.x0 + 20.0;
    q.y1 = q.y0 + 10.0;
    q.angle0 = 0.0;
    q.angle1 = 360.0;
    q.scale0 = 0.5;
    q.scale1 = 1.0;
    q.r = 255.0;
    q.g = (i * 7) % 256;
    q.b = (i * 13) % 256;
    q.a0 = 255.0;
    q.a1 = 128.0;
    return q;
}

std::string demoScript(int quads) {
    std::string definitions;
    for (int i = 0; i < quads; i++) {
        QuadAnimation q = quadAnimation(i);
        char definition[768];
        std::snprintf(definition, sizeof(definition),
                      "{start: 0, duration: 1000, layer: 1, image: 'quad.png',"
                      " position: [{x: %g, y: %g}, {duration: %g, x: %g, y: %g}],"
                      " angle: [{degreesZ: %g}, {duration: %g, degreesZ: %g}],"
                      " scale: [{uniform2d: %g}, {duration: %g, uniform2d: %g}],"
                      " color: [{r: %g, g: %g, b: %g, a: %g}, {duration: %g, a: %g}]},\n",
                      q.x0, q.y0, ANIMATION_SECONDS, q.x1, q.y1, q.angle0, ANIMATION_SECONDS, q.angle1, q.scale0,
                      ANIMATION_SECONDS, q.scale1, q.r, q.g, q.b, q.a0, ANIMATION_SECONDS, q.a1);
        definitions += definition;
    }
    return "Demo.prototype.init = function() {\n    this.loader.addAnimation([\n" + definitions + "    ]);\n};\n";
}

// The image's RGBA rows, top row first.
std::vector<unsigned char> quadPixels() {
    std::vector<unsigned char> pixels(IMAGE_SIZE * IMAGE_SIZE * 4);
    for (int y = 0; y < IMAGE_SIZE; y++) {
        for (int x = 0; x < IMAGE_SIZE; x++) {
            unsigned char* pixel = &pixels[(y * IMAGE_SIZE + x) * 4];
            bool light = ((x / 8) + (y / 8)) % 2 == 0;
            pixel[0] = light ? 240 : 40;
            pixel[1] = static_cast<unsigned char>(x * 4);
            pixel[2] = static_cast<unsigned char>(y * 4);
            pixel[3] = 255;
        }
    }
    return pixels;
}

std::string quadPng(const std::vector<unsigned char>& pixels) {
    std::string bytes;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
        },
        &bytes, IMAGE_SIZE, IMAGE_SIZE, 4, pixels.data(), IMAGE_SIZE * 4);
    return bytes;
}

// The bare program: the engine's own default shaders, a unit quad, the image as a texture.
struct BareQuads {
    GLuint program = 0;
    GLuint vao = 0;
    GLuint buffer = 0;
    GLuint texture = 0;
    GLint mvp = -1;
    GLint color = -1;
    GLint texture0 = -1;
    std::vector<QuadAnimation> quads;

    // `pixels` as the demo's PNG holds them, rows in file order, uploaded without a flip.
    void create(const std::vector<unsigned char>& pixels, int count) {
        // The program the engine draws unlit pictures with.
        program = bench::link(bench::builtInText("_embedded/defaultUnlit.vs"), bench::builtInText("_embedded/defaultUnlit.fs"));
        mvp = glGetUniformLocation(program, "mvp");
        color = glGetUniformLocation(program, "color");
        texture0 = glGetUniformLocation(program, "texture0");

        // x, y, z, u, v of two triangles.
        const float vertices[] = {-0.5f, -0.5f, 0.0f, 0.0f, 0.0f, 0.5f, -0.5f, 0.0f, 1.0f, 0.0f, 0.5f, 0.5f, 0.0f, 1.0f, 1.0f,
                                  -0.5f, -0.5f, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f,  0.0f, 1.0f, 1.0f, -0.5f, 0.5f, 0.0f, 0.0f, 1.0f};
        vao = bench::xyzUvVertexArray(vertices, std::size(vertices), buffer);

        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, IMAGE_SIZE, IMAGE_SIZE, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glBindTexture(GL_TEXTURE_2D, 0);

        for (int i = 0; i < count; i++) {
            quads.push_back(quadAnimation(i));
        }
    }

    void destroy() {
        glDeleteTextures(1, &texture);
        glDeleteBuffers(1, &buffer);
        glDeleteVertexArrays(1, &vao);
        glDeleteProgram(program);
    }

    static double mix(double a, double b, double time) {
        double p = time / ANIMATION_SECONDS;
        p = p < 0.0 ? 0.0 : (p > 1.0 ? 1.0 : p);
        return a + (b - a) * p;
    }

    void draw(double time) const {
        glUseProgram(program);
        glBindVertexArray(vao);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        glUniform1i(texture0, 0);
        glm::dmat4 projection = glm::ortho(0.0, CANVAS_WIDTH, 0.0, CANVAS_HEIGHT, -1.0, 1.0);
        for (const QuadAnimation& q : quads) {
            double scale = mix(q.scale0, q.scale1, time);
            glm::dmat4 model = glm::translate(glm::dmat4(1.0), glm::dvec3(mix(q.x0, q.x1, time), mix(q.y0, q.y1, time), 0.0));
            model = glm::rotate(model, glm::radians(mix(q.angle0, q.angle1, time)), glm::dvec3(0.0, 0.0, 1.0));
            model = glm::scale(model, glm::dvec3(scale * IMAGE_SIZE, scale * IMAGE_SIZE, 1.0));
            glm::mat4 matrix = glm::mat4(projection * model);
            glUniformMatrix4fv(mvp, 1, GL_FALSE, glm::value_ptr(matrix));
            glUniform4f(color, static_cast<float>(q.r / 255.0), static_cast<float>(q.g / 255.0), static_cast<float>(q.b / 255.0),
                        static_cast<float>(mix(q.a0, q.a1, time) / 255.0));
            glDrawArrays(GL_TRIANGLES, 0, 6);
        }
        glBindVertexArray(0);
        glUseProgram(0);
    }
};


// The engine's quads over the demo's image, animated like the definitions, drawn one by one.
struct EngineQuads {
    std::vector<TexturedQuad*> quads;
    std::vector<QuadAnimation> animations;

    bool create(int count) {
        Image* image = MemoryManager<Image>::getInstance().getResource("quad.png", false);
        if (image == nullptr) {
            return false;
        }
        for (int i = 0; i < count; i++) {
            TexturedQuad* quad = TexturedQuad::newInstance(image);
            if (quad == nullptr || !quad->init()) {
                delete quad;
                return false;
            }
            quads.push_back(quad);
            animations.push_back(quadAnimation(i));
        }
        return true;
    }

    void destroy() {
        for (TexturedQuad* quad : quads) {
            delete quad;
        }
        quads.clear();
    }

    void draw(double time) const {
        for (size_t i = 0; i < quads.size(); i++) {
            const QuadAnimation& q = animations[i];
            double scale = BareQuads::mix(q.scale0, q.scale1, time);
            TexturedQuad* quad = quads[i];
            quad->setAngle(0.0, 0.0, BareQuads::mix(q.angle0, q.angle1, time));
            quad->setScale(scale, scale, 1.0);
            quad->setPosition(BareQuads::mix(q.x0, q.x1, time), BareQuads::mix(q.y0, q.y1, time), 0.0);
            quad->setColor(q.r / 255.0, q.g / 255.0, q.b / 255.0, BareQuads::mix(q.a0, q.a1, time) / 255.0);
            quad->draw();
        }
    }
};

// Runs this bench for each count in a process of its own (the player starts once per process).
int runScale(const char* self, int frames) {
    for (int count : {100, 1000, 10000}) {
        std::string command = std::string(self) + " " + std::to_string(frames) + " " + std::to_string(count);
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "%s failed\n", command.c_str());
            return 1;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "scale") {
        int frames = argc > 2 ? std::atoi(argv[2]) : 20;
        if (frames < 1) {
            std::fprintf(stderr, "usage: %s scale [frames]\n", argv[0]);
            return 1;
        }
        return runScale(argv[0], frames);
    }
    int frames = argc > 1 ? std::atoi(argv[1]) : 200;
    int count = argc > 2 ? std::atoi(argv[2]) : 1000;
    if (frames < 1 || count < 1) {
        std::fprintf(stderr, "usage: %s [frames] [definitions]\n       %s scale [frames]\n", argv[0], argv[0]);
        return 1;
    }

    BenchPlayer player;
    std::vector<unsigned char> pixels = quadPixels();
    player.write("quad.png", quadPng(pixels));
    player.write("Demo.js", demoScript(count));
    if (!player.start(static_cast<unsigned>(CANVAS_WIDTH), static_cast<unsigned>(CANVAS_HEIGHT))) {
        std::fprintf(stderr, "The player did not start\n");
        return 1;
    }

    BareQuads bare;
    bare.create(pixels, count);
    EngineQuads engine;
    if (!engine.create(count)) {
        std::fprintf(stderr, "The engine's quads could not be made\n");
        return 1;
    }

    // Frames alternate, so all sides see the same caches, clocks and neighbours.
    std::vector<double> demoCpu, demoWall, bareCpu, bareWall, engineCpu;
    const int warmUp = 10;
    for (int frame = 0; frame < frames + warmUp; frame++) {
        double time = 1.0 + 8.0 * frame / (frames + warmUp);
        FrameCost demo = player.frame(time);
        FrameCost loop = player.frame(time, [&bare, time]() { bare.draw(time); });
        FrameCost quads = player.frame(time, [&engine, time]() { engine.draw(time); });
        if (frame >= warmUp) {
            demoCpu.push_back(demo.cpuSeconds);
            demoWall.push_back(demo.wallSeconds);
            bareCpu.push_back(loop.cpuSeconds);
            bareWall.push_back(loop.wallSeconds);
            engineCpu.push_back(quads.cpuSeconds);
        }
    }
    bare.destroy();
    engine.destroy();

    double frameworkCpu = median(demoCpu);
    double bareLoopCpu = median(bareCpu);
    double engineDrawCpu = median(engineCpu);
    std::printf("%d animated image definitions, %d frames (medians)\n", count, frames);
    std::printf("  framework: %8.3f ms CPU, %8.3f ms wall per frame\n", frameworkCpu * 1e3, median(demoWall) * 1e3);
    std::printf("  bare GL:   %8.3f ms CPU, %8.3f ms wall per frame\n", bareLoopCpu * 1e3, median(bareWall) * 1e3);
    std::printf("  ratio framework / bare, CPU time per frame: %.1f\n", bareLoopCpu > 0.0 ? frameworkCpu / bareLoopCpu : 0.0);
    std::printf("  ratio framework / bare, wall time per frame: %.1f\n",
                median(bareWall) > 0.0 ? median(demoWall) / median(bareWall) : 0.0);
    std::printf("  the engine's quads drawn without scripts: %8.3f ms CPU per frame, %.2f x bare; %.2f us per quad\n",
                engineDrawCpu * 1e3, bareLoopCpu > 0.0 ? engineDrawCpu / bareLoopCpu : 0.0, engineDrawCpu * 1e6 / count);
    std::printf("  so the script framework's own share: %8.3f ms CPU per frame\n", (frameworkCpu - engineDrawCpu) * 1e3);
    return 0;
}
