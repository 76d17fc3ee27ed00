/*
 * Drives the OpenGL graphics layer against a real context and reads the outcome back from OpenGL
 * itself, from the window's pixels, from a saved screenshot or from the log captured on stdout.
 * The fixture's tests call open first, since OpenGL calls need a current context. Most use the
 * shared Graphics instance; those about initialisation make a fresh GraphicsOpenGl inside the same
 * context, so that they can watch it before and after init. Log level and requested version are
 * global settings that init reads, so a test sets them before calling it.
 */
#include "Logger.h"
#include "Settings.h"
#include "graphics/GraphicsOpenGl.h"
#include "support/GlTestSupport.h"
#include "support/TestSupport.h"
#include "base/SystemTime.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

using Pixel = std::array<int, 4>;

// Opening is left to each test instead of a SetUp, because the window size is part of what several
// of them check. The settings guard is declared first and so is destroyed last, after the window.
class GraphicsOpenGlTest : public ::testing::Test {
protected:
    void open(unsigned width, unsigned height) {
        glWindow = std::make_unique<test::GlWindow>(width, height);
        ASSERT_TRUE(glWindow->isOpen());
    }
    // Closes the window explicitly, before any member of the fixture is destroyed.
    void TearDown() override { glWindow.reset(); }

    test::SettingsGuard settings;
    std::unique_ptr<test::GlWindow> glWindow;
    Graphics& graphics = Graphics::getInstance();
};

TEST_F(GraphicsOpenGlTest, InitSetsTheFixedRenderState) {
    open(64, 36);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLint value = 0;
    glGetIntegerv(GL_BLEND_SRC, &value);
    EXPECT_EQ(value, GL_SRC_ALPHA);
    glGetIntegerv(GL_BLEND_DST, &value);
    EXPECT_EQ(value, GL_ONE_MINUS_SRC_ALPHA);
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LEQUAL);
    glGetIntegerv(GL_FRONT_FACE, &value);
    EXPECT_EQ(value, GL_CCW);
    // False means that no OpenGL error was pending, so neither the set-up nor the queries above
    // raised one.
    EXPECT_FALSE(graphics.handleErrors());
}

TEST_F(GraphicsOpenGlTest, ClearFillsOnlyTheLetterboxedCanvasRectangle) {
    // A square window around a 16:9 canvas: 200 x 113 pixels, 43 rows of bars below and 44 above.
    open(200, 200);
    // 200 * 9 / 16 = 112.5 becomes 113 rows, which leaves 87 for the bars; the odd row goes to the
    // top.
    ASSERT_EQ(Settings::window.canvasY, 43u);
    ASSERT_EQ(Settings::window.canvasHeight, 113u);

    // The whole window is painted blue first and only then the canvas in its own colour. glClear
    // ignores the viewport and obeys the scissor box, so the bars stay blue only if setViewport
    // moves the scissor box as well.
    graphics.setClearColor(Color(0.0, 0.0, 1.0, 1.0));
    graphics.setViewport(0, 0, 200, 200);
    graphics.clear();
    graphics.setClearColor(Color(0.2, 0.4, 0.6, 1.0));
    graphics.setViewport();
    graphics.clear();

    // The colour's components times 255: 0.2 gives 51, 0.4 gives 102 and 0.6 gives 153.
    Pixel canvas{51, 102, 153, 255};
    Pixel bar{0, 0, 255, 255};
    // Rows count from the bottom, so the canvas covers rows 43 to 43 + 113 - 1 = 155. The checks
    // take its first and last row and the bar rows that touch them, 42 and 156, where an error of
    // one row would show.
    EXPECT_EQ(test::readPixel(100, 100), canvas);
    EXPECT_EQ(test::readPixel(0, 43), canvas);
    EXPECT_EQ(test::readPixel(199, 155), canvas);
    EXPECT_EQ(test::readPixel(100, 42), bar);
    EXPECT_EQ(test::readPixel(100, 156), bar);
    EXPECT_FALSE(graphics.handleErrors());
}

