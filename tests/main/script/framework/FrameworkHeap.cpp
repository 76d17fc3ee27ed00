/*
 * Runs the framework's scripts in a private Duktape heap and lets C++ tests question it by
 * evaluating snippets of JavaScript. The constructor builds the global scope in layers: a few C
 * functions, the scripted doubles, the caller's setup, the settings and then the framework files,
 * each relying on the layers before it. From then on a framework call to a double appends a line
 * of text to the script array `testCalls`, which the query methods copy out as C++ strings. All
 * state lives in script globals of that one heap, so two FrameworkHeap objects share nothing.
 */
#include "FrameworkHeap.h"

#include "base/NearestName.h"
#include "script/AnimationLayer.h"
#include "script/AnimationList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>

namespace test {

namespace {

// The engine's suggestion for a misspelt name, as its nearestName native gives it.
duk_ret_t testNearestName(duk_context* ctx) {
    // The function is registered with two arguments, so index 1 exists even when the script leaves
    // it out. It is then undefined, its length is 0 and the list of known names stays empty.
    std::vector<std::string> known;
    for (duk_size_t i = 0; i < duk_get_length(ctx, 1); i++) {
        duk_get_prop_index(ctx, 1, static_cast<duk_uarridx_t>(i));
        // The conversion replaces the value on the stack, not the element in the script's array,
        // so the caller's list keeps its original types.
        known.emplace_back(duk_safe_to_string(ctx, -1));
        // Each round has to drop the element it pushed, or a long list would outgrow the value
        // stack reserved for a native call.
        duk_pop(ctx);
    }
    std::string nearest = NearestName::find(duk_safe_to_string(ctx, 0), known);
    if (nearest.empty()) {
        // Returning 0 tells Duktape that there is no result, so the script sees undefined rather
        // than an empty string when no name is near enough.
        return 0;
    }
    duk_push_string(ctx, nearest.c_str());
    return 1;
}

// Native handles are pointer values; the doubles number them 1, 2, 3, ...
duk_ret_t testHandle(duk_context* ctx) {
    // A non-number throws a TypeError into the script. Numbering starts at 1 because 0 would
    // become the null pointer, which is falsy in script and would read as a missing object in
    // checks such as `if (fbo)` in the doubles.
    auto id = static_cast<uintptr_t>(duk_require_uint(ctx, 0));
    // The pointer is only a number in disguise: it can be compared and passed around, but must not
    // be dereferenced.
    duk_push_pointer(ctx, reinterpret_cast<void*>(id));
    return 1;
}

// The inverse of testHandle, used by testFormat to print handles: the pointer made from 3 comes
// back as 3 and is recorded as "#3". A value that is not a pointer reads as null and gives 0.
duk_ret_t testHandleId(duk_context* ctx) {
    duk_push_uint(ctx, static_cast<duk_uint_t>(reinterpret_cast<uintptr_t>(duk_get_pointer(ctx, 0))));
    return 1;
}

// Not a double: the engine's own evaluation of animated lists, which needs nothing but the heap.
duk_ret_t evaluateAnimationList(duk_context* ctx) {
    // The numbers 1 to 4 are the stack positions of the remaining script arguments, which
    // setTextureAnimation passes as animation, list, defaults and key. They hold because the
    // function is registered with exactly five arguments. The time at index 0 is converted to a
    // number first.
    animationList::push(ctx, duk_to_number(ctx, 0), 1, 2, 3, 4);
    return 1;
}

// Test doubles of the engine's natives, in script. Every double records its call; those with
// a result give what the real binding gives for the case at hand.
const char* const testDoubles = R"JS(
var testCalls = [];
var testNextHandle = 1;
var testTime = 0;
var testGlError = false;
var testUserExit = false;
var testTrackValue = 0;
var testTrackNames = {};       // track handle -> track name
var testKeyedTracks = {};      // track name -> its value where its keys have begun
var testRandomValue = 0.5;
var testMeshFails = false;
var testLinkFails = false;
var testMissing = {};          // file or FBO names whose loading fails
var testPrograms = {};         // program name -> {handle, linked}
var testMissingUniforms = {};  // uniform name -> true: the bound program has no such uniform
var testStacks = {matrix: 0, state: 0, fbo: 0, textures: 0, program: 0, underflow: 0};
var testDisplayModes = [{width: 1920, height: 1080}, {width: 1280, height: 720}, {width: 800, height: 600}];

var GL_CURRENT_BIT = 3553;
var GL_TEXTURE_2D = 3553;
var GL_BLEND = 3042;
var GL_ZERO = 0; var GL_ONE = 1; var GL_SRC_ALPHA = 770; var GL_ONE_MINUS_SRC_ALPHA = 771;
var POINTS = 0; var LINES = 1; var LINE_LOOP = 2; var LINE_STRIP = 3; var TRIANGLES = 4; var TRIANGLE_STRIP = 5;

function testNewHandle() {
    return testHandle(testNextHandle++);
}

function testFormat(value) {
    if (typeof value === "pointer") {
        return "#" + testHandleId(value);
    }
    if (typeof value === "string") {
        return JSON.stringify(value);
    }
    if (typeof value === "object" && value !== null) {
        return Duktape.enc("jx", value);
    }
    return String(value);
}

function testRecord(name, args) {
    var parts = [];
    for (var i = 0; i < args.length; i++) {
        parts.push(testFormat(args[i]));
    }
    testCalls.push(name + "(" + parts.join(",") + ")");
}

function testDouble(name, result) {
    this[name] = function () {
        testRecord(name, arguments);
        return result ? result.apply(null, arguments) : undefined;
    };
}

function testPush(kind) {
    testStacks[kind]++;
}
function testPop(kind) {
    if (testStacks[kind] > 0) { testStacks[kind]--; } else { testStacks.underflow++; }
}
function testProgramByHandle(handle) {
    for (var name in testPrograms) {
        if (testPrograms[name].handle === handle) { return testPrograms[name]; }
    }
    return undefined;
}
function testProgram(name) {
    if (!testPrograms[name]) { testPrograms[name] = {handle: testNewHandle(), linked: false}; }
    return testPrograms[name];
}
function testTexture(name) {
    return testMissing[name] ? {} : {ptr: testNewHandle(), id: testNextHandle};
}

[
    "loggerTrace", "loggerDebug", "loggerInfo", "loggerWarning", "loggerError", "loggerFatal",
    "windowSetTitle", "setResourceCount", "notifyResourceLoaded", "inputPollEvents",
    "setTexturePerspective3d", "setTextureUnitTexture", "setTextureRotation", "setTextureScale",
    "setTexturePosition", "setTextureCenterAlignment", "setTextureColor", "setTextureSizeToScreenSize",
    "drawTexture", "videoSetStartTime", "videoSetFps", "videoSetSpeed", "videoSetLoop", "videoPlay",
    "videoDraw", "setTextFont", "setDrawTextString", "setTextDefaults", "setTextPivot", "setTextRotation",
    "setTextSize", "setTextPosition", "setTextCenterAlignment", "setTextColor", "setTextPerspective3d",
    "drawText", "fboUpdateViewport", "setObjectPosition", "setObjectPivot", "setObjectScale",
    "setObjectRotation", "setObjectNodePosition", "setObjectNodeScale", "setObjectNodeRotation",
    "setObjectColor", "drawObject", "setPerspective3d", "meshMaterialSetTexture", "meshSetFaceDrawType",
    "meshAddVertex", "meshAddNormal", "meshAddTexCoord", "meshAddColor", "meshAddIndex", "meshClear",
    "meshGenerate", "meshDelete", "meshDraw", "lightSetType", "lightSetGenerateShadowMap", "lightSetOn",
    "lightSetOff", "lightSetAmbientColor", "lightSetDiffuseColor", "lightSetSpecularColor",
    "lightSetPosition", "lightSetDirection", "setCameraPerspective", "setCameraPosition",
    "setCameraLookAt", "setCameraUpVector", "setCameraName", "glColor4f", "glUniformf", "glUniformi", "glBlendFunc",
    "shaderProgramAddShaderByName", "socketDelete", "socketSetHost", "socketSetPort", "socketSetType",
    "settingsLoadSettingsFromString", "settingsDemoLoadDemoSettingsFromString",
    "settingsWindowSetWindowDimensions", "menuSetQuit", "reportDefinitionProblem", "definitionProblemSolved"
].forEach(function (name) { testDouble(name); });

testDouble("glPushMatrix", function () { testPush("matrix"); });
testDouble("glPopMatrix", function () { testPop("matrix"); });
testDouble("glPushAttrib", function (mask) { if (mask === 3553) { testPush("state"); } });
testDouble("glPopAttrib", function () { testPop("state"); });
testDouble("fboBind", function (fbo) { if (fbo) { testPush("fbo"); } });
testDouble("fboUnbind", function (fbo) { if (fbo) { testPop("fbo"); } });
testDouble("fboBindTextures", function (fbo) { if (fbo) { testPush("textures"); } });
testDouble("fboUnbindTextures", function (fbo) { if (fbo) { testPop("textures"); } });
testDouble("shaderProgramUse", function (program) { if (program) { testPush("program"); } });
testDouble("disableShaderProgram", function (program) { if (program) { testPop("program"); } });
testDouble("activateShaderProgram", function (name) { testProgram(name); testPush("program"); });

testDouble("getSceneTimeFromStart", function () { return testTime; });
testDouble("graphicsHandleErrors", function () { return testGlError ? 1 : 0; });
testDouble("getCameraAspectRatio", function () { return 1.5; });
testDouble("inputIsUserExit", function () { return testUserExit; });
testDouble("inputSetUserExit", function (exit) {
    if (typeof exit !== "boolean") { throw new TypeError("boolean required, found " + exit + " (stack index 0)"); }
    testUserExit = exit;
});
testDouble("random", function () { return testRandomValue; });
// Linear interpolation with p clamped to 0...1, NaN counting as 0, as the engine does.
testDouble("interpolate", function (p, start, end) {
    var t = p > 1 ? 1 : (p > 0 ? p : 0);
    return start + (end - start) * t;
});
// The engine's one call that sets an image definition's lists, recorded as the setter calls it
// stands for (with the values the engine's list evaluation gives), so that the calls of a
// drawn definition read as before.
// Where a definition was written: the engine's answer needs a demo script on the call stack.
this.scriptCallerPlace = function () { return ""; };
this.setTextureAnimation = function (ptr, time, animation) {
    function values(key, defaults) {
        return evaluateAnimationList(time, animation, animation[key], defaults, key);
    }
    if (animation.angle !== undefined) {
        var angle = values("angle", Player.ANGLE_DEFAULTS);
        testRecord("setTextureRotation", [ptr, angle.degreesX, angle.degreesY, angle.degreesZ, angle.x, angle.y, angle.z]);
    }
    var scale = values("scale", Player.SCALE_DEFAULTS);
    testRecord("setTextureScale", [ptr, scale.x, scale.y, scale.z]);
    if (animation.position !== undefined) {
        var position = values("position", Player.ORIGIN_DEFAULTS);
        testRecord("setTexturePosition", [ptr, position.x, position.y, position.z]);
    }
    if (animation.align !== undefined) {
        testRecord("setTextureCenterAlignment", [ptr, animation.align]);
    }
    var color = values("color", Player.COLOR_DEFAULTS);
    testRecord("setTextureColor", [ptr, color.r, color.g, color.b, color.a]);
};
// And its call for a plain picture: perspective, lists, draw.
this.drawTextureAnimation = function (ptr, time, animation) {
    testRecord("setTexturePerspective3d", [ptr, animation.perspective === "3d" ? 1 : 0]);
    setTextureAnimation(ptr, time, animation);
    testRecord("drawTexture", [ptr]);
};
testDouble("imageLoadImage", testTexture);
testDouble("videoLoad", testTexture);
testDouble("fboInit", function (name) {
    return testMissing[name] ? {} : {ptr: testNewHandle(), color: {ptr: testNewHandle(), id: 40}};
});
testDouble("fboGenerateFramebuffer", function () { return 1; });
testDouble("loadObject", function (file) {
    return testMissing[file] ? {} : {ptr: testNewHandle(), filename: file};
});
testDouble("meshNew", function () { return testMeshFails ? {} : {ptr: testNewHandle()}; });
testDouble("getShaderProgramFromMemory", function (name) {
    var program = testProgram(name);
    return program.linked ? {ptr: program.handle, name: name, ok: 1} : {};
});
testDouble("shaderProgramLoad", function (name) {
    return {ptr: testProgram(name).handle, name: name, ok: 1};
});
testDouble("shaderLoad", function (name, file) {
    return testMissing[file] ? {} : {ptr: testNewHandle(), name: file, filename: file, ok: 1};
});
testDouble("shaderProgramAttachAndLink", function (handle) {
    var program = testProgramByHandle(handle);
    if (program && !testLinkFails) { program.linked = true; }
});
testDouble("getUniformLocation", function (name) { return testMissingUniforms[name] ? 4294967295 : 7; });
testDouble("shaderProgramIsLinked", function (handle) {
    var program = testProgramByHandle(handle);
    return program !== undefined && program.linked;
});
testDouble("syncEditorGetTrack", function (name) {
    var ptr = testNewHandle();
    testTrackNames[ptr] = name;
    return {ptr: ptr, name: name};
});
testDouble("syncEditorGetTrackKeyedValue", function (ptr) { return testKeyedTracks[testTrackNames[ptr]]; });
testDouble("syncEditorGetTrackCurrentValue", function () { return testTrackValue; });
testDouble("getDisplayModes", function () { return testDisplayModes; });
testDouble("menuGetWidth", function () { return 800; });
testDouble("menuGetHeight", function () { return 400; });
testDouble("socketNew", function () { return testNewHandle(); });
testDouble("socketEstablishConnection", function () { return true; });
testDouble("socketCloseConnection", function () { return true; });
testDouble("socketSendData", function () { return true; });
testDouble("socketReceiveData", function () { return false; });

var testImGuiPressed = {};     // button label -> pressed this frame
var ImGui = {
    SetCond: {Always: 1}, StyleVar: {WindowRounding: 2},
    WindowFlags: {NoSavedSettings: 256, NoTitleBar: 1, NoResize: 2, NoMove: 4, NoCollapse: 32},
    Key: {Enter: 11, Escape: 12}
};
["SetNextWindowPos", "SetNextWindowSize", "PushStyleVar", "Begin", "SetWindowFontScale", "Combo",
 "Checkbox", "SameLine", "End", "PopStyleVar", "Render", "Text", "Separator"].forEach(function (name) {
    ImGui[name] = function () { testRecord("ImGui." + name, arguments); };
});
ImGui.Button = function (label) { testRecord("ImGui.Button", arguments); return testImGuiPressed[label] === true; };
ImGui.GetKeyIndex = function (key) { return key; };
ImGui.IsKeyPressed = function (key) { return testImGuiPressed.key === key; };
)JS";

// The mirror of the settings records the engine publishes right after Settings.js.
const char* const testSettings = R"JS(
var Settings = {gui: {}, window: {fullscreen: true, width: 1920, height: 1080}, logger: {},
                audio: {mute: false}, showMenu: false};
Settings.demo = {graphics: {canvasWidth: 1280, canvasHeight: 720}};
)JS";

