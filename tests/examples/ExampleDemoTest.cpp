// The bundled example demo (examples/demo) played for real: frames at chosen times match their
// references, every moment of it draws without an error, and the engine executable plays its
// end and exits cleanly.

#include "support/GoldenImage.h"
#include "support/PlayerRun.h"
#include "support/ScriptTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include "Logger.h"
#include "Settings.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string EXAMPLE_DATA = std::string(ENGINE_SOURCE_DIR) + "/examples/demo/data";
const std::string STARTER_DATA = std::string(ENGINE_SOURCE_DIR) + "/examples/starter/data";

// Copies an example's data folder into the run's own.
void copyExample(const test::PlayerRun& run, const std::string& data = EXAMPLE_DATA) {
    namespace fs = std::filesystem;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(data)) {
        if (entry.is_regular_file()) {
            run.write(fs::relative(entry.path(), data).string(), test::readFile(entry.path().string()));
        }
    }
}

TEST(ExampleDemoTest, FramesAtThreeTimesMatchTheirReferences) {
    test::PlayerRun run;
    copyExample(run);
    std::string log = test::captureOutput([&run]() { ASSERT_TRUE(run.start(384, 216)); });
    EXPECT_TRUE(test::logHeaders(log, "ERROR").empty()) << log;

    // The intro with the logo settling, the intro's end fading out, and the plasma scene.
    for (double seconds : {4.0, 11.5, 18.0}) {
        run.renderAt(seconds);
        EXPECT_TRUE(test::matchesGolden(run.canvas(), "example-demo-" + std::to_string(static_cast<int>(seconds * 10)) + "ds"))
            << "at " << seconds << " s";
    }
}

TEST(ExampleDemoTest, EveryQuarterSecondDrawsWithoutErrors) {
    test::PlayerRun run;
    copyExample(run);
    ASSERT_TRUE(run.start(192, 108));
    std::string log = test::captureOutput([&run]() {
        for (int quarter = 0; quarter < 24 * 4; quarter++) {
            run.renderAt(quarter * 0.25);
        }
    });
    EXPECT_TRUE(test::logHeaders(log, "ERROR").empty()) << log;
    EXPECT_TRUE(test::logHeaders(log, "WARNING").empty()) << log;
}

TEST(ExampleDemoTest, ToolModeWithTheValidatorDrawsTheFramesOfPlayMode) {
    const double moments[] = {4.0, 11.5, 18.0};
    std::vector<test::RgbaImage> played;
    {
        test::PlayerRun run;
        copyExample(run);
        ASSERT_TRUE(run.start(192, 108));
        for (double seconds : moments) {
            run.renderAt(seconds);
            played.push_back(run.canvas());
        }
    }
    test::PlayerRun run;
    copyExample(run);
    // Every shader goes through glslangValidator (installed with the build tools) as compiled.
    Settings::gui.tool = true;
    Settings::gui.glslValidator = true;
    Settings::logger.logLevel = LOG_LEVEL_WARNING;
    std::string log = test::captureOutput([&run]() { ASSERT_TRUE(run.start(192, 108)); });
    EXPECT_EQ(log.find("Shader not valid"), std::string::npos) << log;
    EXPECT_EQ(log.find("Could not find GLSL validator"), std::string::npos) << "the validator must be installed\n" << log;
    EXPECT_TRUE(test::logHeaders(log, "ERROR").empty()) << log;
    for (size_t i = 0; i < played.size(); i++) {
        run.renderAt(moments[i]);
        test::RgbaImage tool = run.canvas();
        ASSERT_EQ(tool.width, played[i].width);
        ASSERT_EQ(tool.height, played[i].height);
        int worst = 0;
        for (size_t p = 0; p < tool.pixels.size(); p++) {
            worst = std::max(worst, std::abs(int(tool.pixels[p]) - int(played[i].pixels[p])));
        }
        EXPECT_LE(worst, 1) << "at " << moments[i] << " s";
    }
}

TEST(ExampleDemoTest, EnginePlaysTheEndAndExitsCleanly) {
    test::TempDir dir;
    test::ProcessResult result = test::runEngine({"--project-path=" + EXAMPLE_DATA, "--show-menu=false", "--fullscreen=false",
                                                  "--resolution=384x216", "--start-position=21", "--log-level=1"},
                                                 dir.path(), {}, 120);
    std::string log = test::readFile(dir.file("stdout.log"));
    EXPECT_EQ(result.exitCode, 0) << result.output << log;
    EXPECT_TRUE(test::logHeaders(log, "ERROR").empty()) << log;
    EXPECT_NE(log.find("Demo finished."), std::string::npos) << log;
}

// The starter template an author copies: plays as it is, shows something at once, no warning.
TEST(StarterTemplateTest, PlaysAsItIsWithoutWarnings) {
    test::PlayerRun run;
    copyExample(run, STARTER_DATA);
    std::string log = test::captureOutput([&run]() {
        ASSERT_TRUE(run.start(192, 108));
        for (double seconds : {0.0, 2.0, 6.0, 7.9}) {
            run.renderAt(seconds);
            if (seconds == 2.0 || seconds == 6.0) {
                EXPECT_TRUE(test::matchesGolden(run.canvas(), "starter-" + std::to_string(static_cast<int>(seconds * 10)) + "ds"))
                    << "at " << seconds << " s";
            }
        }
    });
    EXPECT_TRUE(test::logHeaders(log, "ERROR").empty()) << log;
    EXPECT_TRUE(test::logHeaders(log, "WARNING").empty()) << log;
}

}  // namespace
