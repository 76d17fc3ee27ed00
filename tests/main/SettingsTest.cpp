/*
 * Checks how the user's settings and the demo's settings are read from JSON, checked, kept in
 * static members and written back. Loading works section by section: a section that is present
 * starts from its defaults, a value of the wrong type fails the load, and a value merely outside
 * its range is warned about and replaced. Saving merges into the file that is already there, so
 * keys nobody knows survive. Values that follow from others, such as the canvas rectangle inside
 * the window, are computed again and not stored. Since the records are static, tests expect the
 * defaults at their start or reset to them before checking a load.
 */
#include "Settings.h"
#include "io/File.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <vector>

namespace {

// The framework builds a new fixture for each test, so every test gets a guard and a temporary
// folder of its own.
class SettingsTest : public ::testing::Test {
protected:
    test::SettingsGuard settings;
    test::TempDir dir;
};

// Whoever changes one value through JSON has to give the whole section, as the keys left out fall
// back to their defaults. Sections the document does not name keep what they had.
TEST_F(SettingsTest, ASectionReplacesItsWholeRecordAndLeavesTheOthers) {
    Settings::gui.fileRefreshThreadSleep = 999;
    Settings::window.width = 640;
    ASSERT_TRUE(Settings::loadSettingsFromString(R"({"gui": {"tool": true}})"));
    EXPECT_TRUE(Settings::gui.tool);
    EXPECT_EQ(Settings::gui.fileRefreshThreadSleep, 150);  // reset to default, not kept
    EXPECT_EQ(Settings::window.width, 640u);               // no window section: untouched
}

// The canvas members are not keys of the document: they follow from the window size. 1280 x 720
// has the default ratio of 16:9, so the canvas fills it without bars. Fullscreen was left out of
// the section and is therefore its default, true.
TEST_F(SettingsTest, ShowMenuAndWindowSectionRefitTheCanvas) {
    ASSERT_TRUE(Settings::loadSettingsFromString(R"({"showMenu": false, "window": {"width": 1280, "height": 720}})"));
    EXPECT_FALSE(Settings::showMenu);
    EXPECT_EQ(Settings::window.canvasWidth, 1280u);
    EXPECT_EQ(Settings::window.canvasHeight, 720u);
    EXPECT_EQ(Settings::window.canvasX, 0u);
    EXPECT_EQ(Settings::window.canvasY, 0u);
    EXPECT_TRUE(Settings::window.fullscreen);
}

TEST_F(SettingsTest, CanvasFitsTheWindowCentred) {
    struct Case {
        unsigned width, height, canvasX, canvasY, canvasWidth, canvasHeight;
    };
    // The side that is too long gets bars, split evenly. 1920 x 1200 allows a height of 1920 * 9 /
    // 16 = 1080, leaving 120 rows, so the canvas starts at row 60. 2560 x 1080 allows a width of
    // 1920, leaving 640 columns, so it starts at 320. At 1 x 1 the exact height would be about
    // 0.56, yet the canvas keeps one pixel, and an empty window gives an empty canvas.
    for (Case c : {Case{1920, 1080, 0, 0, 1920, 1080}, Case{1920, 1200, 0, 60, 1920, 1080}, Case{2560, 1080, 320, 0, 1920, 1080},
                   Case{1280, 1024, 0, 152, 1280, 720}, Case{1, 1, 0, 0, 1, 1}, Case{0, 0, 0, 0, 0, 0}}) {
        Settings::window.setWindowDimensions(c.width, c.height);
        EXPECT_EQ(Settings::window.canvasX, c.canvasX) << c.width << "x" << c.height;
        EXPECT_EQ(Settings::window.canvasY, c.canvasY) << c.width << "x" << c.height;
        EXPECT_EQ(Settings::window.canvasWidth, c.canvasWidth) << c.width << "x" << c.height;
        EXPECT_EQ(Settings::window.canvasHeight, c.canvasHeight) << c.width << "x" << c.height;
    }
}

TEST_F(SettingsTest, SaveAndLoadReproduceTheRecords) {
    Settings::gui.tool = true;
    Settings::gui.gnuRocketPort = 4242;
    Settings::window.setWindowDimensions(800, 600);
    Settings::logger.logLevel = 1;
    Settings::audio.mute = true;
    Settings::showMenu = false;
    std::string path = dir.file("settings.json");
    ASSERT_TRUE(Settings::saveSettings(path));
    std::string saved = test::readFile(path);
    // The serialized text ends in a newline of its own and saving adds one more.
    EXPECT_EQ(saved.substr(saved.size() - 2), "\n\n");
    // The exit level and the canvas rectangle are kept out of the file: the first is back at its
    // default of 5 after loading, the second is worked out from the window size.
    EXPECT_EQ(saved.find("exitLevel"), std::string::npos);
    EXPECT_EQ(saved.find("canvasX"), std::string::npos);

    // Without this reset the checks below would pass even if loading did nothing.
    Settings::resetToDefaults();
    ASSERT_TRUE(Settings::loadSettings(path));
    EXPECT_TRUE(Settings::gui.tool);
    EXPECT_EQ(Settings::gui.gnuRocketPort, 4242);
    EXPECT_EQ(Settings::window.width, 800u);
    // 800 * 9 / 16 = 450, computed while loading, since the file holds only the window size.
    EXPECT_EQ(Settings::window.canvasHeight, 450u);
    EXPECT_EQ(Settings::logger.logLevel, 1);
    EXPECT_EQ(Settings::logger.exitLevel, 5);
    EXPECT_TRUE(Settings::audio.mute);
    EXPECT_FALSE(Settings::showMenu);
    EXPECT_EQ(Settings::settingsFile, path);
    // Serializing what was loaded gives the same text again, so nothing that is written gets lost
    // on the way back.
    EXPECT_EQ(Settings::serialize() + "\n", saved);
}

// Loading remembers its path, and an empty path on saving stands for it.
TEST_F(SettingsTest, SaveWithAnEmptyPathWritesTheFileLastLoaded) {
    std::string path = dir.write("mine.json", R"({"audio": {"mute": true}})");
    ASSERT_TRUE(Settings::loadSettings(path));
    Settings::audio.timeSource = true;
    ASSERT_TRUE(Settings::saveSettings(""));
    EXPECT_NE(test::readFile(path).find("\"timeSource\": true"), std::string::npos);
}

// The tool's loop range goes into the user's file without touching the rest of it, comes back
// on the next load, and a file that is not JSON is never overwritten by it.
TEST_F(SettingsTest, TheLoopRangeIsKeptInTheUsersFileAlone) {
    std::string path = dir.write("settings.json", R"({"audio": {"mute": true}, "note": "mine", "gui": {"tool": false}})");
    Settings::gui.loopIn = 12.5;
    Settings::gui.loopOut = 16.5;
    Settings::gui.loop = true;
    // Changed in memory only. A full save would write it; saving the loop range must leave the
    // file's false alone.
    Settings::gui.tool = true;
    ASSERT_TRUE(Settings::saveLoopRange(path));
    nlohmann::json saved = nlohmann::json::parse(test::readFile(path));
    EXPECT_EQ(saved["note"], "mine");
    EXPECT_EQ(saved["audio"]["mute"], true);
    EXPECT_EQ(saved["gui"]["tool"], false) << "only the loop is written";
    // The tool key that was there plus loopIn, loopOut and loop.
    EXPECT_EQ(saved["gui"].size(), 4u);

    Settings::resetToDefaults();
    ASSERT_TRUE(Settings::loadSettings(path));
    EXPECT_DOUBLE_EQ(Settings::gui.loopIn, 12.5);
    EXPECT_DOUBLE_EQ(Settings::gui.loopOut, 16.5);
    EXPECT_TRUE(Settings::gui.loop);

    // Cut off after the key, so it cannot be parsed. Merging is impossible then, and replacing the
    // file would destroy what its owner was editing: the call fails and the bytes stay.
    std::string broken = dir.write("broken.json", "{\"gui\": ");
    EXPECT_FALSE(Settings::saveLoopRange(broken));
    EXPECT_EQ(test::readFile(broken), "{\"gui\": ");
    // No file yet: one is made with the loop alone.
    ASSERT_TRUE(Settings::saveLoopRange(dir.file("new.json")));
    EXPECT_EQ(nlohmann::json::parse(test::readFile(dir.file("new.json")))["gui"]["loopOut"], 16.5);
}

// Saving does not create missing folders; both kinds of settings report the failure through their
// result.
TEST_F(SettingsTest, SaveReportsAFileThatCannotBeWritten) {
    EXPECT_FALSE(Settings::saveSettings(dir.file("missing-folder/settings.json")));
    EXPECT_FALSE(DemoSettings::saveDemoSettings(dir.file("missing-folder/script.json")));
}

TEST_F(SettingsTest, SaveReplacesTheFileWholeAndLeavesNoTemporaryFiles) {
    // Far longer than the new text, so writing over it in place without shortening the file would
    // leave a tail of blanks.
    std::string path = dir.write("settings.json", std::string(100000, ' '));
    ASSERT_TRUE(Settings::saveSettings(path));
    EXPECT_EQ(test::readFile(path), Settings::serialize() + "\n");
    int entries = 0;
    for (auto& entry : std::filesystem::directory_iterator(dir.path())) {
        (void)entry;
        entries++;
    }
    // A temporary file left behind would be a second entry.
    EXPECT_EQ(entries, 1);
}

// These are values their field cannot hold, or documents of the wrong shape, and they fail the
// load. Values that fit the type but make no sense are only warned about, as a later test shows: a
// port of 70000 is refused because it exceeds 65535, while a port of 0 merely keeps the default.
TEST_F(SettingsTest, BrokenSettingsAreRejectedWithAMessage) {
    struct Case {
        const char* json;
        const char* why;
    };
    // An unchecked conversion would turn -5 into a huge unsigned width. 2147483648 is one more
    // than the largest 32-bit int, and 18446744073709551616 one more than the largest 64-bit
    // unsigned number.
    for (Case c : {Case{"{ not json", "syntax"}, Case{R"({"window": {"width": "wide"}})", "type"},
                   Case{R"({"window": {"width": -5}})", "negative unsigned"}, Case{R"({"gui": {"gnuRocketPort": 70000}})", "port range"},
                   Case{R"({"gui": 5})", "section not an object"}, Case{"[1, 2]", "document not an object"},
                   Case{R"({"logger": {"duplicateLogGracePeriod": 18446744073709551616.0}})", "2^64 rounds to no uint64"},
                   Case{R"({"logger": {"logLevel": 2147483648}})", "int range"}}) {
        // Each case starts from the defaults, so the width of 1920 checked at the end cannot come
        // from an earlier case.
        Settings::resetToDefaults();
        testing::internal::CaptureStdout();
        EXPECT_FALSE(Settings::loadSettingsFromString(c.json)) << c.why;
        std::string output = testing::internal::GetCapturedStdout();
        EXPECT_NE(output.find("Could not parse json! data:"), std::string::npos) << c.why;
        EXPECT_EQ(Settings::window.width, 1920u) << c.why;
    }
}

TEST_F(SettingsTest, DocumentsNestedTooDeepAreRefusedBeforeTheyAreBuilt) {
    std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // 62 arrays inside the outer object make 63 levels, which is within the limit of 64.
    std::string justDeepEnough = std::string(62, '[') + std::string(62, ']');
    std::string output = test::captureOutput([&]() {
        // Both loaders have the check, and it applies to free-form data under "custom" just as to
        // a known section.
        EXPECT_FALSE(Settings::loadSettingsFromString(R"({"gui": )" + deep + "}"));
        EXPECT_FALSE(DemoSettings::loadDemoSettingsFromString(R"({"custom": {"a": )" + deep + "}}"));
    });
    EXPECT_NE(output.find("nested deeper than 64 levels"), std::string::npos) << output.substr(0, 2000);
    EXPECT_TRUE(DemoSettings::loadDemoSettingsFromString(R"({"custom": )" + justDeepEnough + "}"));
    EXPECT_TRUE(Settings::demo.custom.is_array());
    // Brackets inside strings (escaped quotes included) are text, not nesting.
    std::string brackets = std::string(100, '[') + "\\\"" + std::string(100, '{');
    // The string holds 100 opening brackets, an escaped quote and 100 opening braces. A count that
    // took the escaped quote for the end of the string would see the braces as nesting and refuse
    // the document.
    ASSERT_TRUE(DemoSettings::loadDemoSettingsFromString(R"({"custom": {"a": ")" + brackets + R"(", "b": [1]}})"));
    EXPECT_EQ(Settings::demo.custom["a"].get<std::string>(), std::string(100, '[') + "\"" + std::string(100, '{'));
    EXPECT_EQ(Settings::demo.custom["b"][0], 1);
}

TEST_F(SettingsTest, AScriptJsonAboveItsLimitIsRefusedAtOnceAndTheSettingsBeforeStay) {
    // A value unlike both the default and the file's 99, so it shows whether the refused load
    // touched anything.
    Settings::demo.length = 12.0;
    Settings::limits.maxDemoSettingsMegabytes = 1;
    // Just over a megabyte of custom data.
    std::string big = R"({"length": 99, "custom": {"blob": ")" + std::string((1 << 20) + 1, 'x') + "\"}}";
    std::string path = dir.write("script.json", big);
    std::string failure;
    bool loaded = true;
    // The reason goes to two places: the log for the reader, and the string argument for a caller
    // who wants to show it elsewhere.
    std::string log = test::captureOutput([&]() { loaded = DemoSettings::loadDemoSettings(path, failure); });
    EXPECT_FALSE(loaded);
    EXPECT_NE(log.find("Not reading demo settings file '" + path + "'"), std::string::npos) << log;
    EXPECT_NE(log.find("at most 1 MB (limits.maxDemoSettingsMegabytes)"), std::string::npos) << log;
    EXPECT_NE(failure.find("limits.maxDemoSettingsMegabytes"), std::string::npos) << failure;
    EXPECT_EQ(Settings::demo.length, 12.0);

