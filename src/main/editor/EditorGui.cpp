// EditorGui, in sections:
//   one frame ........................ render, showResourceWindows, showShaderProgram
//   the menu bar ..................... showEditorMenuBar, showViewMenu, showAudioSyncMenu, saveSettings
//   popups and windows of the menus .. showNewSyncVariable, showActiveCamera, showDocumentation,
//                                      showScriptReference, showAbout, showExportVideo
//   the fly camera's view ............ cameraOverride
//   quitting with unsaved edits ...... confirmQuit, showQuitQuestion

#include "editor/EditorGui.h"

#include "BuildInfo.h"
#include "Logger.h"
#include "Settings.h"
#include "capture/EncoderCommand.h"
#include "capture/Recorder.h"
#include "editor/EditorLayout.h"
#include "editor/EditorStyle.h"
#include "editor/PlayerControls.h"
#include "editor/TextEditWidget.h"
#include "base/Vector3.h"
#include "graphics/Camera.h"
#include "graphics/Fbo.h"
#include "graphics/Image.h"
#include "graphics/Shader.h"
#include "graphics/ShaderProgram.h"
#include "graphics/ShaderProgramOpenGl.h"
#include "io/MemoryManager.h"
#include "script/Script.h"
#include "script/ScriptReference.h"
#include "sync/Sync.h"
#include "sync/SyncRocket.h"
#include "time/Timer.h"
#include "ui/Input.h"
#include "ui/ErrorOverlay.h"
#include "ui/Window.h"

#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace {

// The cache entry of that name, without creating one.
template <class T>
T* findResource(const std::string& name) {
    // Compares names one by one, so the first match wins and a name the cache does not hold gives
    // null. The result is looked up again each frame by the callers rather than kept, so they hold
    // no pointer to a resource from one frame to the next.
    for (T* resource : MemoryManager<T>::getInstance().snapshot()) {
        if (resource->getName() == name) {
            return resource;
        }
    }
    return nullptr;
}

// One submenu listing a cache's entries in key order, each toggling its window.
template <class T>
void cacheMenu(std::map<std::string, bool>& open) {
    MemoryManager<T>& cache = MemoryManager<T>::getInstance();
    // ImGui wants EndMenu only after a BeginMenu that returned true, hence the early return while
    // the submenu is closed.
    if (!ImGui::BeginMenu(cache.getName())) {
        return;
    }
    for (T* resource : cache.snapshot()) {
        std::string name = resource->getName();
        // The first look at a name adds it with false, so a new resource starts with its window
        // closed. The flag belongs to the name, not to the object, and so outlives a resource that
        // is replaced under the same name. MenuItem flips it in place through the pointer.
        bool& shown = open[name];
        ImGui::MenuItem(name.c_str(), nullptr, &shown);
    }
    ImGui::EndMenu();
}

}  // namespace

// The command is copied into a fixed buffer because the export dialog edits it in place. snprintf
// cuts a longer template to fit and still terminates it.
EditorGui::EditorGui(PlayerControls& player_) : player(player_) {
    snprintf(encodeCommandBuf, sizeof(encodeCommandBuf), "%s", EncoderCommand::DEFAULT_TEMPLATE);
}