// Loaded in this order as global code, so the top-level statements of a file can use only what the
// files before it defined. Settings.js is absent because the constructor loads it separately,
// ahead of the settings mirror.
const char* const frameworkFiles[] = {
    "Utils.js", "Graphics.js", "Image.js", "Video.js", "Text.js", "Fbo.js", "Model.js", "Mesh.js",
    "CatmullRomSpline.js", "Light.js", "Camera.js", "Effect.js", "Shader.js", "Shadertoy.js", "Sync.js", "Scene.js",
    "Loader.js", "Player.js", "Input.js", "Socket.js", "Menu.js"};

// Reads the error a failed protected call left on top of the stack, so it must run before that
// value is popped. The text is copied into the std::string and stays valid after the pop. The
// conversion itself does not throw, even for an error object with a broken toString.
std::string errorText(duk_context* ctx) {
    return duk_safe_to_string(ctx, -1);
}

}  // namespace

// The order of the steps matters: the doubles need the C functions when they are called, the setup
// changes variables the doubles declare, and the framework files may call any of these while they
// load.
FrameworkHeap::FrameworkHeap(const std::string& setup) {
    // The default heap has no fatal error handler of its own, so an error outside a protected call
    // would abort the whole test process. That is why all script code below runs through duk_peval
    // or duk_pcall.
    ctx = duk_create_heap_default();
    // The last argument fixes the argument count: Duktape fills missing ones with undefined and
    // drops extra ones, so the fixed stack indices in the functions above hold. Storing the
    // function as a global also pops it, which leaves the stack empty again.
    duk_push_c_function(ctx, testHandle, 1);
    duk_put_global_string(ctx, "testHandle");
    duk_push_c_function(ctx, testHandleId, 1);
    duk_put_global_string(ctx, "testHandleId");
    duk_push_c_function(ctx, testNearestName, 2);
    duk_put_global_string(ctx, "nearestName");
    duk_push_c_function(ctx, evaluateAnimationList, 5);
    duk_put_global_string(ctx, "evaluateAnimationList");
    // Also the engine's own: its walk of a layer calls the doubles by their global names.
    duk_push_c_function(ctx, animationLayer::draw, 6);
    duk_put_global_string(ctx, "drawAnimationLayer");

    // Inside testDouble, `this` is the global object because it is called as a plain function in
    // non-strict code. Each double therefore becomes a global function that the framework finds by
    // name, just as it would a native.
    eval(testDoubles);
    if (!setup.empty()) {
        eval(setup);
    }
    loadFile("Settings.js");
    // Has to follow Settings.js, since its `var Settings = ...` replaces whatever value that name
    // holds by then.
    eval(testSettings);
    for (const char* file : frameworkFiles) {
        loadFile(file);
    }
    // Drops the calls made by the setup and by the files while loading, so a test's log starts
    // with its own first call. Other state, such as flags the setup changed and the handle
    // counter, is kept.
    clearCalls();
}

