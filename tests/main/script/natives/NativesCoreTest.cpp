// The core native families driven from script: logging, settings, input and menu state, timer,
// loading progress, further scripts, playlist and canvas, interpolation, random numbers and the
// sync-editor functions.

#include "EnginePlayer.h"
#include "Logger.h"
#include "Settings.h"
#include "io/EmbeddedResourceManager.h"
#include "io/MemoryManager.h"
#include "script/NativeFamilies.h"
#include "script/Script.h"
#include "ui/Gui.h"
#include "ui/Input.h"
#include "ui/Menu.h"
#include "support/ProjectFolder.h"
#include "sync/SyncRocket.h"
#include "time/Timer.h"
#include "support/ScriptTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace {

// The engine keeps much of its state in singletons and static settings that outlive a test, so the
// fixture resets what its tests touch both before and after each one. A test that changes other
// shared state, such as the player's timer or the rows per beat, has to put it back itself.
class NativesCoreTest : public ::testing::Test {
protected:
    NativesCoreTest() {
        // The logging test expects a TRACE line, so the threshold has to be at the bottom. The
        // settings member is constructed before this body runs, so its guard is in place before
        // the level changes.
        Settings::logger.logLevel = 0;
        resetLoadingProgress();
        Input::getInstance().setUserExit(false);
    }
    // This body runs while the members still exist, so the script engine is alive while the shared
    // state is taken down. The draw function must go: the tests install lambdas that hold
    // references to their local counters, and a later call would write to a variable that is gone.
    ~NativesCoreTest() override {
        MemoryManager<Script>::getInstance().clear();
        Input::getInstance().setUserExit(false);
        Menu::getInstance().setQuit(false);
        EnginePlayer::getInstance().setDrawFunction(nullptr);
        EnginePlayer::getInstance().setProgress(0.0);
        resetLoadingProgress();
        setLoggerPrintState("N/A");
    }

    // Members are destroyed in reverse order: the script runner first, then the project folder it
    // reads from, and the settings guard last.
    test::SettingsGuard settings;
    test::ProjectFolder project;
    test::ScriptRunner script;
};

TEST_F(NativesCoreTest, LoggingNamesTheBindingAndLevel) {
    // header is the part of the log line that names the C++ binding; level is the level word with
    // the message on the line below it.
    struct Case {
        const char* call;
        const char* header;
        const char* level;
    };
    // The text "%s %n" has to come out unchanged: taken as a format string it would make the
    // logger read arguments that were never passed. An Error object is logged as its string, name
    // and message.
    const Case cases[] = {
        {"loggerTrace('t1')", "NativesLogging.cpp:duk_loggerTrace()", "TRACE:\nt1\n"},
        {"loggerDebug('d1')", "NativesLogging.cpp:duk_loggerDebug()", "DEBUG:\nd1\n"},
        {"loggerInfo('i1')", "NativesLogging.cpp:duk_loggerInfo()", "INFO:\ni1\n"},
        {"loggerWarning('w1')", "NativesLogging.cpp:duk_loggerWarning()", "WARNING:\nw1\n"},
        {"loggerError('e1 %s %n')", "NativesLogging.cpp:duk_loggerError()", "ERROR:\ne1 %s %n\n"},
        {"loggerError(new RangeError('far'))", "duk_loggerError()", "ERROR:\nRangeError: far\n"},
    };
    for (const Case& c : cases) {
        std::string log = script.log(c.call);
        EXPECT_NE(log.find(c.header), std::string::npos) << log;
        EXPECT_NE(log.find(c.level), std::string::npos) << log;
    }
    // The phase word a script sets appears in the header of later lines, right after the closing
    // bracket.
    EXPECT_TRUE(script.runs("setLoggerPrintState('SCRIPTED')"));
    std::string log = script.log("loggerInfo('phase')");
    EXPECT_NE(log.find("] SCRIPTED "), std::string::npos) << log;
    // A phase word that is not a string is refused; the last one stays.
    log = script.log("setLoggerPrintState(5); loggerInfo('again')");
    EXPECT_NE(log.find("setLoggerPrintState(): argument 1 is not a string"), std::string::npos) << log;
    // The getter returns a C string, so the text is compared and not the pointer.
    EXPECT_STREQ(getLoggerPrintState(), "SCRIPTED");
}

