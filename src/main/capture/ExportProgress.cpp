/*
 * Turns frame counts into a throttled progress line: update formats it through describe and leaves
 * it open on a terminal, and finish then closes it with a newline.
 */
#include "capture/ExportProgress.h"

#include <cmath>

#include <unistd.h>

ExportProgress::ExportProgress(FILE* out_, bool interactive_) : out(out_), interactive(interactive_) {}

ExportProgress ExportProgress::forStandardError() {
    return ExportProgress(stderr, isatty(STDERR_FILENO) == 1);
}

std::string ExportProgress::describe(unsigned done, unsigned total, double framesPerSecond) {
    double percent = total > 0 ? 100.0 * done / total : 100.0;
    char text[160];
    // A count above the total would wrap the unsigned subtraction, and a rate of zero gives no
    // time left, so both get the short form.
    if (framesPerSecond > 0.0 && std::isfinite(framesPerSecond) && done <= total) {
        // Rounded to whole seconds before the split, so 59.7 seconds give 1:00 and not 0:60.
        double left = std::round((total - done) / framesPerSecond);
        unsigned minutes = static_cast<unsigned>(left / 60.0);
        unsigned seconds = static_cast<unsigned>(left - minutes * 60.0);
        snprintf(text, sizeof(text), "frame %u/%u (%.0f%%), %.1f frames/s, %u:%02u left", done, total, percent, framesPerSecond,
                 minutes, seconds);
    } else {
        snprintf(text, sizeof(text), "frame %u/%u (%.0f%%)", done, total, percent);
    }
    return text;
}

void ExportProgress::update(unsigned done, unsigned total, double framesPerSecond, uint64_t nowMillis) {
    uint64_t interval = interactive ? INTERACTIVE_INTERVAL_MS : PLAIN_INTERVAL_MS;
    bool last = done >= total;
    // The first and the last frame are written whatever the interval; calls in between that come
    // too early are dropped.
    if (started && !last && nowMillis - lastWrite < interval) {
        return;
    }
    started = true;
    lastWrite = nowMillis;
    std::string line = "Exporting " + describe(done, total, framesPerSecond);
    if (interactive) {
        // Back to the line's start and clear what a longer line left.
        fprintf(out, "\r%s\x1b[K", line.c_str());
        lineOpen = true;
    } else {
        fprintf(out, "%s\n", line.c_str());
    }
    fflush(out);
}

void ExportProgress::finish() {
    if (lineOpen) {
        fputc('\n', out);
        fflush(out);
        lineOpen = false;
    }
}