// Builds and draws one editor frame. The order matters: input is settled before ImGui::NewFrame,
// the menu bar is measured before the tiles are laid out, and the fly camera runs after the
// picture's window. Nothing returns early after the first check, so the scissor test and the
// logger state are put back at the end.
void EditorGui::render() {
    Window* window = player.getWindow();
    if (window == nullptr || ImGui::GetCurrentContext() == nullptr) {
        return;
    }
    setLoggerPrintState("TOOL_RENDER");
    // The canvas viewport's scissor must not clip the overlay.
    glDisable(GL_SCISSOR_TEST);
    // The back ends go before ImGui::NewFrame because they fill in the display size, the time and
    // the input that it reads.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    // SDL's back end reads the pointer only from a window that has the focus; a window without
    // one (a window manager that gives none, a headless display) still gets its motion events.
    ImGuiIO& io = ImGui::GetIO();
    const MouseState& pointer = Input::getInstance().getMouse();
    // ImGui marks an unknown pointer position with -FLT_MAX. The position from Input is used only
    // in that case and only once the pointer has been seen, and it has to be set before NewFrame
    // works out what is hovered.
    if (io.MousePos.x <= -FLT_MAX && pointer.pointerSeen) {
        io.MousePos = ImVec2(pointer.pointerX, pointer.pointerY);
    }
    ImGui::NewFrame();
    // Before anything edits the tracks this frame.
    trackPanel.follow(player);
    trackPanel.handleShortcuts(player);

    // Comes before the layout: it sets menuBarSize, whose height the tiles start below, and a view
    // switched in the menu takes effect in this same frame.
    showEditorMenuBar();

    // What Dear ImGui draws in: the drawable, which in full screen on a smaller desktop is not
    // the window size asked for.
    const ImVec2 display = io.DisplaySize;
    // A display size of zero falls back to the window's own size, so the tiles do not collapse.
    const float windowWidth = display.x > 0.0f ? display.x : static_cast<float>(window->getWidth());
    const float windowHeight = display.y > 0.0f ? display.y : static_cast<float>(window->getHeight());
    Fbo* canvas = player.getMainOutputFbo();
    // Picture, timeline and tracks top to bottom, tiled under the menu bar and resized with the
    // window.
    const EditorTiles tiles = EditorLayout::tile(windowHeight, menuBarSize.y, demoScreenView && canvas != nullptr,
                                                 timelineView, trackPanelView, demoScreenHeight);
    // Stays at its default when the demo screen is hidden or there is no canvas; the fly camera is
    // updated with it either way.
    FlyCameraTool::Picture picture;
    if (demoScreenView && canvas != nullptr) {
        // Made each frame from the canvas, so a canvas that changed size keeps its shape.
        TextureScreenWidget current(*canvas);
        current.setGrid(demoScreenGrid);
        current.setTiled(true);
        current.setWindowPosition(0.0f, tiles.picture.top);
        current.setWindowSize(windowWidth, tiles.picture.height);
        current.Draw("Demo screen", &demoScreenView);
        picture = FlyCameraTool::Picture{current.getPictureMin(), current.getPictureMax(), current.isPictureHovered()};
    }
    // The track panel reads the timeline's view even while the timeline is hidden.
    if (timeline == nullptr) {
        // Created once and kept, so the view's state survives hiding and showing the timeline.
        timeline = std::make_unique<TimelineWidget>();
    }
    if (timelineView) {
        timeline->setWindowPosition(0.0f, tiles.timeline.top);
        timeline->setWindowSize(windowWidth, tiles.timeline.height);
        timeline->Draw("Timeline", &timelineView, player);
    }
    if (trackPanelView) {
        trackPanel.setWindowPosition(0.0f, tiles.tracks.top);
        trackPanel.setWindowSize(windowWidth, tiles.tracks.height);
        // Keys line up under the timeline's ruler when it shows.
        float axisWidth = timelineView ? timeline->getTrackSize().x : 0.0f;
        // With the timeline hidden the axis width passed is 0, since there is no ruler on screen
        // to line up with.
        trackPanel.Draw("Tracks", &trackPanelView, player, timeline->getView(), timeline->getTrackOrigin().x, axisWidth);
    }
    showResourceWindows();
    // Once the picture is drawn: whether the pointer is over it is known then.
    flyCamera.update(player, trackPanel.getModel(), picture);
    showActiveCamera();
    showDocumentation();
    showScriptReference();
    // Popups last: Dear ImGui places windows that appear while a modal popup is open behind
    // it, which needs the popup to be the newest window of the frame.
    showNewSyncVariable();
    showAbout();
    showExportVideo();
    showQuitQuestion();
    // The broken files are shown in the editor too, in the same frame.
    player.getErrorOverlay().drawPanel();
    if (takeScreenshot) {
        // Cleared before the call, so one click in the menu gives one screenshot. The request
        // waits until here so that the frame's windows have all been submitted.
        takeScreenshot = false;
        player.takeScreenshot();
    }

    ImGui::Render();
    // Render closes the ImGui frame and builds the draw lists; only this call issues the GL
    // drawing. The scissor test is then switched on whatever its state was before the frame.
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glEnable(GL_SCISSOR_TEST);
    setLoggerPrintState("RUN");
}

