#pragma once
// Frames-per-second counter and the frame-pacing sleep. The owner hands it the target rate.

#include <cstdint>
#include <functional>

class Fps {
public:
    using Clock = std::function<uint64_t()>;

    Fps();
    explicit Fps(Clock clock);

    // Once per drawn frame; the rate is refreshed about once a second.
    void update();
    // Starts a new measuring second, keeping the rate measured so far. While the demo is
    // paused, so that forced redraws and the time between them do not count (the rate keeps
    // the value measured while running), and when the demo has loaded, so loading time does
    // not count either.
    void restartMeasure();
    double getFps() const { return fps; }
    void setTargetFps(double targetFps);
    double getTargetFps() const { return targetFps; }
    // The longest pacing sleep: below 4 frames a second the loop still turns 4 times a second.
    static constexpr double MAX_SLEEP_MILLIS = 250.0;
    // 1000 / targetFps, at most MAX_SLEEP_MILLIS; 0 for a target of 0 or less, which means
    // "do not pace".
    double getTargetFpsSleepInMillis() const;
    uint64_t getTotalFrameCount() const { return totalFrameCount; }
    // Seconds between the last two drawn frames (Shadertoy's iTimeDelta); until two frames
    // were drawn, the frame time of the target rate (0 without a target).
    double getCurrentRenderTime() const { return frameTime; }

private:
    uint64_t frameCount = 0;
    uint64_t totalFrameCount = 0;
    uint64_t lastTime = 0;
    double targetFps = 0.0;
    double fps = 0.0;
    uint64_t lastFrameTime = 0;
    bool frameSeen = false;
    bool rateMeasured = false;
    bool frameTimeMeasured = false;
    double frameTime = 0.0;
    Clock clock;
};
