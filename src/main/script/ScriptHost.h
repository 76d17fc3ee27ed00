#pragma once
// What the natives may ask of the player that runs the scripts: its window, its own camera, the
// demo clock and the loading bar. The player implements it and installs itself (setHost), the
// way it serves the input and capture layers; the scripts never reach into the player otherwise.

class Camera;
class Timer;
class Window;

class ScriptHost {
public:
    virtual ~ScriptHost() = default;

    // Null before the window opens and after it closes.
    virtual Window* getWindow() = 0;
    // The camera the demo's scripts move (never the shadow pass's).
    virtual Camera* getDefaultCamera() = 0;
    virtual Timer* getTimer() = 0;
    // How much of the demo's resources (0 to 1) has loaded.
    virtual void setProgress(double progress) = 0;
    // The loading bar shows the progress, as often as drawing affords; firstOfRound starts a new
    // round of loading.
    virtual void drawLoadingProgress(bool firstOfRound) = 0;

    // The installed host; null when none is (the natives tested alone).
    static ScriptHost* host();
    static void setHost(ScriptHost* host);
    // The host's clock, or a stopped one of the natives' own without a host.
    static Timer& timer();
};