// Opens a window for each name whose flag is set. The loops take the map entries by reference, so
// the address given to Draw is the flag the View menu toggles, and closing a window can untick its
// menu entry.
void EditorGui::showResourceWindows() {
    for (auto& [name, open] : menuImages) {
        Image* image = open ? findResource<Image>(name) : nullptr;
        // A name without a resource is skipped but its flag stays set, so the window returns if a
        // resource of that name appears again.
        if (image != nullptr) {
            TextureScreenWidget(*image).Draw(name, &open);
        }
    }
    for (auto& [name, open] : menuFbos) {
        Fbo* fbo = open ? findResource<Fbo>(name) : nullptr;
        if (fbo != nullptr) {
            TextureScreenWidget(*fbo).Draw(name, &open);
        }
    }
    for (auto& [name, open] : menuScripts) {
        if (open) {
            // The widget is a temporary made for this frame. Unlike the images and FBOs above, the
            // lookup's result goes to it directly, null included.
            TextEditWidget(findResource<Script>(name)).Draw(name, &open);
        }
    }
    for (auto& [name, open] : menuShaders) {
        if (open) {
            TextEditWidget(findResource<Shader>(name)).Draw(name, &open);
        }
    }
    for (auto& [name, open] : menuShaderPrograms) {
        if (open) {
            showShaderProgram(name, &open);
        }
    }
}

void EditorGui::showShaderProgram(const std::string& name, bool* open) {
    // dynamic_cast of null is null, so a missing program and one of another class both end up with
    // id 0 and show as "Not linked".
    auto* program = dynamic_cast<ShaderProgramOpenGl*>(findResource<ShaderProgram>(name));
    ImGui::SetNextWindowSize(ImVec2(500.0f, 300.0f), ImGuiCond_FirstUseEver);
    if (!ImGui::Begin(name.c_str(), open)) {
        // Unlike menus and popups, a window needs its End even when Begin returns false, which it
        // does when collapsed.
        ImGui::End();
        return;
    }
    GLuint id = program != nullptr ? program->getId() : 0;
    // Starts as false so that id 0, which is no program and would raise a GL error if queried,
    // falls through to the message below.
    GLint linked = GL_FALSE;
    if (id != 0) {
        glGetProgramiv(id, GL_LINK_STATUS, &linked);
    }
    if (linked != GL_TRUE) {
        ImGui::TextUnformatted("Not linked");
        ImGui::End();
        return;
    }
    showUniforms(id);
    ImGui::End();
}

// Asks GL for the linked program's active uniforms anew each frame, so the list follows a relink.
// Values are read into locals and nothing is sent back to the program. The caller must pass a
// linked program.
void EditorGui::showUniforms(unsigned id) {
    EditorStyle style;
    GLint count = 0;
    glGetProgramiv(id, GL_ACTIVE_UNIFORMS, &count);
    for (GLint index = 0; index < count; index++) {
        char uniformName[256] = {};
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        // GL cuts a name that does not fit the buffer and always leaves room for the terminator.
        glGetActiveUniform(id, static_cast<GLuint>(index), sizeof(uniformName), &length, &size, &type, uniformName);
        const char* typeName = EditorLayout::uniformTypeName(type);
        // Types without a display name are left out. The skip comes before PushID, which keeps the
        // pushes and pops in pairs.
        if (typeName == nullptr) {
            continue;
        }
        std::string label = std::string(typeName) + " " + uniformName;
        // The loop's index is not the location glGetUniform needs, so that is looked up by name.
        // It is -1 for a uniform without one, such as a member of a uniform block; such a row
        // shows an empty, read-only field.
        GLint location = glGetUniformLocation(id, uniformName);
        int components = EditorLayout::uniformComponents(type);
        ImGui::PushID(index);
        if (components == 0 || location < 0) {
            char empty[1] = "";
            ImGui::InputText(label.c_str(), empty, sizeof(empty), ImGuiInputTextFlags_ReadOnly);
        } else if (type == GL_INT || type == GL_SAMPLER_1D || type == GL_SAMPLER_2D || type == GL_SAMPLER_3D) {
            // A sampler's value is the number of its texture unit, so it is read as an integer
            // just like GL_INT.
            GLint value = 0;
            glGetUniformiv(id, location, &value);
            ImGui::InputInt(label.c_str(), &value);
        } else {
            // Doubles are read as floats: the list only shows them.
            float values[4] = {};
            // GL writes the whole uniform, whatever the array's size. Four floats hold a vec4 but
            // a mat3 would write nine, so uniformComponents must give 0 for any type with more
            // than four components.
            glGetUniformfv(id, location, values);
            ImGuiInputTextFlags flags = components > 1 ? ImGuiInputTextFlags_ReadOnly : 0;
            ImGui::InputScalarN(label.c_str(), ImGuiDataType_Float, values, components, nullptr, nullptr, "%.3f", flags);
        }
        ImGui::PopID();
    }
}

