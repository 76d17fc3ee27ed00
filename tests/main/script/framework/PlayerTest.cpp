/*
 * Checks how the script's Player turns loaded definitions into engine calls, by drawing at chosen
 * times in a heap that records these calls as text. Definitions go through the Loader first, then
 * the Player draws either one scene at a scene time or the whole timeline at a timer time. Two
 * older script versions, of the list evaluation and of the scene loop, are kept as text and run
 * beside the engine's versions, whose results must match. Other tests make definitions throw or
 * leave pushes behind and check that the stacks return to zero. Handles such as #1 are part of the
 * expected calls, so adding or reordering resources in a definition changes the expected text.
 */
#include "FrameworkHeap.h"

#include "script/AnimationList.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Calls = std::vector<std::string>;

class PlayerTest : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture for each test, so script globals, settings of the test stubs
    // and handle numbers start afresh.
    test::FrameworkHeap heap;

    // Takes the script text of an array of definitions and leaves the globals loader, player and
    // layer behind, where layer[i] is a definition of the Default scene's layer '000001'. Syncs
    // and missing files that the definitions depend on have to be set up before this call, because
    // processAnimation() already works with them.
    void load(const std::string& definitions) {
        heap.eval("var loader = new Loader(); loader.addAnimation(" + definitions +
                  "); loader.processAnimation(); var player = new Player();"
                  "var layer = loader.scenes.Default.animationLayers['000001'];");
        // Loading makes engine calls and may log; a test that wants to see those has to build its
        // own loader instead.
        heap.clearCalls();
    }
    // Draws the Default scene at a scene time and returns the calls it made.
    Calls drawScene(double time, const std::vector<std::string>& names = {}) {
        // Only the calls of this one draw remain in the log, so logged() can also be used
        // afterwards to look at the same draw. An empty name list means no filter.
        heap.clearCalls();
        heap.eval("player.drawSceneAnimation(loader.scenes.Default, " + std::to_string(time) + ");");
        return names.empty() ? heap.calls() : heap.calls(names);
    }
    // Draws through the timeline at a timer time.
    Calls drawFrame(double timerTime, const std::vector<std::string>& names = {}) {
        heap.clearCalls();
        // testTime is what the script's timer reads, and drawAnimation() derives each scene's time
        // from it through the timeline. Code in definitions can read testTime too.
        heap.eval("testTime = " + std::to_string(timerTime) + "; player.drawAnimation(loader);");
        return names.empty() ? heap.calls() : heap.calls(names);
    }
    // Gives seven numbers: the depths of the five test stacks, the underflow count and the number
    // of entries BindStack still holds. The underflow count matters because a pop too many would
    // not show in a depth, and BindStack must agree with the real stacks.
    std::string stacks() {
        return heap.eval("[testStacks.matrix, testStacks.state, testStacks.fbo, testStacks.textures, testStacks.program,"
                         " testStacks.underflow, BindStack.entries.length].join(',')");
    }
};

TEST_F(PlayerTest, PositionListMovesTowardsEachPrimitiveAndHolds) {
    load("[{start: 0, duration: 10, image: 'a.png', position: [{x: 0}, {start: 1, duration: 2, x: 10}]}]");
    struct Case {
        double time, x;
    };
    // The second primitive runs from 1 to 3, so time 2 is halfway: 0 + (10 - 0) * 0.5 = 5. At 4
    // the progress of 1.5 is cut to 1 and x holds at 10. The times jump back from 4 to 0.5 on
    // purpose for the check: a result must depend on the time alone, not on the evaluation before
    // it.
    for (Case c : {Case{2, 5}, Case{4, 10}, Case{0.5, 0}, Case{1, 0}, Case{3, 10}}) {
        EXPECT_EQ(heap.number("player.calculatePositionAnimation(" + std::to_string(c.time) + ", layer[0]).x"), c.x)
            << c.time;
    }
    // A definition without a position list gives the defaults instead of failing.
    EXPECT_EQ(heap.eval("JSON.stringify(player.calculatePositionAnimation(2, {}))"), "{\"x\":0,\"y\":0,\"z\":0}");
}

TEST_F(PlayerTest, PrimitivesThatHaveNotStartedDoNotCount) {
    load("[{start: 0, duration: 10, image: 'a.png', color: [{r: 10, a: 20}, {start: 3, duration: 1, r: 200}],"
         "  angle: [{degreesZ: 0}, {duration: 0, degreesZ: 90}]}]");
    // At 2 the primitive that starts at 3 is ignored, so r stays 10; g and b are never given and
    // keep their default of 255.
    EXPECT_EQ(heap.eval("var c = player.calculateColorAnimation(2, layer[0]); [c.r, c.g, c.b, c.a].join(',')"), "10,255,255,20");
    // Halfway through the second primitive r is 10 + (200 - 10) * 0.5 = 105. That primitive has no
    // alpha, so the 20 of the first one stays.
    EXPECT_EQ(heap.eval("var c = player.calculateColorAnimation(3.5, layer[0]); [c.r, c.g, c.b, c.a].join(',')"), "105,255,255,20");
    // A zero-length primitive jumps just after its start; at its start the progress is 0/0.
    EXPECT_EQ(heap.number("player.calculateAngleAnimation(0, layer[0]).degreesZ"), 0);
    // Here the progress is 0.01 / 0, which is infinite and gets cut to 1, giving the full 90
    // degrees. The 0/0 above is NaN, which fails both comparisons of the cut and ends up as 0.
    EXPECT_EQ(heap.number("player.calculateAngleAnimation(0.01, layer[0]).degreesZ"), 90);
    EXPECT_EQ(heap.number("player.calculateAngleAnimation(0.01, layer[0]).x"), 1);
}

// The script the engine's list evaluation replaced, kept as the reference it must agree with.
const char* const REFERENCE_LIST = R"JS(
function referenceList(time, animation, list, defaults, syncKind) {
    var values = {};
    var key;
    for (key in defaults) { values[key] = defaults[key]; }
    if (!Utils.isArray(list) || list.length === 0) { return values; }
    var first = list[0];
    for (key in defaults) {
        if (first[key] !== undefined) { values[key] = Utils.evaluateVariable(first, first[key]); }
    }
    var t = time;
    if (animation !== undefined && Utils.isObject(animation.sync) && syncKind !== undefined &&
        animation.sync[syncKind] === true) {
        if (!animation.sync.progress) { return values; }
        t = animation.start + animation.duration * animation.sync.progress;
    }
    for (var i = 1; i < list.length; i++) {
        var primitive = list[i];
        if (primitive.start <= t) {
            var p = (t - primitive.start) / primitive.duration;
            for (key in defaults) {
                if (primitive[key] !== undefined) {
                    var to = Utils.evaluateVariable(primitive, primitive[key]);
                    var from = values[key];
                    p = p > 1 ? 1 : (p > 0 ? p : 0);
                    values[key] = (typeof from === "number" ? from : NaN) +
                        ((typeof to === "number" ? to : NaN) - (typeof from === "number" ? from : NaN)) * p;
                }
            }
        }
    }
    return values;
}
)JS";

