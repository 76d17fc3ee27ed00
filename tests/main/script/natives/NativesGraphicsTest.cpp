// The graphics native families driven from script on a real OpenGL context: shaders and
// uniforms, camera, lights, the fixed-function style calls and constants, object placement,
// and the families whose objects this build does not have yet.

#include "EnginePlayer.h"
#include "Settings.h"
#include "graphics/Camera.h"
#include "graphics/Graphics.h"
#include "graphics/LightManager.h"
#include "graphics/Shader.h"
#include "graphics/ShaderProgram.h"
#include "graphics/ShaderProgramOpenGl.h"
#include "io/MemoryManager.h"
#include "math/TransformationMatrix.h"
#include "support/GlTestSupport.h"
#include "support/ProjectFolder.h"
#include "support/ScriptTestSupport.h"
#include "support/TestSupport.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

const char* const TINT_VERTEX = R"(#version 330 core
void main() {
    vec2 corner = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    gl_Position = vec4(corner, 0.0, 1.0);
}
)";

const char* const TINT_FRAGMENT = R"(#version 330 core
uniform vec4 tint;
uniform ivec2 pick;
out vec4 fragColor;
void main() {
    fragColor = pick.x == 3 ? tint : vec4(1.0, 0.0, 1.0, 1.0);
}
)";

class NativesGraphicsTest : public ::testing::Test {
protected:
    NativesGraphicsTest() {
        Settings::logger.logLevel = 0;
        Settings::gui.glslValidator = false;
        glWindow = std::make_unique<test::GlWindow>(320, 240);
    }
    ~NativesGraphicsTest() override {
        while (!ShaderProgramOpenGl::getBindStack().empty()) {
            ShaderProgramOpenGl::getBindStack().back()->unbind();
        }
        MemoryManager<ShaderProgram>::getInstance().clear();
        MemoryManager<Shader>::getInstance().clear();
        glWindow.reset();
    }

    // Draws one triangle covering the viewport with the program in use.
    static void drawFullScreen() {
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        GLuint vertexArray = 0;
        glGenVertexArrays(1, &vertexArray);
        glBindVertexArray(vertexArray);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
        glDeleteVertexArrays(1, &vertexArray);
    }

    test::SettingsGuard settings;
    test::ProjectFolder project;
    std::unique_ptr<test::GlWindow> glWindow;
    test::ScriptRunner script;
};

TEST_F(NativesGraphicsTest, ScriptLinksAProgramAndItsUniformsReachThePixels) {
    project.write("data/tint.vs", TINT_VERTEX);
    project.write("data/tint.fs", TINT_FRAGMENT);
    ASSERT_TRUE(glWindow->isOpen());
    std::string result;
    std::string log = script.log(
        "var p = shaderProgramLoad('tinted');"
        "var vs = shaderLoad('ignored', 'tint.vs'); var fs = shaderLoad('ignored', 'tint.fs');"
        "shaderProgramAddShaderByName('tinted', 'tint.vs'); shaderProgramAddShaderByName('tinted', 'tint.fs');"
        "shaderProgramAttachAndLink(p.ptr);"
        "shaderProgramUse(p.ptr);"
        "glUniformf(getUniformLocation('tint'), 0.0, 1.0, 0.0, 1.0);"
        "glUniformi(getUniformLocation('pick'), 3, 9);"
        "[p.name, p.ok, typeof p.ptr, vs.ok, vs.name, vs.filename].join()",
        &result);
    EXPECT_EQ(result, "tinted,1,pointer,1,data/tint.vs,data/tint.vs") << log;
    glViewport(0, 0, 320, 240);
    drawFullScreen();
    std::array<int, 4> pixel = test::readPixel(160, 120);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[2], 0);

    EXPECT_EQ(script.value("getShaderProgramFromMemory('tinted').ok"), "1");
    EXPECT_EQ(script.number("getUniformLocation('notThere')"), 4294967295.0);
    log = script.log("glUniformf(getUniformLocation('tint'))");
    EXPECT_NE(log.find("Argument count invalid! count:'1'"), std::string::npos) << log;
    log = script.log("glUniformi(1, 2, 3, 4, 5, 6)");
    EXPECT_NE(log.find("Argument count invalid! count:'6'"), std::string::npos) << log;
    EXPECT_TRUE(script.runs("disableShaderProgram(p.ptr)"));
    EXPECT_TRUE(ShaderProgramOpenGl::getBindStack().empty());
}

