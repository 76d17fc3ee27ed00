#pragma once
// The fair baseline of the start-up and memory benches: a bare OpenGL program that does the work
// any player of the same demo must do before its first frame, and nothing else. It decodes the
// same pictures (uploaded as mip-mapped textures) and the same song (held as PCM), compiles and
// links the same shaders from the same texts, allocates the same frame buffers (a colour and a
// depth texture each, at the canvas size), draws one frame with every program and reads it back.
//
// What "the same" is comes from the engine itself: one run of the engine at the most detailed
// log level (`surveyEngine`) lists the pictures it loaded, the shader files of each program it
// linked and the frame buffers it created, so the baseline follows the demo and the engine as
// they change. The bare program runs as a process of its own (the bench binary started again),
// so neither side carries the other's pages or caches.

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace bareDemo {

struct EngineWork {
    // Picture files as the engine names them: "_embedded/..." or a path under the data folder.
    std::vector<std::string> pictures;
    // The shader files of each linked program, in the order they were attached.
    std::vector<std::vector<std::string>> programs;
    // Width and height of each frame buffer; the first is the canvas.
    std::vector<std::pair<unsigned, unsigned>> frameBuffers;

    // One line per item, to hand the work to the bare program's process.
    void save(const std::string& file) const;
    static EngineWork load(const std::string& file);
};

// Runs `engine` once on the demo (a one-frame export) and reads what it loaded from its log;
// ends the bench when the engine fails or the log names no canvas.
EngineWork surveyEngine(const std::string& engine, const std::string& dataPath);

// The bare program, in this process: a window and context of the canvas size, then the work.
// The frame is written as raw RGB to `frameFile` (a FIFO the caller reads, or empty for none);
// then the process's resident set in kilobytes and the bytes of decoded pictures and PCM are
// printed on one line. Returns the process's exit code.
int runBareProgram(const EngineWork& work, const std::string& dataPath, const std::string& frameFile);

// The bench binary started again as the bare program (`self --bare <work file> <data> <frame
// file>`), with its standard output into `output`; returns the child's id.
pid_t startBareProgram(const std::string& self, const std::string& workFile, const std::string& dataPath,
                       const std::string& frameFile, int output);

}  // namespace bareDemo
