// Hot reload in the running tool: a file saved while the demo runs (renamed over, as editors
// save) is picked up by the watcher and reloaded once between frames, and the next frame shows
// it; a broken save keeps the last picture and shows where the author must look; Ctrl+5
// reloads everything.

#include "EnginePlayer.h"
#include "Logger.h"
#include "Settings.h"
#include "audio/AudioFile.h"
#include "io/FileRefreshManager.h"
#include "io/MemoryManager.h"
#include "support/PlayerRun.h"
#include "support/SyncTrackBytes.h"
#include "support/TestSupport.h"
#include "main/audio/AudioFixtures.h"
#include "ui/Input.h"
#include "ui/Window.h"
#include "ui/WindowSdl.h"
#include "ui/ErrorOverlay.h"

#include <stb_image_write.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

namespace {

using test::trackBytes;

// A 4 x 4 PNG of one colour.
std::string png(unsigned char r, unsigned char g, unsigned char b) {
    std::array<unsigned char, 4 * 4 * 4> pixels{};
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = r;
        pixels[i + 1] = g;
        pixels[i + 2] = b;
        pixels[i + 3] = 255;
    }
    std::string bytes;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) { static_cast<std::string*>(context)->append(static_cast<char*>(data), size); },
        &bytes, 4, 4, 4, pixels.data(), 16);
    return bytes;
}

std::string tint(const char* colour) {
    return std::string("void mainImage(out vec4 fragColor, in vec2 fragCoord) {\n"
                       "    fragColor = vec4(") +
           colour + ");\n}\n";
}

// Draws `image` over the whole canvas, through `shader` when one is given, in `colour`.
std::string demo(const std::string& image, const std::string& shader, const std::string& colour) {
    std::string definition = "{start: 0, duration: 100, layer: 1, image: '" + image + "', scale: [{uniform2d: 100}]";
    if (!shader.empty()) {
        definition += ", shader: {name: '" + shader + "'}";
    }
    if (!colour.empty()) {
        definition += ", color: [" + colour + "]";
    }
    definition += "}";
    return "Demo.prototype.init = function() {\n"
           "    Sync.addSync([{name: 'level', type: 'rocket'}]);\n"
           "    this.loader.addAnimation([" +
           definition +
           "]);\n"
           "};\n"
           "Demo.prototype.run = function() { this.player.drawAnimation(this.loader); };\n";
}

// As editors save: the new text under another name, then renamed over the file.
void save(const test::PlayerRun& run, const std::string& name, const std::string& content) {
    std::string path = run.root() + "/data/" + name;
    test::writeFile(path + ".saving", content);
    ASSERT_EQ(std::rename((path + ".saving").c_str(), path.c_str()), 0);
}

// Waits for the watcher to mark the change, then runs the frame that reloads it and draws the
// frame at 1 s.
bool reloadAndRender(test::PlayerRun& run) {
    FileRefreshManager* refresh = run.player().getFileRefreshManager();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!refresh->isModified()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.player().processFrame();
    run.renderAt(1.0);
    return true;
}

std::array<int, 4> centre(const test::PlayerRun& run) {
    test::RgbaImage canvas = run.canvas();
    return canvas.at(canvas.width / 2, canvas.height / 2);
}

// The window title as the window system shows it, suffix included.
std::string fullTitle(EnginePlayer& player) {
    auto* window = dynamic_cast<WindowSdl*>(player.getWindow());
    return window != nullptr ? SDL_GetWindowTitle(window->getSdlWindow()) : "";
}

// Tool mode with a watcher that looks every 10 ms and a grace period of 30 ms. After the run is
// made: it puts the settings back to their defaults when made and when it ends.
void useToolSettings() {
    Settings::gui.tool = true;
    Settings::gui.fileRefreshThreadSleep = 10;
    Settings::gui.fileModifyGracePeriod = 30;
    Settings::logger.logLevel = LOG_LEVEL_INFO;
}

struct EditCase {
    const char* name;
    const char* edited;  // the file saved while the demo runs
    std::string before;
    std::string after;
    std::array<int, 3> colourBefore;
    std::array<int, 3> colourAfter;
};

