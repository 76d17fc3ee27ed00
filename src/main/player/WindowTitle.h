#pragma once
// The window title while the demo plays: the demo's title, then the version, the demo time
// against its end, the frame rate and "paused"; in tool mode the first broken file instead, until
// it loads; during an export the export's progress. Main thread only.

#include "base/TimeFormatter.h"

#include <string>

class Fps;
class Timer;
class Window;

class WindowTitle {
public:
    // Null while no window is open: every call then does nothing.
    void setWindow(Window* window_) { window = window_; }
    // The end shown after the clock, from the demo's length.
    void updateEndTime();
    // Once per drawn frame: the clock and rate, refreshed when the second or the pause changed.
    void frameDrawn(const Timer& timer, const Fps& fps);
    // The demo's own title again, dropping a message the logger or an error put there.
    void reset();
    // The first broken file ("ERROR: ..."), or the demo's title back when `error` is empty.
    void showError(const std::string& error);
    // An export's progress; empty when it ended.
    void showProgress(const std::string& text);
    // As a new player finds it.
    void clear();

private:
    void showClock(const Timer& timer, const Fps& fps);

    Window* window = nullptr;
    TimeFormatter format{"mm:ss", TimeFormatter::Kind::DURATION};
    std::string endTime;
    // The second shown, -1 to show the clock again at the next frame.
    int shownSeconds = -1;
    bool shownPaused = false;
    // The error shown now, so it is set once and not every frame.
    std::string shownError;
};
