/*
 * Checks the way of a shader from a file to a picture: which stage its name gives, when its text
 * counts as a Shadertoy shader, and what compiling, linking, editing and reloading do. The first
 * groups need just a project folder with the file in it. The drawing tests write a file, fetch its
 * object from the MemoryManager, call load(), add it to a program, link that and compare pixels.
 * Shader and program know each other, so load() on a changed file can also re-link programs. Log
 * texts are captured from standard output and are part of what is checked.
 */
#include "EnginePlayer.h"
#include "Settings.h"
#include "graphics/Graphics.h"
#include "graphics/ShaderOpenGl.h"
#include "graphics/ShaderProgramOpenGl.h"
#include "io/MemoryManager.h"
#include "support/ShaderTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using Pixel = std::array<int, 4>;

const char* const RED_SHADER = "#version 330 core\nout vec4 fragColor;\nvoid main() { fragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n";
const char* const GREEN_SHADER = "#version 330 core\nout vec4 fragColor;\nvoid main() { fragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n";
// A missing ";": every GLSL compiler rejects it.
const char* const BROKEN_SHADER = "#version 330 core\nout vec4 fragColor;\nvoid main() { fragColor = vec4(0.0, 0.0, 1.0, 1.0) }\n";

// The search goes on one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa". The tests use it to tell one log message from a repeated one.
size_t count(const std::string& text, const std::string& word) {
    size_t found = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        found++;
    }
    return found;
}

// The length is passed on its own, so the copy does not depend on a terminating zero in the
// shader's data.
std::string dataText(const ShaderOpenGl& shader) {
    return std::string(reinterpret_cast<const char*>(shader.getData()), static_cast<size_t>(shader.getDataLength()));
}

// ---------------------------------------------------------------------------------------------
// Stage and Shadertoy detection (no OpenGL needed)

struct StageCase {
    const char* file;
    // 0 marks an extension that no stage belongs to; the test then expects a null shader and one
    // log message.
    GLenum stage;
};

// GoogleTest builds a new fixture for each parameter, so every file name starts with its own
// settings guard and project folder. Members are destroyed in reverse order: the folder goes
// before the settings guard.
class ShaderStageTest : public ::testing::TestWithParam<StageCase> {
protected:
    test::SettingsGuard settings;
    test::ProjectFolder project;
};

TEST_P(ShaderStageTest, ExtensionDecidesTheStageCaseInsensitively) {
    const StageCase& stageCase = GetParam();
    project.write(std::string("data/") + stageCase.file, "void main() {}\n");
    // The capture has to start before newInstance(), since the message about an unknown extension
    // is printed during that call.
    testing::internal::CaptureStdout();
    Shader* shader = Shader::newInstance(stageCase.file);
    std::string log = testing::internal::GetCapturedStdout();
    // There is no object in this branch, so it returns before the cast and the delete below. The
    // message must appear exactly once and name the path with its "data/" prefix, although
    // newInstance() was given the name without it.
    if (stageCase.stage == 0) {
        EXPECT_EQ(shader, nullptr);
        EXPECT_EQ(count(log, "File extension not recognized. file:'data/" + std::string(stageCase.file) + "'"), 1u) << log;
        return;
    }
    // A fatal check, because the next statement calls through the pointer.
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(static_cast<ShaderOpenGl*>(shader)->determineShaderType(), stageCase.stage);
    EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
    delete shader;
}

// Upper and mixed case are covered by "b.FS" and "d.Gs". In "f.fs.txt" the last extension decides,
// so the ".fs" in the middle does not make it a fragment shader.
INSTANTIATE_TEST_SUITE_P(Extensions, ShaderStageTest,
                         ::testing::Values(StageCase{"a.fs", GL_FRAGMENT_SHADER}, StageCase{"b.FS", GL_FRAGMENT_SHADER},
                                           StageCase{"c.vs", GL_VERTEX_SHADER}, StageCase{"d.Gs", GL_GEOMETRY_SHADER},
                                           StageCase{"e.glsl", 0}, StageCase{"f.fs.txt", 0}));

struct ShadertoyCase {
    const char* name;
    const char* file;
    const char* source;
    bool shadertoy;
};

class ShadertoyDetectionTest : public ::testing::TestWithParam<ShadertoyCase> {
protected:
    test::SettingsGuard settings;
    test::ProjectFolder project;
};

// loadRaw() comes first because the detection looks at the text it reads. Nothing is compiled
// here, so sources that would not work as shaders can be used as well.
TEST_P(ShadertoyDetectionTest, MainImageWithoutMainIsShadertoy) {
    const ShadertoyCase& detection = GetParam();
    project.write(std::string("data/") + detection.file, detection.source);
    ShaderOpenGl shader(detection.file);
    ASSERT_TRUE(shader.loadRaw());
    EXPECT_EQ(shader.isShadertoyShader(), detection.shadertoy);
}

