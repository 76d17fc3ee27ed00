// The track panel used as an author uses it: SDL mouse, key and text events go through the
// player's input to Dear ImGui, and the frames after act on them. Adding, dragging, retyping,
// re-interpolating and deleting a key reach the shader uniform the next frame draws and, saved
// with Ctrl+S, the track file; undoing every edit and saving gives the file's bytes back. With
// a sync editor connected the panel shows its keys and writes nothing.

#include "EnginePlayer.h"
#include "Settings.h"
#include "editor/EditorGui.h"
#include "editor/TimelineWidget.h"
#include "editor/TrackPanel.h"
#include "support/FakeRocketEditor.h"
#include "support/MenuKeys.h"
#include "support/PlayerRun.h"
#include "support/SyncTrackBytes.h"
#include "support/TestSupport.h"
#include "sync/SyncRocket.h"
#include "sync/rocket/SyncTrackFile.h"
#include "ui/Input.h"
#include "ui/WindowSdl.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using test::trackBytes;

// 120 beats per minute at 4 rows per beat: 8 rows a second. "level" rises from 0 at row 0 to 1
// at row 16 (2 s); the demo is paused at 1 s, row 8, where it is 0.5.
const std::string LEVEL = trackBytes({{0, 0.0f, SyncInterpolation::LINEAR}, {16, 1.0f, SyncInterpolation::STEP}});
const std::string OTHER = trackBytes({{0, 3.0f, SyncInterpolation::STEP}});

class TrackPanelTest : public ::testing::Test {
protected:
    void startTool() {
        run.write("script.json", R"({"length": 8, "beatsPerMinute": 120, "rowsPerBeat": 4})");
        run.write("sync/sync_level.track", LEVEL);
        run.write("sync/sync_other.track", OTHER);
        run.write("level.fs",
                  "uniform float level;\n"
                  "void mainImage(out vec4 fragColor, in vec2 fragCoord) {\n"
                  "    fragColor = vec4(level, 0.0, 0.0, 1.0);\n"
                  "}\n");
        run.write("Demo.js",
                  "Demo.prototype.init = function() {\n"
                  "    Sync.addSync([{name: 'level', type: 'rocket'}]);\n"
                  "    this.loader.addAnimation([{start: 0, duration: 10, layer: 1, image: '_embedded/defaultWhite.png',\n"
                  "                               shader: {name: 'level.fs'}}]);\n"
                  "};\n"
                  "Demo.prototype.run = function() { this.player.drawAnimation(this.loader); };\n");
        Settings::gui.tool = true;
        Settings::gui.editor = true;
        ASSERT_TRUE(run.start(1280, 720));
        player().setPaused(true);
        player().seek(1.0);
        // Windows are measured in one frame and shown in the next.
        frame();
        frame();
    }
    EnginePlayer& player() { return run.player(); }
    TrackPanel& panel() { return player().getEditorGui().getTrackPanel(); }
    void frame() { player().processFrame(); }
    std::string trackFile(const std::string& name) { return test::readFile(run.root() + "/data/sync/sync_" + name + ".track"); }
    // What the shader drew for "level" in the last frame, as 0 to 255.
    int drawnLevel() { return run.canvas().at(4, 4)[0]; }
    double levelNow() { return SyncRocket::getInstance().getVariableCurrentValue("level"); }

    SDL_Window* sdlWindow() { return dynamic_cast<WindowSdl*>(player().getWindow())->getSdlWindow(); }
    void moveTo(ImVec2 at) {
        pointer = at;
        test::pushMouseMotion(sdlWindow(), static_cast<int>(at.x), static_cast<int>(at.y));
    }
    void button(bool down) { test::pushMouseButton(sdlWindow(), static_cast<int>(pointer.x), static_cast<int>(pointer.y), down); }
    // A click: the pointer there, the button down for a frame, then up.
    void click(ImVec2 at) {
        ASSERT_GE(at.x, 0.0f) << "not drawn";
        moveTo(at);
        frame();
        button(true);
        frame();
        button(false);
        frame();
    }
    // A press at `from`, the button held through the points at `seconds` on the time axis,
    // then let go.
    void drag(ImVec2 from, std::initializer_list<double> seconds) {
        ASSERT_GE(from.x, 0.0f) << "not drawn";
        moveTo(from);
        frame();
        button(true);
        frame();
        for (double at : seconds) {
            moveTo(ImVec2(xOf(at), from.y));
            button(true);
            frame();
        }
        button(false);
        frame();
    }
    void key(SDL_Scancode scancode, SDL_Keycode sym, SDL_Keymod mods = KMOD_NONE) {
        for (bool down : {true, false}) {
            test::pushKey(scancode, sym, down, mods);
            frame();
            SDL_SetModState(KMOD_NONE);
        }
    }
    void type(const char* text) {
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_TEXTINPUT;
        event.text.windowID = SDL_GetWindowID(sdlWindow());
        std::strncpy(event.text.text, text, sizeof(event.text.text) - 1);
        SDL_PushEvent(&event);
        frame();
    }
    // The screen x of `seconds` on the panel's (the timeline's) time axis.
    float xOf(double seconds) {
        TimelineWidget* timeline = player().getEditorGui().getTimeline();
        return timeline->getTrackOrigin().x + timeline->getView().xOf(seconds, timeline->getTrackSize().x);
    }

