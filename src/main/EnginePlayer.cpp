// EnginePlayer, in sections (the pieces it drives live in player/: the window title, the demo's
// end and the tool's loop, the watched files and the exports):
//   construction and the uniform rows the player owns ...... getInstance, EnginePlayer, addUniformRows
//   start-up ................................................ init
//   loading the demo and the frame loop ...................... load, run, processFrame
//   tool mode: hot reload and the errors shown ............... reloadChangedFiles, demoSettingsReloaded,
//                                                              brokenFilesMended, showFileErrors
//   drawing a frame .......................................... mainScreenDraw, drawShadowPasses,
//                                                              presentCanvas, toolGuiRender, followCanvasSize
//   video export and screenshots ............................ renderCaptureFrame, startCapture,
//                                                              takeScreenshot
//   tear-down ............................................... exit, resetState

#include "EnginePlayer.h"

#include "Logger.h"
#include "ProgressBar.h"
#include "Settings.h"
#include "audio/AudioFile.h"
#include "audio/AudioSdl.h"
#include "capture/Recorder.h"
#include "capture/Screenshot.h"
#include "editor/EditorGui.h"
#include "graphics/Camera.h"
#include "graphics/Fbo.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/LightManager.h"
#include "graphics/Shader.h"
#include "graphics/ShaderProgram.h"
#include "graphics/Shadow.h"
#include "graphics/ShadertoyClock.h"
#include "graphics/ShadertoyKeyboard.h"
#include "graphics/ShadertoyPass.h"
#include "graphics/Texture.h"
#include "graphics/UniformTable.h"
#include "graphics/model/Model.h"
#include "graphics/model/ModelImportProcess.h"
#include "graphics/model/TexturedQuad.h"
#include "graphics/video/VideoFile.h"
#include "io/EmbeddedResourceManager.h"
#include "io/File.h"
#include "io/FileRefreshManager.h"
#include "io/MemoryManager.h"
#include "math/TransformationMatrix.h"
#include "sync/SyncRocket.h"
#include "time/Watchdog.h"
#include "script/Script.h"
#include "script/ScriptEngine.h"
#include "script/StartMenuScript.h"
#include "base/SystemTime.h"
#include "ui/Gui.h"
#include "ui/Input.h"
#include "ui/Menu.h"
#include "ui/Window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <new>
#include <string>

namespace {

// The framework scripts after Settings.js, in order: each builds on globals of the earlier ones.
const char* const FRAMEWORK_SCRIPTS[] = {
    "_embedded/Utils.js",  "_embedded/Graphics.js", "_embedded/Image.js",  "_embedded/Video.js",
    "_embedded/Text.js",   "_embedded/Fbo.js",      "_embedded/Model.js",  "_embedded/Mesh.js",
    "_embedded/CatmullRomSpline.js", "_embedded/Light.js", "_embedded/Camera.js", "_embedded/Effect.js",
    "_embedded/Shader.js", "_embedded/Shadertoy.js", "_embedded/Sync.js",  "_embedded/Scene.js",  "_embedded/Loader.js",
    "_embedded/Player.js", "_embedded/Input.js",    "_embedded/Socket.js", "_embedded/Menu.js",
};

// A program of two built-in shaders, from the caches; false when it did not link.
bool loadBuiltInProgram(const char* vertexShader, const char* fragmentShader, const char* programName) {
    ShaderProgram* program = MemoryManager<ShaderProgram>::getInstance().getResource(programName, false);
    if (program == nullptr) {
        return false;
    }
    for (const char* name : {vertexShader, fragmentShader}) {
        Shader* shader = MemoryManager<Shader>::getInstance().getResource(name, false);
        if (shader == nullptr || !shader->load()) {
            return false;
        }
        program->addShader(shader);
    }
    return program->link();
}

// A built-in script that is not part of this build is skipped; one that fails to load has
// logged why and does not stop start-up.
void loadBuiltInScript(const char* name) {
    Script* script = MemoryManager<Script>::getInstance().getResource(name, false);
    if (script == nullptr) {
        LOG_TRACE("Built-in script '%s' not available. Skipping.", name);
        return;
    }
    script->load();
}

}  // namespace

EnginePlayer& EnginePlayer::getInstance() {
    static EnginePlayer instance;
    return instance;
}

