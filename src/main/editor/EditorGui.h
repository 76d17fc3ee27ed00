#pragma once
// The editor overlay of tool mode: a menu bar, the canvas in the "Demo screen" window, the
// "Timeline" with the song's waveform and the play position, the "Tracks" panel that edits the
// sync tracks (and asks before the tool quits with edits unsaved), the fly camera over the
// picture, and the windows the menus open (images, frame buffers, script and shader sources,
// the uniforms of shader programs, the active camera, the documentation, the about box and
// the video export dialog). Drawn on
// Dear ImGui over the cleared window instead of the canvas; the player calls render() once per
// frame in editor mode. The player makes it and it reaches what the player owns through
// PlayerControls alone. Its state lives as long as the player, so switching
// the editor off and on again finds the windows as they were. Main thread only.

#include "capture/EncoderCommand.h"
#include "editor/FlyCameraTool.h"
#include "editor/MarkdownView.h"
#include "editor/PlayerControls.h"
#include "editor/TimelineWidget.h"
#include "editor/TrackPanel.h"
#include "editor/TextureScreenWidget.h"
#include "io/File.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class EditorGui {
public:
    // The export dialog's defaults: 60 fps, encoded with the default ffmpeg command.
    explicit EditorGui(PlayerControls& player);

    // One frame of the whole overlay; needs the Dear ImGui back ends (the player's overlay).
    void render();
    // "File" -> "Save Settings": the settings file last loaded; a failure is logged and shown
    // in a message box, and false.
    bool saveSettings();
    // The timeline panel; null until it was first shown.
    TimelineWidget* getTimeline() { return timeline.get(); }
    TrackPanel& getTrackPanel() { return trackPanel; }
    FlyCameraTool& getFlyCamera() { return flyCamera; }
    // The camera the picture is seen through instead of the demo's own, in the editor only;
    // null when the fly camera is off.
    const Camera* cameraOverride() const;
    // The player asks before it quits: true when it may (no unsaved track edits, or the author
    // chose to save or drop them); false opens the question (save, discard, cancel) in the
    // editor, shown for it, and the quit waits for the answer.
    bool confirmQuit();

    // The state the menus switch; tests and the player read and set it.
    bool timelineView = true;
    bool trackPanelView = true;
    bool demoScreenView = true;
    bool demoScreenGrid = false;
    bool activeCameraView = false;
    bool openNewSyncVariable = false;
    bool openDocumentation = false;
    bool openScriptReference = false;
    bool openAbout = false;
    bool takeScreenshot = false;
    bool openExportVideo = false;
    std::map<std::string, bool> menuImages;
    std::map<std::string, bool> menuFbos;
    std::map<std::string, bool> menuScripts;
    std::map<std::string, bool> menuShaders;
    std::map<std::string, bool> menuShaderPrograms;
    float demoScreenHeight = 0.6f;

private:
    PlayerControls& player;

    void showEditorMenuBar();
    void showViewMenu();
    void showAudioSyncMenu();
    void showNewSyncVariable();
    void showActiveCamera();
    void showDocumentation();
    void showScriptReference();
    void showAbout();
    void showExportVideo();
    void showQuitQuestion();
    void showResourceWindows();
    void showShaderProgram(const std::string& name, bool* open);
    void showUniforms(unsigned programId);

    ImVec2 menuBarSize;
    char buf[64] = "name";
    float fps = 60.0f;
    bool encode = true;
    int quality = static_cast<int>(EncoderValues::DEFAULT_QUALITY);
    char encodeCommandBuf[1024] = {};
    float time[2] = {0.0f, 0.0f};
    bool exportTimeSet = false;
    // Read and generated once, when first shown.
    std::unique_ptr<MarkdownView> manual;
    std::unique_ptr<MarkdownView> scriptReference;
    std::unique_ptr<TimelineWidget> timeline;
    TrackPanel trackPanel;
    FlyCameraTool flyCamera;
    // The quit question is to open in the next frame; the author has answered it.
    bool askQuit = false;
    bool quitAnswered = false;
};
