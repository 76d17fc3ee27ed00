/*
 * Feeds animation definitions to the script Loader inside a test heap and checks the result
 * through the layers it builds, the native calls it makes and the lines it logs. In SceneTest,
 * load() leaves a script global named loader, and the small helpers read that global back as one
 * compact string, so a loader must exist before they are called. Tests that need several scenes or
 * a timeline build the loader by hand, adding the definitions before processAnimation runs.
 * EffectTest goes one level up and lets Effect.init, run and deinit drive a Demo class that owns
 * its loader and player.
 */
#include "FrameworkHeap.h"

#include <gtest/gtest.h>

namespace {

using Calls = std::vector<std::string>;

// Definitions are added to a loader and processed the way Effect.init does it.
class SceneTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so script globals, recorded calls and log lines
    // from one test do not reach the next.
    test::FrameworkHeap heap;

    // The text is pasted into script source as the argument of addAnimation, so it must be a
    // complete script expression, with its own brackets and quotes. Calling this again in one test
    // replaces the global loader, and the helpers then read the new one.
    void load(const std::string& definitions) {
        heap.eval("var loader = new Loader(); loader.addAnimation(" + definitions + "); loader.processAnimation();");
    }
    // "start-end/duration" of every definition of a layer of the Default scene.
    std::string times(const std::string& layer) {
        // The layer is named by its stored key, so numbered layers need the padded form such as
        // '000001'. A layer with no definitions gives an empty string.
        return heap.eval("loader.scenes.Default.animationLayers['" + layer +
                         "'].map(function (a) { return a.start + '-' + a.end + '/' + a.duration; }).join(' ')");
    }
    // Keys such as '000007' are not array indexes to the script engine, so they come back in the
    // order they were added. Comparing the joined string therefore checks the order of the layers
    // as well as which ones exist.
    std::string layerKeys(const std::string& scene = "Default") {
        return heap.eval("Object.keys(loader.scenes['" + scene + "'].animationLayers).join(' ')");
    }
    // "kind:name" of every definition of a layer: fbo definitions with their action.
    std::string contents(const std::string& layer, const std::string& scene = "Default") {
        // Works for fbo and image definitions; for other kinds the read of image[0] would throw.
        // An image drawn through a shader reads as 'shader<image', for instance
        // 's0.fs<input.color.fbo', and just the first image of a list is shown.
        return heap.eval("loader.scenes['" + scene + "'].animationLayers['" + layer +
                         "'].map(function (a) { return a.fbo ? a.fbo.action + ':' + a.fbo.name :"
                         " (a.shader ? a.shader.name + '<' : '') + a.image[0].name; }).join(' ')");
    }
    // The last failing definition as dumped to the log (at DEBUG); empty when none was.
    std::string definitionDump() {
        std::string dump;
        for (const std::string& line : heap.logged("loggerDebug")) {
            // Searching backwards from position 0 can match only at the very start, which makes
            // this a prefix test. The same idiom is used below wherever a message is compared by
            // its beginning.
            if (line.rfind("ERROR JSON: ", 0) == 0) {
                dump = line;
            }
        }
        return dump;
    }
};

// A missing start takes the end of the definition before it, and a missing duration takes that
// one's duration. So 'b.png' runs from 5 to 8, and 'c.png' goes on from 8 although it is in
// another layer: the chain follows the list, not the layer. For 'd.png' the duration is worked out
// as 4 - 1 = 3, which 'e.png' then inherits.
TEST_F(SceneTest, DefinitionsWithoutTimesContinueAfterThePreviousOne) {
    load("[{start: 2, duration: 3, image: 'a.png'}, {image: 'b.png'}, {image: 'c.png', layer: 2},"
         " {start: 1, end: 4, image: 'd.png', layer: 3}, {image: 'e.png', layer: 3}]");
    EXPECT_EQ(times("000001"), "2-5/3 5-8/3");
    EXPECT_EQ(times("000002"), "8-11/3");
    EXPECT_EQ(times("000003"), "1-4/3 4-7/3");
}

// With nothing before it to continue from, the first definition gets start 0 and duration 0, hence
// '0-0/0'. No convertTimeToSeconds is defined here, so '0:10' cannot be turned into a number and
// the second start falls back to the previous end, 0.
TEST_F(SceneTest, FirstDefinitionWithoutTimesNeverShowsAndStringTimesNeedAConverter) {
    load("[{image: 'a.png'}, {start: '0:10', duration: 2, image: 'b.png'}]");
    EXPECT_EQ(times("000001"), "0-0/0 0-2/2");
    EXPECT_EQ(heap.logged("loggerWarning"), Calls{"convertTimeToSeconds not implemented"});
}

