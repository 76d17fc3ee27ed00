#pragma once
// Where the demo clock may run: a played demo ends at its length; in tool mode it holds there
// instead (paused on its last picture), and wraps from the loop's out point to its in point
// while playing. The loop range comes from the user's settings and goes back into them when it
// changed. Main thread only.

#include "time/LoopRange.h"

#include <cstdint>

class Timer;

class PlaybackBounds {
public:
    LoopRange& loop() { return range; }
    // The loop the author left at the end of the last session.
    void restoreLoop();
    // Tool mode, at exit: a loop changed in this session goes into the user's settings (never
    // into the demo's own settings file).
    void keepLoop();

    // Whether a played demo ends after this frame: at its length, except in tool mode.
    bool reachedEnd(const Timer& timer) const;
    // Tool mode: holds the clock paused at the demo's last moment; true when it moved the clock.
    bool holdAtEnd(Timer& timer);
    // Tool mode: playing across the out point since `previousMillis` goes on from the in point.
    void applyLoop(Timer& timer, uint64_t previousMillis) const;
    // `seconds` within the demo: from 0 to its length when it has one.
    static double clampSeek(double seconds);

    // As a new player finds it.
    void clear() { pausedAtEnd = false; }

private:
    LoopRange range;
    // The demo reached its end and was paused there (logged once per arrival).
    bool pausedAtEnd = false;
};