// Long runs of blanks or tokens are scanned in one pass: no stack overflow, no quadratic time.
TEST_F(ShadertoyDetectionTest, HugeRunsOfBlanksAreScannedInOnePass) {
    // Each run is 1 << 20, that is 1048576, characters long. It stands between signature and body,
    // before the function, before a semicolon that makes the signature a mere prototype, and in
    // front of a main() that must still be found behind it.
    const std::string header = "void mainImage(out vec4 fragColor, in vec2 fragCoord)";
    const struct {
        std::string source;
        bool shadertoy;
    } cases[] = {
        {header + std::string(1 << 20, ' ') + "{ fragColor = vec4(1.0); }", true},
        {std::string(1 << 20, '\n') + header + "{}", true},
        {header + std::string(1 << 20, ' ') + ";", false},
        {header + "{}" + std::string(1 << 20, '(') + "void main() {}", false},
    };
    for (const auto& c : cases) {
        project.write("data/long.fs", c.source);
        ShaderOpenGl shader("long.fs");
        ASSERT_TRUE(shader.loadRaw());
        // The size is streamed, not the source, which would put a megabyte of blanks into a
        // failure message.
        EXPECT_EQ(shader.isShadertoyShader(), c.shadertoy) << c.source.size();
    }
}

// A row counts as Shadertoy when a fragment file has a mainImage body with fitting parameter types
// and no main(). The other rows break one of these conditions or more: "VertexStage" has a fitting
// body but the wrong extension, "PrototypeOnly" has no body. The names become part of the test
// names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Sources, ShadertoyDetectionTest,
    ::testing::Values(
        ShadertoyCase{"BodyNoMain", "a.fs", "void mainImage( out vec4 fragColor, in vec2 fragCoord )\n{\n    fragColor = vec4(1.0);\n}\n", true},
        ShadertoyCase{"CompactBody", "a.fs", "void mainImage(out vec4 fragColor,in vec2 fragCoord){fragColor=vec4(1.0);}", true},
        ShadertoyCase{"BodyAndMain", "a.fs",
                      "void mainImage( out vec4 fragColor, in vec2 fragCoord ) { fragColor = vec4(1.0); }\nvoid main() { }\n", false},
        ShadertoyCase{"VertexStage", "a.vs", "void mainImage( out vec4 fragColor, in vec2 fragCoord ) { fragColor = vec4(1.0); }\n", false},
        ShadertoyCase{"PrototypeAndMain", "a.fs",
                      "void mainImage( out vec4 fragColor, in vec2 fragCoord );\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n", false},
        ShadertoyCase{"PrototypeOnly", "a.fs", "void mainImage( out vec4 fragColor, in vec2 fragCoord );\n", false},
        ShadertoyCase{"PlainShader", "a.fs", GREEN_SHADER, false},
        // Shadertoy takes any parameter names, and `in` may be left out.
        ShadertoyCase{"ShortNames", "a.fs", "void mainImage(out vec4 O, vec2 U) { O = vec4(1.0); }", true},
        ShadertoyCase{"ShortNamesWithIn", "a.fs", "void mainImage( out vec4 c, in vec2 p ) { c = vec4(1.0); }", true},
        ShadertoyCase{"WrongParameterType", "a.fs", "void mainImage(out vec4 O, vec3 U) { O = vec4(1.0); }", false}),
    [](const ::testing::TestParamInfo<ShadertoyCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Compiling and drawing

class ShaderOpenGlTest : public test::ShaderTest {
protected:
    // The object belongs to the MemoryManager, so tests must not delete it. Callers run load()
    // themselves, which lets them capture its output and check its result. Asking again for the
    // same name is how a test gets back to the same shader.
    ShaderOpenGl* loadShader(const std::string& name) {
        Shader* shader = MemoryManager<Shader>::getInstance().getResource(name, false);
        return static_cast<ShaderOpenGl*>(shader);
    }
    ShaderProgramOpenGl* program(const std::string& name) {
        return static_cast<ShaderProgramOpenGl*>(MemoryManager<ShaderProgram>::getInstance().getResource(name, false));
    }
    // The identity matrices must be in place before bind(), because binding uploads the matrix
    // uniforms. The guard lives until the function returns. Reading after unbind() works since the
    // pixels are in the framebuffer, not in the program.
    Pixel drawAndRead(ShaderProgramOpenGl* drawn, int x, int y) {
        test::IdentityMatrices identity;
        drawn->bind();
        clearAndDraw();
        drawn->unbind();
        return test::readPixel(x, y);
    }
};

TEST_F(ShaderOpenGlTest, ShadertoyShaderIsWrappedAndDrawsInCanvasPixels) {
    // 8 x 8 pixel checkerboard, red and green; blue once iTime has passed 3 seconds.
    const std::string source =
        "void mainImage( out vec4 fragColor, in vec2 fragCoord )\n"
        "{\n"
        "    vec2 cell = floor(fragCoord / 8.0);\n"
        "    float odd = mod(cell.x + cell.y, 2.0);\n"
        "    fragColor = vec4(odd, 1.0 - odd, step(3.0, iTime), 1.0);\n"
        "}\n";
    writeData("checker.fs", source);
    ShaderOpenGl* shader = loadShader("checker.fs");
    ASSERT_NE(shader, nullptr);
    ASSERT_TRUE(shader->load());

    // The header first, then a #line that numbers the file's own lines from 1, then the
    // file's own text unchanged.
    std::string text = dataText(*shader);
    // rfind() with position 0 can match only at the start of the text, so this is a test for a
    // prefix.
    EXPECT_EQ(text.rfind("#version 330 core\n", 0), 0u);
    // Without this check a text shorter than the source would make the unsigned subtraction below
    // wrap round to a huge offset.
    ASSERT_GE(text.size(), source.size());
    EXPECT_EQ(text.substr(text.size() - source.size()), source);
    EXPECT_NE(text.find("// USER-GENERATED CONTENT BELOW\n#line 1\n" + source), std::string::npos);

    // Only a fragment shader: the built-in vertex shader is added.
    ShaderProgramOpenGl* shadertoy = program("shadertoy");
    ASSERT_TRUE(shadertoy->addShader(shader));
    ASSERT_TRUE(shadertoy->link());
    // The added shader comes after the author's own, so it is at index 1.
    ASSERT_EQ(shadertoy->getShaders().size(), 2u);
    EXPECT_EQ(shadertoy->getShaders()[1]->getFilePath(), "_embedded/default.vs");

    // iTime is uploaded by bind(), so the timer is set first. At 5 seconds step(3.0, iTime) gives
    // 1, which is why blue is 255 in every expected pixel.
    EnginePlayer::getInstance().getTimer()->setTimeInSeconds(5.0);
    test::IdentityMatrices identity;
    shadertoy->bind();
    clearAndDraw();
    shadertoy->unbind();
    EXPECT_FALSE(Graphics::getInstance().handleErrors());
    for (int y : {0, 7, 8, 20, 63}) {
        for (int x : {0, 5, 9, 17, 40, 63}) {
            // Integer division gives the same cell as the shader's floor(). For x 9 and y 20 the
            // cells are 1 and 2, their sum 3 is odd, and the pixel is (255, 0, 255, 255). The
            // samples 7 and 8 lie on both sides of a cell border, so a shift by one pixel would
            // show.
            int odd = ((x / 8) + (y / 8)) % 2;
            Pixel expected{odd * 255, (1 - odd) * 255, 255, 255};
            EXPECT_EQ(test::readPixel(x, y), expected) << "x " << x << ", y " << y;
        }
    }
}

TEST_F(ShaderOpenGlTest, CompileErrorIsLoggedWithTheDriverText) {
    writeData("broken.fs", BROKEN_SHADER);
    ShaderOpenGl* shader = loadShader("broken.fs");
    ASSERT_NE(shader, nullptr);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(shader->load());
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Failed to successfully compile shader. shaderId:"), std::string::npos) << log;
    EXPECT_NE(log.find("file:'data/broken.fs', log: 0:3"), std::string::npos) << log;
    EXPECT_NE(log.find("error"), std::string::npos) << log;
    EXPECT_EQ(shader->getId(), 0u);
    EXPECT_FALSE(shader->isLoaded());
    // Recorded for the tool with the line and the compiler's words.
    EXPECT_TRUE(shader->getError());
    EXPECT_EQ(shader->getErrorLine(), 3);
    // The wording differs between compilers, so just the presence of a message is checked.
    EXPECT_FALSE(shader->getErrorMessage().empty());

    // A program made of it does not link and has nothing to draw with. The shader's own error
    // is the cause the author needs; what follows from it is only for the debug log.
    ShaderProgramOpenGl* broken = program("broken");
    broken->addShader(shader);
    // The message about the shader that can't be attached is at debug level, so the level is set
    // before link() runs. The two checks for WARNING and ERROR then prove that the failure is not
    // reported any louder.
    Settings::logger.logLevel = LOG_LEVEL_DEBUG;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(broken->link());
    log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("DEBUG:\nCan't attach shader. program:'broken', shaderFile:'data/broken.fs'"), std::string::npos) << log;
    EXPECT_EQ(log.find("WARNING:"), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR:"), std::string::npos) << log;
    EXPECT_FALSE(broken->isLinked());
    EXPECT_EQ(broken->getId(), 0u);
}

TEST_F(ShaderOpenGlTest, CompilerErrorsInAShadertoyShaderNameTheAuthorsLine) {
    // Line 4 of the author's file, behind the header's lines once wrapped.
    writeData("toy.fs", "void mainImage(out vec4 fragColor, in vec2 fragCoord) {\n"
                        "    vec2 uv = fragCoord / iResolution.xy;\n"
                        "    fragColor = vec4(uv, 0.0, 1.0);\n"
                        "    fragColor += undeclaredThing;\n"
                        "}\n");
    ShaderOpenGl* shader = loadShader("toy.fs");
    ASSERT_NE(shader, nullptr);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(shader->load());
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("log: 0:4("), std::string::npos) << log;
    EXPECT_EQ(shader->getErrorLine(), 4) << shader->getErrorMessage();
    EXPECT_NE(shader->getErrorMessage().find("undeclaredThing"), std::string::npos) << shader->getErrorMessage();

    // Fixed: compiled, and the error is gone.
    writeData("toy.fs", "void mainImage(out vec4 fragColor, in vec2 fragCoord) { fragColor = vec4(1.0); }\n");
    // The same object is loaded again. A successful load must clear the recorded error and set the
    // line back to 0, or a tool would go on showing an error that is no longer there.
    EXPECT_TRUE(shader->load());
    EXPECT_FALSE(shader->getError());
    EXPECT_EQ(shader->getErrorLine(), 0);
}