TEST_F(PlayerTest, ListEvaluationAgreesWithTheScriptItReplaced) {
    // Defines referenceList as a global next to the engine's evaluateAnimationList, so both see
    // the same Utils, lists and definitions in one heap.
    heap.eval(REFERENCE_LIST);
    // The lists cover missing, empty and non-array input, strings where numbers are needed, code,
    // zero duration and primitives out of time order. In the seventh list the later entry wins
    // although it starts earlier: at 3.5, x goes from 2 to 21 and then to 9. In the last one a
    // start of 'x' never compares as reached, while null counts as 0, so at time 1 y is 2 + (6 -
    // 2) * 0.5 = 4. The definitions vary the sync: the third one replaces the time by 2 + 4 * 0.5
    // = 4, the fourth stops at the first primitive's values, and the fifth does not sync this
    // kind.
    heap.eval("var defaults = {x: 1, y: 2, label: 'd'};"
              "var lists = ["
              "  undefined, [], 'text',"
              "  [{x: 5}],"
              "  [{x: 'abc', label: 'first'}, {start: 1, duration: 2, x: 10, label: 7}],"
              "  [{x: 0, y: '{return animation.start * 3;}'}, {start: 1, duration: 0, x: 4}, {start: 2, duration: 4, y: -8}],"
              "  [{x: 2}, {start: 3, duration: 1, x: '{return 40;}'}, {start: 0.5, duration: 1, x: 9, y: true}],"
              "  [{}, {start: 'x', duration: 1, x: 3}, {start: null, duration: 2, y: 6}]"
              "];"
              "var definitions = [undefined, {start: 0, duration: 10}, {start: 2, duration: 4, sync: {progress: 0.5, kind: true}},"
              "  {start: 2, duration: 4, sync: {progress: 0, kind: true}}, {start: 2, duration: 4, sync: {progress: 1, other: true}}];");
    // Counted so that a loop that ends early cannot pass unnoticed. The loop bounds are written
    // out by hand: a list or definition added above is not compared until they are raised too.
    int compared = 0;
    for (int list = 0; list < 8; list++) {
        for (int definition = 0; definition < 5; definition++) {
            // The times lie before the first start, exactly on starts, between them, and long
            // after the last end, where the progress has to be cut to 1.
            for (double time : {-1.0, 0.0, 1.0, 1.5, 2.5, 3.5, 100.0}) {
                std::string arguments = std::to_string(time) + ", definitions[" + std::to_string(definition) + "], lists[" +
                                        std::to_string(list) + "], defaults, 'kind'";
                // Duktape's JX format keeps NaN, infinity and undefined apart, where plain JSON
                // would write null or drop the key. It also writes keys in their insertion order,
                // so the two results must build their objects in the same order.
                EXPECT_EQ(heap.eval("Duktape.enc('jx', evaluateAnimationList(" + arguments + "))"),
                          heap.eval("Duktape.enc('jx', referenceList(" + arguments + "))"))
                    << arguments;
                compared++;
            }
        }
    }
    EXPECT_EQ(compared, 8 * 5 * 7);
    // What the definition's code throws reaches the caller.
    EXPECT_NE(heap.thrown("evaluateAnimationList(1, {}, [{x: '{throw new Error(\"bad\");}'}], defaults)").find("bad"),
              std::string::npos);
    // A null primitive has to throw in the engine's version as it does in the script, where
    // reading its start fails. The text may differ, so any message is accepted.
    EXPECT_NE(heap.thrown("evaluateAnimationList(1, {}, [{x: 1}, null], defaults)"), "");
}

// The script loop the engine's walk of a layer replaced (a scene's layers, each definition's
// steps), kept as the reference it must agree with. Installed on one player, it is what that
// player draws with.
const char* const REFERENCE_SCENE_LOOP = R"JS(
var referenceDrawSceneAnimation, referenceDrawDefinition;
referenceDrawSceneAnimation = function (scene, time) {
    var mark = BindStack.mark();
    glPushMatrix();
    glPushAttrib(GL_CURRENT_BIT);
    try {
        for (var layer in scene.animationLayers) {
            var animations = scene.animationLayers[layer];
            for (var i = 0; i < animations.length; i++) {
                var animation = animations[i];
                if (animation.start <= time && time < animation.end) {
                    this.drawDefinition(scene, layer, animation, time);
                }
            }
        }
    } finally {
        // Pops the state and the matrix pushed above, after anything still pushed above them.
        var leftovers = BindStack.unwind(mark, false);
        if (leftovers.length > 2) {
            var warning = "Scene '" + scene.name + "' left pushed: " +
                BindStack.describe(leftovers.slice(2)) + "; popped them";
            if (scene.stackWarning !== warning) {
                scene.stackWarning = warning;
                loggerWarning(warning);
            }
        }
    }
};

// Steps 1 to 7 of the file comment for one definition.
referenceDrawDefinition = function (scene, layer, animation, time) {
    var mark = BindStack.mark();
    var failed = false;
    try {
        glColor4f(1, 1, 1, 1);
        // Most definitions have no sync: the call would return at once.
        if (animation.sync !== undefined) {
            Sync.calculateAnimationSync(time, animation);
        }
        if (animation.shader !== undefined) {
            Shader.enableShader(animation);
        }

        switch (animation.type) {
        case "image":
            this.drawImageAnimation(time, animation);
            break;
        case "text":
            this.drawTextAnimation(time, animation);
            break;
        case "object":
            this.drawObjectAnimation(time, animation);
            break;
        case "fbo":
            this.drawFboAnimation(time, animation);
            break;
        case "light":
            this.drawLightAnimation(time, animation);
            break;
        case "camera":
            this.drawCameraAnimation(time, animation);
            break;
        }

        if (animation.runFunction !== undefined) {
            Utils.evaluateVariable(animation, animation.runFunction);
        }
        if (animation.shader !== undefined) {
            Shader.disableShader(animation);
        }
    } catch (e) {
        failed = true;
        BindStack.unwind(mark, true);
        var message = String(e);
        if (animation.error !== message) {
            animation.error = message;
            loggerError("SCRIPT ERROR: animation in scene '" + scene.name + "', layer '" + layer + "': " + message);
            reportDefinitionProblem("", "while drawing: " + message, true);
            loggerDebug("ERROR JSON: " + Utils.toJsonString(animation));
        }
    }

    if (graphicsHandleErrors() === 1) {
        if (animation.error === undefined) {
            animation.error = "Graphics handling error occurred runtime";
            loggerWarning("Graphics error in: " + Utils.toJsonString(animation));
        }
    } else if (!failed && animation.error !== undefined) {
        delete animation.error;
        definitionProblemSolved("");
    }
};
function useReferenceLoop(player) {
    player.drawSceneAnimation = referenceDrawSceneAnimation;
    player.drawDefinition = referenceDrawDefinition;
}
)JS";