// The misspelt duration leaves the first definition without a length of its own, yet just the key
// is warned about and not a second time the missing length. The key myOwnPhase resembles no known
// key and stays quiet, and so does the correct 'f.png'. For 'e.png' the message speaks of start
// and end, the values that were written, not of the duration -1 they would give.
TEST_F(SceneTest, LikelyMistakesInADefinitionAreOneWarningEach) {
    load("[{start: 0, duraton: 2, image: 'a.png'},"
         " {start: 0, duration: 2, image: 'b.png', postion: [{x: 1}], colour: [{a: 0}], myOwnPhase: 3},"
         " {start: 1, duration: 0, image: 'c.png'}, {start: 1, duration: -2, image: 'd.png'},"
         " {start: 3, end: 2, image: 'e.png'}, {start: 0, duration: 1, image: 'f.png'}]");
    const std::string scene = "Animation definition in scene 'Default': ";
    EXPECT_EQ(heap.logged("loggerWarning"),
              (Calls{scene + "unknown key 'duraton'. Did you mean 'duration'? (kept; nothing reads it)",
                     scene + "unknown key 'postion'. Did you mean 'position'? (kept; nothing reads it)",
                     scene + "unknown key 'colour'. Did you mean 'color'? (kept; nothing reads it)",
                     scene + "duration 0 is not above 0, so it never shows",
                     scene + "duration -2 is not above 0, so it never shows",
                     scene + "end 2 is not after start 3, so it never shows"}));
    // Kept as written: a demo's code strings may read its own keys.
    EXPECT_EQ(heap.eval("loader.scenes.Default.animationLayers['000001'][1].myOwnPhase"), "3");
}

// Missing channels read 255, and times chain inside the list from the animation's start 5 with a
// first duration of 0, giving 5-5. The second entry starts where that ended and lasts 2, giving
// 5-7. The third keeps the inherited duration 2 but sets start 9, giving 9-11, so a start in such
// a list is a time on the demo's clock and not an offset from the animation.
TEST_F(SceneTest, ColourPrimitivesAreFilledAndTimedFromTheAnimation) {
    load("[{start: 5, duration: 10, image: 'a.png', color: [{a: 0}, {duration: 2, a: 255}, {r: 0, start: 9}]}]");
    EXPECT_EQ(heap.eval("loader.scenes.Default.animationLayers['000001'][0].color.map(function (c) {"
                        " return [c.r, c.g, c.b, c.a].join(',') + '@' + c.start + '-' + c.end; }).join(' ')"),
              "255,255,255,0@5-5 255,255,255,255@5-7 0,255,255,255@9-11");
}

// Each list entry fills its gaps from the entry before it, and the first one from fixed defaults.
// A scale of uniform2d 2 sets x and y and leaves z at 1, uniform3d 3 sets all three, and {z: 5}
// then keeps the 3,3 it inherits. In the same way the second angle keeps 90 degrees while it
// changes its axis x to 0.
TEST_F(SceneTest, ImageDefaultsAndListFills) {
    load("[{start: 0, duration: 1, image: 'a.png', angle: [{degreesZ: 90}, {x: 0}],"
         "  scale: [{uniform2d: 2}, {uniform3d: 3}, {z: 5}]},"
         " {start: 0, duration: 1, image: {name: 'b.png'}, position: [{x: 10}]}]");
    // Script globals outlive a single eval, so the expressions below can use these two names.
    heap.eval("var first = loader.scenes.Default.animationLayers['000001'][0];"
              "var second = loader.scenes.Default.animationLayers['000001'][1];");
    // The first image has no position and gets align 1; the second brings a position and its align
    // stays undefined.
    EXPECT_EQ(heap.eval("first.type + ' ' + first.perspective + ' ' + first.align + ' ' + second.align"),
              "image 2d 1 undefined");
    EXPECT_EQ(heap.eval("first.angle.map(function (a) { return [a.degreesX, a.degreesY, a.degreesZ, a.x, a.y, a.z].join(','); }).join(' ')"),
              "0,0,90,1,1,1 0,0,90,0,1,1");
    EXPECT_EQ(heap.eval("first.scale.map(function (s) { return [s.x, s.y, s.z].join(','); }).join(' ')"),
              "2,2,1 3,3,3 3,3,5");
    // A definition without a scale still gets a list with one neutral entry, while its missing
    // color stays undefined.
    EXPECT_EQ(heap.eval("var s = second.scale[0]; second.scale.length + ':' + [s.x, s.y, s.z].join(',')"), "1:1,1,1");
    EXPECT_EQ(heap.eval("var p = second.position[0]; [p.x, p.y, p.z].join(',')"), "10,0,0");
    EXPECT_EQ(heap.eval("second.color"), "undefined");
    // A single image object is stored as a list of one, and ref is the very same object as the
    // first entry of multiTexRef, not a copy of it.
    EXPECT_EQ(heap.eval("JSON.stringify(second.image) + ' ' + (second.ref instanceof Image) + ' ' + (second.multiTexRef[0] === second.ref)"),
              "[{\"name\":\"b.png\"}] true true");
}

