// How long a demo maker waits for a saved file: from a shader's rename-over save (as editors
// save) to the first frame whose canvas shows it, over many saves, in tool mode with the
// watcher's own settings. Prints the median and the worst against the goal the settings set:
// the median within one watcher sleep + the grace period + one frame (the median frame of the
// run), the worst within 1.5 times that.
//
//     hot_reload_bench [saves] [fileRefreshThreadSleep ms] [fileModifyGracePeriod ms] [validator 1|0]
//
// With the validator (tool mode's default when glslangValidator is installed) every reload
// also waits for that program to run.

#include "BenchPlayer.h"

#include "EnginePlayer.h"
#include "Settings.h"
#include "graphics/Fbo.h"
#include "graphics/TextureOpenGl.h"
#include "io/FileRefreshManager.h"
#include "time/Timer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string shader(int red) {
    return "void mainImage(out vec4 fragColor, in vec2 fragCoord) {\n"
           "    fragColor = vec4(" +
           std::to_string(red) + ".0 / 255.0, 0.0, 0.0, 1.0);\n}\n";
}

// The red of the canvas's centre pixel.
int centreRed() {
    Fbo* canvas = EnginePlayer::getInstance().getMainOutputFbo();
    auto* texture = canvas != nullptr ? dynamic_cast<TextureOpenGl*>(canvas->getColorTexture()) : nullptr;
    if (texture == nullptr) {
        return -1;
    }
    std::vector<unsigned char> pixels(static_cast<size_t>(texture->getWidth()) * texture->getHeight() * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, texture->getId());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    size_t centre = (static_cast<size_t>(texture->getHeight() / 2) * texture->getWidth() + texture->getWidth() / 2) * 4;
    return pixels[centre];
}

}  // namespace

int main(int argc, char** argv) {
    int saves = argc > 1 ? std::atoi(argv[1]) : 40;
    BenchPlayer bench;
    Settings::gui.tool = true;
    if (argc > 2) {
        Settings::gui.fileRefreshThreadSleep = std::atoi(argv[2]);
    }
    if (argc > 3) {
        Settings::gui.fileModifyGracePeriod = std::atoi(argv[3]);
    }
    if (argc > 4) {
        Settings::gui.glslValidator = std::atoi(argv[4]) != 0;
    }
    const std::string path = bench.write("tint.fs", shader(0));
    bench.write("Demo.js",
                "Demo.prototype.init = function() {\n"
                "    this.loader.addAnimation([{start: 0, duration: 1000, layer: 1, image: '_embedded/defaultWhite.png',\n"
                "        scale: [{uniform2d: 100}], shader: {name: 'tint.fs'}}]);\n"
                "};\n"
                "Demo.prototype.run = function() { this.player.drawAnimation(this.loader); };\n");
    if (!bench.start(320, 180)) {
        std::fprintf(stderr, "could not start the player\n");
        return 1;
    }
    EnginePlayer& player = EnginePlayer::getInstance();
    player.getTimer()->pause(false);

    std::vector<double> latencies;
    std::vector<double> toMarked;
    std::vector<double> frameTimes;
    int frames = 0;
    FileRefreshManager* refresh = player.getFileRefreshManager();
    for (int save = 1; save <= saves; save++) {
        int red = 40 + (save * 37) % 200;
        bench.write("tint.fs.saving", shader(red));
        auto saved = Clock::now();
        std::rename((path + ".saving").c_str(), path.c_str());
        bool shown = false;
        bool marked = false;
        while (Clock::now() - saved < std::chrono::seconds(10)) {
            if (!marked && refresh->isModified()) {
                marked = true;
                toMarked.push_back(std::chrono::duration<double, std::milli>(Clock::now() - saved).count());
            }
            auto frameStart = Clock::now();
            player.processFrame();
            frameTimes.push_back(std::chrono::duration<double, std::milli>(Clock::now() - frameStart).count());
            frames++;
            if (centreRed() == red) {
                shown = true;
                break;
            }
        }
        if (!shown) {
            std::fprintf(stderr, "save %d never reached the screen\n", save);
            return 1;
        }
        latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - saved).count());
    }

    std::sort(latencies.begin(), latencies.end());
    std::sort(toMarked.begin(), toMarked.end());
    std::printf("save to first frame showing it (%d saves, %d frames; watcher sleep %d ms, grace %d ms, validator %s):\n", saves,
                frames, Settings::gui.fileRefreshThreadSleep, Settings::gui.fileModifyGracePeriod,
                Settings::gui.glslValidator ? "on" : "off");
    std::sort(frameTimes.begin(), frameTimes.end());
    const double frame = frameTimes[frameTimes.size() / 2];
    const double bound = Settings::gui.fileRefreshThreadSleep + Settings::gui.fileModifyGracePeriod + frame;
    const double median = latencies[latencies.size() / 2];
    std::printf("  median %.1f ms   worst %.1f ms   best %.1f ms   (a frame: median %.1f ms)\n", median, latencies.back(),
                latencies.front(), frame);
    std::printf("  goal: median within sleep + grace + frame = %.1f ms: %s (%.2fx); worst within 1.5x that = %.1f ms: %s (%.2fx)\n",
                bound, median <= bound ? "met" : "NOT met", median / bound, 1.5 * bound,
                latencies.back() <= 1.5 * bound ? "met" : "NOT met", latencies.back() / bound);
    if (!toMarked.empty()) {
        std::printf("  of which save to marked by the watcher: median %.1f ms   worst %.1f ms\n", toMarked[toMarked.size() / 2],
                    toMarked.back());
    }
    return 0;
}