TEST(EnginePlayerReloadTest, EachKindOfFileReloadsOnceAndTheNextFrameShowsIt) {
    std::string builtInDefault = test::readFile(std::string(ENGINE_SOURCE_DIR) + "/src/main/io/embedded/default.fs");
    std::string blueDefault = builtInDefault;
    blueDefault.replace(blueDefault.find("fragColor = clamp(fragColor, 0.0, 1.0);"), 39, "fragColor = vec4(0.0, 0.0, 1.0, 1.0);");
    const EditCase cases[] = {
        {"shader", "tint.fs", tint("1.0, 0.0, 0.0, 1.0"), tint("0.0, 1.0, 0.0, 1.0"), {255, 0, 0}, {0, 255, 0}},
        {"image", "pic.png", png(255, 0, 0), png(0, 0, 255), {255, 0, 0}, {0, 0, 255}},
        {"script", "Demo.js", demo("_embedded/defaultWhite.png", "", "{r: 255, g: 0, b: 0}"),
         demo("_embedded/defaultWhite.png", "", "{r: 0, g: 255, b: 0}"), {255, 0, 0}, {0, 255, 0}},
        // "level" is 0.25 and then 1 from row 0: the shader draws it in red.
        {"track", "sync/sync_level.track", trackBytes({{0, 0.25f, SyncInterpolation::STEP}}),
         trackBytes({{0, 1.0f, SyncInterpolation::STEP}}), {64, 0, 0}, {255, 0, 0}},
        // A project file overriding a built-in one is watched; the built-in ones never are.
        {"override", "_embedded/default.fs", builtInDefault, blueDefault, {255, 255, 255}, {0, 0, 255}},
    };
    for (const EditCase& edit : cases) {
        SCOPED_TRACE(edit.name);
        test::PlayerRun run;
    useToolSettings();
        useToolSettings();
        run.write("script.json", R"({"length": 0, "beatsPerMinute": 120, "rowsPerBeat": 4})");
        run.write("tint.fs", tint("1.0, 0.0, 0.0, 1.0"));
        run.write("level.fs", "uniform float level;\n" + tint("level, 0.0, 0.0, 1.0"));
        run.write("pic.png", png(255, 0, 0));
        run.write("sync/sync_level.track", trackBytes({{0, 0.25f, SyncInterpolation::STEP}}));
        std::string name = edit.edited;
        if (name == "tint.fs") {
            run.write("Demo.js", demo("_embedded/defaultWhite.png", "tint.fs", ""));
        } else if (name == "pic.png") {
            run.write("Demo.js", demo("pic.png", "", ""));
        } else if (name == "sync/sync_level.track") {
            run.write("Demo.js", demo("_embedded/defaultWhite.png", "level.fs", ""));
        } else if (name == "_embedded/default.fs") {
            run.write("Demo.js", demo("_embedded/defaultWhite.png", "", ""));
        }
        run.write(name, edit.before);
        ASSERT_TRUE(run.start(64, 36));
        run.renderAt(1.0);
        std::array<int, 4> before = centre(run);
        for (int c = 0; c < 3; c++) {
            EXPECT_NEAR(before[c], edit.colourBefore[c], 2) << "channel " << c << " before";
        }

        FileRefreshManager* refresh = run.player().getFileRefreshManager();
        uint64_t reloads = refresh->getReloadCount();
        std::string log = test::captureOutput([&]() {
            save(run, name, edit.after);
            ASSERT_TRUE(reloadAndRender(run));
        });
        std::array<int, 4> after = centre(run);
        for (int c = 0; c < 3; c++) {
            EXPECT_NEAR(after[c], edit.colourAfter[c], 2) << "channel " << c << " after\n" << log;
        }
        EXPECT_NE(log.find("Reloading file '" + run.root() + "/data/" + name + "'"), std::string::npos) << log;
        EXPECT_TRUE(test::logHeaders(log, "ERROR").empty()) << log;
        // A few more passes find nothing new to reload, and no built-in file was marked.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_FALSE(refresh->isModified());
        EXPECT_EQ(refresh->getReloadCount(), reloads + 1);
        EXPECT_EQ(log.find("Marking file '_embedded/"), std::string::npos) << log;
    }
}