// Follows one shader through a good, a broken and a fixed version of its file. The ids of the good
// shader and program are kept so that the test can tell whether the OpenGL objects stayed or were
// replaced.
TEST_F(ShaderOpenGlTest, BrokenEditKeepsTheLastGoodShaderAndPicture) {
    writeData("edit.fs", RED_SHADER);
    ShaderOpenGl* shader = loadShader("edit.fs");
    ASSERT_TRUE(shader->load());
    GLuint goodShader = shader->getId();
    ShaderProgramOpenGl* edited = program("edited");
    edited->addShader(shader);
    ASSERT_TRUE(edited->link());
    GLuint goodProgram = edited->getId();
    EXPECT_EQ(drawAndRead(edited, 32, 32), (Pixel{255, 0, 0, 255}));

    writeData("edit.fs", BROKEN_SHADER);
    // At this level a successful link prints "Linked program", so its absence below shows that the
    // failed load did not re-link anything.
    Settings::logger.logLevel = 0;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(shader->load());
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Failed to successfully compile shader"), std::string::npos) << log;
    EXPECT_NE(log.find("Keeping the last working version of the shader. file:'data/edit.fs'"), std::string::npos) << log;
    EXPECT_EQ(log.find("Linked program"), std::string::npos) << log;
    EXPECT_EQ(shader->getId(), goodShader);
    EXPECT_TRUE(glIsShader(goodShader));
    EXPECT_TRUE(edited->isLinked());
    EXPECT_EQ(edited->getId(), goodProgram);
    EXPECT_EQ(drawAndRead(edited, 32, 32), (Pixel{255, 0, 0, 255}));

    // Any later link (another shader of the program reloading, a new sync track) still has
    // working code to attach.
    EXPECT_TRUE(edited->link());
    EXPECT_EQ(drawAndRead(edited, 32, 32), (Pixel{255, 0, 0, 255}));

    // The fixed file replaces the shader and re-links the program by itself.
    writeData("edit.fs", GREEN_SHADER);
    EXPECT_TRUE(shader->load());
    // The new id must differ from the old one. OpenGL keeps a deleted shader as long as it is
    // attached to a program, so glIsShader() returning false also shows that the program has let
    // go of it.
    EXPECT_NE(shader->getId(), goodShader);
    EXPECT_FALSE(glIsShader(goodShader));
    EXPECT_EQ(drawAndRead(edited, 32, 32), (Pixel{0, 255, 0, 255}));
    EXPECT_FALSE(Graphics::getInstance().handleErrors());
}