// Frees every script value with the heap, so a pointer obtained from context() must not be used
// after this.
FrameworkHeap::~FrameworkHeap() {
    duk_destroy_heap(ctx);
}

void FrameworkHeap::loadFile(const std::string& name) {
    // ENGINE_SOURCE_DIR is a string supplied by the build, so the scripts are read from the source
    // tree and a changed script is picked up without embedding it again.
    std::string path = std::string(ENGINE_SOURCE_DIR) + "/src/main/io/embedded/" + name;
    std::ifstream in(path, std::ios::binary);
    // A fatal assertion returns from this function only. The constructor goes on with the next
    // file, so one missing file can be followed by further failures from scripts that depend on
    // it.
    ASSERT_TRUE(in.good()) << "missing framework file " << path;
    std::stringstream content;
    content << in.rdbuf();
    std::string source = content.str();

    // The compile call takes the file name from the top of the stack, so it must be pushed right
    // before. Script errors then name the file they came from.
    duk_push_string(ctx, name.c_str());
    // The function runs only if it compiled. Compiling replaces the name with the function or a
    // syntax error, and calling replaces the function with its result or the thrown error, so
    // exactly one value is left for the pop below on every path.
    if (duk_pcompile_lstring_filename(ctx, 0, source.data(), source.size()) != 0 || duk_pcall(ctx, 0) != 0) {
        ADD_FAILURE() << "loading " << name << " failed: " << errorText(ctx);
    }
    duk_pop(ctx);
}

