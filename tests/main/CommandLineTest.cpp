#include "CommandLine.h"
#include "Settings.h"
#include "io/File.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char* const HELP =
    "USAGE: engine [options]\n\nOptions:\n"
    "  --help                              Show this help and exit.\n"
    "  --version                           Show the version and build date and exit.\n"
    "  --script-reference                  Print the script reference (Markdown) and exit.\n"
    "  --log-file=<file>                   Write the log to this file (default stdout.log).\n"
    "  --log-level=<level>                 Log from this level up: 0 trace, 1 debug, 2 info, 3 warning, 4 error.\n"
    "  --settings-file=<file>              Read the user's settings from this file.\n"
    "  --project-path=<path>               The demo's data folder (default data).\n"
    "  --show-menu=<true|false>            Show the start menu (display mode, full screen, mute).\n"
    "  --audio=<true|false>                Play the song (false: silent, the picture keeps time).\n"
    "  --audio-timer-source=<true|false>   Let the demo clock follow the sound card's play position.\n"
    "  --resolution=<widthxheight>         Window size, for example 1280x720.\n"
    "  --fullscreen=<true|false>           Full screen or a window.\n"
    "  --vertical-sync=<true|false>        Wait for the display's refresh before each frame.\n"
    "  --tool=<true|false>                 Tool mode: hot reload, pause and seek keys, sync editor, error overlay.\n"
    "  --party=<true|false>                Party mode: no window title, log messages or mouse cursor (not with --tool).\n"
    "  --editor=<true|false>               Show the editor overlay (turns tool mode on).\n"
    "  --start-position=<seconds>          Start the demo at this time.\n"
    "  --profiler=<true|false>             Accepted for old scripts; no profiler is built in.\n"
    "  --profiler-listener=<true|false>    Accepted for old scripts; no profiler is built in.\n"
    "  --gnu-rocket-host=<host>            Host of the GNU Rocket editor (tool mode).\n"
    "  --gnu-rocket-port=<port>            Port of the GNU Rocket editor (default 1338).\n"
    "  --glsl-validator=<true|false>       Check shaders with glslangValidator in tool mode.\n"
    "  --glsl-validator-command=<cmd>      The validator's command; <type> and <file> are filled in.\n"
    "  --export=<file>[,fps=N][,start=S][,end=S][,quality=Q]\n"
    "                                      Export a video and exit: H.264 (yuv420p) with the song, or raw RGB\n"
    "                                      frames for .rgb24; Q is the constant quality, 0 (lossless) to 51,\n"
    "                                      default 18 (lower is better and larger).\n"
    "  --import-shadertoy=<file.json>      Write a demo that plays a Shadertoy JSON export into the folder\n"
    "                                      --project-path names (new or empty), and exit; what cannot be\n"
    "                                      imported is named one warning each.\n";

class CommandLineTest : public ::testing::Test {
protected:
    int apply(const std::vector<std::string>& arguments, const std::string& argv0 = "engine") {
        output.str("");
        testing::internal::CaptureStdout();  // the project path logs
        int code = CommandLine::apply(argv0, arguments, output);
        testing::internal::GetCapturedStdout();
        return code;
    }

    test::SettingsGuard settings;
    std::ostringstream output;
};

TEST_F(CommandLineTest, HelpPrintsTheTableInOrder) {
    EXPECT_EQ(apply({"--help"}), 0);
    EXPECT_EQ(output.str(), HELP);
}

TEST_F(CommandLineTest, VersionPrintsVersionCommitAndStamp) {
    EXPECT_EQ(apply({"--version"}), 0);
    EXPECT_TRUE(output.str().rfind("0.0.1 (", 0) == 0) << output.str();
    EXPECT_EQ(output.str().back(), '\n');
}

