/*
 * Runs the Duktape script engine inside the test process and checks evaluation, script loading and
 * reloading, the settings mirror, native functions and object handles. A test typically evaluates
 * code or loads a script from a temporary project, then reads script globals back as text through
 * value() and looks for messages in the captured log. The engine is a singleton shared by the
 * tests, so globals survive from one test to the next until exit() discards them. The fixture
 * starts the engine if needed and registers the test natives each time.
 */
#include "Logger.h"
#include "Settings.h"
#include "io/EmbeddedResourceManager.h"
#include "io/MemoryManager.h"
#include "script/Script.h"
#include "script/ScriptDuktape.h"
#include "script/ScriptEngineDuktape.h"
#include "support/ProjectFolder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A native object scripts get handles to.
struct Thing {
    explicit Thing(int value_) : value(value_) { alive++; }
    ~Thing() { alive--; }
    int value;
    // Things of earlier tests may still be alive in the shared engine, so tests compare with a
    // count taken at their start; only after exit() is an absolute 0 expected.
    static inline int alive = 0;
};

// Exists to give a handle whose type does not match Thing.
struct OtherThing {};

// testMakeThing(value): a plain object whose ptr is a handle to a new Thing owned by the
// scripts' handle registry.
duk_ret_t duk_testMakeThing(duk_context* ctx) {
    duk_push_object(ctx);
    // Pushes the handle above the new object. The next call stores it as a property of the object
    // at index -2 and pops it, which leaves the object on top as the return value.
    ScriptEngineDuktape::pushHandle(ctx, new Thing(duk_get_int(ctx, 0)), HandleRegistry::Ownership::OWNED);
    duk_put_prop_string(ctx, -2, "ptr");
    return 1;
}

duk_ret_t duk_testThingValue(duk_context* ctx) {
    Thing* thing = ScriptEngineDuktape::getHandleObject<Thing>(ctx, 0, "testThingValue");
    // Returning 0 gives the script undefined, which is what the tests expect for a stale, mistyped
    // or null handle.
    if (thing == nullptr) {
        return 0;
    }
    duk_push_int(ctx, thing->value);
    return 1;
}

duk_ret_t duk_testMakeOther(duk_context* ctx) {
    // Static because the registry only borrows it: the object has to outlive the handles that
    // point to it.
    static OtherThing other;
    ScriptEngineDuktape::pushHandle(ctx, &other, HandleRegistry::Ownership::BORROWED);
    return 1;
}

duk_ret_t duk_testArgumentCount(duk_context* ctx) {
    // On entry the value stack holds just the arguments, so its height is the argument count after
    // Duktape has padded or cut them to the declared number.
    duk_push_int(ctx, duk_get_top(ctx));
    return 1;
}

duk_ret_t duk_testRequireBoolean(duk_context* ctx) {
    // For a value that is not a boolean, duk_require_boolean() raises a TypeError and does not
    // return; nothing is converted.
    duk_push_boolean(ctx, duk_require_boolean(ctx, 0));
    return 1;
}

duk_ret_t duk_testWarn(duk_context* ctx) {
    // Logged while the native call is still running, which is what lets the message name the
    // calling line of the demo script.
    LOG_WARNING("testWarn(): %s", duk_safe_to_string(ctx, 0));
    return 0;
}

// The third field is the declared argument count. One function is registered under two names, with
// a fixed count of 2 and with DUK_VARARGS, to compare both.
const NativeFunction TEST_FUNCTIONS[] = {
    {"testWarn", duk_testWarn, 1, "", "nothing", "Test native."},
    {"testMakeThing", duk_testMakeThing, 1, "", "nothing", "Test native."},
    {"testThingValue", duk_testThingValue, 1, "", "nothing", "Test native."},
    {"testMakeOther", duk_testMakeOther, 0, "", "nothing", "Test native."},
    {"testFixedTwo", duk_testArgumentCount, 2, "", "nothing", "Test native."},
    {"testVariable", duk_testArgumentCount, DUK_VARARGS, "", "nothing", "Test native."},
    {"testRequireBoolean", duk_testRequireBoolean, 1, "", "nothing", "Test native."},
};

