#include "time/Fps.h"

#include "base/SystemTime.h"

#include <algorithm>

Fps::Fps() : Fps(SystemTime::getTimeInMillis) {}

Fps::Fps(Clock clock_) : clock(std::move(clock_)) {
    lastTime = clock();
}

void Fps::update() {
    frameCount++;
    totalFrameCount++;
    uint64_t now = clock();
    if (frameSeen && now >= lastFrameTime) {
        frameTime = static_cast<double>(now - lastFrameTime) / 1000.0;
        frameTimeMeasured = true;
    }
    frameSeen = true;
    lastFrameTime = now;
    uint64_t elapsed = now - lastTime;
    if (now >= lastTime && elapsed >= 1000) {
        fps = static_cast<double>(frameCount) / (static_cast<double>(elapsed) / 1000.0);
        rateMeasured = true;
        frameCount = 0;
        lastTime = now;
    }
}

void Fps::restartMeasure() {
    frameCount = 0;
    lastTime = clock();
}

void Fps::setTargetFps(double targetFps_) {
    targetFps = targetFps_;
    // Until something was measured, the target stands in for the measurement.
    if (!rateMeasured) {
        fps = targetFps;
    }
    if (!frameTimeMeasured) {
        frameTime = targetFps > 0.0 ? 1.0 / targetFps : 0.0;
    }
}

double Fps::getTargetFpsSleepInMillis() const {
    if (!(targetFps > 0.0)) {
        return 0.0;
    }
    // The loop handles input between sleeps: a target of a few frames a second (or 1e-9) must
    // not leave the player deaf for seconds.
    return std::min(1000.0 / targetFps, MAX_SLEEP_MILLIS);
}