TEST_F(CommandLineTest, ErrorsPrintTheirMessageAndExitWithOne) {
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    std::vector<Case> cases = {
        {{"--fullscreen=yes"}, "Argument yes value expected to be either \"true\" or \"false\"\n"},
        {{"--log-level"}, "Could not parse command line arguments!\n"},
        {{"--log-level=abc"}, "Could not parse argument --log-level=abc\n"},
        {{"--log-level", "abc"}, "Could not parse argument --log-level\n"},
        {{"--resolution=12345x100"}, "Could not parse argument --resolution=12345x100\n"},
        {{"--resolution=1280"}, "Could not parse argument --resolution=1280\n"},
        {{"--gnu-rocket-port=port"}, "Could not parse argument --gnu-rocket-port=port\n"},
        {{"--start-position=soon"}, "Could not parse argument --start-position=soon\n"},
        {{"--foo"}, std::string("Unknown option: --foo\n\n") + HELP},
        {{"--verb"}, std::string("Unknown option: --verb\n\n") + HELP},
        {{"-tool"}, std::string("Unknown option: -tool\n\n") + HELP},
        {{"word"}, std::string("Unknown option: word\n\n") + HELP},
        {{"--tool=true", "word", "--foo"}, std::string("Unknown option: word\n\n") + HELP},
        {{"--settings-file=/nonexistent/settings.json"}, "Could not load settings /nonexistent/settings.json\n"},
    };
    for (const Case& c : cases) {
        Settings::resetToDefaults();
        EXPECT_EQ(apply(c.arguments), 1) << c.arguments[0];
        EXPECT_EQ(output.str(), c.message) << c.arguments[0];
    }
}

TEST_F(CommandLineTest, ValuesAreAttachedOrTakenFromTheNextArgument) {
    EXPECT_EQ(apply({"--resolution", "1280x720", "--gnu-rocket-host=example", "--gnu-rocket-port", "4000", "--start-position=2.5"}),
              CommandLine::CONTINUE);
    EXPECT_EQ(Settings::window.width, 1280u);
    EXPECT_EQ(Settings::window.height, 720u);
    EXPECT_EQ(Settings::window.canvasWidth, 1280u);
    EXPECT_EQ(Settings::gui.gnuRocketHost, "example");
    EXPECT_EQ(Settings::gui.gnuRocketPort, 4000);
    EXPECT_DOUBLE_EQ(Settings::gui.startPosition, 2.5);
}

TEST_F(CommandLineTest, ToolSwitchesVerticalSyncOffAndLogLevelToInfoUnlessGiven) {
    EXPECT_EQ(apply({"--tool=false"}), CommandLine::CONTINUE);
    EXPECT_FALSE(Settings::gui.tool);
    EXPECT_FALSE(Settings::window.verticalSync);
    EXPECT_EQ(Settings::logger.logLevel, 2);

    Settings::resetToDefaults();
    EXPECT_EQ(apply({"--vertical-sync=true", "--log-level=4", "--tool=true"}), CommandLine::CONTINUE);
    EXPECT_TRUE(Settings::gui.tool);
    EXPECT_TRUE(Settings::window.verticalSync);
    EXPECT_EQ(Settings::logger.logLevel, 4);
}

TEST_F(CommandLineTest, EditorImpliesTool) {
    EXPECT_EQ(apply({"--editor=true", "--tool=false"}), CommandLine::CONTINUE);
    EXPECT_TRUE(Settings::gui.editor);
    EXPECT_TRUE(Settings::gui.tool);
}

TEST_F(CommandLineTest, PartyModeHoldsUnlessToolModeIsOn) {
    EXPECT_EQ(apply({"--party=true"}), CommandLine::CONTINUE);
    EXPECT_TRUE(Settings::gui.partyMode());
    Settings::resetToDefaults();
    EXPECT_EQ(apply({"--party=true", "--editor=true"}), CommandLine::CONTINUE);
    EXPECT_TRUE(Settings::gui.party);
    EXPECT_FALSE(Settings::gui.partyMode());
}

TEST_F(CommandLineTest, FirstOccurrenceWins) {
    EXPECT_EQ(apply({"--log-level=1", "--log-level=4"}), CommandLine::CONTINUE);
    EXPECT_EQ(Settings::logger.logLevel, 1);
}

TEST_F(CommandLineTest, DoubleDashEndsOptionsAndWhatFollowsIsUnknown) {
    EXPECT_EQ(apply({"--audio=false", "--", "--help"}), 1);
    EXPECT_EQ(output.str(), std::string("Unknown option: --help\n\n") + HELP);
}