EnginePlayer::EnginePlayer()
    : audio(&Audio::getInstance()), input(&Input::getInstance()), graphics(&Graphics::getInstance()), sync(&Sync::getInstance()),
      fileRefreshManager(&FileRefreshManager::getInstance()), editorGui(std::make_unique<EditorGui>(*this)) {
    defaultCamera = new Camera();
    initialCamera = *defaultCamera;
    activeCamera = defaultCamera;
    shadow = new Shadow();
    shadow->setTextureUnit(10);
    redraw = false;
    forceReload();
    // The frame rate target follows the settings: the defaults now, the demo's when it loads.
    fps.setTargetFps(Settings::demo.targetFps);
    DemoSettings::setLoadListener([this](const DemoSettings& demo) {
        fps.setTargetFps(demo.targetFps);
        timer.setBeatsPerMinute(demo.beatsPerMinute);
        SyncRocket::getInstance().setRowsPerBeat(demo.rowsPerBeat);
        graphics->setClearColor(demo.graphics.clearColor);
    });
    // The layers below reach what the player owns through these, never through the player.
    Input::setActionTarget(this);
    ScriptHost::setHost(this);
    Recorder::setTarget(this);
    fileRefreshManager->setTarget(this);
    TransformationMatrix::setCameraSource([this](CameraView& view) {
        const Camera& camera = viewedCamera();
        view.verticalFov = camera.getHorizontalFov();
        view.aspectRatio = camera.getAspectRatio();
        view.clipPlaneNear = camera.getClipPlaneNear();
        view.clipPlaneFar = camera.getClipPlaneFar();
        view.position = camera.getPosition();
        view.lookAt = camera.getLookAt();
        view.up = camera.getUp();
        return true;
    });
    // A float uniform named like a sync track follows the track (the table's last row).
    Sync* tracks = sync;
    UniformSources& uniformSources = UniformTable::sources();
    uniformSources.hasSyncTrack = [tracks](const std::string& track) { return tracks->containsVariable(track.c_str()); };
    uniformSources.syncTrackValue = [tracks](const std::string& track) {
        return static_cast<float>(tracks->getVariableCurrentValue(track.c_str()));
    };
    addUniformRows();
}

void EnginePlayer::addUniformRows() {
    // The inputs of the auto-binding that the player owns, one row each (see UniformTable.h).
    Timer* demoTimer = &timer;
    Fps* frames = &fps;
    Audio* music = audio;
    auto demoTime = [demoTimer]() { return demoTimer->getTimeInSeconds(); };
    UniformTable::add(uniformRow::float1("time", demoTime, this));
    // A Shadertoy effect's passes run on the effect's own clock (ShadertoyClock.h).
    UniformTable::add(uniformRow::float1("iTime", [demoTimer]() {
        const ShadertoyClock* effect = ShadertoyClock::current();
        return effect != nullptr ? effect->time : demoTimer->getTimeInSeconds();
    }, this));
    UniformTable::add(uniformRow::float1("iTimeDelta", [frames]() {
        const ShadertoyClock* effect = ShadertoyClock::current();
        return effect != nullptr ? effect->timeDelta : frames->getCurrentRenderTime();
    }, this));
    UniformTable::add(uniformRow::float1("iFrameRate", [frames]() {
        const ShadertoyClock* effect = ShadertoyClock::current();
        return effect != nullptr ? effect->frameRate : frames->getFps();
    }, this));
    UniformTable::add(uniformRow::int1("iFrame", [frames]() {
        const ShadertoyClock* effect = ShadertoyClock::current();
        return effect != nullptr ? static_cast<uint64_t>(effect->frame) : frames->getTotalFrameCount();
    }, this));
    UniformTable::add(uniformRow::float1("iSampleRate", [music]() { return music->getSampleRate(); }, this));
    // Every channel plays on the demo's clock.
    UniformTable::add({"iChannelTime[0]", false, UniformType::FLOAT, this, [demoTimer](const UniformTarget& target) -> UniformSetter {
                           GLint location = target.location;
                           return [location, demoTimer]() {
                               float seconds = static_cast<float>(demoTimer->getTimeInSeconds());
                               const float times[4] = {seconds, seconds, seconds, seconds};
                               glUniform1fv(location, 4, times);
                           };
                       }});
    // The mouse drives iMouse in tool mode only: a demo plays the same whatever the viewer's
    // hand does.
    Input* mouseInput = input;
    UniformTable::sources().mouse = [mouseInput]() {
        if (!Settings::gui.tool) {
            return std::array<float, 4>{0.0f, 0.0f, 0.0f, 0.0f};
        }
        const GraphicsSettings& canvas = Settings::demo.graphics;
        return toShadertoyMouse(mouseInput->getMouse(), Settings::window, canvas.canvasWidth, canvas.canvasHeight);
    };
    // Members of the camera struct decide by name whatever the declared type.
    auto toArray = [](const Vector3& vector) {
        return std::array<float, 3>{static_cast<float>(vector.x), static_cast<float>(vector.y), static_cast<float>(vector.z)};
    };
    UniformTable::add(uniformRow::vec3("camera.position", [this, toArray]() { return toArray(viewedCamera().getPosition()); }, this,
                                       UniformType::ANY));
    UniformTable::add(uniformRow::vec3("camera.lookAt", [this, toArray]() { return toArray(viewedCamera().getLookAt()); }, this,
                                       UniformType::ANY));
}