// Plain pictures (lists, code, alignment, 3D, a missing image, code that throws or pushes) and
// every kind that keeps the script's steps, over two layers, frame after frame with errors
// coming and going: the engine's walk makes the same calls, logs the same messages and leaves
// the same error states as the script loop.
TEST_F(PlayerTest, LayerWalkMakesTheCallsOfTheScriptLoop) {
    // Times run from 0 to 9.5, so most definitions end at 9, 'd.png' is drawn from 1 up to 3 and
    // 'l.png' only joins at 6. 'c.png' throws while testThrow is set, with the time in its
    // message, so that each throw has a new text. 'd.png' leaves a matrix pushed, which is not an
    // error of the definition but is popped at the end of the scene. 'm.png' throws in every frame
    // it is drawn in, and sits in a second layer with 'l.png'.
    const std::string definitions =
        "[{start: 0, duration: 9, image: 'a.png', position: [{x: 10, y: 20}, {start: 1, duration: 4, x: 50, y: '{return 60;}'}],"
        "  angle: [{degreesZ: 0}, {duration: 5, degreesZ: 90}], scale: [{uniform2d: 0.5}, {duration: 5, uniform2d: 2}],"
        "  color: [{r: 10, g: 20, b: 30, a: 255}, {duration: 3, a: 0}]},"
        " {start: 0, duration: 9, image: 'b.png', align: 1, perspective: '3d', position: [{x: 1, y: 2, z: 3}]},"
        " {start: 0, duration: 9, image: 'c.png', position: [{x: '{ if (testThrow) { throw new Error(\"at \" + testTime); } return 4; }'}]},"
        " {start: 1, duration: 2, image: 'd.png', color: [{r: '{ glPushMatrix(); return 7; }'}]},"
        " {start: 0, duration: 9, image: 'gone.png'},"
        " {start: 0, duration: 9, image: 'e.png', additive: true},"
        " {start: 0, duration: 9, image: 'f.png', pivot: [{x: 1, y: 2}]},"
        " {start: 0, duration: 9, image: ['g.png', 'mask.png']},"
        " {start: 0, duration: 9, image: 'h.png', uv: {uMin: 0, vMin: 0, uMax: 1, vMax: 0.5}, canvasWidth: 8, canvasHeight: 4},"
        " {start: 0, duration: 9, image: 'i.png', shader: {name: 'wave.fs', variable: [{name: 'v', value: [0.5]}]}},"
        " {start: 0, duration: 9, image: 'j.png', runFunction: '{ loggerInfo(\"run \" + testTime); }'},"
        " {start: 0, duration: 9, image: 'k.png', sync: {name: 'beat', all: false}},"
        " {start: 0, duration: 9, text: {string: 'hi', name: 'font.ttf'}},"
        " {start: 0, duration: 9, fbo: {name: 'target', action: 'begin'}},"
        " {start: 2, duration: 3, image: 'target.fbo'},"
        " {start: 0, duration: 9, fbo: {name: 'target', action: 'end'}},"
        " {start: 6, duration: 9, layer: 2, image: 'l.png', position: [{x: 3}]},"
        " {start: 0, duration: 9, layer: 2, image: 'm.png', scale: [{x: '{ return undefinedScale; }'}]}]";
    // Plays the same frames in the given heap and returns one flat list of calls and error states.
    // Both runs load the reference script, so their setup differs only in whether the loop is
    // installed on the player.
    auto draw = [&definitions](test::FrameworkHeap& frameworkHeap, bool reference) {
        frameworkHeap.eval(REFERENCE_SCENE_LOOP);
        // The missing file and the sync have to exist before the loader processes the definitions
        // that name them.
        frameworkHeap.eval("var testThrow = false; testMissing['gone.png'] = true;"
                           "Sync.addSync([{name: 'beat', start: 0, duration: 10, syncRunFunction: \"{loggerInfo('sync');}\"}]);"
                           "var loader = new Loader(); loader.addAnimation(" + definitions + "); loader.processAnimation();"
                           "var player = new Player();" + (reference ? "useReferenceLoop(player);" : ""));
        Calls calls;
        // Twenty frames half a second apart cover 0 to 9.5, which passes the starts and ends of
        // the definitions as well as a time at which the first layer is over.
        for (int frame = 0; frame < 20; frame++) {
            frameworkHeap.clearCalls();
            // testThrow is set in frames 1, 4, 7 and so on, with two quiet frames between, so
            // errors are set and then cleared again. The graphics error comes in frame 7 alone,
            // which is also a throwing frame: one definition then has both kinds of failure while
            // its neighbours have just the graphics error.
            frameworkHeap.eval("testTime = " + std::to_string(frame * 0.5) + "; testThrow = " + (frame % 3 == 1 ? "true" : "false") +
                               "; testGlError = " + (frame == 7 ? "true" : "false") + "; player.drawAnimation(loader);");
            // The marker shows which frame a differing call belongs to, and keeps calls from
            // matching across a frame border.
            calls.push_back("frame " + std::to_string(frame));
            for (const std::string& call : frameworkHeap.calls()) {
                calls.push_back(call);
            }
            // Reads the error property of each definition in both layers after the frame. JX keeps
            // undefined, so a deleted error differs from one that was set to null.
            calls.push_back(frameworkHeap.eval("var errors = []; for (var l in loader.scenes.Default.animationLayers) {"
                                               "  loader.scenes.Default.animationLayers[l].forEach(function (a) { errors.push(a.error); }); }"
                                               "Duktape.enc('jx', errors)"));
        }
        return calls;
    };
    Calls walked = draw(heap, false);
    // The reference needs a heap of its own: handle numbers, logged-once messages and error states
    // left by the first run would otherwise change its calls.
    test::FrameworkHeap referenceHeap;
    Calls reference = draw(referenceHeap, true);
    // Stops here on a different length, because the loop below reads both lists with the same
    // index.
    ASSERT_EQ(walked.size(), reference.size());
    for (size_t i = 0; i < walked.size(); i++) {
        // Asserts rather than expects, since after one extra or missing call the following entries
        // would be shifted and fail as well.
        ASSERT_EQ(walked[i], reference[i]) << "call " << i;
    }
    // The table drew what it is meant to exercise.
    auto count = [&walked](const std::string& prefix) {
        // rfind with position 0 can only match at the very beginning, which makes it a test for a
        // prefix.
        return std::count_if(walked.begin(), walked.end(), [&prefix](const std::string& call) { return call.rfind(prefix, 0) == 0; });
    };
    // Equal lists would also come from two runs that drew nothing, so these lower bounds check
    // that the cases took place: more than 200 pictures over the 20 frames, a throw from 'c.png',
    // a graphics error and a leftover matrix.
    EXPECT_GT(count("drawTexture("), 20 * 10);
    EXPECT_GT(count("loggerError(\"SCRIPT ERROR: animation in scene 'Default', layer '000001': Error: at "), 0);
    EXPECT_GT(count("loggerWarning(\"Graphics error in: "), 0);
    EXPECT_GT(count("loggerWarning(\"Scene 'Default' left pushed: matrix"), 0);
}

// A demo that draws pictures its own way keeps doing so.
TEST_F(PlayerTest, ReplacedImageDrawingIsUsedForPlainPictures) {
    load("[{start: 0, duration: 10, image: 'a.png'}]");
    // The function is put on a player that already exists, so the engine's walk has to look up
    // drawImageAnimation when it draws, and call it instead of taking its direct path for plain
    // pictures.
    heap.eval("player.drawImageAnimation = function (time, animation) { loggerInfo('own ' + time); };");
    EXPECT_EQ(drawScene(2, {"loggerInfo", "drawTexture"}), Calls{"loggerInfo(\"own 2\")"});
    // Deleting the player's own property brings the prototype's method back. What is then replaced
    // is the whole set of steps for a definition, so neither the picture nor a colour call of the
    // normal path is due.
    heap.eval("delete player.drawImageAnimation; player.drawDefinition = function () { loggerInfo('own steps'); };");
    EXPECT_EQ(drawScene(2, {"loggerInfo", "drawTexture"}), Calls{"loggerInfo(\"own steps\")"});
}