// Numbers are padded to six digits so that sorting as text agrees with sorting as numbers: '12'
// would come before '7', but '000007' comes before '000012'. Values outside 0 to 99999 are pulled
// to the nearer limit with a warning.
TEST_F(SceneTest, LayerKeysSortAsTextAndNumbersAreClamped) {
    heap.eval("var loader = new Loader();");
    struct Case {
        const char* layer;
        const char* key;
    };
    // Each layer is script source, so 7 is a number while 'b' needs its inner quotes to be a
    // string. Strings pass through as they are, which lets an already padded key such as '000003'
    // be given again. An object or NaN has no usable key and gives undefined, which eval returns
    // as the text 'undefined'.
    const Case cases[] = {{"7", "000007"}, {"12", "000012"}, {"0", "000000"}, {"99999", "099999"},
                          {"100000", "099999"}, {"-5", "000000"}, {"'b'", "b"}, {"'000003'", "000003"},
                          {"{}", "undefined"}, {"NaN", "undefined"}};
    for (const Case& c : cases) {
        EXPECT_EQ(heap.eval(std::string("loader.getLayerString(") + c.layer + ")"), c.key) << c.layer;
    }
    EXPECT_EQ(heap.logged("loggerWarning"),
              (Calls{"Invalid layer '100000'. Clamped to '99999'", "Invalid layer '-5'. Clamped to '0'",
                     "Invalid layer '[object Object]'", "Invalid layer 'NaN'"}));

    // 'w.png' names no layer and lands in layer 1, although the definition before it is in layer
    // 7: unlike times, the layer is not inherited. Letters sort after digits, so 'b' comes last.
    load("[{layer: 12, image: 'x.png'}, {layer: 'b', image: 'y.png'}, {layer: 7, image: 'z.png'}, {image: 'w.png'}]");
    EXPECT_EQ(layerKeys(), "000001 000007 000012 b");
}

// The frame buffer must be bound before the animation draws and released after it, so the
// definition is stored between two fbo definitions that share its times. By default all three sit
// in the animation's own layer with the actions begin and unbind. Q moves its pair to layers 0 and
// 9, so whatever is drawn between those layers goes into the buffer too.
TEST_F(SceneTest, PassToFboWrapsTheAnimationInBeginAndUnbind) {
    load("[{layer: 5, start: 1, duration: 2, image: 'a.png', passToFbo: {name: 'P'}},"
         " {layer: 6, start: 1, duration: 2, image: 'b.png', passToFbo: {name: 'Q', beginLayer: 0, endLayer: 9,"
         "  beginAction: 'begin', endAction: 'end'}}]");
    EXPECT_EQ(contents("000005"), "begin:P a.png unbind:P");
    EXPECT_EQ(times("000005"), "1-3/2 1-3/2 1-3/2");
    EXPECT_EQ(contents("000000") + " | " + contents("000006") + " | " + contents("000009"), "begin:Q | b.png | end:Q");
}

// Several shaders need named buffers to hand the picture from one to the next, and those names
// come from passToFbo. Without it the definition is rejected and does not enter its layer, which
// is why the layer reads as empty.
TEST_F(SceneTest, ShaderArrayNeedsPassToFbo) {
    load("[{start: 0, duration: 1, image: 'a.png', shader: [{name: 'a.fs'}, {name: 'b.fs'}]}]");
    EXPECT_EQ(times("000001"), "");
    EXPECT_EQ(heap.calls({"windowSetTitle"}), Calls{"windowSetTitle(\"PARSE ERROR\")"});
    EXPECT_EQ(heap.logged("loggerError"), Calls{"PARSE ERROR: passToFbo must be declared when declaring animation shaders as an Array."});
    // The whole definition only at DEBUG.
    EXPECT_EQ(definitionDump().rfind("ERROR JSON: {\n  \"start\": 0,", 0), 0u) << definitionDump();
}

