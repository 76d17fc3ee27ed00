// The editor's fly camera used as an author uses it, with SDL key and mouse events through the
// player's input: Ctrl+G takes over from the scripted camera where it stands, S and a drag over
// the picture move and turn it, K keeps the shot as keys at the play row in the camera
// definition's tracks ("shot:pos.x" ... "shot:fov", made and saved as new track files), and back
// on the scripted camera, which reads them, the picture is the one the fly camera showed. Undo
// takes the shot back whole. With a sync editor connected K writes nothing and logs the values
// to type there.

#include "EnginePlayer.h"
#include "Settings.h"
#include "editor/EditorGui.h"
#include "editor/FlyCameraTool.h"
#include "main/graphics/model/ModelFixtures.h"
#include "support/FakeRocketEditor.h"
#include "support/MenuKeys.h"
#include "support/PlayerRun.h"
#include "support/TestSupport.h"
#include "sync/rocket/SyncTrackFile.h"
#include "ui/WindowSdl.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const char* const SHOT_VALUES[] = {"pos.x", "pos.y", "pos.z", "target.x", "target.y", "target.z", "fov"};

// A lit, textured cube seen by camera "shot", which reads its tracks.
const char* const CUBE_DEMO = R"(Demo.prototype.init = function() {
    this.loader.setScene("main", {useFbo: false});
    this.loader.addAnimation([
        {start: 0, duration: 10, layer: 1, light: {index: 0, action: "begin"}, lightType: Light.type.POINT,
         position: [{x: 2, y: 3, z: 4}], ambientColor: [{r: 60, g: 60, b: 60}], diffuseColor: [{r: 255, g: 255, b: 255}]},
        {start: 0, duration: 10, layer: 2, camera: "shot", tracks: true, perspective: [{fov: 50}],
         position: [{x: 0, y: 1.5, z: 2.5}], target: [{x: 0, y: 0, z: 0}]},
        {start: 0, duration: 10, layer: 3, object: "cube.obj"}
    ]);
};)";

class FlyCameraToolTest : public ::testing::Test {
protected:
    // 120 beats per minute at 4 rows a beat: 8 rows a second; paused at 1 s, row 8.
    void startTool() {
        run.write("script.json", R"({"length": 10, "beatsPerMinute": 120, "rowsPerBeat": 4,
                                     "graphics": {"clearColor": {"r": 0, "g": 0, "b": 0, "a": 1}}})");
        run.write("cube.obj", test::cubeObj());
        run.write("cube.mtl", test::cubeMtl());
        run.write("cube.png", test::quadrantsPng());
        run.write("Demo.js", CUBE_DEMO);
        std::filesystem::create_directories(run.root() + "/data/sync");
        startEditor(1.0);
    }
    // The tool with the editor in a window of that size, paused at `seconds`.
    void startEditor(double seconds, unsigned width = 1280, unsigned height = 720) {
        Settings::gui.tool = true;
        Settings::gui.editor = true;
        ASSERT_TRUE(run.start(width, height));
        player().setPaused(true);
        seekTo(seconds);
    }
    void seekTo(double seconds) {
        player().seek(seconds);
        frame();
        // Twice, as playing draws it: windows are measured in one frame and shown in the next,
        // and a light switched on while a frame draws casts its shadows from the next.
        player().forceRedraw();
        frame();
    }
    EnginePlayer& player() { return run.player(); }
    FlyCameraTool& fly() { return player().getEditorGui().getFlyCamera(); }
    void frame() { player().processFrame(); }
    SDL_Window* sdlWindow() { return dynamic_cast<WindowSdl*>(player().getWindow())->getSdlWindow(); }

    // A key pressed for two frames, then let go.
    void key(SDL_Scancode scancode, SDL_Keycode sym, SDL_Keymod mods = KMOD_NONE) {
        test::pushKey(scancode, sym, true, mods);
        frame();
        frame();
        test::pushKey(scancode, sym, false, mods);
        frame();
        SDL_SetModState(KMOD_NONE);
    }
    // A key held through `frames` frames.
    void hold(SDL_Scancode scancode, SDL_Keycode sym, int frames) {
        test::pushKey(scancode, sym, true);
        for (int i = 0; i < frames; i++) {
            frame();
        }
        test::pushKey(scancode, sym, false);
        frame();
    }
    // The left button pressed in the middle of the picture and dragged by (dx, dy) in `steps`.
    void dragOverPicture(int dx, int dy, int steps) {
        const FlyCameraTool::Picture& picture = fly().getPicture();
        ASSERT_GT(picture.max.x, picture.min.x) << "the picture was drawn";
        const int x = static_cast<int>((picture.min.x + picture.max.x) / 2.0f);
        const int y = static_cast<int>((picture.min.y + picture.max.y) / 2.0f);
        test::pushMouseMotion(sdlWindow(), x, y);
        frame();
        test::pushMouseButton(sdlWindow(), x, y, true);
        frame();
        for (int i = 1; i <= steps; i++) {
            const int atX = x + dx * i / steps;
            const int atY = y + dy * i / steps;
            test::pushMouseMotion(sdlWindow(), atX, atY);
            test::pushMouseButton(sdlWindow(), atX, atY, true);
            frame();
        }
        test::pushMouseButton(sdlWindow(), x + dx, y + dy, false);
        frame();
    }
    // Ctrl+G, then a frame that draws with the camera it switched to.
    void toggleFlyCamera() {
        key(SDL_SCANCODE_G, SDLK_g, KMOD_LCTRL);
        frame();
    }
    std::string trackFile(const std::string& name) { return run.root() + "/data/sync/sync_" + name + ".track"; }
    const SyncTrack* track(const std::string& name) { return player().getEditorGui().getTrackPanel().getModel().findTrack(name); }
    // What a kept shot writes for each value, in SHOT_VALUES' order.
    std::vector<float> shotValues() {
        const Vector3 position = fly().getFlyCamera().getPosition();
        const Vector3 target = fly().getFlyCamera().getTarget();
        return {static_cast<float>(position.x), static_cast<float>(position.y), static_cast<float>(position.z),
                static_cast<float>(target.x),   static_cast<float>(target.y),   static_cast<float>(target.z), 50.0f};
    }
    // Takes over, flies back and up a little and turns right and down.
    void flyAway() {
        toggleFlyCamera();
        ASSERT_TRUE(fly().isFlying());
        hold(SDL_SCANCODE_S, SDLK_s, 3);
        hold(SDL_SCANCODE_E, SDLK_e, 2);
        dragOverPicture(60, 30, 3);
        frame();
    }

    test::PlayerRun run;
};