// animationList::evaluate, the pictures' numbers-only path, as a script function:
// testEvaluate(time, definition, list, kind, defaultsName) gives [x, y, z] (or [r, g, b, a]).
duk_ret_t testEvaluate(duk_context* ctx) {
    // These four tables belong together: the fourth script argument, a number from 0 to 2, is the
    // index into NAMES and KINDS and also selects the keys. The script side of the test keeps its
    // defaults and kinds in the same order.
    static const char* const XYZ_KEYS[] = {"x", "y", "z"};
    static const char* const COLOR_KEYS[] = {"r", "g", "b", "a"};
    static const char* const NAMES[] = {"SCALE_DEFAULTS", "ORIGIN_DEFAULTS", "COLOR_DEFAULTS"};
    static const char* const KINDS[] = {"scale", "position", "color"};
    int which = duk_get_int(ctx, 3);
    bool color = which == 2;
    // Like the pictures' native: a sync flag is looked at only when there is a sync object.
    bool synced = false;
    // duk_is_object() is also true for functions, so these are ruled out separately. The pop
    // removes the property again and leaves the stack with just the four arguments.
    if (duk_is_object(ctx, 1)) {
        duk_get_prop_string(ctx, 1, "sync");
        synced = duk_is_object(ctx, -1) && !duk_is_function(ctx, -1);
        duk_pop(ctx);
    }
    // Filled with -1 so that a value the evaluation fails to write shows up as a difference
    // instead of passing as a default of 0 or 1.
    double values[4] = {-1, -1, -1, -1};
    int count = color ? 4 : 3;
    // The 1 and 2 are stack positions, those of the definition and the list. A null kind tells the
    // evaluation to use the given time without looking at a sync.
    animationList::evaluate(ctx, duk_to_number(ctx, 0), 1, 2, synced ? KINDS[which] : nullptr, NAMES[which],
                            color ? COLOR_KEYS : XYZ_KEYS, values, count);
    // The result array is built on top of the stack; each put takes the number pushed before it
    // and leaves the array on top, so returning 1 hands it to the script.
    duk_push_array(ctx);
    for (int k = 0; k < count; k++) {
        duk_push_number(ctx, values[k]);
        duk_put_prop_index(ctx, -2, static_cast<duk_uarridx_t>(k));
    }
    return 1;
}

// The same values as the script-facing evaluation with the player's defaults, read as numbers;
// the defaults are read only for what the first primitive leaves out, and a definition without
// a sync object is not asked for its sync.
TEST_F(PlayerTest, NumbersOnlyEvaluationAgreesWithTheObjectOne) {
    // Declaring four arguments makes Duktape fill missing ones with undefined and drop extra ones,
    // so the positions 0 to 3 read by the function exist in each call.
    duk_push_c_function(heap.context(), testEvaluate, 4);
    duk_put_global_string(heap.context(), "testEvaluate");
    // byObject() turns what is not a number into NaN, since the other path can only store doubles.
    // In the sixth list at 2.5 without a sync, x moves from its default 0 to 7.5 for a position,
    // while the 'z' text makes z NaN. A sync of 7 is no object and is treated as none; with a
    // progress of 0.5 the time becomes 2 + 4 * 0.5 = 4, and x reaches 10.
    heap.eval("var lists = [undefined, [], 'text', [{x: 5}], [{x: 2, y: 3, z: 4, r: 1, g: 2, b: 3, a: 4}],"
              "  [{y: '{return 6;}', a: 9}, {start: 1, duration: 2, x: 10, z: 'z', g: 7}],"
              "  [{}, {start: 0.5, duration: 1, y: -8, b: 100}, {start: 3, duration: 0, z: 1}]];"
              "var definitions = [undefined, {start: 0, duration: 10}, {start: 2, duration: 4, sync: 7},"
              "  {start: 2, duration: 4, sync: {progress: 0.5, scale: true, position: true, color: true}},"
              "  {start: 2, duration: 4, sync: {progress: 0, scale: true, position: true, color: true}}];"
              "var defaults = [Player.SCALE_DEFAULTS, Player.ORIGIN_DEFAULTS, Player.COLOR_DEFAULTS];"
              "var kinds = ['scale', 'position', 'color'];"
              "function byObject(time, d, l, which) {"
              "  var o = evaluateAnimationList(time, definitions[d], lists[l], defaults[which], kinds[which]);"
              "  var keys = which === 2 ? ['r', 'g', 'b', 'a'] : ['x', 'y', 'z'];"
              "  return Duktape.enc('jx', keys.map(function (k) { return typeof o[k] === 'number' ? o[k] : NaN; }));"
              "}");
    int compared = 0;
    for (int list = 0; list < 7; list++) {
        for (int definition = 0; definition < 5; definition++) {
            for (int which = 0; which < 3; which++) {
                // Each time is tried for the three kinds, because the same list gives other values
                // with other defaults: an empty list is 1 for each axis of a scale, 0 for a
                // position and 255 for a colour.
                for (double time : {-1.0, 0.0, 1.0, 1.5, 2.5, 100.0}) {
                    std::string at = std::to_string(time) + ", " + std::to_string(definition) + ", " + std::to_string(list) + ", " +
                                     std::to_string(which);
                    EXPECT_EQ(heap.eval("Duktape.enc('jx', testEvaluate(" + std::to_string(time) + ", definitions[" +
                                        std::to_string(definition) + "], lists[" + std::to_string(list) + "], " +
                                        std::to_string(which) + "))"),
                              heap.eval("byObject(" + at + ")"))
                        << at;
                    compared++;
                }
            }
        }
    }
    // 630 comparisons. As above, the hand-written bounds have to follow the lists and definitions.
    EXPECT_EQ(compared, 7 * 5 * 3 * 6);
}

TEST_F(PlayerTest, PrimitiveValuesMayBeCode) {
    // Text in braces is run as code, with the object it belongs to visible as animation; its start
    // is 0 here, so x becomes 7.
    load("[{start: 0, duration: 10, image: 'a.png', position: [{x: '{return animation.start + 7;}'}]}]");
    EXPECT_EQ(heap.number("player.calculatePositionAnimation(1, layer[0]).x"), 7);
}

TEST_F(PlayerTest, SyncedKindsFollowTheSyncProgressOthersTheSceneTime) {
    // The sync is active for two seconds but its single pattern point covers just the first of
    // them. That leaves a time, used below, at which the sync runs without a point.
    heap.eval("Sync.addSync([{name: 'pattern', start: 0, duration: 2, pattern: [{start: 0, duration: 1}]}]);");
    load("[{start: 0, duration: 10, image: 'a.png', sync: {name: 'pattern', color: false},"
         "  position: [{x: 0}, {duration: 10, x: 100}], color: [{a: 0}, {duration: 10, a: 255}]}]");
    // The point is half done at 0.5, so the position is evaluated at 0 + 10 * 0.5 = 5 and x is 50.
    // Colour is switched off in the sync and stays on scene time: 255 * 0.5 / 10 = 12.75.
    EXPECT_EQ(drawScene(0.5, {"setTexturePosition", "setTextureColor"}),
              (Calls{"setTexturePosition(#1,50,0,0)", "setTextureColor(#1,255,255,255,12.75)"}));
    EXPECT_EQ(heap.number("layer[0].sync.progress"), 0.5);
    // Between pattern points the progress is 0 and the synced list shows its first values.
    EXPECT_EQ(drawScene(1.5, {"setTexturePosition"}), Calls{"setTexturePosition(#1,0,0,0)"});
}