const Camera& EnginePlayer::viewedCamera() {
    // The tool's fly camera stands in for the scripts' camera, never for a light's in its shadow
    // pass nor in a video export, which shows the demo.
    const Camera* fly = activeCamera == defaultCamera && exports.recorder() == nullptr ? editorGui->cameraOverride() : nullptr;
    return fly != nullptr ? *fly : *activeCamera;
}

EnginePlayer::~EnginePlayer() {
    // The logger, the input layer and the matrix stack may outlive the player during static
    // destruction.
    clearLoggerTimer();
    Input::setActionTarget(nullptr);
    ScriptHost::setHost(nullptr);
    Recorder::setTarget(nullptr);
    fileRefreshManager->exit();
    fileRefreshManager->setTarget(nullptr);
    TransformationMatrix::setCameraSource(nullptr);
    UniformTable::removeRowsOf(this);
    UniformTable::sources().hasSyncTrack = nullptr;
    UniformTable::sources().syncTrackValue = nullptr;
    UniformTable::sources().mouse = nullptr;
    delete shadow;
    delete defaultCamera;
}

void EnginePlayer::forceReload() {
    reload = true;
    progress = 0.0;
}

bool EnginePlayer::init() {
    setLoggerPrintState("PRELOAD");
    // From the first script on: an endless loop in a demo's code is named, not a silent hang.
    Watchdog::getInstance().start(Settings::gui.effectiveWatchdogSeconds(), Settings::gui.effectiveWatchdogSetting());
    EmbeddedResourceManager::getInstance().createEmbeddedResources();
    // The window system comes up first: the start menu lists its display modes.
    if (!Gui::getInstance().init()) {
        return false;
    }
    Watchdog::getInstance().setQuitCheck([]() { return Input::getInstance().quitRequestedWhileBusy(); });

    loadBuiltInScript("_embedded/Settings.js");
    DemoSettings::loadDemoSettings("script.json");
    demoSettingsJustRead = true;
    // Made before the watcher starts and kept until it has stopped: the watcher walks it.
    if (Settings::gui.tool) {
        watchedFiles.watchSettingsFile([this]() { demoSettingsReloaded(); });
    }
    ScriptEngine::getInstance().synchronizeSettings();
    for (const char* name : FRAMEWORK_SCRIPTS) {
        loadBuiltInScript(name);
    }

    if (Settings::showMenu && !runStartMenu()) {
        Gui::getInstance().exit();
        LOG_INFO("User requested exit in the menu");
        return false;
    }

    if (!audio->init()) {
        LOG_FATAL("Failed to initialize audio");
        return false;
    }

    // Models are imported by a helper program: it starts while the window opens.
    ModelImportProcess::getInstance().prepare();
    window = Window::newInstance();
    window->init();
    window->setDimensions(Settings::window.width, Settings::window.height);
    window->setTitle(Settings::demo.title, "");
    title.setWindow(window);
    window->setFullscreen(Settings::window.fullscreen);
    if (!window->open()) {
        LOG_FATAL("Failed opening the window");
        return false;
    }
    // At a party the screen shows the demo alone.
    if (!Settings::gui.partyMode()) {
        setLoggerWindow(window);
    }
    // Clearing a cache destroys GPU objects; errors they leave are reported per cache.
    MemoryManagerBase::setErrorCheck([this]() { return graphics->handleErrors(); });
    const GraphicsSettings& canvas = Settings::demo.graphics;
    LOG_DEBUG("Screen dimensions: size:%.0fx%.0f, aspectRatio:%.2f", canvas.canvasWidth, canvas.canvasHeight, canvas.aspectRatio);
    const WindowSettings& windowSettings = Settings::window;
    LOG_DEBUG("Window dimensions: size:%ux%u, canvasPosition:%ux%u, canvasSize:%ux%u", windowSettings.width, windowSettings.height,
              windowSettings.canvasX, windowSettings.canvasY, windowSettings.canvasWidth, windowSettings.canvasHeight);

    // Without a sync directory there are no tracks, which is no reason to stop.
    sync->init(&timer);
    // Videos pick their pictures by the demo time, and a slow decode holds the demo back.
    VideoFile::setTimer(&timer);
    // Models animate by the demo time.
    Model::setTimer(&timer);

    // The tool shows broken files over the picture and the editor on the same Dear ImGui back
    // ends; a tool without them still runs.
    if (Settings::gui.tool || Settings::gui.editor) {
        errorOverlay.init(*window);
    }
    fileRefreshManager->start();
    bounds.restoreLoop();

    // Unbinding a texture falls back to plain white, so an unset texture unit draws colour only.
    Image* defaultImage = MemoryManager<Image>::getInstance().getResource("_embedded/defaultWhite.png", true);
    if (defaultImage != nullptr && defaultImage->load()) {
        Texture::setDefault(defaultImage->getTexture());
    }

    if (!loadBuiltInProgram("_embedded/default.vs", "_embedded/default.fs", "Default")) {
        LOG_FATAL("Failed loading Default shader");
        return false;
    }
    // Without it the default program draws everything, only slower.
    if (!loadBuiltInProgram("_embedded/defaultUnlit.vs", "_embedded/defaultUnlit.fs", ShaderProgram::DEFAULT_UNLIT_NAME)) {
        LOG_WARNING("Failed loading the DefaultUnlit shader; the Default shader draws unlit pictures too");
    }
    ShaderProgram::useCurrentBind();
    if (!loadBuiltInProgram("_embedded/defaultPlain.vs", "_embedded/defaultPlain.fs", "DefaultPlain")) {
        LOG_FATAL("Failed loading DefaultPlain shader");
        return false;
    }

    mainOutputFbo = MemoryManager<Fbo>::getInstance().getResource("mainOutputFbo", true);
    if (mainOutputFbo == nullptr || !mainOutputFbo->generate()) {
        LOG_FATAL("Failed initializing mainOutputFbo");
        return false;
    }
    mainOutputFboQuad = TexturedQuad::newInstance(mainOutputFbo, nullptr);
    if (mainOutputFboQuad == nullptr || !mainOutputFboQuad->init()) {
        LOG_FATAL("Failed initializing mainOutputFboQuad");
        return false;
    }
    if (!shadow->init()) {
        LOG_FATAL("Failed initializing shadows");
        return false;
    }
    progressBar = new (std::nothrow) ProgressBar();
    if (progressBar == nullptr) {
        LOG_FATAL("Could not initialize progress bar (memory issues?)");
        return false;
    }
    progressBar->init();

    if (graphics->handleErrors()) {
        LOG_WARNING("Graphics handling error occurred in init phase");
    }
    return true;
}

