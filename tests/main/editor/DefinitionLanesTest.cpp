// The demo's definitions on the editor's timeline: the framework's summary of scenes and
// definitions with their lines in Demo.js, read again after a reload; a click on a bar selects
// the definition and its values are the framework's at the current time; and opening a place in
// the author's editor never lets a definition choose what is run or opened.

#include "EnginePlayer.h"
#include "Settings.h"
#include "editor/DefinitionLanes.h"
#include "editor/EditorGui.h"
#include "editor/TimelineWidget.h"
#include "io/File.h"
#include "io/FileRefreshManager.h"
#include "support/MenuKeys.h"
#include "support/PlayerRun.h"
#include "support/TestSupport.h"
#include "ui/WindowSdl.h"

#include <SDL2/SDL.h>
#include <imgui.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

const char* TWO_SCENES =
    "Demo.prototype.init = function() {\n"
    "    this.loader.setScene('intro');\n"
    "    this.loader.addAnimation([\n"
    "        {start: 0, duration: 4, layer: 2, image: '_embedded/defaultWhite.png',\n"
    "         position: [{x: 0, y: 0}, {duration: 4, x: 100, y: 0}]},\n"
    "        {start: 1, duration: 2, layer: 3, text: {string: 'hello'}}\n"
    "    ]);\n"
    "    this.loader.setScene('outro');\n"
    "    this.loader.addAnimation({start: 0, duration: 3, layer: 1, light: {index: 0}});\n"
    "    this.loader.addSceneToTimeline([{scene: 'intro', start: 0, duration: 4}, {scene: 'outro', start: 4, duration: 3}]);\n"
    "};\n";

class DefinitionLanesTest : public ::testing::Test {
protected:
    void startTool(const std::string& demo) {
        run.write("script.json", R"({"length": 8, "song": ""})");
        run.write("Demo.js", demo);
        Settings::gui.tool = true;
        Settings::gui.editor = true;
        ASSERT_TRUE(run.start(1280, 720));
        player().setPaused(true);
        player().processFrame();
        player().processFrame();
    }
    EnginePlayer& player() { return run.player(); }
    const DefinitionSummary::Definition* find(const std::string& kind) {
        for (const DefinitionSummary::Definition& definition : player().definitionSummary().definitions) {
            if (definition.kind == kind) {
                return &definition;
            }
        }
        return nullptr;
    }

    test::PlayerRun run;
};

TEST_F(DefinitionLanesTest, TheSummaryNamesScenesKindsSpansAndLinesAndFollowsAReload) {
    startTool(TWO_SCENES);
    const DefinitionSummary& summary = player().definitionSummary();
    ASSERT_EQ(summary.scenes.size(), 2u);
    EXPECT_EQ(summary.scenes[0].name, "intro");
    EXPECT_DOUBLE_EQ(summary.scenes[1].start, 4.0);
    EXPECT_DOUBLE_EQ(summary.scenes[1].end, 7.0);
    // The scenes' own frame buffer pairs are the framework's, not the author's: left out.
    std::string kinds;
    for (const DefinitionSummary::Definition& definition : summary.definitions) {
        kinds += definition.kind + " " + definition.place + " " + definition.label + "; ";
    }
    ASSERT_EQ(summary.definitions.size(), 3u) << kinds;

    struct Expected {
        const char* kind;
        const char* scene;
        int layer;
        double start;
        double end;
        int line;
    };
    for (const Expected& expected : {Expected{"image", "intro", 2, 0.0, 4.0, 4}, Expected{"text", "intro", 3, 1.0, 3.0, 6},
                                     Expected{"light", "outro", 1, 0.0, 3.0, 9}}) {
        const DefinitionSummary::Definition* definition = find(expected.kind);
        ASSERT_NE(definition, nullptr) << expected.kind << ": " << kinds;
        EXPECT_EQ(definition->scene, expected.scene);
        EXPECT_EQ(definition->layer, expected.layer);
        EXPECT_DOUBLE_EQ(definition->start, expected.start);
        EXPECT_DOUBLE_EQ(definition->end, expected.end);
        std::string path;
        int line = 0;
        DefinitionSummary::splitPlace(definition->place, path, line);
        EXPECT_EQ(line, expected.line) << definition->place;
        EXPECT_NE(path.find("Demo.js"), std::string::npos) << definition->place;
    }

    // Saved while the tool runs: the lanes show the new definitions.
    std::string demo = std::string(TWO_SCENES);
    demo.replace(demo.find("text: {string: 'hello'}"), 23, "object: '_embedded/missing.obj'");
    std::string path = run.root() + "/data/Demo.js";
    test::writeFile(path + ".saving", demo);
    ASSERT_EQ(std::rename((path + ".saving").c_str(), path.c_str()), 0);
    FileRefreshManager* refresh = player().getFileRefreshManager();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!refresh->isModified() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    test::captureOutput([&]() {
        player().processFrame();
        player().processFrame();
    });
    EXPECT_EQ(find("text"), nullptr);
    EXPECT_NE(find("model"), nullptr);
}