TEST_F(NativesCoreTest, ScriptsSetSettingsButNotTheUsersCommandsOrLogFile) {
    Settings::gui.glslValidatorCommand = "userValidator <file>";
    // The command was set on the C++ side; synchronizing copies it to the script's Settings
    // object, so the script starts from the user's value.
    script.engine().synchronizeSettings();
    // The script edits a deep copy and sends it back whole, with permitted and refused keys mixed.
    // The permitted ones have to take effect although their neighbours in the same group are
    // refused.
    std::string log = script.log(
        "var s = JSON.parse(JSON.stringify(Settings));"
        "s.audio.mute = true; s.gui.gnuRocketPort = 4444;"
        "s.gui.glslValidatorCommand = 'touch /tmp/owned'; s.gui.glslValidatorHealthCommand = 'sh -c x';"
        "s.gui.logFile = '/etc/passwd'; s.gui.projectPath = '/'; s.limits.maxFileMegabytes = 100000;"
        "s.limits.maxShaderExpressionDepth = 10000;"
        "s.limits.maxModelSeconds = 3600;"
        "settingsLoadSettingsFromString(JSON.stringify(s));");
    EXPECT_TRUE(Settings::audio.mute);
    EXPECT_EQ(Settings::gui.gnuRocketPort, 4444);
    EXPECT_EQ(Settings::gui.glslValidatorCommand, "userValidator <file>");
    // The test set no health command of its own, so a refused change leaves the default, taken
    // here from a fresh GuiSettings.
    EXPECT_EQ(Settings::gui.glslValidatorHealthCommand, GuiSettings().glslValidatorHealthCommand);
    EXPECT_EQ(Settings::gui.logFile, "stdout.log");
    EXPECT_NE(log.find("Scripts cannot change the setting 'glslValidatorCommand'"), std::string::npos) << log;
    EXPECT_NE(log.find("Scripts cannot change the setting 'logFile'"), std::string::npos) << log;
    // The project folder bounds what a demo reads: "/" would open the whole machine.
    EXPECT_NE(log.find("Scripts cannot change the setting 'projectPath'"), std::string::npos) << log;
    EXPECT_NE(Settings::gui.projectPath, "/");
    // limits is refused as a group, with the group's name in the message, so the three changed
    // fields are each compared with their defaults.
    EXPECT_NE(log.find("Scripts cannot change the setting 'limits'"), std::string::npos) << log;
    EXPECT_EQ(Settings::limits.maxFileMegabytes, LimitsSettings().maxFileMegabytes);
    EXPECT_EQ(Settings::limits.maxShaderExpressionDepth, LimitsSettings().maxShaderExpressionDepth);
    EXPECT_EQ(Settings::limits.maxModelSeconds, LimitsSettings().maxModelSeconds);

    // Window size and demo settings have natives of their own, and a script may change both.
    EXPECT_TRUE(script.runs("settingsWindowSetWindowDimensions(1280, 720)"));
    EXPECT_EQ(Settings::window.width, 1280u);
    EXPECT_EQ(Settings::window.height, 720u);
    EXPECT_TRUE(script.runs("settingsDemoLoadDemoSettingsFromString('{\"length\": 42, \"title\": \"T\"}')"));
    EXPECT_EQ(Settings::demo.length, 42.0);
    EXPECT_EQ(Settings::demo.title, "T");
}