    // The same file loads once the limit is raised, so it was its size and nothing in its content
    // that was refused.
    Settings::limits.maxDemoSettingsMegabytes = 2;
    EXPECT_TRUE(DemoSettings::loadDemoSettings(path, failure)) << failure;
    EXPECT_EQ(Settings::demo.length, 99.0);
}

// 4294967295 fits an unsigned int, so the type check lets it pass, but a loop over that many units
// would practically not end. Only the value is ignored: the load succeeds and the count stays at
// 4, while 16 is within the maximum of 32 and is taken.
TEST_F(SettingsTest, CountsWalkedUnitByUnitAreHeldToASaneMaximum) {
    std::string output = test::captureOutput([]() {
        EXPECT_TRUE(DemoSettings::loadDemoSettingsFromString(
            R"({"graphics": {"maxTextureUnits": 4294967295, "maxActiveLightCount": 100000}})"));
    });
    EXPECT_EQ(Settings::demo.graphics.maxTextureUnits, 4u);
    EXPECT_EQ(Settings::demo.graphics.maxActiveLightCount, 4u);
    EXPECT_NE(output.find("Ignoring maxTextureUnits 4294967295: it can be at most 32; keeping 4"), std::string::npos) << output;
    EXPECT_NE(output.find("Ignoring maxActiveLightCount 100000"), std::string::npos) << output;
    EXPECT_TRUE(DemoSettings::loadDemoSettingsFromString(R"({"graphics": {"maxTextureUnits": 16}})"));
    EXPECT_EQ(Settings::demo.graphics.maxTextureUnits, 16u);
}

