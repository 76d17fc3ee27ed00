/*
 * Tests a program from link to draw. Linking adds a missing built-in stage and builds a table of
 * the uniforms whose name and type the engine can serve; each bind() then uploads their values,
 * which the tests read back from OpenGL or see in pixels. Which program draws depends on a shared
 * bind stack and, when that is empty, on the default program. Uniform readers and the default
 * program's name must be set before linking, values such as colour, lights and matrices before
 * binding. Lights, camera and readers are global, so the fixture saves and restores them.
 */
#include "EnginePlayer.h"
#include "Settings.h"
#include "audio/Audio.h"
#include "graphics/Camera.h"
#include "graphics/Graphics.h"
#include "graphics/LightManager.h"
#include "graphics/ShaderOpenGl.h"
#include "graphics/ShaderProgramOpenGl.h"
#include "graphics/ShaderVariableOpenGl.h"
#include "graphics/model/Material.h"
#include "io/MemoryManager.h"
#include "math/TransformationMatrix.h"
#include "support/ShaderTestSupport.h"

#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <set>

namespace {

using Pixel = std::array<int, 4>;

// Positions and texture coordinates in the built-in layout, nothing else: the uniforms under
// test live in the fragment stage alone.
const char* const PLAIN_VERTEX_SHADER =
    "#version 330 core\n"
    "layout(location = 0) in vec3 vertexPosition;\n"
    "layout(location = 1) in vec2 vertexTexCoord;\n"
    "out vec2 texCoord;\n"
    "void main() { texCoord = vertexTexCoord; gl_Position = vec4(vertexPosition, 1.0); }\n";

// Has no uniforms, so a program made of it and the plain vertex shader has an empty uniform table.
const char* const RED_SHADER = "#version 330 core\nout vec4 fragColor;\nvoid main() { fragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n";

// Every auto-bound kind of uniform, each one used so that the linker keeps it active.
const char* const AUTO_BOUND_SHADER =
    "#version 330 core\n"
    "struct Light { int type; vec3 position; vec3 direction; vec4 diffuse; vec4 ambient; vec4 specular; };\n"
    "struct Material { vec4 diffuse; vec4 ambient; vec4 specular; float shininess; };\n"
    "struct Camera { vec3 position; vec3 lookAt; };\n"
    "uniform mat4 mvp; uniform mat4 projection; uniform mat4 model; uniform mat4 view; uniform mat3 normalMatrix;\n"
    "uniform vec4 color; uniform vec4 iDate; uniform vec3 iResolution;\n"
    "uniform float time; uniform float iTime; uniform float iTimeDelta; uniform float iFrameRate; uniform float iSampleRate;\n"
    "uniform int iFrame; uniform int activeLightCount;\n"
    "uniform sampler2D texture1; uniform sampler2D iChannel3; uniform sampler2DShadow shadow10;\n"
    "uniform Light light[2]; uniform Material material; uniform Camera camera;\n"
    "uniform vec2 scriptOffset; uniform mat4 scriptMatrix;\n"
    "in vec2 texCoord;\n"
    "out vec4 fragColor;\n"
    "void main() {\n"
    "    vec4 sum = mvp[0] + projection[0] + model[1] + view[2] + vec4(normalMatrix[0], 0.0) + color + iDate\n"
    "        + vec4(iResolution, 0.0) + vec4(time + iTime + iTimeDelta + iFrameRate + iSampleRate + float(iFrame + activeLightCount))\n"
    "        + texture(texture1, texCoord) + texture(iChannel3, texCoord) + vec4(texture(shadow10, vec3(texCoord, 0.5)))\n"
    "        + vec4(float(light[0].type + light[1].type)) + vec4(light[0].position + light[1].direction, 0.0)\n"
    "        + light[0].diffuse + light[1].ambient + light[1].specular\n"
    "        + material.diffuse + material.ambient + material.specular + vec4(material.shininess)\n"
    "        + vec4(camera.position + camera.lookAt, 0.0) + vec4(scriptOffset, 0.0, 0.0) + scriptMatrix[0];\n"
    "    fragColor = sum * 1e-9;\n"
    "}\n";

// The buffer holds 16 floats, enough for a mat4, because OpenGL writes as many values as the
// uniform has, whatever the caller asks for. The fill value shows when nothing was written, for
// example with an unknown name. The count must be at most 16: a larger one would pad the result
// with zeros.
std::vector<float> uniformFloats(GLuint program, const char* name, size_t count) {
    std::vector<float> values(16, -12345.0f);
    GLint location = glGetUniformLocation(program, name);
    EXPECT_NE(location, -1) << name;
    glGetUniformfv(program, location, values.data());
    values.resize(count);
    return values;
}

// Also serves samplers, whose value is the number of the texture unit they read. If the name is
// unknown, -12345 comes back besides the failed expectation.
GLint uniformInt(GLuint program, const char* name) {
    GLint value = -12345;
    GLint location = glGetUniformLocation(program, name);
    EXPECT_NE(location, -1) << name;
    glGetUniformiv(program, location, &value);
    return value;
}

size_t occurrences(const std::string& text, const std::string& word) {
    size_t found = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        found++;
    }
    return found;
}

// Copies values out of a raw pointer so that == and the printed differences work on them. The
// pointer must lead to at least count floats.
std::vector<float> floats(const float* values, size_t count) {
    return std::vector<float>(values, values + count);
}

// A sorted set makes comparisons independent of the order in which the driver lists the uniforms.
std::set<std::string> tableNames(const ShaderProgramOpenGl& program) {
    std::set<std::string> names;
    for (const auto& entry : program.getUniforms()) {
        names.insert(entry.first);
    }
    return names;
}

class ShaderProgramOpenGlTest : public test::ShaderTest {
protected:
    // The base class comes first, then the copies are taken. Lights 0 to 2 are saved because no
    // test here changes a higher one. They are copied by value, so later calls on the manager's
    // lights do not touch them.
    void SetUp() override {
        test::ShaderTest::SetUp();
        LightManager& lights = LightManager::getInstance();
        savedLights = {*lights.getLight(0), *lights.getLight(1), *lights.getLight(2)};
        Camera* camera = EnginePlayer::getInstance().getActiveCamera();
        savedCamera = *camera;
        savedSources = ShaderProgramOpenGl::getUniformSources();
    }
    // Undoes the changes in reverse: the engine's objects are restored first, and the base class
    // is torn down last.
    void TearDown() override {
        LightManager& lights = LightManager::getInstance();
        for (unsigned i = 0; i < savedLights.size(); i++) {
            lights.setLight(i, savedLights[i]);
        }
        *EnginePlayer::getInstance().getActiveCamera() = savedCamera;
        // The readers other subsystems installed once per process stay for the tests after this.
        ShaderProgramOpenGl::getUniformSources() = savedSources;
        test::ShaderTest::TearDown();
    }