// Most entries here only set a flag that a later step of the same frame acts on. A popup opened
// inside a menu would get an id tied to that menu, so the dialogs are opened by their own show
// methods instead.
void EditorGui::showEditorMenuBar() {
    if (ImGui::BeginMainMenuBar()) {
        if (ImGui::BeginMenu("File")) {
            if (ImGui::MenuItem("Export screenshot")) {
                takeScreenshot = true;
            }
            if (ImGui::MenuItem("Export video")) {
                openExportVideo = true;
            }
            if (ImGui::MenuItem("Save tracks", "Ctrl+S")) {
                trackPanel.save(player);
            }
            if (ImGui::MenuItem("Save Settings")) {
                saveSettings();
            }
            if (ImGui::MenuItem("Exit")) {
                Input::getInstance().setUserExit(true);
            }
            ImGui::EndMenu();
        }
        showViewMenu();
        showAudioSyncMenu();
        if (ImGui::BeginMenu("Help")) {
            if (ImGui::MenuItem("Documentation")) {
                openDocumentation = true;
            }
            if (ImGui::MenuItem("Script reference")) {
                openScriptReference = true;
            }
            if (ImGui::MenuItem("About")) {
                openAbout = true;
            }
            ImGui::EndMenu();
        }
        // GetWindowSize answers for the current window, so it has to be called before
        // EndMainMenuBar. If the bar is not drawn, the last size remains.
        menuBarSize = ImGui::GetWindowSize();
        ImGui::EndMainMenuBar();
    }

}

void EditorGui::showViewMenu() {
    if (!ImGui::BeginMenu("View")) {
        return;
    }
    // Given a pointer, MenuItem shows the tick and flips the flag itself on a click.
    ImGui::MenuItem("Timeline", nullptr, &timelineView);
    ImGui::MenuItem("Demo screen", nullptr, &demoScreenView);
    ImGui::MenuItem("Tracks", nullptr, &trackPanelView);
    ImGui::MenuItem("Demo screen grid", nullptr, &demoScreenGrid);
    if (ImGui::BeginMenu("Camera")) {
        ImGui::MenuItem("Active camera", nullptr, &activeCameraView);
        // The flying state is passed by value, only for the tick: switching has to go through
        // toggle, which needs the player.
        if (ImGui::MenuItem("Fly camera", "Ctrl+G", flyCamera.isFlying())) {
            flyCamera.toggle(player);
        }
        ImGui::EndMenu();
    }
    cacheMenu<Image>(menuImages);
    cacheMenu<Fbo>(menuFbos);
    cacheMenu<Script>(menuScripts);
    cacheMenu<Shader>(menuShaders);
    cacheMenu<ShaderProgram>(menuShaderPrograms);
    ImGui::EndMenu();
}

void EditorGui::showAudioSyncMenu() {
    if (!ImGui::BeginMenu("Audio & Sync")) {
        return;
    }
    ImGui::MenuItem("Mute", nullptr, &Settings::audio.mute);
    Timer* timer = player.getTimer();
    if (ImGui::MenuItem("Pause", nullptr, timer->isPause())) {
        // The tick and the new state both come from the timer itself, so a pause made elsewhere
        // shows correctly here.
        timer->pause(!timer->isPause());
    }
    TrackEditModel& edits = trackPanel.getModel();
    // undo runs only on a click, because && stops at a false MenuItem, and the picture is redrawn
    // only if undo reports that it changed something.
    if (ImGui::MenuItem("Undo track edit", "Ctrl+Z", false, edits.canUndo()) && edits.undo()) {
        player.forceRedraw();
    }
    if (ImGui::MenuItem("Redo track edit", "Ctrl+Shift+Z", false, edits.canRedo()) && edits.redo()) {
        player.forceRedraw();
    }
    SyncRocket& sync = SyncRocket::getInstance();
    // The editor takes the tracks over with its own keys: edits not in their files would be lost.
    const bool unsaved = trackPanel.hasUnsavedEdits();
    if (ImGui::MenuItem("GNU Rocket connection", nullptr, sync.isRocketEditor(), !unsaved)) {
        // The entry works as a switch. Leaving the sync editor shuts sync down and starts it again
        // with false as the second argument, so that the demo still has its sync afterwards.
        if (sync.isRocketEditor()) {
            sync.exit();
            sync.init(timer, false);
        } else {
            sync.init(timer);
            // Success is judged by the state after init, not by a return value: if the sync editor
            // is still not in use, the author is told.
            if (!sync.isRocketEditor()) {
                Window::showMessageBox(LOG_LEVEL_WARNING, "Sync init failed", "Failed to initialize sync");
            }
        }
    }
    // A disabled item normally reports no hover, and disabled is just the state this tooltip
    // explains, hence the flag.
    if (unsaved && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
        ImGui::SetTooltip("Save or undo the track edits first: the sync editor replaces the tracks' keys");
    }
    if (ImGui::MenuItem("New sync variable")) {
        openNewSyncVariable = true;
    }
    ImGui::EndMenu();
}