TEST_F(ShaderOpenGlTest, ReloadRelinksEveryProgramInTheOrderTheyRegistered) {
    writeData("shared.fs", RED_SHADER);
    ShaderOpenGl* shader = loadShader("shared.fs");
    ASSERT_TRUE(shader->load());
    // The names are added against their alphabetical order, so a list sorted by name would fail
    // the order check below. link() is not called in this test: the reload alone links both
    // programs.
    for (const char* name : {"second", "first"}) {
        program(name)->addShader(shader);
    }
    ASSERT_EQ(shader->getShaderPrograms().size(), 2u);

    writeData("shared.fs", GREEN_SHADER);
    Settings::logger.logLevel = 2;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(shader->load());
    std::string log = testing::internal::GetCapturedStdout();
    size_t second = log.find("Linked program. program:'second'");
    size_t first = log.find("Linked program. program:'first'");
    ASSERT_NE(second, std::string::npos) << log;
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_LT(second, first);
    EXPECT_EQ(drawAndRead(program("first"), 10, 10), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(drawAndRead(program("second"), 10, 10), (Pixel{0, 255, 0, 255}));

    // A destroyed program is no longer re-linked.
    MemoryManager<ShaderProgram>::getInstance().removeResource("first");
    // Removing the program must also take it off the shader's list, or the next reload would reach
    // a destroyed object.
    EXPECT_EQ(shader->getShaderPrograms().size(), 1u);
}

TEST_F(ShaderOpenGlTest, UnreadableShadertoyHeaderLeavesTheSourceAndThePlayerRunning) {
    // A folder where the header should be: it exists but cannot be read as a file.
    std::filesystem::create_directories("data/_embedded/shadertoyBootstrap.fs.part");
    const std::string source = "void mainImage( out vec4 fragColor, in vec2 fragCoord ) { fragColor = vec4(1.0); }\n";
    writeData("toy.fs", source);
    ShaderOpenGl* shader = loadShader("toy.fs");
    testing::internal::CaptureStdout();
    // Compiling works (a shader without main is only incomplete); the link says what is missing.
    EXPECT_TRUE(shader->load());
    ShaderProgramOpenGl* toy = program("toy");
    toy->addShader(shader);
    EXPECT_FALSE(toy->link());
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Loading the Shadertoy bootstrap failed. file:'data/_embedded/shadertoyBootstrap.fs.part'"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
    EXPECT_EQ(dataText(*shader), source);
    EXPECT_NE(log.find("Failed to successfully link shader program. program:'toy'"), std::string::npos) << log;
    EXPECT_NE(log.find("main"), std::string::npos) << log;
}

TEST_F(ShaderOpenGlTest, ProjectCopyOfTheShadertoyHeaderWins) {
    // The prototype lets main() call mainImage() before its body, which comes from the author's
    // file behind the header. The fixed coordinate makes the result the same for every pixel.
    std::string header = "#version 330 core\nuniform float iTime;\nout vec4 fragColor;\n"
                         "void mainImage( out vec4 fragColor, in vec2 fragCoord );\n"
                         "void main() { mainImage(fragColor, vec2(4.0, 12.0)); }\n";
    writeData("_embedded/shadertoyBootstrap.fs.part", header);
    const std::string source = "void mainImage( out vec4 fragColor, in vec2 fragCoord ) { fragColor = vec4(fragCoord / 16.0, 1.0, 1.0); }\n";
    writeData("toy.fs", source);
    ShaderOpenGl* shader = loadShader("toy.fs");
    ASSERT_TRUE(shader->load());
    // Fixes the exact layout of the wrapped text: header, line directive, source, with nothing
    // between them.
    EXPECT_EQ(dataText(*shader), header + "#line 1\n" + source);
    ShaderProgramOpenGl* toy = program("toy");
    toy->addShader(shader);
    ASSERT_TRUE(toy->link());
    // mainImage() gets (4, 12), so red is 4 / 16 = 0.25 and green 12 / 16 = 0.75. As bytes these
    // are 63.75 and 191.25, rounded to 64 and 191. The pixel position does not matter.
    EXPECT_EQ(drawAndRead(toy, 3, 50), (Pixel{64, 191, 255, 255}));
}

// GLSL accepts #version only before everything else but comments and blanks. Behind the header,
// the author's own version line comes too late, and the compiler rejects the text.
TEST_F(ShaderOpenGlTest, ShadertoySourceWithItsOwnVersionLineFailsToCompile) {
    writeData("versioned.fs", "#version 330 core\nvoid mainImage( out vec4 fragColor, in vec2 fragCoord ) { fragColor = vec4(1.0); }\n");
    ShaderOpenGl* shader = loadShader("versioned.fs");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(shader->load());
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Failed to successfully compile shader"), std::string::npos) << log;
}

}  // namespace
