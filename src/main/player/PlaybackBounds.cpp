#include "player/PlaybackBounds.h"

#include "Logger.h"
#include "Settings.h"
#include "io/File.h"
#include "time/Timer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

void PlaybackBounds::restoreLoop() {
    range.set(Settings::gui.loopIn, Settings::gui.loopOut);
    range.setEnabled(Settings::gui.loop);
}

void PlaybackBounds::keepLoop() {
    GuiSettings& gui = Settings::gui;
    if (!gui.tool || (gui.loopIn == range.getIn() && gui.loopOut == range.getOut() && gui.loop == range.isEnabled())) {
        return;
    }
    gui.loopIn = range.getIn();
    gui.loopOut = range.getOut();
    gui.loop = range.isEnabled();
    // The user's settings: the file loaded last unless that is the demo's own.
    std::error_code error;
    const std::string demoFile = File::getProjectPath() + "settings.json";
    std::string path = Settings::settingsFile.empty() ? "settings.json" : Settings::settingsFile;
    if (std::filesystem::equivalent(path, demoFile, error)) {
        path = "settings.json";
    }
    if (std::filesystem::equivalent(path, demoFile, error)) {
        LOG_INFO("The loop range is not kept: the working folder is the demo's data folder");
        return;
    }
    if (Settings::saveLoopRange(path)) {
        LOG_INFO("Loop range %.2f-%.2f s (%s) kept in '%s'", gui.loopIn, gui.loopOut, gui.loop ? "on" : "off", path.c_str());
    }
}

bool PlaybackBounds::reachedEnd(const Timer& timer) const {
    double length = Settings::demo.length;
    // The tool waits for its author at the end instead (holdAtEnd).
    return !Settings::gui.tool && length > 0.0 && timer.getTimeInSeconds() >= length;
}

bool PlaybackBounds::holdAtEnd(Timer& timer) {
    double length = Settings::demo.length;
    // The demo's last moment: at the length itself every definition has ended and the frame
    // is empty, so the tool holds one millisecond before it and its last picture stays on
    // screen (and in the editor after a reload).
    uint64_t lastMoment = static_cast<uint64_t>(std::max(0.0, std::ceil(std::min(length, Timer::MAX_SECONDS) * 1000.0) - 1.0));
    if (!(length > 0.0) || timer.getTimeInMilliseconds() < lastMoment) {
        pausedAtEnd = false;
        return false;
    }
    if (timer.getTimeInMilliseconds() == lastMoment && timer.isPause()) {
        return false;
    }
    timer.setTimeInSeconds(static_cast<double>(lastMoment) / 1000.0);
    timer.pause(true);
    if (!pausedAtEnd) {
        pausedAtEnd = true;
        LOG_INFO("Demo reached its end. Paused.");
    }
    return true;
}

void PlaybackBounds::applyLoop(Timer& timer, uint64_t previousMillis) const {
    // Only playing across the out point wraps: a demo paused or moved past the range by hand
    // stays where the author put it.
    double before = static_cast<double>(previousMillis) / 1000.0;
    if (timer.isPause() || !(before < range.getOut())) {
        return;
    }
    double wrapped = range.wrap(timer.getTimeInSeconds());
    if (wrapped >= 0.0) {
        timer.setTimeInSeconds(wrapped);
    }
}

double PlaybackBounds::clampSeek(double seconds) {
    double length = Settings::demo.length;
    if (length > 0.0 && seconds > length) {
        seconds = length;
    }
    return seconds > 0.0 ? seconds : 0.0;
}