// script.json saved while the tool runs: its length, tempo and what the demo's scripts read
// from it take effect at once; a broken save keeps the settings before and is shown.
TEST(EnginePlayerReloadTest, AnEditedScriptJsonTakesEffectAndABrokenOneIsShown) {
    test::PlayerRun run;
    useToolSettings();
    const std::string drawsCustomRed = "Demo.prototype.init = function() {\n"
                                       "    this.loader.addAnimation([{start: 0, duration: 100, layer: 1,\n"
                                       "        image: '_embedded/defaultWhite.png', scale: [{uniform2d: 100}],\n"
                                       "        color: [{r: Settings.demo.custom.red, g: 0, b: 0}]}]);\n"
                                       "};\n";
    run.write("Demo.js", drawsCustomRed);
    run.write("script.json", R"({"length": 20, "beatsPerMinute": 120, "custom": {"red": 255}})");
    ASSERT_TRUE(run.start(64, 36));
    EnginePlayer& player = run.player();
    run.renderAt(1.0);
    EXPECT_NEAR(centre(run)[0], 255, 2);

    std::string log = test::captureOutput([&]() {
        save(run, "script.json", R"({"length": 30, "beatsPerMinute": 140, "custom": {"red": 0}})");
        ASSERT_TRUE(reloadAndRender(run));
    });
    EXPECT_DOUBLE_EQ(Settings::demo.length, 30.0);
    EXPECT_DOUBLE_EQ(player.getTimer()->getBeatsPerMinute(), 140.0);
    EXPECT_NEAR(centre(run)[0], 0, 2) << log;
    EXPECT_NE(log.find("Demo settings reloaded: length 30.00 s, 140.0 beats per minute"), std::string::npos) << log;

    log = test::captureOutput([&]() {
        save(run, "script.json", R"({"length": 40, "custom": )");
        ASSERT_TRUE(reloadAndRender(run));
        player.processFrame();
    });
    EXPECT_DOUBLE_EQ(Settings::demo.length, 30.0) << "the settings before stay";
    const std::vector<FileErrorReport>& reports = player.getErrorOverlay().getReports();
    ASSERT_EQ(reports.size(), 1u) << log;
    EXPECT_EQ(reports[0].file, run.root() + "/data/script.json");
    EXPECT_NE(reports[0].message.find("the settings before stay"), std::string::npos) << reports[0].message;

    // Mended, and reloaded with everything else (Ctrl+5): the report goes.
    save(run, "script.json", R"({"length": 50, "custom": {"red": 128}})");
    log = test::captureOutput([&]() {
        ASSERT_TRUE(reloadAndRender(run));
        player.processFrame();
    });
    EXPECT_DOUBLE_EQ(Settings::demo.length, 50.0);
    EXPECT_TRUE(player.getErrorOverlay().getReports().empty()) << log;
}

TEST(EnginePlayerReloadTest, ASongSavedAgainIsDecodedAgainAndKeepsPlaying) {
    test::PlayerRun run;
    useToolSettings();
    audiotest::makeSine(run.root() + "/data/song.ogg", 1.0);
    run.write("script.json", R"({"length": 0, "song": "song.ogg"})");
    ASSERT_TRUE(run.start(64, 36));
    AudioFile* song = run.player().getAudio()->getAudioFile();
    ASSERT_NE(song, nullptr);
    EXPECT_NEAR(song->getTotalTime(), 1.0, 0.05);

    audiotest::makeSine(run.root() + "/data/song.saving.ogg", 2.0);
    ASSERT_EQ(std::rename((run.root() + "/data/song.saving.ogg").c_str(), (run.root() + "/data/song.ogg").c_str()), 0);
    ASSERT_TRUE(reloadAndRender(run));
    EXPECT_EQ(run.player().getAudio()->getAudioFile(), song) << "the same object, loaded again";
    EXPECT_NEAR(song->getTotalTime(), 2.0, 0.05);

    // Cut short, as an editor leaves it half written: the song that played goes on.
    std::string whole = test::readFile(run.root() + "/data/song.ogg");
    std::string log = test::captureOutput([&]() {
        save(run, "song.ogg", whole.substr(0, whole.size() / 2));
        ASSERT_TRUE(reloadAndRender(run));
    });
    EXPECT_NEAR(song->getTotalTime(), 2.0, 0.05) << log;
    EXPECT_NE(song->getPcmData(), nullptr);
    EXPECT_TRUE(song->getError()) << log;
}