    // Called again with the same name, it overwrites the file and reloads the same object. The
    // expectations do not stop the test, so a shader that failed to load is still returned, and a
    // missing one comes back as null.
    Shader* shader(const std::string& name, const std::string& content) {
        writeData(name, content);
        Shader* loaded = MemoryManager<Shader>::getInstance().getResource(name, false);
        EXPECT_NE(loaded, nullptr) << name;
        if (loaded != nullptr) {
            EXPECT_TRUE(loaded->load()) << name;
        }
        return loaded;
    }
    ShaderProgramOpenGl* program(const std::string& name) {
        return static_cast<ShaderProgramOpenGl*>(MemoryManager<ShaderProgram>::getInstance().getResource(name, false));
    }
    // A linked program of the plain vertex shader and a fragment shader of this text.
    ShaderProgramOpenGl* linkedProgram(const std::string& name, const std::string& fragmentSource) {
        // The files are named after the program, which lets later steps fetch "edited.fs" or
        // "linkedOnce.fs" and reload it. The program is returned even if linking failed; the
        // failed expectation then marks the test.
        ShaderProgramOpenGl* made = program(name);
        made->addShader(shader(name + ".vs", PLAIN_VERTEX_SHADER));
        made->addShader(shader(name + ".fs", fragmentSource));
        EXPECT_TRUE(made->link()) << name;
        return made;
    }

    std::vector<Light> savedLights;
    Camera savedCamera;
    UniformSources savedSources;
};

TEST_F(ShaderProgramOpenGlTest, FragmentOnlyProgramGetsTheBuiltInVertexShader) {
    ShaderProgramOpenGl* red = program("red");
    ASSERT_TRUE(red->addShader(shader("red.fs", RED_SHADER)));
    // There is still one shader after addShader(). The missing stage is added by link(), when it
    // is known what the program has.
    EXPECT_EQ(red->getShaders().size(), 1u);
    ASSERT_TRUE(red->link());
    ASSERT_EQ(red->getShaders().size(), 2u);
    EXPECT_EQ(red->getShaders()[1]->getFilePath(), "_embedded/default.vs");
    EXPECT_EQ(red->getShaders()[1]->getFileScope(), FileScope::EMBEDDED);

    // A vertex-only program gets the built-in fragment shader.
    ShaderProgramOpenGl* vertexOnly = program("vertexOnly");
    Shader* plain = MemoryManager<Shader>::getInstance().getResource("_embedded/defaultPlain.vs", false);
    ASSERT_TRUE(plain->load());
    vertexOnly->addShader(plain);
    ASSERT_TRUE(vertexOnly->link());
    ASSERT_EQ(vertexOnly->getShaders().size(), 2u);
    EXPECT_EQ(vertexOnly->getShaders()[1]->getFilePath(), "_embedded/default.fs");

    // The same shader added twice is attached once.
    ShaderProgramOpenGl* twice = program("twice");
    Shader* red2 = MemoryManager<Shader>::getInstance().getResource("red.fs", false);
    twice->addShader(red2);
    twice->addShader(red2);
    // OpenGL reports an error when a shader object is attached twice to one program, so the
    // duplicate must be filtered out before that.
    EXPECT_TRUE(twice->link());
}