TEST_F(FlyCameraToolTest, AKeptShotShowsOnTheScriptedCameraAsTheFlyCameraShowedIt) {
    startTool();
    const test::RgbaImage scripted = run.canvas();
    toggleFlyCamera();
    ASSERT_TRUE(fly().isFlying());
    test::PictureDifference difference = test::comparePictures(run.canvas(), scripted);
    EXPECT_EQ(difference.differing, 0) << "the fly camera starts where the scripted one stands; worst " << difference.worst;
    toggleFlyCamera();

    flyAway();
    const test::RgbaImage flown = run.canvas();
    EXPECT_GT(test::comparePictures(flown, scripted).differing, 2000) << "the flight changed the picture";
    const Vector3 forward = fly().getFlyCamera().getForward();
    const Vector3 scriptedForward = Vector3(0.0, -1.5, -2.5).normalize();
    EXPECT_GT(forward.x, 0.05) << "the drag turned it right";
    EXPECT_LT(forward.y, scriptedForward.y) << "and down";
    EXPECT_GT(fly().getFlyCamera().getPosition().z, 2.5) << "S moved it back";
    EXPECT_GT(fly().getFlyCamera().getPosition().y, 1.5) << "E moved it up";

    // K: one key per value at row 8; Ctrl+S saves them as new track files.
    const std::vector<float> values = shotValues();
    key(SDL_SCANCODE_K, SDLK_k);
    for (size_t i = 0; i < std::size(SHOT_VALUES); i++) {
        const std::string name = std::string("shot:") + SHOT_VALUES[i];
        SCOPED_TRACE(name);
        ASSERT_NE(track(name), nullptr);
        ASSERT_EQ(track(name)->getKeys().size(), 1u);
        EXPECT_EQ(track(name)->getKeys()[0].row, 8);
        EXPECT_NEAR(track(name)->getKeys()[0].value, values[i], 1e-4f);
    }
    EXPECT_NE(fly().getNotice().find("Kept at row 8"), std::string::npos) << fly().getNotice();
    const test::RgbaImage kept = run.canvas();
    key(SDL_SCANCODE_S, SDLK_s, KMOD_LCTRL);
    std::vector<SyncKey> saved;
    std::string error;
    ASSERT_EQ(SyncTrackFile::read(trackFile("shot:target.y"), saved, error), SyncTrackFile::Result::OK) << error;
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].row, 8);
    EXPECT_EQ(saved[0].value, values[4]);

    // Back on the scripted camera, which now reads the tracks: the same picture.
    toggleFlyCamera();
    ASSERT_FALSE(fly().isFlying());
    difference = test::comparePictures(run.canvas(), kept);
    if (difference.differing > 0) {
        test::writeRgbaPng(kept, "golden-actual/fly-camera-kept.png");
        test::writeRgbaPng(run.canvas(), "golden-actual/fly-camera-returned.png");
    }
    EXPECT_EQ(difference.differing, 0) << "worst " << difference.worst << " at (" << difference.worstX << ", " << difference.worstY
                                       << "); pictures in golden-actual/fly-camera-*.png";

    // Ctrl+Z takes the whole shot back: the script's own camera again.
    key(SDL_SCANCODE_Z, SDLK_z, KMOD_LCTRL);
    frame();
    for (const char* value : SHOT_VALUES) {
        EXPECT_TRUE(track(std::string("shot:") + value)->getKeys().empty()) << value;
    }
    EXPECT_EQ(test::comparePictures(run.canvas(), scripted).differing, 0);
}