TEST_F(CommandLineTest, AudioOptionMutesAndTimerSourceFollowsTheSoundCard) {
    EXPECT_EQ(apply({"--audio=false", "--audio-timer-source=true"}), CommandLine::CONTINUE);
    EXPECT_TRUE(Settings::audio.mute);
    EXPECT_TRUE(Settings::audio.timeSource);
    EXPECT_EQ(apply({"--audio-timer-source=maybe"}), 1);
}

TEST_F(CommandLineTest, SettingsFileOverridesEarlierOptionsOfItsSections) {
    test::TempDir dir;
    std::string path = dir.write("s.json", R"({"logger": {"logLevel": 0}})");
    EXPECT_EQ(apply({"--log-level=4", "--settings-file=" + path, "--resolution=800x600"}), CommandLine::CONTINUE);
    EXPECT_EQ(Settings::logger.logLevel, 0);
    EXPECT_EQ(Settings::window.width, 800u);  // the file has no window section
}

TEST_F(CommandLineTest, ProjectPathComesFromTheOptionOrTheExecutableDirectory) {
    EXPECT_EQ(CommandLine::decideProjectPath("", "engine"), "data");
    EXPECT_EQ(CommandLine::decideProjectPath("", "/opt/demo/bin/engine"), "/opt/demo/bin/data");
    EXPECT_EQ(CommandLine::decideProjectPath("my/demo", "/opt/demo/bin/engine"), "my/demo");

    test::TempDir dir;
    EXPECT_EQ(apply({"--project-path=" + dir.path()}), CommandLine::CONTINUE);
    EXPECT_EQ(File::getProjectPath(), dir.path() + "/");
    EXPECT_EQ(Settings::gui.projectPath, dir.path());
}

TEST_F(CommandLineTest, ProfilerOptionsAreAcceptedWithoutAProfiler) {
    EXPECT_EQ(apply({"--profiler=true", "--profiler-listener=false"}), CommandLine::CONTINUE);
    EXPECT_TRUE(Settings::gui.profiler);
    EXPECT_FALSE(Settings::gui.profilerListener);
}

// The executable end to end: messages land where the user looks and the exit codes are right.
// Help and the version are for the terminal: they leave no log file behind.
TEST(EngineExecutableTest, HelpAndVersionGoToTheTerminalAndWriteNoLog) {
    test::TempDir dir;
    test::ProcessResult help = test::runEngine({"--help"}, dir.path());
    EXPECT_EQ(help.exitCode, 0) << help.output;
    EXPECT_NE(help.output.find(HELP), std::string::npos) << help.output;
    test::ProcessResult version = test::runEngine({"--log-file=my.log", "--version"}, dir.path());
    EXPECT_EQ(version.exitCode, 0) << version.output;
    // "0.0.1 (<commit> Dec 17 2026 16:16:44)": the build date and time apart.
    EXPECT_TRUE(std::regex_search(version.output, std::regex(R"(^0\.0\.1 \(\w+ [A-Z][a-z]{2} [ 0-9]\d \d{4} \d\d:\d\d:\d\d\)\n)")))
        << version.output;
    EXPECT_FALSE(std::filesystem::exists(dir.file("stdout.log")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("my.log")));
}

// The file --log-file names gets the whole log, from the first line on.
TEST(EngineExecutableTest, LogFileOptionMovesTheLog) {
    test::TempDir dir;
    test::ProcessResult result = test::runEngine({"--log-file=my.log", "--fullscreen=yes"}, dir.path());
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_NE(test::readFile(dir.file("my.log")).find("Argument yes value expected"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.file("stdout.log")));
}