class ScriptEngineTest : public ::testing::Test {
protected:
    ScriptEngineTest() {
        Settings::logger.logLevel = 0;
        // The engine usually still runs from the previous test; it needs a start only for the
        // first test or after an exit().
        if (!engine.isReady()) {
            engine.init();
        }
        // Registering the same names again for each test logs a warning per function; the capture
        // keeps them out of the test output.
        testing::internal::CaptureStdout();
        engine.registerFunctions(TEST_FUNCTIONS);
        testing::internal::GetCapturedStdout();
    }
    // The body runs before the members are destroyed, so exit calls of cached scripts still find
    // the project folder and the engine.
    ~ScriptEngineTest() override { MemoryManager<Script>::getInstance().clear(); }

    // The value of an expression, as text ("undefined" when it fails).
    std::string value(const char* expression) {
        duk_context* ctx = engine.getContext();
        std::string result = "undefined";
        // On success this leaves the result on the stack, on failure the error, so the single pop
        // below balances both cases. Failures are not logged.
        if (duk_peval_string(ctx, expression) == 0) {
            result = duk_safe_to_string(ctx, -1);
        }
        duk_pop(ctx);
        return result;
    }

    std::string capture(const std::function<void()>& action) { return test::captureOutput(action); }

    test::SettingsGuard settings;
    test::ProjectFolder project;
    // A reference to the singleton: destroying the fixture does not stop the engine.
    ScriptEngineDuktape& engine = ScriptEngineDuktape::getInstance();
};

TEST_F(ScriptEngineTest, EvalStringDefinesGlobalsAndReportsCompileErrors) {
    EXPECT_TRUE(engine.evalString("var x = 1;"));
    EXPECT_EQ(value("x"), "1");
    std::string log = capture([&]() { EXPECT_FALSE(engine.evalString("x(")); });
    EXPECT_NE(log.find("ERROR:\neval failed for 'x(': SyntaxError"), std::string::npos) << log;
    // An error thrown at run time is reported in the same form as a compile error and also makes
    // evalString() return false.
    log = capture([&]() { EXPECT_FALSE(engine.evalString("throw new RangeError('too far')")); });
    EXPECT_NE(log.find("eval failed for 'throw new RangeError('too far')': RangeError: too far\n"), std::string::npos) << log;
}

TEST_F(ScriptEngineTest, ScriptThatThrowsFailsWithItsErrorAndSkipsItsInitCall) {
    project.write("data/Broken.js", "var before = 1;\nthrow new Error('at load');\n");
    ScriptDuktape script("Broken.js");
    // Runs only after the file has been evaluated without an error.
    script.setInitCall("var initRan = true;");
    std::string log = capture([&]() { EXPECT_FALSE(script.load()); });
    EXPECT_NE(log.find("ERROR:\nError in 'data/Broken.js': Error: at load\n"), std::string::npos) << log;
    EXPECT_TRUE(script.getError());
    EXPECT_FALSE(script.isEvaluated());
    // The statements before the throw took effect and are not rolled back.
    EXPECT_EQ(value("before"), "1");
    EXPECT_EQ(value("typeof initRan"), "undefined");

    // The same script object can recover: a load of the corrected file clears the error flag and
    // runs the init call skipped before.
    project.write("data/Broken.js", "var before = 2;\n");
    EXPECT_TRUE(script.load());
    EXPECT_FALSE(script.getError());
    EXPECT_EQ(value("initRan"), "true");
}

TEST_F(ScriptEngineTest, WarningsOfANativeCallNameTheLineOfTheDemoScriptThatMadeIt) {
    // The file name is only a label for the code here, nothing is read from disk. It decides
    // whether a line counts as the demo's or as built-in.
    auto evaluate = [&](const std::string& file, const std::string& code) {
        std::string error;
        int line = 0;
        EXPECT_TRUE(engine.evaluateSource(file, code.c_str(), code.size(), true, error, line)) << error;
    };
    // A built-in helper between the demo's call and the native: the demo's line is named.
    evaluate("_embedded/Helper.js", "function helper(what) {\n    testWarn(what);\n}\n");
    std::string log = capture([&]() {
        evaluate("data/Caller.js", "var a = 1;\ntestWarn('direct');\nvar b = 2;\n\nhelper('through the helper');\n");
    });
    EXPECT_NE(log.find("testWarn(): direct (data/Caller.js:2)"), std::string::npos) << log;
    EXPECT_NE(log.find("testWarn(): through the helper (data/Caller.js:5)"), std::string::npos) << log;
    // Calls from code strings or from built-in files alone have no demo line to name.
    log = capture([&]() {
        engine.evalString("testWarn('from a string')");
        evaluate("_embedded/Other.js", "helper('built-in only');\n");
    });
    // The line break directly after the text proves that no file and line were appended.
    EXPECT_NE(log.find("testWarn(): from a string\n"), std::string::npos) << log;
    EXPECT_NE(log.find("testWarn(): built-in only\n"), std::string::npos) << log;
    // Outside any native call (C++ logging on its own) nothing is added either.
    log = capture([&]() { LOG_WARNING("plain warning"); });
    EXPECT_NE(log.find("plain warning\n"), std::string::npos) << log;
}

