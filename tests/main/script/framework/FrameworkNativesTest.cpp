// The built-in framework's wrappers and utilities on the engine's own natives: the player starts
// in this process (window, OpenGL, script engine, framework), scripts run in its heap, and each
// test reads back what the call did to the engine (light state, pixels, uniforms, caches).

#include "EnginePlayer.h"
#include "Logger.h"
#include "Settings.h"
#include "graphics/Camera.h"
#include "graphics/Graphics.h"
#include "graphics/Light.h"
#include "graphics/LightManager.h"
#include "graphics/ShaderProgram.h"
#include "graphics/ShaderProgramOpenGl.h"
#include "io/MemoryManager.h"
#include "script/ScriptEngineDuktape.h"
#include "support/PlayerRun.h"
#include "support/PngFiles.h"
#include "support/TestSupport.h"
#include "ui/Input.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The demo draws whatever the test puts in `testFrame`.
const char* const DEMO = "Demo.prototype.run = function() { if (typeof testFrame === 'function') { testFrame(); } };\n";

class FrameworkNativesTest : public ::testing::Test {
protected:
    void SetUp() override {
        run.write("Demo.js", DEMO);
        run.write("white.png", test::makeSolidPng(4, 4, 255, 255, 255));
        lighting = LightManager::getInstance().getLighting();
        lightCount = LightManager::getInstance().getActiveLightCount();
        for (unsigned i = 0; i < 5; i++) {
            savedLights.push_back(*LightManager::getInstance().getLight(i));
        }
        ASSERT_TRUE(run.start(160, 90));
        // The demo's frames draw in 2D, which switches lighting off; the light counts checked
        // here are those of a lit scene.
        LightManager::getInstance().setLighting(true);
    }
    void TearDown() override {
        // The light table is process-wide; other tests expect it as it was.
        for (unsigned i = 0; i < savedLights.size(); i++) {
            LightManager::getInstance().setLight(i, savedLights[i]);
        }
        LightManager::getInstance().setActiveLightCount(lightCount);
        LightManager::getInstance().setLighting(lighting);
    }

    // Runs code as global eval code in the player's heap; the result as String(result). A thrown
    // error fails the test.
    std::string eval(const std::string& code) {
        duk_context* ctx = ScriptEngineDuktape::getInstance().getContext();
        std::string result;
        if (duk_peval_lstring(ctx, code.data(), code.size()) != 0) {
            ADD_FAILURE() << "script error: " << duk_safe_to_string(ctx, -1) << "\nin: " << code;
        } else {
            result = duk_safe_to_string(ctx, -1);
        }
        duk_pop(ctx);
        return result;
    }
    double number(const std::string& code) { return std::stod(eval("Number(" + code + ")")); }
    bool truth(const std::string& code) { return eval("!!(" + code + ")") == "true"; }
    // The text of what the code throws, "" when it does not throw.
    std::string thrown(const std::string& code) {
        return eval("(function() { try { " + code + "; return ''; } catch (e) { return String(e); } })()");
    }
    // Prepares animation definitions as a demo's loader does; `layer` holds them in order.
    void load(const std::string& definitions) {
        eval("var loader = new Loader(); loader.addAnimation(" + definitions +
             "); loader.processAnimation(); var player = new Player();"
             "var layer = loader.scenes.Default.animationLayers['000001'];");
    }
    // Runs code with the log captured (every level) and returns the log.
    std::string logOf(const std::string& code) {
        int level = Settings::logger.logLevel;
        Settings::logger.logLevel = 0;
        // Repeats of the previous message would be dropped otherwise.
        resetLoggerDuplicateState();
        testing::internal::CaptureStdout();
        eval(code);
        std::string log = testing::internal::GetCapturedStdout();
        Settings::logger.logLevel = level;
        return log;
    }

    test::PlayerRun run;
    bool lighting = true;
    unsigned lightCount = 0;
    std::vector<Light> savedLights;
};

void expectColor(const Color& actual, double r, double g, double b, double a, const std::string& what) {
    EXPECT_DOUBLE_EQ(actual.r, r) << what;
    EXPECT_DOUBLE_EQ(actual.g, g) << what;
    EXPECT_DOUBLE_EQ(actual.b, b) << what;
    EXPECT_DOUBLE_EQ(actual.a, a) << what;
}