// Three shaders become three passes. Each pass except the last draws into a buffer named after P
// with its number, and the next pass reads that buffer's color, so the order in the layer is what
// makes the chain work. The first pass reads the original image and the last one writes to P
// itself, where a later definition would look for the result.
TEST_F(SceneTest, ShaderArrayRendersAPassChain) {
    load("[{layer: 5, start: 0, duration: 9, image: 'input.color.fbo', passToFbo: {name: 'P'},"
         "  shader: [{name: 's0.fs'}, {name: 's1.fs'}, {name: 's2.fs'}]}]");
    EXPECT_EQ(contents("000005"),
              "begin:P_pass_0 s0.fs<input.color.fbo unbind:P_pass_0 "
              "begin:P_pass_1 s1.fs<P_pass_0.color.fbo unbind:P_pass_1 "
              "begin:P s2.fs<P_pass_1.color.fbo unbind:P");
    // The filter drops the begin and unbind definitions, which have no shader. Every pass has a
    // program named after its shader and a native handle.
    EXPECT_EQ(heap.eval("loader.scenes.Default.animationLayers['000005'].filter(function (a) { return a.shader; })"
                        ".map(function (a) { return a.shader.programName + ':' + (a.shader.ref.ptr !== undefined); }).join(' ')"),
              "s0.fs:true s1.fs:true s2.fs:true");
}

// Progress is counted per unique name. 'a.png' is used by two definitions and appears once, and
// the text of an initFunction counts as a resource under its own source. Of a list of names one
// stands for the whole entry: 'a.png' for the two images, 'x.fs' for the shader pair.
TEST_F(SceneTest, ResourcesAreAnnouncedOnceAndReportedLoaded) {
    load("[{start: 0, duration: 1, image: {name: 'a.png'}}, {start: 0, duration: 1, image: ['a.png', 'b.png']},"
         " {start: 0, duration: 1, object: 'ship.obj', initFunction: '{ return 1; }'},"
         " {start: 0, duration: 1, fbo: {name: 'buffer', action: 'begin'}},"
         " {start: 0, duration: 1, image: 'c.png', shader: {name: ['x.vs', 'x.fs']}}]");
    EXPECT_EQ(heap.eval("Object.keys(loader.resourceUniqueList).join(' ')"), "a.png ship.obj { return 1; } buffer x.fs c.png");
    // The value kept for each name turns true once it has been reported loaded, so after
    // processing none may be left over.
    EXPECT_TRUE(heap.truth("Object.keys(loader.resourceUniqueList).every(function (k) { return loader.resourceUniqueList[k]; })"));
    // Both native functions are called once for each of the six names, not once for each
    // definition.
    EXPECT_EQ(heap.calls({"setResourceCount"}).size(), 6u);
    EXPECT_EQ(heap.calls({"notifyResourceLoaded"}).size(), 6u);
    // Joined with ||, one check covers three refusals: a name already announced, a name already
    // reported loaded, and no name at all.
    EXPECT_FALSE(heap.truth("loader.addNotifyResource('a.png') || loader.notifyResourceLoaded('a.png') || loader.addNotifyResource(undefined)"));
}