    test::PlayerRun run;
    ImVec2 pointer;
};

TEST_F(TrackPanelTest, EditsReachTheNextFrameAndTheFileAndUndoGivesTheFileBack) {
    startTool();
    ASSERT_TRUE(panel().getModel().isEditable());
    EXPECT_NEAR(drawnLevel(), 128, 2);

    // A click on the last key selects its track and the key; "Add key" puts one at the play
    // position (row 8) on the curve, so the picture stays.
    click(panel().keyPosition("level", 16));
    ASSERT_EQ(panel().getSelectedTrack(), "level");
    click(panel().controlCentre("add"));
    frame();
    EXPECT_NEAR(levelNow(), 0.5, 1e-6);
    EXPECT_NEAR(drawnLevel(), 128, 2);
    ASSERT_GE(panel().keyPosition("level", 8).x, 0.0f) << "the new key is drawn";

    // Each edit, then exactly one frame: it draws the new value.
    struct Step {
        const char* what;
        std::function<void()> act;
        double value;  // "level" at row 8 afterwards
    };
    const Step steps[] = {
        {"the new key dragged from row 8 to row 4 (0.5 s)",
         [&] { drag(panel().keyPosition("level", 8), {0.9, 0.7, 0.5}); },
         0.5 + 0.5 * 4.0 / 12.0},
        {"its value typed as 0.1",
         [&] {
             click(panel().controlCentre("value"));
             type("0.1");
             key(SDL_SCANCODE_RETURN, SDLK_RETURN);
         },
         0.1 + 0.9 * 4.0 / 12.0},
        {"its interpolation set to step", [&] { click(panel().controlCentre("step")); }, 0.1},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_NEAR(levelNow(), step.value, 1e-6) << step.what;
        frame();
        EXPECT_NEAR(drawnLevel(), 255.0 * step.value, 2) << step.what;
    }

    // Ctrl+S writes the track; the file reads back with the same value at every quarter row.
    key(SDL_SCANCODE_S, SDLK_s, KMOD_LCTRL);
    const std::vector<SyncKey> edited = {{0, 0.0f, SyncInterpolation::LINEAR},
                                         {4, 0.1f, SyncInterpolation::STEP},
                                         {16, 1.0f, SyncInterpolation::STEP}};
    EXPECT_EQ(trackFile("level"), trackBytes({edited[0], edited[1], edited[2]}));
    EXPECT_EQ(trackFile("other"), OTHER) << "an unchanged track is not written";
    std::vector<SyncKey> read;
    std::string error;
    ASSERT_EQ(SyncTrackFile::read(run.root() + "/data/sync/sync_level.track", read, error), SyncTrackFile::Result::OK) << error;
    SyncTrack reread("level");
    reread.setKeys(read);
    const SyncTrack* live = panel().getModel().findTrack("level");
    for (double row = 0.0; row <= 20.0; row += 0.25) {
        EXPECT_EQ(reread.getValue(row), live->getValue(row)) << row;
    }

    // Delete takes the selected key (the panel has the focus): back on the first line.
    key(SDL_SCANCODE_DELETE, SDLK_DELETE);
    EXPECT_NEAR(levelNow(), 0.5, 1e-6);
    frame();
    EXPECT_NEAR(drawnLevel(), 128, 2);

    // Quitting asks now; Escape answers "cancel".
    EditorGui& editor = player().getEditorGui();
    EXPECT_FALSE(editor.confirmQuit());
    frame();
    EXPECT_TRUE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId));
    test::pressKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    frame();
    EXPECT_FALSE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId));
    EXPECT_FALSE(Input::getInstance().isUserExit());

    // Every edit undone (delete, step, value, drag, add), the redo of one and its undo: saved,
    // the file is byte for byte what it was.
    for (int i = 0; i < 5; i++) {
        key(SDL_SCANCODE_Z, SDLK_z, KMOD_LCTRL);
    }
    key(SDL_SCANCODE_Y, SDLK_y, KMOD_LCTRL);
    EXPECT_NEAR(levelNow(), 0.5, 1e-6) << "the add redone: on the curve";
    ASSERT_GE(panel().keyPosition("level", 8).x, 0.0f);
    key(SDL_SCANCODE_Z, SDLK_z, KMOD_LCTRL);
    frame();
    EXPECT_EQ(panel().keyPosition("level", 8).x, -1.0f);
    key(SDL_SCANCODE_S, SDLK_s, KMOD_LCTRL);
    EXPECT_EQ(trackFile("level"), LEVEL);
    EXPECT_FALSE(panel().hasUnsavedEdits());
    EXPECT_TRUE(editor.confirmQuit()) << "nothing to ask";
}