void EnginePlayer::drawLoadingBar() {
    if (progressBar != nullptr) {
        progressBar->draw(progress);
    }
}

void EnginePlayer::drawLoadingProgress(bool firstOfRound) {
    if (firstOfRound) {
        loadingBarPacer.restart();
    }
    LoadingBarPacer::Clock::time_point started = LoadingBarPacer::Clock::now();
    if (!loadingBarPacer.frameDue(started)) {
        return;
    }
    mainScreenDraw();
    loadingBarPacer.frameDrawn(started, LoadingBarPacer::Clock::now());
}

void EnginePlayer::drawDemo() {
    // A demo whose init failed fails the same way every frame: the cause was logged once
    // already, so each different failure is logged once, not once a second for ever.
    static const char* const RUN_DEMO = "Effect.run(\"Demo\")";
    std::string error;
    int line = 0;
    if (ScriptEngine::getInstance().evalString(RUN_DEMO, demoFilePath, error, line)) {
        lastDrawError.clear();
        return;
    }
    if (error != lastDrawError) {
        lastDrawError = error;
        if (line > 0) {
            LOG_ERROR("eval failed for '%s': %s (%s:%d)", RUN_DEMO, error.c_str(), demoFilePath.c_str(), line);
        } else {
            LOG_ERROR("eval failed for '%s': %s", RUN_DEMO, error.c_str());
        }
    }
}