// Definitions added before the first setScene belong to 'Default', which has no frame buffer of
// its own. The second setScene('s1', ...) makes that scene active again but does not change how it
// was set up, so its frame buffer stays despite useFbo: false.
TEST_F(SceneTest, ScenesWithAndWithoutFrameBuffer) {
    heap.eval("var loader = new Loader(); loader.addAnimation({start: 0, duration: 1, image: 'a.png'});"
              "loader.setScene('s1'); loader.addAnimation({start: 0, duration: 1, image: 'b.png'});"
              "loader.setScene('s2', {useFbo: false, initFunction: \"{loggerInfo('init ' + animation.name);}\"});"
              "loader.setScene('s1', {useFbo: false}); loader.processAnimation();");
    EXPECT_EQ(layerKeys("Default"), "000001");
    // Keys 000000 and 099999 are the lowest and highest a numbered layer can get, so the begin and
    // the unbind enclose everything drawn in numbered layers.
    EXPECT_EQ(layerKeys("s1"), "000000 000001 099999");
    EXPECT_EQ(contents("000000", "s1") + " " + contents("099999", "s1"), "begin:s1SceneFbo unbind:s1SceneFbo");
    EXPECT_EQ(heap.eval("loader.activeScene.name + ' ' + loader.scenes.s1.animationLayers['000000'][0].end"), "s1 9999");
    // Inside a scene's initFunction the name animation refers to the scene, hence its name 's2'.
    EXPECT_EQ(heap.logged("loggerInfo"), Calls{"init s2"});
    EXPECT_EQ(heap.logged("loggerTrace"), Calls{"No timeline defined, adding default timeline"});
    // Without a timeline of its own the demo plays all scenes together: each is put in layer 1
    // from time 0, in the order in which the scenes were first used.
    EXPECT_EQ(heap.eval("Object.keys(loader.timeline).join(' ') + ': ' + loader.timeline['000001'].map(function (e) {"
                        " return e.scene + '@' + e.start + '+' + e.duration; }).join(' ')"),
              "000001: Default@0+9999 s1@0+9999 s2@0+9999");
    EXPECT_EQ(heap.logged("loggerDebug"),
              (Calls{"Processing animations for scene 'Default'", "Processing animations for scene 's1'",
                     "Processing animations for scene 's2'"}));
}

// A scene that draws into a frame buffer nobody shows leaves the screen black: one warning at
// load says how to show it. Shown by another scene (as an image, a pass's input, or in code),
// it is quiet.
TEST_F(SceneTest, SceneWhoseFrameBufferNoOtherSceneShowsIsWarnedAbout) {
    // Three scenes keep the default frame buffer. 'shown' is used as an image by 'screen', and
    // 'coded' is merely named in the text of a runFunction, which is enough to count as shown.
    // That leaves 'hidden', whose buffer name appears in no other scene.
    heap.eval("var loader = new Loader();"
              "loader.setScene('hidden'); loader.addAnimation({start: 0, duration: 1, image: 'a.png'});"
              "loader.setScene('shown'); loader.addAnimation({start: 0, duration: 1, image: 'b.png'});"
              "loader.setScene('coded'); loader.addAnimation({start: 0, duration: 1, image: 'c.png'});"
              "loader.setScene('screen', {useFbo: false});"
              "loader.addAnimation([{start: 0, duration: 1, image: 'shownSceneFbo.color.fbo'},"
              "  {start: 0, duration: 1, image: 'd.png', runFunction: \"{ var f = 'codedSceneFbo'; }\"}]);"
              "loader.processAnimation();");
    Calls warnings = heap.logged("loggerWarning");
    // Must stop the test when it fails, since the next check reads element 0.
    ASSERT_EQ(warnings.size(), 1u) << ::testing::PrintToString(warnings);
    EXPECT_EQ(warnings[0], "Scene 'hidden' draws into its frame buffer 'hiddenSceneFbo', which no other scene shows, so it is not "
                           "seen. Show it with {image: 'hiddenSceneFbo.color.fbo'} in a scene set up with setScene(name, "
                           "{useFbo: false}), or draw this scene on the screen with setScene('hidden', {useFbo: false}).");
}

// A list and a single object are both accepted. The element without a layer goes to layer 1 and
// ends up first, although it was added last, and no processAnimation is needed for the sorting.
// Missing times become start 0 and duration 9999, while the given start 3 is kept.
TEST_F(SceneTest, TimelineElementsGetDefaultsAndSortByLayer) {
    heap.eval("var loader = new Loader(); loader.addSceneToTimeline([{scene: 'b', layer: 12}, {scene: 'a', layer: 7, start: 3}]);"
              "loader.addSceneToTimeline({scene: 'c'});");
    EXPECT_EQ(heap.eval("Object.keys(loader.timeline).join(' ')"), "000001 000007 000012");
    EXPECT_EQ(heap.eval("var e = loader.timeline['000007'][0]; e.start + '+' + e.duration + ' ' + loader.timeline['000001'][0].start"),
              "3+9999 0");
}