TEST_F(FlyCameraToolTest, WithASyncEditorConnectedAKeptShotIsLoggedToTypeThereAndNothingIsWritten) {
    test::FakeRocketEditor editor;
    Settings::gui.gnuRocketHost = "127.0.0.1";
    Settings::gui.gnuRocketPort = editor.port();
    ASSERT_TRUE(editor.greetWhile([this] { startTool(); }));
    ASSERT_FALSE(player().syncTracksOwner().empty());

    flyAway();
    const std::vector<float> values = shotValues();
    std::string log = test::captureOutput([&] { key(SDL_SCANCODE_K, SDLK_k); });
    EXPECT_NE(log.find("the sync tracks belong to the sync editor at 127.0.0.1:" + std::to_string(editor.port())), std::string::npos)
        << log;
    char expected[64];
    snprintf(expected, sizeof(expected), "at row 8 there: shot:pos.x %.4f, shot:pos.y %.4f", static_cast<double>(values[0]),
             static_cast<double>(values[1]));
    EXPECT_NE(log.find(expected), std::string::npos) << log;
    EXPECT_NE(fly().getNotice().find("nothing written"), std::string::npos) << fly().getNotice();
    for (const char* value : SHOT_VALUES) {
        const std::string name = std::string("shot:") + value;
        ASSERT_NE(track(name), nullptr) << name;
        EXPECT_TRUE(track(name)->getKeys().empty()) << name;
        EXPECT_FALSE(test::fileExists(trackFile(name))) << name;
    }
    EXPECT_FALSE(player().getEditorGui().getTrackPanel().getModel().canUndo());
}

// The bundled demo's stage camera reads its tracks: a shot kept at 26 s shows through it from
// there on, and before it the camera still orbits as the demo's own tracks fly it.
TEST_F(FlyCameraToolTest, TheBundledDemosStageCameraIsReShotFromTheShotOn) {
    namespace fs = std::filesystem;
    const std::string example = std::string(ENGINE_SOURCE_DIR) + "/examples/demo/data";
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(example)) {
        if (entry.is_regular_file()) {
            run.write(fs::relative(entry.path(), example).string(), test::readFile(entry.path().string()));
        }
    }
    // A smaller window: the demo's post-processing passes are most of a frame's time.
    startEditor(20.0, 800, 450);
    const test::RgbaImage orbitBefore = run.canvas();
    seekTo(26.0);
    const test::RgbaImage orbit = run.canvas();

    flyAway();
    const test::RgbaImage flown = run.canvas();
    EXPECT_GT(test::comparePictures(flown, orbit).differing, 2000) << "the flight changed the picture";
    key(SDL_SCANCODE_K, SDLK_k);
    // 120 beats per minute at 8 rows a beat: 26 s is row 416.
    ASSERT_NE(track("stage:pos.x"), nullptr);
    ASSERT_EQ(track("stage:pos.x")->getKeys().size(), 1u);
    EXPECT_EQ(track("stage:pos.x")->getKeys()[0].row, 416);
    const test::RgbaImage kept = run.canvas();
    toggleFlyCamera();
    ASSERT_FALSE(fly().isFlying());
    const test::PictureDifference shot = test::comparePictures(run.canvas(), kept);
    EXPECT_EQ(shot.differing, 0) << "worst " << shot.worst << " at (" << shot.worstX << ", " << shot.worstY << ")";

    seekTo(20.0);
    const test::PictureDifference before = test::comparePictures(run.canvas(), orbitBefore);
    EXPECT_EQ(before.differing, 0) << "worst " << before.worst << " at (" << before.worstX << ", " << before.worstY << ")";
}

}  // namespace