TEST_F(SettingsTest, NumbersOutsideWhatTheyCanMeanAreOneWarningAndKeepTheDefault) {
    // One row for each value: which loader reads it, the document, the start of the warning, and
    // the value left afterwards. The field is a function because it has to be read after the load;
    // it returns double so that whole numbers and fractions share one type.
    struct Case {
        bool demoDocument;
        const char* json;
        const char* warning;
        std::function<double()> field;
        double kept;
    };
    const Case cases[] = {
        {false, R"({"logger": {"logLevel": 9}})", "Setting logger.logLevel is 9, expected a value from 0 to 5; keeping 3",
         [] { return Settings::logger.logLevel; }, 3},
        {false, R"({"logger": {"logLevel": -1}})", "Setting logger.logLevel is -1", [] { return Settings::logger.logLevel; }, 3},
        {false, R"({"gui": {"fileRefreshThreadSleep": 0}})", "Setting gui.fileRefreshThreadSleep is 0, expected a value from 1 to 60000; keeping 150",
         [] { return Settings::gui.fileRefreshThreadSleep; }, 150},
        {false, R"({"gui": {"fileModifyGracePeriod": -20}})", "Setting gui.fileModifyGracePeriod is -20",
         [] { return Settings::gui.fileModifyGracePeriod; }, 50},
        {false, R"({"gui": {"gnuRocketPort": 0}})", "Setting gui.gnuRocketPort is 0", [] { return Settings::gui.gnuRocketPort; }, 1338},
        {true, R"({"targetFps": 0})", "Setting targetFps is 0, expected a value above 0 to 1e+06; keeping 500",
         [] { return Settings::demo.targetFps; }, 500},
        {true, R"({"targetFps": -60})", "Setting targetFps is -60", [] { return Settings::demo.targetFps; }, 500},
        {true, R"({"beatsPerMinute": 0})", "Setting beatsPerMinute is 0", [] { return Settings::demo.beatsPerMinute; }, 100},
        {true, R"({"rowsPerBeat": -8})", "Setting rowsPerBeat is -8", [] { return Settings::demo.rowsPerBeat; }, 8},
        {true, R"({"fft": {"divisor": 0}})", "Setting fft.divisor is 0", [] { return Settings::demo.fft.divisor; }, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // The value kept is the default, so an earlier case must not have changed it.
        Settings::resetToDefaults();
        std::string output = test::captureOutput([&]() {
            EXPECT_TRUE(c.demoDocument ? DemoSettings::loadDemoSettingsFromString(c.json) : Settings::loadSettingsFromString(c.json));
        });
        EXPECT_NE(output.find(c.warning), std::string::npos) << output;
        // Exactly one: the same number must not be reported by two checks.
        EXPECT_EQ(test::logHeaders(output, "WARNING").size(), 1u) << output;
        EXPECT_EQ(c.field(), c.kept);
    }
    // In range: taken as given, nothing said.
    std::string output = test::captureOutput([]() {
        // 0 and 1 are the lowest values allowed for these two keys, so the limits themselves count
        // as inside. The frame rate may be a fraction as long as it is above 0.
        EXPECT_TRUE(Settings::loadSettingsFromString(R"({"logger": {"logLevel": 0}, "gui": {"fileRefreshThreadSleep": 1}})"));
        EXPECT_TRUE(DemoSettings::loadDemoSettingsFromString(R"({"targetFps": 0.5, "beatsPerMinute": 174})"));
    });
    EXPECT_EQ(output.find("WARNING"), std::string::npos) << output;
    EXPECT_EQ(Settings::logger.logLevel, 0);
    EXPECT_EQ(Settings::gui.fileRefreshThreadSleep, 1);
    EXPECT_EQ(Settings::demo.beatsPerMinute, 174.0);
}

// The size is judged as a pair: a height of 720 would be fine, but with a width of 100000 both are
// ignored, since taking one side would give a window nobody asked for. The load itself still
// succeeds.
TEST_F(SettingsTest, AHugeWindowIsRefusedAndTheSizeBeforeKept) {
    std::string output = test::captureOutput([]() {
        EXPECT_TRUE(Settings::loadSettingsFromString(R"({"window": {"width": 100000, "height": 720}})"));
    });
    EXPECT_NE(output.find("Ignoring window size 100000x720: a side can be at most 16384 pixels; keeping 1920x1080"), std::string::npos)
        << output;
    EXPECT_EQ(Settings::window.width, 1920u);
    EXPECT_EQ(Settings::window.height, 1080u);
    // As a script asks for it.
    Settings::window.setWindowDimensions(1280, 720);
    // What is kept is the size in force, here 1280 x 720, and not the default. The canvas stays as
    // it was too.
    output = test::captureOutput([]() { Settings::window.setWindowDimensions(4000, 4294967295u); });
    EXPECT_NE(output.find("keeping 1280x720"), std::string::npos) << output;
    EXPECT_EQ(Settings::window.width, 1280u);
    EXPECT_EQ(Settings::window.canvasHeight, 720u);
}

// Follows the limits through two files. The user's may raise them. One loaded as the demo's may
// only lower them, so a downloaded demo cannot lift the bounds on what it makes the engine load.
TEST_F(SettingsTest, LimitsAreTheUsersToRaiseAndADemosToLower) {
    test::TempDir dir;
    std::string mine = dir.write("mine.json", R"({"limits": {"maxFileMegabytes": 512, "maxImagePixels": 1000000,
                                                             "maxShaderTokens": 1000000}})");
    ASSERT_TRUE(Settings::loadSettings(mine));
    EXPECT_EQ(Settings::limits.maxFileMegabytes, 512u);
    EXPECT_EQ(Settings::limits.maxImagePixels, 1000000u);
    EXPECT_EQ(Settings::limits.maxShaderTokens, 1000000u);

    // A downloaded demo's own file: raising is refused (once, named), lowering taken.
    std::string demos = dir.write("demo.json", R"({"limits": {"maxFileMegabytes": 100000, "maxImagePixels": 10, "maxSongMegabytes": 64,
                                                              "maxShaderExpressionDepth": 5000, "maxShaderArrayValues": 100,
        "maxModelTriangles": 5000, "maxModelFaceVertices": 64, "maxModelMegabytes": 100000, "maxModelSeconds": 600}})");
    std::string output = test::captureOutput([&]() { EXPECT_TRUE(Settings::loadSettings(demos, Settings::Source::DEMO)); });
    EXPECT_NE(output.find("Ignoring the raised limits in the demo's settings file '" + demos + "'"), std::string::npos) << output;
    // The demo asked for 100000, but the user's 512 stays. The image pixels below go down from
    // 1000000 to 10, which is allowed.
    EXPECT_EQ(Settings::limits.maxFileMegabytes, 512u);
    EXPECT_EQ(Settings::limits.maxImagePixels, 10u);
    EXPECT_EQ(Settings::limits.maxSongMegabytes, 64u);
    // 5000 is inside the range for this key, yet it is above the default of 1000, so from a demo
    // it counts as raising.
    EXPECT_EQ(Settings::limits.maxShaderExpressionDepth, LimitsSettings().maxShaderExpressionDepth);
    EXPECT_EQ(Settings::limits.maxShaderArrayValues, 100u);
    // A section present replaces all of its values: the tokens the demo left out are the default.
    EXPECT_EQ(Settings::limits.maxShaderTokens, LimitsSettings().maxShaderTokens);
    EXPECT_EQ(Settings::limits.maxModelTriangles, 5000u);
    EXPECT_EQ(Settings::limits.maxModelFaceVertices, 64u);
    EXPECT_EQ(Settings::limits.maxModelMegabytes, LimitsSettings().maxModelMegabytes);
    EXPECT_EQ(Settings::limits.maxModelSeconds, LimitsSettings().maxModelSeconds);
    // Saves still go to the user's file, never to the demo's.
    EXPECT_EQ(Settings::settingsFile, mine);

    // The demo had lowered this limit to 64, but the warning says 2047 is kept: a new section
    // starts from the defaults, not from the values in force.
    output = test::captureOutput([]() { EXPECT_TRUE(Settings::loadSettingsFromString(R"({"limits": {"maxSongMegabytes": 5000}})")); });
    EXPECT_NE(output.find("Setting limits.maxSongMegabytes is 5000, expected a value from 1 to 2047; keeping 2047"), std::string::npos)
        << output;
    // Deeper than that, measuring a shader's macros would recurse too deep itself.
    output = test::captureOutput([]() { EXPECT_TRUE(Settings::loadSettingsFromString(R"({"limits": {"maxShaderExpressionDepth": 20000}})")); });
    // An excessive value falls back to the default of 1000 and is not cut to the upper bound of
    // 10000.
    EXPECT_NE(output.find("Setting limits.maxShaderExpressionDepth is 20000, expected a value from 1 to 10000; keeping 1000"),
              std::string::npos)
        << output;
    // Assimp holds no face of more corners; an import needs a second at least.
    output = test::captureOutput([]() {
        EXPECT_TRUE(Settings::loadSettingsFromString(R"({"limits": {"maxModelFaceVertices": 40000, "maxModelSeconds": 0}})"));
    });
    EXPECT_NE(output.find("Setting limits.maxModelFaceVertices is 40000, expected a value from 3 to 32767; keeping 4096"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("Setting limits.maxModelSeconds is 0, expected a value from 1 to 3600; keeping 30"), std::string::npos)
        << output;
}

