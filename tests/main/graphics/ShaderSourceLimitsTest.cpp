// Shader texts measured against the limits before any driver sees them: each way a small file
// can crash or exhaust a GLSL compiler is refused with the setting it goes past and the line,
// while the shaders of our own demos and a long Shadertoy-style scene pass.

#include "Logger.h"
#include "Settings.h"
#include "graphics/ShaderOpenGl.h"
#include "graphics/ShaderProgramOpenGl.h"
#include "graphics/ShaderSourceLimits.h"
#include "io/MemoryManager.h"
#include "support/LongShader.h"
#include "support/PlayerRun.h"
#include "support/ShaderTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Reserving the full length first means that the long cases below, such as 199,999 copies of "t +
// ", are built without the string being moved again and again. A count of 0 gives an empty text.
std::string repeated(const std::string& piece, size_t count) {
    std::string text;
    text.reserve(piece.size() * count);
    for (size_t i = 0; i < count; i++) {
        text += piece;
    }
    return text;
}

// A fragment shader whose line 5 is `body`.
std::string withBody(const std::string& body) {
    return "#version 330 core\nout vec4 color;\nuniform float t;\nvoid main() {\n" + body + "\n}\n";
}

// #define A1 A0 + A0 ... : `levels` lines that ask for 2^levels terms.
std::string doublingMacros(int levels, const std::string& join) {
    // This writes `levels` + 1 lines, as A0 has a line of its own. That line is 13 characters long
    // with its line break, which is why callers cut it off with substr(13) when they bring an A0
    // of their own.
    std::string text = "#define A0 t\n";
    for (int i = 1; i <= levels; i++) {
        // With the join " + " the first round gives "#define A1 A0 + A0", one growing expression.
        // With " " it gives "#define A1 A0 A0", which only repeats what A0 stands for and so adds
        // tokens without depth.
        text += "#define A" + std::to_string(i) + " A" + std::to_string(i - 1) + join + "A" + std::to_string(i - 1) + "\n";
    }
    return text;
}

// One text that must be refused, with the refusal it must get. The table is used twice: measured
// directly, and loaded as a file through the shader class.
struct HostileCase {
    // Only used in failure messages, to tell which case went wrong.
    const char* name;
    std::string source;
    // The full name of the setting, as the user would write it, because the load test also looks
    // for it inside the logged message.
    const char* setting;
    // Counted from 1 in the whole source, with the lines in front of the body included: 15 macro
    // lines and then the body's fifth line give 20 for ChainFromMacros. It is 0 where the text as
    // a whole is too long and no single line is to blame.
    int line;
};

