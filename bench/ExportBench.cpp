// Video export throughput against the encoder's own limit. The engine exports a demo (a cheap
// full-canvas shader, so drawing is not what is measured) through ffmpeg with the default
// encoder settings; then ffmpeg encodes the very same raw frames again, read from a file, with
// the same settings. The ratio engine / ffmpeg-from-file tells how much of the encoder's speed
// the export keeps: read-back, row flips and the pipe should cost next to nothing.
// Also printed: the drawing alone and a raw export to a file (no encoder): the engine's side.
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

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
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

    double rawFps = exportOnce(false, raw);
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
    int code = ProcessRunner::run(arguments);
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
    printf("  ratio engine / ffmpeg-from-file:       %8.2f  (goal >= 0.80)\n", engineFps / ffmpegFps);
    return 0;
}
