// CPU cost of binding frame buffers: 100,000 binds (each a bind and the unbind back to the
// frame buffer below it) of the engine's canvas in one frame, through the engine's Fbo (its bind
// stack, the held frame buffer of an export) against the same binds as bare OpenGL calls, in
// the same frame, the same context and the same run.
//
// Usage: fbo_bind_bench [binds]   (default 100,000; headless without a display)

#include "BenchPlayer.h"

#include "EnginePlayer.h"
#include "graphics/FboOpenGl.h"

#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    const long binds = argc > 1 ? std::atol(argv[1]) : 100000;
    if (binds <= 0) {
        std::fprintf(stderr, "usage: fbo_bind_bench [binds > 0]\n");
        return 2;
    }
    BenchPlayer player;
    player.write("Demo.js", "Demo.prototype.init = function() {};\n");
    if (!player.start(640, 360)) {
        std::fprintf(stderr, "could not start the demo\n");
        return 1;
    }
    auto* canvas = dynamic_cast<FboOpenGl*>(EnginePlayer::getInstance().getMainOutputFbo());
    if (canvas == nullptr) {
        std::fprintf(stderr, "no canvas frame buffer\n");
        return 1;
    }

    // Frames alternate between the two, so both see the same caches and neighbours.
    std::vector<double> engine;
    std::vector<double> bare;
    for (int round = 0; round < 7; round++) {
        engine.push_back(player.frame(0.0, [canvas, binds]() {
                                   for (long i = 0; i < binds; i++) {
                                       canvas->bind();
                                       canvas->unbind();
                                   }
                               }).cpuSeconds);
        bare.push_back(player.frame(0.0, [canvas, binds]() {
                                 GLint below = 0;
                                 glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &below);
                                 for (long i = 0; i < binds; i++) {
                                     glBindFramebuffer(GL_FRAMEBUFFER, canvas->getId());
                                     glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(below));
                                 }
                             }).cpuSeconds);
    }
    const double engineMs = median(engine) * 1e3;
    const double bareMs = median(bare) * 1e3;
    std::printf("%ld frame-buffer binds in one frame, CPU time (median of 7 frames)\n", binds);
    std::printf("  engine (Fbo::bind, unbind): %8.2f ms\n", engineMs);
    std::printf("  bare OpenGL:                %8.2f ms\n", bareMs);
    std::printf("  ratio: %.2fx (goal: at most 1.5x)\n", bareMs > 0.0 ? engineMs / bareMs : 0.0);
    return 0;
}