// The texts are built anew at each call. The first entry has to stay one that breaks
// limits.maxShaderExpressionDepth, since AHostileSaveKeepsTheLastGoodProgramDrawing takes it by
// index and looks for that setting in the log.
std::vector<HostileCase> hostileCases() {
    // Statements, so that no expression grows deep: only the count of tokens stops it.
    const std::string bomb = "#define A0 color.x += t;\n" + doublingMacros(40, " ").substr(13);
    return {
        // Mesa overflows the stack at about 15,000 terms and the process dies.
        {"TwoHundredThousandTerms", withBody("    color = vec4(" + repeated("t + ", 199999) + "t);"), "limits.maxShaderExpressionDepth", 5},
        {"ParenthesesDeep", withBody("    color = vec4(" + repeated("(", 5000) + "t" + repeated(")", 5000) + ");"),
         "limits.maxShaderExpressionDepth", 5},
        {"CallsDeep", withBody("    color = vec4(" + repeated("sin(", 5000) + "t" + repeated(")", 5000) + ");"),
         "limits.maxShaderExpressionDepth", 5},
        {"MemberChain", withBody("    vec4 v = vec4(t);\n    color = v" + repeated(".xyzw", 50000) + ";"), "limits.maxShaderExpressionDepth", 6},
        {"IfsWithoutBraces", withBody("    color = vec4(0.0);\n    " + repeated("if (t > 0.0) ", 20000) + "color = vec4(1.0);"),
         "limits.maxShaderExpressionDepth", 6},
        {"ElseIfChainWithoutBraces", withBody("    color = vec4(0.0);\n    " + repeated("if (t > 0.0) color.x = t; else ", 5000) + "color.y = t;"),
         "limits.maxShaderExpressionDepth", 6},
        {"BlocksDeep", withBody(repeated("{", 5000) + "color = vec4(t);" + repeated("}", 5000)), "limits.maxShaderExpressionDepth", 5},
        // A long chain made by macros is as deep as a written one.
        {"ChainFromMacros", doublingMacros(14, " + ") + withBody("    color = vec4(A14);"), "limits.maxShaderExpressionDepth", 20},
        // Each level of nested macro calls expands the arguments inside it again.
        {"MacroCallsDeep", "#define F(x) (x)\n" + withBody("    color = vec4(" + repeated("F(", 20000) + "t" + repeated(")", 20000) + ");"),
         "limits.maxShaderTokens", 6},
        // 2^40 statements from 41 short lines; measured in a few milliseconds all the same.
        {"MacroBomb", bomb + withBody("    A40"), "limits.maxShaderTokens", 46},
        // Macros that expand to nothing still cost the preprocessor its work.
        {"EmptyMacroBomb", "#define A0\n" + doublingMacros(40, " ").substr(13) + withBody("    A40 color = vec4(t);"),
         "limits.maxShaderTokens", 46},
        // A function-like macro reached by rescanning, and one whose name is pasted together.
        {"BombThroughRescanning",
         "#define TWICE(x) x x\n#define CALL TWICE\n" + withBody("    " + repeated("CALL(", 40) + "color.x += t;" + repeated(")", 40)),
         "limits.maxShaderTokens", 7},
        {"BombThroughPasting", "#define JOIN(a, b) a##b\n" + bomb + withBody("    JOIN(A, 40)"), "limits.maxShaderTokens", 47},
        {"HugeUniformArray", "#version 330 core\nout vec4 color;\nuniform vec4 u[100000000];\nvoid main() { color = u[7]; }\n",
         "limits.maxShaderArrayElements", 3},
        {"HugeLocalArray", withBody("    vec4 a[100000000];\n    a[int(t)] = vec4(t);\n    color = a[int(t * 2.0)];"),
         "limits.maxShaderArrayElements", 5},
        {"HugeArrayFromConstants", "const int SIDE = 1 << 13;\n#define AREA (SIDE * SIDE)\n" + withBody("    float a[AREA];\n    color = vec4(a[0]);"),
         "limits.maxShaderArrayElements", 7},
        {"HugeTwoDimensionalArray", withBody("    float a[10000][10000];\n    color = vec4(a[0][0]);"), "limits.maxShaderArrayElements", 5},
        {"HugeArrayOfStructs", "struct Cell { vec4 v[4096]; };\n" + withBody("    Cell cells[4096];\n    color = cells[0].v[0];"),
         "limits.maxShaderArrayElements", 6},
        {"HugeArrayAfterIf", withBody("    if (t > 0.0) float a[100000000];\n    color = vec4(t);"), "limits.maxShaderArrayElements", 5},
        {"ManyArraysTogether", withBody(repeated("    vec4 a[60000];\n", 3) + "    color = vec4(t);"), "limits.maxShaderArrayElements", 6},
        {"ArraySizeNotWorkedOut", withBody("    float a[int(t)];\n    color = vec4(t);"), "limits.maxShaderArrayElements", 5},
        // Constant tables compile in time that grows with the square of their length.
        {"LongConstantTable", "const float TABLE[] = float[](" + repeated("0.5, ", 9999) + "0.5);\n" + withBody("    color = vec4(TABLE[int(t)]);"),
         "limits.maxShaderArrayValues", 1},
        {"LongSource", withBody("    color = vec4(t);\n" + repeated("    // a comment line that is only there to make the text long\n", 20000)),
         "limits.maxShaderKilobytes", 0},
        {"ManyStatements", withBody(repeated("    color += vec4(sin(t * 1.1), cos(t * 0.7), t * t, 1.0);\n", 12000)),
         "limits.maxShaderTokens", 10004},
    };
}

class ShaderSourceLimitsTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so this guard lives exactly as long as one
    // test. The tests below write to Settings::limits, which the whole process shares.
    test::SettingsGuard settings;
};

// The texts are measured here without a driver or a window, so a wrong limit or line shows up
// apart from anything the loading code does. The load test further down sends the same table
// through ShaderOpenGl.
TEST_F(ShaderSourceLimitsTest, HostileTextsAreRefusedWithTheLimitAndTheLine) {
    for (const HostileCase& hostile : hostileCases()) {
        ShaderLimitBreach breach = measureShaderSource(hostile.source.data(), hostile.source.size(), Settings::limits);
        EXPECT_EQ(breach.setting, hostile.setting) << hostile.name << ": " << breach.found;
        EXPECT_EQ(breach.line, hostile.line) << hostile.name << ": " << breach.found;
        // The user's message is made from both texts, so a refusal that leaves one of them empty
        // would not explain itself.
        EXPECT_FALSE(breach.found.empty()) << hostile.name;
        EXPECT_FALSE(breach.advice.empty()) << hostile.name;
    }
}

// The same three texts pass with the default limits and fail once the limits are lowered, which
// shows that the values passed in are used at each call and are not fixed in the measuring code.
TEST_F(ShaderSourceLimitsTest, TheLimitsAreTheSettings) {
    // 99 repeated terms and the last one make a chain of 100, twice the depth of 50 set below.
    const std::string chain = withBody("    color = vec4(" + repeated("t + ", 99) + "t);");
    // Neither array reaches the lowered limit of 100 by its 64 elements; together they have 128.
    const std::string arrays = withBody("    vec3 a[64];\n    vec3 b[64];\n    color = vec4(a[0] + b[0], 1.0);");
    const std::string table = "const float T[4] = float[4](1.0, 2.0, 3.0, 4.0);\n" + withBody("    color = vec4(T[int(t)]);");
    // Without this check a text that is always refused would pass the second half of the test for
    // the wrong reason.
    for (const std::string* text : {&chain, &arrays, &table}) {
        EXPECT_FALSE(measureShaderSource(text->data(), text->size(), Settings::limits).exceeded()) << *text;
    }
    // The lowered limits stay in force to the end of the test, so each later measurement runs with
    // all those set before it.
    Settings::limits.maxShaderExpressionDepth = 50;
    Settings::limits.maxShaderArrayElements = 100;
    Settings::limits.maxShaderArrayValues = 3;
    EXPECT_EQ(measureShaderSource(chain.data(), chain.size(), Settings::limits).setting, "limits.maxShaderExpressionDepth");
    EXPECT_EQ(measureShaderSource(arrays.data(), arrays.size(), Settings::limits).setting, "limits.maxShaderArrayElements");
    EXPECT_EQ(measureShaderSource(table.data(), table.size(), Settings::limits).setting, "limits.maxShaderArrayValues");
    // The limit of 100 array elements still holds here, so this text breaks two limits, and the
    // token limit is the one that has to be reported.
    Settings::limits.maxShaderTokens = 20;
    EXPECT_EQ(measureShaderSource(arrays.data(), arrays.size(), Settings::limits).setting, "limits.maxShaderTokens");
    Settings::limits.maxShaderKilobytes = 1;
    // 100 notes of 14 characters with the 68 around them make 1468 bytes, more than one kilobyte.
    // Comments add bytes but no tokens, so the token limit of 20 from above does not get in the
    // way.
    const std::string notes = withBody(repeated("    // a note\n", 100));
    EXPECT_EQ(measureShaderSource(notes.data(), notes.size(), Settings::limits).setting, "limits.maxShaderKilobytes");
}

