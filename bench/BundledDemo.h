#pragma once
// The bundled demo as the start-up and memory benches use it: the engine binary started on it as
// a separate process, the way a demo maker starts it, and its song decoded the plainest way.

#include <sys/types.h>

#include <string>
#include <vector>

namespace bundledDemo {

// The demo's data folder and the engine binary of this build; arguments may name others.
std::string defaultDataPath();
std::string defaultEngineBinary();

// The song of an Ogg Vorbis file as 16-bit PCM, all of it in memory, decoded the plainest way
// (libvorbisfile); ends the bench when the file cannot be decoded.
std::vector<char> decodeSong(const std::string& path);

// A temporary folder that the engine runs in (its stdout.log lands there), removed at the end.
class WorkFolder {
public:
    WorkFolder();
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const std::string& path() const { return root; }

private:
    std::string root;
};

// Starts `engine` on the demo in `dataPath` with `arguments` after the project path, headless
// when there is no display, silent, in `folder`; its output goes to "engine.out" there.
pid_t startEngine(const std::string& engine, const std::string& dataPath, const std::vector<std::string>& arguments,
                  const WorkFolder& folder);

// Waits for `pid`; returns its exit status and puts its peak resident set in kilobytes in
// `peakKilobytes`.
int waitForEngine(pid_t pid, long& peakKilobytes);

// The resident set of `pid` now, in kilobytes (0 when it is gone).
long residentKilobytes(pid_t pid);

// Seconds on a monotonic clock.
double now();

}  // namespace bundledDemo
