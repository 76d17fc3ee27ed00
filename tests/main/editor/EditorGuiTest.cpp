// The editor overlay, headless: it opens in editor mode over the player's window, shows the
// canvas in its "Demo screen" window and every window of its menus without OpenGL errors; the
// timeline's envelope follows the song when it is reloaded.

#include "EnginePlayer.h"
#include "Settings.h"
#include "audio/AudioFile.h"
#include "editor/EditorGui.h"
#include "editor/WaveformEnvelope.h"
#include "graphics/Graphics.h"
#include "io/MemoryManager.h"
#include "script/Script.h"
#include "support/PlayerRun.h"
#include "support/PngFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const DEMO = "Demo.prototype.init = function() {\n"
                         "    this.loader.addAnimation([{start: 0, duration: 100, layer: 1, image: 'white.png',\n"
                         "        scale: [{uniform2d: 1000}], shader: {name: 'orange.fs'}}]);\n"
                         "};\n"
                         "Demo.prototype.run = function() { this.player.drawAnimation(this.loader); };\n";

const char* const ORANGE = "void mainImage(out vec4 fragColor, in vec2 fragCoord) {\n"
                           "    fragColor = vec4(1.0, 0.5, 0.0, 1.0);\n"
                           "}\n";

bool isOrange(const std::array<int, 4>& pixel) {
    return pixel[0] > 240 && pixel[1] > 110 && pixel[1] < 145 && pixel[2] < 15;
}

// Orange pixels in the rows [top, bottom) of the window picture.
int orangeIn(const test::RgbaImage& image, int top, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; y++) {
        for (int x = 0; x < image.width; x++) {
            count += isOrange(image.at(x, y)) ? 1 : 0;
        }
    }
    return count;
}

// A song whose PCM the test sets, as a reload would replace it.
class SettableSong : public AudioFile {
public:
    SettableSong() : AudioFile("settable.ogg") {}
    void setLevel(int16_t level) {
        const int32_t samples = 44100;
        pcmData.reset(new unsigned char[samples * 2]);
        for (int32_t i = 0; i < samples; i++) {
            int16_t value = (i % 2 == 0) ? level : static_cast<int16_t>(-level);
            std::memcpy(pcmData.get() + i * 2, &value, 2);
        }
        pcmDataSize = decodedSize = samples * 2;
        channels = 1;
    }
};

}  // namespace

TEST(EditorGuiTest, OpensHeadlessShowsTheCanvasAndEveryWindowWithoutOpenGlErrors) {
    test::PlayerRun run;
    run.write("white.png", test::makeSolidPng(4, 4, 255, 255, 255));
    run.write("orange.fs", ORANGE);
    run.write("Demo.js", DEMO);
    run.write("script.json", R"({"length": 10})");
    Settings::gui.tool = true;
    Settings::gui.editor = true;
    ASSERT_TRUE(run.start(320, 180));
    Graphics& graphics = Graphics::getInstance();
    graphics.handleErrors();

    // Windows appear in the frame after the one that measured them.
    std::string log = test::captureOutput([&]() {
        run.renderAt(1.0);
        run.renderAt(1.0);
    });
    EXPECT_FALSE(graphics.handleErrors());
    test::RgbaImage window = run.window();
    ASSERT_EQ(window.height, 180);
    // The canvas shows in the "Demo screen" window (the upper 60 %, below the menu bar): 320 x
    // 180 fitted into about 320 x 89 less its title bar, so about 105 x 59, and not in the
    // timeline below.
    EXPECT_GT(orangeIn(window, 0, 108), 90 * 50);
    EXPECT_LT(orangeIn(window, 0, 108), 120 * 70);
    EXPECT_EQ(orangeIn(window, 120, 180), 0);

    // Every window the menus open, at once.
    EditorGui& editor = run.player().getEditorGui();
    editor.activeCameraView = true;
    editor.openDocumentation = true;
    editor.openExportVideo = true;
    editor.demoScreenGrid = true;
    editor.menuShaderPrograms["Default"] = true;
    for (Script* script : MemoryManager<Script>::getInstance().snapshot()) {
        editor.menuScripts[script->getName()] = true;
    }
    log = test::captureOutput([&]() {
        for (int i = 0; i < 3; i++) {
            run.renderAt(2.0);
        }
    });
    EXPECT_FALSE(graphics.handleErrors());
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;

    // Off again: the canvas is on the window as in play mode.
    Settings::gui.editor = false;
    run.renderAt(2.0);
    EXPECT_GT(orangeIn(run.window(), 0, 180), 320 * 180 * 9 / 10);
}

TEST(EditorGuiTest, TheEnvelopeIsWorkedOutAgainWhenTheSongChanges) {
    SettableSong song;
    song.setLevel(8000);
    WaveformEnvelope envelope;
    envelope.update(&song);
    // One second of a square wave at 8000 of 32768: every column spans about -0.24...0.24.
    std::vector<EnvelopeColumn> columns = envelope.columns(0.0, 1.0, 100);
    ASSERT_EQ(columns.size(), 100u);
    EXPECT_NEAR(columns[50].high, 8000.0f / 32768.0f, 1e-3);
    EXPECT_NEAR(columns[50].low, -8000.0f / 32768.0f, 1e-3);
    // Past the song's end: silence, not garbage.
    EXPECT_EQ(envelope.columns(5.0, 6.0, 10)[3].high, 0.0f);

    // Reloaded quieter: the envelope follows.
    song.setLevel(800);
    envelope.update(&song);
    EXPECT_NEAR(envelope.columns(0.0, 1.0, 100)[50].high, 800.0f / 32768.0f, 1e-3);

    // No song (it failed to load): nothing left of the old one.
    envelope.update(nullptr);
    EXPECT_TRUE(envelope.isEmpty());
}

TEST(EditorGuiTest, SavingSettingsReportsAFailure) {
    test::SettingsGuard settings;
    test::TempDir dir;
    test::ScopedWorkingDirectory inDir(dir.path());
    EditorGui& editor = EnginePlayer::getInstance().getEditorGui();
    EXPECT_TRUE(editor.saveSettings());
    EXPECT_TRUE(test::fileExists(dir.file("settings.json")));

    // The settings file last loaded cannot be written (a folder took its place).
    std::filesystem::remove(dir.file("settings.json"));
    std::filesystem::create_directory(dir.file("settings.json"));
    bool saved = true;
    std::string log = test::captureOutput([&]() { saved = editor.saveSettings(); });
    EXPECT_FALSE(saved);
    EXPECT_NE(log.find("Could not save settings"), std::string::npos) << log;
}
