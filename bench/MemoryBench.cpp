// Resident memory of the bundled demo: the engine process playing it, sampled while it plays,
// against a bare OpenGL program that did the same work before its first frame (BareDemoProgram.h:
// the same pictures as textures and the song as PCM, the same shaders compiled and linked, the
// same frame buffers, one frame drawn) and holds it.
//
// The bare program runs as this program started again with "--bare", so neither side carries
// the other's pages. Peaks are the kernel's (the processes' maximum resident set); the engine's
// median is of samples taken every 50 ms while it plays.
//
// Usage: memory_bench [seconds] [data folder] [engine]   (default: the whole bundled demo)

#include "BareDemoProgram.h"
#include "BundledDemo.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

double megabytes(long kilobytes) {
    return static_cast<double>(kilobytes) / 1024.0;
}

struct Baseline {
    long residentKilobytes = 0;
    long peakKilobytes = 0;
    size_t assetBytes = 0;
};

Baseline measureBaseline(const std::string& workFile, const std::string& dataPath) {
    int output[2];
    if (pipe(output) != 0) {
        std::exit(1);
    }
    pid_t pid = bareDemo::startBareProgram("/proc/self/exe", workFile, dataPath, "", output[1]);
    close(output[1]);
    char text[128] = {};
    ssize_t got = read(output[0], text, sizeof(text) - 1);
    close(output[0]);
    Baseline baseline;
    int exitCode = bundledDemo::waitForEngine(pid, baseline.peakKilobytes);
    if (got <= 0 || exitCode != 0 || std::sscanf(text, "%ld %zu", &baseline.residentKilobytes, &baseline.assetBytes) != 2) {
        std::fprintf(stderr, "The baseline process failed (exit code %d)\n", exitCode);
        std::exit(1);
    }
    return baseline;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 4 && std::strcmp(argv[1], "--bare") == 0) {
        return bareDemo::runBareProgram(bareDemo::EngineWork::load(argv[2]), argv[3], argv[4]);
    }
    const double seconds = argc > 1 ? std::atof(argv[1]) : 0.0;
    const std::string dataPath = argc > 2 ? argv[2] : bundledDemo::defaultDataPath();
    const std::string engine = argc > 3 ? argv[3] : bundledDemo::defaultEngineBinary();

    bundledDemo::WorkFolder workFolder;
    const std::string workFile = workFolder.path() + "/work.txt";
    const bareDemo::EngineWork work = bareDemo::surveyEngine(engine, dataPath);
    work.save(workFile);
    Baseline baseline = measureBaseline(workFile, dataPath);

    bundledDemo::WorkFolder folder;
    const double start = bundledDemo::now();
    pid_t pid = bundledDemo::startEngine(engine, dataPath, {}, folder);
    std::vector<long> samples;
    bool stopped = false;
    for (;;) {
        siginfo_t ended {};
        if (waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == pid) {
            break;  // ended; reaped below for its peak
        }
        if (!stopped && seconds > 0.0 && bundledDemo::now() - start > seconds) {
            kill(pid, SIGTERM);  // SDL turns it into a quit: the engine exits as from Escape
            stopped = true;
        }
        long resident = bundledDemo::residentKilobytes(pid);
        if (resident > 0 && !stopped) {
            samples.push_back(resident);
        }
        usleep(50000);
    }
    long peak = 0;
    int exitCode = bundledDemo::waitForEngine(pid, peak);
    if (exitCode != 0 || samples.empty()) {
        std::fprintf(stderr, "The engine failed (exit code %d); see %s/stdout.log\n", exitCode, folder.path().c_str());
        return 1;
    }
    std::vector<long> sorted = samples;
    std::sort(sorted.begin(), sorted.end());
    const long median = sorted[sorted.size() / 2];

    std::printf("Resident memory of %s, %.1f s played, %zu samples\n", dataPath.c_str(), bundledDemo::now() - start,
                samples.size());
    std::printf("  engine playing it:         median %7.1f MB, peak %7.1f MB\n", megabytes(median), megabytes(peak));
    std::printf("  bare program, same work:   held   %7.1f MB, peak %7.1f MB  (%.1f MB of pixels and PCM)\n",
                megabytes(baseline.residentKilobytes), megabytes(baseline.peakKilobytes),
                static_cast<double>(baseline.assetBytes) / (1024.0 * 1024.0));
    std::printf("  ratio: median %.2fx, peak %.2fx (goal: at most 1.3x)\n",
                static_cast<double>(median) / static_cast<double>(baseline.residentKilobytes),
                static_cast<double>(peak) / static_cast<double>(baseline.peakKilobytes));
    return 0;
}