TEST_F(NativesCoreTest, SavingFromAScriptKeepsTheUsersCommandsInTheFile) {
    std::string path = project.root() + "/settings.json";
    test::writeFile(path, R"({"gui": {"glslValidatorCommand": "mine <file>", "tool": false}, "audio": {"mute": false},
                              "note": "kept by every save"})");
    // Loading also settles where a later save goes: settingsSaveSettings() takes no path, and the
    // result is read back from this file.
    ASSERT_TRUE(Settings::loadSettings(path));
    // The command line may have set another validator health command, log file and project for this run only.
    Settings::gui.glslValidatorHealthCommand = "fromCommandLine";
    Settings::gui.logFile = "run.log";
    Settings::gui.projectPath = "/elsewhere/";
    // A setting that scripts may change, so this one does belong in the saved file.
    Settings::audio.mute = true;
    script.log("settingsSaveSettings()");

    nlohmann::json saved = nlohmann::json::parse(test::readFile(path));
    // The command in the file is the user's own and survives the save.
    EXPECT_EQ(saved["gui"]["glslValidatorCommand"], "mine <file>");
    // The values set for this run are left out altogether. Had they been written, one run's health
    // command, log file and project would apply to each later start.
    EXPECT_FALSE(saved["gui"].contains("glslValidatorHealthCommand"));
    EXPECT_FALSE(saved["gui"].contains("logFile"));
    EXPECT_FALSE(saved["gui"].contains("projectPath"));
    EXPECT_EQ(saved["audio"]["mute"], true);
    // The settings do not know this key, so the save has to merge into the existing file instead
    // of writing a new one from the known fields.
    EXPECT_EQ(saved["note"], "kept by every save");

    // Read back, the user's own values are what is in effect.
    Settings::resetToDefaults();
    ASSERT_TRUE(Settings::loadSettings(path));
    EXPECT_EQ(Settings::gui.glslValidatorCommand, "mine <file>");
    EXPECT_EQ(Settings::gui.glslValidatorHealthCommand, GuiSettings().glslValidatorHealthCommand);
    EXPECT_TRUE(Settings::audio.mute);
}

TEST_F(NativesCoreTest, ANewDemoSettingsFileIsSavedIntoTheProject) {
    // With the file gone, the save has to choose a place itself: the project's data folder, and
    // not the project root.
    std::filesystem::remove(project.root() + "/data/script.json");
    Settings::demo.title = "saved by the script";
    script.log("settingsDemoSaveDemoSettings()");
    EXPECT_FALSE(std::filesystem::exists(project.root() + "/script.json"));
    ASSERT_TRUE(std::filesystem::exists(project.root() + "/data/script.json"));
    EXPECT_EQ(nlohmann::json::parse(test::readFile(project.root() + "/data/script.json"))["title"], "saved by the script");
}

TEST_F(NativesCoreTest, UserExitAndMenuQuitTakeOnlyBooleans) {
    EXPECT_EQ(script.value("inputIsUserExit()"), "false");
    EXPECT_TRUE(script.runs("inputSetUserExit(true)"));
    EXPECT_TRUE(Input::getInstance().isUserExit());
    EXPECT_EQ(script.value("inputIsUserExit()"), "true");

    // 0 would convert to false without trouble, but the binding refuses it with a TypeError and
    // leaves the flag as it was.
    std::string result = script.value("inputSetUserExit(0)");
    // value() returns a thrown error as text beginning with "error: ". rfind with position 0 can
    // match at the start only, so this is a prefix test.
    EXPECT_EQ(result.rfind("error: TypeError", 0), 0u) << result;
    EXPECT_TRUE(Input::getInstance().isUserExit());
    EXPECT_TRUE(script.runs("inputSetUserExit(false)"));
    EXPECT_FALSE(Input::getInstance().isUserExit());

    EXPECT_TRUE(script.runs("menuSetQuit(true)"));
    EXPECT_TRUE(Menu::getInstance().isQuit());
    result = script.value("menuSetQuit('no')");
    EXPECT_EQ(result.rfind("error: TypeError", 0), 0u) << result;
    EXPECT_TRUE(Menu::getInstance().isQuit());
    // Script numbers are doubles, so the menu's sizes are converted before they are compared.
    EXPECT_EQ(script.number("menuGetWidth()"), static_cast<double>(Menu::getInstance().getWidth()));
    EXPECT_EQ(script.number("menuGetHeight()"), static_cast<double>(Menu::getInstance().getHeight()));
}

TEST_F(NativesCoreTest, TimerAndSceneTime) {
    EXPECT_TRUE(script.runs("timerSetBeatsPerMinute(120)"));
    EXPECT_EQ(script.number("timerGetBeatsPerMinute()"), 120.0);
    // One beat at 120 per minute lasts 60 / 120 = 0.5 seconds.
    EXPECT_EQ(script.number("timerGetBeatInSeconds()"), 0.5);

    // The length is passed as a string and becomes the end of the scene. At 60 seconds of 120 the
    // progress is 0.5, a fraction despite the native's name.
    EXPECT_TRUE(script.runs("setPlaylistLength('120')"));
    EXPECT_EQ(script.number("getSceneEndTime()"), 120.0);
    EXPECT_EQ(script.number("getSceneStartTime()"), 0.0);
    EnginePlayer::getInstance().getTimer()->setTimeInSeconds(60.0);
    EXPECT_EQ(script.number("getSceneTimeFromStart()"), 60.0);
    EXPECT_EQ(script.number("getSceneProgressPercent()"), 0.5);
    // The timer belongs to the player singleton and the fixture does not reset it, so a later test
    // would start at 60 seconds.
    EnginePlayer::getInstance().getTimer()->setTimeInSeconds(0.0);
}