TEST_F(SettingsTest, SavesKeepUnknownKeysTheLinkTheModeAndReadOnlyFiles) {
    std::string target = dir.write("real-settings.json", R"({"future": {"x": 1}, "gui": {"newKey": "kept", "tool": false}})");
    // Readable by the owner only. A file newly created in its place would get the default mode and
    // might open the settings to others.
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    std::string link = dir.file("settings.json");
    std::filesystem::create_symlink(target, link);
    // The file says false, so a true read back later proves that known keys are written while
    // unknown ones are kept beside them.
    Settings::gui.tool = true;
    ASSERT_TRUE(Settings::saveSettings(link));
    // Renaming a new file over the link would replace the link with a plain file and leave its
    // target old. The save has to go to what the link points at.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    nlohmann::json saved = nlohmann::json::parse(test::readFile(target));
    EXPECT_EQ(saved["future"]["x"], 1);
    EXPECT_EQ(saved["gui"]["newKey"], "kept");
    EXPECT_EQ(saved["gui"]["tool"], true);
    struct stat status {};
    ASSERT_EQ(stat(target.c_str(), &status), 0);
    // The mask keeps the permission bits and drops the file type that st_mode also carries.
    EXPECT_EQ(status.st_mode & 07777, 0600u);

    // The demo's file: unknown keys stay, "custom" is the script's as it is now.
    std::string demo = dir.write("script.json", R"({"editorNote": "keep", "custom": {"old": 1}})");
    // Custom data is replaced and not merged: "old" must be gone, or a script could never remove a
    // key of its own.
    Settings::demo.custom = {{"new", 2}};
    ASSERT_TRUE(DemoSettings::saveDemoSettings(demo));
    nlohmann::json savedDemo = nlohmann::json::parse(test::readFile(demo));
    EXPECT_EQ(savedDemo["editorNote"], "keep");
    EXPECT_EQ(savedDemo["custom"], (nlohmann::json{{"new", 2}}));

    std::string readOnly = dir.write("locked.json", "{}");
    // Replacing a file by renaming depends on the folder's permissions and not on the file's, so a
    // read-only file has to be noticed by the save itself.
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    std::string output = test::captureOutput([&]() { EXPECT_FALSE(Settings::saveSettings(readOnly)); });
    EXPECT_NE(output.find("is read-only"), std::string::npos) << output;
    EXPECT_EQ(test::readFile(readOnly), "{}");
}