TEST_F(PlayerTest, RocketValueZeroShowsTheFirstPrimitive) {
    heap.eval("Sync.addSync([{name: 'fade', type: 'rocket'}]); testTrackValue = 0;");
    load("[{start: 0, duration: 10, image: 'a.png', sync: {name: 'fade'}, position: [{x: 4}, {duration: 10, x: 100}]}]");
    // A track value of 0 must not be taken for a missing one: falling back to scene time 5 would
    // give 4 + 96 * 0.5 = 52 instead of 4.
    EXPECT_EQ(drawScene(5, {"setTexturePosition"}), Calls{"setTexturePosition(#2,4,0,0)"});
    heap.eval("testTrackValue = 0.25;");
    // A quarter of the ten seconds is 2.5, so x is 4 + (100 - 4) * 0.25 = 28, whatever the scene
    // time.
    EXPECT_EQ(drawScene(5, {"setTexturePosition"}), Calls{"setTexturePosition(#2,28,0,0)"});
}

TEST_F(PlayerTest, TimelineElementsGiveSceneTimes) {
    // Shows the same scene twice. The second element gives its scene, start and time as code,
    // which must be evaluated before it can be placed on the timeline.
    heap.eval("var loader = new Loader(); loader.setScene('s', {useFbo: false});"
              "loader.addAnimation({start: 0, duration: 5, image: 'a.png', position: [{x: 0}, {duration: 5, x: 50}]});"
              "loader.addSceneToTimeline([{scene: 's', start: 10, duration: 5},"
              "  {scene: '{return \"s\";}', start: '{return 20;}', duration: 5, time: '{return 22;}', layer: 2}]);"
              "loader.processAnimation(); var player = new Player();");
    // The element's start is taken off the timer time: 12 - 10 = 2 seconds into the scene, and x
    // grows by 10 a second.
    EXPECT_EQ(drawFrame(12, {"setTexturePosition"}), Calls{"setTexturePosition(#1,20,0,0)"});
    EXPECT_EQ(drawFrame(14.5, {"setTexturePosition"}), Calls{"setTexturePosition(#1,45,0,0)"});
    // Just before the start and exactly at the end, 10 + 5 = 15, the element draws nothing; the
    // end is not part of the span.
    EXPECT_EQ(drawFrame(9.9, {"setTexturePosition"}), Calls{});
    EXPECT_EQ(drawFrame(15, {"setTexturePosition"}), Calls{});
    // The element's own time (22) replaces the timer time: scene time 2.
    EXPECT_EQ(drawFrame(24, {"setTexturePosition"}), Calls{"setTexturePosition(#1,20,0,0)"});
}

TEST_F(PlayerTest, EachDefinitionRunsColourSyncShaderDrawRunShaderOffErrorState) {
    // With all set to false the sync drives none of the value lists, but its run function is still
    // called, which makes the moment of the sync step visible in the log.
    heap.eval("Sync.addSync([{name: 'beat', start: 0, duration: 10, syncRunFunction: \"{loggerInfo('sync');}\"}]);");
    load("[{start: 0, duration: 10, image: 'a.png', sync: {name: 'beat', all: false},"
         "  shader: {name: 'wave.fs', variable: [{name: 'amount', value: [0.5]}]},"
         "  runFunction: \"{loggerInfo('run');}\"},"
         " {start: 0, duration: 1, image: 'late.png'}, {start: 5, duration: 1, image: 'gone.png'}]");
    // At 2 the second definition has ended and the third has not begun, so neither leaves a trace,
    // not even the colour reset. The order matters: the shader is on before its uniform is set and
    // stays on during the run function, errors are collected after it is off, and the scene's two
    // pushes are popped in reverse.
    EXPECT_EQ(drawFrame(2), (Calls{"getSceneTimeFromStart()", "setCameraName(\"\")", "glPushMatrix()", "glPushAttrib(3553)",
                                   "glColor4f(1,1,1,1)", "loggerInfo(\"sync\")", "shaderProgramUse(#1)",
                                   "getUniformLocation(\"amount\")", "glUniformf(7,0.5)", "setTexturePerspective3d(#3,0)",
                                   "setTextureScale(#3,1,1,1)", "setTextureCenterAlignment(#3,1)",
                                   "setTextureColor(#3,255,255,255,255)", "drawTexture(#3)", "loggerInfo(\"run\")",
                                   "disableShaderProgram(#1)", "graphicsHandleErrors()", "glPopAttrib()", "glPopMatrix()"}));
}

TEST_F(PlayerTest, ErrorStateFollowsTheGraphicsErrors) {
    // Has to come before load(), because the loader itself notes the missing file on the
    // definition.
    heap.eval("testMissing['gone.png'] = true;");
    load("[{start: 0, duration: 10, image: 'gone.png'}]");
    EXPECT_EQ(heap.eval("layer[0].error"), "Could not load gone.png");
    // A draw without a graphics error or a throw clears the error, including one left by the
    // loader.
    drawScene(1);
    EXPECT_EQ(heap.eval("layer[0].error"), "undefined");

    // From here each definition that is drawn gets a graphics error reported after its steps.
    heap.eval("testGlError = true;");
    drawScene(1);
    auto warnings = heap.logged("loggerWarning");
    ASSERT_EQ(warnings.size(), 1u);
    // Compares just the beginning, since the rest is the definition written out as JSON over
    // several lines.
    EXPECT_EQ(warnings[0].rfind("Graphics error in: {\n", 0), 0u);
    // The error text on the definition also serves as the mark that it was reported, so the second
    // bad frame keeps the state and logs nothing.
    drawScene(2);
    EXPECT_EQ(heap.eval("layer[0].error"), "Graphics handling error occurred runtime");
    EXPECT_TRUE(heap.logged("loggerWarning").empty());
    // Once the graphics error is gone, the next draw removes the mark, and a later error would be
    // reported again.
    heap.eval("testGlError = false;");
    drawScene(3);
    EXPECT_EQ(heap.eval("layer[0].error"), "undefined");
}

TEST_F(PlayerTest, DefinitionsAreDrawnOnlyInsideTheirTimeSpan) {
    // The span is 1 to 3 with the start included and the end left out, so two definitions that
    // follow each other never draw at the same moment.
    load("[{start: 1, duration: 2, image: 'a.png'}]");
    EXPECT_EQ(drawScene(0.99, {"drawTexture"}), Calls{});
    EXPECT_EQ(drawScene(1, {"drawTexture"}), Calls{"drawTexture(#1)"});
    EXPECT_EQ(drawScene(2.99, {"drawTexture"}), Calls{"drawTexture(#1)"});
    EXPECT_EQ(drawScene(3, {"drawTexture"}), Calls{});
}