TEST(EnginePlayerReloadTest, TwoQuickSavesReloadOnce) {
    test::PlayerRun run;
    useToolSettings();
    run.write("Demo.js", demo("_embedded/defaultWhite.png", "tint.fs", ""));
    run.write("tint.fs", tint("1.0, 0.0, 0.0, 1.0"));
    ASSERT_TRUE(run.start(64, 36));
    FileRefreshManager* refresh = run.player().getFileRefreshManager();
    uint64_t reloads = refresh->getReloadCount();
    // Written in two steps within the grace period (a longer text first, then the final one).
    save(run, "tint.fs", tint("0.5, 0.5, 0.5, 1.0") + "// first step of the save\n");
    save(run, "tint.fs", tint("0.0, 1.0, 0.0, 1.0"));
    ASSERT_TRUE(reloadAndRender(run));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(refresh->isModified());
    EXPECT_EQ(refresh->getReloadCount(), reloads + 1);
    EXPECT_NEAR(centre(run)[1], 255, 2);
}

struct BrokenCase {
    const char* name;
    const char* file;
    std::string good;
    std::string broken;
    int line;  // the line of the author's file the error is on
    std::string fixed;
    std::array<int, 3> colourGood;
    std::array<int, 3> colourFixed;
};

TEST(EnginePlayerReloadTest, ABrokenSaveKeepsThePictureAndShowsTheAuthorsLineUntilFixed) {
    const BrokenCase cases[] = {
        // Line 3 of the author's Shadertoy file, whatever the header in front of it.
        {"shader", "tint.fs", tint("1.0, 0.0, 0.0, 1.0"),
         "void mainImage(out vec4 fragColor, in vec2 fragCoord) {\n    fragColor = vec4(1.0);\n    undeclaredThing;\n}\n", 3,
         tint("0.0, 1.0, 0.0, 1.0"), {255, 0, 0}, {0, 255, 0}},
        {"script", "Demo.js", demo("_embedded/defaultWhite.png", "tint.fs", ""),
         "Demo.prototype.init = function() {\n    this.loader.addAnimation([{start: 0,, }]);\n};\n", 2,
         demo("_embedded/defaultWhite.png", "", "{r: 0, g: 255, b: 0}"), {255, 0, 0}, {0, 255, 0}},
        // It compiles but throws in the demo's init: the version that worked runs again.
        {"script that throws", "Demo.js", demo("_embedded/defaultWhite.png", "tint.fs", ""),
         "Demo.prototype.init = function() {\n    undefinedFunction();\n};\n", 2,
         demo("_embedded/defaultWhite.png", "", "{r: 0, g: 255, b: 0}"), {255, 0, 0}, {0, 255, 0}},
    };
    for (const BrokenCase& edit : cases) {
        SCOPED_TRACE(edit.name);
        test::PlayerRun run;
    useToolSettings();
        useToolSettings();
        run.write("script.json", R"({"length": 0, "title": "My demo"})");
        run.write("Demo.js", demo("_embedded/defaultWhite.png", "tint.fs", ""));
        run.write("tint.fs", tint("1.0, 0.0, 0.0, 1.0"));
        run.write(edit.file, edit.good);
        ASSERT_TRUE(run.start(256, 144));
        EnginePlayer& player = run.player();
        run.renderAt(1.0);

        std::string log = test::captureOutput([&]() {
            save(run, edit.file, edit.broken);
            ASSERT_TRUE(reloadAndRender(run));
        });
        std::array<int, 4> kept = centre(run);
        for (int c = 0; c < 3; c++) {
            EXPECT_NEAR(kept[c], edit.colourGood[c], 2) << "channel " << c << "\n" << log;
        }
        const std::vector<FileErrorReport>& reports = player.getErrorOverlay().getReports();
        ASSERT_EQ(reports.size(), 1u) << log;
        std::string path = run.root() + "/data/" + edit.file;
        EXPECT_EQ(reports[0].file, path);
        EXPECT_EQ(reports[0].line, edit.line) << reports[0].message;
        EXPECT_FALSE(reports[0].message.empty());
        std::string title = player.getWindow()->getTitle();
        EXPECT_EQ(title.rfind("ERROR: " + path + ":" + std::to_string(edit.line) + ": ", 0), 0u) << title;
        // The panel is over the picture in the window's top left corner, the canvas is not.
        test::RgbaImage window = run.window();
        std::array<int, 4> panel = window.at(12, 12);
        EXPECT_FALSE(std::abs(panel[0] - edit.colourGood[0]) <= 2 && std::abs(panel[1] - edit.colourGood[1]) <= 2 &&
                     std::abs(panel[2] - edit.colourGood[2]) <= 2)
            << "overlay missing: " << panel[0] << "," << panel[1] << "," << panel[2];

        save(run, edit.file, edit.fixed);
        ASSERT_TRUE(reloadAndRender(run));
        std::array<int, 4> restored = centre(run);
        for (int c = 0; c < 3; c++) {
            EXPECT_NEAR(restored[c], edit.colourFixed[c], 2) << "channel " << c;
        }
        EXPECT_TRUE(player.getErrorOverlay().getReports().empty());
        EXPECT_EQ(player.getWindow()->getTitle(), "My demo");
    }
}