// Settings have no rollback: the tool flag is set although the load fails at the logger. A caller
// that gets false must not assume that nothing changed.
TEST_F(SettingsTest, AFailingSectionKeepsTheSectionsAppliedBeforeIt) {
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Settings::loadSettingsFromString(R"({"gui": {"tool": true}, "logger": {"logLevel": "x"}})"));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(Settings::gui.tool);
    EXPECT_EQ(Settings::logger.logLevel, 3);
}

TEST_F(SettingsTest, MissingSettingsFileIsReportedAtTrace) {
    // A missing file is reported at the lowest level, which the default filter of 3 would drop.
    // The load returns false all the same.
    Settings::logger.logLevel = 0;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Settings::loadSettings(dir.file("none.json")));
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("TRACE:\nSettings file not found: '"), std::string::npos) << output;
}

TEST_F(SettingsTest, DemoSettingsReadDefaultsAndKeys) {
    ASSERT_TRUE(DemoSettings::loadDemoSettingsFromString(
        R"({"length": 12.5, "title": "Hi", "graphics": {"canvasWidth": 1280, "canvasHeight": 720, "defaultTextureFilter": 0,
            "clearColor": {"r": 0.5}}, "custom": {"anything": [1, 2]}})"));
    // A reference to the static record, so it shows the values just loaded.
    const DemoSettings& demo = Settings::demo;
    EXPECT_DOUBLE_EQ(demo.length, 12.5);
    EXPECT_EQ(demo.title, "Hi");
    EXPECT_EQ(demo.song, "music.ogg");
    // No ratio was given, so it is derived from the canvas size in the document.
    EXPECT_FLOAT_EQ(demo.graphics.aspectRatio, 1280.0f / 720.0f);
    EXPECT_EQ(demo.graphics.defaultTextureFilter, TextureFilter::NEAREST);
    EXPECT_DOUBLE_EQ(demo.graphics.clearColor.r, 0.5);
    EXPECT_DOUBLE_EQ(demo.graphics.clearColor.g, 1.0);  // a colour's missing members are opaque white
    EXPECT_EQ(demo.custom["anything"][1], 2);
    EXPECT_EQ(demo.graphics.displayModes.size(), 5u);
}