// All engine values are set before the bind and differ from one another where a mix-up is
// possible, so a uniform fed from the wrong source would show. The test then reads the values back
// from the program object.
TEST_F(ShaderProgramOpenGlTest, UniformValuesReadBackAsAutoBindingSetThem) {
    EnginePlayer& player = EnginePlayer::getInstance();
    Graphics::getInstance().setColor(Color(0.1, 0.2, 0.3, 0.4));
    player.getTimer()->setTimeInSeconds(12.5);
    LightManager& lights = LightManager::getInstance();
    lights.setLighting(true);
    lights.setActiveLightCount(2);
    Light* first = lights.getLight(0);
    first->setType(LightType::POINT);
    first->setPosition(1.0, 2.0, 3.0);
    first->setDiffuse(0.5, 0.25, 0.125, 1.0);
    Light* second = lights.getLight(1);
    second->setType(LightType::SPOT);
    second->setDirection(0.0, -1.0, 0.5);
    second->setAmbient(0.2, 0.3, 0.4, 0.5);
    second->setSpecular(0.9, 0.8, 0.7, 0.6);
    Camera* camera = player.getActiveCamera();
    camera->setPosition(4.0, 5.0, 6.0);
    camera->setLookAt(-1.0, -2.0, -3.0);

    ShaderProgramOpenGl* autoBound = linkedProgram("autoBound", AUTO_BOUND_SHADER);
    // The table is filled by link(), so it can be checked before the first bind().
    std::set<std::string> table = tableNames(*autoBound);
    // These uniforms are active in the shader, but the engine has no value for them. They must
    // stay out of the table, or a bind would overwrite what a script has set.
    for (const char* leftAlone : {"scriptOffset", "scriptMatrix", "material.shininess"}) {
        EXPECT_EQ(table.count(leftAlone), 0u) << leftAlone;
    }
    // The list names the light members the shader really reads. For instance light[0].direction is
    // not here, since main() does not use it and the linker may drop it.
    for (const std::string& name : std::set<std::string>{"mvp", "projection", "model", "view", "normalMatrix", "color", "iDate",
                                   "iResolution", "time", "iTime", "iTimeDelta", "iFrameRate", "iSampleRate", "iFrame",
                                   "activeLightCount", "texture1", "iChannel3", "shadow10", "light[0].type",
                                   "light[0].position", "light[0].diffuse", "light[1].type", "light[1].direction",
                                   "light[1].ambient", "light[1].specular", "material.diffuse", "material.ambient",
                                   "material.specular", "camera.position", "camera.lookAt"}) {
        EXPECT_EQ(table.count(name), 1u) << name;
    }

    TransformationMatrix& matrix = TransformationMatrix::getInstance();
    // Saves the matrices so that the pop() below can undo the three loadIdentity() calls. Each
    // mode gets a different kind of transformation, which makes swapped matrices easy to notice.
    matrix.push();
    matrix.setProjectionMode();
    matrix.loadIdentity();
    matrix.translate(1.0, 2.0, 3.0);
    matrix.setViewMode();
    matrix.loadIdentity();
    matrix.scale(2.0, 3.0, 4.0);
    matrix.setModelMode();
    matrix.loadIdentity();
    matrix.rotateZ(90.0);

    // The two clock readings enclose the bind, because iDate is taken from the clock somewhere
    // between them.
    time_t before = time(nullptr);
    autoBound->bind();
    time_t after = time(nullptr);
    GLuint id = autoBound->getId();

    // These comparisons must run before pop(), since the getters return the matrices that are
    // current now.
    EXPECT_EQ(uniformFloats(id, "projection", 16), floats(matrix.getProjectionMatrix(), 16));
    // Matrices are stored column by column, so element 12 is the x part of the translation:
    // translate(1, 2, 3) gives 1.
    EXPECT_EQ(uniformFloats(id, "projection", 16)[12], 1.0f);
    EXPECT_EQ(uniformFloats(id, "view", 16), floats(matrix.getViewMatrix(), 16));
    // Element 5 is the second entry of the diagonal, where scale(2, 3, 4) puts 3. This guards
    // against both sides of the comparison above being wrong in the same way.
    EXPECT_EQ(uniformFloats(id, "view", 16)[5], 3.0f);
    EXPECT_EQ(uniformFloats(id, "model", 16), floats(matrix.getModelMatrix(), 16));
    EXPECT_EQ(uniformFloats(id, "mvp", 16), floats(matrix.getMvp(), 16));
    EXPECT_EQ(uniformFloats(id, "normalMatrix", 9), floats(matrix.getNormalMatrix(), 9));
    matrix.pop();

    EXPECT_EQ(uniformFloats(id, "color", 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
    // The test window is 64 x 64 pixels, and the third component is 1.
    EXPECT_EQ(uniformFloats(id, "iResolution", 3), (std::vector<float>{64.0f, 64.0f, 1.0f}));
    EXPECT_EQ(uniformFloats(id, "time", 1)[0], 12.5f);
    EXPECT_EQ(uniformFloats(id, "iTime", 1)[0], 12.5f);
    Fps* fps = player.getFps();
    // The timing values are compared with what the same getters return now. That holds because no
    // frame is run between the bind and these lines.
    EXPECT_EQ(uniformFloats(id, "iTimeDelta", 1)[0], static_cast<float>(fps->getCurrentRenderTime()));
    EXPECT_EQ(uniformFloats(id, "iFrameRate", 1)[0], static_cast<float>(fps->getFps()));
    EXPECT_EQ(uniformInt(id, "iFrame"), static_cast<GLint>(fps->getTotalFrameCount()));
    EXPECT_EQ(uniformFloats(id, "iSampleRate", 1)[0], static_cast<float>(Audio::getInstance().getSampleRate()));
    EXPECT_EQ(uniformInt(id, "activeLightCount"), 2);

    // The number at the end of a sampler's name is its texture unit, also with two digits:
    // shadow10 reads unit 10.
    EXPECT_EQ(uniformInt(id, "texture1"), 1);
    EXPECT_EQ(uniformInt(id, "iChannel3"), 3);
    EXPECT_EQ(uniformInt(id, "shadow10"), 10);

    // The shader sees a light's type as a number: 2 for POINT and 3 for SPOT.
    EXPECT_EQ(uniformInt(id, "light[0].type"), 2);
    EXPECT_EQ(uniformInt(id, "light[1].type"), 3);
    EXPECT_EQ(uniformFloats(id, "light[0].position", 3), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(uniformFloats(id, "light[0].diffuse", 4), (std::vector<float>{0.5f, 0.25f, 0.125f, 1.0f}));
    EXPECT_EQ(uniformFloats(id, "light[1].direction", 3), (std::vector<float>{0.0f, -1.0f, 0.5f}));
    EXPECT_EQ(uniformFloats(id, "light[1].ambient", 4), (std::vector<float>{0.2f, 0.3f, 0.4f, 0.5f}));
    EXPECT_EQ(uniformFloats(id, "light[1].specular", 4), (std::vector<float>{0.9f, 0.8f, 0.7f, 0.6f}));
    EXPECT_EQ(uniformFloats(id, "camera.position", 3), (std::vector<float>{4.0f, 5.0f, 6.0f}));
    EXPECT_EQ(uniformFloats(id, "camera.lookAt", 3), (std::vector<float>{-1.0f, -2.0f, -3.0f}));
    // No material reader: opaque white, as when no material is current.
    EXPECT_EQ(uniformFloats(id, "material.diffuse", 4), (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(uniformFloats(id, "material.shininess", 1)[0], 0.0f);
    // Left to scripts.
    EXPECT_EQ(uniformFloats(id, "scriptOffset", 2), (std::vector<float>{0.0f, 0.0f}));

    std::vector<float> date = uniformFloats(id, "iDate", 4);
    // struct tm counts years from 1900 and months from 0, while iDate holds the full year and a
    // month from 1. The fourth value is the seconds since midnight: 01:02:03 would be 3600 + 120 +
    // 3 = 3723.
    struct tm local {};
    localtime_r(&before, &local);
    EXPECT_EQ(date[0], static_cast<float>(local.tm_year + 1900));
    EXPECT_EQ(date[1], static_cast<float>(local.tm_mon + 1));
    EXPECT_EQ(date[2], static_cast<float>(local.tm_mday));
    float secondsBefore = static_cast<float>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
    EXPECT_GE(date[3], secondsBefore);
    // If the clock moved on by a second during the bind, the value may be up to that much higher.
    EXPECT_LE(date[3], secondsBefore + static_cast<float>(after - before));

    // Values are read on every bind: a changed colour and light arrive without a re-link.
    Graphics::getInstance().setColor(Color(1.0, 0.5, 0.0, 1.0));
    first->setDiffuse(0.0, 1.0, 0.0, 1.0);
    // The ambient part is all zeros, which differs from the opaque white used without a material,
    // so a default left in place would be noticed.
    Material material;
    material.setDiffuse(0.5, 0.25, 0.75, 1.0);
    material.setAmbient(0.0, 0.0, 0.0, 0.0);
    // Binding the material makes it current and applies the program in use.
    material.bind();
    // The colour and the light were changed after the last bind() of the program. They arrive here
    // because binding the material uploads the whole table again, not just the material's entries.
    EXPECT_EQ(uniformFloats(id, "color", 4), (std::vector<float>{1.0f, 0.5f, 0.0f, 1.0f}));
    EXPECT_EQ(uniformFloats(id, "light[0].diffuse", 4), (std::vector<float>{0.0f, 1.0f, 0.0f, 1.0f}));
    EXPECT_EQ(uniformFloats(id, "material.diffuse", 4), (std::vector<float>{0.5f, 0.25f, 0.75f, 1.0f}));
    EXPECT_EQ(uniformFloats(id, "material.ambient", 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
    material.unbind();
    autoBound->unbind();
    EXPECT_FALSE(Graphics::getInstance().handleErrors());
}

// One uniform and what linking makes of it. The declaration and use strings are pasted into a
// fragment shader; bound tells whether the uniform must be in the table, and log is a text that
// must appear either way.
struct TypeCase {
    const char* name;
    const char* declaration;
    const char* use;
    const char* uniform;
    bool bound;
    const char* log;
};

// The base fixture is an ordinary one without parameters, so the parameter access is added through
// WithParamInterface.
class UniformTypeTest : public ShaderProgramOpenGlTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(UniformTypeTest, NamesBindOnlyWithTheirType) {
    const TypeCase& typeCase = GetParam();
    // The use string becomes the colour written by main(), so the uniform is really read and the
    // linker keeps it. The declaration comes right after the version line.
    std::string source = std::string("#version 330 core\n") + typeCase.declaration +
                         "\nin vec2 texCoord;\nout vec4 fragColor;\nvoid main() { fragColor = " + typeCase.use + "; }\n";
    // The messages on single uniforms are wanted here, so the level is lowered before
    // linkedProgram() makes and links the program.
    Settings::logger.logLevel = 0;
    testing::internal::CaptureStdout();
    ShaderProgramOpenGl* typed = linkedProgram("typed", source);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(typed->getUniforms().count(typeCase.uniform), typeCase.bound ? 1u : 0u);
    EXPECT_NE(log.find(typeCase.log), std::string::npos) << log;
}

// The same name is tried with a fitting and an unfitting type: iResolution binds as vec3 but not
// as vec2. OpenGL lists an array of plain values under its first element, hence
// "iChannelResolution[0]" in the table. For unfitting types that are left alone without a message
// of their own, the row looks for the ordinary link message.
INSTANTIATE_TEST_SUITE_P(
    Cases, UniformTypeTest,
    ::testing::Values(
        TypeCase{"SamplerCubeTexture0", "uniform samplerCube texture0;", "texture(texture0, vec3(texCoord, 1.0))", "texture0", false,
                 "Shader program 'typed' uniform:'texture0' type(35680) unknown, not determined"},
        TypeCase{"Vec2Resolution", "uniform vec2 iResolution;", "vec4(iResolution, 0.0, 1.0)", "iResolution", false,
                 "Linked program. program:'typed'"},
        TypeCase{"Vec3Resolution", "uniform vec3 iResolution;", "vec4(iResolution, 1.0)", "iResolution", true,
                 "Shader program 'typed' uniform:'iResolution' auto-determined!"},
        TypeCase{"IntTime", "uniform int time;", "vec4(float(time))", "time", false, "Linked program. program:'typed'"},
        TypeCase{"Mouse", "uniform vec4 iMouse;", "iMouse", "iMouse", true, "uniform:'iMouse' auto-determined!"},
        TypeCase{"ChannelResolutionArray", "uniform vec3 iChannelResolution[4];", "vec4(iChannelResolution[1], 1.0)",
                 "iChannelResolution[0]", true, "uniform:'iChannelResolution[0]' auto-determined!"},
        TypeCase{"ChannelResolution", "uniform vec3 iChannelResolution1;", "vec4(iChannelResolution1, 1.0)", "iChannelResolution1",
                 false, "iChannelResolution1 auto-binding not currently supported"},
        TypeCase{"UnitBeyondTheDriver", "uniform sampler2D texture4000;", "texture(texture4000, texCoord)", "texture4000", false,
                 "uniform:'texture4000' names no usable texture unit"},
        TypeCase{"ShadowSampler", "uniform sampler2DShadow shadow3;", "vec4(texture(shadow3, vec3(texCoord, 0.5)))", "shadow3", true,
                 "uniform:'shadow3' auto-determined!"}),
    [](const ::testing::TestParamInfo<TypeCase>& info) { return std::string(info.param.name); });

TEST_F(ShaderProgramOpenGlTest, ColourAndShadowSamplersNeverShareAUnitAtDrawTime) {
    test::IdentityMatrices identity;
    // With a white texture the red current colour comes out unchanged in the pixel check.
    test::ColorTexture white(0, 255, 255, 255, 255);
    // The built-in pair reads texture0..2 and the shadow sampler shadow10.
    ShaderProgramOpenGl* builtIn = program("builtIn");
    Shader* defaultFragment = MemoryManager<Shader>::getInstance().getResource("_embedded/default.fs", false);
    ASSERT_TRUE(defaultFragment->load());
    builtIn->addShader(defaultFragment);
    ASSERT_TRUE(builtIn->link());
    // Makes sure the shadow sampler is active; otherwise the comparison of units below would have
    // nothing to compare it with.
    ASSERT_TRUE(builtIn->getUniforms().count("shadow10"));

    Graphics::getInstance().setColor(Color(1.0, 0.0, 0.0, 1.0));
    builtIn->bind();
    clearAndDraw();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(test::readPixel(32, 32), (Pixel{255, 0, 0, 255}));

    // At draw time every unit is read by samplers of one type only. (OpenGL refuses a draw
    // otherwise; Mesa itself only checks texture targets, so the units are compared here.)
    std::map<GLint, std::set<GLenum>> typesByUnit;
    GLint count = 0;
    // Asks the driver for the active uniforms, not the program's own table, so samplers missing
    // from that table are counted too.
    glGetProgramiv(builtIn->getId(), GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; i++) {
        GLchar name[128] = {0};
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(builtIn->getId(), static_cast<GLuint>(i), sizeof(name), nullptr, &size, &type, name);
        if (type == GL_SAMPLER_2D || type == GL_SAMPLER_2D_SHADOW) {
            // Reads the unit the sampler is set to right now and notes the sampler's type under
            // it. Two types under one unit are the conflict looked for.
            typesByUnit[uniformInt(builtIn->getId(), name)].insert(type);
        }
    }
    // Units 0, 1 and 2 for the colour textures and unit 10 for the shadow map.
    EXPECT_EQ(typesByUnit.size(), 4u);
    for (const auto& unit : typesByUnit) {
        EXPECT_EQ(unit.second.size(), 1u) << "unit " << unit.first;
    }
    // If unit 10 were not in the map, operator[] would add an empty set, and the comparison would
    // fail as it should.
    EXPECT_EQ(typesByUnit[10], (std::set<GLenum>{GL_SAMPLER_2D_SHADOW}));
    builtIn->unbind();

    // Names that put two sampler types on one unit are reported when the program links.
    testing::internal::CaptureStdout();
    // Both names end in 0, so both samplers are given unit 0. linkedProgram() expects the link to
    // succeed: the clash is reported but does not reject the program.
    linkedProgram("clash", "#version 330 core\nuniform sampler2D texture0;\nuniform sampler2DShadow shadow0;\n"
                           "in vec2 texCoord;\nout vec4 fragColor;\n"
                           "void main() { fragColor = texture(texture0, texCoord) * texture(shadow0, vec3(texCoord, 0.5)); }\n");
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Shader program 'clash' samplers 'shadow0' and 'texture0' of different types read texture unit 0"),
              std::string::npos)
        << log;
}

TEST_F(ShaderProgramOpenGlTest, DefaultFragmentShaderIgnoresVertexColoursUnlessEnabled) {
    test::IdentityMatrices identity;
    test::ColorTexture white(0, 255, 255, 255, 255);
    ShaderProgramOpenGl* builtIn = program("builtIn");
    Shader* defaultFragment = MemoryManager<Shader>::getInstance().getResource("_embedded/default.fs", false);
    ASSERT_TRUE(defaultFragment->load());
    builtIn->addShader(defaultFragment);
    ASSERT_TRUE(builtIn->link());
    Graphics::getInstance().setColor(Color(0.0, 1.0, 0.0, 1.0));
    builtIn->bind();
    // The first draw leaves enableVertexColor as the link set it, so the green current colour must
    // arrive unchanged.
    clearAndDraw();
    EXPECT_EQ(test::readPixel(5, 60), (Pixel{0, 255, 0, 255}));
    // The quad has no colour attribute, which reads (0, 0, 0, 1): applied, it turns the quad black.
    glUniform1i(glGetUniformLocation(builtIn->getId(), "enableVertexColor"), 1);
    // The draw follows without another bind. glUniform1i() acts on the program in use, so both it
    // and the draw must come before unbind().
    clearAndDraw();
    EXPECT_EQ(test::readPixel(5, 60), (Pixel{0, 0, 0, 255}));
    builtIn->unbind();
}

TEST_F(ShaderProgramOpenGlTest, LightsSwitchedOnAfterTheLinkReachTheShader) {
    LightManager& lights = LightManager::getInstance();
    lights.setLighting(true);
    lights.setActiveLightCount(1);
    ShaderProgramOpenGl* lit = linkedProgram(
        "lit", "#version 330 core\nstruct Light { vec4 diffuse; };\nuniform Light light[3];\nout vec4 fragColor;\n"
               "void main() { fragColor = light[0].diffuse + light[1].diffuse + light[2].diffuse; }\n");
    // One light is active, yet all three are in the table. The table follows what the shader
    // declares and reads, and the number of active lights is looked at when binding.
    EXPECT_EQ(tableNames(*lit), (std::set<std::string>{"light[0].diffuse", "light[1].diffuse", "light[2].diffuse"}));
    GLuint id = lit->getId();
    lights.getLight(0)->setDiffuse(0.5, 0.5, 0.5, 1.0);
    lit->bind();
    lit->unbind();
    // Uniform values belong to the program object and stay there after unbind(), so they can still
    // be read.
    EXPECT_EQ(uniformFloats(id, "light[0].diffuse", 4), (std::vector<float>{0.5f, 0.5f, 0.5f, 1.0f}));
    // Not active: left alone.
    EXPECT_EQ(uniformFloats(id, "light[2].diffuse", 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));

    // A demo's init switches more lights on after the built-in programs linked.
    lights.setActiveLightCount(3);
    lights.getLight(2)->setDiffuse(0.0, 0.25, 1.0, 1.0);
    // A new bind is enough; the program is not linked again. With three active lights the entries
    // for lights 1 and 2 are now uploaded as well.
    lit->bind();
    lit->unbind();
    EXPECT_EQ(uniformFloats(id, "light[2].diffuse", 4), (std::vector<float>{0.0f, 0.25f, 1.0f, 1.0f}));
    // Light 1 was never set: it is a default light, opaque white.
    EXPECT_EQ(uniformFloats(id, "light[1].diffuse", 4), (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f}));
}

TEST_F(ShaderProgramOpenGlTest, FloatUniformsFollowSyncTracksOfTheirName) {
    // GLSL names cannot contain a colon, so the uniform cam_fov stands for the track "cam:fov".
    // The pair "both:x" and "both_x" tests which one wins when both spellings exist.
    std::map<std::string, float> tracks{{"cam:fov", 0.5f}, {"cam_zoom", 2.0f}, {"both:x", 3.0f}, {"both_x", 4.0f}};
    UniformSources& sources = ShaderProgramOpenGl::getUniformSources();
    // The readers are installed before the program is linked, because linking asks whether a track
    // of that name exists. The lambdas refer to the local map of this test, so the saved readers
    // have to be put back afterwards, which TearDown() does.
    sources.hasSyncTrack = [&tracks](const std::string& name) { return tracks.count(name) != 0; };
    sources.syncTrackValue = [&tracks](const std::string& name) { return tracks[name]; };

    ShaderProgramOpenGl* synced = linkedProgram(
        "synced", "#version 330 core\nuniform float cam_fov;\nuniform float cam_zoom;\nuniform float both_x;\n"
                  "uniform float untracked;\nout vec4 fragColor;\n"
                  "void main() { fragColor = vec4(cam_fov, cam_zoom, both_x, untracked); }\n");
    // "untracked" has no track in either spelling and therefore no entry.
    EXPECT_EQ(tableNames(*synced), (std::set<std::string>{"both_x", "cam_fov", "cam_zoom"}));
    synced->bind();
    EXPECT_EQ(uniformFloats(synced->getId(), "cam_fov", 1)[0], 0.5f);
    EXPECT_EQ(uniformFloats(synced->getId(), "cam_zoom", 1)[0], 2.0f);
    // 3 is the value of "both:x", so the spelling with the colon comes before "both_x", which
    // holds 4.
    EXPECT_EQ(uniformFloats(synced->getId(), "both_x", 1)[0], 3.0f);
    // Track values are read on every bind.
    tracks["cam:fov"] = 0.75f;
    // Uploads the values again for the program already bound, without pushing it on the stack a
    // second time.
    ShaderProgram::useCurrentBind();
    EXPECT_EQ(uniformFloats(synced->getId(), "cam_fov", 1)[0], 0.75f);
    synced->unbind();
}

TEST_F(ShaderProgramOpenGlTest, UniformTableIsRebuiltOnEveryLink) {
    // The first version has a float at location 0, the second a vec4: a setter kept from the
    // first link would upload a float to the vec4 and make every bind an OpenGL error.
    ShaderProgramOpenGl* edited = linkedProgram("edited", "#version 330 core\nuniform float time;\nout vec4 fragColor;\n"
                                                          "void main() { fragColor = vec4(time); }\n");
    EXPECT_EQ(tableNames(*edited), (std::set<std::string>{"time"}));
    // The manager returns the very shader that linkedProgram() added, so loading it again reaches
    // the program.
    Shader* fragment = MemoryManager<Shader>::getInstance().getResource("edited.fs", false);
    writeData("edited.fs", "#version 330 core\nuniform vec4 color;\nout vec4 fragColor;\nvoid main() { fragColor = color; }\n");
    // load() also re-links the program, so the table checked next is already the new one although
    // link() is not called here.
    ASSERT_TRUE(fragment->load());
    EXPECT_EQ(tableNames(*edited), (std::set<std::string>{"color"}));
    edited->bind();
    // Binding runs the setters, and one with the wrong type or location would leave an OpenGL
    // error behind.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    edited->unbind();
}

TEST_F(ShaderProgramOpenGlTest, FailedLinkKeepsTheLastGoodProgramDrawing) {
    test::IdentityMatrices identity;
    ShaderProgramOpenGl* linkedOnce = linkedProgram("linkedOnce", RED_SHADER);
    GLuint good = linkedOnce->getId();
    // Compiles, but the vertex stage writes texCoord as a vec2: only linking fails.
    Shader* fragment = MemoryManager<Shader>::getInstance().getResource("linkedOnce.fs", false);
    writeData("linkedOnce.fs", "#version 330 core\nin vec3 texCoord;\nout vec4 fragColor;\n"
                               "void main() { fragColor = vec4(texCoord, 1.0); }\n");
    testing::internal::CaptureStdout();
    // The result is true because load() speaks for the compilation, and that succeeds. The failed
    // re-link shows in the log and in the program's unchanged id.
    EXPECT_TRUE(fragment->load());
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Failed to successfully link shader program. program:'linkedOnce'"), std::string::npos) << log;
    EXPECT_NE(log.find("texCoord"), std::string::npos) << log;
    EXPECT_NE(log.find("Shader program keeps its last working link. program:'linkedOnce'"), std::string::npos) << log;
    EXPECT_TRUE(linkedOnce->isLinked());
    // The same id means that the old program object was kept, not built anew from the old shaders.
    EXPECT_EQ(linkedOnce->getId(), good);
    EXPECT_TRUE(linkedOnce->getUniforms().empty());

    linkedOnce->bind();
    clearAndDraw();
    linkedOnce->unbind();
    // Red is the colour of the first version, so the draw really used the kept program.
    EXPECT_EQ(test::readPixel(20, 20), (Pixel{255, 0, 0, 255}));
    EXPECT_FALSE(Graphics::getInstance().handleErrors());
}

// The stack decides which program is in use: bind() puts one on top, unbind() returns to the one
// below. The test checks both the class's own record and what OpenGL reports.
TEST_F(ShaderProgramOpenGlTest, BindStackReturnsToThePreviousProgram) {
    ShaderProgramOpenGl* outer = linkedProgram("outer", RED_SHADER);
    ShaderProgramOpenGl* inner = linkedProgram("inner", RED_SHADER);
    GLint current = 0;
    outer->bind();
    inner->bind();
    EXPECT_EQ(ShaderProgramOpenGl::getCurrentBindId(), inner->getId());
    inner->unbind();
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<GLuint>(current), outer->getId());

    // Re-linking the bound program keeps it bound and in use, with its new object.
    GLuint before = outer->getId();
    // Linking makes a new OpenGL object, so the old id is no longer valid for drawing. As the
    // program is bound at this moment, the new object must be put in use at once.
    ASSERT_TRUE(outer->link());
    EXPECT_NE(outer->getId(), before);
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<GLuint>(current), outer->getId());
    EXPECT_EQ(ShaderProgramOpenGl::getBindStack().back(), outer);

    // A program destroyed while stacked leaves the stack.
    inner->bind();
    // The stack is now outer, inner, outer. Taking out the middle entry leaves outer twice, so two
    // calls of unbind() are needed to empty it.
    outer->bind();
    MemoryManager<ShaderProgram>::getInstance().removeResource("inner");
    EXPECT_EQ(ShaderProgramOpenGl::getBindStack(), (std::vector<ShaderProgramOpenGl*>{outer, outer}));
    outer->unbind();
    outer->unbind();
    EXPECT_TRUE(ShaderProgramOpenGl::getBindStack().empty());

    // Nothing bound and no default program.
    ASSERT_EQ(ShaderProgramOpenGl::getShaderProgramDefault(), nullptr);
    testing::internal::CaptureStdout();
    // With neither a bound nor a default program there is nothing to ask. The result is -1, the
    // location OpenGL also uses for unknown uniforms, plus a message in the log.
    EXPECT_EQ(ShaderProgramOpenGl::getUniformLocation("color"), -1);
    ShaderProgram::useCurrentBind();
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Requested uniform 'color' but no shader is bind!"), std::string::npos) << log;
    EXPECT_NE(log.find("Shader program is empty"), std::string::npos) << log;
}

TEST_F(ShaderProgramOpenGlTest, ProgramNamedInTheSettingsBecomesTheDefault) {
    // The name is set before linking, because a program takes the role of default when it links
    // under this name.
    Settings::demo.graphics.shaderProgramDefault = "Mine";
    ShaderProgramOpenGl* mine = linkedProgram("Mine", RED_SHADER);
    EXPECT_EQ(ShaderProgramOpenGl::getShaderProgramDefault(), mine);
    // Nothing has been bound in this test: the id comes from the default program, which steps in
    // while the stack is empty.
    EXPECT_EQ(ShaderProgramOpenGl::getCurrentBindId(), mine->getId());
    ShaderProgram::useCurrentBind();
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<GLuint>(current), mine->getId());
    mine->free();
    // free() must also clear the default, or later draws with nothing bound would use a program
    // without an OpenGL object.
    EXPECT_EQ(ShaderProgramOpenGl::getShaderProgramDefault(), nullptr);
    EXPECT_FALSE(mine->isLinked());
}

// Every pixel of the 64 x 64 window.
std::vector<unsigned char> windowPixels() {
    // Four bytes per pixel make 16384 bytes. A row has 256 bytes, a multiple of the default pack
    // alignment of 4, so OpenGL adds no padding and the buffer fits exactly.
    std::vector<unsigned char> pixels(64 * 64 * 4);
    glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

TEST_F(ShaderProgramOpenGlTest, UnlitStandInDrawsWhatTheBuiltInDefaultDrawsWhileNoLightIsActive) {
    test::IdentityMatrices identity;
    ShaderProgramOpenGl* builtIn = program("Default");
    ShaderProgramOpenGl* unlit = program(ShaderProgram::DEFAULT_UNLIT_NAME);
    // Both programs are put together from their built-in vertex and fragment files, so link() has
    // no stage to add.
    for (const auto& pair : {std::make_pair(builtIn, "default"), std::make_pair(unlit, "defaultUnlit")}) {
        for (const char* stage : {".vs", ".fs"}) {
            Shader* builtInShader = MemoryManager<Shader>::getInstance().getResource(std::string("_embedded/") + pair.second + stage, false);
            ASSERT_NE(builtInShader, nullptr);
            ASSERT_TRUE(builtInShader->load());
            pair.first->addShader(builtInShader);
        }
        ASSERT_TRUE(pair.first->link());
    }
    ASSERT_EQ(ShaderProgramOpenGl::getShaderProgramDefault(), builtIn);
    // No light is active at this point, so the default in use is the unlit program although the
    // default itself is still the other one.
    ASSERT_EQ(ShaderProgramOpenGl::getDefaultInUse(), unlit);

    // A 4 x 4 picture of different colours, filtered: every texture coordinate shows.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    std::vector<unsigned char> texels(4 * 4 * 4);
    for (size_t i = 0; i < texels.size(); i++) {
        // Spreads the bytes over the whole range: the first is 17, the second 70, and the sixth 5
        // * 53 + 17 = 282, which wraps to 26. Alpha varies as well, so blending gets different
        // weights.
        texels[i] = static_cast<unsigned char>((i * 53 + 17) % 256);
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Blending makes a difference in alpha visible against the clear colour. It is state of the
    // shared context, so it is switched off again after the loop.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // Colour, blending over a clear colour and the vertex colour switch, each drawn by the
    // default program itself (bound) and by what draws with nothing bound use.
    const struct {
        Color color;
        int vertexColor;
    } cases[] = {{Color(1.0, 1.0, 1.0, 1.0), 0}, {Color(0.3, 0.9, 0.6, 0.45), 0}, {Color(1.5, -0.2, 0.5, 1.0), 0},
                 {Color(0.8, 0.7, 0.6, 0.5), 1}};
    for (const auto& drawn : cases) {
        Graphics::getInstance().setColor(drawn.color);
        builtIn->bind();
        glUniform1i(glGetUniformLocation(builtIn->getId(), "enableVertexColor"), drawn.vertexColor);
        clearAndDraw(Color(0.1, 0.2, 0.3, 1.0));
        // This picture is the reference for the second draw. It is copied out now, because that
        // draw clears the same framebuffer.
        std::vector<unsigned char> byDefault = windowPixels();
        builtIn->unbind();

        // The stack is empty after unbind(), so this picks the default in use, and the check below
        // shows that it is the unlit program.
        ShaderProgram::useCurrentBind();
        GLint current = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        EXPECT_EQ(static_cast<GLuint>(current), unlit->getId());
        // Fatal, because the next line writes to this location. The location belongs to the unlit
        // program and need not equal that of the built-in default.
        ASSERT_EQ(ShaderProgramOpenGl::getCurrentBindVertexColorSwitch(), glGetUniformLocation(unlit->getId(), "enableVertexColor"));
        glUniform1i(ShaderProgramOpenGl::getCurrentBindVertexColorSwitch(), drawn.vertexColor);
        clearAndDraw(Color(0.1, 0.2, 0.3, 1.0));
        // Compares all 16384 bytes and allows no rounding difference between the two programs.
        EXPECT_EQ(windowPixels(), byDefault) << "colour " << drawn.color.r << ", vertex colour " << drawn.vertexColor;
    }
    glDisable(GL_BLEND);
    glDeleteTextures(1, &texture);

    // A light switched on: the default program itself, lights and all.
    LightManager& lights = LightManager::getInstance();
    lights.setLighting(true);
    lights.setActiveLightCount(1);
    // The choice is made when it is asked for: switching lighting on or off changes the answer
    // without linking or binding anything.
    EXPECT_EQ(ShaderProgramOpenGl::getDefaultInUse(), builtIn);
    EXPECT_EQ(ShaderProgramOpenGl::getCurrentBindId(), builtIn->getId());
    lights.setLighting(false);
    // The active light count is still 1 here. Lighting being off is enough to go back to the unlit
    // program.
    EXPECT_EQ(ShaderProgramOpenGl::getCurrentBindId(), unlit->getId());
    // Anything bound draws as itself.
    builtIn->bind();
    EXPECT_EQ(ShaderProgramOpenGl::getCurrentBindId(), builtIn->getId());
    builtIn->unbind();
}

TEST_F(ShaderProgramOpenGlTest, DemosOwnDefaultProgramHasNoStandIn) {
    ShaderProgramOpenGl* unlit = program(ShaderProgram::DEFAULT_UNLIT_NAME);
    for (const char* name : {"_embedded/defaultUnlit.vs", "_embedded/defaultUnlit.fs"}) {
        Shader* builtInShader = MemoryManager<Shader>::getInstance().getResource(name, false);
        ASSERT_TRUE(builtInShader->load());
        unlit->addShader(builtInShader);
    }
    ASSERT_TRUE(unlit->link());
    // The settings' default name, but the demo's own shader (and the built-in vertex stage).
    ShaderProgramOpenGl* own = linkedProgram("Default", RED_SHADER);
    ASSERT_EQ(ShaderProgramOpenGl::getShaderProgramDefault(), own);
    // The unlit program would draw something else than the demo's red shader, so it may replace
    // just a default made of the built-in shaders.
    EXPECT_EQ(ShaderProgramOpenGl::getDefaultInUse(), own);
    EXPECT_EQ(ShaderProgramOpenGl::getCurrentBindId(), own->getId());
}

TEST_F(ShaderProgramOpenGlTest, ContainsUniformListsActiveUniformsOnly) {
    ShaderProgramOpenGl* used = linkedProgram("used", "#version 330 core\nuniform float usedValue;\nuniform float unusedValue;\n"
                                                      "out vec4 fragColor;\nvoid main() { fragColor = vec4(usedValue); }\n");
    // unusedValue is declared but not read in main(), so the linker drops it and it counts as
    // absent. A program that was never linked contains no uniforms at all.
    EXPECT_TRUE(used->containsUniform("usedValue"));
    EXPECT_FALSE(used->containsUniform("unusedValue"));
    EXPECT_FALSE(program("empty")->containsUniform("usedValue"));
}

TEST_F(ShaderProgramOpenGlTest, OversizedUniformNamesAreSkipped) {
    std::string longName(300, 'a');
    testing::internal::CaptureStdout();
    ShaderProgramOpenGl* longNames = linkedProgram(
        "longNames", "#version 330 core\nuniform float " + longName + ";\nout vec4 fragColor;\nvoid main() { fragColor = vec4(" +
                         longName + "); }\n");
    std::string log = testing::internal::GetCapturedStdout();
    // The name needs 300 characters, but 256 are available including the terminator, so 255
    // letters appear in the message. The program itself links; it just gets no table entry for
    // this uniform.
    EXPECT_NE(log.find("Shader program 'longNames' uniform:'" + std::string(255, 'a') + "...' name oversized (256/300)"),
              std::string::npos)
        << log;
    EXPECT_TRUE(longNames->getUniforms().empty());
}

TEST_F(ShaderProgramOpenGlTest, ShaderVariablesUploadTheirReferencedValues) {
    ShaderProgramOpenGl* variables = linkedProgram(
        "variables", "#version 330 core\nuniform int count;\nuniform ivec2 cells;\nuniform vec3 tint;\nuniform mat4 transform;\n"
                     "out vec4 fragColor;\n"
                     "void main() { fragColor = vec4(tint, float(count + cells.x + cells.y)) + transform[3]; }\n");
    // The program has to be in use before set() is called, because the values are uploaded to the
    // current program.
    variables->bind();
    GLint count = 7;
    GLint cells[2] = {3, 4};
    GLfloat tint[3] = {0.25f, 0.5f, 0.75f};
    struct Case {
        const char* name;
        VariableType type;
        const void* data;
    };
    for (const Case& variableCase : {Case{"count", VariableType::INT1, &count}, Case{"cells", VariableType::INT2, cells},
                                     Case{"tint", VariableType::FLOAT3, tint}}) {
        // The caller owns the new variable, so each one is put in a unique_ptr. The order is
        // fixed: name the value and its type, init() to find the uniform, then set() to upload.
        std::unique_ptr<ShaderVariable> variable(ShaderVariable::newInstance(variables, variableCase.name));
        variable->setValueReference(variableCase.type, variableCase.data);
        ASSERT_TRUE(variable->init()) << variableCase.name;
        EXPECT_TRUE(variable->set()) << variableCase.name;
    }
    EXPECT_EQ(uniformInt(variables->getId(), "count"), 7);
    GLint readCells[2] = {0, 0};
    glGetUniformiv(variables->getId(), glGetUniformLocation(variables->getId(), "cells"), readCells);
    // Checks the second component, since a setter that uploads a single int would leave it at 0.
    EXPECT_EQ(readCells[1], 4);
    EXPECT_EQ(uniformFloats(variables->getId(), "tint", 3), (std::vector<float>{0.25f, 0.5f, 0.75f}));

    test::IdentityMatrices identity;
    TransformationMatrix& matrix = TransformationMatrix::getInstance();
    matrix.setModelMode();
    matrix.translate(5.0, 6.0, 7.0);
    std::unique_ptr<ShaderVariable> transform(ShaderVariable::newInstance(variables, "transform"));
    // For this type the reference is the TransformationMatrix object itself, not an array of
    // floats; set() takes the current product from it.
    transform->setValueReference(VariableType::MATRIX_MVP, &matrix);
    ASSERT_TRUE(transform->init());
    EXPECT_TRUE(transform->set());
    EXPECT_EQ(uniformFloats(variables->getId(), "transform", 16), floats(matrix.getMvp(), 16));
    // Projection and view are identity, so the product equals the model matrix, and element 12
    // holds its x translation of 5.
    EXPECT_EQ(uniformFloats(variables->getId(), "transform", 16)[12], 5.0f);

    testing::internal::CaptureStdout();
    // The uniform was already found by init(), so the failure here comes from the unknown type
    // alone.
    transform->setValueReference(9, &matrix);
    EXPECT_FALSE(transform->set());
    std::unique_ptr<ShaderVariable> missing(ShaderVariable::newInstance(variables, "missing"));
    missing->setValueReference(VariableType::INT1, &count);
    EXPECT_FALSE(missing->init());
    // set() is tried although init() failed. It must fail in the same way and log the message
    // again, which gives the two occurrences counted below.
    EXPECT_FALSE(missing->set());
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Variable type 9 unknown. name:'transform', program:'variables'"), std::string::npos) << log;
    EXPECT_EQ(occurrences(log, "Could not determine uniform. name:'missing', program:'variables'"), 2u) << log;
    variables->unbind();
    EXPECT_FALSE(Graphics::getInstance().handleErrors());
}

// percent runs from 0 to 1, not to 100. center is the colour expected at the middle of the window
// after blending over white.
struct ProgressCase {
    float percent;
    Pixel center;
};

class ProgressBarShaderTest : public ShaderProgramOpenGlTest, public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(ProgressBarShaderTest, BarFillsAndFades) {
    const ProgressCase& progress = GetParam();
    test::IdentityMatrices identity;
    ShaderProgramOpenGl* bar = program("bar");
    bar->addShader(MemoryManager<Shader>::getInstance().getResource("_embedded/progressBar.fs", false));
    // The author's stage is at index 0 and is the only one so far; the vertex stage is added by
    // link() on the next line.
    ASSERT_TRUE(bar->getShaders()[0]->load());
    ASSERT_TRUE(bar->link());
    bar->bind();
    // percent is set by hand between bind() and the draw, as glUniform1f() acts on the program in
    // use.
    glUniform1f(glGetUniformLocation(bar->getId(), "percent"), progress.percent);
    // Blended over white, as the player blends: alpha shows as a lighter grey.
    clearAndDraw(Color(1.0, 1.0, 1.0, 1.0));
    bar->unbind();
    // Centre of the canvas: inside the frame; the fill reaches it from 50 %.
    EXPECT_EQ(test::readPixel(32, 32), progress.center);
    // Outside the frame: fully transparent.
    EXPECT_EQ(test::readPixel(5, 5), (Pixel{255, 255, 255, 255}));
}

// At 0 the centre shows the empty bar, at 0.6 the fill has passed it. At 0.97 the fill colour 102
// is blended over white with alpha 0.6: 102 * 0.6 + 255 * 0.4 = 163.2, read back as 163. At 1 the
// alpha is 0, and the white background is left.
INSTANTIATE_TEST_SUITE_P(Percent, ProgressBarShaderTest,
                         ::testing::Values(ProgressCase{0.0f, {51, 51, 51, 255}}, ProgressCase{0.6f, {102, 102, 102, 255}},
                                           // Fading: alpha 0.6 at 97 %, nothing left at 100 %.
                                           ProgressCase{0.97f, {163, 163, 163, 255}}, ProgressCase{1.0f, {255, 255, 255, 255}}));

}  // namespace