// What a definition could not load, and a code string that throws while drawing, are on the
// overlay at the Demo.js line of the definition; a picture mended on disk then shows at once.
TEST(EnginePlayerReloadTest, TheOverlayNamesWhatDefinitionsCouldNotLoadAndAMendedPictureShows) {
    test::PlayerRun run;
    useToolSettings();
    run.write("Demo.js",
              "Demo.prototype.init = function() {\n"
              "    this.loader.addAnimation([\n"
              "        {start: 0, duration: 100, layer: 1, image: 'pic.png', scale: [{uniform2d: 100}]},\n"
              "        {start: 0, duration: 100, layer: 2, image: 'gone.png', scale: [{uniform2d: 0.01}]},\n"
              "        {start: 0, duration: 100, layer: 3, text: {string: 'x', name: 'nofont.ttf'}},\n"
              "        {start: 0, duration: 100, layer: 4, image: '_embedded/defaultWhite.png', scale: [{uniform2d: 0.01}],\n"
              "         position: [{x: '{ if (getSceneTimeFromStart() < 2) { throw new Error(\"boom\"); } return 0; }'}]}\n"
              "    ]);\n"
              "};\n"
              "Demo.prototype.run = function() { this.player.drawAnimation(this.loader); };\n");
    run.write("pic.png", "not a picture yet");
    ASSERT_TRUE(run.start(64, 36));
    EnginePlayer& player = run.player();
    std::string log = test::captureOutput([&]() {
        run.renderAt(1.0);
        player.processFrame();
    });
    std::string demoJs = run.root() + "/data/Demo.js";
    auto reported = [&player](const std::string& file, int line, const std::string& start) {
        for (const FileErrorReport& report : player.getErrorOverlay().getReports()) {
            if (report.file == file && report.line == line && report.message.rfind(start, 0) == 0) {
                return true;
            }
        }
        return false;
    };
    auto all = [&player]() {
        std::string text;
        for (const FileErrorReport& report : player.getErrorOverlay().getReports()) {
            text += report.describe() + "\n";
        }
        return text;
    };
    EXPECT_TRUE(reported(run.root() + "/data/pic.png", 0, "could not decode the picture (")) << all() << log;
    EXPECT_TRUE(reported(demoJs, 3, "Could not load pic.png: could not decode the picture (")) << all();
    EXPECT_TRUE(reported(demoJs, 4, "Could not load gone.png: not found at '" + run.root() + "/data/gone.png'")) << all();
    EXPECT_TRUE(reported("nofont.ttf", 0, "font not found at '" + run.root() + "/data/nofont.ttf'")) << all();
    EXPECT_TRUE(reported(demoJs, 6, "while drawing: Error: boom")) << all();
    EXPECT_EQ(player.getErrorOverlay().getReports().size(), 5u) << all();
    EXPECT_EQ(log.find("Invalid Image state"), std::string::npos) << log;

    // The code string stops throwing: its report goes with the next frame.
    run.renderAt(3.0);
    player.processFrame();
    EXPECT_FALSE(reported(demoJs, 6, "while drawing: ")) << all();

    // The picture saved again as a picture: the demo is set up again and shows it.
    log = test::captureOutput([&]() {
        save(run, "pic.png", png(255, 0, 0));
        ASSERT_TRUE(reloadAndRender(run));
        player.processFrame();
    });
    EXPECT_NE(log.find("A file that had failed loads now: setting the demo up again"), std::string::npos) << log;
    run.renderAt(3.0);
    std::array<int, 4> shown = centre(run);
    EXPECT_EQ(shown[0], 255);
    EXPECT_EQ(shown[1], 0);
    EXPECT_EQ(shown[2], 0);
    EXPECT_FALSE(reported(run.root() + "/data/pic.png", 0, "")) << all();
    EXPECT_FALSE(reported(demoJs, 3, "")) << all();
    EXPECT_TRUE(reported(demoJs, 4, "Could not load gone.png")) << "still missing\n" << all();
}