TEST_F(PlayerTest, ImageWithTexturesUnitsAndVideo) {
    // The first image entry is the picture itself, with a video of its own, and the second goes to
    // texture unit 1. The other properties each add one step, so that the full order of the
    // picture drawing is visible.
    load("[{start: 0, duration: 10, image: [{name: 'clip.ogv', video: {loop: 1, speed: 2}}, 'mask.png'],"
         "  perspective: '3d', angle: [{degreesZ: 45}], pivot: [{x: 1}], additive: true, uv: {uMin: 0}, canvasWidth: 2,"
         "  canvasHeight: 3, position: [{x: 5, y: 6}]}]");
    Calls first = drawScene(1);
    // Functions the test heap lacks appear as "not implemented" warnings, which still show their
    // place in the order. The video start of -1 is the timer's 0 less the 1 second the animation
    // has been running. Additive blending is set right before the draw and put back right after
    // it, or later pictures would be added too.
    EXPECT_EQ(first, (Calls{"glPushMatrix()", "glPushAttrib(3553)", "glColor4f(1,1,1,1)",
                            "setTexturePerspective3d(#1,1)",
                            "loggerWarning(\"setCanvasDimensions not implemented\")",
                            "loggerWarning(\"setTextureUvDimensions not implemented\")", "setTextureUnitTexture(#1,1,#3)",
                            "loggerWarning(\"setTexturePivot not implemented\")", "setTextureRotation(#1,0,0,45,1,1,1)",
                            "setTextureScale(#1,1,1,1)", "setTexturePosition(#1,5,6,0)", "setTextureColor(#1,255,255,255,255)",
                            "getSceneTimeFromStart()", "videoSetStartTime(#2,-1)", "videoSetSpeed(#2,2)", "videoSetLoop(#2,1)", "videoPlay(#2)",
                            "videoDraw(#2)", "glBlendFunc(770,1)", "drawTexture(#1)", "glBlendFunc(770,771)",
                            "graphicsHandleErrors()", "glPopAttrib()", "glPopMatrix()"}));
    // Starting happens once: on the second draw the video goes on and is just drawn.
    EXPECT_EQ(drawScene(2, {"videoPlay", "videoDraw"}), Calls{"videoDraw(#2)"});
}

// The video counts from its animation's start in demo time: a scene placed at 30 s on the
// timeline with the video from its own 2 s starts the video at 32 s, not at 2 s (which would
// show a clip 30 s on, or its last picture).
TEST_F(PlayerTest, VideoStartsWhenItsAnimationStartsOnTheTimeline) {
    heap.eval("var loader = new Loader(); loader.setScene('s');"
              "loader.addAnimation([{start: 2, duration: 10, image: {name: 'clip.ogv', video: {}}}]);"
              "loader.addSceneToTimeline([{scene: 's', start: 30, duration: 20}]);"
              "loader.processAnimation(); var player = new Player();");
    // At timer 33 the scene is at 3 and the animation has run for 1 second, so its start lies at
    // 33 - 1 = 32.
    EXPECT_EQ(drawFrame(33, {"videoSetStartTime"}), Calls{"videoSetStartTime(#4,32)"});
    // At 40.5 it has run for 8.5 seconds, which gives 32 again. The value has to stay the same
    // from frame to frame, or the clip would jump.
    EXPECT_EQ(drawFrame(40.5, {"videoSetStartTime"}), Calls{"videoSetStartTime(#4,32)"});
}

TEST_F(PlayerTest, TextIn2dAnd3d) {
    // The two texts differ where 2D and 3D part: the first has no angle and an own font, the
    // second has an angle, no font and clears the depth buffer.
    load("[{start: 0, duration: 10, text: {string: '{return \"t\" + 1;}', name: 'font.ttf'}, position: [{x: 1, y: 2, z: 3}],"
         "  color: [{r: 0}]},"
         " {start: 0, duration: 10, text: {string: 'deep', perspective: '3d'}, clearDepthBuffer: true,"
         "  position: [{x: 1, y: 2, z: 3}], angle: [{degreesY: 30}]}]");
    // The 2D text loses its z of 3, while the 3D one keeps it. Steps for absent properties leave
    // no call: no rotation for the first text and no font for the second. The depth buffer is
    // cleared before the 3D text is drawn.
    EXPECT_EQ(drawScene(1, {"setDrawTextString", "setTextPosition", "setTextCenterAlignment", "setTextFont", "setTextColor",
                            "setTextPerspective3d", "setTextRotation", "drawText", "loggerWarning"}),
              (Calls{"setDrawTextString(\"t1\")", "setTextPosition(1,2,0)", "setTextFont(\"font.ttf\")",
                     "setTextColor(0,255,255,255)", "setTextPerspective3d(0)", "drawText()",
                     "setDrawTextString(\"deep\")", "setTextRotation(0,30,0)", "setTextPosition(1,2,3)",
                     "setTextColor(255,255,255,255)", "loggerWarning(\"clear not implemented\")", "setTextPerspective3d(1)",
                     "drawText()"}));
}

TEST_F(PlayerTest, ObjectTransformsNodesAndCustomDrawing) {
    // The first object takes its frame from the time and the fps, the second has a fixed frame and
    // no model file, just a drawing function of its own.
    load("[{start: 0, duration: 10, object: 'ship.obj', fps: 24, nodes: {wing: {angle: [{degreesX: 10}]}},"
         "  position: [{x: 1}], scale: [{uniform3d: 2}], color: [{g: 0}]},"
         " {start: 0, duration: 10, objectFunction: \"{loggerInfo('custom');}\", shape: {type: 'CUSTOM'}, frame: 3}]");
    // The frame is 2 seconds * 24 = 48 for the first object and the given 3 for the second.
    // Colours are scaled to the range 0 to 1 for objects, so the default 255 arrives as 1. Only
    // the custom drawing gets a matrix push of its own inside the scene's, so what its function
    // does to the matrix ends with it.
    EXPECT_EQ(drawScene(2, {"setPerspective3d", "setObjectNodeRotation", "setObjectPosition", "setObjectScale",
                            "setObjectColor", "drawObject", "glPushMatrix", "glPopMatrix", "loggerInfo"}),
              (Calls{"glPushMatrix()", "setPerspective3d(1)", "setObjectNodeRotation(#1,\"wing\",10,0,0,1,1,1)",
                     "setObjectPosition(#1,1,0,0)", "setObjectScale(#1,2,2,2)", "setObjectColor(#1,1,0,1,1)",
                     "drawObject(#1,\"Camera01\",48,0)", "setPerspective3d(1)", "setObjectScale(undefined,1,1,1)",
                     "glPushMatrix()", "drawObject(undefined,\"Camera01\",3,0)", "loggerInfo(\"custom\")", "glPopMatrix()",
                     "glPopMatrix()"}));
}

