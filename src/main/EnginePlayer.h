#pragma once
// The player: brings every subsystem up in a fixed order (init), loads the demo in the first
// frame, runs the frame loop (advance the timer, draw the demo into the canvas, present it,
// pace the loop) and tears everything down (exit). Other parts reach the shared services
// through its getters.

#include "audio/Audio.h"
#include "capture/CaptureTarget.h"
#include "capture/ExportRequest.h"
#include "editor/PlayerControls.h"
#include "graphics/Camera.h"
#include "io/FileRefreshTarget.h"
#include "player/ExportRunner.h"
#include "player/PlaybackBounds.h"
#include "player/WatchedFiles.h"
#include "player/WindowTitle.h"
#include "script/DemoDefinitions.h"
#include "script/ScriptHost.h"
#include "time/Fps.h"
#include "time/LoadingBarPacer.h"
#include "time/Timer.h"
#include "ui/ErrorOverlay.h"
#include "ui/InputActionTarget.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Camera;
class EditorGui;
class Fbo;
class FileRefreshManager;
class Graphics;
class Input;
class ProgressBar;
class Shadow;
class Recorder;
class Sync;
class SyncDevice;
class TexturedQuad;
class Window;

class EnginePlayer : public InputActionTarget, public FileRefreshTarget, public CaptureTarget, public PlayerControls,
                     public ScriptHost {
public:
    static EnginePlayer& getInstance();

    bool init();
    bool load();
    void run();
    void processFrame();
    void mainScreenDraw();
    // The editor overlay over the cleared window, in editor mode.
    void toolGuiRender();
    void presentCanvas();
    bool exit();

    void forceRedraw() override { redraw = true; }
    void forceReload();
    void setProgress(double progress_) override { progress = progress_; }
    double getProgress() const { return progress; }
    // A resource of the demo has loaded: the main screen is redrawn to show the progress, as
    // often as the renderer affords (see LoadingBarPacer). firstOfRound starts a new round of
    // loading, whose first report always draws.
    void drawLoadingProgress(bool firstOfRound) override;
    LoadingBarPacer& getLoadingBarPacer() { return loadingBarPacer; }
    void setDrawFunction(const std::function<void()>& function) { drawFunction = function; }
    // The demo's own frame, drawn by the framework's effect "Demo".
    void drawDemo();

    Audio* getAudio() { return audio; }
    Timer* getTimer() override { return &timer; }
    Fps* getFps() { return &fps; }
    Sync* getSync() { return sync; }
    // Null before init() and after exit().
    Window* getWindow() override { return window; }
    Input* getInput() { return input; }
    Graphics* getGraphics() { return graphics; }
    FileRefreshManager* getFileRefreshManager() { return fileRefreshManager; }
    // What the tool shows over the picture about broken files.
    const ErrorOverlay& getErrorOverlay() const override { return errorOverlay; }

    // The watched files, in the order a pass visits them: images, music, fonts, shaders,
    // scripts from the caches, then the sync tracks read from track files.
    void collectWatchedFiles(std::vector<File*>& files) override { watchedFiles.collect(files); }
    void resetTitle() override { title.reset(); }
    bool isTimerPaused() override { return timer.isPause(); }
    void pauseTimer(bool pause) override { timer.pause(pause); }

    // What the tool's panels ask for (PlayerControls).
    double currentTime() const override { return timer.getTimeInSeconds(); }
    void seek(double seconds) override;
    bool isPaused() const override { return timer.isPause(); }
    void setPaused(bool paused) override { timer.pause(paused); }
    LoopRange& loopRange() override { return bounds.loop(); }
    LoopRange* getLoopRange() override { return &bounds.loop(); }
    double demoLength() const override;
    double beatsPerMinute() const override;
    AudioFile* song() override;
    const DefinitionSummary& definitionSummary() override { return demoDefinitions.summary(); }
    std::string definitionProperties(const DefinitionSummary::Definition& definition) override {
        return demoDefinitions.properties(definition, currentTime());
    }
    SyncDevice* syncDevice() override;
    double syncRowsPerSecond() const override;
    std::string syncTracksOwner() const override;
    void syncTrackFilesWritten(const std::vector<std::string>& paths) override;
    const Camera& scriptedCamera() const override { return *defaultCamera; }
    // A picture, video, model or font that had failed now loads: the demo's scripts run again,
    // so the definitions that got a placeholder for it show it.
    void brokenFilesMended(const std::vector<File*>& files) override;
    // The canvas every frame is drawn into ("mainOutputFbo"); null before init().
    Fbo* getMainOutputFbo() override { return mainOutputFbo; }
    // The camera 3D drawing uses; the player's own default camera unless a caller set another.
    Camera* getActiveCamera() override { return activeCamera; }
    void setActiveCamera(Camera& camera) { activeCamera = &camera; }
    // The player's own camera, which scripts move; the active one is the shadow renderer's
    // while a shadow pass draws.
    Camera* getDefaultCamera() override { return defaultCamera; }
    // What 3D drawing looks through: the active camera, or the editor's fly camera in its place.
    const Camera& viewedCamera();
    // The shadow-map renderer; its map exists between init() and exit().
    Shadow* getShadow() { return shadow; }

    // Video export and screenshots.
    void renderCaptureFrame() override;
    void showCaptureProgress(const std::string& text) override { title.showProgress(text); }
    // The canvas as "screenshot_frame_<frame count>.png"; false when it could not be written.
    bool takeScreenshot() override;
    // Hands a configured recorder to the loop, which runs its capture after the current frame
    // and then deletes it.
    void startCapture(std::unique_ptr<Recorder> recorder) override;
    // The recorder that is armed or capturing; null when there is none.
    Recorder* getRecorder() override { return exports.recorder(); }
    // run() exports this request once the demo is loaded and then ends; exportSucceeded()
    // tells the result (false too when the export was stopped early).
    void setExportRequest(const ExportRequest& request) { exports.request(request); }
    bool exportSucceeded() const { return exports.succeeded(); }
    // The editor overlay's state; made with the player.
    EditorGui& getEditorGui() { return *editorGui; }

    EnginePlayer(const EnginePlayer&) = delete;
    EnginePlayer& operator=(const EnginePlayer&) = delete;

private:
    EnginePlayer();
    ~EnginePlayer() override;

    void addUniformRows();
    // Back to the state of a player that was just made (the end of exit()).
    void resetState();
    // Shows the start menu until the viewer leaves it; false when the viewer chose to quit.
    bool runStartMenu();
    void drawLoadingBar();
    // script.json was edited: its new values take effect and the demo's scripts run again.
    void demoSettingsReloaded();
    // Hot reload between frames, as the frame step does it.
    void reloadChangedFiles();
    // The broken watched files, first failure first, into the overlay and (the first) into
    // the window title. Tool mode only.
    void showFileErrors();
    // Frame buffers follow the canvas rectangle when the window changed size.
    void followCanvasSize();
    // One pass from every active light that casts shadows; true when a map was drawn.
    bool drawShadowPasses();

    Fbo* mainOutputFbo = nullptr;
    TexturedQuad* mainOutputFboQuad = nullptr;
    Audio* audio;
    // The demo's end and the tool's loop.
    PlaybackBounds bounds;
    // The demo's definitions for the tool's timeline.
    DemoDefinitions demoDefinitions;
    Window* window = nullptr;
    Input* input;
    Graphics* graphics;
    Sync* sync;
    FileRefreshManager* fileRefreshManager;
    ErrorOverlay errorOverlay;
    WindowTitle title;
    // What hot reload watches, and the broken files among it.
    WatchedFiles watchedFiles;
    Timer timer;
    Fps fps;
    ProgressBar* progressBar = nullptr;
    double progress = 0.0;
    LoadingBarPacer loadingBarPacer;
    bool redraw = false;
    bool reload = true;
    bool demoSettingsJustRead = false;
    Camera* defaultCamera;
    Camera* activeCamera;
    Shadow* shadow;
    // The default camera as the player made it, for exit() to put back.
    Camera initialCamera;
    std::function<void()> drawFunction;
    // The last error the demo's frame function gave, logged once until it changes.
    std::string lastDrawError;
    // Demo.js as loaded, for the line of an error its frame function raises.
    std::string demoFilePath;
    // The demo time of the previous frame: a paused timer that moved asks for a redraw.
    uint64_t previousTime = 0;
    std::unique_ptr<EditorGui> editorGui;
    // The song script.json named when the demo loaded (or was last reloaded).
    std::string playedSong;
    ExportRunner exports;
    // Frames drawn during an export reach the window only now and then, so the window (and a
    // vertical sync) does not set the export's pace.
    bool presentFrame = true;
    uint64_t lastPresented = 0;
};