// Unlike the parse error above, a resource error leaves the definition in its layer with the
// message in its error field. The shape takes the place of a file, so loadObject is not tried with
// the name 'cube'.
TEST_F(SceneTest, UnavailableShapeIsAResourceError) {
    load("[{start: 0, duration: 1, object: 'cube', shape: {type: 'CUBE'}}]");
    EXPECT_EQ(heap.calls({"windowSetTitle"}), Calls{"windowSetTitle(\"RESOURCE ERROR\")"});
    EXPECT_EQ(heap.logged("loggerError"), Calls{"RESOURCE ERROR: Could not load cube"});
    EXPECT_EQ(definitionDump().rfind("ERROR JSON: {", 0), 0u);
    EXPECT_EQ(heap.eval("loader.scenes.Default.animationLayers['000001'][0].error"), "Could not load cube");
    EXPECT_TRUE(heap.calls({"loadObject"}).empty());
}

// The settings fps, camera and clearDepthBuffer are filled in on the definition and handed on to
// its model in ref.
TEST_F(SceneTest, ObjectDefaultsAndNodeLists) {
    load("[{start: 2, duration: 4, object: 'ship.obj', objectLighting: true,"
         "  nodes: {wing: {position: [{x: 1}, {duration: 1, y: 2}]}}}, {start: 0, duration: 1, objectFunction: '{}'}]");
    heap.eval("var ship = loader.scenes.Default.animationLayers['000001'][0];"
              "var custom = loader.scenes.Default.animationLayers['000001'][1];");
    EXPECT_EQ(heap.eval("[ship.type, ship.fps, ship.camera, ship.clearDepthBuffer, ship.ref.cameraName, ship.ref.fps,"
                        " ship.ref.clearDepthBuffer].join(',')"),
              "object,0,Camera01,false,Camera01,0,false");
    // Lists inside nodes follow the same rules as the others. The first entry starts with the
    // animation at 2 and has no length; the second goes on from there for 1 and keeps x 1 while it
    // sets y 2.
    EXPECT_EQ(heap.eval("ship.nodes.wing.position.map(function (p) { return [p.x, p.y, p.z].join(',') + '@' + p.start + '-' + p.end; }).join(' ')"),
              "1,0,0@2-2 1,2,0@2-3");
    // Index 1, because the message about processing the scene is logged first.
    EXPECT_EQ(heap.logged("loggerDebug")[1], "useObjectLighting not implemented");
    // An objectFunction without an object name still gets a Model, with nothing loaded from a file
    // and no error.
    EXPECT_EQ(heap.eval("custom.type + ' ' + custom.error + ' ' + (custom.ref instanceof Model)"), "object undefined true");
}

// Default positions depend on the kind: a camera sits at z 2 and a light at z 1. Sync flags that
// are not given are true, so the camera's sync covers everything but the target that was switched
// off.
TEST_F(SceneTest, CameraLightAndTextDefaults) {
    load("[{start: 0, duration: 1, camera: 'cam', position: [{x: 1}], sync: {name: 's', target: false}},"
         " {start: 0, duration: 1, light: {index: 1, action: 'begin'}, position: [{x: 3}], ambientColor: [{r: 10}]},"
         " {start: 0, duration: 1, text: {string: 'hi', perspective: '3d', name: 'font.ttf'}, clearDepthBuffer: true},"
         " {start: 0, duration: 1, text: {string: 'flat'}}]");
    heap.eval("var layer = loader.scenes.Default.animationLayers['000001'];");
    EXPECT_EQ(heap.eval("var c = layer[0]; var p = c.perspective[0]; [c.type, p.fov, p.aspect, p.near, p.far, c.position[0].z,"
                        " c.sync.all, c.sync.perspective, c.sync.position, c.sync.target, c.sync.up].join(',')"),
              "camera,45,1.5,1,1000,2,true,true,true,false,true");
    // Constructing a Light with a known index gives back the existing object, so all definitions
    // with index 1 share one light.
    EXPECT_EQ(heap.eval("var l = layer[1]; [l.type, l.ref === new Light(1), l.position[0].z, l.ambientColor[0].r, l.ambientColor[0].a].join(',')"),
              "light,true,1,10,255");
    // The flag written as true reads back as 1, so it has been turned into a number.
    EXPECT_EQ(heap.eval("var t = layer[2]; [t.type, t.clearDepthBuffer, t.align, layer[3].text.perspective].join(',')"), "text,1,1,2d");
    // A single call for two texts: the one without a font name sets no font.
    EXPECT_EQ(heap.calls({"setTextFont"}), Calls{"setTextFont(\"font.ttf\")"});
}