bool EnginePlayer::load() {
    uint64_t startTime = SystemTime::getTimeInMillis();
    setLoggerPrintState("LOAD");
    setDrawFunction([this]() { drawLoadingBar(); });
    fftTextureInit();

    if (!File("Demo.js").exists()) {
        LOG_FATAL("Resource does not exist: 'Demo.js'. Looked for it at %s. Start the engine in the folder that "
                  "holds the demo's 'data' folder, or name the demo's folder with --project-path=<folder>.",
                  File::describePlacesLookedIn("Demo.js").c_str());
    }
    Script* demo = MemoryManager<Script>::getInstance().getResource("Demo.js", true);
    if (demo != nullptr) {
        demoFilePath = demo->getFilePath();
        demo->setInitClassCall("var Demo = function() {}");
        demo->setInitCall("Effect.init(\"Demo\")");
        demo->setExitCall("Effect.deinit(\"Demo\")");
        demo->setExitClassCall("Demo = null");
        LOG_DEBUG("Loading script '%s'", demo->getFilePath().c_str());
        // A demo that fails to load has logged why; the player runs on and draws what it can.
        demo->load();
    }

    setDrawFunction([this]() { drawDemo(); });
    LOG_DEBUG("Loading time %u ms", static_cast<unsigned>(SystemTime::getTimeInMillis() - startTime));
    return !input->isUserExit();
}

void EnginePlayer::run() {
    setLoggerPrintState("RUN");
    title.updateEndTime();
    for (;;) {
        if (input->isUserExit()) {
            // The tool asks first when track edits are not saved; the question's answer quits.
            if (!Settings::gui.tool || editorGui->confirmQuit()) {
                return;
            }
            input->setUserExit(false);
        }
        processFrame();
        if (exports.isRequested() && !reload) {
            exports.runRequest(mainOutputFbo, audio->getAudioFile() != nullptr);
            return;
        }
        if (exports.isArmed()) {
            exports.runArmed(mainOutputFbo);
        }
        if (bounds.reachedEnd(timer)) {
            break;
        }
    }
    LOG_DEBUG("Demo finished.");
}

void EnginePlayer::seek(double seconds) {
    timer.setTimeInSeconds(PlaybackBounds::clampSeek(seconds));
    forceRedraw();
}

double EnginePlayer::demoLength() const {
    return Settings::demo.length;
}

double EnginePlayer::beatsPerMinute() const {
    return Settings::demo.beatsPerMinute;
}

AudioFile* EnginePlayer::song() {
    return audio != nullptr ? audio->getAudioFile() : nullptr;
}

SyncDevice* EnginePlayer::syncDevice() {
    return SyncRocket::getInstance().getDevice();
}

double EnginePlayer::syncRowsPerSecond() const {
    return SyncRocket::getInstance().getRowsPerBeat() * timer.getBeatsPerSecond();
}

std::string EnginePlayer::syncTracksOwner() const {
    const SyncRocket& tracks = SyncRocket::getInstance();
    if (tracks.getDevice() != nullptr && tracks.getDevice()->isConnected()) {
        return "the sync editor at " + Settings::gui.gnuRocketHost + ":" + std::to_string(Settings::gui.gnuRocketPort);
    }
    if (tracks.isRocketXmlLoaded()) {
        return "the project file 'sync/" + Settings::demo.rocketXmlFile + "'";
    }
    return "";
}

void EnginePlayer::syncTrackFilesWritten(const std::vector<std::string>& paths) {
    SyncRocket::getInstance().trackFilesWritten(paths);
}

