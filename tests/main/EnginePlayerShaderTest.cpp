/*
 * Starts the engine with its built-in default shaders and checks both outcomes. The first test
 * runs the player inside the test process, so it can compare the program objects, the registry and
 * the GL state directly between init() and exit(). The second gives the engine a fragment shader
 * that cannot compile and runs it as a separate process, judging it by exit code and log. The
 * first test works on process-wide singletons and static settings, so the script engine and
 * settings come before init(), and GL queries stay before exit().
 */
#include "EnginePlayer.h"
#include "Settings.h"
#include "graphics/ShaderOpenGl.h"
#include "graphics/ShaderProgramOpenGl.h"
#include "io/File.h"
#include "io/MemoryManager.h"
#include "script/ScriptEngine.h"
#include "support/TestSupport.h"
#include "ui/Input.h"

#include <gtest/gtest.h>

namespace {

// The typeof test does not throw on an undeclared name, so the script loads either way: an
// existing Effect is kept, otherwise empty functions stand in.
const char* const QUIET_DEMO =
    "if (typeof Effect === 'undefined') { var Effect = {init: function() {}, run: function() {}, deinit: function() {}}; }\n";

TEST(EnginePlayerShaderTest, InitLinksTheDefaultProgramsAndExitReleasesThem) {
    test::SettingsGuard settings;
    test::TempDir dir;
    dir.write("data/script.json", R"({"length": 5})");
    dir.write("data/Demo.js", QUIET_DEMO);
    File::setProjectPath(dir.file("data"));
    Settings::window.fullscreen = false;
    Settings::showMenu = false;
    Settings::window.width = 160;
    Settings::window.height = 90;
    EnginePlayer& player = EnginePlayer::getInstance();
    player.getInput()->setUserExit(false);
    ASSERT_TRUE(ScriptEngine::getInstance().init());
    ASSERT_TRUE(player.init());

    MemoryManager<ShaderProgram>& programs = MemoryManager<ShaderProgram>::getInstance();
    ShaderProgramOpenGl* defaultProgram = ShaderProgramOpenGl::getShaderProgramDefault();
    ShaderProgramOpenGl* shadowProgram = ShaderProgramOpenGl::getShaderProgramDefaultShadow();
    // Fatal checks, because the lines below dereference both pointers and a null would crash the
    // whole test process.
    ASSERT_NE(defaultProgram, nullptr);
    ASSERT_NE(shadowProgram, nullptr);
    EXPECT_EQ(defaultProgram->getName(), "Default");
    EXPECT_EQ(shadowProgram->getName(), "DefaultPlain");
    // Compares addresses, not just names: the registry must hold the very object the getter
    // returns, not a second program called the same.
    EXPECT_EQ(programs.getResource("Default", false), defaultProgram);
    EXPECT_EQ(programs.getResource("DefaultPlain", false), shadowProgram);
    EXPECT_TRUE(defaultProgram->isLinked());
    EXPECT_TRUE(shadowProgram->isLinked());
    ASSERT_EQ(defaultProgram->getShaders().size(), 2u);
    EXPECT_EQ(defaultProgram->getShaders()[0]->getFilePath(), "_embedded/default.vs");
    EXPECT_EQ(defaultProgram->getShaders()[1]->getFilePath(), "_embedded/default.fs");
    EXPECT_EQ(shadowProgram->getShaders()[0]->getFilePath(), "_embedded/defaultPlain.vs");
    // Meshes and quads upload their vertices to these fixed attribute slots.
    for (ShaderProgramOpenGl* program : {defaultProgram, shadowProgram}) {
        const std::pair<const char*, GLint> slots[] = {
            {"vertexPosition", 0}, {"vertexTexCoord", 1}, {"vertexNormal", 2}, {"vertexColor", 3}};
        for (const auto& [attribute, slot] : slots) {
            // GL answers -1 for an attribute the linked program doesn't use, so this also fails if
            // the linker dropped one, such as an unread vertexNormal.
            EXPECT_EQ(glGetAttribLocation(program->getId(), attribute), slot) << program->getName() << " " << attribute;
        }
    }

    // With nothing bound, the default program is the one in use.
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<GLuint>(current), defaultProgram->getId());
    EXPECT_EQ(ShaderProgramOpenGl::getCurrentBindId(), defaultProgram->getId());

    player.setDrawFunction(nullptr);
    EXPECT_TRUE(player.exit());
    EXPECT_EQ(ShaderProgramOpenGl::getShaderProgramDefault(), nullptr);
    EXPECT_EQ(ShaderProgramOpenGl::getShaderProgramDefaultShadow(), nullptr);
    // Empty is stricter than asking for the two names, since any other program left behind fails
    // too. Shaders sit in a manager of their own, hence the second check.
    EXPECT_TRUE(programs.getResources().empty());
    EXPECT_TRUE(MemoryManager<Shader>::getInstance().getResources().empty());
}

TEST(EnginePlayerShaderTest, BrokenDefaultShaderEndsStartUpWithItsFatalMessage) {
    test::TempDir dir;
    dir.write("data/Demo.js", QUIET_DEMO);
    // A project copy of a built-in shader replaces it.
    dir.write("data/_embedded/default.fs", "#version 330 core\nvoid main() { this is not glsl }\n");
    // The expected failure ends the process with code 1, which would take the test runner with it
    // if run in here.
    test::ProcessResult result =
        test::runEngine({"--project-path=data", "--show-menu=false", "--fullscreen=false"}, dir.path(), {}, 60);
    std::string log = test::readFile(dir.file("stdout.log"));
    EXPECT_EQ(result.exitCode, 1) << result.output << log;
    EXPECT_NE(log.find("Failed to successfully compile shader"), std::string::npos) << log;
    // The header and message are searched as one string, so the text must come directly under a
    // FATAL header; logged at another level it would not match.
    EXPECT_NE(log.find("FATAL:\nFailed loading Default shader"), std::string::npos) << log;
}

}  // namespace
