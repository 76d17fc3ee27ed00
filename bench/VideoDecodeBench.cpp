// Decoding throughput of our Theora decoder on a 1920 x 1080 clip: pictures per second the
// worker delivers as RGB (demuxing, decoding and colour conversion) when nothing holds it back,
// taken from the queue as fast as they come. The clip is made by ffmpeg's libtheora encoder
// unless a file is given.
//
// Usage: video_decode_bench [frames] [file.ogv]   (default 240 frames of ffmpeg's test pattern)

#include "graphics/video/TheoraDecoder.h"
#include "io/ProcessRunner.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    int frames = argc > 1 ? std::atoi(argv[1]) : 240;
    if (frames <= 0) {
        frames = 240;
    }
    std::string path;
    if (argc > 2) {
        path = argv[2];
    } else {
        path = (std::filesystem::temp_directory_path() / "engine_video_decode_bench.ogv").string();
        std::printf("Encoding %d frames of 1920x1080 at 25 fps with libtheora...\n", frames);
        std::fflush(stdout);
        int code = ProcessRunner::run({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                       "testsrc2=size=1920x1080:rate=25", "-frames:v", std::to_string(frames), "-c:v", "libtheora",
                                       "-q:v", "7", "-pix_fmt", "yuv420p", path});
        if (code != 0) {
            std::fprintf(stderr, "ffmpeg failed (exit code %d)\n", code);
            return 1;
        }
    }

    for (int round = 1; round <= 3; round++) {
        TheoraDecoder decoder;
        Clock::time_point start = Clock::now();
        if (!decoder.start(path)) {
            std::fprintf(stderr, "Could not open '%s': %s\n", path.c_str(), decoder.getError().c_str());
            return 1;
        }
        decoder.setDecodeTime(1e12);
        int decoded = 0;
        while (true) {
            auto frame = decoder.takeFrame();
            if (frame != nullptr) {
                decoded++;
                decoder.recycle(std::move(frame));
                continue;
            }
            if (!decoder.frameMayCome()) {
                break;
            }
            decoder.waitForFrame(10);
        }
        double seconds = secondsSince(start);
        if (!decoder.isInitialized()) {
            std::fprintf(stderr, "Not a usable video: %s\n", decoder.getError().c_str());
            return 1;
        }
        std::printf("round %d: %d frames of %dx%d in %.3f s: %.1f frames per second (%.2f ms a frame)\n", round, decoded,
                    decoder.getWidth(), decoder.getHeight(), seconds, decoded / seconds, 1000.0 * seconds / decoded);
    }
    return 0;
}
