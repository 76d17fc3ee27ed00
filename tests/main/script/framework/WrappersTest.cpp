/*
 * Checks the framework's script wrappers by the native calls they make. A test evaluates script in
 * a FrameworkHeap, then compares calls(), the recorded natives written as text in call order, with
 * an exact list. Reading calls() does not empty the record, so a test that wants just its latest
 * step calls clearCalls() first. Handles print as # and their number, which testHandle(n) sets
 * directly. Script globals such as testMissing, testMissingUniforms and testMeshFails make chosen
 * natives fail, while testStacks shows whether pushes and pops balance.
 */
#include "FrameworkHeap.h"

#include <gtest/gtest.h>

namespace {

using Calls = std::vector<std::string>;

// GoogleTest builds a new fixture for each test, so a native one test replaces, such as meshNew,
// does not reach the next.
class WrappersTest : public ::testing::Test {
protected:
    test::FrameworkHeap heap;
};

TEST_F(WrappersTest, SingletonsAreTheFirstInstance) {
    // For objects === compares identity, so two new expressions are equal just when the
    // constructor hands back the instance it already has.
    for (const char* name : {"Graphics", "GL", "Timer", "TransformationMatrix"}) {
        EXPECT_TRUE(heap.truth(std::string("new ") + name + "() === new " + name + "()")) << name;
    }
    // The global gl is that same first instance, and its constants carry the GL_ values under
    // names without the prefix.
    EXPECT_TRUE(heap.truth("gl === new GL() && gl.DEPTH_BUFFER_BIT === GL_DEPTH_BUFFER_BIT && gl.ONE === GL_ONE && gl.SRC_ALPHA === GL_SRC_ALPHA"));
}

TEST_F(WrappersTest, GraphicsSingletonsCallTheirNatives) {
    // testTime is the time the scene native reports, so 12.5 has to travel through
    // getTimeInSeconds() into t. clearDepthBuffer() and viewReset() reach no drawing native: one
    // logs a warning, the other a debug line, and the expected list fixes both levels.
    heap.eval("testTime = 12.5; var t = new Timer().getTimeInSeconds(); new TransformationMatrix().push();"
              "new TransformationMatrix().pop(); new Graphics().pushState(); new Graphics().popState();"
              "new Graphics().setColor(1, 0.5, 0, 1); new Graphics().clearDepthBuffer(); new Graphics().viewReset();");
    EXPECT_EQ(heap.number("t"), 12.5);
    EXPECT_EQ(heap.calls(), (Calls{"getSceneTimeFromStart()", "glPushMatrix()", "glPopMatrix()", "glPushAttrib(3553)",
                                   "glPopAttrib()", "glColor4f(1,0.5,0,1)", "loggerWarning(\"clear not implemented\")",
                                   "loggerDebug(\"viewReset not implemented\")"}));
}

TEST_F(WrappersTest, PlaceholdersOnlyWarn) {
    for (const char* name : {"loadObjectBasicShape", "useObjectLighting", "fboStoreDepth", "timerSetTargetFps",
                             "addPlayerScene", "convertTimeToSeconds", "getObjectFromMemory", "setCameraTargetObject"}) {
        // Without this the record would still hold the placeholders of earlier passes, and the
        // one-entry comparison would fail from the second pass on.
        heap.clearCalls();
        // eval returns the result as text, so a function that returns nothing gives "undefined".
        // The two arguments show that a placeholder accepts a call with parameters without
        // throwing.
        EXPECT_EQ(heap.eval(std::string(name) + "(1, 2)"), "undefined");
        EXPECT_EQ(heap.calls(), Calls{std::string("loggerWarning(\"") + name + " not implemented\")"});
    }
    heap.eval("debugErrorPrint('e'); debugWarningPrint('w'); debugInfoPrint('i'); debugPrint('d'); threadWaitAsyncCalls();");
    // The record was last cleared before the final pass of the loop, so that pass's warning stands
    // first. threadWaitAsyncCalls() adds no entry.
    EXPECT_EQ(heap.calls(), (Calls{"loggerWarning(\"setCameraTargetObject not implemented\")", "loggerError(\"e\")",
                                   "loggerWarning(\"w\")", "loggerInfo(\"i\")", "loggerDebug(\"d\")"}));
    EXPECT_EQ(heap.eval("Constants.Align.CENTER + ',' + Constants.Align.RIGHT"), "1,5");
}

TEST_F(WrappersTest, LightIsOnePerIndexAndRefusesBadIndices) {
    // The constructor returns the element of lights at the given index, so settings made through
    // one new Light(2) are seen by the next.
    EXPECT_TRUE(heap.truth("new Light(2) === new Light(2) && lights[2] === new Light(2)"));
    EXPECT_FALSE(heap.truth("new Light(1) === new Light(2)"));
    heap.eval("new Light(2).setDiffuseColor(255, 128, 0, 255); new Light(2).setGenerateShadowMap(true); new Light(2).enable();");
    // The light's index goes first in each call. Colours stay in the 0 to 255 range, and the
    // boolean true is sent as 1.
    EXPECT_EQ(heap.calls(), (Calls{"lightSetDiffuseColor(2,255,128,0,255)", "lightSetGenerateShadowMap(2,1)", "lightSetOn(2)"}));

    // 5 and -1 fall outside the range. '2' is refused for its type, although the number 2 is
    // accepted above, and NaN is refused although it is a number.
    for (const char* index : {"5", "-1", "'2'", "undefined", "NaN"}) {
        heap.clearCalls();
        heap.eval(std::string("var bad = new Light(") + index + "); bad.enable(); bad.setPosition(1, 2, 3);");
        // The error is the sole entry, so enable() and setPosition() on a refused light send
        // nothing. String() runs in the heap to spell the index as the message does, for example
        // "index:NaN".
        EXPECT_EQ(heap.calls(), Calls{std::string("loggerError(\"Light index is incorrect. index:") +
                                      heap.eval(std::string("String(") + index + ")") + "\")"})
            << index;
        // A refused index must not quietly fall back to the first light, or a wrong script would
        // change a light it never named.
        EXPECT_FALSE(heap.truth("bad === lights[0]"));
    }
}

TEST_F(WrappersTest, ImageSendsHandleAndPerspectiveFlag) {
    // The native's flag means the opposite of the wrapper's: setPerspective2d(true) sends 0 and
    // false sends 1. The string 'true' also sends 1, because it is not the boolean true.
    heap.eval("var image = new Image(); var loaded = image.load('a.png');"
              "image.setPerspective2d(true); image.setPerspective2d('true'); image.setPerspective2d(false);"
              "image.setColor(255, 0, 0, 128); image.setUnitTexture(1, testHandle(9)); image.draw();");
    EXPECT_TRUE(heap.truth("loaded && image.filename === 'a.png'"));
    EXPECT_EQ(heap.calls(), (Calls{"imageLoadImage(\"a.png\")", "setTexturePerspective3d(#1,0)",
                                   "setTexturePerspective3d(#1,1)", "setTexturePerspective3d(#1,1)",
                                   "setTextureColor(#1,255,0,0,128)", "setTextureUnitTexture(#1,1,#9)", "drawTexture(#1)"}));

    heap.clearCalls();
    // testMissing is keyed by file name and makes the load fail. The image then has no handle, so
    // draw() passes undefined on instead of throwing.
    heap.eval("testMissing['gone.png'] = true; var missing = new Image(); var ok = missing.load('gone.png'); missing.draw();");
    EXPECT_FALSE(heap.truth("ok"));
    EXPECT_EQ(heap.calls(), (Calls{"imageLoadImage(\"gone.png\")", "drawTexture(undefined)"}));
}

TEST_F(WrappersTest, ModelScalesColourToUnitRange) {
    // Each colour part is divided by 255, so 255, 0, 0, 255 arrives as 1,0,0,1, unlike the image
    // colour above, which is sent unscaled. Camera name and fps are kept in the model and sent
    // with each later draw. The last draw argument is the depth-clear flag, 1 until
    // setClearDepthBuffer(false) turns it to 0.
    heap.eval("var model = new Model(); model.load('ship.obj'); model.setColor(255, 0, 0, 255);"
              "model.setCameraName('Camera01'); model.setFps(3); model.draw(); model.setClearDepthBuffer(false); model.draw();"
              "model.setNodeRotation('wing', 90, 0, 0, 1, 0, 0);");
    EXPECT_EQ(heap.calls(), (Calls{"loadObject(\"ship.obj\")", "setObjectColor(#1,1,0,0,1)",
                                   "drawObject(#1,\"Camera01\",3,1)", "drawObject(#1,\"Camera01\",3,0)",
                                   "setObjectNodeRotation(#1,\"wing\",90,0,0,1,0,0)"}));
}

TEST_F(WrappersTest, MeshDrawsAllByDefaultAndDropsItsHandleOnDelete) {
    // draw() without arguments sends the full range 0 to 1. The texture is passed as an object
    // whose ptr holds the handle, and the trailing 0 is sent although the script gives no value
    // for it. After delete the wrapper forgets its handle, so the last draw sends undefined and
    // not the number of a deleted mesh.
    heap.eval("var mesh = new Mesh(); mesh.addVertex(1, 2, 3); mesh.draw(); mesh.draw(0.25, 0.5);"
              "mesh.setMaterialTexture({ptr: testHandle(8)}); mesh['delete'](); mesh.draw();");
    EXPECT_EQ(heap.calls(), (Calls{"meshNew()", "meshAddVertex(#1,1,2,3)", "meshDraw(#1,0,1)", "meshDraw(#1,0.25,0.5)",
                                   "meshMaterialSetTexture(#1,#8,0)", "meshDelete(#1)", "meshDraw(undefined,0,1)"}));
}

TEST_F(WrappersTest, MeshFailureIsAnErrorTheScriptCanCatch) {
    heap.eval("testMeshFails = true;");
    // thrown() gives the text of the error that escaped the script, and an empty string when none
    // did.
    EXPECT_EQ(heap.thrown("new Mesh()"), "Error: Could not initialize Mesh");
    EXPECT_EQ(heap.eval("var caught; try { new Mesh(); } catch (e) { caught = e.message; } caught"),
              "Could not initialize Mesh");
    // The failure has to reach the script as an ordinary Error; a fatal log entry beside it would
    // report a case the script has handled.
    EXPECT_TRUE(heap.logged("loggerFatal").empty());
    // The engine's null handle is a null pointer value.
    heap.eval("meshNew = function () { return {ptr: testHandle(0)}; };");
    // Here meshNew does return an object, so the constructor has to look at the pointer inside it
    // and not just at whether something came back.
    EXPECT_EQ(heap.thrown("new Mesh()"), "Error: Could not initialize Mesh");
}

TEST_F(WrappersTest, FboInitReportsAFailedFrameBufferInsteadOfThrowing) {
    // Success fills three fields: the name, the handle, and a color that is a real Image and so
    // can be used wherever the script uses one.
    heap.eval("var fbo = new Fbo(); var ok = fbo.init('glow');");
    EXPECT_TRUE(heap.truth("ok && fbo.name === 'glow' && fbo.color instanceof Image && fbo.color.id === 40"));
    // 'pointer' is Duktape's own typeof result for a plain pointer value; a pointer wrapped in an
    // object would give 'object'.
    EXPECT_TRUE(heap.truth("typeof fbo.ptr === 'pointer' && typeof fbo.color.ptr === 'pointer'"));

    heap.eval("testMissing.broken = true;");
    heap.clearCalls();
    // The empty string means nothing was thrown. init() returns a false value and leaves ptr and
    // color undefined, so a demo that ignores the result goes on, and its bind and unbind calls
    // pass undefined.
    EXPECT_EQ(heap.thrown("var bad = new Fbo(); var badOk = bad.init('broken'); bad.bind(); bad.unbind();"), "");
    EXPECT_FALSE(heap.truth("badOk"));
    EXPECT_TRUE(heap.truth("bad.ptr === undefined && bad.color === undefined"));
    EXPECT_EQ(heap.calls(), (Calls{"fboInit(\"broken\")", "loggerError(\"Could not initialize FBO 'broken'\")",
                                   "fboBind(undefined)", "fboUnbind(undefined)"}));

    heap.eval("fboInit = function () { return {ptr: testHandle(0), color: {}}; };");
    // A result with a null pointer counts as a failure even though it brings a color object.
    EXPECT_FALSE(heap.truth("new Fbo().init('null')"));
}

TEST_F(WrappersTest, TextVideoCameraInputAndSocketForwardToTheirNatives) {
    // Text and Camera natives take no handle, while Video and Socket send theirs first. Handle
    // numbers rise with each object created in the heap, so the video is #1 and the socket #2.
    // Text inverts its perspective flag as Image does, and a deleted socket passes undefined from
    // then on.
    heap.eval("var text = new Text(); text.setPerspective2d(true); text.setScale(2, 2, 1); text.draw();"
              "var video = new Video(); video.load('clip.ogv'); video.setLoop(1); video.play();"
              "var camera = new Camera(); camera.setPerspective(45, 1.5, 1, 1000); camera.setPositionObject();"
              "var input = new Input(); input.setUserExit(true); var exit = input.isUserExit();"
              "var socket = new Socket(); socket.setType(SocketType.UDP); socket['delete'](); socket.setPort(1);");
    EXPECT_TRUE(heap.truth("exit === true && socket.ptr === undefined"));
    EXPECT_EQ(heap.calls(), (Calls{"setTextPerspective3d(0)", "setTextSize(2,2,1)", "drawText()", "videoLoad(\"clip.ogv\")",
                                   "videoSetLoop(#1,1)", "videoPlay(#1)", "setCameraPerspective(45,1.5,1,1000)",
                                   "loggerDebug(\"setPositionObject not implemented\")", "inputSetUserExit(true)",
                                   "inputIsUserExit()", "socketNew()", "socketSetType(#2,1)", "socketDelete(#2)",
                                   "socketSetPort(undefined,1)"}));
    // The input flag takes a boolean only; a non-empty string is truthy in script but throws here.
    EXPECT_NE(heap.thrown("new Input().setUserExit('yes')"), "");

    // A demo's `loop: true` loops: the native's unsigned flag would read a boolean as 0.
    heap.clearCalls();
    // true is turned into 1 before the call. false and 0 go through unchanged, since the native
    // reads both as 0.
    heap.eval("video.setLoop(true); video.setLoop(false); video.setLoop(0);");
    EXPECT_EQ(heap.calls({"videoSetLoop"}), (Calls{"videoSetLoop(#1,1)", "videoSetLoop(#1,false)", "videoSetLoop(#1,0)"}));
}

class ShaderTest : public ::testing::Test {
protected:
    test::FrameworkHeap heap;

