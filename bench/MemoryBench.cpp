// Resident memory of the bundled demo: the engine process playing it, sampled while it plays,
// against a process that holds only the demo's decoded pictures and song and an empty OpenGL
// context of the same kind on a window of the same size.
//
// The baseline runs as this program started again with "--baseline", so neither side carries
// the other's pages. Peaks are the kernel's (the processes' maximum resident set); the engine's
// median is of samples taken every 50 ms while it plays.

#include "BundledDemo.h"
#include "Settings.h"

#include <SDL.h>
#include <epoxy/gl.h>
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

// The baseline process: an empty context, then the decoded assets; prints its resident set.
int runBaseline(const std::string& dataPath) {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    const GraphicsSettings& graphics = Settings::demo.graphics;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, static_cast<int>(graphics.openGlVersionMajor));
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, static_cast<int>(graphics.openGlVersionMinor));
    SDL_Window* window = SDL_CreateWindow("baseline", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          static_cast<int>(Settings::window.width), static_cast<int>(Settings::window.height),
                                          SDL_WINDOW_OPENGL);
    SDL_GLContext context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
    if (context == nullptr) {
        std::fprintf(stderr, "No OpenGL context: %s\n", SDL_GetError());
        return 1;
    }
    // One presented frame, so the driver has made what a context needs to draw.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
    glFinish();

    bundledDemo::DecodedAssets assets = bundledDemo::decode(dataPath);
    std::printf("%ld %zu\n", bundledDemo::residentKilobytes(getpid()), assets.bytes());
    std::fflush(stdout);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

struct Baseline {
    long residentKilobytes = 0;
    long peakKilobytes = 0;
    size_t assetBytes = 0;
};

Baseline measureBaseline(const std::string& dataPath) {
    int output[2];
    if (pipe(output) != 0) {
        std::exit(1);
    }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(output[1], 1);
        close(output[0]);
        close(output[1]);
        execl("/proc/self/exe", "memory_bench", "--baseline", dataPath.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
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
    if (argc > 2 && std::strcmp(argv[1], "--baseline") == 0) {
        return runBaseline(argv[2]);
    }
    const double seconds = argc > 1 ? std::atof(argv[1]) : 0.0;
    const std::string dataPath = argc > 2 ? argv[2] : bundledDemo::defaultDataPath();
    const std::string engine = argc > 3 ? argv[3] : bundledDemo::defaultEngineBinary();

    Baseline baseline = measureBaseline(dataPath);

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
    std::printf("  decoded assets + context:  held   %7.1f MB, peak %7.1f MB  (%.1f MB of pixels and PCM)\n",
                megabytes(baseline.residentKilobytes), megabytes(baseline.peakKilobytes),
                static_cast<double>(baseline.assetBytes) / (1024.0 * 1024.0));
    std::printf("  ratio: median %.2fx, peak %.2fx (goal: at most 1.3x)\n",
                static_cast<double>(median) / static_cast<double>(baseline.residentKilobytes),
                static_cast<double>(peak) / static_cast<double>(baseline.peakKilobytes));
    return 0;
}