// A failure goes to the log and to a message box. The File menu ignores the result; it is there
// for callers that need to know.
bool EditorGui::saveSettings() {
    if (Settings::saveSettings("")) {
        return true;
    }
    LOG_WARNING("Could not save settings");
    Window::showMessageBox(LOG_LEVEL_WARNING, "Save failed", "Could not save settings");
    return false;
}

void EditorGui::showNewSyncVariable() {
    if (!openNewSyncVariable) {
        return;
    }
    // OpenPopup is called only while the popup is not open, not on every frame. The popup's close
    // button clears openNewSyncVariable, and the next frame then returns at the top.
    if (!ImGui::IsPopupOpen("NewSyncVariable")) {
        ImGui::OpenPopup("NewSyncVariable");
    }
    if (!ImGui::BeginPopupModal("NewSyncVariable", &openNewSyncVariable)) {
        return;
    }
    ImGui::InputText("New Variable", buf, sizeof(buf));
    if (ImGui::Button("Save")) {
        // Asking for the value makes the track; programs using a uniform of that name link
        // again so the track reaches them.
        Sync::getInstance().getVariableCurrentValue(buf);
        for (ShaderProgram* program : MemoryManager<ShaderProgram>::getInstance().snapshot()) {
            // Programs without the uniform are not linked again. A failed link is logged and the
            // loop goes on to the next program.
            if (program->containsUniform(buf) && !program->link()) {
                LOG_WARNING("Could not relink ShaderProgram '%s'. syncVariable:'%s'", program->getName().c_str(), buf);
            }
        }
        // Both steps are needed: closing the popup with the flag still set would make the next
        // frame open it again.
        openNewSyncVariable = false;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

void EditorGui::showActiveCamera() {
    if (!activeCameraView) {
        return;
    }
    Camera* camera = player.getActiveCamera();
    ImGui::SetNextWindowSize(ImVec2(500.0f, 300.0f), ImGuiCond_FirstUseEver);
    if (!ImGui::Begin("Active Camera details", &activeCameraView)) {
        ImGui::End();
        return;
    }
    // Without an active camera the window stays open and empty.
    if (camera != nullptr) {
        auto floats = [](const Vector3& v) { return std::array<float, 3>{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)}; };
        std::array<float, 3> up = floats(camera->getUp());
        std::array<float, 3> position = floats(camera->getPosition());
        std::array<float, 3> lookAt = floats(camera->getLookAt());
        float clip[2] = {static_cast<float>(camera->getClipPlaneNear()), static_cast<float>(camera->getClipPlaneFar())};
        float fov = static_cast<float>(camera->getHorizontalFov());
        float aspect = static_cast<float>(camera->getAspectRatio());
        ImGui::Text("%s", camera->getName().c_str());
        // Only a field the author changed goes back to the camera: writing every field each
        // frame would round the camera's doubles to floats while the demo moves it.
        bool changed = false;
        // The |= matters: with || a field that reports a change would keep the ones after it from
        // being drawn in that frame.
        changed |= ImGui::InputFloat3("Up", up.data(), "%.3f");
        changed |= ImGui::InputFloat3("Position", position.data(), "%.3f");
        changed |= ImGui::InputFloat3("Look at", lookAt.data(), "%.3f");
        changed |= ImGui::InputFloat2("Clip plane", clip, "%.2f");
        changed |= ImGui::InputFloat("Horizontal FOV", &fov);
        changed |= ImGui::InputFloat("Aspect ratio", &aspect);
        if (changed) {
            // One edit writes the whole set back, so the values left alone take their float
            // rounding at that moment too.
            camera->setUp(up[0], up[1], up[2]);
            camera->setPosition(position[0], position[1], position[2]);
            camera->setLookAt(lookAt[0], lookAt[1], lookAt[2]);
            camera->setClipPlaneNear(clip[0]);
            camera->setClipPlaneFar(clip[1]);
            camera->setHorizontalFov(fov);
            camera->setAspectRatio(aspect);
        }
    }
    ImGui::End();
}

namespace {

// A document's window: wide enough for its contents beside its text, under the menu bar.
void showDocumentWindow(const char* title, MarkdownView& document, bool* open, float menuBarHeight) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(viewport->WorkPos.x + 40.0f, viewport->WorkPos.y + menuBarHeight + 20.0f), ImGuiCond_FirstUseEver);
    // A work area of 1280 by 720 gives 900 by 540; one 800 wide gives a width of 720, leaving 40
    // on each side. The condition applies this only the first time, so the author's own size and
    // place are kept.
    ImGui::SetNextWindowSize(ImVec2(std::min(900.0f, viewport->WorkSize.x - 80.0f), viewport->WorkSize.y * 0.75f),
                             ImGuiCond_FirstUseEver);
    // Opaque: text over the picture and the timeline is hard to read.
    ImGui::SetNextWindowBgAlpha(1.0f);
    if (ImGui::Begin(title, open)) {
        document.draw();
    }
    ImGui::End();
}

}  // namespace

