// The player with a demo whose scripts fail in different ways: every failure is logged with its
// message and the player runs the demo to its end.

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct DemoRun {
    int exitCode;
    std::string log;
    // What the terminal saw: warnings and errors, one line each.
    std::string terminal;
};

DemoRun runDemo(const test::TempDir& dir, const std::string& scriptJson = R"({"length": 0.5, "targetFps": 100})") {
    dir.write("data/script.json", scriptJson);
    test::ProcessResult result =
        test::runEngine({"--log-level=0", "--project-path=data", "--show-menu=false", "--fullscreen=false"}, dir.path(), {}, 60);
    return {result.exitCode, test::readFile(dir.file("stdout.log")), result.output};
}

size_t count(const std::string& text, const std::string& part) {
    size_t found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        found++;
    }
    return found;
}

const char* const EFFECT_STUB =
    "if (typeof Effect === 'undefined') { var Effect = {init: function() {}, run: function() {}, deinit: function() {}}; }\n";

TEST(DemoScriptTest, BrokenDemoIsLoggedAndThePlayerRunsToTheEnd) {
    struct Case {
        const char* name;
        std::string demo;
        std::string expected;
    };
    const Case cases[] = {
        {"syntax error", "var broken = ;\n", "ERROR:\nError in 'data/Demo.js': SyntaxError"},
        {"throws at load", "throw new Error('at load');\n", "ERROR:\nError in 'data/Demo.js': Error: at load\n"},
        {"throws every frame",
         std::string(EFFECT_STUB) + "Effect.run = function() { throw new Error('every frame'); };\n",
         "ERROR:\neval failed for 'Effect.run(\"Demo\")': Error: every frame (data/Demo.js:2)\n"},
        // The demo's own frame function, called through the framework: the author's line.
        {"undefined name every frame", "Demo.prototype.run = function(time) {\n    undefinedFunction();\n};\n",
         "ERROR:\neval failed for 'Effect.run(\"Demo\")': ReferenceError: identifier 'undefinedFunction' undefined (data/Demo.js:2)\n"},
        {"throws in init", "Demo.prototype.init = function() { throw new Error('in init'); };\n",
         "ERROR:\neval failed for 'Effect.init(\"Demo\")': Error: in init (data/Demo.js:1)\n"},
        // Raised by the interpreter inside the call: it names the statement before a call of a
        // missing method (2); the message names the call's own line.
        {"type error in init", "Demo.prototype.init = function() {\n    var loader = {};\n    loader.addAnimations([]);\n};\n",
         "ERROR:\neval failed for 'Effect.init(\"Demo\")': TypeError: undefined not callable (property 'addAnimations' of "
         "[object Object]) (data/Demo.js:3)"},
        {"framework call fails in init", "Demo.prototype.init = function() {\n\n    Effect.run('Nothing');\n};\n",
         "ERROR:\neval failed for 'Effect.init(\"Demo\")': Error: Effect 'Nothing' is not initialized (its script or its "
         "init failed: the first error in the log says why) (data/Demo.js:3)\n"},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        dir.write("data/Demo.js", c.demo);
        DemoRun run = runDemo(dir);
        EXPECT_EQ(run.exitCode, 0) << c.name << "\n" << run.log;
        EXPECT_NE(run.log.find(c.expected), std::string::npos) << c.name << "\n" << run.log;
        // The terminal shows the same error, on one line.
        std::string oneLine = c.expected.substr(c.expected.find(':') + 2, 40);
        EXPECT_NE(run.terminal.find("ERROR: " + oneLine), std::string::npos) << c.name << "\n" << run.terminal;
        EXPECT_NE(run.log.find("Demo finished."), std::string::npos) << c.name;
        EXPECT_EQ(run.log.find("FATAL"), std::string::npos) << c.name;
    }
}

TEST(DemoScriptTest, ErrorEveryFrameIsLoggedWithoutRepeatingItselfEachFrame) {
    test::TempDir dir;
    dir.write("data/Demo.js", std::string(EFFECT_STUB) + "Effect.run = function() { throw new Error('again'); };\n");
    DemoRun run = runDemo(dir, R"({"length": 1.5, "targetFps": 100})");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    // About a hundred frames a second, each failing the same way: logged once.
    EXPECT_EQ(count(run.log, "eval failed for 'Effect.run(\"Demo\")': Error: again"), 1u) << run.log;
}

// An endless loop in a demo's code cannot be interrupted: in tool mode the watchdog names it
// and ends the program instead of leaving a frozen window.
TEST(DemoScriptTest, EndlessLoopInInitIsNamedAndEndsTheProgram) {
    test::TempDir dir;
    dir.write("settings.json", R"({"gui": {"tool": true, "watchdogSeconds": 1}})");
    dir.write("data/Demo.js", "Demo.prototype.init = function() {\n    for (;;) {}\n};\n");
    DemoRun run = runDemo(dir);
    EXPECT_EQ(run.exitCode, 1) << run.log;
    const std::string expected = "Still running after 1.0 s: frame at demo time 0.00 s > script 'data/Demo.js', call "
                                 "'Effect.init(\"Demo\")'. A script cannot be interrupted: ending the program";
    EXPECT_NE(run.log.find("ERROR:\n" + expected), std::string::npos) << run.log;
    EXPECT_NE(run.terminal.find(expected), std::string::npos) << run.terminal;
}