TEST_F(NativesGraphicsTest, ProgramsAndShadersThatDoNotExistGiveEmptyObjects) {
    project.write("data/notes.txt", "text");
    EXPECT_EQ(script.value("JSON.stringify(getShaderProgramFromMemory('fresh'))"), "{}");
    ShaderProgram* fresh = MemoryManager<ShaderProgram>::getInstance().getResource("fresh", false);
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->isLinked());
    std::string result;
    // A typo in a name is one error that says where the file was looked for.
    std::string log = script.log("JSON.stringify(shaderLoad('x', 'missing.fs'))", &result);
    EXPECT_EQ(result, "{}");
    EXPECT_NE(log.find("ERROR:\nShader not found: 'missing.fs'. Looked for it at '"), std::string::npos) << log;
    EXPECT_NE(log.find("/data/missing.fs'"), std::string::npos) << log;
    log = script.log("JSON.stringify(shaderLoad('x', 'notes.txt'))", &result);
    EXPECT_EQ(result, "{}");
    EXPECT_NE(log.find("ERROR:\nNot a shader file: 'notes.txt'."), std::string::npos) << log;
    EXPECT_TRUE(script.runs("shaderProgramAddShaderByName('fresh', 'missing.fs'); activateShaderProgram('fresh');"
                            "disableShaderProgram(shaderProgramLoad('fresh').ptr)"));
}

TEST_F(NativesGraphicsTest, CameraTakesThePerspectiveAndPlacement) {
    Camera* camera = EnginePlayer::getInstance().getActiveCamera();
    ASSERT_NE(camera, nullptr);
    Camera saved = *camera;
    EXPECT_TRUE(script.runs("setCameraPerspective(60, 2.5, 0.5, 50); setCameraPosition(1, 2, 3);"
                            "setCameraLookAt(4, 5, 6); setCameraUpVector(0, 0, 1)"));
    // Degrees in, radians kept.
    EXPECT_DOUBLE_EQ(camera->getHorizontalFov(), M_PI / 3.0);
    EXPECT_EQ(camera->getAspectRatio(), 2.5);
    EXPECT_EQ(camera->getClipPlaneNear(), 0.5);
    EXPECT_EQ(camera->getClipPlaneFar(), 50.0);
    EXPECT_EQ(camera->getPosition().y, 2.0);
    EXPECT_EQ(camera->getLookAt().z, 6.0);
    EXPECT_EQ(camera->getUp().z, 1.0);
    EXPECT_EQ(script.number("getCameraAspectRatio()"), 2.5);
    *camera = saved;
}

TEST_F(NativesGraphicsTest, LightsByIndexWithinTheAllowedCount) {
    LightManager& lights = LightManager::getInstance();
    EXPECT_TRUE(script.runs("lightSetOn(2)"));
    EXPECT_EQ(lights.getActiveLightCount(), 3u);
    EXPECT_TRUE(script.runs("lightSetOff(2)"));
    EXPECT_EQ(lights.getActiveLightCount(), 2u);

    EXPECT_TRUE(script.runs("lightSetAmbientColor(1, 255, 51, 0, 255); lightSetDiffuseColor(1, 0, 255, 0, 255);"
                            "lightSetSpecularColor(1, 0, 0, 255, 0); lightSetPosition(1, 1, 2, 3);"
                            "lightSetDirection(1, 0, -1, 0); lightSetType(1, 3); lightSetGenerateShadowMap(1, 1)"));
    Light* light = lights.getLight(1);
    EXPECT_EQ(light->getAmbient().r, 1.0);
    EXPECT_DOUBLE_EQ(light->getAmbient().g, 0.2);
    EXPECT_EQ(light->getDiffuse().g, 1.0);
    EXPECT_EQ(light->getSpecular().a, 0.0);
    EXPECT_EQ(light->getPosition().z, 3.0);
    EXPECT_EQ(light->getDirection().y, -1.0);
    EXPECT_EQ(light->getType(), LightType::SPOT);
    EXPECT_TRUE(light->getGenerateShadowMap());
    EXPECT_TRUE(script.runs("lightSetGenerateShadowMap(1, 0); lightSetType(1, 5)"));
    EXPECT_EQ(light->getType(), LightType::DIRECTIONAL);

    // Indices that name no light change nothing.
    std::string log = script.log("lightSetOn(4); lightSetOn(4294967295); lightSetPosition(99, 7, 7, 7)");
    EXPECT_EQ(test::logHeaders(log, "WARNING").size(), 3u) << log;
    EXPECT_EQ(lights.getActiveLightCount(), 2u);
    lights.setActiveLightCount(1);
}

TEST_F(NativesGraphicsTest, AttributePushesTheGraphicsStateAndLegacyCapabilitiesAreNoOps) {
    ASSERT_TRUE(glWindow->isOpen());
    glDisable(GL_BLEND);
    EXPECT_TRUE(script.runs("glPushAttrib(GL_CURRENT_BIT); glEnable(GL_BLEND)"));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(script.runs("glPopAttrib()"));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));

    std::string log = script.log("glPushAttrib(GL_BLEND)");
    EXPECT_NE(log.find("Invalid attrib push 3042"), std::string::npos) << log;

    EXPECT_EQ(script.number("glEnable(GL_TEXTURE_2D); glEnable(GL_POINT_SMOOTH); glDisable(GL_LINE_STIPPLE);"
                            "glHint(GL_POINT_SMOOTH, GL_NICEST); graphicsHandleErrors()"),
              0.0);
    EXPECT_EQ(script.number("glEnable(12345); graphicsHandleErrors()"), 1.0);
    EXPECT_EQ(script.number("graphicsHandleErrors()"), 0.0);
    EXPECT_TRUE(script.runs("glEnable(GL_BLEND); glLineWidth(1); glPointSize(2); glHint(GL_LINE_SMOOTH_HINT, GL_NICEST)"));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    glDisable(GL_BLEND);

    EXPECT_TRUE(script.runs("setClearColor(0, 0, 1, 1)"));
    glClear(GL_COLOR_BUFFER_BIT);
    std::array<int, 4> pixel = test::readPixel(10, 10);
    EXPECT_EQ(pixel[2], 255);
    EXPECT_EQ(pixel[0], 0);
}