void EditorGui::showDocumentation() {
    if (!openDocumentation) {
        return;
    }
    // Loaded at the first opening and kept for the rest of the run.
    if (manual == nullptr) {
        File readme("_embedded/README.md");
        readme.load();
        const char* text = reinterpret_cast<const char*>(readme.getData());
        // The length is passed explicitly, so the data needs no terminator. If nothing could be
        // loaded the view is made from an empty string; it is then no longer null, and the load is
        // not tried again each frame.
        manual = std::make_unique<MarkdownView>(text != nullptr ? std::string(text, readme.getDataLength()) : std::string());
    }
    showDocumentWindow("Documentation", *manual, &openDocumentation, menuBarSize.y);
}

void EditorGui::showScriptReference() {
    if (!openScriptReference) {
        return;
    }
    if (scriptReference == nullptr) {
        // Generated on first use and kept, like the manual.
        scriptReference = std::make_unique<MarkdownView>(ScriptReference::generate());
    }
    showDocumentWindow("Script reference", *scriptReference, &openScriptReference, menuBarSize.y);
}

void EditorGui::showAbout() {
    if (!openAbout) {
        return;
    }
    if (!ImGui::IsPopupOpen("About")) {
        ImGui::OpenPopup("About");
    }
    if (ImGui::BeginPopupModal("About", &openAbout, ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::Text("Version: %s (%s %s)", ENGINE_VERSION, BUILD_COMMIT_ID, BUILD_TIMESTAMP);
        ImGui::EndPopup();
    }
}

// Runs every frame, also with the dialog closed, because that is how closing it reaches the
// recorder. A null recorder means that no export is running.
void EditorGui::showExportVideo() {
    Recorder* recorder = player.getRecorder();
    if (!openExportVideo) {
        // Closing the dialog stops an export.
        if (recorder != nullptr) {
            // Repeated each frame until the player no longer has a recorder. It applies to any
            // recorder present while the dialog is closed, however it was started.
            recorder->setStop();
        }
        return;
    }
    // The end time is filled in at the first opening only, so a range the author typed survives
    // closing the dialog. A demo length of 180 gives 180; zero or a negative length gives 0.
    if (!exportTimeSet) {
        exportTimeSet = true;
        time[1] = static_cast<float>(Settings::demo.length > 0.0 ? Settings::demo.length : 0.0);
    }
    if (!ImGui::IsPopupOpen("ExportVideo")) {
        ImGui::OpenPopup("ExportVideo");
    }
    if (!ImGui::BeginPopupModal("ExportVideo", &openExportVideo, ImGuiWindowFlags_AlwaysAutoResize)) {
        return;
    }
    ImGui::InputFloat2("Time", time);
    ImGui::InputFloat("FPS", &fps);
    ImGui::Checkbox("Encode output", &encode);
    if (encode) {
        ImGui::SliderInt("Quality (CRF, lower is better)", &quality, 0, static_cast<int>(EncoderValues::MAX_QUALITY));
    }
    ImGui::InputText("Encoder command", encodeCommandBuf, sizeof(encodeCommandBuf));
    Fbo* canvas = player.getMainOutputFbo();
    unsigned canvasWidth = canvas != nullptr ? canvas->getWidth() : 0;
    unsigned canvasHeight = canvas != nullptr ? canvas->getHeight() : 0;
    // Worked out every frame, so the button's label follows the encode box and the canvas size. It
    // serves the label only; the recorder is not handed this name.
    std::string exportFile = Recorder::defaultOutputFile(encode, canvasWidth, canvasHeight);
    // While a recorder exists the button can only stop it, so a second export cannot be started
    // from here.
    if (recorder != nullptr) {
        if (ImGui::Button("Stop the export")) {
            recorder->setStop();
        }
    } else if (ImGui::Button(("Export to " + exportFile).c_str())) {
        auto created = std::make_unique<Recorder>();
        created->setEncode(encode);
        created->setEncodeCommand(encodeCommandBuf);
        created->setQuality(static_cast<unsigned>(quality));
        created->setFps(fps);
        created->setRecordStartTime(time[0]);
        created->setRecordEndTime(time[1]);
        // The recorder is set up completely before it is handed over. The move leaves the local
        // pointer null, so the player is asked for it again, and the lines below still allow for
        // null.
        player.startCapture(std::move(created));
        recorder = player.getRecorder();
    }
    ImGui::Text("Dimensions: %ux%u", canvasWidth, canvasHeight);
    ImGui::Text("Capture FPS: %.2f", recorder != nullptr ? recorder->getCaptureFps() : 0.0);
    ImGui::Text("RAW output size: %.2f MB", recorder != nullptr ? recorder->getOutputSize() : 0.0);
    ImGui::ProgressBar(recorder != nullptr ? static_cast<float>(recorder->getProgress()) : 0.0f, ImVec2(-1.0f, 0.0f));
    ImGui::EndPopup();
}

const Camera* EditorGui::cameraOverride() const {
    // Switched off with the editor, and back on with it, where it was.
    return Settings::gui.tool && Settings::gui.editor ? flyCamera.cameraOverride() : nullptr;
}

// Tells whether quitting may go ahead now. With unsaved edits it returns false and leaves the
// question to showQuitQuestion, which requests the exit again once answered. After Discard the
// edits are still unsaved, so it is quitAnswered that lets the second attempt through.
bool EditorGui::confirmQuit() {
    trackPanel.follow(player);
    if (quitAnswered || !trackPanel.hasUnsavedEdits()) {
        return true;
    }
    // The question needs the editor on screen.
    Settings::gui.editor = true;
    // Only a flag, because a popup can be opened only within an ImGui frame; the next render does
    // it.
    askQuit = true;
    return false;
}

void EditorGui::showQuitQuestion() {
    const char* title = "Unsaved track edits";
    if (askQuit) {
        // Cleared at once so that the popup is opened a single time. Otherwise Cancel would be
        // undone by the next frame.
        askQuit = false;
        ImGui::OpenPopup(title);
    }
    // The null pointer leaves out the title bar's close button, so the question is answered with
    // the buttons below.
    if (!ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        return;
    }
    ImGui::TextUnformatted("Some sync tracks have edits that are not in their track files.");
    ImGui::TextUnformatted("Save them before quitting?");
    ImGui::Spacing();
    bool quit = false;
    if (ImGui::Button("Save")) {
        // A track that could not be written keeps the question open; the log says why.
        quit = trackPanel.save(player);
    }
    ImGui::SameLine();
    if (ImGui::Button("Discard")) {
        quit = true;
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel")) {
        // quitAnswered stays false, so the next attempt to quit asks again.
        ImGui::CloseCurrentPopup();
    }
    if (quit) {
        // Set before the exit is requested again, since confirmQuit would otherwise ask a second
        // time after Discard.
        quitAnswered = true;
        ImGui::CloseCurrentPopup();
        Input::getInstance().setUserExit(true);
    }
    ImGui::EndPopup();
}