TEST_F(NativesCoreTest, ResourceProgressCountsAnnouncedResourcesAndStartsOver) {
    int draws = 0;
    EnginePlayer& player = EnginePlayer::getInstance();
    player.setDrawFunction([&]() { draws++; });

    // Three announced resources make each report worth a third. The draw function returns at once
    // here, so no report is held back and all three draw.
    EXPECT_TRUE(script.runs("setResourceCount(3)"));
    const double expected[] = {1.0 / 3.0, 2.0 / 3.0, 1.0};
    for (double progress : expected) {
        EXPECT_TRUE(script.runs("notifyResourceLoaded()"));
        EXPECT_DOUBLE_EQ(player.getProgress(), progress);
    }
    EXPECT_EQ(draws, 3);
    // All reported: the counters started over, so one more is 1 / 0.
    EXPECT_TRUE(script.runs("notifyResourceLoaded()"));
    EXPECT_EQ(player.getProgress(), std::numeric_limits<double>::infinity());

    // Counts add up, so two calls announce 4 and one report gives 1 / 4. The extra report before
    // it must not be carried over, or this would be 2 / 4.
    EXPECT_TRUE(script.runs("setResourceCount(2); setResourceCount(2); notifyResourceLoaded()"));
    EXPECT_DOUBLE_EQ(player.getProgress(), 0.25);
}

TEST_F(NativesCoreTest, SlowLoadingBarFramesAreDrawnOnlyAfterEnoughLoading) {
    // A frame as slow as a full-size one on a software renderer.
    int draws = 0;
    EnginePlayer& player = EnginePlayer::getInstance();
    player.setDrawFunction([&]() {
        draws++;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });
    // The first report draws for 100 ms. The next three follow at once and are not drawn, but they
    // still count, so the progress reaches 4 / 6.
    EXPECT_TRUE(script.runs("setResourceCount(6); for (var i = 0; i < 4; i++) { notifyResourceLoaded(); }"));
    EXPECT_EQ(draws, 1) << "reports right after a slow frame do not redraw";
    EXPECT_DOUBLE_EQ(player.getProgress(), 4.0 / 6.0);

    // Four times the frame's 100 ms is 400 ms; the other 50 leave a margin. The fifth report then
    // draws, and the sixth comes straight after that frame and does not.
    std::this_thread::sleep_for(std::chrono::milliseconds(450));
    EXPECT_TRUE(script.runs("notifyResourceLoaded()"));
    EXPECT_EQ(draws, 2) << "loading four times as long as the frame redraws";
    EXPECT_TRUE(script.runs("notifyResourceLoaded()"));
    EXPECT_EQ(draws, 2);

    // All six reported: the next round's first report draws at once.
    EXPECT_TRUE(script.runs("setResourceCount(2); notifyResourceLoaded()"));
    EXPECT_EQ(draws, 3);
}

TEST_F(NativesCoreTest, ResourceReportedWhileDrawingDoesNotRedrawForever) {
    int draws = 0;
    EnginePlayer& player = EnginePlayer::getInstance();
    // A draw that is itself script code reporting a resource.
    player.setDrawFunction([&]() {
        // The report made from inside the draw is counted but starts no second draw; otherwise
        // each draw would call the next one.
        draws++;
        script.engine().evalString("notifyResourceLoaded()");
    });
    EXPECT_TRUE(script.runs("setResourceCount(10); notifyResourceLoaded()"));
    EXPECT_EQ(draws, 1);
    // Two of ten are reported, the outer and the nested one. The outer call must not write its own
    // 0.1 back once the draw returns.
    EXPECT_DOUBLE_EQ(player.getProgress(), 0.2);
}