TEST_F(SettingsTest, AMisspeltKeyIsOneWarningWithTheNearestKnownKey) {
    struct Case {
        bool demo;
        const char* json;
        const char* warning;
    };
    // The warning names the unknown key with its section, the suggestion only the key itself. The
    // last row ends in the newline, which proves that no suggestion follows.
    const std::vector<Case> cases = {
        {true, R"({"lenght": 5})", "unknown key 'lenght'; it is kept, but nothing reads it. Did you mean 'length'?"},
        {true, R"({"beatsPerMinut": 120})", "unknown key 'beatsPerMinut'; it is kept, but nothing reads it. Did you mean 'beatsPerMinute'?"},
        {true, R"({"graphics": {"canvasWidht": 640}})", "unknown key 'graphics.canvasWidht'; it is kept, but nothing reads it. Did you mean 'canvasWidth'?"},
        {false, R"({"gui": {"tol": true}})", "unknown key 'gui.tol'; it is kept, but nothing reads it. Did you mean 'tool'?"},
        // Nothing near it: no guess.
        {false, R"({"colourScheme": 3})", "unknown key 'colourScheme'; it is kept, but nothing reads it.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        std::string path = dir.write(c.demo ? "script.json" : "settings.json", c.json);
        std::string output = test::captureOutput([&]() {
            EXPECT_TRUE(c.demo ? DemoSettings::loadDemoSettings(path) : Settings::loadSettings(path, Settings::Source::USER));
        });
        EXPECT_NE(output.find(path + ": " + c.warning), std::string::npos) << output;
        // The second search starts one character after the first hit, so it finds only a repeated
        // warning.
        EXPECT_EQ(output.find("unknown key", output.find("unknown key") + 1), std::string::npos) << "said once\n" << output;
    }
    // Known keys, a demo's own data under "custom" and tagged enumerations are not reported.
    std::string output = test::captureOutput([&]() {
        // "lenght" is the very misspelling reported above, but under "custom" names belong to the
        // script.
        EXPECT_TRUE(DemoSettings::loadDemoSettings(dir.write("script.json", R"({"length": 1, "custom": {"lenght": 2},
            "graphics": {"defaultTextureFilter": {"textureFilter": 1}, "clearColor": {"r": 1}}})")));
    });
    EXPECT_EQ(output.find("unknown key"), std::string::npos) << output;
}

// A given ratio wins over the 1280 / 720 of the canvas and also drives the fit: at 2.0 a window of
// 1000 x 1000 holds a canvas of 1000 x 500.
TEST_F(SettingsTest, AspectRatioIsTakenAsGivenWhenPositive) {
    ASSERT_TRUE(DemoSettings::loadDemoSettingsFromString(R"({"graphics": {"canvasWidth": 1280, "canvasHeight": 720, "aspectRatio": 2.0}})"));
    EXPECT_FLOAT_EQ(Settings::demo.graphics.aspectRatio, 2.0f);
    Settings::window.setWindowDimensions(1000, 1000);
    EXPECT_EQ(Settings::window.canvasWidth, 1000u);
    EXPECT_EQ(Settings::window.canvasHeight, 500u);
}

TEST_F(SettingsTest, AZeroCanvasOrRatioNeverDividesByZero) {
    testing::internal::CaptureStdout();
    // Deriving the ratio from this height would divide by zero, so the default of 1920 / 1080 is
    // used, and the same holds for a given ratio of 0.
    ASSERT_TRUE(DemoSettings::loadDemoSettingsFromString(R"({"graphics": {"canvasHeight": 0}})"));
    EXPECT_FLOAT_EQ(Settings::demo.graphics.aspectRatio, 1920.0f / 1080.0f);
    ASSERT_TRUE(DemoSettings::loadDemoSettingsFromString(R"({"graphics": {"aspectRatio": 0}})"));
    testing::internal::GetCapturedStdout();
    EXPECT_FLOAT_EQ(Settings::demo.graphics.aspectRatio, 1920.0f / 1080.0f);
    // Set directly, past the loader's check. The fit then has no ratio to work with and gives the
    // canvas the whole window.
    Settings::demo.graphics.aspectRatio = 0.0f;
    Settings::window.setWindowDimensions(800, 600);
    EXPECT_EQ(Settings::window.canvasWidth, 800u);
    EXPECT_EQ(Settings::window.canvasHeight, 600u);
}

// An enumeration may be a plain number or an object with the number under the enumeration's name.
// An object without that name, like the one given for the format, leaves RGBA and causes no
// warning, so exactly the two filter values are reported.
TEST_F(SettingsTest, TextureEnumerationsAcceptIntegersAndTaggedObjects) {
    testing::internal::CaptureStdout();
    ASSERT_TRUE(DemoSettings::loadDemoSettingsFromString(
        R"({"graphics": {"defaultTextureWrap": {"textureWrap": 0}, "defaultTextureFormat": {"other": 1},
            "defaultTextureFilter": 9, "defaultFboTextureFilter": "linear"}})"));
    std::string log = testing::internal::GetCapturedStdout();
    // An out-of-range or mistyped value is one warning naming the key and the value kept.
    EXPECT_NE(log.find("Setting graphics.defaultTextureFilter is 9, expected a whole number from 0 to 2; keeping 2"), std::string::npos)
        << log;
    EXPECT_NE(log.find("Setting graphics.defaultFboTextureFilter is \"linear\", expected a whole number from 0 to 2; keeping 2"),
              std::string::npos)
        << log;
    EXPECT_EQ(test::logHeaders(log, "WARNING").size(), 2u) << log;
    EXPECT_EQ(Settings::demo.graphics.defaultTextureWrap, TextureWrap::REPEAT);
    EXPECT_EQ(Settings::demo.graphics.defaultTextureFormat, TextureFormat::RGBA);
    EXPECT_EQ(Settings::demo.graphics.defaultTextureFilter, TextureFilter::MIPMAP);
    EXPECT_EQ(Settings::demo.graphics.defaultFboTextureFilter, TextureFilter::MIPMAP);
}

// Unlike a failing section of the user's settings, broken text changes nothing at all: the length
// of 9 stands before the break, yet 3 is kept, because the document is parsed completely before
// any of it is applied.
TEST_F(SettingsTest, BrokenScriptJsonKeepsThePreviousDemoSettings) {
    File::setProjectPath(dir.path());
    dir.write("script.json", R"({"length": 3.0, "title": "first"})");
    ASSERT_TRUE(DemoSettings::loadDemoSettings("script.json"));
    dir.write("script.json", R"({"length": 9.0, "title": )");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(DemoSettings::loadDemoSettings("script.json"));
    std::string output = testing::internal::GetCapturedStdout();
    // The relative name was looked up in the project folder, and the message shows the full path.
    EXPECT_NE(output.find("Could not parse json! file:'" + dir.path() + "/script.json', message:"), std::string::npos) << output;
    EXPECT_EQ(Settings::demo.title, "first");
    EXPECT_DOUBLE_EQ(Settings::demo.length, 3.0);
}

TEST_F(SettingsTest, DemoSettingsRoundTripThroughTheProjectFile) {
    File::setProjectPath(dir.path());
    // Saving merges into the existing file, so an empty object makes sure the result holds only
    // what this test sets and the defaults.
    dir.write("script.json", "{}");
    Settings::demo.graphics.defaultTextureFilter = TextureFilter::NEAREST;
    Settings::demo.custom = {{"speed", 3}};
    Settings::demo.songLoop = true;
    ASSERT_TRUE(DemoSettings::saveDemoSettings("script.json"));
    std::string saved = test::readFile(dir.file("script.json"));
    // Clears the values in memory, so the checks below can succeed only through the file.
    Settings::demo = DemoSettings();
    ASSERT_TRUE(DemoSettings::loadDemoSettings("script.json"));
    EXPECT_EQ(Settings::demo.graphics.defaultTextureFilter, TextureFilter::NEAREST);
    EXPECT_EQ(Settings::demo.custom["speed"], 3);
    EXPECT_TRUE(Settings::demo.songLoop);
    EXPECT_EQ(DemoSettings::serialize() + "\n", saved);
}

// The listener runs once the values are in place: it already sees the new tempo of 140.
TEST_F(SettingsTest, LoadListenerHearsEveryDemoDocument) {
    double tempo = 0.0;
    DemoSettings::setLoadListener([&tempo](const DemoSettings& demo) { tempo = demo.beatsPerMinute; });
    ASSERT_TRUE(DemoSettings::loadDemoSettingsFromString(R"({"beatsPerMinute": 140})"));
    // The listener is shared by the whole process and refers to a local variable, so leaving it
    // set would make a later load write through a dead reference.
    DemoSettings::setLoadListener(nullptr);
    EXPECT_DOUBLE_EQ(tempo, 140.0);
}

}  // namespace
