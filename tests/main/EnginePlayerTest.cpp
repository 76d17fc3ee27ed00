#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <regex>

namespace {

// The phase words of the log headers, with consecutive repeats collapsed.
std::vector<std::string> phaseSequence(const std::string& log) {
    std::vector<std::string> phases;
    for (const std::string& header : test::logHeaders(log)) {
        size_t begin = header.find("] ") + 2;
        std::string phase = header.substr(begin, header.find(' ', begin) - begin);
        if (phases.empty() || phases.back() != phase) {
            phases.push_back(phase);
        }
    }
    return phases;
}

TEST(EnginePlayerTest, ShortDemoRunsItsLengthThroughEveryPhaseAndExitsZero) {
    test::TempDir dir;
    dir.write("data/script.json", R"({"length": 1.0, "targetFps": 100})");
    // A quiet demo, with or without the script framework in the build; its own postInit and run
    // keep the framework from reaching natives this test does not need.
    dir.write("data/Demo.js", "if (typeof Effect === 'undefined') { var Effect = {init: function() {}, run: function() {}, deinit: function() {}}; }\n"
                              "Demo.prototype.postInit = function() {};\nDemo.prototype.run = function() {};\n");
    auto start = std::chrono::steady_clock::now();
    test::ProcessResult result = test::runEngine({"--log-level=0", "--project-path=data", "--show-menu=false", "--fullscreen=false"}, dir.path(), {}, 60);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::string log = test::readFile(dir.file("stdout.log"));
    ASSERT_EQ(result.exitCode, 0) << result.output << log;

    // The first frame loads the demo, then it runs.
    std::vector<std::string> expected{"START", "PRELOAD", "LOAD", "RUN", "EXIT"};
    EXPECT_EQ(phaseSequence(log), expected) << log;
    EXPECT_NE(log.find("Demo finished."), std::string::npos);
    EXPECT_GE(seconds, 1.0);

    // The window's context is OpenGL 3.3 or newer.
    std::smatch version;
    ASSERT_TRUE(std::regex_search(log, version, std::regex(R"(DEBUG:\nOpenGL: (\d+)\.(\d+)[^\n]*, GLSL: [^\n]*, Renderer: )"))) << log;
    EXPECT_GE(std::stoi(version[1]) * 10 + std::stoi(version[2]), 33) << version[0];
}

// SIGTERM (what the session sends when the machine shuts down, and what closing the window
// amounts to) ends the engine in every state it waits in, not only between frames of a demo.
TEST(EnginePlayerTest, SigtermEndsTheEngineInEveryStateItWaitsIn) {
    struct Case {
        const char* state;
        const char* settings;
        const char* scriptJson;
        const char* demo;
        const char* reachedWhen;  // in the log: the engine is in that state
        int exitCode;
    };
    const char* const quietDemo = "Demo.prototype.init = function() {};\n";
    const Case cases[] = {
        {"paused at the demo's end in tool mode", R"({"gui": {"tool": true}})", R"({"length": 0.3})", quietDemo,
         "Demo reached its end. Paused.", 0},
        {"playing", "{}", R"({"length": 600})", quietDemo, "Loading time", 0},
        {"running a script that never returns", "{}", R"({"length": 600})", "Demo.prototype.init = function() { for (;;) {} };\n",
         "Loading script", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        test::TempDir dir;
        dir.write("settings.json", c.settings);
        dir.write("data/script.json", c.scriptJson);
        dir.write("data/Demo.js", c.demo);
        std::string log;
        bool signalled = false;
        test::ProcessResult result = test::runEngine(
            {"--log-level=0", "--project-path=data", "--show-menu=false", "--fullscreen=false", "--resolution=64x36"}, dir.path(), {}, 60,
            [&](int pid) {
                if (!signalled && test::readFile(dir.file("stdout.log")).find(c.reachedWhen) != std::string::npos) {
                    signalled = kill(pid, SIGTERM) == 0;
                }
            });
        log = test::readFile(dir.file("stdout.log"));
        ASSERT_TRUE(signalled) << log;
        EXPECT_EQ(result.exitCode, c.exitCode) << "-1: still running a minute later\n" << log;
    }
}

}  // namespace
