#pragma once
// The player: brings every subsystem up in a fixed order (init), loads the demo in the first
// frame, runs the frame loop (advance the timer, draw the demo into the canvas, present it,
// pace the loop) and tears everything down (exit). Other parts reach the shared services
// through its getters.

#include "audio/Audio.h"
#include "time/Fps.h"
#include "time/Timer.h"

#include <cstdint>
#include <functional>

class Camera;
class Fbo;
class Graphics;
class Input;
class ProgressBar;
class TexturedQuad;
class Window;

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
    // The demo's own frame, drawn by the framework's effect "Demo".
    void drawDemo();

    Audio* getAudio() { return audio; }
    Timer* getTimer() { return &timer; }
    Fps* getFps() { return &fps; }
    // Null before init() and after exit().
    Window* getWindow() { return window; }
    Input* getInput() { return input; }
    Graphics* getGraphics() { return graphics; }
    // The canvas every frame is drawn into ("mainOutputFbo"); null before init().
    Fbo* getMainOutputFbo() { return mainOutputFbo; }
    // The camera 3D drawing uses; the player's own default camera unless a caller set another.
    Camera* getActiveCamera() { return activeCamera; }
    void setActiveCamera(Camera& camera) { activeCamera = &camera; }

    EnginePlayer(const EnginePlayer&) = delete;
    EnginePlayer& operator=(const EnginePlayer&) = delete;

private:
    EnginePlayer();
    ~EnginePlayer();

    void drawLoadingBar();
    void updateEndTime();
    void updateWindowTitle();
    // Frame buffers follow the canvas rectangle when the window changed size.
    void followCanvasSize();

    Fbo* mainOutputFbo = nullptr;
    TexturedQuad* mainOutputFboQuad = nullptr;
    Audio* audio;
    Window* window = nullptr;
    Input* input;
    Graphics* graphics;
    Timer timer;
    Fps fps;
    ProgressBar* progressBar = nullptr;
    double progress = 0.0;
    bool redraw = false;
    bool reload = true;
    Camera* defaultCamera;
    Camera* activeCamera;
    std::function<void()> drawFunction;
};