    // Wraps one variable definition, pasted in as script source, in the smallest animation
    // enableShader accepts, and returns just the uniform calls. Clearing first lets a test call it
    // repeatedly and see one definition's result at a time.
    std::vector<std::string> uniformCalls(const std::string& variable) {
        heap.clearCalls();
        heap.eval("Shader.enableShader({shader: {ref: {ptr: testHandle(3)}, variable: [" + variable + "]}});");
        return heap.calls({"glUniformf", "glUniformi"});
    }
};

TEST_F(ShaderTest, UniformValuesNeedOneToFourValues) {
    // The first argument is the uniform's location, 7 in these tests, followed by one argument per
    // value. Five values or none have no matching uniform call, so nothing is sent.
    EXPECT_EQ(uniformCalls("{name: 'a', value: [1, 2, 3, 4]}"), Calls{"glUniformf(7,1,2,3,4)"});
    EXPECT_EQ(uniformCalls("{name: 'a', value: [1, 2, 3, 4, 5]}"), Calls{});
    EXPECT_EQ(uniformCalls("{name: 'a', value: []}"), Calls{});
    // The type field picks the integer call; without it the values go out as floats.
    EXPECT_EQ(uniformCalls("{name: 'n', type: 'int', value: [4]}"), Calls{"glUniformi(7,4)"});
    // A string in braces is run as a function body, and the array it returns supplies the values.
    EXPECT_EQ(uniformCalls("{name: 'c', value: '{return [0.5, 0.25];}'}"), Calls{"glUniformf(7,0.5,0.25)"});
    // Inside a list an entry may be code as well, and that code can see the animation. The
    // definition has one variable, so its length gives 1, followed by the plain 2.
    EXPECT_EQ(uniformCalls("{name: 'c', value: ['{return animation.shader.variable.length;}', 2]}"),
              Calls{"glUniformf(7,1,2)"});
    // A string without the braces is not run, so there is no value to send.
    EXPECT_EQ(uniformCalls("{name: 'c', value: 'not code'}"), Calls{});
}

// A variable the program does not have sets nothing and is warned about once, with the line of
// the definition, until the program has it again; a program that never linked has said enough.
TEST_F(ShaderTest, AVariableTheProgramLacksIsOneWarningWithTheDefinitionsLine) {
    // 'amout' is reported missing while 'tint' exists, so a single enable passes through both
    // cases.
    heap.eval("var program = Shader.load({name: ['wave.fs'], programName: 'wave'});"
              "var animation = {sourcePlace: 'data/Demo.js:5', shader: {ref: program, programName: 'wave',"
              "  variable: [{name: 'amout', value: [0.5]}, {name: 'tint', value: [1]}]}};"
              "testMissingUniforms.amout = true;");
    heap.clearCalls();
    heap.eval("for (var i = 0; i < 3; i++) { Shader.enableShader(animation); }");
    EXPECT_EQ(heap.logged("loggerWarning"),
              Calls{"Shader variable 'amout' of the definition at data/Demo.js:5 is not in program 'wave': the shader does not "
                    "declare it as a uniform, or never uses it; check the name"});
    // 'tint' is set on each of the three enables: a missing variable does not stop the ones after
    // it.
    EXPECT_EQ(heap.calls({"glUniformf"}), (Calls{"glUniformf(7,1)", "glUniformf(7,1)", "glUniformf(7,1)"}));

    // Declared now, then dropped again: a second warning.
    heap.eval("testMissingUniforms.amout = false; Shader.enableShader(animation);"
              "testMissingUniforms.amout = true; Shader.enableShader(animation);");
    // The record was not cleared in between, so the count is the first warning plus the new one.
    EXPECT_EQ(heap.logged("loggerWarning").size(), 2u);

    heap.eval("var unlinked = {sourcePlace: 'data/Demo.js:8', shader: {ref: {ptr: testHandle(3)}, programName: 'broken',"
              "  variable: [{name: 'amout', value: [0.5]}]}};");
    heap.clearCalls();
    // 'amout' is still marked missing here, so the silence is due to the program and not to the
    // uniform being found.
    heap.eval("Shader.enableShader(unlinked);");
    EXPECT_TRUE(heap.logged("loggerWarning").empty());
}

TEST_F(ShaderTest, EnableBindsBeforeLookingUpUniformsAndDisableUnbinds) {
    heap.eval("var animation = {shader: {ref: {ptr: testHandle(3)}, variable: [{name: 'amount', value: [0.5]}]}};"
              "Shader.enableShader(animation); Shader.disableShader(animation);");
    // getUniformLocation receives a name and no program, so the program has to be in use before
    // the lookup.
    EXPECT_EQ(heap.calls(), (Calls{"shaderProgramUse(#3)", "getUniformLocation(\"amount\")", "glUniformf(7,0.5)",
                                   "disableShaderProgram(#3)"}));
}

TEST_F(ShaderTest, ProgramsAreSharedByName) {
    // A first load asks for the program by name, creates it, then loads and adds each file in list
    // order. Linking comes once, after the last file.
    heap.eval("var first = Shader.load({name: ['wave.vs', 'wave.fs'], programName: 'wave'});");
    EXPECT_EQ(heap.calls(), (Calls{"getShaderProgramFromMemory(\"wave\")", "shaderProgramLoad(\"wave\")",
                                   "shaderLoad(\"wave.vs\",\"wave.vs\")", "shaderProgramAddShaderByName(\"wave\",\"wave.vs\")",
                                   "shaderLoad(\"wave.fs\",\"wave.fs\")", "shaderProgramAddShaderByName(\"wave\",\"wave.fs\")",
                                   "shaderProgramAttachAndLink(#1)"}));
    heap.clearCalls();
    // The name alone decides: the program is found, so 'other.fs' is not loaded although the list
    // differs.
    heap.eval("var second = Shader.load({name: ['other.fs'], programName: 'wave'});");
    EXPECT_EQ(heap.calls(), Calls{"getShaderProgramFromMemory(\"wave\")"});
    EXPECT_TRUE(heap.truth("first.ptr === second.ptr"));

    heap.clearCalls();
    heap.eval("testMissing['missing.fs'] = true; Shader.load({name: ['missing.fs'], programName: 'broken'});");
    // A file that fails to load is not added to the program.
    EXPECT_EQ(heap.calls({"shaderProgramAddShaderByName"}), Calls{});
}

TEST(BindStackTest, UnwindPopsWhatWasPushedSinceTheMarkNewestFirst) {
    test::FrameworkHeap heap;
    // The two glPushAttrib calls lead to a single pop in the unwind, and fboBind(undefined) leads
    // to none. That leaves five entries: matrix, fbo, program #5, state and the program activated
    // by name.
    heap.eval("var mark = BindStack.mark(); glPushMatrix(); fboBind(testHandle(4)); shaderProgramUse(testHandle(5));"
              "glPushAttrib(GL_CURRENT_BIT); glPushAttrib(GL_BLEND); fboBind(undefined); activateShaderProgram('p');");
    heap.clearCalls();
    heap.eval("var removed = BindStack.unwind(mark, false);");
    // The program activated as 'p' is known by name only, so unwind first looks up its handle, #1,
    // and then disables it.
    EXPECT_EQ(heap.calls(), (Calls{"shaderProgramLoad(\"p\")", "disableShaderProgram(#1)", "glPopAttrib()",
                                   "disableShaderProgram(#5)", "fboUnbind(#4)", "glPopMatrix()"}));
    // Entries of one kind are counted together, so the two programs read "program x2".
    EXPECT_EQ(heap.eval("BindStack.describe(removed)"), "matrix, fbo, program x2, state");
    // Zero depths show each push met its pop, and underflow 0 that no pop came too many.
    EXPECT_EQ(heap.eval("JSON.stringify(testStacks)"),
              "{\"matrix\":0,\"state\":0,\"fbo\":0,\"textures\":0,\"program\":0,\"underflow\":0}");
}

TEST(BindStackTest, PopsForgetTheLatestEntryAndKeptEntriesAreBoundAgain) {
    test::FrameworkHeap heap;
    // The first matrix lies below the mark. The fbo is bound after it and flagged by keepSince. Of
    // the next two matrix pushes the single pop removes the newer one.
    heap.eval("var outer = BindStack.mark(); glPushMatrix(); var mark = BindStack.mark();"
              "fboBind(testHandle(4)); BindStack.keepSince(mark); glPushMatrix(); glPushMatrix(); glPopMatrix();"
              "fboBindTextures(testHandle(4));");
    // Left are the matrix below the mark, the kept fbo, one matrix above it and the textures.
    EXPECT_EQ(heap.number("BindStack.entries.length"), 4);
    heap.clearCalls();
    heap.eval("var removed = BindStack.unwind(mark, true);");
    // The kept fbo is unbound in its turn, so that the entries leave in strict reverse order, and
    // is bound again at the end.
    EXPECT_EQ(heap.calls(), (Calls{"fboUnbindTextures(#4)", "glPopMatrix()", "fboUnbind(#4)", "fboBind(#4)"}));
    // The kept fbo is not reported as removed, since it is still bound afterwards.
    EXPECT_EQ(heap.eval("BindStack.describe(removed)"), "matrix, textures");
    EXPECT_EQ(heap.eval("BindStack.describe(BindStack.entries)"), "matrix, fbo");
    // The natives' own depths agree with the two entries that remain.
    EXPECT_EQ(heap.eval("testStacks.matrix + ',' + testStacks.fbo + ',' + testStacks.textures"), "1,1,0");
}

TEST(BindStackTest, AMarkSurvivesThePopOfAnOlderEntry) {
    test::FrameworkHeap heap;
    // One entry exists when the mark is taken, and one again at the unwind, but a different one. A
    // mark that was a plain length would see 1 and 1, find nothing to do and leave the matrix
    // pushed.
    heap.eval("fboBind(testHandle(4)); var mark = BindStack.mark(); fboUnbind(testHandle(4)); glPushMatrix();");
    heap.clearCalls();
    heap.eval("BindStack.unwind(mark, true);");
    EXPECT_EQ(heap.calls(), Calls{"glPopMatrix()"});
    EXPECT_EQ(heap.number("BindStack.entries.length"), 0);
}

}  // namespace