TEST_F(ScriptEngineTest, ReloadRunsExitCallsCollectsThenLoadsAgainInOrder) {
    ASSERT_TRUE(engine.evalString("var order = [];"));
    project.write("data/Demo.js", "order.push('file');\n");
    // The manager owns the script. It has not evaluated the file yet, as the expected order below
    // contains 'file' just once, so the calls can still be set before load().
    Script* script = MemoryManager<Script>::getInstance().getResource("Demo.js", true);
    ASSERT_NE(script, nullptr);
    script->setInitClassCall("var Demo = function() {}; order.push('class');");
    script->setInitCall("order.push('init');");
    // Leaves a reference cycle behind that only a full collection reclaims.
    script->setExitCall("order.push('deinit'); var cycle = {}; cycle.self = cycle; "
                        "Duktape.fin(cycle, function() { order.push('collected'); }); cycle = null;");
    script->setExitClassCall("Demo = null; order.push('null');");
    ASSERT_TRUE(script->load());
    EXPECT_EQ(value("order.join()"), "class,file,init");

    ASSERT_TRUE(engine.evalString("order = [];"));
    std::string log = capture([&]() { ASSERT_TRUE(script->load()); });
    // A reload first takes the old run down: exit call, exit class call, then a full collection.
    // Only then come the class call, the file and the init call.
    EXPECT_EQ(value("order.join()"), "deinit,null,collected,class,file,init");
    EXPECT_NE(log.find("INFO:\nLoaded script. file:'data/Demo.js', pointer:0x"), std::string::npos) << log;
    EXPECT_NE(log.find("DEBUG:\nDeinitialized script. file:'data/Demo.js', pointer:0x"), std::string::npos) << log;

    // Destroying a loaded script frees it first.
    ASSERT_TRUE(engine.evalString("order = [];"));
    // Deletes the cached script, so the script pointer must not be used after this.
    MemoryManager<Script>::getInstance().clear();
    EXPECT_EQ(value("order.join()"), "deinit,null,collected");
}

TEST_F(ScriptEngineTest, BuiltInScriptLogsItsLoadAtDebug) {
    static const unsigned char code[] = "var builtInRan = 'yes';";
    // The size leaves out the terminating zero: the array has 24 bytes, the code 23.
    EmbeddedResourceManager::getInstance().addResource("_embedded/test/BuiltIn.js", code, sizeof(code) - 1);
    ScriptDuktape script("_embedded/test/BuiltIn.js");
    ASSERT_EQ(script.getFileScope(), FileScope::EMBEDDED);
    std::string log = capture([&]() { EXPECT_TRUE(script.load()); });
    // Built-in scripts log their load at debug level, while the project script in the reload test
    // logs it at info level.
    EXPECT_NE(log.find("DEBUG:\nLoaded script. file:'_embedded/test/BuiltIn.js', pointer:0x"), std::string::npos) << log;
    EXPECT_EQ(value("builtInRan"), "yes");
}

TEST_F(ScriptEngineTest, ScriptFilesAreRecognisedByTheirExtension) {
    const std::pair<const char*, bool> cases[] = {
        {"a.js", true}, {"b.JS", true}, {"c.Js", true}, {"d.json", false}, {"e", false}, {"f.js.txt", false},
    };
    for (const auto& [name, supported] : cases) {
        // Returns null for an unsupported name, otherwise an object the caller must delete. Only
        // the last extension counts, so f.js.txt is refused, and upper or lower case does not
        // matter.
        Script* script = Script::newInstance(name);
        EXPECT_EQ(script != nullptr, supported) << name;
        delete script;
    }
}