TEST_F(DefinitionLanesTest, AClickOnABarSelectsItAndItsValuesAreTheFrameworksNow) {
    startTool(TWO_SCENES);
    player().seek(2.0);
    player().processFrame();
    TimelineWidget* timeline = player().getEditorGui().getTimeline();
    ASSERT_NE(timeline, nullptr);
    // The lanes start under the envelope: the scenes' lane first, then intro's layers 2 and 3.
    ImVec2 origin = timeline->getTrackOrigin();
    ImVec2 size = timeline->getTrackSize();
    int x = static_cast<int>(origin.x + timeline->getView().xOf(1.0, size.x));
    int y = static_cast<int>(origin.y + size.y + DefinitionLanes::LANE_HEIGHT * 1.5f);

    SDL_Window* window = dynamic_cast<WindowSdl*>(player().getWindow())->getSdlWindow();
    test::pushMouseMotion(window, x, y);
    player().processFrame();
    test::pushMouseButton(window, x, y, true);
    player().processFrame();
    player().processFrame();

    DefinitionLanes& lanes = timeline->getLanes();
    ASSERT_TRUE(lanes.hasSelection()) << "no bar under " << x << ", " << y;
    EXPECT_EQ(lanes.selection().kind, "image");
    EXPECT_DOUBLE_EQ(player().currentTime(), 2.0) << "a click on a lane selects, it does not seek";

    // Halfway through its move from x 0 to 100.
    nlohmann::json values = nlohmann::json::parse(player().definitionProperties(lanes.selection()));
    EXPECT_NEAR(values["position"]["x"].get<double>(), 50.0, 0.5) << values.dump();
    EXPECT_NEAR(values["color"]["a"].get<double>(), 255.0, 0.01) << values.dump();
}

// Which command opens a place: the author's editor with the line and the file's absolute path;
// nothing for a place outside the demo or one that would read as an option.
TEST_F(DefinitionLanesTest, OnlyTheDemosOwnFilesAreOpenedAndNeverAsAnOption) {
    startTool(TWO_SCENES);
    std::string demo = run.root() + "/data/Demo.js";
    char* resolved = realpath(demo.c_str(), nullptr);
    ASSERT_NE(resolved, nullptr);
    std::string absolute = resolved;
    free(resolved);

    struct Case {
        std::string place;
        const char* editor;
        std::vector<std::string> command;
    };
    const std::vector<Case> cases = {
        {demo + ":12", "vim", {"vim", "+12", absolute}},
        {demo + ":3", "code --wait", {"code", "--wait", "+3", absolute}},
        {demo, nullptr, {"$EDITOR", absolute}},
        {"/etc/passwd:1", "vim", {}},
        {"-c!touch pwned:1", "vim", {}},
        {run.root() + "/data/../../outside.js:1", "vim", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DefinitionLanes::editorCommand(c.place, c.editor), c.command) << c.place;
    }
}

}  // namespace