TEST_F(FrameworkNativesTest, SingletonsAreOneObjectAndReachTheEngine) {
    for (const char* name : {"Graphics", "GL", "Timer", "TransformationMatrix"}) {
        std::string type = name;
        EXPECT_TRUE(truth("new " + type + "() === new " + type + "()")) << name;
        EXPECT_TRUE(truth("new " + type + "() instanceof " + type)) << name;
        // Called without `new`, the same object, not the global one.
        EXPECT_TRUE(truth(type + "() === new " + type + "()")) << name;
    }
    EXPECT_TRUE(truth("gl === new GL()"));

    eval("new Graphics().setColor(0.25, 0.5, 0.75, 1.0);");
    expectColor(Graphics::getInstance().getColor(), 0.25, 0.5, 0.75, 1.0, "colour");
    // The saved state holds the OpenGL switches and bindings.
    glDisable(GL_BLEND);
    eval("new Graphics().pushState(); glEnable(GL_BLEND);");
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    eval("new Graphics().popState();");
    EXPECT_FALSE(glIsEnabled(GL_BLEND));

    // An error left by OpenGL is reported once.
    glEnable(0xFFFF);
    EXPECT_EQ(number("new Graphics().handleErrors()"), 1);
    EXPECT_EQ(number("new Graphics().handleErrors()"), 0);

    Timer* timer = run.player().getTimer();
    timer->setTimeInSeconds(12.5);
    timer->update();
    EXPECT_DOUBLE_EQ(number("new Timer().getTimeInSeconds()"), timer->getTimeInSeconds());
    EXPECT_NEAR(number("new Timer().getTimeInSeconds()"), 12.5, 1e-9);
}

TEST_F(FrameworkNativesTest, LightIsOnePerIndexAndSendsItsColoursInUnitRange) {
    EXPECT_TRUE(truth("new Light(2) === new Light(2)"));
    EXPECT_TRUE(truth("lights[2] === new Light(2) && new Light(2) !== new Light(3)"));
    EXPECT_TRUE(truth("Light(2) === new Light(2) && this.index === undefined"));

    eval("var light = new Light(2);"
         "light.setAmbientColor(255, 127.5, 0, 51); light.setDiffuseColor(0, 255, 25.5, 255);"
         "light.setSpecularColor(51, 102, 153, 204);"
         "light.setPosition(1, 2, 3); light.setDirection(0, -1, 0);"
         "light.setType(Light.type.SPOT); light.setGenerateShadowMap(true); light.enable();");
    Light* native = LightManager::getInstance().getLight(2);
    expectColor(native->getAmbient(), 1, 0.5, 0, 0.2, "ambient");
    expectColor(native->getDiffuse(), 0, 1, 0.1, 1, "diffuse");
    expectColor(native->getSpecular(), 0.2, 0.4, 0.6, 0.8, "specular");
    EXPECT_EQ(native->getPosition().z, 3.0);
    EXPECT_EQ(native->getDirection().y, -1.0);
    EXPECT_EQ(native->getType(), LightType::SPOT);
    EXPECT_TRUE(native->getGenerateShadowMap());
    EXPECT_EQ(LightManager::getInstance().getActiveLightCount(), 3u);
    eval("light.disable();");
    EXPECT_EQ(LightManager::getInstance().getActiveLightCount(), 2u);
}