TEST_F(ScriptEngineTest, MissingOrUnreadableScriptFailsWithTheReason) {
    // Writing a file below it makes folder.js a directory: the name exists and has the right
    // extension, but cannot be read as a script.
    project.write("data/folder.js/inside", "");
    struct Case {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"Missing.js", "ERROR:\nNot a file. file:'Missing.js'"},
        {"folder.js", "ERROR:\nNot a file. file:'data/folder.js'"},
    };
    for (const Case& c : cases) {
        ScriptDuktape script(c.name);
        std::string log = capture([&]() { EXPECT_FALSE(script.load()); });
        EXPECT_NE(log.find(c.expected), std::string::npos) << log;
        EXPECT_TRUE(script.getError());
    }
}

TEST_F(ScriptEngineTest, SettingsAreMirroredIntoTheScripts) {
    Settings::demo.graphics.canvasWidth = 1234.0f;
    Settings::demo.custom = nlohmann::json{{"greeting", "hi"}};
    Settings::audio.mute = true;
    Settings::window.width = 640;
    // The values set above in C++ are expected in the scripts only after this call.
    engine.synchronizeSettings();
    // A whole float arrives as a plain number and prints without a decimal part.
    EXPECT_EQ(value("Settings.demo.graphics.canvasWidth"), "1234");
    EXPECT_EQ(value("Settings.demo.custom.greeting"), "hi");
    EXPECT_EQ(value("Settings.audio.mute"), "true");
    EXPECT_EQ(value("Settings.window.width"), "640");
    EXPECT_EQ(value("typeof Settings.showMenu"), "boolean");
}

TEST_F(ScriptEngineTest, CustomSettingsReachTheScriptsValueForValue) {
    // Every kind of JSON value, nested, as JSON.stringify writes it back (keys in the order the
    // settings keep them).
    const char* const document =
        R"({"a":[1,-2,0.5,9007199254740992,true,false,null,"text",[],{}],"b":{"c":{"d":["é中"]}},"e":""})";
    // nlohmann::json sorts object keys by default. The keys of the document are already in that
    // order, so the text can be compared unchanged.
    Settings::demo.custom = nlohmann::json::parse(document);
    engine.synchronizeSettings();
    EXPECT_EQ(value("JSON.stringify(Settings.demo.custom)"), document);
    EXPECT_EQ(value("Settings.demo.custom.a.length"), "10");
    // Index 8 is the empty array, which must not turn into an empty object on the way.
    EXPECT_EQ(value("Array.isArray(Settings.demo.custom.a[8])"), "true");
}

TEST_F(ScriptEngineTest, SettingsWithLineSeparatorCharactersStillReachTheScripts) {
    // The bytes are U+2028 and U+2029. JSON allows them inside strings, but ECMAScript 5 treats
    // them as line ends, so settings pasted into code as a literal would fail to compile.
    Settings::demo.title = "one\xE2\x80\xA8two\xE2\x80\xA9three";
    std::string log = capture([&]() { engine.synchronizeSettings(); });
    EXPECT_EQ(log.find("eval failed"), std::string::npos) << log;
    // Each separator counts as one character: 3 + 1 + 3 + 1 + 5 = 13. The first is at index 3, and
    // 8232 is 0x2028.
    EXPECT_EQ(value("Settings.demo.title.length"), "13");
    EXPECT_EQ(value("Settings.demo.title.charCodeAt(3)"), "8232");
}

TEST_F(ScriptEngineTest, TextThatIsNotUtf8ReachesTheScriptsReplacedButIsNeverSaved) {
    // A project folder named in Latin-1 on the command line.
    Settings::gui.projectPath = "/tmp/caf\xe9/data/";
    // In UTF-8 the byte 0xEF starts a sequence of three bytes, but a plain v follows, so the text
    // is invalid. The scripts get U+FFFD, the bytes EF BF BD, in its place.
    Settings::demo.title = "na\xefve";
    std::string log = capture([&]() { engine.synchronizeSettings(); });
    EXPECT_EQ(log.find("Could not serialize settings"), std::string::npos) << log;
    EXPECT_EQ(value("Settings.gui.projectPath"), "/tmp/caf\xef\xbf\xbd/data/");
    EXPECT_EQ(value("Settings.demo.title"), "na\xef\xbf\xbdve");
    // One bad string must not cost the scripts the rest of the settings.
    EXPECT_EQ(value("Settings.window.width"), std::to_string(Settings::window.width));

    // Saving would change the text: refused, the file left as it was.
    std::string path = project.write("settings.json", "{\"audio\": {\"mute\": true}}\n");
    // The invalid title and path are still set, so saving must fail before it touches the existing
    // file.
    log = capture([&]() { EXPECT_FALSE(Settings::saveSettings(path)); });
    EXPECT_NE(log.find("ERROR"), std::string::npos) << log;
    EXPECT_EQ(test::readFile(project.root() + "/" + path), "{\"audio\": {\"mute\": true}}\n");
}

