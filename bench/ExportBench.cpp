// Video export throughput against the encoder's own limit. The engine exports a demo (a cheap
// full-canvas shader, so drawing is not what is measured) through ffmpeg with the default
// encoder settings; then ffmpeg encodes the very same raw frames again, read from a file, with
// the same settings. The ratio engine / ffmpeg-from-file tells how much of the encoder's speed
// the export keeps: read-back, row flips and the pipe should cost next to nothing.
// Also printed: the drawing alone and a raw export to a file (no encoder): the engine's side.
// And the limit a pipelined export can reach on this machine: drawing, reading back and
// writing a frame takes the engine some CPU time, encoding it takes ffmpeg some more; with both
// running side by side on all cores, no export can go faster than the cores divided by the sum.
//
// Usage: export_bench [frames] [width] [height]   (default 240 frames, 1920 x 1080; headless
// without a display). Run on a Release build.

#include "BenchPlayer.h"

#include "EnginePlayer.h"
#include "capture/EncoderCommand.h"
#include "capture/Recorder.h"
#include "graphics/Fbo.h"
#include "io/ProcessRunner.h"
#include "time/Timer.h"

#include <epoxy/gl.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const DEMO = R"(
Demo.prototype.init = function() {
    this.loader.addAnimation([
        {start: 0, duration: 100000, layer: 1, image: "_embedded/defaultWhite.png", scale: [{uniform2d: 10000}],
         shader: {name: "moving.fs"}}
    ]);
};
Demo.prototype.run = function() { this.player.drawAnimation(this.loader); };
)";

// Moving bands and a gradient: every frame differs, as in a real demo, so the encoder works.
const char* const SHADER = R"(
void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    vec2 uv = fragCoord / iResolution.xy;
    float band = 0.5 + 0.5 * sin(uv.x * 20.0 + iTime * 3.0);
    fragColor = vec4(uv.x, band, uv.y, 1.0);
}
)";

// CPU seconds (user and system) spent so far by this process or by its finished children.
double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
    const unsigned frames = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 240;
    const unsigned width = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 1920;
    const unsigned height = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 1080;
    const double fps = 60.0;

    BenchPlayer bench;
    bench.write("moving.fs", SHADER);
    bench.write("Demo.js", DEMO);
    if (!bench.start(width, height)) {
        fprintf(stderr, "Could not start the player\n");
        return 1;
    }
    Fbo* canvas = EnginePlayer::getInstance().getMainOutputFbo();
    const std::string folder = std::filesystem::path(bench.dataPath()).parent_path().string();
    const std::string raw = folder + "/frames.rgb24";
    const double seconds = frames / fps;

    auto exportOnce = [&](bool encode, const std::string& output) {
        Recorder recorder;
        recorder.setEncode(encode);
        recorder.setEncodeCommand(EncoderCommand::SILENT_TEMPLATE);
        recorder.setOutputFile(output);
        recorder.setFps(fps);
        recorder.setRecordStartTime(0.0);
        recorder.setRecordEndTime(seconds);
        double start = now();
        if (!recorder.capture(*canvas) || recorder.getFramesWritten() != frames) {
            fprintf(stderr, "Export failed: %s\n", output.c_str());
            std::exit(1);
        }
        return frames / (now() - start);
    };

    // The same frames drawn as the export draws them, without reading them back: what the
    // drawing alone allows.
    EnginePlayer& player = EnginePlayer::getInstance();
    double drawStart = now();
    for (unsigned n = 0; n < frames; n++) {
        player.getTimer()->setTimeInSeconds(n / fps);
        player.renderCaptureFrame();
    }
    glFinish();
    double drawFps = frames / (now() - drawStart);

    double engineCpu = cpuSeconds(RUSAGE_SELF);
    double rawFps = exportOnce(false, raw);
    engineCpu = (cpuSeconds(RUSAGE_SELF) - engineCpu) / frames;
    double engineFps = exportOnce(true, folder + "/engine.mp4");

    // The same encoder settings, the same frames, from the file.
    EncoderValues values;
    values.width = width;
    values.height = height;
    values.fps = fps;
    values.outputFile = folder + "/file.mp4";
    std::vector<std::string> arguments = EncoderCommand::build(EncoderCommand::SILENT_TEMPLATE, values);
    for (std::string& argument : arguments) {
        if (argument == "-") {
            argument = raw;
        }
    }
    double start = now();
    double encoderCpu = cpuSeconds(RUSAGE_CHILDREN);
    int code = ProcessRunner::run(arguments);
    encoderCpu = (cpuSeconds(RUSAGE_CHILDREN) - encoderCpu) / frames;
    double ffmpegFps = frames / (now() - start);
    if (code != 0) {
        fprintf(stderr, "ffmpeg from the file failed with %d\n", code);
        return 1;
    }

    printf("Video export, %u frames of %u x %u at %.0f fps (default encoder settings):\n", frames, width, height, fps);
    printf("  drawing alone, no read-back:           %8.1f frames/s\n", drawFps);
    printf("  raw frames to a file (engine alone):   %8.1f frames/s\n", rawFps);
    printf("  engine export through ffmpeg:          %8.1f frames/s\n", engineFps);
    printf("  ffmpeg encoding the same raw file:     %8.1f frames/s\n", ffmpegFps);
    printf("  ratio engine / ffmpeg-from-file:       %8.2f\n", engineFps / ffmpegFps);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const double limitFps = cores / (engineCpu + encoderCpu);
    printf("  CPU per frame: engine %.1f ms, encoder %.1f ms; limit on %u cores: %8.1f frames/s\n", engineCpu * 1000.0,
           encoderCpu * 1000.0, cores, limitFps);
    printf("  ratio engine / limit:                  %8.2f  (goal >= 0.85)\n", engineFps / limitFps);
    return 0;
}