TEST_F(PlayerTest, FrameBufferActions) {
    // Each definition holds its own handles, so the same FBO name shows up with different numbers:
    // 'a' is bound through #1 and unbound through #3. A "begin" needs a later "unbind" or "end";
    // "end" also draws the result, and "draw" does so without binding the target.
    load("[{start: 0, duration: 10, fbo: {name: 'a', action: 'begin', dimension: [{x: 2}]}},"
         " {start: 0, duration: 10, fbo: {name: 'a', action: 'unbind'}},"
         " {start: 0, duration: 10, fbo: {name: 'b', action: 'begin'}},"
         " {start: 0, duration: 10, fbo: {name: 'b', action: 'end'}},"
         " {start: 0, duration: 10, fbo: {name: 'b', action: 'draw'}}]");
    EXPECT_EQ(drawScene(1, {"fboBind", "fboUnbind", "fboUpdateViewport", "drawTexture", "fboBindTextures",
                            "fboUnbindTextures", "setTextureSizeToScreenSize", "loggerWarning"}),
              (Calls{"loggerWarning(\"fboSetRenderDimensions not implemented\")", "fboBind(#1)", "fboUpdateViewport(#1)",
                     "fboUnbind(#3)", "fboUpdateViewport(#3)", "fboBind(#5)", "fboUpdateViewport(#5)", "fboUnbind(#7)",
                     "fboUpdateViewport(#7)", "drawTexture(#8)", "fboBindTextures(#9)", "setTextureSizeToScreenSize(#10)",
                     "drawTexture(#10)", "fboUnbindTextures(#9)"}));
    // Checks the FBO and texture stacks in particular: each bind above found its unbind, though
    // they sit in different definitions.
    EXPECT_EQ(stacks(), "0,0,0,0,0,0,0");
}

TEST_F(PlayerTest, LightAndCamera) {
    // Lists that give just some values show which defaults fill the rest.
    load("[{start: 0, duration: 10, light: {index: 1, action: 'begin'}, lightType: 2, generateShadowMap: true,"
         "  ambientColor: [{r: 10}], position: [{x: 3}], direction: [{x: 0, y: -1, z: 0}]},"
         " {start: 0, duration: 10, camera: 'cam', position: [{x: 1}], target: [{y: 2}], up: [{}]}]");
    // The light's position fills z with 1 and the camera's with 2. The empty up list still leads
    // to a call, with the default 0, 1, 0.
    EXPECT_EQ(drawScene(1, {"lightSetOn", "lightSetType", "lightSetGenerateShadowMap", "lightSetAmbientColor",
                            "lightSetPosition", "lightSetDirection", "setCameraPerspective", "setCameraPosition",
                            "setCameraLookAt", "setCameraUpVector", "loggerDebug"}),
              (Calls{"lightSetOn(1)", "lightSetType(1,2)", "lightSetGenerateShadowMap(1,1)", "lightSetAmbientColor(1,10,255,255,255)",
                     "lightSetPosition(1,3,0,1)", "lightSetDirection(1,0,-1,0)", "setCameraPerspective(45,1.5,1,1000)",
                     "setCameraPosition(1,0,2)", "setCameraLookAt(0,2,0)", "setCameraUpVector(0,1,0)",
                     "loggerDebug(\"setPositionObject not implemented\")", "loggerDebug(\"setTargetObject not implemented\")",
                     "loggerDebug(\"viewReset not implemented\")"}));
}

// `tracks: true`: each "<camera>:<value>" track whose keys have begun replaces the definition's
// value with a number (a missing position or target starts from the defaults); the others leave
// it; a camera without `tracks: true` never reads them. Every camera definition names the
// camera it moves.
TEST_F(PlayerTest, CameraTracksReplaceTheScriptedValuesWhereTheirKeysHaveBegun) {
    // The first camera has scripted values to replace, the second has none, and the third has not
    // asked for tracks.
    load("[{start: 0, duration: 10, camera: 'cam', tracks: true, perspective: [{fov: 50}], position: [{x: 1}], target: [{y: 2}]},"
         " {start: 0, duration: 10, camera: 'bare', tracks: true},"
         " {start: 0, duration: 10, camera: 'plain', position: [{x: 7}]}]");
    const std::vector<std::string> names = {"setCameraName", "setCameraPerspective", "setCameraPosition", "setCameraLookAt"};
    const Calls scripted = {"setCameraName(\"cam\")", "setCameraPerspective(50,1.5,1,1000)", "setCameraPosition(1,0,2)",
                            "setCameraLookAt(0,2,0)", "setCameraName(\"bare\")", "setCameraPerspective(45,1.5,1,1000)",
                            "setCameraName(\"plain\")", "setCameraPerspective(45,1.5,1,1000)", "setCameraPosition(7,0,2)"};
    // Without keys the tracks change nothing. 'bare' gets no position or target call at all, as it
    // has neither a list nor a track that has begun.
    EXPECT_EQ(drawScene(1, names), scripted) << "no keys yet";

    // A value that is no number (a track file can hold one) leaves the script's.
    heap.eval("testKeyedTracks = {'cam:pos.x': NaN, 'cam:pos.y': 5, 'cam:target.z': -4, 'cam:fov': 30, 'bare:pos.x': 3,"
              " 'bare:target.y': 1, 'plain:pos.x': 9};");
    // Tracks replace single numbers, not whole lists: 'cam' keeps its scripted x of 1 because of
    // the NaN, takes y from the track and z from the default, giving 1, 5, 2. For 'bare' one keyed
    // number is enough to make the call, with defaults for the other two. 'plain' ignores its key
    // of 9 and stays at 7.
    EXPECT_EQ(drawScene(1, names),
              (Calls{"setCameraName(\"cam\")", "setCameraPerspective(30,1.5,1,1000)", "setCameraPosition(1,5,2)",
                     "setCameraLookAt(0,2,-4)", "setCameraName(\"bare\")", "setCameraPerspective(45,1.5,1,1000)",
                     "setCameraPosition(3,0,2)", "setCameraLookAt(0,1,0)", "setCameraName(\"plain\")",
                     "setCameraPerspective(45,1.5,1,1000)", "setCameraPosition(7,0,2)"}));

    // A frame that draws no camera definition leaves the camera unnamed.
    EXPECT_EQ(drawFrame(20, {"setCameraName"}), (Calls{"setCameraName(\"\")"}));
}

TEST_F(PlayerTest, CameraTracksAreMadeForANamedCameraThatAsksForThem) {
    // Builds its own loader because load() clears the log, and the tracks are requested while
    // loading. Of the four cameras only 'stage' has both a name and a true tracks value.
    heap.eval("var loader = new Loader(); loader.addAnimation([{start: 0, duration: 10, camera: 'stage', tracks: true},"
              " {start: 0, duration: 10, camera: 'other'}, {start: 0, duration: 10, camera: 'two', tracks: 'yes'},"
              " {start: 0, duration: 10, camera: true, tracks: true}]); loader.processAnimation();");
    // One camera gives seven tracks: three for the position, three for the target and one for the
    // field of view.
    EXPECT_EQ(heap.calls({"syncEditorGetTrack"}),
              (Calls{"syncEditorGetTrack(\"stage:pos.x\")", "syncEditorGetTrack(\"stage:pos.y\")", "syncEditorGetTrack(\"stage:pos.z\")",
                     "syncEditorGetTrack(\"stage:target.x\")", "syncEditorGetTrack(\"stage:target.y\")",
                     "syncEditorGetTrack(\"stage:target.z\")", "syncEditorGetTrack(\"stage:fov\")"}));
    // The warnings come in the order of the definitions: first the text 'yes' in place of true,
    // then the camera without a name. 'other' never asked for tracks and causes none.
    const Calls warnings = heap.calls({"loggerWarning"});
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("'tracks' is true or false"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find("'tracks: true' needs the camera's name as a string"), std::string::npos) << warnings[1];
}