// The counterpart of the hostile table: limits set too tight would refuse real work, and this test
// notices it first.
TEST_F(ShaderSourceLimitsTest, OurOwnShadersAndALongShadertoySceneAreAccepted) {
    std::vector<std::filesystem::path> files;
    for (const char* folder : {"examples", "src/main/io/embedded"}) {
        // The iterator throws if a folder does not exist, so a moved folder fails the test instead
        // of being passed over.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(ENGINE_SOURCE_DIR) / folder)) {
            std::string extension = entry.path().extension().string();
            if (extension == ".fs" || extension == ".vs" || extension == ".gs" || extension == ".part") {
                files.push_back(entry.path());
            }
        }
    }
    // Guards against a loop that checks nothing, for instance after the shaders get another
    // extension.
    ASSERT_GE(files.size(), 12u);
    for (const std::filesystem::path& file : files) {
        std::string text = test::readFile(file.string());
        ShaderLimitBreach breach = measureShaderSource(text.data(), text.size(), Settings::limits);
        EXPECT_FALSE(breach.exceeded()) << file << ": " << breach.found << " at line " << breach.line;
    }

    const std::string scene = test::longShadertoyScene();
    // Keeps the scene honest: if the helper ever returned a short text, its acceptance would say
    // nothing about long shaders.
    EXPECT_GT(std::count(scene.begin(), scene.end(), '\n'), 1000);
    ShaderLimitBreach breach = measureShaderSource(scene.data(), scene.size(), Settings::limits);
    EXPECT_FALSE(breach.exceeded()) << breach.found << " at line " << breach.line;
}

// ---------------------------------------------------------------------------------------------
// Loading: the driver never sees a refused text, and everything else goes on

const char* const GREEN_SHADER = "#version 330 core\nout vec4 color;\nvoid main() { color = vec4(0.0, 1.0, 0.0, 1.0); }\n";
// Differs from GREEN_SHADER in its colour only, so one pixel tells which of the two texts is
// drawing.
const char* const RED_SHADER = "#version 330 core\nout vec4 color;\nvoid main() { color = vec4(1.0, 0.0, 0.0, 1.0); }\n";

class ShaderLimitsLoadTest : public test::ShaderTest {
protected:
    // Asking again for a name must give the same object: the tests load shader("green.fs") and
    // then pass a second shader("green.fs") to the program. The cast is not checked, so the
    // manager has to hand out the OpenGL class here.
    ShaderOpenGl* shader(const std::string& name) {
        return static_cast<ShaderOpenGl*>(MemoryManager<Shader>::getInstance().getResource(name, false));
    }
    ShaderProgramOpenGl* program(const std::string& name) {
        return static_cast<ShaderProgramOpenGl*>(MemoryManager<ShaderProgram>::getInstance().getResource(name, false));
    }
    // Draws one frame with the program and returns its middle pixel as red, green, blue and alpha.
    // The matrices object is a named variable so that it lives through the whole draw.
    std::array<int, 4> drawCentre(ShaderProgramOpenGl* drawn) {
        test::IdentityMatrices identity;
        drawn->bind();
        clearAndDraw();
        drawn->unbind();
        return test::readPixel(SIZE / 2, SIZE / 2);
    }
};