void EnginePlayer::processFrame() {
    std::string frameText;
    if (Watchdog::getInstance().isWatching()) {
        char text[64];
        snprintf(text, sizeof(text), "frame at demo time %.2f s", timer.getTimeInSeconds());
        frameText = text;
    }
    Watchdog::Scope watched(frameText, Watchdog::REPORTS_ONLY);
    if (reload) {
        // The first load follows init(), which has just read script.json (a large one takes a
        // while); a reload reads it again.
        if (!demoSettingsJustRead) {
            DemoSettings::loadDemoSettings("script.json");
        }
        demoSettingsJustRead = false;
        ScriptEngine::getInstance().synchronizeSettings();
        if (!load()) {
            return;
        }
        setLoggerPrintState("RUN");
        reload = false;

        // Without playable music the demo runs silent, timed by the wall clock. The song is
        // named by the demo: it must be one of its own files.
        const std::string& song = Settings::demo.song;
        playedSong = song;
        if (!File::staysInsideDemoFolders(song)) {
            LOG_ERROR("Not playing song '%s' from script.json: a demo reads only files inside its project folder '%s' or the "
                      "working folder",
                      song.c_str(), File::getProjectPath().c_str());
        } else if (audio->load(song.c_str()) && audio->play()) {
            LOG_TRACE("Playing '%s'", Settings::demo.song.c_str());
            timer.synchronizeToAudio(audio);
        }

        setLoggerTimer(timer);
        timer.start();
        fps.restartMeasure();
        if (Settings::gui.startPosition > 0.0) {
            LOG_INFO("Rewinding demo to position: %.2f", Settings::gui.startPosition);
            timer.setTimeInSeconds(Settings::gui.startPosition);
        }
        title.updateEndTime();
    }

    previousTime = timer.getTimeInMilliseconds();
    timer.update();
    if (Settings::gui.tool) {
        bounds.applyLoop(timer, previousTime);
        if (bounds.holdAtEnd(timer)) {
            forceRedraw();
        }
    }
    sync->update();

    input->pollEvents();

    reloadChangedFiles();
    showFileErrors();

    // An export draws its own frames from its own start time: one drawn now would be thrown
    // away (at the first frame of a command-line export, the most expensive one).
    if (exports.isRequested()) {
        return;
    }

    if (timer.isPause()) {
        // The rate shown while paused is the one measured while running.
        fps.restartMeasure();
        if (timer.getTimeInMilliseconds() != previousTime) {
            forceRedraw();
        }
        SystemTime::sleepInMillis(Settings::gui.editor ? 10 : 100);
        if (!redraw) {
            SystemTime::sleepInMillis(10);
            if (!Settings::gui.editor) {
                return;
            }
        }
    }

    mainScreenDraw();

    fps.update();
    SystemTime::sleepInMillis(static_cast<uint64_t>(fps.getTargetFpsSleepInMillis()));

    title.frameDrawn(timer, fps);
}

void EnginePlayer::reloadChangedFiles() {
    if (!fileRefreshManager->isModified()) {
        return;
    }
    setLoggerPrintState("RELOAD");
    graphics->finish();
    // A reloaded demo script reports its resources as it loads them, which draws the bar.
    setDrawFunction([this]() { drawLoadingBar(); });
    fileRefreshManager->reloadModified();
    graphics->finish();
    setDrawFunction([this]() { drawDemo(); });
    if (graphics->handleErrors()) {
        LOG_WARNING("Graphics error occurred after reload!");
    }
    setLoggerPrintState("RUN");
}

void EnginePlayer::demoSettingsReloaded() {
    ScriptEngine::getInstance().synchronizeSettings();
    title.updateEndTime();
    title.reset();
    fps.setTargetFps(Settings::demo.targetFps);
    // The song plays on from where the demo is; a song named anew plays from the same time.
    const std::string& song = Settings::demo.song;
    if (song != playedSong) {
        playedSong = song;
        double seconds = timer.getTimeInSeconds();
        if (File::staysInsideDemoFolders(song) && audio->load(song.c_str()) && audio->play()) {
            timer.synchronizeToAudio(audio);
            timer.setTimeInSeconds(seconds);
        }
    }
    // The scripts read the settings when they run: the timeline, tempo and length they build on.
    WatchedFiles::reloadProjectScripts();
    forceRedraw();
    LOG_INFO("Demo settings reloaded: length %.2f s, %.1f beats per minute", Settings::demo.length, Settings::demo.beatsPerMinute);
}

void EnginePlayer::brokenFilesMended(const std::vector<File*>& files) {
    if (!WatchedFiles::mendsResources(files)) {
        return;
    }
    LOG_INFO("A file that had failed loads now: setting the demo up again");
    WatchedFiles::reloadProjectScripts();
}

void EnginePlayer::showFileErrors() {
    if (!Settings::gui.tool) {
        return;
    }
    std::vector<FileErrorReport> reports = watchedFiles.brokenFiles();
    std::string error = reports.empty() ? "" : "ERROR: " + reports.front().describe();
    errorOverlay.setReports(std::move(reports));
    title.showError(error);
}

