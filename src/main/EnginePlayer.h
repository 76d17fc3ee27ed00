#pragma once
// The player: brings every subsystem up in a fixed order (init), loads the demo in the first
// frame, runs the frame loop (advance the timer, draw the demo into the canvas, present it,
// pace the loop) and tears everything down (exit). Other parts reach the shared services
// through its getters.

#include "time/Fps.h"
#include "time/Timer.h"

#include <cstdint>
#include <functional>

class EnginePlayer {
public:
    static EnginePlayer& getInstance();

    bool init();
    bool load();
    void run();
    void processFrame();
    void mainScreenDraw();
    bool exit();

    void forceRedraw() { redraw = true; }
    void forceReload();
    void setProgress(double progress_) { progress = progress_; }
    double getProgress() const { return progress; }
    void setDrawFunction(const std::function<void()>& function) { drawFunction = function; }

    Timer* getTimer() { return &timer; }
    Fps* getFps() { return &fps; }

    // Ends the loop before the next frame (quit from a script or the window).
    void requestExit() { exitRequested = true; }
    bool isExitRequested() const { return exitRequested; }

    EnginePlayer(const EnginePlayer&) = delete;
    EnginePlayer& operator=(const EnginePlayer&) = delete;

private:
    EnginePlayer();
    ~EnginePlayer();

    void drawLoadingBar();
    void drawDemo();
    void updateEndTime();

    Timer timer;
    Fps fps;
    double progress = 0.0;
    bool redraw = false;
    bool reload = true;
    bool exitRequested = false;
    std::function<void()> drawFunction;
};
