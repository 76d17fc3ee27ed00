#pragma once
// The export's progress on the terminal (standard error; standard output is the log file): one
// line rewritten in place when it is a terminal, a plain line every few seconds otherwise (a
// CI log, a pipe), so a long export shows that it moves and when it will end.

#include <cstdint>
#include <cstdio>
#include <string>

class ExportProgress {
public:
    // `out` is where the lines go; `interactive` says whether it is a terminal.
    ExportProgress(FILE* out, bool interactive);
    // Standard error, interactive when it is a terminal.
    static ExportProgress forStandardError();

    // Frame `done` of `total` is written; `framesPerSecond` is the rate so far. Lines are written
    // at most every few hundred milliseconds (`nowMillis` is any monotonic clock).
    void update(unsigned done, unsigned total, double framesPerSecond, uint64_t nowMillis);
    // Ends the updating line, so what follows starts on a line of its own.
    void finish();

    // "frame 120/600 (20%), 35.2 frames/s, 0:13 left"
    static std::string describe(unsigned done, unsigned total, double framesPerSecond);

private:
    static constexpr uint64_t INTERACTIVE_INTERVAL_MS = 250;
    static constexpr uint64_t PLAIN_INTERVAL_MS = 5000;

    FILE* out;
    bool interactive;
    bool started = false;
    bool lineOpen = false;
    uint64_t lastWrite = 0;
};