void EnginePlayer::mainScreenDraw() {
    if (!timer.isPause() || redraw) {
        if (redraw) {
            redraw = false;
            LOG_TRACE("Redraw forced");
        }
        if (window != nullptr && presentFrame) {
            // The bars around a letterboxed canvas are cleared to black, so nothing stale (an
            // earlier window size, another mode) ever shows there.
            const WindowSettings& area = Settings::window;
            if (area.canvasWidth != area.width || area.canvasHeight != area.height) {
                graphics->setClearColor(Color(0.0, 0.0, 0.0, 1.0));
                graphics->setViewport(0, 0, area.width, area.height);
                graphics->clear();
            }
            graphics->setClearColor(Settings::demo.graphics.clearColor);
            graphics->setViewport();
            graphics->clear();
        }
        if (mainOutputFbo != nullptr) {
            followCanvasSize();
        }
        bool shadows = drawShadowPasses();
        if (mainOutputFbo != nullptr) {
            mainOutputFbo->start();
        }
        setLoggerPrintState("RENDER");
        if (shadows) {
            shadow->textureBind();
        }
        if (drawFunction) {
            drawFunction();
        }
        // Shadertoy's "pressed" row lasts one drawn frame.
        ShadertoyKeyboard::getInstance().endFrame();
        if (shadows) {
            shadow->textureUnbind();
        }
        if (graphics->handleErrors()) {
            LOG_WARNING("Graphics error occurred in render pass");
        }
        setLoggerPrintState("RUN");
        if (mainOutputFbo != nullptr) {
            mainOutputFbo->end();
        }
        if (!Settings::gui.editor && mainOutputFboQuad != nullptr && presentFrame) {
            presentCanvas();
        }
        if (!Settings::gui.editor) {
            errorOverlay.draw();
        }
    }
    // The editor shows the canvas inside its own window, drawn or not this frame.
    if (Settings::gui.editor && window != nullptr && presentFrame) {
        toolGuiRender();
    }
    fftTextureUpdate();

    if (window != nullptr && presentFrame) {
        graphics->handleErrors();
        window->swapBuffers();
    }
}

bool EnginePlayer::drawShadowPasses() {
    LightManager& lights = LightManager::getInstance();
    if (shadow->getFbo() == nullptr) {
        return false;
    }
    bool captured = false;
    // The lights of the 3D scene, not the switch the last drawing left (the canvas quad drawn
    // in 2D at the end of every frame would turn shadows off for good). Each capture
    // overwrites the one map: the last casting light is what the main pass sees.
    for (unsigned i = 0; i < lights.getSceneLightCount(); i++) {
        Light light = *lights.getLight(i);
        if (!light.getGenerateShadowMap()) {
            continue;
        }
        captured = true;
        shadow->setCameraFromLight(light);
        activeCamera = shadow->getCamera();
        shadow->captureStart();
        setLoggerPrintState("SHADOW RENDER");
        if (drawFunction) {
            drawFunction();
        }
        if (graphics->handleErrors()) {
            LOG_WARNING("Graphics error occurred in shadow render pass");
        }
        shadow->captureEnd();
        activeCamera = defaultCamera;
        setLoggerPrintState("RUN");
    }
    return captured;
}

void EnginePlayer::presentCanvas() {
    // The canvas is copied, not blended: half-transparent drawing lowers the canvas's alpha,
    // and blending by it would darken the window where the export (colour only) shows the
    // picture as drawn.
    graphics->setBlending(false);
    mainOutputFboQuad->draw();
    graphics->setBlending(true);
}

void EnginePlayer::toolGuiRender() {
    if (!errorOverlay.isInitialized()) {
        return;
    }
    graphics->setClearColor(Color(0.0, 0.0, 0.0, 1.0));
    graphics->setViewport(0, 0, Settings::window.width, Settings::window.height);
    graphics->clear();
    editorGui->render();
    graphics->setViewport();
}

void EnginePlayer::followCanvasSize() {
    const WindowSettings& canvas = Settings::window;
    if (mainOutputFbo->getWidth() == canvas.canvasWidth && mainOutputFbo->getHeight() == canvas.canvasHeight) {
        return;
    }
    for (Fbo* fbo : MemoryManager<Fbo>::getInstance().snapshot()) {
        // Frame buffers never generated stay so until someone uses them.
        if (fbo->getColorTexture() != nullptr) {
            fbo->generate();
        }
    }
    if (mainOutputFboQuad != nullptr) {
        mainOutputFboQuad->setDimensions(mainOutputFbo->getWidth(), mainOutputFbo->getHeight());
        mainOutputFboQuad->setCanvasDimensions(mainOutputFbo->getWidth(), mainOutputFbo->getHeight());
        mainOutputFboQuad->setAlignment(Alignment::CENTER);
        mainOutputFboQuad->init();
    }
}