TEST_F(GraphicsOpenGlTest, ClearColorBeforeInitIsIgnored) {
    open(16, 16);
    // Sets a known colour directly in OpenGL, past the class under test, so that an ignored call
    // can be told from one that took effect.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    GraphicsOpenGl fresh;
    fresh.setClearColor(Color(1.0, 0.5, 0.25, 1.0));
    // Filled with a value the test never sets, so a query that wrote nothing would not pass for
    // black.
    GLfloat value[4] = {9, 9, 9, 9};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, value);
    EXPECT_EQ(value[0], 0.0f);
    EXPECT_EQ(value[3], 0.0f);
    ASSERT_TRUE(fresh.init());
    fresh.setClearColor(Color(1.0, 0.5, 0.25, 1.0));
    glGetFloatv(GL_COLOR_CLEAR_VALUE, value);
    EXPECT_EQ(value[0], 1.0f);
    EXPECT_EQ(value[2], 0.25f);
}

TEST_F(GraphicsOpenGlTest, VersionAboveTheContextsIsRefused) {
    open(16, 16);
    // The requested version is compared with what the context offers; 9.9 is above it, so init
    // must fail and leave the object uninitialised.
    Settings::demo.graphics.openGlVersionMajor = 9;
    Settings::demo.graphics.openGlVersionMinor = 9;
    GraphicsOpenGl fresh;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(fresh.init());
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("ERROR:\nOpenGL 9.9 not supported\n"), std::string::npos) << output;
    EXPECT_FALSE(fresh.isInitialized());

    // The same object may try again: a refused init leaves nothing behind that blocks a later one.
    Settings::demo.graphics.openGlVersionMajor = 3;
    Settings::demo.graphics.openGlVersionMinor = 3;
    EXPECT_TRUE(fresh.init());
    EXPECT_TRUE(fresh.isInitialized());
}

TEST_F(GraphicsOpenGlTest, ContextIsAtLeast33Core) {
    open(16, 16);
    GLint major = 0;
    GLint minor = 0;
    GLint profile = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    // Major and minor are folded into one number to compare them in order: 3.3 gives 33, 4.1 gives
    // 41.
    EXPECT_GE(major * 10 + minor, 33);
    EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);
}

TEST_F(GraphicsOpenGlTest, ErrorsAreReportedOneAtATimeAndTheVersionOnlyWithTheFirst) {
    open(16, 16);
    Settings::logger.logLevel = LOG_LEVEL_TRACE;
    // An unknown capability makes OpenGL record GL_INVALID_ENUM; the negative viewport size
    // further down records GL_INVALID_VALUE. Two different codes show that each report names its
    // own error.
    glEnable(0x1234);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(graphics.handleErrors());
    std::string first = testing::internal::GetCapturedStdout();
    // Reporting an error also consumes it, so a second call finds nothing. Without that, the first
    // error would turn up again in the second report.
    EXPECT_FALSE(graphics.handleErrors());
    glViewport(0, 0, -1, -1);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(graphics.handleErrors());
    std::string second = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(graphics.handleErrors());

    EXPECT_NE(first.find("ERROR:\nOpenGL Error: GL_INVALID_ENUM\n"), std::string::npos) << first;
    EXPECT_NE(second.find("ERROR:\nOpenGL Error: GL_INVALID_VALUE\n"), std::string::npos) << second;
    EXPECT_EQ(second.find("ERROR:\nOpenGL: "), std::string::npos) << second;
    // The version line goes with the first error of the process; in a run of this test alone
    // that is the first one here.
    if (::testing::UnitTest::GetInstance()->test_to_run_count() == 1) {
        EXPECT_NE(first.find("ERROR:\nOpenGL: "), std::string::npos) << first;
    }
}