TEST_F(FrameworkNativesTest, LightOutsideTheFiveSlotsIsRefusedAndDrivesNoLight) {
    Light before = *LightManager::getInstance().getLight(0);
    unsigned count = LightManager::getInstance().getActiveLightCount();
    struct Case {
        const char* create;
        const char* shown;
    };
    for (Case c : {Case{"new Light(5)", "5"}, Case{"Light(5)", "5"}, Case{"new Light(-1)", "-1"}, Case{"new Light('2')", "2"},
                   Case{"new Light()", "undefined"}, Case{"new Light(1.5)", "1.5"}, Case{"new Light(NaN)", "NaN"}}) {
        std::string log = logOf(std::string("var bad = ") + c.create +
                                "; bad.setAmbientColor(255, 0, 0, 255); bad.setPosition(9, 9, 9); bad.enable();");
        EXPECT_NE(log.find(std::string("ERROR:\nLight index is incorrect. index:") + c.shown + "\n"), std::string::npos)
            << c.create << "\n" << log;
        EXPECT_FALSE(truth("bad.isValid()")) << c.create;
    }
    EXPECT_TRUE(truth("lights[5] === undefined"));
    Light* light = LightManager::getInstance().getLight(0);
    expectColor(light->getAmbient(), before.getAmbient().r, before.getAmbient().g, before.getAmbient().b, before.getAmbient().a,
                "light 0");
    EXPECT_EQ(light->getPosition().x, before.getPosition().x);
    EXPECT_EQ(LightManager::getInstance().getActiveLightCount(), count);
}

TEST_F(FrameworkNativesTest, ImageColourIsDrawnInUnitRange) {
    eval("var image = new Image(); var loaded = image.load('white.png');");
    EXPECT_TRUE(truth("loaded"));
    EXPECT_TRUE(truth("image.ptr && image.filename === 'white.png' && image.id > 0"));
    // A 4 x 4 picture made 400 canvas units wide at the centre of the 1920 x 1080 canvas.
    eval("testFrame = function() { image.setPerspective2d(true); image.setScale(100, 100, 1);"
         " image.setColor(255, 0, 127.5, 255); image.draw(); };");
    run.renderAt(1.0);
    test::RgbaImage canvas = run.canvas();
    ASSERT_EQ(canvas.width, 160);
    std::array<int, 4> centre = canvas.at(80, 45);
    EXPECT_EQ(centre[0], 255);
    EXPECT_EQ(centre[1], 0);
    EXPECT_NEAR(centre[2], 128, 1);
    // Outside the picture: the clear colour (black).
    EXPECT_EQ(canvas.at(2, 2)[0], 0);
}

TEST_F(FrameworkNativesTest, ImageThatDidNotLoadDrawsNothingAndRaisesNothing) {
    std::string log = logOf("var missing = new Image(); var loaded = missing.load('missing.png');"
                            "testFrame = function() { missing.setPerspective2d(true); missing.setScale(100, 100, 1);"
                            " missing.setColor(255, 255, 255, 255); missing.draw(); };");
    EXPECT_FALSE(truth("loaded"));
    EXPECT_TRUE(truth("missing.ptr === undefined && missing.id === undefined"));
    EXPECT_NE(log.find("ERROR:\nCould not load picture 'missing.png': not found at '"), std::string::npos) << log;
    testing::internal::CaptureStdout();
    run.renderAt(1.0);
    log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    EXPECT_EQ(run.canvas().at(80, 45)[0], 0);
}

// A program with a float, a vec4 and an int uniform the demo sets itself.
const char* const UNIFORM_VS = R"(#version 330 core
layout(location = 0) in vec3 vertexPosition;
void main() { gl_Position = vec4(vertexPosition, 1.0); }
)";
const char* const UNIFORM_FS = R"(#version 330 core
uniform float amount = 0.125;
uniform vec4 tint = vec4(0.5, 0.5, 0.5, 0.5);
uniform vec4 five = vec4(0.25, 0.25, 0.25, 0.25);
uniform int steps = 3;
out vec4 fragColor;
void main() { fragColor = tint * amount + five * float(steps); }
)";

class FrameworkShaderTest : public FrameworkNativesTest {
protected:
    void SetUp() override {
        run.write("uniforms.vs", UNIFORM_VS);
        run.write("uniforms.fs", UNIFORM_FS);
        FrameworkNativesTest::SetUp();
    }
    GLuint programId(const std::string& name) {
        auto* program = dynamic_cast<ShaderProgramOpenGl*>(MemoryManager<ShaderProgram>::getInstance().getResource(name, false));
        return program != nullptr ? program->getId() : 0;
    }
    std::vector<float> uniform(GLuint program, const char* name, int count) {
        std::vector<float> values(4, -1.0f);
        glGetUniformfv(program, glGetUniformLocation(program, name), values.data());
        values.resize(static_cast<size_t>(count));
        return values;
    }
};