TEST_F(NativesCoreTest, EvalFileLoadsScriptsOnceAndIgnoresMissingOnes) {
    // The script adds 7 to whatever value is there, so a second evaluation would show as 14.
    project.write("data/lib.js", "var libValue = (typeof libValue === 'number' ? libValue : 0) + 7;");
    EXPECT_TRUE(script.runs("evalFile('lib.js')"));
    EXPECT_EQ(script.number("libValue"), 7.0);
    // The loaded script stays in the memory manager under the name given to evalFile, without the
    // data folder in front.
    Script* lib = MemoryManager<Script>::getInstance().getResource("lib.js", false);
    ASSERT_NE(lib, nullptr);
    EXPECT_FALSE(lib->getError());

    std::string log = script.log("evalFile('missing.js'); evalFile('notes.txt')");
    // Neither a missing script nor a file of another type is worth a warning or an error.
    EXPECT_EQ(test::logHeaders(log, "WARNING").size() + test::logHeaders(log, "ERROR").size(), 0u) << log;

    // A file that evaluates itself runs once and reports the loop.
    project.write("data/self.js", "var selfRuns = (typeof selfRuns === 'number' ? selfRuns : 0) + 1; evalFile('self.js');");
    log = script.log("evalFile('self.js')");
    EXPECT_EQ(script.number("selfRuns"), 1.0);
    EXPECT_NE(log.find("Script is already being loaded, not evaluating it again. file:'data/self.js'"), std::string::npos) << log;

    log = script.log("evalFile(null)");
    EXPECT_NE(log.find("evalFile(): argument 1 is not a string"), std::string::npos) << log;

    // Code from outside the demo's folders never runs.
    std::string outside = project.write("../outside-" + std::to_string(getpid()) + ".js", "var outsideRan = true;");
    // The same file is tried by a relative path that climbs out of the folder and by its absolute
    // path; each attempt has to log one error.
    log = script.log("evalFile('../" + std::filesystem::path(outside).filename().string() + "'); evalFile('" + outside + "')");
    EXPECT_EQ(script.value("typeof outsideRan"), "undefined");
    EXPECT_EQ(test::logHeaders(log, "ERROR").size(), 2u) << log;
    EXPECT_NE(log.find("evalFile(): refusing '" + outside + "': a demo reads only files inside its project folder"), std::string::npos)
        << log;
    // The file lies outside the project folder, so the test removes it itself.
    std::filesystem::remove(outside);
}

TEST_F(NativesCoreTest, ScriptErrorFlagIsSetOnProjectScriptsOnly) {
    project.write("data/a.js", "var a = 1;");
    static const unsigned char code[] = "var builtIn = 1;";
    // The size leaves out the literal's terminating zero, which is not part of the script.
    EmbeddedResourceManager::getInstance().addResource("_embedded/test/Flag.js", code, sizeof(code) - 1);
    // getResource registers a script without running it; load() below does that.
    Script* onDisk = MemoryManager<Script>::getInstance().getResource("a.js", true);
    Script* builtIn = MemoryManager<Script>::getInstance().getResource("_embedded/test/Flag.js", true);
    ASSERT_NE(onDisk, nullptr);
    ASSERT_NE(builtIn, nullptr);
    ASSERT_TRUE(onDisk->load());
    ASSERT_TRUE(builtIn->load());

    // 1 sets the flag and 2 clears it. The embedded script stays untouched, so an error in a demo
    // does not mark a built-in script as broken.
    EXPECT_TRUE(script.runs("setScriptError(1)"));
    EXPECT_TRUE(onDisk->getError());
    EXPECT_FALSE(builtIn->getError());
    EXPECT_TRUE(script.runs("setScriptError(2)"));
    EXPECT_FALSE(onDisk->getError());
}

