/*
 * Runs the engine on a demo as a child process and measures it from outside, and decodes the
 * demo's song. A WorkFolder must outlive the child started in it, since its destructor deletes the
 * folder with the output. Each startEngine is paired with one waitForEngine, which reaps the child
 * and gives its exit code and peak memory.
 */
#include "BundledDemo.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace bundledDemo {

namespace {

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::exit(1);
}

}  // namespace

std::vector<char> decodeSong(const std::string& path) {
    OggVorbis_File file;
    if (ov_fopen(path.c_str(), &file) != 0) {
        fail("Cannot open " + path + " as Ogg Vorbis");
    }
    vorbis_info* info = ov_info(&file, -1);
    const ogg_int64_t frames = ov_pcm_total(&file, -1);
    if (info == nullptr || frames <= 0) {
        ov_clear(&file);
        fail("No length in " + path);
    }
    // Two bytes per sample and channel: one second of stereo at 44100 Hz takes 176400 bytes.
    std::vector<char> pcm(static_cast<size_t>(frames) * static_cast<size_t>(info->channels) * 2);
    size_t decoded = 0;
    int section = 0;
    while (decoded < pcm.size()) {
        // One call may return less than asked, hence the loop. The arguments 0, 2, 1 ask for
        // little-endian, 16-bit, signed samples.
        long got = ov_read(&file, pcm.data() + decoded, static_cast<int>(std::min<size_t>(pcm.size() - decoded, 65536)), 0, 2, 1,
                           &section);
        if (got <= 0) {
            break;
        }
        decoded += static_cast<size_t>(got);
    }
    ov_clear(&file);
    // Decoding can stop early, at the end or on an error, and the unfilled tail is cut off.
    pcm.resize(decoded);
    return pcm;
}

std::string defaultDataPath() {
    return ENGINE_DEMO_DATA;
}

std::string defaultEngineBinary() {
    return ENGINE_BINARY;
}

WorkFolder::WorkFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "engine-demo-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        fail("Cannot make a temporary folder");
    }
    root = pattern;
}

WorkFolder::~WorkFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

pid_t startEngine(const std::string& engine, const std::string& dataPath, const std::vector<std::string>& arguments,
                  const WorkFolder& folder) {
    std::vector<std::string> words = {engine, "--project-path=" + dataPath, "--show-menu=false"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // These pointers lead into `words`, which must not change until execv has run.
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const std::string output = folder.path() + "/engine.out";
    const std::string runtime = folder.path() + "/runtime";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);

    pid_t pid = fork();
    if (pid < 0) {
        fail("Cannot start " + engine);
    }
    if (pid == 0) {
        // Set after the fork, so the bench's own environment stays as it was.
        if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
            setenv("SDL_VIDEODRIVER", "offscreen", 0);
        }
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 0);
        int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in = open("/dev/null", O_RDONLY);
        // Relative paths now start at the work folder, so `engine` and the data path should be
        // absolute.
        if (chdir(folder.path().c_str()) != 0 || out < 0 || in < 0) {
            _exit(127);
        }
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        execv(engine.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

int waitForEngine(pid_t pid, long& peakKilobytes) {
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid) {
        fail("Lost the engine process");
    }
    peakKilobytes = usage.ru_maxrss;
    // A child ended by a signal gives 128 plus its number, as in a shell: signal 9 gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

long residentKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            // strtol skips the blanks after the six-character label and stops at the unit. Without
            // such a line the result is 0.
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return 0;
}

// Seconds from an arbitrary starting point; only differences between two calls mean something.
double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace bundledDemo