TEST_F(GraphicsOpenGlTest, DebugLevelLogsEveryDriverMessage) {
    open(16, 16);
    // Must come before init, which decides by the log level whether to install the debug callback.
    Settings::logger.logLevel = LOG_LEVEL_DEBUG;
    GraphicsOpenGl fresh;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(fresh.init());
    // A length of -1 tells OpenGL that the text ends at its null character. The inserted message
    // travels through the driver to the callback, which logs source, type, severity and, in
    // parentheses, the id 7.
    glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, 7, GL_DEBUG_SEVERITY_NOTIFICATION, -1, "marker text");
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("DEBUG:\nOpenGL LOG APPLICATION/MARKER/NOTIFICATION (7): marker text\n"), std::string::npos) << output;
    EXPECT_NE(output.find("DEBUG:\nOpenGL: "), std::string::npos) << output;
}

TEST_F(GraphicsOpenGlTest, InfoLevelInstallsNoDebugCallback) {
    open(16, 16);
    Settings::logger.logLevel = LOG_LEVEL_INFO;
    GraphicsOpenGl fresh;
    ASSERT_TRUE(fresh.init());
    EXPECT_FALSE(glIsEnabled(GL_DEBUG_OUTPUT));
    // Raised only after init, so that the logger would let the message through. Its absence then
    // shows that no callback is installed, not that the log level swallowed it.
    Settings::logger.logLevel = LOG_LEVEL_TRACE;
    testing::internal::CaptureStdout();
    glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, 7, GL_DEBUG_SEVERITY_HIGH, -1, "unheard");
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output.find("unheard"), std::string::npos) << output;
}

TEST(GraphicsDebugNamesTest, ValuesOutsideTheTablesAreOther) {
    test::SettingsGuard settings;
    Settings::logger.logLevel = LOG_LEVEL_DEBUG;
    testing::internal::CaptureStdout();
    // Calls the callback directly, so no window is needed. Source, type and severity are no known
    // constants and each becomes OTHER!, and length 4 cuts "abcdef" to "abcd". The second call has
    // length -1 and is logged whole.
    openGlDebugLogProcess(0x1, 0x2, 3, 0x4, 4, "abcdef", nullptr);
    openGlDebugLogProcess(GL_DEBUG_SOURCE_SHADER_COMPILER, GL_DEBUG_TYPE_POP_GROUP, 9, GL_DEBUG_SEVERITY_LOW, -1, "x", nullptr);
    std::string output = testing::internal::GetCapturedStdout();
    // The message length given by the driver is honoured.
    EXPECT_NE(output.find("DEBUG:\nOpenGL LOG OTHER!/OTHER!/OTHER! (3): abcd\n"), std::string::npos) << output;
    EXPECT_NE(output.find("DEBUG:\nOpenGL LOG SHADER_COMPILER/GROUP/LOW (9): x\n"), std::string::npos) << output;
}

// Every field of the saved state, read back from OpenGL.
std::vector<GLint> queryState() {
    std::vector<GLint> values;
    // Thirteen bindings and blend settings come first, then four viewport numbers and four
    // switches, always in this order, so two results can be compared as whole vectors. The texture
    // binding is that of the active unit.
    for (GLenum name : {GL_CURRENT_PROGRAM, GL_TEXTURE_BINDING_2D, GL_ACTIVE_TEXTURE, GL_DRAW_FRAMEBUFFER_BINDING,
                        GL_READ_FRAMEBUFFER_BINDING, GL_RENDERBUFFER_BINDING, GL_ARRAY_BUFFER_BINDING,
                        GL_ELEMENT_ARRAY_BUFFER_BINDING, GL_VERTEX_ARRAY_BINDING, GL_BLEND_SRC, GL_BLEND_DST,
                        GL_BLEND_EQUATION_RGB, GL_BLEND_EQUATION_ALPHA}) {
        GLint value = -1;
        glGetIntegerv(name, &value);
        values.push_back(value);
    }
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    values.insert(values.end(), viewport, viewport + 4);
    for (GLenum capability : {GL_BLEND, GL_CULL_FACE, GL_DEPTH_TEST, GL_SCISSOR_TEST}) {
        values.push_back(glIsEnabled(capability));
    }
    return values;
}