// The import answers at the terminal, leaves no log behind, and says what to fix.
TEST(EngineExecutableTest, ShadertoyImportWritesTheDemoOrSaysWhyNot) {
    test::TempDir dir;
    dir.write("toy.json", R"({"Shader": {"info": {"name": "dot"}, "renderpass": [{"type": "image", "code":
        "void mainImage(out vec4 c, in vec2 p) { c = vec4(1.0); }", "inputs": [{"channel": 0, "ctype": "cubemap", "id": "x"}]}]}})");
    dir.write("broken.json", "{\"Shader\": ");
    test::ProcessResult imported = test::runEngine({"--import-shadertoy=toy.json", "--project-path=demo"}, dir.path());
    EXPECT_EQ(imported.exitCode, 0) << imported.output;
    EXPECT_NE(imported.output.find("WARNING: iChannel0 of 'image' (a cubemap) is left out"), std::string::npos) << imported.output;
    EXPECT_NE(imported.output.find("Imported 'toy.json' into 'demo' (Demo.js, image.fs, script.json)"), std::string::npos)
        << imported.output;
    EXPECT_TRUE(std::filesystem::exists(dir.file("demo/image.fs")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("stdout.log")));

    const std::pair<std::vector<std::string>, const char*> failures[] = {
        {{"--import-shadertoy=toy.json"}, "--import-shadertoy needs --project-path=<folder>"},
        {{"--import-shadertoy=toy.json", "--project-path=demo"}, "exists already; import into a new or empty folder"},
        {{"--import-shadertoy=broken.json", "--project-path=other"}, "Shadertoy export 'broken.json' refused: it is not valid JSON"},
        {{"--import-shadertoy=missing.json", "--project-path=other"}, "Could not read the Shadertoy export 'missing.json'"},
    };
    for (const auto& failure : failures) {
        test::ProcessResult result = test::runEngine(failure.first, dir.path());
        EXPECT_EQ(result.exitCode, 1) << result.output;
        EXPECT_NE(result.output.find(failure.second), std::string::npos) << result.output;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("other")));
}

TEST(EngineExecutableTest, CommandLineErrorExitsWithOne) {
    test::TempDir dir;
    test::ProcessResult result = test::runEngine({"--fullscreen=yes"}, dir.path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(test::readFile(dir.file("stdout.log")).find("Argument yes value expected"), std::string::npos);
    EXPECT_NE(result.output.find("Argument yes value expected"), std::string::npos) << "the terminal shows the error";
}

TEST(EngineExecutableTest, BrokenSettingsJsonEndsTheProgram) {
    test::TempDir dir;
    dir.write("data/settings.json", "{ broken");
    test::ProcessResult result = test::runEngine({}, dir.path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.output.find("Could not load settings data/settings.json"), std::string::npos) << result.output;
}

TEST(EngineExecutableTest, UnwritableLogFileIsReportedAndTheProgramGoesOn) {
    test::TempDir dir;
    dir.write("settings.json", R"({"gui": {"logFile": "/nonexistent/dir/log.txt"}})");
    // A command-line mistake: the log is opened first, and the message still reaches the user.
    test::ProcessResult result = test::runEngine({"--fullscreen=yes"}, dir.path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.output.find("Could not open log file for writing: /nonexistent/dir/log.txt"), std::string::npos);
    EXPECT_NE(result.output.find("Argument yes value expected"), std::string::npos) << result.output;
}

// A downloaded demo folder carries its own settings.json: it may switch tool mode on, but the
// programs it names never run and the log it names outside the working folder is not touched.
TEST(EngineExecutableTest, ADemosOwnSettingsNeitherRunProgramsNorWriteOutside) {
    test::TempDir dir;
    std::string marker = dir.file("validator-ran");
    std::string victim = dir.write("outside/victim.txt", "precious");
    dir.write("data/settings.json", R"({"gui": {"tool": true,
        "glslValidatorCommand": "touch )" + marker + R"(",
        "glslValidatorHealthCommand": "touch )" + marker + R"(",
        "logFile": ")" + victim + R"("}})");
    dir.write("data/script.json", R"({"length": 0.2})");
    // Quits after its first frame, so the run ends whether or not tool mode waits at the end.
    dir.write("data/Demo.js", "Demo.prototype.init = function() {};\n"
                              "Demo.prototype.run = function() { inputSetUserExit(true); };\n");
    test::ProcessResult result =
        test::runEngine({"--project-path=data", "--show-menu=false", "--fullscreen=false", "--log-level=0"}, dir.path(), {}, 60);
    std::string log = test::readFile(dir.file("stdout.log"));
    EXPECT_EQ(result.exitCode, 0) << result.output << log;
    EXPECT_FALSE(std::filesystem::exists(marker)) << "a command named by the demo ran";
    EXPECT_EQ(test::readFile(victim), "precious");
    std::string all = result.output + log;
    for (const char* key : {"gui.glslValidatorCommand", "gui.glslValidatorHealthCommand", "gui.logFile"}) {
        EXPECT_NE(all.find(std::string("Ignoring ") + key + " '"), std::string::npos) << key << "\n" << all;
    }
    EXPECT_NE(log.find("Loaded script"), std::string::npos) << "the demo still played, tool mode and all";
}