TEST_F(ScriptEngineTest, ALargeCustomPartReachesTheScriptsAndFailingCodeIsQuotedShort) {
    // Megabytes of a demo's own data: decoded as JSON, not compiled as code.
    Settings::demo.custom = nlohmann::json::array();
    // Each entry is a pair such as [199999, "row"], so the last index read back below shows that
    // nothing was cut off.
    for (int i = 0; i < 200000; i++) {
        Settings::demo.custom.push_back({i, "row"});
    }
    std::string log = capture([&]() { engine.synchronizeSettings(); });
    // Only the start of the log goes into the failure message, as the log could be huge here.
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log.substr(0, 500);
    EXPECT_EQ(value("Settings.demo.custom.length"), "200000");
    EXPECT_EQ(value("Settings.demo.custom[199999][0]"), "199999");

    std::string broken = "var x = [" + std::string(100000, '1') + " oops";
    log = capture([&]() { EXPECT_FALSE(engine.evalString(broken.c_str())); });
    EXPECT_NE(log.find("eval failed for 'var x = [111"), std::string::npos) << log.substr(0, 500);
    // The failing code is over 100000 characters long, so a log below 1000 shows that the quote
    // was shortened.
    EXPECT_LT(log.size(), 1000u);
}

TEST_F(ScriptEngineTest, ClassMethodIsCalledWithItsArgumentAndAMissingClassIsOnlyAnError) {
    ASSERT_TRUE(engine.evalString("var Greeter = {greet: function(name) { greeted = name; }}; var greeted;"));
    EXPECT_TRUE(engine.callClassMethod("Greeter", "greet", "world"));
    EXPECT_EQ(value("greeted"), "world");

    // The call returns true although the script failed: its result does not report script errors,
    // those appear only in the log.
    std::string log = capture([&]() { EXPECT_TRUE(engine.callClassMethod("Nobody", "greet", "x")); });
    EXPECT_NE(log.find("ERROR:\neval failed for 'Nobody.greet(\"x\")': TypeError"), std::string::npos) << log;
    log = capture([&]() { EXPECT_TRUE(engine.callClassMethod("Greeter", "missing", "x")); });
    EXPECT_NE(log.find("eval failed for 'Greeter.missing(\"x\")': TypeError"), std::string::npos) << log;
    // The value stack is balanced after both kinds of failure.
    EXPECT_EQ(duk_get_top(engine.getContext()), 0);
}

TEST_F(ScriptEngineTest, NativeFunctionsSeeTheirDeclaredArgumentCount) {
    // Missing arguments are filled with undefined and surplus ones dropped, so a fixed count of 2
    // is seen in both calls.
    EXPECT_EQ(value("testFixedTwo()"), "2");
    EXPECT_EQ(value("testFixedTwo(1, 2, 3, 4)"), "2");
    EXPECT_EQ(value("testVariable()"), "0");
    EXPECT_EQ(value("testVariable(1, 2, 3)"), "3");

    // The new registration wins: the same three arguments are now cut to one. The next fixture
    // registers the variable form again.
    std::string log = capture([&]() { engine.registerFunction("testVariable", duk_testArgumentCount, 1); });
    EXPECT_NE(log.find("WARNING:\nNative function 'testVariable' registered twice. Replacing."), std::string::npos) << log;
    EXPECT_EQ(value("testVariable(1, 2, 3)"), "1");

    engine.registerConstant("TEST_CONSTANT", 3553);
    EXPECT_EQ(value("TEST_CONSTANT"), "3553");
}

