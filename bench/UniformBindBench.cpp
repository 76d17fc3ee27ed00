// CPU cost of the uniform auto-binding alone: how long filling in a linked program's uniforms
// takes right before a draw (ShaderProgram::useCurrentBind), for the built-in program that every
// image definition draws with and for a Shadertoy-style program. No draw call is made, so the
// figure is the engine's own work per draw plus the glUniform calls it issues.
//
// Usage: uniform_bind_bench [binds]   (default 200,000; headless without a display)

#include "BenchPlayer.h"
#include "graphics/ShaderProgram.h"
#include "io/MemoryManager.h"

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double threadCpuSeconds() {
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

const char* const DEMO = R"(
Demo.prototype.init = function() {
    this.loader.addAnimation([
        {start: 0, duration: 1000, layer: 1, image: "_embedded/defaultWhite.png"},
        {start: 0, duration: 1000, layer: 2, image: "_embedded/defaultWhite.png",
         shader: {name: "toy.fs"}}
    ]);
};
)";

const char* const TOY_SHADER = R"(
void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    vec2 uv = fragCoord / iResolution.xy;
    fragColor = vec4(uv, 0.5 + 0.5 * sin(iTime), 1.0) * texture(iChannel0, uv);
}
)";

// Nanoseconds of CPU per bind of `program`, the median of a few rounds of `binds` binds.
double nanosecondsPerBind(ShaderProgram* program, long binds) {
    std::vector<double> rounds;
    for (int round = 0; round < 5; round++) {
        program->bind();
        double start = threadCpuSeconds();
        for (long i = 0; i < binds; i++) {
            ShaderProgram::useCurrentBind();
        }
        double seconds = threadCpuSeconds() - start;
        program->unbind();
        rounds.push_back(seconds * 1e9 / static_cast<double>(binds));
    }
    return median(rounds);
}

}  // namespace

int main(int argc, char** argv) {
    long binds = argc > 1 ? std::atol(argv[1]) : 200000;
    if (binds <= 0) {
        std::fprintf(stderr, "usage: uniform_bind_bench [binds > 0]\n");
        return 2;
    }
    BenchPlayer player;
    player.write("Demo.js", DEMO);
    player.write("toy.fs", TOY_SHADER);
    if (!player.start(640, 360)) {
        std::fprintf(stderr, "could not start the demo\n");
        return 1;
    }
    // One frame of the demo links the programs its definitions draw with.
    player.frame(0.5);

    std::printf("uniform auto-binding, CPU time per bind (median of 5 rounds of %ld binds)\n", binds);
    bool found = false;
    for (const auto& entry : MemoryManager<ShaderProgram>::getInstance().getResources()) {
        ShaderProgram* program = entry.second;
        if (program == nullptr || !program->isLinked()) {
            continue;
        }
        found = true;
        std::printf("  %-40s %8.1f ns\n", program->getName().c_str(), nanosecondsPerBind(program, binds));
    }
    if (!found) {
        std::fprintf(stderr, "no linked program to bind\n");
        return 1;
    }
    return 0;
}