TEST_F(TrackPanelTest, WithASyncEditorConnectedThePanelShowsItsKeysAndWritesNothing) {
    test::FakeRocketEditor editor;
    Settings::gui.gnuRocketHost = "127.0.0.1";
    Settings::gui.gnuRocketPort = editor.port();
    ASSERT_TRUE(editor.greetWhile([this] { startTool(); }));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!editor.hasInput(1) && std::chrono::steady_clock::now() < deadline) {
        frame();
    }
    // The tracks in the order the demo made them (rows the demo reports may come between); the
    // editor answers with its own keys.
    std::vector<std::string> requested;
    while (requested.size() < 2) {
        std::string command;
        std::string payload;
        ASSERT_TRUE(editor.read(1, command));
        if (command[0] == 3) {
            ASSERT_TRUE(editor.read(4, payload));
            continue;
        }
        ASSERT_EQ(command[0], 2) << "a track request";
        ASSERT_TRUE(editor.read(4, payload));
        uint32_t length = (static_cast<uint32_t>(static_cast<unsigned char>(payload[2])) << 8) | static_cast<unsigned char>(payload[3]);
        ASSERT_LT(length, 64u);
        ASSERT_TRUE(editor.read(length, payload));
        requested.push_back(payload);
    }
    const std::string first = requested[0];
    ASSERT_TRUE((first == "level" && requested[1] == "other") || (first == "other" && requested[1] == "level"))
        << first << ", " << requested[1];
    editor.sendSetKey(first == "level" ? 0 : 1, 0, 0.75f, 0);
    deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::abs(levelNow() - 0.75) > 1e-6 && std::chrono::steady_clock::now() < deadline) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    frame();
    frame();
    EXPECT_NEAR(drawnLevel(), 191, 2) << "the editor's key is live";
    EXPECT_EQ(player().syncTracksOwner(), "the sync editor at 127.0.0.1:" + std::to_string(editor.port()));
    TrackEditModel& model = panel().getModel();
    EXPECT_FALSE(model.isEditable());
    ASSERT_GE(panel().keyPosition("level", 0).x, 0.0f) << "its key is shown";

    // Everything an author would try: a click and a drag on the key, Add key, Delete, Ctrl+Z,
    // Ctrl+S, the model itself.
    click(panel().keyPosition("level", 0));
    drag(panel().keyPosition("level", 0), {0.5, 1.0});
    click(panel().controlCentre("add"));
    key(SDL_SCANCODE_DELETE, SDLK_DELETE);
    key(SDL_SCANCODE_Z, SDLK_z, KMOD_LCTRL);
    std::string log = test::captureOutput([&] { key(SDL_SCANCODE_S, SDLK_s, KMOD_LCTRL); });
    EXPECT_NE(log.find("Not saving the sync tracks: they are owned by the sync editor at 127.0.0.1:"), std::string::npos) << log;
    EXPECT_FALSE(model.setKey("level", {8, 2.0f, SyncInterpolation::STEP}));
    std::vector<std::string> written;
    EXPECT_FALSE(model.save(written));
    EXPECT_TRUE(written.empty());

    const std::vector<SyncKey>& keys = model.findTrack("level")->getKeys();
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].row, 0);
    EXPECT_EQ(keys[0].value, 0.75f);
    EXPECT_EQ(trackFile("level"), LEVEL);
    EXPECT_EQ(trackFile("other"), OTHER);
    EXPECT_TRUE(player().getEditorGui().confirmQuit()) << "the editor's tracks are its to save";
}

}  // namespace