void EnginePlayer::renderCaptureFrame() {
    // The frame step without its pacing: the recorder set the paused timer to the frame's time.
    timer.update();
    sync->update();
    input->pollEvents();
    reloadChangedFiles();
    showFileErrors();
    uint64_t now = SystemTime::getTimeInMillis();
    presentFrame = now - lastPresented >= 100;
    if (presentFrame) {
        lastPresented = now;
    }
    forceRedraw();
    mainScreenDraw();
    presentFrame = true;
    fps.update();
}

void EnginePlayer::startCapture(std::unique_ptr<Recorder> recorder) {
    exports.arm(std::move(recorder));
}

bool EnginePlayer::takeScreenshot() {
    return Screenshot::take(mainOutputFbo, fps.getTotalFrameCount());
}

bool EnginePlayer::runStartMenu() {
    Menu& menu = Menu::getInstance();
    setStartMenuScript(menu);
    menu.init();
    menu.open();
    menu.exit();
    if (menu.isQuit()) {
        return false;
    }
    // Leaving the menu set the quit flag that ends its loop; the demo has not been asked to quit.
    input->setUserExit(false);
    return true;
}

bool EnginePlayer::exit() {
    bounds.keepLoop();
    Watchdog::getInstance().stop();
    Watchdog::getInstance().setQuitCheck(nullptr);
    exports.clear();
    delete progressBar;
    progressBar = nullptr;
    // Before any cache is cleared: the watcher walks their files.
    fileRefreshManager->exit();
    watchedFiles.unwatchSettingsFile();
    MemoryManager<Script>::getInstance().clear();
    ScriptEngine::getInstance().exit();
    // The canvas quad shows a texture of the frame buffer cache: gone before it.
    delete mainOutputFboQuad;
    mainOutputFboQuad = nullptr;
    mainOutputFbo = nullptr;
    MemoryManager<Fbo>::getInstance().clear();
    MemoryManager<Image>::getInstance().clear();
    MemoryManager<VideoFile>::getInstance().clear();
    MemoryManager<Model>::getInstance().clear();
    MemoryManager<Font>::getInstance().clear();
    // Its frame buffer went with the cache above; its program goes with the next one.
    shadow->exit();
    // Programs before the shaders they link; every GPU object before the context closes.
    MemoryManager<ShaderProgram>::getInstance().clear();
    MemoryManager<Shader>::getInstance().clear();
    ShadertoyPass::freeResources();
    ShadertoyKeyboard::getInstance().freeTexture();
    ShadertoyKeyboard::getInstance().reset();
    audio->exit();
    MemoryManager<AudioFile>::getInstance().clear();
    MemoryManagerBase::setErrorCheck(nullptr);
    errorOverlay.exit();
    graphics->exit();
    if (window != nullptr) {
        setLoggerWindow(nullptr);
        title.setWindow(nullptr);
        window->close();
        window->exit();
        delete window;
        window = nullptr;
    }
    // Last: tracks edited live are saved when the editor is still connected.
    sync->exit();
    Gui::getInstance().exit();
    resetState();
    return true;
}

void EnginePlayer::resetState() {
    // What the next init() finds is what a new player finds: the demo loads again in the first
    // frame, on a fresh clock and frame count, seen through the default camera (a camera the
    // demo made went away with its scripts), and a quit asked for in this run is forgotten.
    clearLoggerTimer();
    VideoFile::setTimer(nullptr);
    Model::setTimer(nullptr);
    timer = Timer();
    fps = Fps();
    fps.setTargetFps(Settings::demo.targetFps);
    *defaultCamera = initialCamera;
    activeCamera = defaultCamera;
    editorGui->getFlyCamera().stop();
    drawFunction = nullptr;
    lastDrawError.clear();
    redraw = false;
    forceReload();
    title.clear();
    bounds.clear();
    previousTime = 0;
    presentFrame = true;
    lastPresented = 0;
    exports.clear();
    Input::getInstance().setUserExit(false);
    // Lighting is switched by the last 2D or 3D set-up drawn; programs linked while it is off
    // would leave every light unbound.
    LightManager::getInstance().setLighting(true);
}
