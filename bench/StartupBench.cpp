// Start-up of the bundled demo: from starting the engine process to its first drawn frame,
// against a bare OpenGL program doing the same work in the same run (BareDemoProgram.h: the
// same pictures and song decoded, the same shaders compiled and linked, the same frame buffers
// allocated, one frame drawn and read back).
//
// The first frame is that of a one-frame raw export into a FIFO: the engine loads the demo,
// draws the frame at 0 s and reads it back, and its first bytes arriving here mark the frame
// as drawn. The bare program writes its frame into a FIFO the same way. One warm-up run of each
// (file cache, shader cache) is left out of the medians.
//
// Usage: startup_bench [runs] [data folder] [engine]   (default 5 runs of the bundled demo)

#include "BareDemoProgram.h"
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
#include <cstring>
#include <functional>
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

// Starts a program that writes its first frame into the FIFO it is given; returns its id.
using Starter = std::function<pid_t(const std::string& fifo, const bundledDemo::WorkFolder& folder)>;

StartupRun startToFirstFrame(const Starter& starter) {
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
    pid_t engine_pid = starter(fifo, folder);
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
            failRun("The program ended before drawing a frame", folder);
        }
        if (bundledDemo::now() - start > 300.0) {
            kill(engine_pid, SIGKILL);
            failRun("No frame after 300 s", folder);
        }
    }
    close(frames);
    int exitCode = bundledDemo::waitForEngine(engine_pid, run.peakKilobytes);
    if (!firstBytes || exitCode != 0) {
        failRun("The first frame failed (exit code " + std::to_string(exitCode) + ")", folder);
    }
    return run;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 4 && std::strcmp(argv[1], "--bare") == 0) {
        return bareDemo::runBareProgram(bareDemo::EngineWork::load(argv[2]), argv[3], argv[4]);
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string dataPath = argc > 2 ? argv[2] : bundledDemo::defaultDataPath();
    const std::string engine = argc > 3 ? argv[3] : bundledDemo::defaultEngineBinary();

    bundledDemo::WorkFolder workFolder;
    const std::string workFile = workFolder.path() + "/work.txt";
    const bareDemo::EngineWork work = bareDemo::surveyEngine(engine, dataPath);
    work.save(workFile);

    const Starter engineStarter = [&](const std::string& fifo, const bundledDemo::WorkFolder& folder) {
        return bundledDemo::startEngine(engine, dataPath, {"--export=" + fifo + ",start=0,end=0.01,fps=60"}, folder);
    };
    const Starter bareStarter = [&](const std::string& fifo, const bundledDemo::WorkFolder& folder) {
        const std::string output = folder.path() + "/engine.out";
        int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = bareDemo::startBareProgram("/proc/self/exe", workFile, dataPath, fifo, out);
        close(out);
        return pid;
    };

    std::vector<double> engineFrame;
    std::vector<double> bareFrame;
    for (int n = 0; n <= runs; n++) {
        StartupRun engineRun = startToFirstFrame(engineStarter);
        StartupRun bareRun = startToFirstFrame(bareStarter);
        if (n == 0) {
            continue;
        }
        engineFrame.push_back(engineRun.firstFrameSeconds);
        bareFrame.push_back(bareRun.firstFrameSeconds);
    }

    const double engineMs = median(engineFrame) * 1000.0;
    const double bareMs = median(bareFrame) * 1000.0;
    std::printf("Start-up of %s, medians of %d runs\n", dataPath.c_str(), runs);
    std::printf("  engine, process start to first drawn frame:       %8.1f ms\n", engineMs);
    std::printf("  bare program, the same work to its first frame:    %8.1f ms  (%zu pictures, %zu programs, %zu frame buffers)\n",
                bareMs, work.pictures.size(), work.programs.size(), work.frameBuffers.size());
    std::printf("  ratio: %.2fx (goal: at most 1.3x)\n", bareMs > 0.0 ? engineMs / bareMs : 0.0);
    return 0;
}