// While playing (not in tool mode) a script that never returns is ended too, after the
// playing limit, wherever it loops; the message says what was running.
TEST(DemoScriptTest, EndlessLoopWhilePlayingIsNamedAndEndsTheProgram) {
    struct Case {
        const char* where;
        std::string demo;
        const char* running;  // the innermost scope named
    };
    const Case cases[] = {
        {"top level", "for (;;) {}\n", "script 'data/Demo.js'"},
        {"init", "Demo.prototype.init = function() { for (;;) {} };\n", "call 'Effect.init(\"Demo\")'"},
        {"frame", std::string(EFFECT_STUB) + "Demo.prototype.init = function() {};\nDemo.prototype.run = function() { for (;;) {} };\n",
         "call 'Effect.run(\"Demo\")'"},
        {"code string", "Demo.prototype.init = function() { this.loader.addAnimation({start: 0, duration: 10, "
                        "image: '_embedded/defaultWhite.png', runFunction: '{for (;;) {}}'}); };\n",
         "call 'Effect.run(\"Demo\")'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        test::TempDir dir;
        dir.write("settings.json", R"({"gui": {"playingWatchdogSeconds": 1}})");
        dir.write("data/Demo.js", c.demo);
        DemoRun run = runDemo(dir, R"({"length": 30, "targetFps": 100})");
        EXPECT_EQ(run.exitCode, 1) << run.log;
        // The frame around a script may be reported first; the line that ends the program counts.
        size_t ending = run.log.find(". A script cannot be interrupted: ending the program (the watchdog's limit is gui.playingWatchdogSeconds).");
        ASSERT_NE(ending, std::string::npos) << run.log;
        size_t lineStart = run.log.rfind('\n', ending) + 1;
        std::string line = run.log.substr(lineStart, ending - lineStart);
        EXPECT_EQ(line.rfind("Still running after 1.0 s: ", 0), 0u) << line;
        EXPECT_NE(line.find(c.running), std::string::npos) << line;
    }
}

TEST(DemoScriptTest, MissingDemoEndsThePlayerWithTheReason) {
    test::TempDir dir;
    DemoRun run = runDemo(dir);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.log.find("FATAL:\nResource does not exist: 'Demo.js'. Looked for it at '"), std::string::npos) << run.log;
}

// Project copies of built-in scripts load in the framework's order, see the settings mirrored
// between Settings.js and the rest, and carry the demo through its whole lifecycle.
TEST(DemoScriptTest, ProjectFrameworkScriptsLoadInOrderAroundTheSettingsMirror) {
    test::TempDir dir;
    dir.write("data/_embedded/Settings.js", "var Settings = function() {};\n");
    dir.write("data/_embedded/Utils.js",
              "if (typeof Settings !== 'object' || Settings.demo.title !== 'Mirror') { throw new Error('no settings mirror'); }\n");
    dir.write("data/_embedded/Effect.js",
              "var Effect = {effects: {},\n"
              "  init: function(name) { this.effects[name] = eval('new ' + name); this.effects[name].init(); },\n"
              "  run: function(name) { this.effects[name].frames++; },\n"
              "  deinit: function(name) { throw new Error('deinit after ' + (this.effects[name].frames > 0 ? 'frames' : 'nothing')); }};\n");
    dir.write("data/_embedded/Player.js", "var playerLoaded = true;\n");
    dir.write("data/Demo.js", "Demo.prototype.init = function() { this.frames = 0; };\n");
    DemoRun run = runDemo(dir, R"({"length": 0.5, "targetFps": 100, "title": "Mirror"})");
    ASSERT_EQ(run.exitCode, 0) << run.log;

    size_t settingsAt = run.log.find("Loaded script. file:'data/_embedded/Settings.js'");
    size_t utilsAt = run.log.find("Loaded script. file:'data/_embedded/Utils.js'");
    size_t effectAt = run.log.find("Loaded script. file:'data/_embedded/Effect.js'");
    size_t playerAt = run.log.find("Loaded script. file:'data/_embedded/Player.js'");
    size_t demoAt = run.log.find("Loaded script. file:'data/Demo.js'");
    ASSERT_NE(settingsAt, std::string::npos) << run.log;
    ASSERT_NE(demoAt, std::string::npos) << run.log;
    EXPECT_LT(settingsAt, utilsAt);
    EXPECT_LT(utilsAt, effectAt);
    EXPECT_LT(effectAt, playerAt);
    EXPECT_LT(playerAt, demoAt);
    EXPECT_EQ(run.log.find("no settings mirror"), std::string::npos) << run.log;
    EXPECT_EQ(count(run.log, "eval failed"), 1u) << run.log;
    // The exit call ran when the script cache was cleared, after the frames.
    EXPECT_NE(run.log.find("EXIT"), std::string::npos);
    size_t deinitAt = run.log.find("eval failed for 'Effect.deinit(\"Demo\")': Error: deinit after frames");
    ASSERT_NE(deinitAt, std::string::npos) << run.log;
    EXPECT_GT(deinitAt, run.log.find("Demo finished."));
}

}  // namespace