// Definitions whose code throws in every frame, at different points: after the shader is on,
// inside custom drawing after their own pushes, after an FBO "begin", in a uniform value. The
// layers around them keep drawing and no stack grows.
TEST_F(PlayerTest, ThrowingDefinitionsLeaveNoStackPushedOverManyFrames) {
    load("[{start: 0, duration: 9999, fbo: {name: 'target', action: 'begin'}, runFunction: '{ throw new Error(\"after bind\"); }'},"
         " {start: 0, duration: 9999, image: 'a.png', shader: {name: 's.fs'}, runFunction: '{ undefinedFunction(); }'},"
         " {start: 0, duration: 9999, objectFunction: '{ glPushMatrix(); glPushAttrib(GL_CURRENT_BIT);"
         "    fboBind(testHandle(50)); fboBindTextures(testHandle(50)); activateShaderProgram(\"x\");"
         "    throw new Error(\"frame \" + (testTime < 500 ? \"early\" : \"late\")); }', shape: {type: 'CUSTOM'}},"
         " {start: 0, duration: 9999, image: 'b.png', shader: {name: 's.fs', variable: [{name: 'v', value: '{ return nothing; }'}]}},"
         " {start: 0, duration: 9999, image: 'c.png'},"
         " {start: 0, duration: 9999, fbo: {name: 'target', action: 'unbind'}}]");
    // Collects error headlines over all frames, while the binds below are compared frame by frame.
    Calls headlines;
    for (int frame = 0; frame < 1000; frame++) {
        Calls calls = drawFrame(frame);
        // In the expected calls 'a.png' appears as #5 because its run function throws after the
        // picture is drawn. 'b.png' is missing because its uniform value throws while the shader
        // is being set up, before drawing. The clean-up after the first throw unbinds and rebinds
        // #1, and the #50 bound by the custom drawing is unbound without its own definition doing
        // so.
        Calls binds;
        for (const std::string& call : calls) {
            if (call.rfind("fboBind(", 0) == 0 || call.rfind("fboUnbind(", 0) == 0 || call.rfind("drawTexture(", 0) == 0) {
                binds.push_back(call);
            } else if (call.rfind("loggerError(\"SCRIPT ERROR", 0) == 0) {
                headlines.push_back(call);
            }
        }
        // The layers after each failure still draw (c.png), and the FBO "begin" whose run
        // function throws stays bound until its "unbind".
        ASSERT_EQ(binds, (Calls{"fboBind(#1)", "fboUnbind(#1)", "fboBind(#1)", "drawTexture(#5)", "fboBind(#50)",
                                "fboUnbind(#50)", "drawTexture(#7)", "fboUnbind(#8)"}))
            << frame;
        // Checked in each frame and as an assertion: a leak of one push is found in the frame that
        // makes it, not as a thousand failures.
        ASSERT_EQ(stacks(), "0,0,0,0,0,0,0") << frame;
    }
    const std::string prefix = "loggerError(\"SCRIPT ERROR: animation in scene 'Default', layer '000001': ";
    // A definition logs again only when its message changes. Four messages come from the first
    // frame, in the order of the definitions, and the fifth from frame 500, where the custom
    // drawing's text turns from early to late; the thousand frames add no others.
    EXPECT_EQ(headlines, (Calls{prefix + "Error: after bind\")",
                                prefix + "ReferenceError: identifier 'undefinedFunction' undefined\")",
                                prefix + "Error: frame early\")",
                                prefix + "ReferenceError: identifier 'nothing' undefined\")",
                                prefix + "Error: frame late\")"}));
}

TEST_F(PlayerTest, MissingSceneIsReportedOnceAndTheOtherScenesDraw) {
    // The good element stands between one with an unknown scene and one whose code throws, so a
    // failure that ended the walk through the timeline would show on one side or the other. The
    // scene lasts 100 seconds, which keeps the picture visible in each of the frames 0 to 99.
    heap.eval("var loader = new Loader(); loader.setScene('s', {useFbo: false});"
              "loader.addAnimation({start: 0, duration: 100, image: 'a.png'});"
              "loader.addSceneToTimeline([{scene: 'nowhere'}, {scene: 's', layer: 2}, {scene: '{ return broken; }', layer: 3}]);"
              "loader.processAnimation(); var player = new Player();");
    Calls errors;
    for (int frame = 0; frame < 100; frame++) {
        Calls calls = drawFrame(frame);
        Calls drawn;
        for (const std::string& call : calls) {
            if (call.rfind("drawTexture(", 0) == 0) {
                drawn.push_back(call);
            } else if (call.rfind("loggerError(", 0) == 0) {
                // Cuts off the description of the element and keeps the reason. If the marker is
                // not there, find() gives npos and the whole text stays.
                errors.push_back(call.substr(0, call.find(", element:")));
            }
        }
        ASSERT_EQ(drawn, Calls{"drawTexture(#1)"}) << frame;
        ASSERT_EQ(stacks(), "0,0,0,0,0,0,0") << frame;
    }
    // A hundred frames give one message per broken element. The strings have no closing quote
    // because of the cut above.
    EXPECT_EQ(errors, (Calls{"loggerError(\"Timeline error: Error: Scene not found 'nowhere'",
                             "loggerError(\"Timeline error: ReferenceError: identifier 'broken' undefined"}));
}

TEST_F(PlayerTest, UnbalancedPushesArePoppedAtTheEndOfTheSceneAndFrame) {
    // Leaves two pushes at different levels: the picture's run function pushes a matrix inside the
    // scene, and run() binds an FBO after the scene is finished. The end of the scene can only
    // clear the first, so the second is left to Effect.run().
    heap.eval("var Demo = function () {};"
              "Demo.prototype.init = function () { this.loader.addAnimation({start: 0, duration: 100, image: 'a.png',"
              "  runFunction: '{ glPushMatrix(); }'}); };"
              "Demo.prototype.run = function () { this.player.drawAnimation(this.loader); fboBind(testHandle(9)); };"
              "Effect.init('Demo');");
    Calls warnings;
    for (int frame = 0; frame < 50; frame++) {
        // drawFrame() is not used here, because it would call the player directly and skip the
        // clean-up in Effect.run().
        heap.clearCalls();
        heap.eval("testTime = " + std::to_string(frame) + "; Effect.run('Demo');");
        for (const std::string& warning : heap.logged("loggerWarning")) {
            warnings.push_back(warning);
        }
        // Each frame has to start with empty stacks, or the leftovers would add up over the fifty
        // frames.
        ASSERT_EQ(stacks(), "0,0,0,0,0,0,0") << frame;
    }
    // Both leaks happen in each frame, but their texts do not change, so each is reported once.
    // The scene's warning comes first because the scene ends before the run does.
    EXPECT_EQ(warnings, (Calls{"Scene 'Default' left pushed: matrix; popped them",
                               "Effect 'Demo' left pushed: fbo; popped them"}));

    // Replacing the method on the prototype also reaches the Demo object that Effect.init()
    // created, as it has no run of its own.
    heap.eval("Demo.prototype.run = function () { glPushAttrib(GL_CURRENT_BIT); throw new Error('broken run'); };");
    // The error passes through to the caller with its text unchanged, even though the attribute
    // push before it still has to be undone on the way out.
    EXPECT_EQ(heap.thrown("Effect.run('Demo')"), "Error: broken run");
    EXPECT_EQ(stacks(), "0,0,0,0,0,0,0");
}

}  // namespace
