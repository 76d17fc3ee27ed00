// The bundled example demo (examples/demo) played for real: frames at chosen times match their
// references, every moment of it draws without an error or warning, tool mode draws the same,
// the engine executable plays its end and exits cleanly, and its command-line export has a
// frame for every step of the whole demo.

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
const double DEMO_LENGTH = 64.0;
const double MOMENTS[] = {5.5, 26.0, 43.0, 55.5, 61.0};

// Renders the frame a tenth of a second before a moment, then the moment, as playing does: a
// light switched on while a frame draws casts its shadows from the next frame on.
void renderPlayedUpTo(test::PlayerRun& run, double seconds) {
    run.renderAt(seconds - 0.1);
    run.renderAt(seconds);
}

// Copies an example's data folder into the run's own.
void copyExample(const test::PlayerRun& run, const std::string& data = EXAMPLE_DATA) {
    namespace fs = std::filesystem;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(data)) {
        if (entry.is_regular_file()) {
            run.write(fs::relative(entry.path(), data).string(), test::readFile(entry.path().string()));
        }
    }
}

TEST(ExampleDemoTest, FramesAtChosenMomentsMatchTheirReferences) {
    test::PlayerRun run;
    copyExample(run);
    std::string log = test::captureOutput([&run]() { ASSERT_TRUE(run.start(384, 216)); });
    EXPECT_TRUE(test::logHeaders(log, "ERROR").empty()) << log;

    // The title with its letters landing, the stage close up (shadows, both lights), the tunnel
    // with the video and greetings, the credits over the stage, and the thanks.
    for (double seconds : MOMENTS) {
        renderPlayedUpTo(run, seconds);
        EXPECT_TRUE(test::matchesGolden(run.canvas(), "example-demo-" + std::to_string(static_cast<int>(seconds * 10)) + "ds"))
            << "at " << seconds << " s";
    }
}

TEST(ExampleDemoTest, EveryQuarterSecondDrawsWithoutErrors) {
    test::PlayerRun run;
    copyExample(run);
    ASSERT_TRUE(run.start(192, 108));
    std::string log = test::captureOutput([&run]() {
        for (int quarter = 0; quarter < DEMO_LENGTH * 4; quarter++) {
            run.renderAt(quarter * 0.25);
        }
    });
    EXPECT_TRUE(test::logHeaders(log, "ERROR").empty()) << log;
    EXPECT_TRUE(test::logHeaders(log, "WARNING").empty()) << log;
}

TEST(ExampleDemoTest, ToolModeWithTheValidatorDrawsTheFramesOfPlayMode) {
    const double* moments = MOMENTS;
    std::vector<test::RgbaImage> played;
    {
        test::PlayerRun run;
        copyExample(run);
        ASSERT_TRUE(run.start(192, 108));
        for (double seconds : MOMENTS) {
            renderPlayedUpTo(run, seconds);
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
        renderPlayedUpTo(run, moments[i]);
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
                                                  "--resolution=384x216", "--start-position=62", "--log-level=1"},
                                                 dir.path(), {}, 120);
    std::string log = test::readFile(dir.file("stdout.log"));
    EXPECT_EQ(result.exitCode, 0) << result.output << log;
    EXPECT_TRUE(test::logHeaders(log, "ERROR").empty()) << log;
    EXPECT_NE(log.find("Demo finished."), std::string::npos) << log;
}

TEST(ExampleDemoTest, CommandLineExportHasAFrameForEveryStepOfTheDemo) {
    test::TempDir dir;
    test::ProcessResult result = test::runEngine({"--project-path=" + EXAMPLE_DATA, "--fullscreen=false", "--resolution=96x54",
                                                  "--export=demo.mp4,fps=1"},
                                                 dir.path(), {}, 600);
    std::string log = test::readFile(dir.file("stdout.log"));
    ASSERT_EQ(result.exitCode, 0) << result.output << log;
    test::ProcessResult probe = test::runProcess({"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                                                  "stream=nb_read_frames,width,height", "-of", "csv=p=0", "demo.mp4"},
                                                 dir.path());
    ASSERT_EQ(probe.exitCode, 0) << probe.output;
    EXPECT_EQ(probe.output, "96,54," + std::to_string(static_cast<int>(DEMO_LENGTH)) + "\n");
    EXPECT_TRUE(test::logHeaders(log, "ERROR").empty()) << log;
    EXPECT_TRUE(test::logHeaders(log, "WARNING").empty()) << log;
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