// The result is the value of the last expression statement, so "var a = 2; a * 3;" gives "6" and a
// result of undefined gives the text "undefined". A failure is not fatal: the test continues with
// the empty string.
std::string FrameworkHeap::eval(const std::string& code) {
    std::string result;
    if (duk_peval_lstring(ctx, code.data(), code.size()) != 0) {
        ADD_FAILURE() << "script threw: " << errorText(ctx) << "\ncode: " << code;
    } else {
        result = duk_safe_to_string(ctx, -1);
    }
    // Success and failure both leave one value, so a single pop balances the stack. The text has
    // to be copied out before this, since Duktape may free the string afterwards.
    duk_pop(ctx);
    return result;
}

// Stricter than eval: the result must already be a number, so "5" in quotes fails the test instead
// of being converted, while NaN passes as a number. After a failure the value is 0.
double FrameworkHeap::number(const std::string& code) {
    double result = 0;
    if (duk_peval_lstring(ctx, code.data(), code.size()) != 0) {
        ADD_FAILURE() << "script threw: " << errorText(ctx) << "\ncode: " << code;
    } else if (!duk_is_number(ctx, -1)) {
        ADD_FAILURE() << "not a number: " << duk_safe_to_string(ctx, -1) << "\ncode: " << code;
    } else {
        result = duk_get_number(ctx, -1);
    }
    duk_pop(ctx);
    return result;
}