// The settings written under video end up on a wrapper that belongs to that image alone, with the
// Video in its ref. The next entry, 'mask.png', must not pick them up. The clip is first loaded as
// an image and then opened as a video under the same file name.
TEST_F(SceneTest, VideoEntriesGetTheirOwnVideoWrapper) {
    load("[{start: 0, duration: 1, image: [{name: 'clip.ogv', video: {loop: 1}}, 'mask.png']}]");
    heap.eval("var a = loader.scenes.Default.animationLayers['000001'][0];");
    EXPECT_TRUE(heap.truth("a.ref.video.ref instanceof Video && a.ref.video.loop === 1 && a.ref.video.ref.filename === 'clip.ogv'"));
    EXPECT_TRUE(heap.truth("a.multiTexRef.length === 2 && a.multiTexRef[1].filename === 'mask.png' && a.multiTexRef[1].video === undefined"));
    EXPECT_EQ(heap.calls({"imageLoadImage", "videoLoad"}),
              (Calls{"imageLoadImage(\"clip.ogv\")", "videoLoad(\"clip.ogv\")", "imageLoadImage(\"mask.png\")"}));
}

TEST_F(SceneTest, MissingImageIsAResourceErrorAndLoadingGoesOn) {
    // Names set in testMissing fail to load in the test heap.
    heap.eval("testMissing['gone.png'] = true;");
    // In a joined list undefined becomes empty text, so the trailing '|' below means that
    // 'here.png' has no error.
    load("[{start: 0, duration: 1, image: 'gone.png'}, {start: 0, duration: 1, image: 'here.png'}]");
    EXPECT_EQ(heap.eval("loader.scenes.Default.animationLayers['000001'].map(function (a) { return a.error; }).join('|')"),
              "Could not load gone.png|");
    // The layer still draws: a placeholder shows where the picture is missing.
    EXPECT_TRUE(heap.truth("var gone = loader.scenes.Default.animationLayers['000001'][0].ref;"
                           "gone.placeholder === true && gone.ptr !== undefined"));
    // The placeholder is loaded at the moment of the failure, before the next definition is looked
    // at.
    EXPECT_EQ(heap.calls({"imageLoadImage"}),
              (Calls{"imageLoadImage(\"gone.png\")", "imageLoadImage(\"_embedded/missingImage.png\")", "imageLoadImage(\"here.png\")"}));
}

// The null entry is last in the list but its error comes first, because it is turned away before
// the first definition's initFunction runs. The wrongly typed nodes, sync and text of 'b.png' do
// not keep its image from loading.
TEST_F(SceneTest, ExceptionInOneDefinitionIsReportedWithItsPlaceAndTheOthersLoad) {
    load("[{start: 0, duration: 1, image: 'a.png', initFunction: '{ throw new Error(\"bad init\"); }'},"
         " {start: 0, duration: 1, layer: 4, image: 'b.png', nodes: 5, sync: 'x', text: 3},"
         " {image: 'c.png'}, null]");
    auto errors = heap.logged("loggerError");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "PARSE ERROR: Animation definition must be an object in scene 'Default'");
    EXPECT_EQ(errors[1], "SCRIPT ERROR: Could not process animation in scene 'Default', layer '000001': Error: bad init");
    EXPECT_NE(definitionDump().find("\"initFunction\": \"{ throw new Error(\\\"bad init\\\"); }\""),
              std::string::npos);
    // The failed 'a.png' keeps its place and times. 'c.png' continues from 'b.png', which ends at
    // 1 in layer 4, and null takes no part in the chain.
    EXPECT_EQ(times("000001"), "0-1/1 1-2/1");
    EXPECT_TRUE(heap.truth("loader.scenes.Default.animationLayers['000001'][1].ref.ptr !== undefined"));
    EXPECT_TRUE(heap.truth("loader.scenes.Default.animationLayers['000004'][0].ref.ptr !== undefined"));
}

// Events are polled before the exit is asked about, and one positive answer ends the loading
// before the first image is read.
TEST_F(SceneTest, UserExitStopsProcessing) {
    heap.eval("testUserExit = true;");
    load("[{start: 0, duration: 1, image: 'a.png'}]");
    EXPECT_TRUE(heap.calls({"imageLoadImage"}).empty());
    EXPECT_EQ(heap.calls({"inputPollEvents", "inputIsUserExit"}), (Calls{"inputPollEvents()", "inputIsUserExit()"}));
}