TEST_F(GraphicsOpenGlTest, PushThenPopRestoresEveryBindingSwitchAndTheViewport) {
    open(64, 64);
    GLuint program = glCreateProgram();
    GLuint vertexShader = glCreateShader(GL_VERTEX_SHADER);
    // The smallest vertex shader that links: glUseProgram accepts only a program that was linked
    // successfully.
    const char* source = "#version 330 core\nvoid main() { gl_Position = vec4(0.0); }\n";
    glShaderSource(vertexShader, 1, &source, nullptr);
    glCompileShader(vertexShader);
    glAttachShader(program, vertexShader);
    glLinkProgram(program);
    GLuint textures[2], buffers[2], vertexArray, framebuffers[2], renderbuffer;
    glGenTextures(2, textures);
    glGenBuffers(2, buffers);
    glGenVertexArrays(1, &vertexArray);
    glGenFramebuffers(2, framebuffers);
    glGenRenderbuffers(1, &renderbuffer);

    // An offset viewport unlike the window's own, so that a pop which merely reset it to the full
    // window would fail.
    glViewport(1, 2, 30, 40);
    std::vector<GLint> before = queryState();
    graphics.pushState();
    ASSERT_EQ(GraphicsOpenGl::getStateStackSize(), 1u);

    // Everything queryState reads is now moved to another value. Draw and read framebuffer differ,
    // as do the two blend equations, so a restore that set both from one saved value would be
    // noticed.
    glUseProgram(program);
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffers[0]);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffers[1]);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    // Bound before the element array buffer, because that binding belongs to the current vertex
    // array; the other way round it would change the vertex array bound before.
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBlendFunc(GL_ONE, GL_ZERO);
    glBlendEquationSeparate(GL_FUNC_SUBTRACT, GL_MAX);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glViewport(5, 6, 7, 8);
    // Guards the test itself: if nothing had changed, the comparison after the pop would hold
    // without any restoring.
    ASSERT_NE(queryState(), before);

    graphics.popState();
    EXPECT_EQ(queryState(), before);
    EXPECT_EQ(GraphicsOpenGl::getStateStackSize(), 0u);
    EXPECT_FALSE(graphics.handleErrors());

    glDeleteProgram(program);
    glDeleteShader(vertexShader);
}

TEST_F(GraphicsOpenGlTest, PopOnAnEmptyStackWarnsAndChangesNothing) {
    open(16, 16);
    glViewport(1, 1, 3, 3);
    std::vector<GLint> before = queryState();
    testing::internal::CaptureStdout();
    // With nothing pushed there is nothing to restore, so the pop may only log a warning; the odd
    // viewport set above would give away a reset to defaults.
    graphics.popState();
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("WARNING:\nAttempting to pop empty stack\n"), std::string::npos) << output;
    EXPECT_EQ(queryState(), before);
}

TEST_F(GraphicsOpenGlTest, UnsavedStateRefusesToLoadOrPrint) {
    open(16, 16);
    // Never saved, so it holds no state to apply. Loading it must leave OpenGL alone instead of
    // writing its initial fields there.
    OpenGlState state;
    glViewport(1, 1, 3, 3);
    std::vector<GLint> before = queryState();
    testing::internal::CaptureStdout();
    state.load();
    state.print();
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("State has not been saved yet, can't load"), std::string::npos) << output;
    EXPECT_NE(output.find("State has not been saved yet, can't print"), std::string::npos) << output;
    EXPECT_EQ(queryState(), before);

    Settings::logger.logLevel = LOG_LEVEL_DEBUG;
    // After a save the same object prints what OpenGL holds now: the 3 x 3 viewport from above and
    // the scissor test that init switched on. One print makes 18 log entries.
    state.save();
    testing::internal::CaptureStdout();
    state.print();
    output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("viewport: x:1, y:1, w:3, h:3\n"), std::string::npos) << output;
    EXPECT_NE(output.find("scissorTest: 1\n"), std::string::npos) << output;
    EXPECT_EQ(test::logHeaders(output).size(), 18u);
}

