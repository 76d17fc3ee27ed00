/*
 * Composes the title from a main part and a suffix, and remembers what it last showed so that the
 * window is touched only on a change. frameDrawn() drives the clock, while errors and progress
 * replace the title until an empty text leads back through reset(). Setting `shownSeconds` to -1
 * is how the other methods ask the next frameDrawn() to write the clock again.
 */
#include "player/WindowTitle.h"

#include "BuildInfo.h"
#include "Logger.h"
#include "Settings.h"
#include "base/Date.h"
#include "base/SaturatingCast.h"
#include "time/Fps.h"
#include "time/Timer.h"
#include "ui/Window.h"

#include <algorithm>

void WindowTitle::updateEndTime() {
    // A length of zero or less counts as 0, and a huge one is capped before it becomes
    // milliseconds.
    double length = Settings::demo.length > 0.0 ? std::min(Settings::demo.length, Timer::MAX_SECONDS) : 0.0;
    endTime = format.format(Date(saturatingCast<uint64_t>(length * 1000.0)));
}

void WindowTitle::frameDrawn(const Timer& timer, const Fps& fps) {
    int seconds = static_cast<int>(timer.getTimeInSeconds());
    if (seconds != shownSeconds || timer.isPause() != shownPaused) {
        shownSeconds = seconds;
        shownPaused = timer.isPause();
        showClock(timer, fps);
    }
}

void WindowTitle::showClock(const Timer& timer, const Fps& fps) {
    if (window == nullptr) {
        return;
    }
    // Adding 0.5 before the cast rounds the rate: 59.6 becomes 60.1 and shows as 60.
    std::string suffix = std::string(" (v") + ENGINE_VERSION + ", " + BUILD_COMMIT_ID + ") " + " - " +
                         format.format(Date(timer.getTimeInMilliseconds())) + "/" + endTime + ", " +
                         std::to_string(static_cast<int>(0.5 + fps.getFps())) + " FPS";
    if (timer.isPause()) {
        suffix += ", paused";
    }
    window->setTitle(window->getTitle(), suffix);
}

void WindowTitle::reset() {
    if (window == nullptr) {
        return;
    }
    window->setTitle(Settings::demo.title, "");
    releaseLoggerTitle();
    shownError.clear();
    // The clock and rate come back at the end of this frame.
    shownSeconds = -1;
}

void WindowTitle::showError(const std::string& error) {
    // Also returns for an empty error when none is shown, so repeated calls do not reset the title
    // each time.
    if (window == nullptr || error == shownError) {
        return;
    }
    if (error.empty()) {
        reset();
        return;
    }
    shownError = error;
    window->setTitle(error, "");
    // The cause stays in the title: what the logger sees next is mostly caused by it.
    takeLoggerTitle();
    // The empty suffix above removed the clock; this brings it back behind the error.
    shownSeconds = -1;
}

void WindowTitle::showProgress(const std::string& text) {
    if (window == nullptr) {
        return;
    }
    if (text.empty()) {
        reset();
        return;
    }
    window->setTitle(Settings::demo.title, " - " + text);
}

void WindowTitle::clear() {
    endTime.clear();
    shownSeconds = -1;
    shownPaused = false;
    shownError.clear();
}