// The image itself loads, so the error comes from the graphics state and is noted on the
// definition as well as logged.
TEST_F(SceneTest, GraphicsErrorDuringLoadingIsNoted) {
    heap.eval("testGlError = true;");
    load("[{start: 0, duration: 1, image: 'a.png'}]");
    EXPECT_EQ(heap.eval("loader.scenes.Default.animationLayers['000001'][0].error"),
              "Graphics handling error occurred during loading");
    ASSERT_EQ(heap.logged("loggerWarning").size(), 1u);
    EXPECT_EQ(heap.logged("loggerWarning")[0].rfind("Graphics error in: {\n", 0), 0u);
}

// Creates no loader itself, because Effect.init makes one for each class it is given.
class EffectTest : public ::testing::Test {
protected:
    test::FrameworkHeap heap;
};

TEST_F(EffectTest, InitRunAndDeinitDriveTheDemoClass) {
    // Demo is found by its global name. Its init already uses this.loader, so the loader has to be
    // attached before init is called.
    heap.eval("var Demo = function () {};"
              "Demo.prototype.init = function () { loggerInfo('init');"
              "  this.loader.addAnimation({start: 0, duration: 5, image: 'a.png',"
              "    deinitFunction: \"{loggerInfo('deinit ' + animation.image[0].name);}\"});"
              "  this.loader.addAnimation({start: 0, duration: 5, image: 'gone.png', deinitFunction: \"{loggerInfo('skipped');}\"}); };"
              "testMissing['gone.png'] = true;"
              "Effect.init('Demo');");
    EXPECT_TRUE(heap.truth("Effect.effects.Demo.loader instanceof Loader && Effect.effects.Demo.player instanceof Player"));
    // The missing picture is replaced by the placeholder.
    EXPECT_EQ(heap.calls({"imageLoadImage"}), (Calls{"imageLoadImage(\"a.png\")", "imageLoadImage(\"gone.png\")",
                                                      "imageLoadImage(\"_embedded/missingImage.png\")"}));
    // This drops the log lines as well; otherwise the 'init' line would still be in the list
    // compared below.
    heap.clearCalls();
    // A definition with a load error skips its deinitFunction.
    heap.eval("Effect.deinit('Demo');");
    EXPECT_EQ(heap.logged("loggerInfo"), Calls{"deinit a.png"});
    EXPECT_EQ(heap.eval("Effect.effects.Demo"), "undefined");
    // Deinit removes the entry, so running the effect afterwards throws instead of drawing with
    // released state. The name can be initialized again.
    EXPECT_EQ(heap.thrown("Effect.run('Demo')").rfind("Error: Effect 'Demo' is not initialized (", 0), 0u);

    // The first clean frame clears load errors.
    heap.eval("Effect.init('Demo'); testTime = 1;");
    heap.clearCalls();
    heap.eval("Effect.run('Demo');");
    // The second init's quads: "a.png" and the placeholder drawn in place of "gone.png".
    EXPECT_EQ(heap.calls({"drawTexture"}), (Calls{"drawTexture(#3)", "drawTexture(#4)"}));
    heap.clearCalls();
    heap.eval("Effect.deinit('Demo');");
    // The frame has cleared the error of 'gone.png', so its deinitFunction now runs and logs its
    // text, 'skipped'.
    EXPECT_EQ(heap.logged("loggerInfo"), (Calls{"deinit a.png", "skipped"}));
}

// A player set in the constructor is kept. The Demo's own postInit takes the place of the step
// that processes the definitions, so 'a.png' is added but not loaded.
TEST_F(EffectTest, OwnPostInitRunAndDeinitReplaceTheDefaults) {
    heap.eval("var Demo = function () { this.player = 'mine'; };"
              "Demo.prototype.init = function () { this.loader.addAnimation({start: 0, duration: 5, image: 'a.png'}); };"
              "Demo.prototype.postInit = function () { loggerInfo('postInit ' + this.player); };"
              "Demo.prototype.run = function () { loggerInfo('run'); };"
              "Demo.prototype.deinit = function () { loggerInfo('deinit'); };"
              "Effect.init('Demo'); Effect.run('Demo'); Effect.deinit('Demo');");
    EXPECT_EQ(heap.logged("loggerInfo"), (Calls{"postInit mine", "run", "deinit"}));
    EXPECT_TRUE(heap.calls({"imageLoadImage"}).empty());
}

}  // namespace