// Screenshot sizes whose rows are not a multiple of four bytes, including a tall narrow one
// whose padded rows would overrun a tightly sized buffer.
class ScreenshotTest : public GraphicsOpenGlTest, public ::testing::WithParamInterface<std::pair<unsigned, unsigned>> {};

TEST_P(ScreenshotTest, WritesTheWindowTopRowFirst) {
    auto [width, height] = GetParam();
    open(width, height);
    test::TempDir dir;
    // The screenshot goes to the current directory, so the test moves into an empty folder and can
    // expect exactly one file there. Declared after the folder, this guard is destroyed before it.
    test::ScopedWorkingDirectory cwd(dir.path());

    // Top part green, bottom rows red.
    unsigned bottomRows = height / 2;
    graphics.setClearColor(Color(0.0, 1.0, 0.0, 1.0));
    graphics.setViewport(0, 0, width, height);
    graphics.clear();
    graphics.setClearColor(Color(1.0, 0.0, 0.0, 1.0));
    // OpenGL's row 0 is the bottom one, so this second clear paints the lower part over the green.
    // For 33 x 17 that is 17 / 2 = 8 red rows below 9 green ones.
    graphics.setViewport(0, 0, width, bottomRows);
    graphics.clear();

    // The file name carries the time in milliseconds. Reading the clock before and after the call
    // gives the range in which that number must lie.
    uint64_t before = SystemTime::getTimeInMillis();
    ASSERT_TRUE(graphics.takeScreenshot(static_cast<int>(glWindow->window().getWidth()), static_cast<int>(glWindow->window().getHeight())));
    uint64_t after = SystemTime::getTimeInMillis();

    std::vector<std::string> files = test::listFiles(dir.path(), "screenshot_");
    ASSERT_EQ(files.size(), 1u);
    std::smatch match;
    ASSERT_TRUE(std::regex_match(files[0], match, std::regex(R"(screenshot_(\d+)\.png)"))) << files[0];
    uint64_t stamp = std::stoull(match[1]);
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);

    test::RgbImage image = test::loadPng(dir.file(files[0]));
    ASSERT_EQ(image.width, static_cast<int>(width));
    ASSERT_EQ(image.height, static_cast<int>(height));
    std::array<int, 3> green{0, 255, 0};
    std::array<int, 3> red{255, 0, 0};
    for (int y = 0; y < image.height; y++) {
        // The PNG's row 0 is the top one. With 17 rows, 8 of them red, y = 9 is the first red row;
        // a picture left upside down would fail at y = 0.
        bool bottom = y >= image.height - static_cast<int>(bottomRows);
        for (int x = 0; x < image.width; x++) {
            ASSERT_EQ(image.at(x, y), bottom ? red : green) << "x " << x << ", y " << y;
        }
    }
    EXPECT_FALSE(graphics.handleErrors());
    // 4 is OpenGL's default. Code that reads tightly packed rows changes it, and it has to be back
    // afterwards for every later read.
    GLint alignment = 0;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 4);
}

// At three bytes a pixel the rows take 99, 15 and 3 bytes; 64 pixels make 192, a multiple of four,
// as the case without padding. The lambda names the cases, such as 33x17, since test names may
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(OddWidths, ScreenshotTest,
                         ::testing::Values(std::make_pair(33u, 17u), std::make_pair(5u, 64u), std::make_pair(1u, 9u),
                                           std::make_pair(64u, 36u)),
                         [](const auto& info) { return std::to_string(info.param.first) + "x" + std::to_string(info.param.second); });

}  // namespace