TEST_F(NativesCoreTest, PlaylistAndCanvasSettings) {
    EXPECT_TRUE(script.runs("setPlaylistMusic('song.ogg')"));
    EXPECT_EQ(Settings::demo.song, "song.ogg");

    // The text is read as a whole number: leading space is skipped and reading stops at the first
    // other character, so '95.5' gives 95 and ' 42s' gives 42. Text without digits gives 0, and a
    // number too large for 32 bits is held at 2147483647.
    const std::pair<const char*, double> lengths[] = {
        {"'120'", 120.0}, {"'95.5'", 95.0}, {"'abc'", 0.0}, {"' 42s'", 42.0}, {"'99999999999999999999'", 2147483647.0},
    };
    for (const auto& [argument, expected] : lengths) {
        // -1 is no expected result, so a call that left the length alone would fail, even in the
        // case that expects 0.
        Settings::demo.length = -1.0;
        EXPECT_TRUE(script.runs(std::string("setPlaylistLength(") + argument + ")"));
        EXPECT_EQ(Settings::demo.length, expected) << argument;
    }

    EXPECT_TRUE(script.runs("setScreenDimensions(1280, 720)"));
    EXPECT_EQ(script.number("getScreenWidth()"), 1280.0);
    EXPECT_EQ(script.number("getScreenHeight()"), 720.0);
    // The canvas size also sets the aspect ratio. Both sides are computed in float, so an exact
    // comparison holds.
    EXPECT_EQ(Settings::demo.graphics.aspectRatio, 1280.0f / 720.0f);
    // A canvas without area would leave every frame buffer empty.
    std::string log = script.log("setScreenDimensions(0, 720); setScreenDimensions('wide', 10)");
    // Each refused call logs one warning, for the zero width and for the width that is not a
    // number, and the earlier canvas stays.
    EXPECT_EQ(test::logHeaders(log, "WARNING").size(), 2u) << log;
    EXPECT_EQ(Settings::demo.graphics.canvasWidth, 1280.0f);

    EXPECT_TRUE(script.runs("setWindowScreenAreaAspectRatio(4, 3)"));
    EXPECT_EQ(Settings::demo.graphics.aspectRatio, 4.0f / 3.0f);
    // A height of 0 would divide by zero, so the call changes nothing and 4:3 remains.
    EXPECT_TRUE(script.runs("setWindowScreenAreaAspectRatio(4, 0)"));
    EXPECT_EQ(Settings::demo.graphics.aspectRatio, 4.0f / 3.0f);
}

TEST_F(NativesCoreTest, DisplayModesFallBackToTheGraphicsSettings) {
    // The list lives in the Gui singleton and is filled from the settings only while it is empty,
    // so it has to be emptied for the fallback to show.
    Gui::getInstance().getDisplayModes().clear();
    Settings::demo.graphics.displayModes = {{800, 600}, {640, 480}};
    EXPECT_EQ(script.value("JSON.stringify(getDisplayModes())"), "[{\"width\":800,\"height\":600},{\"width\":640,\"height\":480}]");
    // The list was filled once; the settings' later list does not replace it.
    Settings::demo.graphics.displayModes = {{320, 200}};
    EXPECT_EQ(script.number("getDisplayModes().length"), 2.0);
    // Modes left behind here would be returned to later tests in place of their own.
    Gui::getInstance().getDisplayModes().clear();
}

