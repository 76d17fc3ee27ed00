#pragma once
// The player of a benchmark: a demo written into a temporary data folder, played by the engine
// itself in this process (headless when there is no display), with frames rendered at chosen
// demo times. A frame's drawing is either the demo's (Effect.run) or a function of the
// benchmark, so a framework demo and a bare OpenGL loop run in the same context, into the same
// canvas frame buffer, one frame after the other.

#include <epoxy/gl.h>

#include <cstddef>
#include <functional>
#include <vector>
#include <string>

struct FrameCost {
    double cpuSeconds = 0.0;   // CPU time of the drawing thread
    double wallSeconds = 0.0;  // until the GPU finished the frame
};

class BenchPlayer {
public:
    BenchPlayer();
    ~BenchPlayer();
    BenchPlayer(const BenchPlayer&) = delete;
    BenchPlayer& operator=(const BenchPlayer&) = delete;

    // Writes a file under the data folder and returns its path.
    std::string write(const std::string& name, const std::string& content) const;
    std::string dataPath() const { return root + "/data"; }

    // Opens a window of the canvas size and loads the demo; false when that failed.
    bool start(unsigned width, unsigned height);

    // Draws the frame at `seconds` of demo time, with `draw` as its drawing (the demo's when
    // empty), and measures the drawing alone: from its first call to the GPU's finishing it.
    FrameCost frame(double seconds, const std::function<void()>& draw = nullptr);

    // The drawing of the demo.
    static void drawDemo();

private:
    std::string root;
    bool started = false;
};

// Median of per-frame figures, to keep one slow frame (a page fault, the scheduler) out.
double median(std::vector<double> values);

// The bare OpenGL loops' helpers. A named namespace keeps `link` clear of the POSIX one.
namespace bench {

// A built-in text (an engine shader) by its "_embedded/..." name; the bench ends when it is missing.
std::string builtInText(const char* name);

// A compiled shader of `stage`; the bench ends when it does not compile.
GLuint compile(GLenum stage, const std::string& source);

// A program linked from a vertex and a fragment shader.
GLuint link(const std::string& vertexSource, const std::string& fragmentSource);

// A vertex array over `count` floats of x, y, z, u, v vertices: position in slot 0, texture
// coordinate in slot 1. `buffer` receives the buffer that holds them.
GLuint xyzUvVertexArray(const float* vertices, size_t count, GLuint& buffer);

}  // namespace bench