TEST(EnginePlayerReloadTest, CtrlFiveReloadsEveryProjectFileOnceWithTheTimerHeld) {
    test::PlayerRun run;
    useToolSettings();
    run.write("Demo.js", demo("pic.png", "tint.fs", ""));
    run.write("tint.fs", tint("1.0, 0.0, 0.0, 1.0"));
    run.write("pic.png", png(255, 0, 0));
    ASSERT_TRUE(run.start(64, 36));
    EnginePlayer& player = run.player();
    FileRefreshManager* refresh = player.getFileRefreshManager();
    player.getTimer()->pause(false);

    std::string log = test::captureOutput([&]() {
        Input::refresh();
        Input::refresh();
        player.processFrame();
    });
    EXPECT_NE(log.find("User requested reload"), std::string::npos) << log;
    EXPECT_NE(log.find("Reload in progress"), std::string::npos) << log;
    for (const char* name : {"Demo.js", "tint.fs", "pic.png"}) {
        std::string reloading = "Reloading file '" + run.root() + "/data/" + name + "'";
        EXPECT_NE(log.find(reloading), std::string::npos) << name << "\n" << log;
        EXPECT_EQ(log.find(reloading), log.rfind(reloading)) << name << " reloaded twice";
    }
    EXPECT_EQ(log.find("Reloading file '_embedded/"), std::string::npos) << log;
    EXPECT_FALSE(refresh->isReloadAll());
    EXPECT_FALSE(player.getTimer()->isPause()) << "a running demo runs on after the reload";

    // Paused by the user, it stays paused.
    player.getTimer()->pause(true);
    test::captureOutput([&]() {
        Input::refresh();
        player.processFrame();
    });
    EXPECT_TRUE(player.getTimer()->isPause());
}

TEST(EnginePlayerReloadTest, TheToolPausesAtTheEndAndTheTitleSaysSo) {
    test::PlayerRun run;
    useToolSettings();
    run.write("script.json", R"({"length": 2, "title": "Short"})");
    ASSERT_TRUE(run.start(64, 36));
    EnginePlayer& player = run.player();
    Timer* timer = player.getTimer();
    timer->setTimeInSeconds(1.5);
    timer->pause(false);
    std::string log = test::captureOutput([&]() {
        // run() returns only when the user quits: the window is closed well after the end.
        std::thread closer([]() {
            std::this_thread::sleep_for(std::chrono::seconds(3));
            SDL_Event close{};
            close.type = SDL_QUIT;
            SDL_PushEvent(&close);
        });
        player.run();
        closer.join();
    });
    EXPECT_TRUE(timer->isPause());
    // Held on the demo's last moment, whose picture stays on screen.
    EXPECT_EQ(timer->getTimeInMilliseconds(), 1999u);
    EXPECT_NE(log.find("Demo reached its end. Paused."), std::string::npos) << log;
    EXPECT_EQ(log.find("Demo finished."), std::string::npos) << log;
    std::string title = fullTitle(player);
    EXPECT_NE(title.find(", paused"), std::string::npos) << title;
    EXPECT_EQ(title.find(" 0 FPS"), std::string::npos) << title;
    player.getInput()->setUserExit(false);
}

}  // namespace