TEST_F(FrameworkShaderTest, UniformsWithOneToFourValuesAreSetAndFiveSetNothing) {
    eval("var animation = {shader: {name: ['uniforms.vs', 'uniforms.fs'], programName: 'uniforms', variable: ["
         "  {name: 'amount', value: ['{return 0.5 + 0.25;}']},"
         "  {name: 'tint', value: '{return [0.1, 0.2, 0.3, 0.4];}'},"
         "  {name: 'five', value: [1, 2, 3, 4, 5]},"
         "  {name: 'steps', type: 'int', value: [7]}]}};"
         "animation.shader.ref = Shader.load(animation.shader);");
    GLuint program = programId("uniforms");
    ASSERT_NE(program, 0u);
    EXPECT_TRUE(truth("animation.shader.ref.ptr && animation.shader.ref.name === 'uniforms'"));

    eval("Shader.enableShader(animation);");
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<GLuint>(current), program);
    EXPECT_EQ(uniform(program, "amount", 1), std::vector<float>{0.75f});
    EXPECT_EQ(uniform(program, "tint", 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
    // Five values are not a GLSL type: the uniform keeps its initial value.
    EXPECT_EQ(uniform(program, "five", 4), (std::vector<float>{0.25f, 0.25f, 0.25f, 0.25f}));
    GLint steps = 0;
    glGetUniformiv(program, glGetUniformLocation(program, "steps"), &steps);
    EXPECT_EQ(steps, 7);

    eval("Shader.disableShader(animation);");
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_NE(static_cast<GLuint>(current), program);
}

TEST_F(FrameworkShaderTest, ProgramThatDoesNotLinkIsReportedAndRebuiltByTheNextLoad) {
    run.write("broken.fs", "#version 330 core\nvoid main() { this is not glsl }\n");
    std::string log = logOf("var animation = {shader: {name: ['uniforms.vs', 'broken.fs', 'missing.fs'], programName: 'broken',"
                            "  variable: [{name: 'amount', value: [1]}]}};"
                            "animation.shader.ref = Shader.load(animation.shader);"
                            "var error = ''; try { Shader.enableShader(animation); Shader.disableShader(animation); }"
                            "catch (e) { error = String(e); }"
                            "var graphicsError = graphicsHandleErrors();");
    // No exception, and no word about its variable: the program's own failure said it all.
    EXPECT_EQ(eval("error"), "");
    EXPECT_EQ(log.find("Shader variable"), std::string::npos) << log;
    EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
    ShaderProgram* broken = MemoryManager<ShaderProgram>::getInstance().getResource("broken", false);
    ASSERT_NE(broken, nullptr);
    EXPECT_FALSE(broken->isLinked());
    EXPECT_TRUE(truth("getShaderProgramFromMemory('broken').ptr === undefined"));

    // Mended on disk, the next animation naming the program builds it again.
    run.write("broken.fs", UNIFORM_FS);
    eval("var again = Shader.load({name: ['uniforms.vs', 'broken.fs'], programName: 'broken'});");
    EXPECT_TRUE(truth("again.ptr === animation.shader.ref.ptr"));
    EXPECT_TRUE(broken->isLinked());
}

TEST_F(FrameworkShaderTest, AnimationsNamingOneProgramShareIt) {
    eval("var first = Shader.load({name: ['uniforms.vs', 'uniforms.fs'], programName: 'shared'});"
         "var second = Shader.load({name: ['uniforms.vs', 'uniforms.fs'], programName: 'shared'});"
         "var other = Shader.load({name: ['uniforms.vs', 'uniforms.fs'], programName: 'other'});");
    EXPECT_TRUE(truth("first.ptr && first.ptr === second.ptr"));
    EXPECT_TRUE(truth("other.ptr && other.ptr !== first.ptr"));
    EXPECT_TRUE(truth("getShaderProgramFromMemory('shared').ptr === first.ptr"));
    auto* shared = dynamic_cast<ShaderProgramOpenGl*>(MemoryManager<ShaderProgram>::getInstance().getResource("shared", false));
    ASSERT_NE(shared, nullptr);
    EXPECT_TRUE(shared->isLinked());
    // Built once: the second load found the linked program and added no shaders to it.
    EXPECT_EQ(shared->getShaders().size(), 2u);
    EXPECT_NE(programId("shared"), programId("other"));
}

TEST_F(FrameworkNativesTest, FboInitOnAFailedFrameBufferReportsAnErrorAndTheScriptGoesOn) {
    // Wider than any texture OpenGL can make: the frame buffer gets no colour texture.
    unsigned canvasWidth = Settings::window.canvasWidth;
    Settings::window.canvasWidth = 1u << 20;
    std::string log = logOf("var broken = new Fbo(); var made = broken.init('broken');");
    Settings::window.canvasWidth = canvasWidth;
    EXPECT_FALSE(truth("made"));
    EXPECT_NE(log.find("ERROR:\nCould not initialize FBO 'broken'\n"), std::string::npos) << log;
    EXPECT_TRUE(truth("broken.name === 'broken' && broken.ptr === undefined && broken.color === undefined"));
    EXPECT_EQ(thrown("broken.bind(); broken.updateViewport(); broken.bindTextures(); broken.unbindTextures(); broken.unbind();"),
              "");
    ASSERT_NE(run.player().getGraphics(), nullptr);

    // A frame buffer that works: its colour image shows what was drawn into it.
    eval("var fbo = new Fbo(); var made = fbo.init('working');");
    EXPECT_TRUE(truth("made"));
    EXPECT_TRUE(truth("fbo.color instanceof Image && fbo.color.ptr && fbo.color.filename === 'working'"));
    EXPECT_EQ(number("fboGetWidth(fbo.ptr)"), Settings::window.canvasWidth);
    // A deep copy keeps the handle JSON drops, and the copy's handle still reaches the frame buffer.
    EXPECT_EQ(number("fboGetHeight(Utils.deepCopyJson(fbo).ptr)"), Settings::window.canvasHeight);
    EXPECT_TRUE(truth("JSON.parse(JSON.stringify(fbo)).ptr === undefined"));
}

TEST_F(FrameworkNativesTest, MeshFailureIsAnErrorTheScriptSeesAndThePlayerGoesOn) {
    eval("var mesh = new Mesh(); mesh.setFaceDrawType(TRIANGLES);"
         "mesh.addVertex(-1, -1, 0); mesh.addVertex(1, -1, 0); mesh.addVertex(0, 1, 0); mesh.generate();");
    EXPECT_TRUE(truth("mesh.ptr"));
    EXPECT_EQ(thrown("mesh.draw(); mesh['delete'](); mesh.draw();"), "");
    EXPECT_TRUE(truth("mesh.ptr === undefined"));

    // The engine refusing a mesh: the script gets an error it can catch...
    eval("var realMeshNew = meshNew; meshNew = function() { return {}; };");
    EXPECT_EQ(thrown("new Mesh()"), "Error: Could not initialize Mesh");
    // ...and an uncaught one ends that frame only.
    eval("testFrame = function() { new Mesh(); };");
    int level = Settings::logger.logLevel;
    Settings::logger.logLevel = 0;
    testing::internal::CaptureStdout();
    run.renderAt(1.0);
    eval("meshNew = realMeshNew; testFrame = function() { var m = new Mesh(); m['delete'](); frames = (typeof frames === 'number' ? frames : 0) + 1; };");
    run.renderAt(1.1);
    std::string log = testing::internal::GetCapturedStdout();
    Settings::logger.logLevel = level;
    EXPECT_NE(log.find("ERROR:\neval failed for 'Effect.run(\"Demo\")': Error: Could not initialize Mesh"), std::string::npos) << log;
    EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
    EXPECT_EQ(number("frames"), 1);
}

// Wrappers whose native object is missing (a file that did not load, a deleted mesh, a refused
// light) pass the null handle, which every native ignores: no exception, no error.
TEST_F(FrameworkNativesTest, EveryMethodOfAWrapperWithoutNativeObjectIsQuiet) {
    std::string log = logOf(
        "var failures = []; var calls = 0;"
        "var image = new Image(); image.load('missing.png');"
        "var video = new Video(); video.load('missing.ogv');"
        "var model = new Model(); model.load('missing.obj');"
        "var mesh = new Mesh(); mesh['delete']();"
        "var objects = {image: image, video: video, model: model, mesh: mesh, light: new Light(7)};");
    log += logOf(
        "for (var kind in objects) {"
        "  var object = objects[kind];"
        "  for (var name in object) {"
        "    if (typeof object[name] !== 'function' || name === 'load' || name === 'isValid') { continue; }"
        "    calls++;"
        "    try { object[name](1, 2, 3, 4, 5, 6, 7); } catch (e) { failures.push(kind + '.' + name + ': ' + e); }"
        "  }"
        "}");
    EXPECT_EQ(eval("failures.join('\\n')"), "");
    EXPECT_GE(number("calls"), 45);
    EXPECT_EQ(log.find("Invalid handle"), std::string::npos) << log;
    EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
}

TEST_F(FrameworkNativesTest, CameraActsOnTheActiveCamera) {
    Camera* camera = run.player().getActiveCamera();
    Camera saved = *camera;
    eval("var camera = new Camera(); camera.setPosition(1, 2, 3); camera.setLookAt(4, 5, 6); camera.setUpVector(0, 0, 1);"
         "camera.setPerspective(60, 2.5, 0.5, 500);");
    EXPECT_EQ(camera->getPosition().y, 2.0);
    EXPECT_EQ(camera->getLookAt().z, 6.0);
    EXPECT_EQ(camera->getUp().z, 1.0);
    EXPECT_EQ(camera->getAspectRatio(), 2.5);
    EXPECT_EQ(camera->getClipPlaneNear(), 0.5);
    EXPECT_EQ(camera->getClipPlaneFar(), 500.0);
    EXPECT_NE(camera->getHorizontalFov(), saved.getHorizontalFov());
    std::string log = logOf("camera.setPositionObject(); camera.setTargetObject();");
    EXPECT_NE(log.find("DEBUG:\nsetPositionObject not implemented\n"), std::string::npos) << log;
    EXPECT_NE(log.find("DEBUG:\nsetTargetObject not implemented\n"), std::string::npos) << log;
    *camera = saved;
}

TEST_F(FrameworkNativesTest, InputReachesTheUserExitFlag) {
    Input* input = run.player().getInput();
    EXPECT_FALSE(truth("new Input().isUserExit()"));
    eval("new Input().setUserExit(true);");
    EXPECT_TRUE(input->isUserExit());
    EXPECT_TRUE(truth("new Input().isUserExit() === true"));
    // Anything but a boolean is refused with an error the script sees; the flag stays.
    EXPECT_NE(thrown("new Input().setUserExit('false')").find("TypeError"), std::string::npos);
    EXPECT_TRUE(input->isUserExit());
    eval("new Input().setUserExit(false);");
    EXPECT_FALSE(input->isUserExit());
}

TEST_F(FrameworkNativesTest, EvaluationUsesTheEngineInterpolationRandomAndTimer) {
    load("[{start: 0, duration: 10, image: 'white.png', position: [{x: 0}, {start: 1, duration: 2, x: 10}],"
         "  angle: [{degreesZ: 0}, {duration: 0, degreesZ: 90}]}]");
    eval("var animation = layer[0];");
    struct Case {
        double time, x;
    };
    for (Case c : {Case{2, 5}, Case{4, 10}, Case{0.5, 0}, Case{1, 0}, Case{2.5, 7.5}}) {
        EXPECT_EQ(number("player.calculatePositionAnimation(" + std::to_string(c.time) + ", animation).x"), c.x) << c.time;
    }
    // At the start of a zero-length primitive the progress is 0 / 0, which counts as 0.
    EXPECT_EQ(number("player.calculateAngleAnimation(0, animation).degreesZ"), 0);
    EXPECT_EQ(number("player.calculateAngleAnimation(0.001, animation).degreesZ"), 90);

    Timer* timer = run.player().getTimer();
    timer->setTimeInSeconds(2.0);
    timer->update();
    EXPECT_NEAR(number("Utils.calculateProgress(1, 2)"), 0.5, 1e-9);
    EXPECT_NEAR(number("Utils.calculateProgress(3, 2)"), 0.0, 1e-9);
    EXPECT_NEAR(number("Utils.calculateProgress(0, 1)"), 1.0, 1e-9);
    EXPECT_NEAR(number("Utils.calculateProgress(0, 1, true)"), 2.0, 1e-9);

    // Indices from the engine's generator: whole, in range, every one reached, repeatable by seed.
    EXPECT_EQ(eval("var seen = [0, 0, 0]; for (var i = 0; i < 300; i++) { seen[Utils.getRandomArrayIndex(['a', 'b', 'c'])]++; }"
                   "seen.length + ':' + (seen[0] > 0) + (seen[1] > 0) + (seen[2] > 0)"),
              "3:truetruetrue");
    EXPECT_EQ(eval("random(7); var a = [Utils.getRandomArrayIndex([1, 2, 3, 4, 5, 6, 7, 8]), Utils.getRandomArrayIndex([1, 2, 3, 4, 5, 6, 7, 8])];"
                   "random(7); var b = [Utils.getRandomArrayIndex([1, 2, 3, 4, 5, 6, 7, 8]), Utils.getRandomArrayIndex([1, 2, 3, 4, 5, 6, 7, 8])];"
                   "a.join() === b.join()"),
              "true");
    EXPECT_EQ(eval("String(Utils.getRandomArrayIndex([]))"), "undefined");
}

TEST_F(FrameworkNativesTest, SyncPatternsAndRocketTracksDriveTheSyncedKinds) {
    eval("Sync.addSync([{name: 'pattern', start: 0, duration: 2, pattern: [{start: 0, duration: 1}]},"
         "  {name: 'fade', type: 'rocket'}]);");
    load("[{start: 0, duration: 10, image: 'white.png', sync: {name: 'pattern', color: false},"
         "   position: [{x: 0}, {duration: 10, x: 100}], color: [{a: 0}, {duration: 10, a: 255}]},"
         "  {start: 0, duration: 10, image: 'white.png', sync: {name: 'fade'},"
         "   position: [{x: 4}, {duration: 10, x: 100}], color: [{a: 0}, {duration: 10, a: 255}]}]");
    eval("var patterned = layer[0]; var rocket = layer[1];");
    // At 0.5 s the pattern point is half done: the position is the animation's midpoint while the
    // colour follows the scene time.
    eval("Sync.calculateAnimationSync(0.5, patterned);");
    EXPECT_EQ(number("patterned.sync.progress"), 0.5);
    EXPECT_EQ(number("player.calculatePositionAnimation(0.5, patterned).x"), 50);
    EXPECT_EQ(number("player.calculateColorAnimation(0.5, patterned).a"), 12.75);
    // Between the points of the 2 s cycle the progress is 0: the first primitive's values.
    eval("Sync.calculateAnimationSync(1.5, patterned);");
    EXPECT_EQ(number("patterned.sync.progress"), 0);
    EXPECT_EQ(number("player.calculatePositionAnimation(1.5, patterned).x"), 0);
    eval("Sync.calculateAnimationSync(2.25, patterned);");
    EXPECT_EQ(number("player.calculatePositionAnimation(2.25, patterned).x"), 25);

    // A rocket track whose value is 0 shows the first primitive's values of the synced kinds.
    eval("Sync.calculateAnimationSync(5, rocket);");
    EXPECT_EQ(number("rocket.sync.progress"), 0);
    EXPECT_EQ(number("player.calculatePositionAnimation(5, rocket).x"), 4);
    EXPECT_EQ(number("player.calculateColorAnimation(5, rocket).a"), 0);
    std::string log = logOf("var rocketValue = Sync.getSyncValue('fade'); var patternValue = Sync.getSyncValue('pattern');");
    EXPECT_EQ(number("rocketValue"), 0);
    EXPECT_EQ(number("patternValue"), 0);
    EXPECT_EQ(log.find("Sync track not found 'fade'"), std::string::npos) << log;
    EXPECT_NE(log.find("WARNING:\nSync track not found 'pattern'\n"), std::string::npos) << log;
}

}  // namespace