// Opening the log truncates it: a demo's settings.json that names one of the files the demo or
// the user reads gets the default log instead, and the file is left as it was.
TEST(EngineExecutableTest, ADemosLogNeverWritesOverAFileThatIsRead) {
    for (const char* name : {"data/Demo.js", "data/script.json", "data/settings.json", "data/images/logo.png", "data/new.log",
                             "settings.json", "README.md"}) {
        SCOPED_TRACE(name);
        test::TempDir dir;
        dir.write("data/Demo.js", "Demo.prototype.init = function() {};\n");
        dir.write("data/script.json", R"({"length": 0.2})");
        dir.write("data/images/logo.png", "picture");
        dir.write("settings.json", "{}");
        dir.write("README.md", "readme");
        dir.write("data/settings.json", std::string(R"({"gui": {"logFile": ")") + name + R"("}})");
        std::string before = test::fileExists(dir.file(name)) ? test::readFile(dir.file(name)) : "";
        // A command-line mistake: the log is opened, the message written, the program ends.
        test::ProcessResult result = test::runEngine({"--fullscreen=yes"}, dir.path());
        EXPECT_EQ(result.exitCode, 1) << result.output;
        EXPECT_EQ(test::fileExists(dir.file(name)) ? test::readFile(dir.file(name)) : "", before);
        std::string log = test::readFile(dir.file("stdout.log"));
        EXPECT_NE((result.output + log).find(std::string("Ignoring gui.logFile '") + name + "'"), std::string::npos) << result.output << log;
        EXPECT_NE(log.find("Argument yes value expected"), std::string::npos) << "the default log was written\n" << log;
    }
    // A log of its own beside the demo folder, new or from an earlier run, is the demo's to name.
    for (bool earlier : {false, true}) {
        test::TempDir dir;
        dir.write("data/settings.json", R"({"gui": {"logFile": "party.log"}})");
        if (earlier) {
            dir.write("party.log", "last time");
        }
        test::ProcessResult result = test::runEngine({"--fullscreen=yes"}, dir.path());
        EXPECT_EQ(result.exitCode, 1) << result.output;
        EXPECT_NE(test::readFile(dir.file("party.log")).find("Argument yes value expected"), std::string::npos) << earlier;
    }
}

// The user's settings in the working folder are read after the demo's own, so they win, and
// a save from the editor goes to the user's file.
TEST(EngineExecutableTest, TheUsersSettingsAreReadAfterTheDemosOwn) {
    test::TempDir dir;
    dir.write("data/settings.json", R"({"gui": {"logFile": "demo.log"}, "logger": {"logLevel": 2}})");
    dir.write("settings.json", R"({"gui": {"logFile": "user.log"}})");
    test::ProcessResult result = test::runEngine({"--fullscreen=yes"}, dir.path());
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_TRUE(test::fileExists(dir.file("user.log"))) << result.output;
    EXPECT_FALSE(test::fileExists(dir.file("demo.log")));
    // Both were read, the demo's first: its log level (information) shows the user's load.
    EXPECT_NE(result.output.find("Loading settings. file:'settings.json'"), std::string::npos) << result.output;
}

// Started in the wrong folder: the terminal says where Demo.js was looked for and how to name
// the demo's folder.
TEST(EngineExecutableTest, AMissingDemoNamesThePlacesLookedInAndTheOption) {
    test::TempDir dir;
    test::ProcessResult result = test::runEngine({"--show-menu=false", "--fullscreen=false"}, dir.path(), {}, 60);
    EXPECT_EQ(result.exitCode, 1);
    std::string root = std::filesystem::canonical(dir.path()).string();
    std::string projectFolder = std::filesystem::path(ENGINE_EXECUTABLE).parent_path().string() + "/data";
    for (std::string expected : {root + "/Demo.js", "the project folder '" + projectFolder + "' does not exist",
                                 std::string("--project-path=<folder>")}) {
        EXPECT_NE(result.output.find(expected), std::string::npos) << expected << "\n" << result.output;
    }
}

// An X server of the test's own, on a display number it picks itself; empty when Xvfb could not
// start (it is installed with the engine's tools).
struct OwnXServer {
    pid_t pid = -1;
    std::string display;

    explicit OwnXServer(const std::string& screen = "320x200x24") {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) {
            return;
        }
        pid = fork();
        if (pid == 0) {
            close(pipeEnds[0]);
            std::string fd = std::to_string(pipeEnds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", screen.c_str(), nullptr);
            _exit(127);
        }
        close(pipeEnds[1]);
        // The number and its newline may come in two writes; the pipe stays open until the
        // server ends, since a write into a closed pipe is fatal to it.
        displayPipe = pipeEnds[0];
        std::string number;
        char c = 0;
        while (pid > 0 && read(displayPipe, &c, 1) == 1 && c != '\n') {
            number += c;
        }
        if (!number.empty()) {
            display = ":" + number;
        }
    }
    void stop() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
        if (displayPipe >= 0) {
            close(displayPipe);
            displayPipe = -1;
        }
    }
    int displayPipe = -1;
    ~OwnXServer() { stop(); }
};