// Follows JavaScript truthiness: 0, NaN, "", null and undefined are false, but the string "false"
// is true. A script that throws fails the test and also returns false, so an EXPECT_FALSE on it
// still shows the script error.
bool FrameworkHeap::truth(const std::string& code) {
    bool result = false;
    if (duk_peval_lstring(ctx, code.data(), code.size()) != 0) {
        ADD_FAILURE() << "script threw: " << errorText(ctx) << "\ncode: " << code;
    } else {
        result = duk_to_boolean(ctx, -1) != 0;
    }
    duk_pop(ctx);
    return result;
}

// Here an exception is the expected outcome and adds no test failure. For example,
// "inputSetUserExit(1)" gives "TypeError: boolean required, found 1 (stack index 0)". The double
// records its call before throwing, so that call still appears in the log.
std::string FrameworkHeap::thrown(const std::string& code) {
    std::string result;
    if (duk_peval_lstring(ctx, code.data(), code.size()) != 0) {
        result = errorText(ctx);
    }
    duk_pop(ctx);
    return result;
}

// Evaluates code that yields an array and converts each element to text. If the code throws, the
// test fails and the list is empty.
std::vector<std::string> FrameworkHeap::stringList(const std::string& code) {
    std::vector<std::string> result;
    if (duk_peval_lstring(ctx, code.data(), code.size()) != 0) {
        ADD_FAILURE() << "script threw: " << errorText(ctx);
    } else {
        duk_size_t length = duk_get_length(ctx, -1);
        for (duk_size_t i = 0; i < length; i++) {
            duk_get_prop_index(ctx, -1, static_cast<duk_uarridx_t>(i));
            result.emplace_back(duk_safe_to_string(ctx, -1));
            // Brings the array back to the top, which the index -1 in the next round relies on.
            // The pop after the loop removes the array itself, or the error if the code threw.
            duk_pop(ctx);
        }
    }
    duk_pop(ctx);
    return result;
}

