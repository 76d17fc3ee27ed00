#pragma once
// The bundled demo as the start-up and memory benches use it: its assets decoded the plainest
// way (stb_image for pictures, libvorbisfile for the song, all into memory), and the engine
// binary started on it as a separate process, the way a demo maker starts it.

#include <sys/types.h>

#include <string>
#include <vector>

namespace bundledDemo {

// The demo's data folder and the engine binary of this build; arguments may name others.
std::string defaultDataPath();
std::string defaultEngineBinary();

// Everything a player must decode before it can show the demo: every PNG's pixels (RGBA) and
// the song's PCM (16-bit), held in memory.
struct DecodedAssets {
    std::vector<std::vector<unsigned char>> pictures;
    std::vector<char> pcm;
    size_t bytes() const;
};

// Decodes every .png and .ogg (Vorbis) file under `dataPath`; ends the bench when one fails.
DecodedAssets decode(const std::string& dataPath);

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
