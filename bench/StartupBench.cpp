// Start-up of the bundled demo: from starting the engine process to its first drawn frame,
// against decoding the demo's pictures and song alone, in the same run.
//
// The first frame is that of a one-frame raw export into a FIFO: the engine loads the demo,
// draws the frame at 0 s and reads it back, and its first bytes arriving here mark the frame
// as drawn. One warm-up run of each (file cache, shader cache) is left out of the medians.

#include "BundledDemo.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct StartupRun {
    double firstFrameSeconds = 0.0;
    long peakKilobytes = 0;
};

[[noreturn]] void failRun(const std::string& message, const bundledDemo::WorkFolder& folder) {
    std::fprintf(stderr, "%s; the engine's output:\n", message.c_str());
    std::string command = "cat '" + folder.path() + "/engine.out' '" + folder.path() + "/stdout.log' 1>&2";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "(none)\n");
    }
    std::exit(1);
}

StartupRun startEngineToFirstFrame(const std::string& engine, const std::string& dataPath) {
    bundledDemo::WorkFolder folder;
    const std::string fifo = folder.path() + "/first.rgb24";
    if (mkfifo(fifo.c_str(), 0600) != 0) {
        failRun("Cannot make the FIFO " + fifo, folder);
    }
    // Open before the engine starts, so its open for writing does not wait on us.
    int frames = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    if (frames < 0) {
        failRun("Cannot open the FIFO " + fifo, folder);
    }

    StartupRun run;
    const double start = bundledDemo::now();
    pid_t engine_pid = bundledDemo::startEngine(engine, dataPath, {"--export=" + fifo + ",start=0,end=0.01,fps=60"}, folder);
    bool firstBytes = false;
    bool writerSeen = false;
    std::vector<char> buffer(1 << 20);
    for (;;) {
        pollfd wait {frames, POLLIN, 0};
        int ready = poll(&wait, 1, 100);
        if (ready > 0) {
            ssize_t got = read(frames, buffer.data(), buffer.size());
            if (got > 0) {
                if (!firstBytes) {
                    run.firstFrameSeconds = bundledDemo::now() - start;
                    firstBytes = true;
                }
                writerSeen = true;
                continue;
            }
            if (got == 0 && (writerSeen || (wait.revents & POLLHUP) != 0)) {
                break;  // the engine closed the file: the frame is complete
            }
        }
        int status = 0;
        if (!writerSeen && waitpid(engine_pid, &status, WNOHANG) == engine_pid) {
            failRun("The engine ended before drawing a frame", folder);
        }
        if (bundledDemo::now() - start > 300.0) {
            kill(engine_pid, SIGKILL);
            failRun("No frame after 300 s", folder);
        }
    }
    close(frames);
    int exitCode = bundledDemo::waitForEngine(engine_pid, run.peakKilobytes);
    if (!firstBytes || exitCode != 0) {
        failRun("The export of the first frame failed (exit code " + std::to_string(exitCode) + ")", folder);
    }
    return run;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string dataPath = argc > 2 ? argv[2] : bundledDemo::defaultDataPath();
    const std::string engine = argc > 3 ? argv[3] : bundledDemo::defaultEngineBinary();

    std::vector<double> firstFrame;
    std::vector<double> decoding;
    size_t decodedBytes = 0;
    for (int n = 0; n <= runs; n++) {
        StartupRun run = startEngineToFirstFrame(engine, dataPath);
        double decodeStart = bundledDemo::now();
        bundledDemo::DecodedAssets assets = bundledDemo::decode(dataPath);
        double decodeSeconds = bundledDemo::now() - decodeStart;
        decodedBytes = assets.bytes();
        if (n == 0) {
            continue;
        }
        firstFrame.push_back(run.firstFrameSeconds);
        decoding.push_back(decodeSeconds);
    }

    const double frameMs = median(firstFrame) * 1000.0;
    const double decodeMs = median(decoding) * 1000.0;
    std::printf("Start-up of %s, medians of %d runs\n", dataPath.c_str(), runs);
    std::printf("  process start to first drawn frame: %8.1f ms\n", frameMs);
    std::printf("  decoding its pictures and song:     %8.1f ms  (%.1f MB decoded)\n", decodeMs,
                static_cast<double>(decodedBytes) / (1024.0 * 1024.0));
    std::printf("  ratio: %.2fx (goal: at most 1.5x)\n", decodeMs > 0.0 ? frameMs / decodeMs : 0.0);
    return 0;
}