std::vector<std::string> FrameworkHeap::calls() {
    return stringList("testCalls");
}

std::vector<std::string> FrameworkHeap::calls(const std::vector<std::string>& names) {
    std::vector<std::string> result;
    for (const std::string& call : calls()) {
        // Compares the whole name before the first parenthesis, so asking for "drawText" does not
        // also return "drawTexture" calls. The order of the result is that of the log, not of
        // `names`.
        std::string name = call.substr(0, call.find('('));
        for (const std::string& wanted : names) {
            if (name == wanted) {
                result.push_back(call);
                // Stops at the first match, so a name listed twice does not return its calls
                // twice.
                break;
            }
        }
    }
    return result;
}

// Assigns a new array, which works because testRecord looks up `testCalls` afresh on each call.
// Bind depths, linked programs and handle numbers carry on.
void FrameworkHeap::clearCalls() {
    eval("testCalls = [];");
}

std::vector<std::string> FrameworkHeap::logged(const std::string& logger) {
    // Keeps the entries that start with the logger's name and "(", cuts off that prefix and the
    // closing parenthesis, and parses the rest as JSON to undo the quoting. For "loggerError", 11
    // characters long, the cut starts at 12, so loggerError("a\"b") yields a"b. This needs calls
    // with a single string argument: two arguments would not parse, which fails the test. The name
    // is pasted into a quoted script literal, so it must be a plain identifier.
    return stringList("testCalls.filter(function (c) { return c.indexOf('" + logger +
                      "(') === 0; }).map(function (c) { return JSON.parse(c.substring(" +
                      std::to_string(logger.size() + 1) + ", c.length - 1)); })");
}

}  // namespace test