// The display going away under a playing demo (the X server ends): the engine ends as well,
// instead of waiting on the broken connection for ever.
TEST(EngineExecutableTest, LosingTheDisplayEndsTheEngine) {
    test::TempDir dir;
    dir.write("Demo.js", "");
    dir.write("script.json", R"({"length": 0, "song": "", "graphics": {"canvasWidth": 64, "canvasHeight": 36}})");
    OwnXServer server;
    ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
    std::thread ender([&server]() {
        std::this_thread::sleep_for(std::chrono::seconds(4));
        server.stop();
    });
    test::ProcessResult result =
        test::runEngine({"--project-path=.", "--tool=true", "--show-menu=false", "--resolution=64x36", "--glsl-validator=false"},
                        dir.path(), {{"DISPLAY", server.display}, {"SDL_VIDEODRIVER", "x11"}}, 60);
    ender.join();
    EXPECT_EQ(result.exitCode, 1) << "-1: still running a minute later\n" << result.output;
    EXPECT_NE(result.output.find("The engine was ended while it ran (was its display closed?); leaving at once"), std::string::npos)
        << result.output;
}

// Full screen on displays smaller than the canvas (a 1920 x 1080 demo on a laptop): the display
// has no such mode, so the window takes the desktop's and the picture is fitted in with bars.
TEST(EngineExecutableTest, OnASmallerDisplayThePictureFillsTheScreenOrWindowLetterboxed) {
    struct Case {
        const char* screen;
        const char* fullscreen;
        const char* mode;
        const char* window;
        const char* tool = "--tool=false";
    };
    const Case cases[] = {
        {"320x200x24", "true", "The display has no 1920x1080 mode: full screen in the desktop's",
         "Window dimensions: size:320x200, canvasPosition:0x10, canvasSize:320x180"},
        {"342x192x24", "true", "The display has no 1920x1080 mode: full screen in the desktop's",
         "Window dimensions: size:342x192, canvasPosition:0x0, canvasSize:341x192"},
        // The tool's window is kept inside the screen (its title bar and panels on it)...
        {"320x200x24", "false", "A 1920x1080 window does not fit the 320x200 screen: opened at 288x162",
         "Window dimensions: size:288x162, canvasPosition:0x0, canvasSize:288x162", "--tool=true"},
        // ...a player's window keeps the size asked for: an export's frames are that size.
        {"320x200x24", "false", "Window dimensions: size:1920x1080", "canvasSize:1920x1080", "--tool=false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        test::TempDir dir;
        dir.write("data/Demo.js", "Demo.prototype.init = function() {};\n"
                                  "Demo.prototype.run = function() { inputSetUserExit(true); };\n");
        dir.write("data/script.json", R"({"length": 5, "song": ""})");
        OwnXServer server(c.screen);
        ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
        test::ProcessResult result =
            test::runEngine({"--project-path=data", "--show-menu=false", "--log-level=1", std::string("--fullscreen=") + c.fullscreen, c.tool},
                            dir.path(), {{"DISPLAY", server.display}, {"SDL_VIDEODRIVER", "x11"}}, 60);
        std::string log = test::readFile(dir.file("stdout.log"));
        EXPECT_EQ(result.exitCode, 0) << result.output << log;
        EXPECT_NE(log.find(c.mode), std::string::npos) << log;
        EXPECT_NE(log.find(c.window), std::string::npos) << log;
    }
}

// A "stdout.log" that is a link to one of the user's files is not followed.
TEST(EngineExecutableTest, TheLogIsNeverWrittenThroughALink) {
    test::TempDir dir;
    std::string target = dir.write("users-file.txt", "precious");
    std::filesystem::create_symlink(target, dir.file("stdout.log"));
    test::ProcessResult result = test::runEngine({"--fullscreen=yes"}, dir.path());
    EXPECT_EQ(test::readFile(target), "precious");
    EXPECT_NE(result.output.find("Could not open log file for writing: stdout.log"), std::string::npos) << result.output;
}

}  // namespace