TEST_F(NativesGraphicsTest, ColoursAndMatrixCallsActOnTheGlobalState) {
    Graphics& graphics = Graphics::getInstance();
    EXPECT_TRUE(script.runs("glColor4ub(255, 0, 51, 255)"));
    EXPECT_EQ(graphics.getColor().r, 1.0);
    EXPECT_DOUBLE_EQ(graphics.getColor().b, 0.2);
    EXPECT_TRUE(script.runs("glColor3ub(0, 255, 0, 7)"));
    EXPECT_EQ(graphics.getColor().a, 1.0);
    EXPECT_TRUE(script.runs("glColor3f(0.5, 0.5, 0.5)"));
    EXPECT_EQ(graphics.getColor().a, 1.0);
    EXPECT_TRUE(script.runs("setTextColor(0, 0, 255, 255)"));
    EXPECT_EQ(graphics.getColor().b, 1.0);
    EXPECT_TRUE(script.runs("glColor4f(1, 1, 1, 1)"));

    TransformationMatrix& matrix = TransformationMatrix::getInstance();
    auto modelAfter = [&](const std::function<void()>& action) {
        matrix.setModelMode();
        matrix.loadIdentity();
        action();
        const double* values = matrix.getMatrix4();
        return std::vector<double>(values, values + 16);
    };
    struct Case {
        const char* call;
        std::function<void()> expected;
    };
    const Case cases[] = {
        {"glRotatef(90, 0, 0, 1)", [&]() { matrix.rotateZ(-90.0); }},
        {"glRotatef(30, 1, 0, 2)", [&]() { matrix.rotateX(-30.0); matrix.rotateZ(-60.0); }},
        {"glTranslatef(1, 2, 3)", [&]() { matrix.translate(1.0, 2.0, 3.0); }},
        {"setObjectPosition(null, 0.1, 2, 3)", [&]() { matrix.translate(static_cast<float>(0.1), 2.0, 3.0); }},
        {"setObjectScale(null, 2, 0.3, 1)", [&]() { matrix.scale(2.0, static_cast<float>(0.3), 1.0); }},
        {"setObjectRotation(null, 10, 20, 30, 1, 0.5, 0)",
         [&]() { matrix.rotateX(10.0f * 1.0f); matrix.rotateY(20.0f * 0.5f); matrix.rotateZ(0.0f); }},
    };
    for (const Case& c : cases) {
        std::vector<double> expected = modelAfter(c.expected);
        std::vector<double> actual = modelAfter([&]() { EXPECT_TRUE(script.runs(c.call)) << c.call; });
        EXPECT_EQ(actual, expected) << c.call;
    }
    matrix.loadIdentity();
    std::string log = script.log("glPushMatrix(); glPopMatrix(); glPopMatrix()");
    EXPECT_NE(log.find("Attempting to pop empty matrix stack"), std::string::npos) << log;
}

TEST_F(NativesGraphicsTest, FamiliesWithoutTheirObjectsAnswerEmptyAndLog) {
    std::string result;
    std::string log = script.log("JSON.stringify(loadObject('ship.obj'))", &result);
    EXPECT_EQ(result, "{}");
    EXPECT_NE(log.find("ERROR:\nModel file not found. file:'ship.obj'"), std::string::npos) << log;
    log = script.log("JSON.stringify(loadObject('../outside/ship.obj'))", &result);
    EXPECT_EQ(result, "{}");
    EXPECT_NE(log.find("ERROR:\nModel file name leaves the project folder, not loaded. file:'../outside/ship.obj'"), std::string::npos)
        << log;
    log = script.log("setObjectPivot(null, 1, 2, 3); setObjectColor(null, 1, 2, 3, 4)");
    EXPECT_EQ(test::logHeaders(log, "WARNING").size(), 2u);
    EXPECT_NE(log.find("WARNING:\nNOT IMPLEMENTED"), std::string::npos) << log;
    log = script.log("setTextFont('font.ttf'); setDrawTextString('hi'); setTextPosition(1, 2, 3); drawText()");
    EXPECT_NE(log.find("ERROR:\nFont not found! 'font.ttf'"), std::string::npos) << log;
    EXPECT_TRUE(script.runs("drawObject(); drawObject(null, 'Camera01', 0, 1); setObjectNodePosition(null, 'n', 1, 2, 3)"));
}

}  // namespace