// Each of these would crash the process in the driver, or take it gigabytes or minutes.
TEST_F(ShaderLimitsLoadTest, AHostileShaderIsRefusedWithOneMessageAndAnotherStillDraws) {
    // The test counts messages, so lines below a warning must not be among them.
    Settings::logger.logLevel = LOG_LEVEL_WARNING;
    for (const HostileCase& hostile : hostileCases()) {
        writeData("hostile.fs", hostile.source);
        ShaderOpenGl* refused = shader("hostile.fs");
        ASSERT_NE(refused, nullptr);
        // captureOutput() swallows what is printed while it runs, so the result of load() is
        // checked inside and the log afterwards.
        std::string log = test::captureOutput([&]() { EXPECT_FALSE(refused->load()) << hostile.name; });
        std::vector<std::string> messages = test::logHeaders(log);
        // Exactly one message means that no compile error from the driver follows the refusal.
        ASSERT_EQ(messages.size(), 1u) << hostile.name << log;
        EXPECT_NE(messages[0].find("ERROR"), std::string::npos) << log;
        for (const std::string& part : {std::string("Shader refused before compiling: "), std::string("(") + hostile.setting + ")",
                                        std::string("file:'data/hostile.fs'"), std::string("raise ") + hostile.setting + " in your own settings file"}) {
            EXPECT_NE(log.find(part), std::string::npos) << hostile.name << " lacks " << part << ": " << log;
        }
        // No OpenGL shader object may be left behind by a text that was refused before compiling.
        EXPECT_EQ(refused->getId(), 0u) << hostile.name;
        // The line must come through loading unchanged, the 0 of LongSource included.
        EXPECT_EQ(refused->getErrorLine(), hostile.line) << hostile.name;
        EXPECT_NE(refused->getErrorMessage().find(hostile.setting), std::string::npos) << refused->getErrorMessage();
        // Every case uses the same file name. Without the removal the next round would get this
        // shader object back, with the state of the case before.
        MemoryManager<Shader>::getInstance().removeResource("hostile.fs");
    }

    // Drawn in the same process after all the refusals, so damage done by any of them would show
    // here.
    writeData("green.fs", GREEN_SHADER);
    ShaderProgramOpenGl* green = program("green");
    ASSERT_TRUE(shader("green.fs")->load());
    green->addShader(shader("green.fs"));
    ASSERT_TRUE(green->link());
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(drawCentre(green), (std::array<int, 4>{0, 255, 0, 255}));
}

// Plays an author saving a file three times while the tool runs: a good text, a hostile one and a
// good one again.
TEST_F(ShaderLimitsLoadTest, AHostileSaveKeepsTheLastGoodProgramDrawing) {
    Settings::gui.tool = true;
    writeData("edit.fs", RED_SHADER);
    ShaderOpenGl* edited = shader("edit.fs");
    ASSERT_TRUE(edited->load());
    ShaderProgramOpenGl* drawn = program("edited");
    drawn->addShader(edited);
    ASSERT_TRUE(drawn->link());
    // The ids are kept to prove that the failed load neither replaced nor rebuilt the objects that
    // are drawing.
    GLuint goodShader = edited->getId();
    GLuint goodProgram = drawn->getId();

    writeData("edit.fs", hostileCases()[0].source);
    std::string log = test::captureOutput([&]() { EXPECT_FALSE(edited->load()); });
    EXPECT_NE(log.find("limits.maxShaderExpressionDepth"), std::string::npos) << log;
    EXPECT_EQ(edited->getId(), goodShader);
    EXPECT_EQ(drawn->getId(), goodProgram);
    // Equal ids alone would not show that the program still works, so it is drawn as well, and the
    // picture must still be red.
    EXPECT_EQ(drawCentre(drawn), (std::array<int, 4>{255, 0, 0, 255}));

    writeData("edit.fs", GREEN_SHADER);
    // Only load() is called, not link(). The pixel below must turn green all the same, so loading
    // has to bring the new text into the program that already uses this shader.
    ASSERT_TRUE(edited->load());
    // The error of the hostile save must be gone after a good load.
    EXPECT_FALSE(edited->getError());
    EXPECT_EQ(drawCentre(drawn), (std::array<int, 4>{0, 255, 0, 255}));
}

TEST_F(ShaderLimitsLoadTest, AShadertoyShaderIsMeasuredWithTheHeaderAndNamesItsOwnLine) {
    writeData("toy.fs", "void mainImage(out vec4 fragColor, in vec2 fragCoord) {\n"
                        "    float a = iTime;\n"
                        "    fragColor = vec4(" + repeated("a * ", 3000) + "a);\n"
                        "}\n");
    ShaderOpenGl* toy = shader("toy.fs");
    test::captureOutput([&]() { EXPECT_FALSE(toy->load()); });
    EXPECT_EQ(toy->getErrorLine(), 3);
}