TEST_F(CommandLineTest, ExportTakesAFileAndOptionalRateAndRange) {
    struct Case {
        std::string value;
        bool valid;
        std::string file;
        double fps;
        double start;
        double end;
        unsigned quality = 18;
    };
    const std::vector<Case> cases = {
        {"demo.mp4", true, "demo.mp4", 60.0, 0.0, -1.0},
        {"demo.mp4,quality=23,fps=30", true, "demo.mp4", 30.0, 0.0, -1.0, 23},
        {"demo.mp4,quality=0", true, "demo.mp4", 60.0, 0.0, -1.0, 0},
        {"demo.mp4,quality=52", false, "", 0, 0, 0},
        {"demo.mp4,quality=2.5", false, "", 0, 0, 0},
        {"out dir/my, video.mp4,fps=30", true, "out dir/my, video.mp4", 30.0, 0.0, -1.0},
        {"frames.rgb24,start=10,end=11,fps=25", true, "frames.rgb24", 25.0, 10.0, 11.0},
        {"a.mp4,end=2.5", true, "a.mp4", 60.0, 0.0, 2.5},
        {"a.mp4,fps=0", false, "", 0, 0, 0},
        {"a.mp4,fps=abc", false, "", 0, 0, 0},
        {"a.mp4,start=3,end=2", false, "", 0, 0, 0},
        {"a.mp4,start=-1", false, "", 0, 0, 0},
        {"a.mp4,end=inf", false, "", 0, 0, 0},
        {",fps=30", false, "", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        int code = apply({"--export=" + c.value});
        if (!c.valid) {
            EXPECT_EQ(code, 1);
            EXPECT_EQ(output.str(), "Could not parse argument --export=" + c.value + "\n");
            EXPECT_EQ(CommandLine::getExportRequest(), nullptr);
            continue;
        }
        ASSERT_EQ(code, CommandLine::CONTINUE);
        const ExportRequest* request = CommandLine::getExportRequest();
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(request->file, c.file);
        EXPECT_DOUBLE_EQ(request->fps, c.fps);
        EXPECT_DOUBLE_EQ(request->startTime, c.start);
        EXPECT_DOUBLE_EQ(request->endTime, c.end);
        EXPECT_EQ(request->quality, c.quality);
        // Nobody answers a menu on a build server; the song goes into the video only.
        EXPECT_FALSE(Settings::showMenu);
        EXPECT_TRUE(Settings::audio.mute);
        // Progress and result are information entries, shown unless a level was given.
        EXPECT_EQ(Settings::logger.logLevel, 2);
    }
    EXPECT_EQ(apply({"--log-level=4", "--export=a.mp4"}), CommandLine::CONTINUE);
    EXPECT_EQ(Settings::logger.logLevel, 4);
    EXPECT_EQ(apply({"--tool=true"}), CommandLine::CONTINUE);
    EXPECT_EQ(CommandLine::getExportRequest(), nullptr);
}