TEST_F(ScriptEngineTest, ErrorRaisedInsideANativeIsAScriptError) {
    std::string log = capture([&]() { EXPECT_FALSE(engine.evalString("testRequireBoolean(1)")); });
    EXPECT_NE(log.find("eval failed for 'testRequireBoolean(1)': TypeError"), std::string::npos) << log;
    // The error has unwound the native call completely, so the same function still works.
    EXPECT_EQ(value("testRequireBoolean(true)"), "true");
}

TEST_F(ScriptEngineTest, ReloadMakesTheScriptsOwnObjectsStaleAndLeavesOthersAlone) {
    int aliveBefore = Thing::alive;
    // The typeof guard keeps the handle of the first load in keptA, while thingA gets a new object
    // on each load.
    project.write("data/A.js", "var thingA = testMakeThing(1); if (typeof keptA === 'undefined') { var keptA = thingA.ptr; }\n");
    project.write("data/B.js", "var thingB = testMakeThing(2);\n");
    ScriptDuktape a("A.js");
    ScriptDuktape b("B.js");
    ASSERT_TRUE(a.load());
    ASSERT_TRUE(b.load());
    EXPECT_EQ(Thing::alive, aliveBefore + 2);
    EXPECT_EQ(value("testThingValue(keptA)"), "1");

    // Deletes the first Thing of A and creates another, so the total stays at two more than
    // before. B is not reloaded and keeps its object.
    ASSERT_TRUE(a.load());
    EXPECT_EQ(Thing::alive, aliveBefore + 2);  // A's first thing went, its new one came
    std::string log = capture([&]() { EXPECT_EQ(value("testThingValue(keptA)"), "undefined"); });
    EXPECT_NE(log.find("ERROR:\nInvalid handle given to testThingValue(): stale handle"), std::string::npos) << log;
    EXPECT_EQ(value("testThingValue(thingA.ptr)"), "1");
    EXPECT_EQ(value("testThingValue(thingB.ptr)"), "2");

    // A handle of another type is refused the same way; a null handle quietly does nothing.
    log = capture([&]() { EXPECT_EQ(value("testThingValue(testMakeOther())"), "undefined"); });
    EXPECT_NE(log.find("Invalid handle given to testThingValue(): handle of another type"), std::string::npos) << log;
    log = capture([&]() { EXPECT_EQ(value("testThingValue(null)"), "undefined"); });
    EXPECT_EQ(log.find("Invalid handle"), std::string::npos) << log;

    // Freeing B deletes its Thing, but the global thingB still holds the old handle, which must
    // now be refused as stale.
    b.free();
    EXPECT_EQ(Thing::alive, aliveBefore + 1);
    log = capture([&]() { EXPECT_EQ(value("testThingValue(thingB.ptr)"), "undefined"); });
    EXPECT_NE(log.find("stale handle"), std::string::npos) << log;
}

TEST_F(ScriptEngineTest, GarbageCollectionReleasesObjectsNoScriptOwns) {
    int aliveBefore = Thing::alive;
    // Evaluated outside a script load, so the new Thing has no owner.
    ASSERT_TRUE(engine.evalString("var loose = testMakeThing(9);"));
    EXPECT_EQ(Thing::alive, aliveBefore + 1);
    // Deletes the Thing although the global still holds its handle: a handle does not keep a
    // native object alive.
    engine.garbageCollect();
    EXPECT_EQ(Thing::alive, aliveBefore);
    std::string log = capture([&]() { EXPECT_EQ(value("testThingValue(loose.ptr)"), "undefined"); });
    EXPECT_NE(log.find("stale handle"), std::string::npos) << log;
}

TEST_F(ScriptEngineTest, ExitReleasesEverythingAndTheEngineCanStartAgain) {
    ASSERT_TRUE(engine.evalString("var survivor = testMakeThing(3);"));
    EXPECT_GT(Thing::alive, 0);
    EXPECT_TRUE(engine.exit());
    EXPECT_EQ(Thing::alive, 0);
    EXPECT_FALSE(engine.isReady());
    // Between exit() and init() an evaluation must fail with a message and not touch the missing
    // context.
    std::string log = capture([&]() { EXPECT_FALSE(engine.evalString("1")); });
    EXPECT_NE(log.find("script engine not initialized"), std::string::npos) << log;

    ASSERT_TRUE(engine.init());
    // The restarted engine has a fresh global object, so nothing defined before the exit is left.
    EXPECT_EQ(value("typeof survivor"), "undefined");
}

}  // namespace