// Passing the limits is not enough for a long scene; it must also compile in the driver and give a
// picture.
TEST_F(ShaderLimitsLoadTest, ALongShadertoySceneCompilesAndDraws) {
    writeData("scene.fs", test::longShadertoyScene());
    ShaderOpenGl* scene = shader("scene.fs");
    ASSERT_TRUE(scene->load()) << scene->getErrorMessage();
    ShaderProgramOpenGl* drawn = program("scene");
    drawn->addShader(scene);
    ASSERT_TRUE(drawn->link());
    test::IdentityMatrices identity;
    drawn->bind();
    clearAndDraw();
    drawn->unbind();
    // The sky at the top is dark blue; below, the ring stands in the palette's strong colours.
    std::array<int, 4> sky = test::readPixel(SIZE / 2, SIZE - 2);
    // Blue has to lead red by more than 40 levels, which a grey or black picture cannot do.
    EXPECT_GT(sky[2], sky[0] + 40) << sky[0] << " " << sky[1] << " " << sky[2];
    int strongest = 0;
    for (int y = 0; y < SIZE; y++) {
        for (int x = 0; x < SIZE; x++) {
            std::array<int, 4> pixel = test::readPixel(x, y);
            // The spread between a pixel's largest and smallest channel measures how colourful it
            // is: grey gives 0, while (200, 60, 90) gives 140. The largest spread in the picture
            // is kept.
            strongest = std::max(strongest, std::max({pixel[0], pixel[1], pixel[2]}) - std::min({pixel[0], pixel[1], pixel[2]}));
        }
    }
    EXPECT_GT(strongest, 120);
}

// Through Demo.js and the script natives, as a demo loads its shaders: the refused one is named
// once and drawn as nothing; the layer above it draws.
TEST(ShaderLimitsDemoTest, ADemoGoesOnWithItsOtherShaders) {
    test::PlayerRun run;
    run.write("hostile.fs", "void mainImage(out vec4 fragColor, in vec2 fragCoord) {\n"
                            "    float a = iTime;\n"
                            "    fragColor = vec4(" + repeated("a + ", 199999) + "a);\n}\n");
    run.write("green.fs", "void mainImage(out vec4 fragColor, in vec2 fragCoord) { fragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n");
    // The hostile layer runs from 0 to 2 seconds and the green one from 1 to 2, so both are active
    // at 1.5 seconds, when the picture is taken.
    run.write("Demo.js", "Demo.prototype.init = function() {\n"
                         "    this.loader.setScene('main', {useFbo: false});\n"
                         "    this.loader.addAnimation([\n"
                         "        {start: 0, duration: 2, layer: 1, image: '_embedded/defaultWhite.png', shader: {name: 'hostile.fs'}},\n"
                         "        {start: 1, duration: 1, layer: 2, image: '_embedded/defaultWhite.png', shader: {name: 'green.fs'}},\n"
                         "    ]);\n"
                         "    this.loader.addSceneToTimeline([{scene: 'main', start: 0, duration: 2, layer: 1}]);\n"
                         "};\n");
    run.write("script.json", R"({"song": "", "length": 2})");
    Settings::logger.logLevel = LOG_LEVEL_WARNING;
    std::string log = test::captureOutput([&]() {
        // A failed ASSERT leaves only the lambda, not the test; the checks on the log and the
        // canvas below still run.
        ASSERT_TRUE(run.start(64, 36));
        run.renderAt(1.5);
    });
    std::vector<std::string> errors = test::logHeaders(log, "ERROR");
    ASSERT_FALSE(errors.empty()) << log;
    // The whole sentence is compared, so a change of the default depth of 1000 or of the wording
    // has to be made here too.
    EXPECT_NE(log.find("Shader refused before compiling: an expression or statement nested more than 1000 levels deep "
                       "(limits.maxShaderExpressionDepth). file:'" + run.root() + "/data/hostile.fs', line:3."),
              std::string::npos)
        << log;
    test::RgbaImage canvas = run.canvas();
    // Stops the test before a pixel is read from an empty picture.
    ASSERT_FALSE(canvas.empty());
    EXPECT_EQ(canvas.at(canvas.width / 2, canvas.height / 2), (std::array<int, 4>{0, 255, 0, 255}));
}

}  // namespace