TEST_F(NativesCoreTest, InterpolationMatchesTheExamples) {
    struct Case {
        const char* call;
        double expected;
    };
    // The first two cases differ in clamping: at position 2 the linear form runs on to 20, while
    // interpolate stops at the end value 10. The smooth forms return the curve's value and not a
    // point in the range, so 0.5 between 10 and 20 gives 0.5. At 0.25 smoothstep is 3 * 0.0625 - 2
    // * 0.015625 = 0.15625. Equal start and end give 0 instead of 0 / 0. Types 1 and 2 use the
    // curves, and the unknown type 7 is linear. A position below 0 or not a number gives the start
    // value.
    const Case cases[] = {
        {"interpolateLinear(2, 0, 10)", 20.0},
        {"interpolate(2, 0, 10)", 10.0},
        {"interpolateSmoothStep(0.5, 10, 20)", 0.5},
        {"interpolateSmoothStep(0.25, 0, 1)", 0.15625},
        {"interpolateSmootherStep(0.25, 0, 1)", 0.103515625},
        {"interpolateSmoothStep(0.5, 3, 3)", 0.0},
        {"interpolateSmootherStep(0.5, 3, 3)", 0.0},
        {"interpolate(0.5, 0, 100, 1)", 0.5},
        {"interpolate(0.5, 0, 100, 2)", 0.5},
        {"interpolate(0.5, 0, 100)", 50.0},
        {"interpolate(0.25, 0, 100, 7)", 25.0},
        {"interpolate(-1, 0, 100)", 0.0},
        {"interpolate(NaN, 0, 100)", 0.0},
        {"interpolate('x', 10, 20)", 10.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(script.number(c.call), c.expected) << c.call;
    }
}

TEST_F(NativesCoreTest, RandomIsReproduciblePerSeedAndInRange) {
    // Seeding returns a value too, and the same seed has to give the same one.
    double first = script.number("random(7)");
    double again = script.number("random(7)");
    EXPECT_EQ(first, again);
    // The number drawn after seeding has to repeat as well, not just the one the seeding call
    // returns.
    EXPECT_EQ(script.number("random(7); random()"), script.number("random(7); random()"));
    for (int i = 0; i < 500; i++) {
        double value = script.number("random()");
        EXPECT_GE(value, 0.0);
        EXPECT_LE(value, 0.9999);
        // Values are multiples of 1 / 10000, so 0.1234 times 10000 has to be 1234 up to rounding
        // error. That step is also why the upper bound is 0.9999 and not 1.
        double steps = value * 10000.0;
        EXPECT_NEAR(steps, std::round(steps), 1e-6) << value;
    }
}

TEST_F(NativesCoreTest, SyncTracksWithoutSyncDeviceReadZero) {
    // Without a device the track object still exists and keeps its name, but its ptr is a null
    // pointer value. A demo can therefore hold on to it and read 0 without checking. t is a script
    // global, used again by the next line.
    EXPECT_EQ(script.value("var t = syncEditorGetTrack('camera:x'); typeof t.ptr + ',' + t.ptr + ',' + t.name"),
              "pointer,null,camera:x");
    EXPECT_EQ(script.number("syncEditorGetTrackCurrentValue(t.ptr)"), 0.0);
    EXPECT_EQ(script.number("syncEditorGetRowsPerBeat()"), 8.0);
    EXPECT_TRUE(script.runs("syncEditorSetRowsPerBeat(4)"));
    EXPECT_EQ(script.number("syncEditorGetRowsPerBeat()"), 4.0);
    // The rate is kept in the SyncRocket singleton and the fixture does not restore it; the next
    // test counts on 8 rows per beat.
    SyncRocket::getInstance().setRowsPerBeat(8.0);
}

TEST_F(NativesCoreTest, SyncTracksReadTheDeviceAtTheCurrentRowUntilItGoesAway) {
    // Linear from (row 16, 0) to (row 24, 1), as the track file holds it.
    project.write("data/sync/sync_fade.track", std::string("\x02\x00\x00\x00"
                                                           "\x10\x00\x00\x00" "\x00\x00\x00\x00" "\x01"
                                                           "\x18\x00\x00\x00" "\x00\x00\x80\x3f" "\x00",
                                                           22));
    uint64_t now = 1000;
    // The timer reads its clock through this lambda, and now stays at 1000, so the time moves only
    // when the test sets it.
    Timer timer([&now] { return now; });
    timer.setBeatsPerMinute(60.0);
    timer.start();
    SyncRocket& sync = SyncRocket::getInstance();
    ASSERT_TRUE(sync.init(&timer));
    // At 60 beats per minute and 8 rows per beat a second is 8 rows, so 2.5 seconds is row 20.
    // That lies halfway between rows 16 and 24, hence the 0.5 below.
    timer.setTimeInSeconds(2.5);
    // The update hands the timer's position on to the tracks, so it has to follow the change of
    // time.
    sync.update();

    EXPECT_EQ(script.value("var t = syncEditorGetTrack('fade'); typeof t.ptr + ',' + (t.ptr !== null) + ',' + t.name"),
              "pointer,true,fade");
    EXPECT_EQ(script.number("syncEditorGetTrackCurrentValue(t.ptr)"), 0.5);
    EXPECT_EQ(script.number("syncEditorGetTrackCurrentValue(syncEditorGetTrack('new').ptr)"), 0.0);
    EXPECT_TRUE(sync.containsVariable("new")) << "asking for a track creates it";

    // The script still holds t.ptr from before. After exit() that handle has to be recognized as
    // gone and read as 0, not followed.
    sync.exit();
    // The timer is a local of this test, and the singleton would otherwise keep a pointer to it
    // after the test ends.
    sync.setTimer(nullptr);
    EXPECT_EQ(script.number("syncEditorGetTrackCurrentValue(t.ptr)"), 0.0) << "the track went with its device";
    EXPECT_EQ(script.value("String(syncEditorGetTrack('fade').ptr)"), "null");
}

}  // namespace
